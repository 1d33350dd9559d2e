#include "worker/WorkerProtocolExchange.h"

#include "math/FltMatrix.h"
#include "settings/VornSettings.h"
#include "settings/ZProbeSettings.h"
#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

namespace {

// Poses and points count for the protocol up to this status.
constexpr int kOrangeStatusLimit = 40;
// A last pose above this status is no pose at all: its origin reads 0.
constexpr int kLastPoseStatusLimit = 100;
// The scan-button mode in which only the first button counts, as bit 0.
constexpr int32_t kScanButtonModeFirstOnly = 2;

CVector ToCVector(const Vector& v)
{
    return CVector(v[0], v[1], v[2]);
}

// The pose as the protocol sees it: the tip, the probe's axis (the third
// column of its rotation) and its Z-Y-Z Euler angles.
void PoseToFrame(const ZValue6D& pose, CVector& origin, CVector& direction, CVector& rotation)
{
    const Frame& frame = pose.GetValue();
    origin = ToCVector(frame.GetOrigin());
    const FltMatrix r = frame.GetRotation();
    direction = CVector(r(0, 2), r(1, 2), r(2, 2));
    FltArray angles;
    if (frame.GetRotationParameters(kRotationZyzEuler, angles) && angles.GetSize() >= 3) {
        rotation = CVector(angles[0], angles[1], angles[2]);
    }
}

}  // namespace

WorkerProtocolExchange::WorkerProtocolExchange(VornThreadInterface* hub) : m_hub(hub)
{
    // Room for the cycles of several passes that a late pass takes in at once.
    m_poses.reserve(kReservedPoses);
    m_points.reserve(kReservedPoints);
}

bool WorkerProtocolExchange::TakeFromOtherThreads()
{
    m_own.exchange(m_hub, FETCH_SCRIPT_SETTINGS);
    if (m_own.JumpUpdatePending == 0) return false;
    // Our copy keeps the mark until the next take; the hub's goes now, so that
    // the camera-jump thread sees the transformation taken.
    m_own.exchange(m_hub, CLEAR_JUMP_UPDATE);
    return true;
}

double WorkerProtocolExchange::ButtonBits(const VornWorkerHardwareConfigurationInterface& hardware,
                                          int32_t scanButtonMode) const
{
    int bits = 0;
    if (hardware.IsActiveProbeAerotip()) {
        if (scanButtonMode == kScanButtonModeFirstOnly) return m_buttons[0] ? 1.0 : 0.0;
        for (int i = 1; i < kButtons; ++i) bits |= m_buttons[i] ? 1 << i : 0;
    } else {
        for (int i = 0; i < kButtons; ++i) bits |= m_buttons[i] ? 1 << i : 0;
    }
    return bits;
}

void WorkerProtocolExchange::GiveToOtherThreads(const VornWorkerHardwareConfigurationInterface& hardware,
                                                VornSettings& settings)
{
    const ZProbeSettings& aerotip = *settings.GetAerotip();
    m_own.TipRadius = m_tipRadius;
    m_own.JumpFile = m_jumpFile;
    m_statusLimit = aerotip.GetAllowOrangeMeasurements() ? kOrangeStatusLimit : 0;

    if (m_lastPose.GetStatus() <= kLastPoseStatusLimit) {
        PoseToFrame(m_lastPose, m_own.Origin, m_own.Gradient, m_own.RotationEulerZYZ);
    } else {
        m_own.Origin = CVector();
    }
    m_own.Button = ButtonBits(hardware, aerotip.GetScanButtonMode());
    m_own.LedNumber = 0;
    PushQueuedFrames();
    // A cycle that gave frames gives no button bits beside them.
    if (m_framesGiven) m_own.Button = 0.0;
    m_framesGiven = false;
    m_own.exchange(m_hub, PUBLISH_PROBE_DATA);
}

void WorkerProtocolExchange::PushQueuedFrames()
{
    for (const QueuedPose& entry : m_poses) {
        if (entry.pose.GetStatus() <= m_statusLimit) {
            CProbeFrame frame;
            PoseToFrame(entry.pose, frame.Origin, frame.Gradient, frame.RotationEulerZYZ);
            m_own.Button = 0.0;
            m_own.PushProbeFrame(frame, true);
            m_framesGiven = true;
        }
        m_own.Scanning = entry.scanning ? 1 : 0;
    }
    m_poses.clear();
    for (const QueuedPoint& entry : m_points) {
        const bool visible = entry.point.GetStatus() <= m_statusLimit;
        if (visible || m_own.ImageModeSendInvisibles != 0) {
            CProbeFrame frame;
            if (visible) {
                frame.Origin = ToCVector(entry.point.GetValue());
            } else {
                const double v = m_own.ImageModeInvisibleValue;
                frame.Origin = CVector(v, v, v);
            }
            frame.LedNumber = entry.ledNumber;
            m_own.Button = 0.0;
            m_own.PushProbeFrame(frame, true);
            m_framesGiven = true;
        }
    }
    m_points.clear();
}

void WorkerProtocolExchange::QueuePose(const ZValue6D& pose, bool scanning)
{
    // A late pass that takes in more cycles than the queue has room for gives
    // what it holds to the buffer at once instead of growing the queue.
    if (m_poses.size() == m_poses.capacity()) PushQueuedFrames();
    m_poses.push_back({pose, scanning});
}

void WorkerProtocolExchange::QueuePoint(const ZValue3D& point, int32_t ledNumber)
{
    if (m_points.size() == m_points.capacity()) PushQueuedFrames();
    m_points.push_back({point, ledNumber});
}

bool WorkerProtocolExchange::SetButtonPressed(int button, bool pressed)
{
    if (button < 0 || button >= kButtons) return false;
    m_buttons[button] = pressed;
    return true;
}

bool WorkerProtocolExchange::IsButtonPressed(int button) const
{
    return button >= 0 && button < kButtons && m_buttons[button];
}
