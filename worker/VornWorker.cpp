/*
 * Runs the worker as a state machine of eleven states, driven by repeated calls of Go(). One cycle
 * takes in the jump data, makes up for an owed state report, lets the ZWorker base do its pass,
 * executes at most one queued command, hands data back and refreshes the toolbar. A failure in the
 * cycle does not leave Go(): it becomes a result for the command side and a queued change to
 * ERROR, which HandleQueuedStateChanges() makes later. The hardware callbacks keep m_hardware
 * current, publish it through m_boundary and count in m_hardwareNews, so that a set-up prepared
 * ahead is used only while the hardware news is unchanged.
 */
#include "worker/VornWorker.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <utility>

#include "app_data/CDynRefConfiguration.h"
#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZLogger.h"
#include "link/ZCoreEvent.h"
#include "link/ZPyloConnectionClient.h"
#include "link/ZSynchronousPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "worker/HardwareDescription.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornToolbarEnableCalculator.h"
#include "worker/VornWorkerStateCalibrateAerotip.h"
#include "worker/VornWorkerStateCalibrateCamera.h"
#include "worker/VornWorkerStateCalibrateCameraOxd.h"
#include "worker/VornWorkerStateCalibrateJump.h"
#include "worker/VornWorkerStateCalibrateLeds.h"
#include "worker/VornWorkerStateMeasuring.h"
#include "worker/VornWorkerStates.h"
#include "worker/VornWorkerThreadBoundary.h"
#include "core/DebugOutput.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"
#include "worker_boundary/WakeSignal.h"

namespace {

// Groups the trace points, state names and construction records of this class in the logger; the
// error numbers in VornWorkerErrorTexts() begin with the same digits.
constexpr int kVornWorkerClass = 969;

// Numbered from 1 in the same order as the names in RegisterVornWorkerNames():
// kWorkerCommandsPoint is 5 and "HandleQueuedCommands()" is the fifth name. A new point needs its
// name at the same place in that list, or the two lists drift apart.
enum VornWorkerPoint {
    kWorkerGoPoint = 1,
    kWorkerEventPoint,
    kWorkerChangeStatePoint,
    kWorkerUpdateHardwarePoint,
    kWorkerCommandsPoint,
    kWorkerCreateXmlPoint,
    kWorkerShutdownPoint,
    kWorkerSpontaneousErrorPoint,
    kWorkerStateChangesPoint,
    kWorkerRefreshPoint,
    kWorkerJumpChangedPoint,
    kWorkerCheckTipsPoint,
    kWorkerEmitMessagePoint,
};

// Message indications the worker shows.
enum : int {
    kMessageStartRequested = 1,
    kMessageImageModeTrigger = 18,
    kMessageNoIdentifiedTip = 36,
};

// GUI-feedback indications the settings switch.
enum : int {
    kFeedbackCameraJump = 0,
    kFeedbackPreTouch = 1,
    kFeedbackDynamicReference = 2,
    kFeedbackWorkpieceTemperature = 3,
    kFeedbackImageMode = 6,
};

// The link state that RESUME looks for: with it the worker goes back to NOTCONNECTED instead of
// IDLE.
constexpr uint32_t kPyloConnectionLost = 6;
// The longest the link pumps the service's messages in one pass: a service
// that sends without pause must not keep the worker from its own cycle.
constexpr uint32_t kWorkerEventBudgetMs = 10;

// Fills in the budget only where the caller left it at 0, so 0 becomes 10 ms and a caller's 25
// stays 25. The options come by value, and the caller's own object is not changed.
VornWorkerOptions WithEventBudget(VornWorkerOptions options)
{
    if (options.link.connection.client.eventBudgetMs == 0) {
        options.link.connection.client.eventBudgetMs = kWorkerEventBudgetMs;
    }
    return options;
}
// The wait between two looks at whether the camera-jump thread has taken the file; it also sets
// how finely the hand-over limit is kept.
constexpr uint32_t kJumpFileHandOverPauseMs = 10;

// Indexed by state number. The array has a fixed size, so a state added without a name here would
// compile and leave a null pointer for RegisterStateName().
const char* const kWorkerStateTraceNames[kWorkerStateCount] = {
    "NOTCONNECTED",       "IDLE",          "ERROR",          "MEASURINGNORMAL", "MEASURINGSCANNING", "MEASURINGBLOCKED",
    "CALIBRATECAMERA",    "CALIBRATECAMERA_OXD", "CALIBRATEAEROTIP", "CALIBRATEJUMP", "CALIBRATELEDS",
};

// Indexed directly by the command code in ExecuteCommand(), so the order must follow the codes and
// the last entry must belong to kWorkerCommandDumpLogs, the highest code let through there.
const char* const kWorkerCommandLines[] = {
    "Command execute: START\n",         "Command execute: STOP\n",
    "Command execute: REFRESH\n",       "Command execute: CALIBRATECAMERA\n",
    "Command execute: CALIBRATECAMERA_OXD\n", "Command execute: CALIBRATELEDS\n",
    "Command execute: CALIBRATEJUMP\n", "Command execute: CALIBRATEAEROTIP\n",
    "Command execute: RESUME\n",        "Command execute: TRIGGER\n",
    "Command execute: IMAGEMODE TRIGGER\n", "Command execute: DUMPLOGS\n",
};

// Lists for each state the states it may change to. IDLE and ERROR can be reached from everywhere
// except that NOTCONNECTED is entered only from ERROR. Measuring starts only from IDLE or from
// another measuring state, and a blocked measurement (5) returns to normal (3), not directly to
// scanning (4). HandleQueuedStateChanges() filters queued requests more strictly than this table
// does.
ZWorker::TransitionTable WorkerTransitions()
{
    return {
        {kWorkerStateNotConnected, {1, 2}},
        {kWorkerStateIdle, {1, 2, 3, 6, 7, 8, 9, 10}},
        {kWorkerStateError, {0, 1, 2}},
        {kWorkerStateMeasuringNormal, {1, 2, 3, 4, 5}},
        {kWorkerStateMeasuringScanning, {1, 2, 3, 4}},
        {kWorkerStateMeasuringBlocked, {1, 2, 3, 5}},
        {kWorkerStateCalibrateCamera, {1, 2, 6}},
        {kWorkerStateCalibrateCameraOxd, {1, 2, 7}},
        {kWorkerStateCalibrateAerotip, {1, 2, 8}},
        {kWorkerStateCalibrateJump, {1, 2, 9}},
        {kWorkerStateCalibrateLeds, {1, 2, 10}},
    };
}

// Called at the start of the constructor, before the first trace record, so that the class, its
// points and its states already have names when they are logged.
void RegisterVornWorkerNames()
{
    workertrace::RegisterClass(
        kVornWorkerClass, "VornWorker",
        {"Go()", "OnEventNotification()", "ChangeState()", "UpdateConnectedHardware()", "HandleQueuedCommands()",
         "CreateXml()", "Shutdown()", "GenerateSpontaneousError()", "HandleQueuedStateChanges()",
         "RefreshCurrentUserSettings()", "GetDataFromProtocolThread() - Jump changed", "CheckProbeTips()",
         "HandleQueuedCommands() - EmitMessage()"});
    ZLogger* logger = ZLogger::GetInstance();
    for (int state = 0; state < int{kWorkerStateCount}; ++state) {
        logger->RegisterStateName(kVornWorkerClass, state, kWorkerStateTraceNames[state]);
    }
}

// " %Y%m%d-%H%M" of the local time, as the error log dumps are named.
std::string DumpTimeText()
{
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local structure; localtime would use a buffer shared by all threads
    // of the process.
    std::tm local{};
    localtime_r(&now, &local);
    // A four-digit year gives 14 characters and the closing zero, well within 32. The text stops
    // at the minute, so two dumps within one minute get the same file name.
    char text[32];
    std::strftime(text, sizeof text, " %Y%m%d-%H%M", &local);
    return text;
}

}  // namespace

// Folds the eleven internal states into the nine numbers the command side and the GUI know. The
// three measuring states 3, 4 and 5 all become 3, and the later ones move down by two, so
// CALIBRATELEDS goes from 10 to 8. A number outside the table gives 0, the number of NOTCONNECTED.
int GetReportedStateId(int workerStateId)
{
    static constexpr int kReported[kWorkerStateCount] = {0, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8};
    return workerStateId >= 0 && workerStateId < int{kWorkerStateCount} ? kReported[workerStateId] : 0;
}

// The result is never null, even for a number outside the table, so the log lines can append it to
// a std::string without a test.
const char* GetWorkerStateDisplayName(int workerStateId)
{
    static const char* const kNames[kWorkerStateCount] = {
        "NotConnected",    "Idle",          "Error",        "MeasuringNormal", "MeasuringScanning",
        "MeasuringBlocked", "CalibrateCamera", "CalibrateCamera Oxd", "CalibrateAerotip", "CalibrateJump",
        "CalibrateLeds"};
    return workerStateId >= 0 && workerStateId < int{kWorkerStateCount} ? kNames[workerStateId] : "";
}

// The base is initialised before the members, so it gets its copy of the options before they are
// moved into m_options. That copy alone carries the filled-in event budget; m_options keeps what
// the caller passed. Both boundaries are held as plain pointers and must outlive the worker, whose
// destructor still uses the GUI document.
VornWorker::VornWorker(uint32_t applicationIdentifier, const std::string& productName, const std::string& version,
                       VornWorkerCommandBoundaryInterfaceForWorker* boundary,
                       VornWorkerThreadBoundaryInterfaceForWorker* threadBoundary, const VornAppSettings& appSettings,
                       Options options)
    : ZWorker(applicationIdentifier, productName, version, WithEventBudget(options).link),
      m_options(std::move(options)),
      m_boundary(boundary),
      m_threadBoundary(threadBoundary)
{
    RegisterVornWorkerNames();
    workertrace::LogConstruction(kVornWorkerClass, this);

    // In state-number order: the base numbers the states as they come.
    AddWorkerState(std::make_unique<VornWorkerStateNotConnected>(this));
    AddWorkerState(std::make_unique<VornWorkerStateIdle>(this));
    AddWorkerState(std::make_unique<VornWorkerStateError>(this));
    AddWorkerState(std::make_unique<VornWorkerStateMeasuringNormal>(this));
    AddWorkerState(std::make_unique<VornWorkerStateMeasuringScanning>(this));
    AddWorkerState(std::make_unique<VornWorkerStateMeasuringBlocked>(this));
    AddWorkerState(std::make_unique<VornWorkerStateCalibrateCamera>(this));
    AddWorkerState(std::make_unique<VornWorkerStateCalibrateCameraOxd>(this));
    AddWorkerState(std::make_unique<VornWorkerStateCalibrateAerotip>(this));
    AddWorkerState(std::make_unique<VornWorkerStateCalibrateJump>(this));
    AddWorkerState(std::make_unique<VornWorkerStateCalibrateLeds>(this));
    ZLogger* logger = ZLogger::GetInstance();
    for (uint32_t state = 0; state < kWorkerStateCount; ++state) {
        if (m_workerStates[state] != nullptr) {
            logger->RegisterObjectName(m_workerStates[state], std::string("the VornWorkerState") +
                                                                  GetWorkerStateDisplayName(static_cast<int>(state)));
        }
    }
    // The table speaks of states by number, so it is set once all eleven have been added.
    SetTransitionTable(WorkerTransitions());

    // No change of state leads into the first one, so its number is given to the GUI here; later
    // numbers come from ChangeState().
    GetGuiDocument().SetReportedState(GetReportedStateId(kWorkerStateNotConnected));
    m_exchange = std::make_unique<WorkerProtocolExchange>(m_threadBoundary->GetThreadInterface());
    m_appSettings.Assign(appSettings);
    m_toolbar = std::make_unique<VornToolbarEnableCalculator>();
    // Comes last because it needs m_exchange for the jump file and m_appSettings for the search
    // paths. It can hold up construction until the hand-over limit, when no camera-jump thread
    // answers.
    RefreshCurrentUserSettings();
}

// Gives the state to the base, which owns it from then on, and keeps a plain pointer under the
// number the base returned. A template is needed because the caller's concrete type converts both
// to the base's state type and to VornWorkerState.
template <class State>
void VornWorker::AddWorkerState(std::unique_ptr<State> state)
{
    // Taken before the move, after which the unique_ptr is null.
    VornWorkerState* frame = state.get();
    m_workerStates[AddState(std::move(state))] = frame;
}

// The held message and the block counts are given back while the derived part of the object still
// exists.
VornWorker::~VornWorker()
{
    ReleaseIndications();
    workertrace::LogDestruction(kVornWorkerClass, this);
}

VornGuiDocument& VornWorker::GetGuiDocument()
{
    return *m_threadBoundary->GetGuiDocument();
}

// Gives null for a number beyond the table instead of reading past its end; callers test for it.
// The states stay in the base's ownership.
VornWorkerState* VornWorker::GetWorkerState(uint32_t number) const
{
    return number < kWorkerStateCount ? m_workerStates[number] : nullptr;
}

std::string VornWorker::DiagnosticsPath(const std::string& fileName) const
{
    return ZFileHandler::JoinPath(MakeAbsolutePath(m_options.diagnosticsFolder), fileName);
}

// Returns 0 in every case: a failed base pass is turned into a spontaneous error with command id
// 0, so the caller goes on calling and the worker recovers through its ERROR state.
int VornWorker::Go()
{
    workertrace::LogPoint(kVornWorkerClass, kWorkerGoPoint, static_cast<int32_t>(CurrentState()), this);
    GetDataFromProtocolThread();
    // A report still refused is kept and tried again in the next cycle, so the outcome needs no
    // handling here.
    BestEffort(ReportOwedStateChange());
    {
        // A pass takes every message waiting, a cycle's records one after
        // another: the command side is woken once, after the last of them,
        // not between them. (Its wait ends at its own limit meanwhile.)
        std::optional<WakeSignal::Deferral> oneWake;
        // The deferral lives until the end of this block, so the wake comes before the commands
        // are handled and a slow command does not hold it back. A queue without a wake signal
        // simply runs without one.
        if (WakeSignal* wake = m_boundary->GetChannelDataQueue().GetWakeOnPush()) oneWake.emplace(*wake);
        if (const int result = ZWorker::Go(); result != 0) {
            LogDismissedError(result, this);
            GenerateSpontaneousError(0);
        }
    }
    HandleQueuedCommands();
    PutDataToProtocolThread();
    // Comes after the commands so that the buttons reflect the state and settings those commands
    // left behind.
    m_toolbar->Update(m_hardware, m_settings, GetGuiDocument(), static_cast<int>(CurrentState()));
    return 0;
}

// Waits on the connection so that arriving messages can end the pause early. When the client
// reports that its wait did not take place or did not succeed, the clock makes the pause, which
// keeps the cycle from spinning.
void VornWorker::PauseBetweenCycles(uint32_t milliseconds)
{
    ZPyloConnectionClient& client = GetPyloConnection()->GetConnection().GetConnectionClient();
    if (!client.WaitForTraffic(static_cast<int>(milliseconds))) GetClock().SleepMs(milliseconds);
}

int VornWorker::Shutdown()
{
    workertrace::LogPoint(kVornWorkerClass, kWorkerShutdownPoint, 0, this);
    GetDataFromProtocolThread();
    // Makes ChangeState() return before it reports anything, for the state changes the base makes
    // while shutting down. It must be set before the base call and cleared after it, whatever the
    // result.
    m_shuttingDown = true;
    const int result = ZWorker::Shutdown();
    m_shuttingDown = false;
    PutDataToProtocolThread();
    return result;
}

// Makes the queued changes in the order they came and drops those that no longer fit the current
// state. The return value is that of the last change performed; an earlier failure has then
// already been reported, so 0 does not mean that every change succeeded.
int VornWorker::HandleQueuedStateChanges()
{
    workertrace::LogPoint(kVornWorkerClass, kWorkerStateChangesPoint, 0, this);
    int result = 0;
    std::deque<uint32_t>& pending = PendingStateChanges();
    while (!pending.empty()) {
        // Copied and removed before the change is made, because a failure queues ERROR on the same
        // list. The loop then handles that entry too, in this same call.
        const uint32_t requested = pending.front();
        pending.pop_front();
        const uint32_t current = CurrentState();
        bool perform = true;
        if (current == kWorkerStateNotConnected) {
            // Before there is a connection only the step to IDLE counts; a queued ERROR or a
            // measuring request is dropped.
            perform = requested == kWorkerStateIdle;
        } else if (current == kWorkerStateError) {
            // Several failures can queue ERROR more than once: the first entry makes the change,
            // the others end here. A queued IDLE is dropped as well, so a leftover request cannot
            // end an error; RESUME does that by calling ChangeState() directly.
            perform = requested == kWorkerStateNotConnected;
        } else if (requested == kWorkerStateMeasuringBlocked) {
            // A block makes sense only for a running measurement. A request that arrives after the
            // measurement has ended, say in IDLE, is dropped instead of failing in the transition
            // table.
            perform = current == kWorkerStateMeasuringNormal || current == kWorkerStateMeasuringScanning ||
                      current == kWorkerStateMeasuringBlocked;
        }
        if (!perform) continue;
        result = ChangeState(requested);
        if (result != 0) {
            GenerateSpontaneousError(0);
            LogDismissedError(result, this);
        }
    }
    return result;
}

// Lets the base make the change, then tells the log, the command side and the GUI. The report
// carries the folded number, so a change from normal to scanning measurement sends 3 again. A
// failure of the base ends the method before anything is reported.
int VornWorker::ChangeState(uint32_t newState)
{
    workertrace::LogPoint(kVornWorkerClass, kWorkerChangeStatePoint, static_cast<int32_t>(newState), this);
    const uint32_t oldState = CurrentState();
    // IDLE's shutdown pauses for the controller once; the set-up of the
    // measurement is made in that pause (PauseBetweenSteps).
    m_setupAhead = SetupAhead{};
    m_setupAhead.wanted = oldState == kWorkerStateIdle && newState == kWorkerStateMeasuringNormal;
    const int changed = ZWorker::ChangeState(newState);
    // Cleared even when no pause came, so that a later pause outside this change does not start
    // making a set-up. A set-up already made stays in m_setupAhead for TakeSetupMadeAhead().
    m_setupAhead.wanted = false;
    if (changed != 0) {
        m_setupAhead = SetupAhead{};
        return AddCascadedError(VORNWORKER_CHANGESTATE, this);
    }
    workertrace::LogStateChange(kVornWorkerClass, static_cast<int>(CurrentState()), this);
    if (m_shuttingDown) {
        // The orderly end: the command side has ended and the windows are
        // going; neither they nor the log hear of an error.
        DebugLine("Vorn worker ended; the controller is left in a safe state\n");
        return 0;
    }
    DebugLine(std::string("Vorn worker state change: ") + GetWorkerStateDisplayName(static_cast<int>(newState)) +
                    "\n");
    // Once connected, the new state is run here until it reaches its target sub-state. A failure
    // does not fail the change: it queues ERROR, and the change that did happen is still reported
    // below.
    if (oldState == kWorkerStateNotConnected) {
        ZWorkerState* state = GetState(CurrentState());
        while (state != nullptr) {
            if (const int result = state->Go(); result != 0) {
                GenerateSpontaneousError(0);
                LogDismissedError(result, this);
                break;
            }
            if (state->IsInTargetSubState()) break;
        }
    }
    const int reported = GetReportedStateId(static_cast<int>(CurrentState()));
    // Refused only while the command side has stopped reading. The refusal
    // is logged, and the state is owed: the command side gets the newest
    // reported state as soon as the list has room again, so that it never
    // goes on believing in a state the worker has left, or waits for a
    // change that has already come.
    if (!ReportOwedStateChange()) {
        // Replaces the older debt: if 1 was owed and the worker now reports 3, the command side
        // gets only 3. A new state must not be pushed ahead of an owed one, or the older would
        // arrive last and pass for the current one.
        m_owedStateChange = reported;
    } else if (!m_boundary->GetStateChangeQueue().PushBack(reported)) {
        LogDismissedError(GetThreadErrorHandler()->GetErrorCode(), this);
        m_owedStateChange = reported;
    }
    VornGuiDocument& document = GetGuiDocument();
    document.SetReportedState(reported);
    // With the automatic toolbar on, it is shown in the states numbered 0 to 2 (NOTCONNECTED,
    // IDLE, ERROR) and hidden while measuring or calibrating.
    if (m_appSettings.GetAutoScrollToolbar()) document.SetToolbarShown(CurrentState() <= kWorkerStateError);
    return 0;
}

// Returns true when nothing is owed or the debt has just been paid, and false while the list is
// still full. ChangeState() relies on this to know whether its own state may follow.
bool VornWorker::ReportOwedStateChange()
{
    if (!m_owedStateChange) return true;
    // Only the worker pushes state changes: a list with room now takes the
    // push. While it is full, nothing is pushed, so that the refusal, logged
    // once, is not raised and logged again in every cycle.
    ZLockedList<int>& list = m_boundary->GetStateChangeQueue();
    if (list.GetCount() >= list.GetCapacity() || !list.PushBack(*m_owedStateChange)) return false;
    m_owedStateChange.reset();
    return true;
}

// Sends the thread's current error tree as the result of the given command, or with id 0 when no
// command caused it. The change to ERROR is only queued, so the caller finishes its work in the
// old state.
void VornWorker::GenerateSpontaneousError(uint32_t commandId)
{
    ZErrorHandler* errors = GetThreadErrorHandler();
    workertrace::LogPoint(kVornWorkerClass, kWorkerSpontaneousErrorPoint, errors->GetErrorCode(), this);
    // Results drop their oldest entry on a full queue; nothing to do here.
    BestEffort(m_boundary->GetResultQueue().PushBack({commandId, errors->EncodeToString()}));
    // Errors with id 0 can recur cycle after cycle; limiting the dump to failed commands keeps it
    // to one file write per command.
    if (m_settings.GetDiagnosticMode() && commandId != 0) WriteErrorLogDump();
    QueueStateChange(kWorkerStateError);
}

void VornWorker::WriteErrorLogDump()
{
    DebugLine("VornWorker::GenerateSpontaneousError() - writing logdump...");
    const std::string path = DiagnosticsPath("vorn_error.log" + DumpTimeText() + ".log");
    // The dump is the logger's matter; a failed one only misses from the folder.
    BestEffort(ZLogger::GetInstance()->WriteBinary(path, "Vorn", __DATE__ " " __TIME__));
    DebugLine("done\n");
}

// Fetches the settings afresh and passes on what the GUI and the camera-jump thread need.
// Everything the worker itself put into m_settings is replaced, so the read-only flag of the
// dynamic reference has to be read again at the end. The call can block for the length of the
// jump-file hand-over.
void VornWorker::RefreshCurrentUserSettings()
{
    workertrace::LogPoint(kVornWorkerClass, kWorkerRefreshPoint, 0, this);
    m_boundary->GetSettings(m_settings);
    VornGuiDocument& document = GetGuiDocument();
    // With this class of probe the workpiece temperature indication is switched off and the
    // temperature status in the document is left as it was.
    if (m_hardware.GetActiveProbe().probeClass == PROBECLASS_VELIQ) {
        document.SetGuiFeedback(kFeedbackWorkpieceTemperature, false);
    } else {
        const ZTemperatureSettings& temperatures = *m_settings.GetTemperatures();
        document.SetGuiFeedback(kFeedbackWorkpieceTemperature, temperatures.GetWorkpieceCompensation());
        document.SetWorkpieceTemperatureStatus(temperatures.GetWorkpieceEstimateFromDynRef(),
                                               static_cast<float>(temperatures.GetWorkpieceTemperature()));
    }
    ZCameraSetup& cameras = *m_settings.GetCameraSetup();
    document.SetGuiFeedback(kFeedbackDynamicReference, cameras.GetSelectedCamera()->GetDynamicReferenceActive());
    document.SetGuiFeedback(kFeedbackImageMode, m_settings.GetImageMode()->GetImageModeActive());
    document.SetGuiFeedback(kFeedbackPreTouch, m_settings.GetAerotip()->GetPreTouchPointMode());
    if (cameras.GetNumberOfAvailableCameras() == 0) {
        // Without a camera there is no jump to follow: the file is withdrawn, both camera
        // indications go off, and the wait for the other thread is skipped.
        m_exchange->SetJumpFile("");
        document.SetGuiFeedback(kFeedbackDynamicReference, false);
        document.SetGuiFeedback(kFeedbackCameraJump, false);
        return;
    }
    const ZCameraSpecificSettings& selected = *cameras.GetSelectedCamera();
    m_exchange->SetJumpFile(MakeAbsolutePath("./" + selected.GetCameraJumpFile() + ".jmp",
                                             m_appSettings.GetFileLocations().GetJumpFileSearchPath()));
    // The camera-jump thread takes the new file; a thread that does not
    // answer in time (none runs, or it hangs) must not stop the worker.
    const Clock& clock = GetClock();
    const Clock::TimePoint start = clock.Now();
    do {
        PutDataToProtocolThread();
        clock.SleepMs(kJumpFileHandOverPauseMs);
        GetDataFromProtocolThread();
        // Tested after data has been taken in, so at least one full exchange happens even with a
        // limit of 0. With a limit of 100 ms and pauses of exactly 10 ms, the loop gives up after
        // the tenth pass.
        if (m_exchange->IsJumpFilePending() && clock.ElapsedMs(start) >= m_options.jumpFileHandOverLimitMs) {
            DebugLine("VornWorker::RefreshCurrentUserSettings() - the camera-jump thread did not take the "
                            "jump file in time.\n");
            break;
        }
    } while (m_exchange->IsJumpFilePending());
    // Read only after the wait, when the values taken over can already belong to the new file.
    // After a time-out it shows the last values received.
    document.SetGuiFeedback(kFeedbackCameraJump, m_exchange->Own().JumpActive == 1);
    DebugLine("Refreshed.\n");
    if (selected.GetDynamicReferenceActive()) ReadDynamicReferenceReadOnly();
}

// Reads from the selected camera's reference file whether it is read-only and notes that in the
// worker's copy of the settings. The settings kept behind the boundary are not written.
void VornWorker::ReadDynamicReferenceReadOnly()
{
    const ZCameraSpecificSettings& selected = *m_settings.GetCameraSetup()->GetSelectedCamera();
    const std::string path = MakeAbsolutePath("./" + selected.GetDynReferenceFile() + ".dat",
                                              m_appSettings.GetFileLocations().GetDynReferenceSearchPath());
    ZArchiveXML archive(path);
    CDynRefConfiguration configuration;
    // A file that cannot be read changes nothing and reports nothing: the
    // set-up creation will say what is missing.
    if (archive.Open(true) != 0 || configuration.ReadObject(archive) != 0) return;
    // The settings object is replaced as a whole: a copy is taken, one flag is changed and the
    // copy is set back.
    ZDynRefSettings dynamicReference = *m_settings.GetDynamicReference();
    dynamicReference.SetConfigurationReadOnly(configuration.IsReadOnly());
    m_settings.SetDynamicReference(dynamicReference);
}

void VornWorker::GetDataFromProtocolThread()
{
    if (!m_exchange->TakeFromOtherThreads()) return;
    workertrace::LogPoint(kVornWorkerClass, kWorkerJumpChangedPoint, 0, this);
    DebugLine("VornWorker::GetDataFromProtocolThread() - jump transformation changed.\n");
}

// Called at the end of every cycle, after the base's shutdown, and repeatedly during the jump-file
// hand-over, so that the other threads see the hardware and settings as they now stand.
void VornWorker::PutDataToProtocolThread()
{
    m_exchange->GiveToOtherThreads(m_hardware, m_settings);
}

// Runs the current state until it reaches its target sub-state or fails, which blocks the worker's
// cycle meanwhile. The state is looked up once, so changes queued during the run wait for
// HandleQueuedStateChanges(). Go() is called at least once, even if the target has already been
// reached.
int VornWorker::RunUntilSettled()
{
    ZWorkerState* state = GetState(CurrentState());
    if (state == nullptr) return 0;
    do {
        if (state->Go() != 0) return AddCascadedError(ZWORKER_GO, this);
    } while (!state->IsInTargetSubState());
    return 0;
}

// For commands whose answer must mean that the new state has been reached and not merely entered.
int VornWorker::ChangeStateAndSettle(uint32_t newState)
{
    if (const int result = ChangeState(newState); result != 0) return result;
    return RunUntilSettled();
}

// Takes one command per cycle, so the base's pass runs between any two commands. The command gets
// one answer under its id: the encoded error after a failure, or a result with no error text.
void VornWorker::HandleQueuedCommands()
{
    VornWorkerCommandItem command;
    if (!m_boundary->GetCommandQueue().PopFront(command)) return;
    workertrace::LogPoint(kVornWorkerClass, kWorkerCommandsPoint, command.code, this);
    const int result = ExecuteCommand(command.code);
    if (result != 0) {
        GenerateSpontaneousError(command.commandId);
        LogDismissedError(result, this);
        return;
    }
    // Results drop their oldest entry on a full queue; nothing to do here.
    BestEffort(m_boundary->GetResultQueue().PushBack({command.commandId, std::string()}));
}

// Returns 0 when the command is done and also when it does not apply, such as a trigger in IDLE or
// an unknown code, and HandleQueuedCommands() then answers it as done. A nonzero result becomes an
// error and leads to ERROR.
int VornWorker::ExecuteCommand(int code)
{
    if (code < 0 || code > kWorkerCommandDumpLogs) return 0;
    DebugLine(kWorkerCommandLines[code]);
    const uint32_t state = CurrentState();
    const bool idle = state == kWorkerStateIdle;
    switch (code) {
    case kWorkerCommandStart:
        if (idle || state == kWorkerStateError) GetGuiDocument().ShowMessageIndication(kMessageStartRequested);
        RefreshCurrentUserSettings();
        if (CurrentState() == kWorkerStateError) {
            return SetRootErrorFromMap(VORNWORKER_HANDLEQUEUEDCOMMANDS_START_IN_ERRORSTATE, this);
        }
        return ChangeStateAndSettle(kWorkerStateMeasuringNormal);
    case kWorkerCommandStop:
        if (state == kWorkerStateNotConnected || state == kWorkerStateError) {
            return SetRootErrorFromMap(VORNWORKER_HANDLEQUEUEDCOMMANDS_STOP_IN_ERRORSTATE, this);
        }
        // Waits until IDLE has settled, so the command side's answer to STOP comes after the
        // states have done their stopping work.
        return ChangeStateAndSettle(kWorkerStateIdle);
    case kWorkerCommandRefresh:
        if (idle || state == kWorkerStateError || state == kWorkerStateNotConnected) {
            RefreshCurrentUserSettings();
            return 0;
        }
        // New settings take effect only through a fresh start: stop, read, start again. This
        // branch covers scanning, blocked and calibrating states too, and each of them ends in
        // normal measurement. If the stop fails, the settings are not read.
        if (const int result = ChangeStateAndSettle(kWorkerStateIdle); result != 0) return result;
        RefreshCurrentUserSettings();
        return ChangeStateAndSettle(kWorkerStateMeasuringNormal);
    case kWorkerCommandCalibrateCamera:
    case kWorkerCommandCalibrateCameraOxd:
    case kWorkerCommandCalibrateLeds:
    case kWorkerCommandCalibrateAerotip:
    case kWorkerCommandCalibrateJump: {
        static constexpr uint32_t kTargets[] = {kWorkerStateCalibrateCamera, kWorkerStateCalibrateCameraOxd,
                                                kWorkerStateCalibrateLeds, kWorkerStateCalibrateJump,
                                                kWorkerStateCalibrateAerotip};
        // The table follows the command codes, not the state numbers. CALIBRATECAMERA has code 3
        // and CALIBRATELEDS code 5, as in kWorkerCommandLines, so the index is 5 - 3 = 2 and the
        // target CALIBRATELEDS. Jump comes before aerotip here although its state number is the
        // higher one.
        const uint32_t target = kTargets[code - kWorkerCommandCalibrateCamera];
        // A calibration starts only from IDLE (the jump's also anew from
        // itself); one that cannot start is refused, never answered as done.
        if (!idle && !(code == kWorkerCommandCalibrateJump && state == kWorkerStateCalibrateJump)) {
            return SetRootErrorFromMap(VORNWORKER_HANDLEQUEUEDCOMMANDS_CALIBRATION_NOT_IDLE, this);
        }
        RefreshCurrentUserSettings();
        // Does not wait for the state to settle: the answer goes out once the calibration has been
        // entered, and later cycles carry it on.
        return ChangeState(target);
    }
    case kWorkerCommandResume: {
        // RESUME answers the error the worker reported. The report goes out
        // at once and the change to ERROR only with the next cycle's queued
        // changes, so a quick command side's RESUME can come while that change
        // still waits: it is made first, and the RESUME ends it as it ends
        // every error.
        const std::deque<uint32_t>& pending = PendingStateChanges();
        if (state != kWorkerStateError &&
            std::find(pending.begin(), pending.end(), uint32_t{kWorkerStateError}) != pending.end()) {
            BestEffort(HandleQueuedStateChanges());   // a failed change is reported there
        }
        // Asks for the state again because the queued changes made just above can have altered it
        // since the start of the method. Outside ERROR there is nothing to resume and the command
        // counts as done.
        if (CurrentState() != kWorkerStateError) return 0;
        return ChangeState(GetPyloConnection()->GetPyloState() == kPyloConnectionLost ? kWorkerStateNotConnected
                                                                                       : kWorkerStateIdle);
    }
    case kWorkerCommandTrigger:
    case kWorkerCommandImageModeTrigger: {
        // Blocked measurement is left out on purpose of the test: a trigger there, as in any state
        // that is not measuring, is answered as done without a message being sent.
        if (state != kWorkerStateMeasuringNormal && state != kWorkerStateMeasuringScanning) return 0;
        auto* running = dynamic_cast<ZWorkerStateRunning*>(GetState(state));
        if (running == nullptr) return 0;
        workertrace::LogPoint(kVornWorkerClass, kWorkerEmitMessagePoint, code, this);
        if (code == kWorkerCommandTrigger) return running->EmitMessage("TAKETRIGGER");
        GetGuiDocument().ShowMessageIndication(kMessageImageModeTrigger);
        return running->EmitMessage("TAKEIMAGETRIGGER");
    }
    case kWorkerCommandDumpLogs:
        return DumpLogs();
    default:
        return 0;
    }
}

// Reads the whole description into a separate object first, so a refused one leaves m_hardware
// untouched. The nonzero return passes the refusal on to the link.
int VornWorker::UpdateConnectedHardware(const std::string& description)
{
    // Counted before the description is read, so even a refused one makes a set-up prepared
    // earlier count as outdated.
    ++m_hardwareNews;
    workertrace::LogPoint(kVornWorkerClass, kWorkerUpdateHardwarePoint, 0, this);
    ConnectedHardware reading;
    if (const int result = ReadHardwareDescription(description, &reading); result != 0) {
        // A description with a value outside its range (a tip beyond 0 to 255,
        // more than 1024 markers, ...) is refused whole, and the link drops
        // the connection and tries again for as long as the service answers
        // so. The reason goes to the log once, not at every retry.
        const std::string reason = GetThreadErrorHandler()->GetRootErrorText();
        if (reason != m_refusedDescriptionReason) {
            m_refusedDescriptionReason = reason;
            DebugLine("VornWorker: the controller's hardware description is refused, the connection is tried "
                      "again until the service describes its hardware within range: " +
                      reason + "\n");
        }
        return result;
    }
    // Forgotten after a good description, so that the same reason is logged again if it comes back
    // later.
    m_refusedDescriptionReason.clear();
    // The result is a set of changes, not an error: nothing is published and no tip is checked
    // when the description only repeats what is known.
    if (StoreDescription(reading, m_hardware, m_appSettings, m_settings) != 0) {
        m_boundary->SetHardwareConfiguration(m_hardware);
        CheckProbeTips();
    }
    return 0;
}

// Handles news from two devices, the camera network and the probe feedback, each with its own
// reader and store. News from another device, or news that cannot be read, still shows the message
// and publishes the hardware, and the method returns 0.
int VornWorker::OnHardwareConfigurationChange(ZCoreDeviceHardwareConfigurationChangeEvent* event)
{
    ++m_hardwareNews;
    const std::string& device = event->GetDeviceName();
    const bool cameras = device == kCameraNetworkDriver;
    const bool probes = device == kProbeFeedbackDriver;
    if (cameras || probes) {
        ConnectedHardware reading;
        const int read = cameras ? ReadControllerConfiguration(event->GetConfiguration(), &reading)
                                 : ReadProbeConfiguration(event->GetConfiguration(), &reading);
        if (read != 0) {
            // Only a text beyond any service's size is refused; its error is
            // in the tree and the hardware stays as it was.
            LogDismissedError(read, this);
        } else {
            const HardwareChange changes = cameras ? StoreControllerConfiguration(reading, m_hardware)
                                                   : StoreProbeConfiguration(reading, m_hardware, m_appSettings,
                                                                             m_settings);
            // The running state hears of the changes after m_hardware holds them and before the
            // tip check, which can raise the block count.
            VornWorkerState* current = GetWorkerState(CurrentState());
            if (current != nullptr) {
                current->OnZ740ConfigurationChanged(changes);
                current->OnProbeConfigurationChanged(changes);
            }
            if (probes) CheckProbeTips();
        }
    }
    GetGuiDocument().ShowMessageIndication(kMessageHardwareChanged);
    m_boundary->SetHardwareConfiguration(m_hardware);
    return 0;
}

// Called for the pauses within a state change. In the first pause on the way from IDLE to
// measurement it uses the time to make the set-up; otherwise it just sleeps.
void VornWorker::PauseBetweenSteps(uint32_t milliseconds)
{
    const Clock& clock = GetClock();
    if (!m_setupAhead.wanted) {
        clock.SleepMs(milliseconds);
        return;
    }
    // Cleared first, so that further pauses of the same change do not make the set-up again.
    m_setupAhead.wanted = false;
    // The end is fixed before the work begins, so the work uses up the pause instead of adding to
    // it: with a pause of 500 ms and 120 ms of work, 380 ms of sleep remain.
    const Clock::TimePoint end = clock.Now() + std::chrono::milliseconds(milliseconds);
    auto* measuring = dynamic_cast<VornWorkerStateMeasuringNormal*>(GetWorkerState(kWorkerStateMeasuringNormal));
    if (measuring != nullptr) {
        // The thread's errors are left as they were: a failure is made and
        // reported again by the set-up step, in its place.
        ZErrorHandler& errors = *GetThreadErrorHandler();
        const ZErrorHandler::SavedTree before = errors.SaveTree();
        std::string xml;
        if (measuring->MakeSetupXml(xml) == 0 && m_setupAhead.setup.CompressBlock(xml) == 0) {
            m_setupAhead.made = true;
            // Remembers the hardware news the set-up was made from, for the comparison in
            // TakeSetupMadeAhead().
            m_setupAhead.hardwareNews = m_hardwareNews;
            // The data list's storage for the cycles, which the set-up step
            // would otherwise make after the controller's answer.
            measuring->PrepareDataList();
        }
        errors.RestoreTree(before);
    }
    clock.SleepUntil(end);
}

// Hands out the prepared set-up at most once, because the store is emptied either way. If it was
// made at news 7 and an alarm has since raised the count to 8, the result is false, the argument
// is untouched and the caller has to make the set-up itself.
bool VornWorker::TakeSetupMadeAhead(PyloCompressedText& setup)
{
    const bool current = m_setupAhead.made && m_setupAhead.hardwareNews == m_hardwareNews;
    if (current) setup = std::move(m_setupAhead.setup);
    m_setupAhead = SetupAhead{};
    return current;
}

// An alarm counts as hardware news even without an event object, so it also invalidates a set-up
// made ahead.
int VornWorker::OnHardwareAlarm(ZCoreDeviceHardwareAlarmEvent* event)
{
    ++m_hardwareNews;
    if (event != nullptr) m_boundary->SetHardwareAlarm(*event);
    return 0;
}

// Holds the message and raises the block count only when the warning changes, not at every check.
// One raise is thus matched by one lowering, either here or in ReleaseIndications(), and the count
// stays balanced.
void VornWorker::CheckProbeTips()
{
    if (!m_hardware.IsActiveProbeAerotip() && !m_hardware.IsActiveProbeVeliq()) return;
    workertrace::LogPoint(kVornWorkerClass, kWorkerCheckTipsPoint, m_hardware.GetActiveProbe().tipNumber, this);
    switch (m_tipWarning.Update(m_hardware)) {
    case ProbeTipWarning::kRaised:
        GetGuiDocument().HoldMessageIndication(kMessageNoIdentifiedTip);
        RaiseBlockCount();
        break;
    case ProbeTipWarning::kCleared:
        GetGuiDocument().ReleaseMessageIndication(kMessageNoIdentifiedTip);
        LowerBlockCount();
        break;
    case ProbeTipWarning::kUnchanged:
        break;
    }
}

// Gives back what CheckProbeTips() may still hold, and the set-up block. It does not reset
// m_tipWarning, so it belongs at the end of the worker's life: called twice with a raised warning,
// it would lower the count twice.
void VornWorker::ReleaseIndications()
{
    if (m_tipWarning.IsRaised()) {
        GetGuiDocument().ReleaseMessageIndication(kMessageNoIdentifiedTip);
        LowerBlockCount();
    }
    SetSetupBlock(false);
}

// Changes over to the other kind of probe: with an Aerotip active the selected Veliq serial is
// used, and the reverse. Nothing happens, and nothing is published, without a connected probe of
// either kind or when the settings do not allow switching.
void VornWorker::SwitchActiveProbe()
{
    if (m_hardware.GetNumberOfConnectedAerotipProbes() == 0 && m_hardware.GetNumberOfConnectedVeliqProbes() == 0) {
        return;
    }
    if (!m_settings.GetAerotip()->GetAllowActiveProbeSwitching()) return;
    const ZProbeSelection& selection = *m_settings.GetProbeSelection();
    std::string serial;
    if (m_hardware.IsActiveProbeAerotip()) {
        serial = selection.GetSelectedVeliqProbeSerialNumber();
    } else if (m_hardware.IsActiveProbeVeliq()) {
        serial = selection.GetSelectedAerotipSerialNumber();
    }
    HardwareChange changes = 0;
    // A serial that is not connected is refused and changes nothing; the
    // configuration is published either way.
    BestEffort(m_hardware.SetActiveProbe(serial, changes, m_appSettings));
    m_boundary->SetHardwareConfiguration(m_hardware);
}

// The span only points at the table, which must therefore stay static: a local array would be gone
// when the caller reads it. Each number is the class number 969 followed by two digits, such as
// 96901, and the table is kept in rising order.
std::span<const ErrorText> VornWorkerErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {96901, false,
         "VornWorker::ChangeState() Error. \n\t (VORNWORKER_CHANGESTATE)"},
        {96907, false,
         "VornWorker::UpdateConnectedHardware() Error. \n\t Vorn supports only one controller. \n\t (VORNWORKER_UPDATECONNECTEDHARDWARE_ONLYONECONTROLLERSUPPORTED)"},
        {96910, false,
         "VornWorker::UpdateConnectedHardware() Error. \n\t Vorn supports only one Aerotip. \n\t (VORNWORKER_UPDATECONNECTEDHARDWARE_ONLYONEAEROTIPSUPPORTED)"},
        {96912, false,
         "VornWorker::UpdateConnectedHardware() Error. \n\t Vorn supports only one VeliqProbe. \n\t (VORNWORKER_UPDATECONNECTEDHARDWARE_ONLYONEVELIQPROBESUPPORTED)"},
        {96938, false,
         "VornWorker::LoadPerivoRef() Error. \n\t Failed to read the perivo reference file ${perivoFile}. \n\t (VORNWORKER_LOADPERIVOREF_FAILEDTOREADPERIVOEFFILE)"},
        {96939, false,
         "VornWorker::LoadPerivoRef() Error. \n\t None or only a part of the probes defined in the perivo reference are calibrated. \n\t (VORNWORKER_LOADPERIVOREF_NOTALLPERIVOREFERENCETIPSARECALIBRATED)"},
        {96941, false,
         "VornWorker::LoadVeliqModel() Error. \n\t The Perivo Reference is not initialized. \n\t Press the Initialize button first. \n\t (VORNWORKER_LOADPERIVOREF_NOTINITIALIZED)"},
        {96942, false,
         "VornWorker::LoadDynRef() Error. \n\t The dynamic reference is not initialised. \n\t Press the initialise leds button first. \n\t (VORNWORKER_LOADDYNREF_NOTINITIALISED)"},
        {96962, true,
         "VornWorker::HandleQueuedCommands() Error. \n\t The system cannot start when in error state. \n\t (VORNWORKER_HANDLEQUEUEDCOMMANDS_START_IN_ERRORSTATE)"},
        {96963, true,
         "VornWorker::HandleQueuedCommands() Error. \n\t The system is in error state. The stop command cannot be executed.\n\t (VORNWORKER_HANDLEQUEUEDCOMMANDS_STOP_IN_ERRORSTATE)"},
        {96977, true,
         "VornWorker::HandleQueuedCommands() Error. \n\t The calibration cannot start: the system is not idle. \n\t (VORNWORKER_HANDLEQUEUEDCOMMANDS_CALIBRATION_NOT_IDLE)"},
    };
    return kTexts;
}
