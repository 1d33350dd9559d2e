#include "sim/internal/ControllerServiceLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The scenario's motion: the clock that cycles follow, and what each value of
// a cycle holds (the probe's pose and markers, the bar, the fixed LEDs and the
// cameras' status values).

namespace vornsim {
namespace {

// Each camera's status block holds its temperatures from place 5 on, in
// degrees Celsius.
constexpr size_t kCameraFirstTemperature = 5;
constexpr double kCameraTemperature = 24.0;

// A value's place in its cycle's frame: its type byte, then the payload, the
// status and the time stamp (the cycle's fields). The fill writes straight
// into those bytes; the type byte stays as the frame was made.
template <typename T>
inline void Store(char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

inline void StoreStatusAndTime(char* value, size_t payloadBytes, int32_t status, uint64_t cycle)
{
    Store(value + 1 + payloadBytes, status);
    Store(value + 5 + payloadBytes, static_cast<int32_t>(cycle));
}

// A point of a cycle (x, y, z), with the cycle's number as its time stamp.
inline void WritePoint(char* value, double x, double y, double z, int32_t status, uint64_t cycle)
{
    const double point[3] = {x, y, z};
    std::memcpy(value + 1, point, sizeof point);
    StoreStatusAndTime(value, sizeof point, status, cycle);
}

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

void ControllerServiceLoop::FillPoint(char* value, double x, double y, double z, int32_t status) const
{
    WritePoint(value, x, y, z, status, m_cycle);
}

int32_t ControllerServiceLoop::PointStatus(const ControllerServicePose& pose, int32_t own)
{
    return pose.status != 0 ? pose.status : own;
}

void ControllerServiceLoop::FillInputLed(char* value, size_t led) const
{
    const ControllerServiceMarker& fixed = m_scenario.leds[led % m_scenario.leds.size()];
    FillPoint(value, fixed.x, fixed.y, fixed.z, fixed.status);
}

void ControllerServiceLoop::FillControllerGroup(size_t index, const std::vector<char*>& values) const
{
    if (index == m_outputGroups) {
        const ControllerServicePose bar = m_scenario.BarPoseAt(m_cycle);
        const double cosine = std::cos(bar.angle);
        const double sine = std::sin(bar.angle);
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t led = i % kBarLedsPerCamera;
            double x = 0, y = 0, z = 0;
            m_scenario.BarLedAt(bar, cosine, sine, led, x, y, z);
            FillPoint(values[i], x, y, z,
                      PointStatus(bar, m_scenario.barLeds[led % m_scenario.barLeds.size()].status));
        }
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const size_t place = i % kCameraStatusValues;
        const double value = place < kCameraFirstTemperature
                                 ? 0.0
                                 : kCameraTemperature + 0.5 * static_cast<double>(place - kCameraFirstTemperature);
        Store(values[i] + 1, value);
        StoreStatusAndTime(values[i], sizeof value, 0, m_cycle);
    }
}

void ControllerServiceLoop::FillOutputGroup(const ControllerServiceChannelGroup& group,
                                            const std::vector<char*>& values)
{
    CyclePose at;
    at.pose = m_scenario.PoseAt(m_scenario.path.restart ? m_measurementCycle : m_cycle);
    at.cosine = std::cos(at.pose.angle);
    at.sine = std::sin(at.pose.angle);
    // The bar's pose only for a group that has a channel of the bar.
    const bool barLeds = !m_scenario.barLeds.empty();
    CyclePose bar;
    if (barLeds && std::find(group.barPose.begin(), group.barPose.end(), true) != group.barPose.end()) {
        bar.pose = m_scenario.BarPoseAt(m_cycle);
        bar.cosine = std::cos(bar.pose.angle);
        bar.sine = std::sin(bar.pose.angle);
    }
    // The probe's markers and the LEDs of the LED inputs are counted apart:
    // the image mode's LED k is the scenario's fixed LED k. The markers'
    // points are worked out once for the cycle, not for every channel, as
    // far as the group can use them, and counted round without a division.
    const std::vector<int>& types = group.valueTypes;
    const size_t count = types.size();
    const size_t places = std::max<size_t>(1, m_scenario.markers.size());
    m_placedPoints.resize(std::min(places, count));
    for (size_t place = 0; place < m_placedPoints.size(); ++place) {
        PlacedPoint& point = m_placedPoints[place];
        m_scenario.MarkerAt(at.pose, at.cosine, at.sine, place, point.x, point.y, point.z);
        point.status = PointStatus(at.pose, m_scenario.markers.empty() ? 0 : m_scenario.markers[place].status);
    }
    const PlacedPoint* const placed = m_placedPoints.data();
    const bool fixedLeds = !m_scenario.leds.empty();
    size_t place = 0;
    size_t leds = 0;
    for (size_t i = 0; i < count; ++i) {
        const int type = types[i];
        char* const value = values[i];
        if (type == 2) {
            if (fixedLeds && i < group.inputLeds.size() && group.inputLeds[i]) {
                FillInputLed(value, leds++);
                continue;
            }
            const PlacedPoint& point = placed[place];
            WritePoint(value, point.x, point.y, point.z, point.status, m_cycle);
            if (++place == places) place = 0;
            continue;
        }
        const bool ofTheBar = type == 3 && barLeds && i < group.barPose.size() && group.barPose[i];
        FillValue(value, type, ofTheBar ? bar : at);
    }
}

void ControllerServiceLoop::FillValue(char* value, int type, const CyclePose& at) const
{
    switch (type) {
    case 1:
        Store(value + 1, static_cast<double>(m_cycle));
        StoreStatusAndTime(value, sizeof(double), 0, m_cycle);
        break;
    case 3: {
        // The rotation about the pose's axis k turns axes i = k + 1 and j = k + 2 (mod 3).
        const int axis = at.pose.axis >= 0 && at.pose.axis < 3 ? at.pose.axis : 2;
        const int i = (axis + 1) % 3;
        const int j = (axis + 2) % 3;
        double rows[3][4] = {{1.0, 0.0, 0.0, at.pose.x}, {0.0, 1.0, 0.0, at.pose.y}, {0.0, 0.0, 1.0, at.pose.z}};
        rows[i][i] = at.cosine;
        rows[i][j] = -at.sine;
        rows[j][i] = at.sine;
        rows[j][j] = at.cosine;
        // On the wire: the origin (column 3), then the x, y and z axes (columns 0 to 2).
        double columns[12];
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 3; ++row) columns[((column + 1) % 4) * 3 + row] = rows[row][column];
        }
        std::memcpy(value + 1, columns, sizeof columns);
        StoreStatusAndTime(value, sizeof columns, at.pose.status, m_cycle);
        break;
    }
    default:
        Store(value + 1, static_cast<int64_t>(m_cycle) * m_scenario.cyclePeriodUs);
        StoreStatusAndTime(value, sizeof(int64_t), 0, m_cycle);
        break;
    }
}

}  // namespace vornsim
