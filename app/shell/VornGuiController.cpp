/*
 * Carries out the commands the GUI queues and reports the command processor's state, settings and
 * errors back through the boundary. HandleEvents is the working pass: it first moves on the jobs
 * that span several passes, kept as flags and states in members, then empties the command queue.
 * Settings edits share one pattern: acquire the current settings, change the acquired tree,
 * release it as changed with a request number. OnResult matches the answer to that number and
 * decides what follows, such as starting a measurement or beginning the LED warm-up. Callbacks
 * otherwise set members or push commands, which HandleEvents picks up.
 */
#include "app/shell/VornGuiController.h"

#include <utility>

#include "app/shell/PendingErrorMessageQueue.h"
#include "command/VornGuiBoundaryInterfaceForGUIController.h"
#include "app/shell/internal/AppShellErrorTexts.h"
#include "command/VornCommandProcessorState.h"
#include "core/DebugOutput.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZLogger.h"
#include "settings/VornHardwareConfiguration.h"
#include "settings/VornSettings.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "worker/SetupCreation.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"
#include "worker_boundary/VornHardwareConfigurationFromWorker.h"

namespace {

// Timing points of the trace log.
enum : int {
    // These numbers must agree with the kPoints table in RegisterTraceNames, which gives each its
    // name in the log. 15 is skipped in both places.
    kPointHandleEvents = 1,
    kPointQueueCommand = 2,
    kPointStateChange = 3,
    kPointSettingsChange = 4,
    kPointHardwareChange = 5,
    kPointTriggeredCycle = 6,
    kPointError = 7,
    kPointRequestAnswered = 8,
    kPointGrantControl = 9,
    kPointRevokeControl = 10,
    kPointToggleImageMode = 11,
    kPointToggleDynamicReference = 12,
    kPointTogglePretouchMode = 13,
    kPointToggleWorkpieceCompensation = 14,
    kPointButtonEvent = 16,
    kPointWarmingUp = 17,
    kPointWarmedUp = 18,
    kPointImageModeAbort = 19,
    kPointSelectCamera = 20,
};

// Errors the user never sees: the controller service is not there yet (the
// program waits for it anyway), and the idle state's start error, which a
// resume clears.
constexpr int kNoControllerConnection = 134407;
constexpr int kIdleStartError = 97201;
// Already held by this source: the settings sheet is open.
constexpr int kSettingsAlreadyHeld = 158001;
// The output channel group of image-mode pictures.
constexpr int kImageModeChannelGroup = 1;
// ToggleImageMode runs the request, warm-up and trigger sequence only for this trigger type; with
// another type the trigger state is left alone.
constexpr int kManualTriggerType = 0;
constexpr int kUserMessageLineLength = 75;
// Checked by the static_assert in RunCommand, so that a renumbered command list stops the build
// there.
constexpr int kLastGuiCommand = GUICMD_SELECTCAMERA;

// The state numbers 0 to 3 must stay in step with the values SetTriggerState logs, otherwise the
// trace shows a wrong state name.
void RegisterTraceNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    const int c = VornGuiController::kClassNumber;
    logger->RegisterClassName(c, "VornGuiController");
    logger->RegisterStateName(c, 0, "IMAGEMODEMANUALTRIGGERSTATE_INACTIVE");
    logger->RegisterStateName(c, 1, "IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_REQUESTED");
    logger->RegisterStateName(c, 2, "IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_TRIGGERPENDING");
    logger->RegisterStateName(c, 3, "IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_ERROROCCURED");
    static constexpr std::pair<int, const char*> kPoints[] = {
        {1, "HandleEvents()"},
        {2, "HandleEvents() - QueueCommand"},
        {3, "OnVornStateChange()"},
        {4, "OnVornSettingsChange()"},
        {5, "OnHardwareConfigurationChange()"},
        {6, "OnCycle() && m_imageModeWaitingForIncomingDataCycle"},
        {7, "OnError()"},
        {8, "OnResult() && state = IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_REQUESTED"},
        {9, "GrantControl()"},
        {10, "RevokeControl()"},
        {11, "ToggleImageMode()"},
        {12, "ToggleDynamicReference()"},
        {13, "TogglePretouchMode()"},
        {14, "ToggleWorkPieceCompensation()"},
        {16, "OnButtonEvent()"},
        {17, "HandleEvents() - Manual trigger requested - waiting for LEDs to warm up"},
        {18, "HandleEvents() - LEDs warmed up"},
        {19, "HandleEvents() - ImageMode error occured - aborting"},
        {20, "SelectCamera()"},
    };
    for (const auto& [number, name] : kPoints) logger->RegisterTimingPointName(c, number, name);
}

// The errors the user never sees: the measurement resumes by itself.
bool IsDismissedError(const ZErrorHandler& tree)
{
    // The two codes are tested differently: the first must be the tree's own error code, the
    // second counts wherever it is found in the tree. A tree that merely contains 97201 below
    // another error is therefore dismissed as well.
    return tree.GetErrorCode() == kNoControllerConnection || tree.ContainsErrorCode(kIdleStartError);
}

bool IsUpdating(int state)
{
    return state == ACTIVEUPDATING || state == INACTIVEUPDATING;
}

}  // namespace

// The settings object is created with its defaults and then filled from the boundary. With a null
// boundary the defaults stay, and the methods that use the boundary have to test for it.
VornGuiController::VornGuiController(VornGuiBoundaryInterfaceForGUIController* boundary,
                                     VornGuiControllerOptions options)
    : m_boundary(boundary), m_settings(std::make_unique<VornSettings>()), m_options(std::move(options))
{
    RegisterTraceNames();
    ZLogger::GetInstance()->Log(kLogConstruction, 0, kClassNumber, __LINE__, this, nullptr);
    ZLogger::GetInstance()->Log(kLogStateChange, m_imageModeManualTriggerState, kClassNumber, __LINE__, this, nullptr);
    if (m_boundary != nullptr) m_boundary->GetSettings(m_settings.get());
}

VornGuiController::~VornGuiController()
{
    // Hands the settings back to the boundary, the counterpart of the read in the constructor. The
    // boundary must therefore still exist when the controller is destroyed.
    if (m_boundary != nullptr) m_boundary->SetSettings(m_settings.get());
    ZLogger::GetInstance()->Log(kLogDestruction, 0, kClassNumber, __LINE__, this, nullptr);
}

void VornGuiController::LogPoint(int point, int code) const
{
    // The point number goes where the other log calls pass their source line.
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, kClassNumber, point, this, nullptr);
}

// Changes of the trigger state in this file go through here, so each one leaves a trace entry.
// Assigning the member directly would leave a gap in the log.
void VornGuiController::SetTriggerState(int state)
{
    m_imageModeManualTriggerState = state;
    ZLogger::GetInstance()->Log(kLogStateChange, state, kClassNumber, __LINE__, this, nullptr);
}

// Uses the same queue HandleEvents empties, so a command pushed by a callback is run in the same
// way as one from the GUI. Without a boundary the command is dropped.
void VornGuiController::PushGuiCommand(int code)
{
    // A full queue raises its own error; the GUI has stopped reading then.
    if (m_boundary != nullptr) BestEffort(m_boundary->GetGuiCommandQueue().PushBack(code));
}

// ---------------------------------------------------------------- HandleEvents

void VornGuiController::WarmUpStep()
{
    if (m_imageModeManualTriggerState != IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_TRIGGERPENDING) return;
    LogPoint(kPointWarmingUp);
    // Polled on each pass instead of blocking. With a warm-up time of 500, a pass at 499 ms
    // returns and one at 500 ms goes on. The cast through uint32_t keeps the limit from being
    // negative.
    if (m_options.clock.ElapsedMs(m_warmUpStart) < static_cast<int64_t>(static_cast<uint32_t>(m_ledWarmUpTime_ms))) {
        return;
    }
    LogPoint(kPointWarmedUp);
    // HandleEvents empties the queue after this step, so the trigger is normally run in this same
    // pass.
    PushGuiCommand(GUICMD_IMAGEMODETRIGGER);
    // Tells OnCycle that the next image-mode cycle belongs to this trigger and that image mode has
    // to be switched off after it.
    m_imageModeWaitingForIncomingDataCycle = true;
    // From here on an error no longer moves the trigger state to the error state; switching image
    // mode off is now left to OnCycle.
    SetTriggerState(IMAGEMODEMANUALTRIGGERSTATE_INACTIVE);
}

void VornGuiController::AbortStep()
{
    // While the processor is in ERROR the settings cannot change: wait.
    if (m_imageModeManualTriggerState != IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_ERROROCCURED ||
        m_lastCommandProcessorState == ERROR) {
        return;
    }
    LogPoint(kPointImageModeAbort);
    bool switchedOn = false;
    // The state is cleared only when the toggle succeeded. If the settings could not be acquired,
    // the error state stays and the next pass tries again.
    if (ToggleImageMode(&switchedOn) == 0) SetTriggerState(IMAGEMODEMANUALTRIGGERSTATE_INACTIVE);
}

void VornGuiController::DynamicReferenceTakeBackStep()
{
    // While the processor is in ERROR the settings cannot change: wait.
    if (m_dynRefTakeBack.empty() || m_lastCommandProcessorState == ERROR) return;
    if (const int acquired = AcquireCurrentSettings(); acquired != 0) {
        LogDismissedError(acquired, this);   // the next pass tries again
        return;
    }
    // Looked up by the serial number noted at the switch, not by the current selection, which may
    // have moved to another camera since.
    ZCameraSpecificSettings* camera =
        m_acquiredSettings->GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber(m_dynRefTakeBack);
    // The camera may be gone, or its reference may be off already. Then the settings are released
    // as unchanged and the take-back counts as done.
    const bool switchOff = camera != nullptr && camera->GetDynamicReferenceActive();
    if (switchOff) camera->SetDynamicReferenceActive(false);
    // Request number 0 means that nobody follows the answer: the checks in OnResult's helpers
    // never match a pending number of 0.
    if (const int released = ReleaseCurrentSettings(switchOff, 0); released != 0) {
        LogDismissedError(released, this);
        return;
    }
    // Cleared only after the release went through; the early returns above keep the serial number,
    // and with it the job, for the next pass.
    m_dynRefTakeBack.clear();
    if (switchOff && m_boundary != nullptr) m_boundary->PostRequest(kGuiRequestDynamicReferenceChanged, 0);
}

void VornGuiController::FollowDynamicReferenceSwitch(uint32_t requestNumber, const std::string& result,
                                                     bool startQueued)
{
    // Answers to other requests are passed over, and 0 means that no switch is being followed.
    if (m_dynRefSwitchRequest == 0 || requestNumber != m_dynRefSwitchRequest) return;
    // Both members are reset before the answer is judged, so one answer is used once. The flag is
    // saved first because the judgement below still needs it.
    m_dynRefSwitchRequest = 0;
    const bool answersTheStart = m_dynRefSwitchAwaitsStart;
    m_dynRefSwitchAwaitsStart = false;
    if (result.empty()) {
        // The change took; while nothing was measured its start tells whether
        // the reference can be used.
        if (startQueued) {
            // Reads the number FollowPendingRequest has just given the START. If the change went
            // out as 7 and the START as 8, the answer to 7 came in here and the answer to 8 is now
            // the one to wait for.
            m_dynRefSwitchRequest = m_pendingRequestId;
            m_dynRefSwitchAwaitsStart = true;
        }
        return;
    }
    // An error the user is never shown (no controller yet) says nothing
    // about the reference; nor does a start that failed for a reason of its
    // own (a set-up too large, another file) after a change that took.
    ZErrorHandler tree;
    tree.DecodeFromString(result);
    if (IsDismissedError(tree)) return;
    if (answersTheStart && !IsDynamicReferenceError(tree)) return;
    // Only notes the camera. The settings edit is done by DynamicReferenceTakeBackStep, which
    // waits until the processor has left ERROR.
    m_dynRefTakeBack = m_dynRefSwitchCamera;
}

// Writes the camera set-up that OnHardwareConfigurationChange updated into the current settings,
// once per reported change.
int VornGuiController::CameraSetupStep()
{
    if (!m_cameraSetupChanged) return 0;
    if (const int acquired = AcquireCurrentSettings(); acquired != 0) {
        // Another source holds the lock: the next pass tries again.
        AddCascadedError(VORNGUICONTROLLER_HANDLEEVENTS, this);
        LogDismissedError(acquired, this);
        return 0;
    }
    // Falls before the release, so a release that fails is reported once and not repeated. The
    // camera selection does it the other way round and keeps its request until the release
    // succeeded.
    m_cameraSetupChanged = false;
    m_acquiredSettings->SetCameraSetup(m_cameraSetup);
    if (ReleaseCurrentSettings(true, 0) != 0) return AddCascadedError(VORNGUICONTROLLER_HANDLEEVENTS, this);
    return 0;
}

int VornGuiController::CameraSelectionStep()
{
    if (!m_selectCameraRequested) return 0;
    // The serial number is read afresh on each try, so a selection delayed by held settings uses
    // the camera chosen last.
    const std::string serialNumber = m_boundary != nullptr ? m_boundary->GetSelectedCamera() : std::string();
    if (SelectCamera(serialNumber) != 0) return AddCascadedError(VORNGUICONTROLLER_HANDLEEVENTS, this);
    return 0;
}

// One pass over the waiting jobs and the command queue, meant to be called again and again: the
// warm-up and the retries move on only when it runs.
int VornGuiController::HandleEvents()
{
    LogPoint(kPointHandleEvents);
    WarmUpStep();
    AbortStep();
    DynamicReferenceTakeBackStep();
    // A failure in this step or the next ends the pass early; the queued commands stay in the
    // queue for a later pass.
    if (CameraSetupStep() != 0) return VORNGUICONTROLLER_HANDLEEVENTS;
    if (CameraSelectionStep() != 0) return VORNGUICONTROLLER_HANDLEEVENTS;
    if (m_boundary == nullptr) return 0;

    ZLockedList<int>& commands = m_boundary->GetGuiCommandQueue();
    int lastResult = 0;
    // The count is read anew each round, so commands pushed while another one runs are handled in
    // this pass too.
    while (commands.GetCount() > 0) {
        // Each command uses up a number, even those that take none, such as the toggles, which
        // draw their own when they need it.
        const uint16_t requestId = NextRequestId();
        int code = 0;
        // The count and the pop are separate calls, so the list may be empty by now; the pop's own
        // result decides.
        if (!commands.PopFront(code)) break;
        LogPoint(kPointQueueCommand, code);
        // A failed command does not stop the ones behind it. The value returned in the end
        // reflects the last command alone.
        lastResult = RunCommand(code, requestId);
    }
    if (lastResult != 0) return AddCascadedError(VORNGUICONTROLLER_HANDLEEVENTS, this);
    return 0;
}

int VornGuiController::RunCommand(int code, uint16_t requestId)
{
    bool switchedOn = false;
    switch (code) {
    case GUICMD_START: return QueueStart(requestId);
    case GUICMD_STOP: return QueueStop(requestId);
    case GUICMD_ENDINTERRUPT: return QueueEndInterrupt(requestId);
    case GUICMD_RESUME: return QueueResume(requestId);
    case GUICMD_CALIBRATECAMERA: return QueueCalibrateCamera(requestId);
    case GUICMD_CALIBRATECAMERA_OXD: return QueueCalibrateCameraOxd(requestId);
    case GUICMD_CALIBRATELEDS: return QueueCalibrateLeds(requestId);
    case GUICMD_CALIBRATEJUMP: return QueueCalibrateJump(requestId);
    case GUICMD_CALIBRATEAEROTIP: return QueueCalibrateAerotip(requestId);
    case GUICMD_TOGGLEIMAGEMODE: return ToggleImageMode(&switchedOn);
    case GUICMD_TOGGLEPRETOUCHMODE: return TogglePretouchMode();
    // -1 switches the selected camera's dynamic reference on or off; 0 to 2 pick a partial
    // reference and leave that switch as it is.
    case GUICMD_TOGGLEDYNAMICREFERENCE: return ToggleDynamicReference(-1);
    case GUICMD_SELECTPARTIALREFERENCE0: return ToggleDynamicReference(0);
    case GUICMD_SELECTPARTIALREFERENCE1: return ToggleDynamicReference(1);
    case GUICMD_SELECTPARTIALREFERENCE2: return ToggleDynamicReference(2);
    case GUICMD_TOGGLEWORKPIECECOMPENSATION: return ToggleWorkPieceCompensation();
    case GUICMD_ACQUIRESETTINGS: return AcquireForGui();
    case GUICMD_RELEASESETTINGS_CHANGED:
        // Fetches the edited tree from the boundary, where AcquireForGui put it. This must come
        // before the release, which publishes what the acquired settings hold at that moment.
        m_boundary->GetSettings(m_acquiredSettings);  // nothing held: the release below fails
        return ReleaseCurrentSettings(true, 0);
    case GUICMD_RELEASESETTINGS_UNCHANGED: return ReleaseCurrentSettings(false, 0);
    case GUICMD_IMAGEMODETRIGGER: return QueueImageModeTrigger(requestId);
    case GUICMD_DUMPLOGS: return DumpLogs();
    // Only sets the request. CameraSelectionStep has already run in this pass, so the selection is
    // made in the next one.
    case GUICMD_SELECTCAMERA: m_selectCameraRequested = true; return 0;
    default: break;
    }
    static_assert(kLastGuiCommand == 21);
    DebugLine("VornGuiController : incoming event discarded\n");
    return 0;
}

// On success the settings stay held after the return, until one of the two GUICMD_RELEASESETTINGS
// commands gives them back.
int VornGuiController::AcquireForGui()
{
    const int acquired = AcquireCurrentSettings();
    if (acquired == kSettingsAlreadyHeld) {
        // The sheet is open already; it is not opened twice.
        LogDismissedError(acquired, this);
        return 0;
    }
    if (acquired != 0) return acquired;
    // Stored before the request is posted, so that the sheet finds these settings when the GUI
    // thread opens it.
    m_boundary->SetSettings(m_acquiredSettings);
    m_boundary->PostRequest(kGuiRequestOpenSettingsSheet, m_hasControl ? 1 : 0);
    return 0;
}

int VornGuiController::DumpLogs()
{
    const std::string path =
        ZFileHandler::JoinPath(MakeAbsolutePath(m_options.diagnosticsFolder), "vorn_logDump.log");
    // The date and time are those at which this source file was compiled, not the moment of the
    // dump.
    return ZLogger::GetInstance()->WriteBinary(path, "Vorn", __DATE__ " " __TIME__);
}

// ---------------------------------------------------------------- callbacks

int VornGuiController::OnVornStateChange(int processorState)
{
    LogPoint(kPointStateChange, processorState);
    if (m_boundary != nullptr) {
        // From ACTIVE to ACTIVEUPDATING posts 0, and back to ACTIVE posts 1. A plain change from
        // ACTIVE to INACTIVE posts neither, since no update was running.
        if (IsUpdating(processorState)) {
            m_boundary->PostRequest(kGuiRequestEnableToolbar, 0);
        } else if (IsUpdating(m_lastCommandProcessorState) &&
                   (processorState == ACTIVE || processorState == INACTIVE)) {
            m_boundary->PostRequest(kGuiRequestEnableToolbar, 1);
        }
    }
    // The measurement ended under a pending manual trigger: image mode goes off.
    if (processorState == INACTIVE && m_lastCommandProcessorState == ACTIVE &&
        m_imageModeManualTriggerState != IMAGEMODEMANUALTRIGGERSTATE_INACTIVE) {
        SetTriggerState(IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_ERROROCCURED);
    }
    // Stored last, because the tests above compare the new state with the previous one.
    m_lastCommandProcessorState = processorState;
    return 0;
}

int VornGuiController::OnVornSettingsChange()
{
    LogPoint(kPointSettingsChange);
    VornSettings current;
    GetCurrentSettings(current);
    if (m_boundary != nullptr) {
        // The settings go in before the notice, so a GUI that reacts at once already reads the new
        // tree.
        m_boundary->SetSettings(&current);
        m_boundary->PostRequest(kGuiRequestSettingsChanged, 0);
    }
    // Takes over the camera set-up only while the own copy has no cameras; after that
    // OnHardwareConfigurationChange keeps the copy up to date.
    if (m_hasControl && m_cameraSetup.GetNumberOfCameras() == 0) m_cameraSetup = *current.GetCameraSetup();
    return 0;
}

int VornGuiController::OnHardwareConfigurationChange()
{
    LogPoint(kPointHardwareChange);
    DebugLine("VornGuiController::OnHardwareConfigurationChange()\n");
    VornWorkerHardwareConfiguration worker;
    GetHardwareConfiguration(worker);
    VornHardwareConfiguration hardware;
    SetFromWorkerConfiguration(hardware, worker);
    bool changed = false;
    hardware.UpdateCameraSetup(m_cameraSetup, &changed);
    // Without control the change is not marked for the settings. The edit itself is left to
    // CameraSetupStep, which can try again when another source holds them.
    if (m_hasControl) m_cameraSetupChanged = changed;
    return 0;
}

// Ends a manually triggered picture: the first cycle of the image-mode group after the trigger
// switches image mode off. Other groups and untriggered cycles are ignored.
int VornGuiController::OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>&)
{
    if (!m_imageModeWaitingForIncomingDataCycle || channelGroup != kImageModeChannelGroup) return 0;
    LogPoint(kPointTriggeredCycle);
    // Cleared before the command is queued. Otherwise a second cycle arriving before the toggle
    // has run would queue another one and switch image mode on again.
    m_imageModeWaitingForIncomingDataCycle = false;
    PushGuiCommand(GUICMD_TOGGLEIMAGEMODE);
    return 0;
}

int VornGuiController::OnButtonEvent(int)
{
    LogPoint(kPointButtonEvent);
    return 0;
}

int VornGuiController::OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent*)
{
    return 0;
}

int VornGuiController::OnError(const std::string& errorTree)
{
    LogPoint(kPointError);
    ZErrorHandler* errors = GetThreadErrorHandler();
    errors->DecodeFromString(errorTree);
    const std::string userText = errors->GetUserMessage(kUserMessageLineLength);
    // Done before the error is sorted, so even an error the user never sees ends a manual trigger
    // that is under way.
    if (m_imageModeManualTriggerState != IMAGEMODEMANUALTRIGGERSTATE_INACTIVE) {
        SetTriggerState(IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_ERROROCCURED);
    }
    const int root = errors->GetErrorCode();
    if (IsDismissedError(*errors)) {
        LogDismissedError(root, this);
        // The resume is queued and not run inside the callback; HandleEvents turns it into a
        // request.
        PushGuiCommand(GUICMD_RESUME);
        DebugLine("VornGuiController::OnError() dismissed error: \n" + userText);
        return 0;
    }
    if (m_boundary != nullptr) m_boundary->GetPendingErrorMessages()->PushBack(userText);
    return 0;
}

int VornGuiController::OnResult(uint32_t requestNumber, const std::string& result)
{
    const uint16_t pendingBefore = m_pendingRequestId;
    // Has to run before the reference switch is followed, because it may queue a START whose
    // number the second call reads from m_pendingRequestId.
    const int status = FollowPendingRequest(requestNumber, result);
    FollowDynamicReferenceSwitch(requestNumber, result,
                                 m_pendingRequestId != 0 && m_pendingRequestId != pendingBefore);
    return status;
}

// Matches an answer to the pending request. An empty result is success; other text is an encoded
// error.
int VornGuiController::FollowPendingRequest(uint32_t requestNumber, const std::string& result)
{
    if (!result.empty()) {
        // The answer the manual trigger waits for will never come: without
        // this the trigger would wait for ever with image mode left on.
        if (m_imageModeManualTriggerState == IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_REQUESTED &&
            m_pendingRequestId != 0 && requestNumber == m_pendingRequestId) {
            SetTriggerState(IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_ERROROCCURED);
        }
        m_pendingRequestId = 0;
    } else if (m_pendingRequestId != 0 && requestNumber == m_pendingRequestId && !m_pendingRequestIsStart &&
               m_lastCommandProcessorState == INACTIVE) {
        // The settings change was meant for a measurement: start one. Only
        // the change's answer starts it; the START's own answer, come after
        // the user stopped that measurement, does not start another.
        m_pendingRequestId = NextRequestId();
        m_pendingRequestIsStart = true;
        if (QueueStart(m_pendingRequestId) != 0) return AddCascadedError(VORNGUICONTROLLER_ONRESULT, this);
    }
    if (m_imageModeManualTriggerState == IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_REQUESTED && m_pendingRequestId != 0 &&
        requestNumber == m_pendingRequestId) {
        LogPoint(kPointRequestAnswered);
        m_pendingRequestId = 0;
        // Reached at once by the change's own answer when a measurement was already running,
        // otherwise by the START's answer.
        SetTriggerState(IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_TRIGGERPENDING);
        // The warm-up is timed from the answer, not from the button press, so the time spent
        // waiting for the request does not shorten it.
        m_warmUpStart = m_options.clock.Now();
    }
    return 0;
}

// Gives out a pointer to the controller's own settings. Ownership stays here, so the caller must
// not delete it or use it after the controller is gone.
int VornGuiController::GrantControl(VornSettings** settings)
{
    LogPoint(kPointGrantControl);
    DebugLine("VornGuiController::GrantControl()\n");
    if (settings != nullptr) *settings = m_settings.get();
    m_hasControl = true;
    if (m_boundary != nullptr) {
        m_boundary->SetSettings(m_settings.get());
        m_boundary->PostRequest(kGuiRequestSettingsChanged, 0);
    }
    return 0;
}

void VornGuiController::RevokeControl()
{
    LogPoint(kPointRevokeControl);
    DebugLine("VornGuiController::RevokeControl()\n");
    // The settings and any waiting jobs are kept; the flag only affects later hardware and
    // settings callbacks and what the settings sheet is told.
    m_hasControl = false;
}

// ---------------------------------------------------------------- settings edits

int VornGuiController::ToggleImageMode(bool* switchedOn)
{
    LogPoint(kPointToggleImageMode);
    if (AcquireCurrentSettings() != 0) return AddCascadedError(VORNGUICONTROLLER_TOGGLEIMAGEMODE, this);
    ZImageModeSettings* imageMode = m_acquiredSettings->GetImageMode();
    const bool on = !imageMode->GetImageModeActive();
    imageMode->SetImageModeActive(on);
    if (switchedOn != nullptr) *switchedOn = on;
    if (on && imageMode->GetTriggerType() == kManualTriggerType) {
        // State and warm-up time are set before the release sends the change, so they are in place
        // when its answer arrives.
        SetTriggerState(IMAGEMODEMANUALTRIGGERSTATE_ACTIVE_REQUESTED);
        m_ledWarmUpTime_ms = imageMode->GetLedWarmUpTime_ms();
    }
    // Switching off gets 0, so its answer neither starts a measurement nor moves the trigger on.
    m_pendingRequestId = on ? NextRequestId() : 0;
    // Marks the number as belonging to a settings change. Left true from an earlier START, it
    // would keep OnResult from starting the measurement.
    m_pendingRequestIsStart = false;
    if (ReleaseCurrentSettings(true, m_pendingRequestId) != 0) {
        return AddCascadedError(VORNGUICONTROLLER_TOGGLEIMAGEMODE, this);
    }
    return 0;
}

// Only switching the reference on gets a request number. Switching it off or picking a partial
// reference sends 0, so no measurement is started for it.
int VornGuiController::ToggleDynamicReference(int which)
{
    LogPoint(kPointToggleDynamicReference);
    if (AcquireCurrentSettings() != 0) return AddCascadedError(VORNGUICONTROLLER_TOGGLEDYNAMICREFERENCE, this);
    bool switchedOn = false;
    std::string camera;
    if (which == -1) {
        ZCameraSpecificSettings* selected = m_acquiredSettings->GetCameraSetup()->GetSelectedCamera();
        switchedOn = !selected->GetDynamicReferenceActive();
        selected->SetDynamicReferenceActive(switchedOn);
        camera = selected->GetCameraSerialNumber();
    } else {
        m_acquiredSettings->GetDynamicReference()->SetActivePartialRef(which);
    }
    m_pendingRequestId = switchedOn ? NextRequestId() : 0;
    m_pendingRequestIsStart = false;
    // A switch on is followed to its answer; any other change ends that.
    m_dynRefSwitchRequest = m_pendingRequestId;
    m_dynRefSwitchAwaitsStart = false;
    // The serial number is kept for a possible take-back, since the selected camera may be another
    // one by the time the answer comes.
    m_dynRefSwitchCamera = switchedOn ? camera : std::string();
    if (ReleaseCurrentSettings(true, m_pendingRequestId) != 0) {
        return AddCascadedError(VORNGUICONTROLLER_TOGGLEDYNAMICREFERENCE, this);
    }
    if (m_boundary != nullptr) m_boundary->PostRequest(kGuiRequestDynamicReferenceChanged, 0);
    return 0;
}

int VornGuiController::TogglePretouchMode()
{
    LogPoint(kPointTogglePretouchMode);
    if (AcquireCurrentSettings() != 0) return AddCascadedError(VORNGUICONTROLLER_TOGGLEPRETOUCHMODE, this);
    ZProbeSettings* aerotip = m_acquiredSettings->GetAerotip();
    aerotip->SetPreTouchPointMode(!aerotip->GetPreTouchPointMode());
    // Sent with 0: unlike switching image mode on, this change does not start a measurement when
    // none is running.
    if (ReleaseCurrentSettings(true, 0) != 0) return AddCascadedError(VORNGUICONTROLLER_TOGGLEPRETOUCHMODE, this);
    return 0;
}

int VornGuiController::ToggleWorkPieceCompensation()
{
    LogPoint(kPointToggleWorkpieceCompensation);
    if (AcquireCurrentSettings() != 0) return AddCascadedError(VORNGUICONTROLLER_TOGGLEWORKPIECECOMPENSATION, this);
    ZTemperatureSettings* temperatures = m_acquiredSettings->GetTemperatures();
    temperatures->SetWorkpieceCompensation(!temperatures->GetWorkpieceCompensation());
    // As with the pretouch mode, the answer is not followed and an idle processor stays idle.
    if (ReleaseCurrentSettings(true, 0) != 0) {
        return AddCascadedError(VORNGUICONTROLLER_TOGGLEWORKPIECECOMPENSATION, this);
    }
    return 0;
}

// Called by CameraSelectionStep for as long as the request flag is set. Held settings count as
// success here, so the rest of the pass still runs.
int VornGuiController::SelectCamera(const std::string& serialNumber)
{
    LogPoint(kPointSelectCamera);
    DebugLine("VornGuiController: Select Camera " + serialNumber + "\n");
    if (const int acquired = AcquireCurrentSettings(); acquired != 0) {
        // The selection stays requested; the next pass tries again.
        AddCascadedError(VORNGUICONTROLLER_SELECTCAMERA, this);
        LogDismissedError(acquired, this);
        return 0;
    }
    ZCameraSetup* setup = m_acquiredSettings->GetCameraSetup();
    // An unknown serial number leaves the selection as it is, yet the request still counts as done
    // after the release and is not repeated.
    if (const ZCameraSpecificSettings* found = setup->GetCameraSpecificSettingsBySerialNumber(serialNumber)) {
        // The lookup result is const here, so a copy is changed and stored through the setter,
        // which also keeps the selection to one camera.
        ZCameraSpecificSettings selected = *found;
        selected.SetSelected(true);
        setup->SetCameraSpecificSettings(selected);  // deselects every other camera
    }
    if (ReleaseCurrentSettings(true, 0) != 0) return AddCascadedError(VORNGUICONTROLLER_SELECTCAMERA, this);
    // Cleared only now, so both held settings and a failed release leave the selection requested.
    m_selectCameraRequested = false;
    return 0;
}

// The table is static, so the returned span stays valid after the call. Each number must equal the
// constant named in its text; 159005 has no entry.
std::span<const ErrorText> VornGuiControllerErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {159000, false, "VornGuiController::ToggleImageMode() Error. \n\t (VORNGUICONTROLLER_TOGGLEIMAGEMODE)"},
        {159001, false, "VornGuiController::HandleEvents() Error. \n\t (VORNGUICONTROLLER_TOGGLEDYNAMICREFERENCE)"},
        {159002, false, "VornGuiController::HandleEvents() Error. \n\t (VORNGUICONTROLLER_HANDLEEVENTS)"},
        {159003, false, "VornGuiController::TogglePretouchMode() Error. \n\t (VORNGUICONTROLLER_TOGGLEPRETOUCHMODE)"},
        {159004, false,
         "VornGuiController::ToggleWorkPieceCompensation() Error. \n\t (VORNGUICONTROLLER_TOGGLEWORKPIECECOMPENSATION)"},
        {159006, false,
         "VornGuiController::UpdateToolbarButtonSettings() Error. \n\t (VORNGUICONTROLLER_UPDATETOOLBARBUTTONSETTINGS)"},
        {159007, false, "VornGuiController::OnResult() Error. \n\t (VORNGUICONTROLLER_ONRESULT)"},
        {159008, false, "VornGuiController::SelectCamera() Error. \n\t (VORNGUICONTROLLER_SELECTCAMERA)"},
    };
    return kTexts;
}
