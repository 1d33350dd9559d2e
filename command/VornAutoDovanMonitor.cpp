/*
 * Runs a small state machine over temperature alarms. The notice handlers record what they are
 * told (alarm time, processor state, camera serials); HandleEvents() takes one GUI answer and then
 * moves the state from IDLE to ALARMED and on to WAITING once the dialog is requested, while an
 * answer leads to POSTPONED or RUNCHECK. RunCheck() queues the calibration, and
 * OnVornStateChange() recognises it by the worker's target state and later looks for its results.
 * Forwarding data blocks runs beside this and does not depend on the state.
 */
#include "command/VornAutoDovanMonitor.h"

#include <utility>

#include "app_data/VornAppSettings.h"
#include "archive/ZValue.h"
#include "core/DebugOutput.h"
#include "command/VornCommandProcessorState.h"
#include "command/VornGuiBoundaryInterfaceForDovanMonitor.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "link/ZCoreEvent.h"
#include "reference/DovanResults.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterface.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

namespace {

using namespace std::chrono_literals;

// Answers of the warning dialog and of the automatic reference-bar procedure.
enum DovanAnswer : int {
    kDovanAnswerRun = 0,
    kDovanAnswerRemind5Minutes = 1,
    kDovanAnswerRemind30Minutes = 2,
    kDovanAnswerRemind1Hour = 3,
    kDovanAnswerForwardOn = 4,
    kDovanAnswerForwardOff = 5,
    kDovanAnswerForwardOffEndInterrupt = 6,
};
constexpr int kDovanBarPoseGroup = 4;    // 3D points, then the bar's 6D pose
constexpr int kDovanBarScalarGroup = 5;  // 1D values

template <class T>
bool IsValueOf(const std::unique_ptr<ZValue>& value)
{
    return value != nullptr && dynamic_cast<const T*>(value.get()) != nullptr;
}

// Whether the block has the make its group promises.
bool IsWellMadeDovanBlock(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values)
{
    // Without this an empty block would pass, as the loop would find nothing to refuse.
    if (values.empty()) return false;
    for (size_t i = 0; i < values.size(); ++i) {
        // In the pose group the last value must be the pose: with three values, i = 0 and 1 ask
        // for 3D points and i = 2 for the 6D value. A single value must therefore be a pose. Any
        // group other than 5 is judged this way, so the caller sorts out foreign groups first.
        const bool fits = channelGroup == kDovanBarScalarGroup ? IsValueOf<ZValue1D>(values[i])
                          : i + 1 < values.size()              ? IsValueOf<ZValue3D>(values[i])
                                                               : IsValueOf<ZValue6D>(values[i]);
        if (!fits) return false;
    }
    return true;
}

}  // namespace

VornAutoDovanMonitor::VornAutoDovanMonitor(VornGuiBoundaryInterfaceForDovanMonitor* boundary, Clock clock)
    : m_clock(std::move(clock)), m_boundary(boundary)
{
}

VornAutoDovanMonitor::~VornAutoDovanMonitor() = default;

// Drops the alarm as well as the state: with a hold time of 0 AlarmPresent() turns false.
// Forwarding, the camera serials and the processor state are kept, as they do not belong to one
// alarm.
void VornAutoDovanMonitor::Reset()
{
    m_state = IDLE;
    m_postponement = 0ms;
    m_alarmHoldTime = 0ms;
    m_checkRunning = false;
    m_runCheckReported = false;
}

bool VornAutoDovanMonitor::AlarmPresent() const
{
    // The end is exclusive: an alarm is present at 4999 ms and gone at 5000 ms.
    return m_clock.Now() - m_alarmStart < m_alarmHoldTime;
}

// Besides answering, this refreshes both cached serials, against which OnHardwareAlarm() and the
// change handlers compare. With no camera connected it returns before touching them.
bool VornAutoDovanMonitor::IsSelectedCameraActive()
{
    VornWorkerHardwareConfiguration hardware;
    GetHardwareConfiguration(hardware);
    if (hardware.GetNumberOfConnectedCameras() == 0) return false;
    m_activeCameraSerial = hardware.GetActiveCameraSerialNumber();
    VornSettings settings;
    GetCurrentSettings(settings);
    m_selectedCameraSerial = settings.GetCameraSetup()->GetSelectedCamera()->GetCameraSerialNumber();
    if (!hardware.IsCameraConnected(m_selectedCameraSerial)) return false;
    return m_activeCameraSerial == m_selectedCameraSerial;
}

// Just stamps the time; HandleEvents() acts on it. A further alarm starts the 5 seconds anew.
// While a check counts as running, alarms are ignored, and an ignored alarm is no error.
int VornAutoDovanMonitor::OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent* alarm)
{
    if (alarm == nullptr || m_activeCameraSerial != m_selectedCameraSerial || m_checkRunning) return 0;
    if (alarm->GetDeviceName() != kAlarmDeviceName || alarm->GetErrorCode() < kFirstTemperatureAlarm ||
        alarm->GetErrorCode() > kLastTemperatureAlarm) {
        return 0;
    }
    m_alarmStart = m_clock.Now();
    m_alarmHoldTime = kAlarmHoldTime;
    DebugLine("Oxd_Demon:Received alarm\n");
    return 0;
}

int VornAutoDovanMonitor::HandleEvents()
{
    int answer = 0;
    // Taken before the switch, so an answer takes effect in the same pass: a 0 sets RUNCHECK and
    // RunCheck() follows at once.
    if (m_boundary != nullptr && m_boundary->GetAnswers().PopFront(answer) && HandleReceivedGuiEvent(answer) != 0) {
        return AddCascadedError(VORNOXDMONITOR_HANDLEEVENTS, this);
    }
    const bool processorSteady = m_processorState == ACTIVE || m_processorState == INACTIVE;
    switch (m_state) {
    case STARTUP:
        Reset();
        break;
    case IDLE:
        if (AlarmPresent()) m_state = ALARMED;
        break;
    case ALARMED:
        // The alarm may have run out while the processor was busy or a reminder was pending; then
        // nothing is asked.
        if (!AlarmPresent()) {
            Reset();
        } else if (processorSteady) {
            // WAITING has no case of its own, so the dialog is requested once and the state holds
            // until an answer, a camera change or a calibration moves it.
            m_state = WAITING;
            if (m_boundary != nullptr) m_boundary->PostRequest(0, 0);
        }
        break;
    case POSTPONED:
        // Going to ALARMED, not straight to the dialog, makes the next pass test whether an alarm
        // came within the last 5 seconds.
        if (m_clock.Now() - m_postponementStart > m_postponement) m_state = ALARMED;
        break;
    case RUNCHECK:
        return RunCheck();
    default:
        break;
    }
    return 0;
}

int VornAutoDovanMonitor::RunCheck()
{
    if (!IsSelectedCameraActive()) {
        // Said once; the state stays until an answer or a camera change.
        if (m_runCheckReported) return 0;
        m_runCheckReported = true;
        return SetRootErrorFromMap(VORNOXDMONITOR_SELECTEDCAMERA_NOT_ACTIVE, this);
    }
    if (m_processorState != ACTIVE && m_processorState != INACTIVE) return 0;
    VornSettings settings;
    GetCurrentSettings(settings);
    const int status = settings.GetAutoDovanBar()->GetAutoZoltSelected() ? QueueCalibrateCameraOxd(NextRequestId())
                                                                         : QueueCalibrateCamera(NextRequestId());
    // Set even if queuing failed, so that the failure is reported once and not in every pass.
    m_state = WAITING;
    if (status != 0) return AddCascadedError(VORNOXDMONITOR_HANDLEEVENTS, this);
    return 0;
}

int VornAutoDovanMonitor::HandleReceivedGuiEvent(int answer)
{
    switch (answer) {
    case kDovanAnswerRun:
        m_state = RUNCHECK;
        m_runCheckReported = false;
        return 0;
    case kDovanAnswerRemind5Minutes:
    case kDovanAnswerRemind30Minutes:
    case kDovanAnswerRemind1Hour:
        m_postponement = answer == kDovanAnswerRemind5Minutes    ? std::chrono::minutes(5)
                         : answer == kDovanAnswerRemind30Minutes ? std::chrono::minutes(30)
                                                                 : std::chrono::minutes(60);
        m_postponementStart = m_clock.Now();
        m_state = POSTPONED;
        return 0;
    case kDovanAnswerForwardOn:
        m_forwarding = true;
        return 0;
    case kDovanAnswerForwardOff:
        m_forwarding = false;
        return 0;
    case kDovanAnswerForwardOffEndInterrupt:
        // Cleared first, so forwarding ends even if the command cannot be queued.
        m_forwarding = false;
        if (QueueEndInterrupt(NextRequestId()) != 0) return AddCascadedError(VORNOXDMONITOR_HANDLERECEIVEDGUIEVENT, this);
        return 0;
    default:
        return SetRootErrorFromMap(VORNOXDMONITOR_HANDLERECEIVEDGUIEVENT, this,
                                   ErrorParameter("$answer", std::to_string(answer)));
    }
}

bool VornAutoDovanMonitor::CheckResultsReadable()
{
    // The results are stored under the camera's serial number, which must
    // name a file inside the calibration folder.
    if (!ZFileHandler::IsValidFileName(m_selectedCameraSerial, true)) {
        SetRootErrorFromMap(VORNOXDMONITOR_INVALID_CAMERA_NAME, this, ErrorParameter("$name", m_selectedCameraSerial));
        return false;
    }
    const VornAppSettings* app = GetAppSettings();
    const std::string folder = app != nullptr ? app->GetFileLocations().GetCameraCalibrationPath() : std::string();
    DovanResultList results;
    std::string date;
    double temperatures[3] = {};
    int orientation = 0;
    // The second reader is tried if the first one fails. What was read is thrown away; just the
    // success counts.
    return ReadDovanResults(folder, m_selectedCameraSerial, results, date, temperatures) ||
           ReadAutoDovanResults(folder, m_selectedCameraSerial, orientation, results, date, temperatures);
}

int VornAutoDovanMonitor::OnVornStateChange(int processorState)
{
    m_processorState = processorState;
    if (m_checkRunning && processorState == ACTIVE) {
        if (CheckResultsReadable()) {
            // m_checkRunning stays set here, so OnHardwareAlarm() goes on ignoring alarms until
            // some later Reset(). Without readable results the Reset() below lets alarms count
            // again at once.
            m_state = IDLE;
        } else {
            Reset();
        }
    }
    const int target = GetTargetWorkerState();
    if (target == kWorkerReportedCalibrateCamera || target == kWorkerReportedCalibrateCameraOxd) {
        // Reset() clears m_checkRunning, so the flag must be set after it. The target tells of a
        // calibration whoever queued it.
        Reset();
        m_checkRunning = true;
        m_state = WAITING;
    }
    return 0;
}

int VornAutoDovanMonitor::OnVornSettingsChange()
{
    VornSettings settings;
    GetCurrentSettings(settings);
    const std::string selected = settings.GetCameraSetup()->GetSelectedCamera()->GetCameraSerialNumber();
    // An alarm or postponement belongs to the camera it came for, so another selection drops it;
    // other settings changes leave the state alone.
    if (selected != m_selectedCameraSerial) Reset();
    m_selectedCameraSerial = selected;
    return 0;
}

int VornAutoDovanMonitor::OnHardwareConfigurationChange()
{
    VornWorkerHardwareConfiguration hardware;
    GetHardwareConfiguration(hardware);
    const std::string active = hardware.GetActiveCameraSerialNumber();
    if (active != m_activeCameraSerial) {
        Reset();
        CameraGeometry geometry;
        if (m_boundary != nullptr) {
            if (hardware.GetActiveCameraGeometry(&geometry)) {
                m_boundary->SetActiveCameraGeometry(geometry.h, geometry.tanAlpha, true);
            } else {
                // The false flag marks the zeros as no geometry; the call is still made so that
                // the previous camera's values do not stay in use.
                m_boundary->SetActiveCameraGeometry(0.0, 0.0, false);
            }
        }
    }
    m_activeCameraSerial = active;
    return 0;
}

int VornAutoDovanMonitor::OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values)
{
    if (!m_forwarding || m_boundary == nullptr) return 0;
    if (channelGroup != kDovanBarPoseGroup && channelGroup != kDovanBarScalarGroup) return 0;
    if (!IsWellMadeDovanBlock(channelGroup, values)) {
        LogDismissedError(VORNOXDMONITOR_BLOCK_DROPPED, this);
        return 0;
    }
    DovanCycleBlock block;
    block.first = channelGroup;
    block.second.reserve(values.size());
    // The values belong to the caller, so the block gets clones that can outlive this call.
    for (const auto& value : values) block.second.push_back(value->Clone());
    // A full list drops by its own policy; the procedure then misses a block.
    BestEffort(m_boundary->GetCycleData().PushBack(std::move(block)));
    return 0;
}
