#include "sim/internal/ControllerServiceLoop.h"

#include <algorithm>
#include <cmath>

#include "archive/ZValue.h"

// The scenario's motion: the clock that cycles follow, and what each value of
// a cycle holds (the probe's pose and markers, the bar, the fixed LEDs and the
// cameras' status values).

namespace vornsim {
namespace {

// Each camera's status block holds its temperatures from place 5 on, in
// degrees Celsius.
constexpr size_t kCameraFirstTemperature = 5;
constexpr double kCameraTemperature = 24.0;

}  // namespace

void ControllerServiceLoop::StartMeasuringClock()
{
    const SteadyClock::time_point now = SteadyClock::now();
    if (!m_clockStarted) {
        m_clockStarted = true;
        m_clockStart = now;
    } else if (!BackToBack()) {
        const auto period = std::chrono::microseconds(m_scenario.cyclePeriodUs);
        m_cycle = std::max(m_cycle, static_cast<uint64_t>((now - m_clockStart) / period));
    }
    m_measurementCycle = 0;
    m_nextCycle = now;
}

void ControllerServiceLoop::FillPoint(ZValue& value, double x, double y, double z, int32_t status) const
{
    Vector& position = static_cast<ZValue3D&>(value).GetValue();
    position[0] = x;
    position[1] = y;
    position[2] = z;
    position[3] = 1.0;
    value.SetStatusAndTimestamp({status, static_cast<int32_t>(m_cycle)});
}

int32_t ControllerServiceLoop::PointStatus(const ControllerServicePose& pose, int32_t own)
{
    return pose.status != 0 ? pose.status : own;
}

void ControllerServiceLoop::FillInputLed(ZValue& value, size_t led) const
{
    const ControllerServiceMarker& fixed = m_scenario.leds[led % m_scenario.leds.size()];
    FillPoint(value, fixed.x, fixed.y, fixed.z, fixed.status);
}

void ControllerServiceLoop::FillControllerGroup(size_t index, const std::vector<ZValue*>& values) const
{
    if (index == m_outputGroups) {
        const ControllerServicePose bar = m_scenario.BarPoseAt(m_cycle);
        const double cosine = std::cos(bar.angle);
        const double sine = std::sin(bar.angle);
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t led = i % kBarLedsPerCamera;
            double x = 0, y = 0, z = 0;
            m_scenario.BarLedAt(bar, cosine, sine, led, x, y, z);
            FillPoint(*values[i], x, y, z,
                      PointStatus(bar, m_scenario.barLeds[led % m_scenario.barLeds.size()].status));
        }
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t place = i % kCameraStatusValues;
        const double value = place < kCameraFirstTemperature
                                 ? 0.0
                                 : kCameraTemperature + 0.5 * static_cast<double>(place - kCameraFirstTemperature);
        static_cast<ZValue1D&>(*values[i]).SetValue(value);
        values[i]->SetStatusAndTimestamp({0, static_cast<int32_t>(m_cycle)});
    }
}

void ControllerServiceLoop::FillValue(ZValue& value, int type, size_t point, const CyclePose& at) const
{
    int32_t status = 0;
    switch (type) {
    case 1: static_cast<ZValue1D&>(value).SetValue(static_cast<double>(m_cycle)); break;
    case 2: {
        double x = 0, y = 0, z = 0;
        m_scenario.MarkerAt(at.pose, at.cosine, at.sine, point, x, y, z);
        if (!m_scenario.markers.empty()) status = m_scenario.markers[point % m_scenario.markers.size()].status;
        FillPoint(value, x, y, z, PointStatus(at.pose, status));
        return;
    }
    case 3: {
        status = at.pose.status;
        // The rotation about the pose's axis k turns axes i = k + 1 and j = k + 2 (mod 3).
        const int axis = at.pose.axis >= 0 && at.pose.axis < 3 ? at.pose.axis : 2;
        const int i = (axis + 1) % 3;
        const int j = (axis + 2) % 3;
        double rows[3][4] = {{1.0, 0.0, 0.0, at.pose.x}, {0.0, 1.0, 0.0, at.pose.y}, {0.0, 0.0, 1.0, at.pose.z}};
        rows[i][i] = at.cosine;
        rows[i][j] = -at.sine;
        rows[j][i] = at.sine;
        rows[j][j] = at.cosine;
        Frame& frame = static_cast<ZValue6D&>(value).GetValue();
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column) frame(row, column) = rows[row][column];
        }
        break;
    }
    default:
        static_cast<ZValueTime&>(value).SetValue(static_cast<int64_t>(m_cycle) * m_scenario.cyclePeriodUs);
        break;
    }
    value.SetStatusAndTimestamp({status, static_cast<int32_t>(m_cycle)});
}

}  // namespace vornsim
