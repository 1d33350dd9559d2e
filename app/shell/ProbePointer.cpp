/*
 * Turns a probe pose into a cursor position. SetReference stores the fixed left part of a product,
 * and MoveCursor completes it with the current pose, reads pitch and yaw from it, clamps them and
 * scales them to pixels.
 */
#include "app/shell/ProbePointer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr double kHalfRange = std::numbers::pi / 6.0;  // 30 degrees either way
constexpr double kWidth = 1600.0;
constexpr double kHeight = 1200.0;

// Quarter turns about z: the probe's axes against those of the screen.
Frame QuarterTurn(double sign)
{
    return Frame(Vector(0.0, sign, 0.0, 0.0), Vector(-sign, 0.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0, 0.0),
                 Vector(0.0, 0.0, 0.0, 1.0));
}

}  // namespace

ProbePointer::ProbePointer(CursorMover moveCursor) : m_moveCursor(std::move(moveCursor)) {}

void ProbePointer::SetReference(const Frame& probePose)
{
    m_reference = QuarterTurn(1.0);
    m_reference *= Inverse(probePose);
    m_active = true;
}

bool ProbePointer::MoveCursor(const Frame& probePose)
{
    if (!m_active) return true;
    Frame relative = m_reference;
    relative *= probePose;
    // The two quarter turns cancel when the pose equals the reference, leaving no rotation and so
    // the centre, (800, 600).
    relative *= QuarterTurn(-1.0);
    double roll = 0.0;
    double pitch = 0.0;
    double yaw = 0.0;
    relative.GetRollPitchYaw(roll, pitch, yaw);
    pitch = std::clamp(pitch, -kHalfRange, kHalfRange);
    yaw = std::clamp(yaw, -kHalfRange, kHalfRange);
    // Yaw counts against x: at 15 degrees, (30 - 15) * 1600 / 60 gives 400.
    const int x = static_cast<int>(std::lround((kHalfRange - yaw) * kWidth / (2.0 * kHalfRange)));
    const int y = static_cast<int>(std::lround((pitch + kHalfRange) * kHeight / (2.0 * kHalfRange)));
    // Calling an empty std::function would throw, so a missing mover counts as a refusal.
    return m_moveCursor ? m_moveCursor(x, y) : false;
}
