#include "command/VornCommandProcessor.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app_data/VornAppSettings.h"
#include "command/CommandErrors.h"
#include "core/LeadingNumber.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/ZCoreEvent.h"

namespace {

constexpr int kPointGo = 1;
constexpr int kPointShutdown = 2;
constexpr int kPointButtonEvent = 3;
constexpr int kPointHardwareChanged = 4;
constexpr int kPointIncomingStateChange = 5;
constexpr int kPointIncomingError = 6;
constexpr int kPointExecuteCommand = 7;
constexpr int kPointSpontaneousError = 8;
constexpr int kPointRequestControl = 9;
constexpr int kPointRenounceControl = 10;
constexpr int kPointQueueStart = 11;
constexpr int kPointQueueStop = 12;
constexpr int kPointQueueTrigger = 13;
constexpr int kPointQueueImageModeTrigger = 14;
constexpr int kPointQueueCalibrateCamera = 15;
constexpr int kPointQueueCalibrateLeds = 16;
constexpr int kPointQueueCalibrateJump = 17;
constexpr int kPointQueueCalibrateAerotip = 18;
constexpr int kPointQueueResume = 19;
constexpr int kPointAcquireSettings = 20;
constexpr int kPointReleaseSettings = 21;
constexpr int kPointGrantControl = 23;
constexpr int kPointQueueEndInterrupt = 24;
constexpr int kPointQueueCalibrateCameraOxd = 25;
constexpr int kPointHardwareAlarm = 26;

constexpr const char* kTimingPointNames[] = {
    nullptr,
    "Go()",
    "Shutdown()",
    "HandleWorkerEvents() - Button Event",
    "HandleWorkerEvents() - HardwareConfiguration changed",
    "OnIncomingStateChange()",
    "OnIncomingError()",
    "ExecuteCommand()",
    "GenerateSpontaneousError()",
    "RequestControl()",
    "RenounceControl()",
    "QueueStart()",
    "QueueStop()",
    "QueueTrigger()",
    "QueueImageModeTrigger()",
    "QueueCalibrateCamera()",
    "QueueCalibrateLeds()",
    "QueueCalibrateJump()",
    "QueueCalibrateAerotip()",
    "QueueResume()",
    "AcquireCurrentSettings()",
    "ReleaseCurrentSettings()",
    "SetHardwareConfiguration()",
    "GrantControl()",
    "QueueEndInterrupt()",
    "QueueCalibrateCameraOxd()",
    "HandleWorkerEvents() - TemperatureAlarm sent",
};

constexpr const char* kStateNames[] = {"ACTIVE",           "INACTIVE",           "ACTIVEUPDATING",
                                       "INACTIVEUPDATING", "ACTIVEINTERRUPTED", "INACTIVEINTERRUPTED",
                                       "ERROR"};

constexpr const char* kStateObjectNames[] = {
    "the VornCommandProcessorStateActive",           "the VornCommandProcessorStateInactive",
    "the VornCommandProcessorStateActiveUpdating",   "the VornCommandProcessorStateInactiveUpdating",
    "the VornCommandProcessorStateActiveInterrupted", "the VornCommandProcessorStateInactiveInterrupted",
    "the VornCommandProcessorStateError",
};

// The root code at the front of an encoded error tree (0 when there is none,
// or when it lies beyond a code's 32 bits).
int LeadingErrorCode(const std::string& tree)
{
    int32_t code = 0;
    return ReadLeadingNumber(tree, INT32_MIN, INT32_MAX, code) != 0 ? code : 0;
}

// Calls visit with each code of an encoded error tree, root first, until it
// returns true; true when it did.
template <class Visit>
bool AnyTreeCode(std::string_view tree, Visit visit)
{
    constexpr char kSeparator = '\xA7';
    // Code and text alternate, each ended by the separator.
    for (size_t field = 0, start = 0; start < tree.size(); ++field) {
        const size_t end = std::min(tree.find(kSeparator, start), tree.size());
        int32_t code = 0;
        if (field % 2 == 0 && ReadLeadingNumber(tree.substr(start, end - start), INT32_MIN, INT32_MAX, code) != 0 &&
            visit(code)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The link to the controller lost: its socket closed or reset by the
// controller's end (2111, and the socket's ECONNABORTED, ECONNRESET, ENOTCONN
// and EPIPE), a controller that stopped answering the link's check (134406,
// over a reply that never came), or "The connection with Pylo has been lost"
// of the worker's states (not connected, idle, measuring, LED calibration)
// and the link's (idle, not connected, running). One lost link shows as any
// of them.
constexpr int kLostLinkCodes[] = {2111,  4023,  4024,  4027,   4052,   97108,  97208,
                                  97408, 98217, 134406, 170310, 170411, 170509};
// A request to the controller made once its link is lost: "Not connected to
// a Pylo server" of the link's client (134422). It is the lost link again when
// the error resumed is one, and an error of its own otherwise.
constexpr int kAfterLostLinkCodes[] = {134422};
// The worker refusing START and STOP in its error state, and a calibration
// outside IDLE.
constexpr int kErrorStateRefusals[] = {96962, 96963, 96977};

bool HoldsAnyOf(const std::string& tree, const auto& codes)
{
    return AnyTreeCode(tree, [&codes](int code) { return std::ranges::find(codes, code) != std::end(codes); });
}

// Whether command id a was handed out before b; ids wrap past 2^32 - 1.
bool Precedes(uint32_t a, uint32_t b)
{
    return static_cast<int32_t>(a - b) < 0;
}

}  // namespace

VornCommandProcessor::VornCommandProcessor(std::unique_ptr<VornCommandSource> defaultSource,
                                           std::vector<std::unique_ptr<VornCommandSource>> otherSources,
                                           VornWorkerCommandBoundaryInterfaceForCommandSide& boundary,
                                           const VornAppSettings* appSettings,
                                           VornSettingsOperations settingsOperations, Clock clock)
    : m_settingsOperations(std::move(settingsOperations)),
      m_appSettings(std::make_unique<VornAppSettings>()),
      m_clock(std::move(clock)),
      m_boundary(boundary)
{
    if (appSettings) m_appSettings->Assign(*appSettings);
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kClassNumber, "VornCommandProcessor");
    for (int point = 1; point <= kPointHardwareAlarm; ++point) {
        logger->RegisterTimingPointName(kClassNumber, point, kTimingPointNames[point]);
    }
    for (int state = 0; state < kNumberOfProcessorStates; ++state) {
        logger->RegisterStateName(kClassNumber, state, kStateNames[state]);
    }
    logger->Log(kLogConstruction, 0, kClassNumber, 0, this, nullptr);

    m_states[ACTIVE] = std::make_unique<VornCommandProcessorStateActive>(this);
    m_states[INACTIVE] = std::make_unique<VornCommandProcessorStateInactive>(this);
    m_states[ACTIVEUPDATING] = std::make_unique<VornCommandProcessorStateActiveUpdating>(this);
    m_states[INACTIVEUPDATING] = std::make_unique<VornCommandProcessorStateInactiveUpdating>(this);
    m_states[ACTIVEINTERRUPTED] = std::make_unique<VornCommandProcessorStateActiveInterrupted>(this);
    m_states[INACTIVEINTERRUPTED] = std::make_unique<VornCommandProcessorStateInactiveInterrupted>(this);
    m_states[ERROR] = std::make_unique<VornCommandProcessorStateError>(this);
    for (int state = 0; state < kNumberOfProcessorStates; ++state) {
        logger->RegisterObjectName(m_states[static_cast<size_t>(state)].get(), kStateObjectNames[state]);
    }
    if (m_settingsOperations.create) m_workingSettings = m_settingsOperations.create();

    m_sources.push_back(std::move(defaultSource));
    for (auto& source : otherSources) m_sources.push_back(std::move(source));
    for (size_t i = 0; i < m_sources.size(); ++i) {
        if (m_sources[i]) m_sources[i]->SetCommandProcessor(static_cast<int>(i), this);
    }

    if (GrantControl(0) != 0) LogDismissedError(GetThreadErrorHandler()->GetErrorCode(), this);
}

VornCommandProcessor::~VornCommandProcessor()
{
    m_currentSettings = nullptr;
    m_sources.clear();
    ZLogger::GetInstance()->Log(kLogDestruction, 0, kClassNumber, 0, this, nullptr);
}

void VornCommandProcessor::LogTimingPoint(int point, int code) const
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, kClassNumber, point, this, nullptr);
}

void VornCommandProcessor::Go()
{
    LogTimingPoint(kPointGo, 0);
    if (m_resumeCommandId != 0 && m_clock.ElapsedMs(m_resumeQueuedAt) >= kResumeAnswerLimitMs) {
        // The RESUME's answer is late or lost: the worker is taken as it last
        // reported itself, and its unnumbered errors are shown again. A
        // failure that is the error resumed stays part of it (a worker held
        // up by a controller that hangs answers the commands before the
        // RESUME only now).
        m_resumeOverdue = true;
    }
    m_inPass = true;
    if (StateObject(m_currentState).HandleWorkerEvents() != 0) GenerateSpontaneousError();
    for (auto& source : m_sources) {
        if (source && source->HandleEvents() != 0) GenerateSpontaneousError();
        ReleaseHeldCommands(false);
    }
    m_inPass = false;
}

bool VornCommandProcessor::AwaitsSettingsStore() const
{
    // In ERROR nothing is stored before the user has acted.
    if (m_currentState == ERROR) return false;
    // Hardware the sources have not heard of yet (the worker's events wait
    // while the settings are locked) may bring a store of its own.
    if (m_boundary.IsHardwareConfigurationChanged()) return true;
    return std::ranges::any_of(m_sources, [](const auto& source) { return source && source->HasSettingsToStore(); });
}

void VornCommandProcessor::ReleaseHeldCommands(bool always)
{
    if (!m_holdingStart || (!always && AwaitsSettingsStore())) return;
    m_holdingStart = false;
    for (const VornWorkerCommandItem& item : std::exchange(m_heldCommands, {})) {
        // The sources heard the command was taken; a list that refuses it now
        // (a worker that takes no commands) leaves its request unanswered,
        // which later answers pass over.
        if (ExecuteCommand(item.code, item.commandId) != 0) {
            LogDismissedError(GetThreadErrorHandler()->GetErrorCode(), this);
        }
    }
}

int VornCommandProcessor::Shutdown()
{
    LogTimingPoint(kPointShutdown, 0);
    ReleaseHeldCommands(true);
    const int status = GrantControl(0);
    if (status != 0) LogDismissedError(status, this);
    return status;
}

// ---------------------------------------------------------------- worker events

int VornCommandProcessor::HandleWorkerEvents()
{
    int code = 0;
    while (m_boundary.GetButtonEventQueue().PopFront(code)) {
        LogTimingPoint(kPointButtonEvent, code);
        if (OnIncomingButtonEvent(code) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_HANDLEWORKEREVENTS, this);
    }
    // A worker in its error state reports the state the RESUME leads it to
    // before it answers the RESUME, and every answer it gave before is in the
    // result list by then: this pass's results end the wait.
    bool resumeTaken = false;
    while (m_boundary.GetStateChangeQueue().PopFront(code)) {
        if (m_resumeCommandId != 0) {
            if (code == kWorkerReportedError) {
                m_resumeAwaitsWorkerState = true;
            } else if (m_resumeAwaitsWorkerState) {
                resumeTaken = true;
            }
        }
        if (OnIncomingStateChange(code) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_HANDLEWORKEREVENTS, this);
    }
    bool enteredError = false;
    const int results = HandleWorkerResults(enteredError);
    if (resumeTaken) m_resumeCommandId = 0;
    if (results != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_HANDLEWORKEREVENTS, this);
    // From here on the error is handled: what the worker reported meanwhile
    // (the refusal of the STOP that entering ERROR queued, as the worker
    // thread answers while the sources hear of the error) waits in the
    // boundary like every later event, and the worker's own errors among it
    // are dropped when the error is resumed.
    if (enteredError) return 0;
    while (m_boundary.GetChannelDataQueue().PopFront(m_dataBlock)) {
        DistributeCycle(m_dataBlock.channelGroup, m_dataBlock.values);
    }
    if (m_boundary.IsHardwareConfigurationChanged()) {
        LogTimingPoint(kPointHardwareChanged, 0);
        // Fetched before the section is taken: the boundary takes a lock of
        // its own, and the processor holds its section only around its copy.
        VornWorkerHardwareConfiguration fresh;
        m_boundary.GetHardwareConfiguration(fresh);
        {
            ZScopedLock lock(m_hardwareSection);
            m_hardwareConfiguration = std::move(fresh);
        }
        bool failed = false;
        for (auto& source : m_sources) {
            if (source && source->OnHardwareConfigurationChange() != 0) {
                GenerateSpontaneousError();
                failed = true;
            }
        }
        if (failed) return AddCascadedError(VORNCOMMANDPROCESSOR_HANDLEWORKEREVENTS, this);
    }
    if (m_boundary.IsHardwareAlarmNew()) {
        LogTimingPoint(kPointHardwareAlarm, 0);
        ZCoreDeviceHardwareAlarmEvent alarm;
        m_boundary.GetHardwareAlarm(alarm);
        bool failed = false;
        for (auto& source : m_sources) {
            if (source && source->OnHardwareAlarm(&alarm) != 0) {
                GenerateSpontaneousError();
                failed = true;
            }
        }
        if (failed) return AddCascadedError(VORNCOMMANDPROCESSOR_HANDLEWORKEREVENTS, this);
    }
    return 0;
}

int VornCommandProcessor::HandleWorkerResults(bool& enteredError)
{
    VornWorkerResultItem result;
    while (m_boundary.GetResultQueue().PopFront(result)) {
        if (result.commandId == 0 && IsResumeAwaited()) {
            // Reported before the worker took the RESUME (the refusal of the
            // STOP that entering ERROR queued, the rest of a lost link): the
            // error the user has resumed, not a new one.
            LogDismissedError(LeadingErrorCode(result.text), this);
            continue;
        }
        // The worker answers in order: an answer to the RESUME or to a later
        // command (also when the RESUME's own answer was lost) ends that time.
        if (result.commandId != 0 && !Precedes(result.commandId, m_resumeCommandId)) m_resumeCommandId = 0;
        // A command the worker took before the RESUME and failed was queued
        // before the error was known (a START taken in the pass that found
        // the link lost): when it failed of the error the user has resumed,
        // its source hears the answer, and no second box follows. Any other
        // failure is an error of its own.
        const bool resumed = m_resumeCommandId != 0 && !result.text.empty() && BelongsToResumedError(result.text);
        if (resumed) LogDismissedError(LeadingErrorCode(result.text), this);
        if (!result.text.empty() && !resumed) OnIncomingError(result.text);
        if (result.commandId != 0) {
            if (const int status = OnIncomingCallback(result.commandId, result.text, !resumed); status != 0) {
                return status;
            }
        }
        if (m_currentState == ERROR) {
            enteredError = true;
            return 0;
        }
    }
    return 0;
}

bool VornCommandProcessor::IsResumeAwaited() const
{
    return m_resumeCommandId != 0 && !m_resumeOverdue;
}

bool VornCommandProcessor::BelongsToResumedError(const std::string& text) const
{
    const int root = LeadingErrorCode(text);
    if (root != 0 && std::ranges::find(m_resumedErrors.roots, root) != m_resumedErrors.roots.end()) return true;
    if (m_resumedErrors.lostLink && (HoldsAnyOf(text, kLostLinkCodes) || HoldsAnyOf(text, kAfterLostLinkCodes))) {
        return true;
    }
    return HoldsAnyOf(text, kErrorStateRefusals);
}

int VornCommandProcessor::OnIncomingButtonEvent(int code)
{
    bool failed = false;
    for (auto& source : m_sources) {
        if (source && source->OnButtonEvent(code) != 0) {
            GenerateSpontaneousError();
            failed = true;
        }
    }
    return failed ? AddCascadedError(VORNCOMMANDPROCESSOR_ONINCOMINGBUTTONEVENT, this) : 0;
}

int VornCommandProcessor::OnIncomingStateChange(int reportedState)
{
    LogTimingPoint(kPointIncomingStateChange, reportedState);
    const int previous = m_lastReportedWorkerState;
    const int status = StateObject(m_currentState).OnWorkerStateChange(previous, reportedState);
    m_lastReportedWorkerState = reportedState;
    return status != 0 ? AddCascadedError(VORNCOMMANDPROCESSOR_ONINCOMINGSTATECHANGE, this) : 0;
}

bool VornCommandProcessor::IsWorkerKnownIdle() const
{
    return m_lastReportedWorkerState == kWorkerReportedIdle && !IsResumeAwaited() &&
           m_boundary.GetStateChangeQueue().GetCount() == 0;
}

void VornCommandProcessor::OnIncomingError(const std::string& text)
{
    LogTimingPoint(kPointIncomingError, 0);
    BestEffort(ChangeState(ERROR));  // every state allows ERROR
    TellError(text);
    AnswerPutOffStart(text);
}

void VornCommandProcessor::TellError(const std::string& text)
{
    const int root = LeadingErrorCode(text);
    std::vector<int>& roots = m_toldErrors.roots;
    if (root != 0 && roots.size() < kMaxToldRoots && std::ranges::find(roots, root) == roots.end()) {
        roots.push_back(root);
    }
    m_toldErrors.lostLink = m_toldErrors.lostLink || HoldsAnyOf(text, kLostLinkCodes);
    VornCommandSource* holder = m_sources[static_cast<size_t>(m_sourceInControl)].get();
    if (holder) BestEffort(holder->OnError(text));
}

int VornCommandProcessor::OnIncomingCallback(uint32_t commandId, const std::string& text, bool newError)
{
    if (!text.empty() && newError) BestEffort(ChangeState(ERROR));
    // The worker answers in the order it was asked. A request whose answer
    // never came (lost when a full result list dropped its oldest entry) is
    // older than this answer: forget it, so that one lost answer does not
    // shift every later answer onto the wrong request.
    while (!m_pendingRequests.empty() && m_pendingRequests.front().commandId != commandId &&
           Precedes(m_pendingRequests.front().commandId, commandId)) {
        m_pendingRequests.pop_front();
    }
    if (m_pendingRequests.empty() || m_pendingRequests.front().commandId != commandId) {
        // An answer to a request that is no longer pending (dropped from a
        // full pending list): it reaches nobody, and the requests after it
        // keep their place.
        return 0;
    }
    const VornPendingRequest request = m_pendingRequests.front();
    m_pendingRequests.pop_front();
    VornCommandSource* source = m_sources[static_cast<size_t>(request.sourceIndex)].get();
    if (source && source->OnResult(request.requestNumber, text) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSOR_ONINCOMINGCALLBACK, this);
    }
    return 0;
}

void VornCommandProcessor::DistributeCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values)
{
    for (auto& source : m_sources) {
        if (source && source->OnCycle(channelGroup, values) != 0) GenerateSpontaneousError();
    }
}

void VornCommandProcessor::GenerateSpontaneousError()
{
    LogTimingPoint(kPointSpontaneousError, 0);
    if (m_spontaneousErrorDepth >= kMaxSpontaneousErrorDepth) {
        // A source failed again while the sources heard of an error met
        // while they heard of one (a source whose OnVornStateChange(ERROR)
        // always fails). Going on would ask it again, without end: the
        // processor is in ERROR already, so the failure is only logged.
        LogDismissedError(GetThreadErrorHandler()->GetErrorCode(), this);
        return;
    }
    ++m_spontaneousErrorDepth;
    const std::string text = GetThreadErrorHandler()->EncodeToString();
    BestEffort(ChangeState(ERROR));
    TellError(text);
    AnswerPutOffStart(text);
    --m_spontaneousErrorDepth;
}

void VornCommandProcessor::NotifySettingsChange()
{
    for (auto& source : m_sources) {
        if (source && source->OnVornSettingsChange() != 0) GenerateSpontaneousError();
    }
}

// ---------------------------------------------------------------- states and commands

int VornCommandProcessor::ChangeState(int newState)
{
    if (newState < 0 || newState >= kNumberOfProcessorStates) {
        return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_CHANGESTATE, this);
    }
    if (StateObject(newState).EnterFrom(StateObject(m_currentState)) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSOR_CHANGESTATE, this);
    }
    if (m_currentState == ERROR && newState != ERROR) {
        // The worker's own errors that arrived while the error was handled
        // are old news now; answers to commands keep their order.
        m_boundary.GetResultQueue().RemoveIf([](const VornWorkerResultItem& item) { return item.commandId == 0; });
        m_resumedErrors = std::exchange(m_toldErrors, {});
    }
    m_currentState = newState;
    ZLogger::GetInstance()->Log(kLogStateChange, newState, kClassNumber, 0, this, nullptr);
    for (auto& source : m_sources) {
        if (source && source->OnVornStateChange(newState) != 0) GenerateSpontaneousError();
    }
    return 0;
}

int VornCommandProcessor::ExecuteCommand(int commandCode, uint32_t commandId)
{
    LogTimingPoint(kPointExecuteCommand, commandCode);
    if (m_holdingStart && !(commandCode == kWorkerCommandRefresh && commandId == 0)) {
        m_heldCommands.push_back(VornWorkerCommandItem{commandId, commandCode});
        return 0;
    }
    // A full list (a worker that takes no commands) refuses the command and
    // raises the root error itself.
    if (!m_boundary.GetCommandQueue().PushBack(VornWorkerCommandItem{commandId, commandCode})) {
        return GetThreadErrorHandler()->GetErrorCode();
    }
    return 0;
}

uint32_t VornCommandProcessor::NextCommandId()
{
    const uint32_t id = m_commandIdCounter++;
    if (m_commandIdCounter == 0) m_commandIdCounter = 1;
    return id;
}

int VornCommandProcessor::QueueWithPendingRequest(int code, int sourceIndex, uint32_t requestNumber,
                                                  uint32_t* queuedCommandId)
{
    const uint32_t commandId = NextCommandId();
    if (queuedCommandId) *queuedCommandId = commandId;
    const int status = ExecuteCommand(code, commandId);
    if (status != 0) return status;  // no answer will come
    if (m_pendingRequests.size() >= kPendingRequestCapacity) {
        m_pendingRequests.pop_front();
        ++m_droppedPendingRequests;
        LogDismissedError(VORNCOMMANDPROCESSOR_LIST_OVERFLOW, this);
    }
    m_pendingRequests.push_back(VornPendingRequest{commandId, sourceIndex, requestNumber});
    return 0;
}

// ---------------------------------------------------------------- control

int VornCommandProcessor::GrantControl(int sourceIndex)
{
    LogTimingPoint(kPointGrantControl, sourceIndex);
    VornCommandSource* source = m_sources[static_cast<size_t>(sourceIndex)].get();
    if (!source || source->GrantControl(&m_currentSettings) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSOR_GRANTCONTROL, this);
    }
    // A source that reports no settings leaves the worker's as they are.
    if (m_currentSettings) m_boundary.SetSettings(*m_currentSettings);
    // Control moves all the same: the source has accepted it already, and
    // undoing that could fail in turn. A refused REFRESH is in the error
    // tree and the log.
    BestEffort(ExecuteCommand(kWorkerCommandRefresh, 0));
    m_sourceInControl = sourceIndex;
    NotifySettingsChange();
    return 0;
}

int VornCommandProcessor::RequestControl(int sourceIndex)
{
    LogTimingPoint(kPointRequestControl, sourceIndex);
    if (sourceIndex == m_sourceInControl) return 0;
    if (const int refusal = ControlRefusal(sourceIndex); refusal != 0) return SetRootErrorFromMap(refusal, this);
    if (m_sources[0]) m_sources[0]->RevokeControl();
    m_currentSettings = nullptr;
    if (GrantControl(sourceIndex) != 0) {
        BestEffort(GrantControl(0));
        return AddCascadedError(VORNCOMMANDPROCESSOR_REQUESTCONTROL, this);
    }
    return 0;
}

int VornCommandProcessor::ControlRefusal(int sourceIndex) const
{
    if (sourceIndex == m_sourceInControl) return 0;
    if (sourceIndex < 0 || static_cast<size_t>(sourceIndex) >= m_sources.size()) {
        return VORNCOMMANDPROCESSOR_REQUESTCONTROL_ILLEGALSOURCE;
    }
    if (m_currentState == ACTIVEUPDATING || m_currentState == INACTIVEUPDATING) {
        return VORNCOMMANDPROCESSOR_REQUESTCONTROL_UPDATING;
    }
    if (m_currentState == ERROR) return VORNCOMMANDPROCESSOR_REQUESTCONTROL_HANDLINGERROR;
    if (m_sourceInControl != 0) return VORNCOMMANDPROCESSOR_REQUESTCONTROL_TAKEN;
    return 0;
}

int VornCommandProcessor::RenounceControl(int sourceIndex)
{
    LogTimingPoint(kPointRenounceControl, sourceIndex);
    if (sourceIndex != m_sourceInControl) {
        return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_RENOUNCECONTROL_NOTOWNER, this);
    }
    if (m_currentState == ACTIVEUPDATING || m_currentState == INACTIVEUPDATING) {
        return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_RENOUNCECONTROL_UPDATING, this);
    }
    if (m_currentState == ERROR) return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_RENOUNCECONTROL_HANDLINGERROR, this);
    m_sources[static_cast<size_t>(sourceIndex)]->RevokeControl();
    m_currentSettings = nullptr;
    const int status = GrantControl(0);
    if (status != 0) LogDismissedError(status, this);
    return 0;
}

// ---------------------------------------------------------------- queue operations

int VornCommandProcessor::QueueStart(int sourceIndex, uint32_t requestNumber)
{
    LogTimingPoint(kPointQueueStart, sourceIndex);
    if (m_currentState == ACTIVE) return 0;
    if (m_currentState != INACTIVE) return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_QUEUESTART_ILLEGALSTATE, this);
    if (ChangeState(ACTIVE) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUESTART, this);
    m_targetWorkerState = kWorkerReportedMeasuring;
    // The worker measures with the settings it holds when it takes the
    // START: what a source still brings in step with the settings and the
    // hardware (the probe's model for its tip) must reach it first.
    if (m_inPass && !m_holdingStart && AwaitsSettingsStore()) m_holdingStart = true;
    if (QueueWithPendingRequest(kWorkerCommandStart, sourceIndex, requestNumber) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUESTART, this);
    }
    return 0;
}

int VornCommandProcessor::QueueStop(int sourceIndex, uint32_t requestNumber)
{
    LogTimingPoint(kPointQueueStop, sourceIndex);
    if (m_currentState == INACTIVE) return 0;
    if (m_currentState != ACTIVE) return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_QUEUESTOP_ILLEGALSTATE, this);
    if (ChangeState(INACTIVE) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUESTOP, this);
    m_targetWorkerState = kWorkerReportedIdle;
    if (QueueWithPendingRequest(kWorkerCommandStop, sourceIndex, requestNumber) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUESTOP, this);
    }
    return 0;
}

int VornCommandProcessor::QueueTrigger(int sourceIndex, uint32_t requestNumber)
{
    LogTimingPoint(kPointQueueTrigger, sourceIndex);
    if (m_currentState != ACTIVE) return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_QUEUETRIGGER_NOTACTIVE, this);
    return QueueWithPendingRequest(kWorkerCommandTrigger, sourceIndex, requestNumber);
}

int VornCommandProcessor::QueueImageModeTrigger(int sourceIndex, uint32_t requestNumber)
{
    LogTimingPoint(kPointQueueImageModeTrigger, sourceIndex);
    if (m_currentState != ACTIVE) {
        return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_QUEUEIMAGEMODETRIGGER_NOTACTIVE, this);
    }
    return QueueWithPendingRequest(kWorkerCommandImageModeTrigger, sourceIndex, requestNumber);
}

void VornCommandProcessor::PutOffHeldStart()
{
    if (!m_holdingStart || m_heldCommands.empty() || m_heldCommands.back().code != kWorkerCommandStart) return;
    const uint32_t commandId = m_heldCommands.back().commandId;
    m_heldCommands.pop_back();
    const auto request = std::ranges::find(m_pendingRequests, commandId, &VornPendingRequest::commandId);
    if (request != m_pendingRequests.end()) {
        m_putOffStart = PutOffStart{request->sourceIndex, request->requestNumber};
        m_pendingRequests.erase(request);
    }
    // What waited behind the START alone goes now, ahead of the calibration.
    ReleaseHeldCommands(true);
}

void VornCommandProcessor::AnswerPutOffStart(const std::string& failure)
{
    if (!m_putOffStart) return;
    const PutOffStart start = *std::exchange(m_putOffStart, std::nullopt);
    VornCommandSource* source = m_sources[static_cast<size_t>(start.sourceIndex)].get();
    if (source && source->OnResult(start.requestNumber, failure) != 0) {
        LogDismissedError(GetThreadErrorHandler()->GetErrorCode(), this);
    }
}

int VornCommandProcessor::QueueStartAfterInterruption()
{
    // The calibration's result (a probe's new model) is stored once the
    // sources have heard the processor measures again: the START waits for
    // what they then still bring.
    if (m_inPass) m_holdingStart = true;
    if (!m_putOffStart) return ExecuteCommand(kWorkerCommandStart, 0);
    const PutOffStart start = *std::exchange(m_putOffStart, std::nullopt);
    return QueueWithPendingRequest(kWorkerCommandStart, start.sourceIndex, start.requestNumber);
}

bool VornCommandProcessor::IsWorkerCalibrating() const
{
    switch (m_lastReportedWorkerState) {
    case kWorkerReportedCalibrateCamera:
    case kWorkerReportedCalibrateCameraOxd:
    case kWorkerReportedCalibrateAerotip:
    case kWorkerReportedCalibrateJump:
    case kWorkerReportedCalibrateLeds: return true;
    default: return false;
    }
}

int VornCommandProcessor::QueueCalibration(int code, int target, int timingPoint, int stateError,
                                           int transitionError, int sourceIndex, uint32_t requestNumber)
{
    LogTimingPoint(timingPoint, sourceIndex);
    int next = 0;
    if (m_currentState == ACTIVE) {
        // A START the worker has not had yet would end the calibration (or
        // fail for what the calibration brings): it goes after it.
        PutOffHeldStart();
        next = ACTIVEINTERRUPTED;
    } else if (m_currentState == INACTIVE) {
        next = INACTIVEINTERRUPTED;
    } else {
        return SetRootErrorFromMap(stateError, this);
    }
    if (ChangeState(next) != 0) return AddCascadedError(transitionError, this);
    m_targetWorkerState = target;
    if (QueueWithPendingRequest(code, sourceIndex, requestNumber) != 0) return AddCascadedError(transitionError, this);
    return 0;
}

int VornCommandProcessor::QueueCalibrateCamera(int sourceIndex, uint32_t requestNumber)
{
    return QueueCalibration(kWorkerCommandCalibrateCamera, kWorkerReportedCalibrateCamera, kPointQueueCalibrateCamera,
                            VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERA_ILLEGALSTATE,
                            VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERA, sourceIndex, requestNumber);
}

int VornCommandProcessor::QueueCalibrateCameraOxd(int sourceIndex, uint32_t requestNumber)
{
    return QueueCalibration(kWorkerCommandCalibrateCameraOxd, kWorkerReportedCalibrateCameraOxd,
                            kPointQueueCalibrateCameraOxd, VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERAOXD_ILLEGALSTATE,
                            VORNCOMMANDPROCESSOR_QUEUECALIBRATECAMERAOXD, sourceIndex, requestNumber);
}

int VornCommandProcessor::QueueCalibrateAerotip(int sourceIndex, uint32_t requestNumber)
{
    return QueueCalibration(kWorkerCommandCalibrateAerotip, kWorkerReportedCalibrateAerotip,
                            kPointQueueCalibrateAerotip, VORNCOMMANDPROCESSOR_QUEUECALIBRATEAEROTIP_ILLEGALSTATE,
                            VORNCOMMANDPROCESSOR_QUEUECALIBRATEAEROTIP, sourceIndex, requestNumber);
}

int VornCommandProcessor::QueueCalibrateJump(int sourceIndex, uint32_t requestNumber)
{
    return QueueCalibration(kWorkerCommandCalibrateJump, kWorkerReportedCalibrateJump, kPointQueueCalibrateJump,
                            VORNCOMMANDPROCESSOR_QUEUECALIBRATEJUMP_ILLEGALSTATE,
                            VORNCOMMANDPROCESSOR_QUEUECALIBRATEJUMP, sourceIndex, requestNumber);
}

int VornCommandProcessor::QueueCalibrateLeds(int sourceIndex, uint32_t requestNumber)
{
    return QueueCalibration(kWorkerCommandCalibrateLeds, kWorkerReportedCalibrateLeds, kPointQueueCalibrateLeds,
                            VORNCOMMANDPROCESSOR_QUEUECALIBRATELEDS_ILLEGALSTATE,
                            VORNCOMMANDPROCESSOR_QUEUECALIBRATELEDS, sourceIndex, requestNumber);
}

int VornCommandProcessor::QueueResume(int sourceIndex, uint32_t requestNumber)
{
    LogTimingPoint(kPointQueueResume, sourceIndex);
    const bool endsError = m_currentState == ERROR;
    if (endsError && IsWorkerCalibrating()) {
        // The error did not come from the worker, which calibrates on (the
        // user works in the calibration's program): the processor watches
        // for its end again, and nothing that would end it (a REFRESH, a
        // START, another source's lock) is let through meanwhile.
        m_targetWorkerState = m_lastReportedWorkerState;
        static_cast<VornCommandProcessorStateInterrupted&>(StateObject(INACTIVEINTERRUPTED)).SetTargetReached(true);
        if (ChangeState(INACTIVEINTERRUPTED) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUERESUME, this);
    } else if (endsError) {
        if (ChangeState(INACTIVE) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUERESUME, this);
        m_targetWorkerState = kWorkerReportedIdle;
    }
    uint32_t commandId = 0;
    if (QueueWithPendingRequest(kWorkerCommandResume, sourceIndex, requestNumber, &commandId) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUERESUME, this);
    }
    if (endsError) {
        m_resumeCommandId = commandId;
        m_resumeQueuedAt = m_clock.Now();
        m_resumeOverdue = false;
        m_resumeAwaitsWorkerState = m_lastReportedWorkerState == kWorkerReportedError;
    }
    return 0;
}

int VornCommandProcessor::QueueEndInterrupt(int sourceIndex, uint32_t requestNumber)
{
    LogTimingPoint(kPointQueueEndInterrupt, sourceIndex);
    if (m_currentState == ACTIVEINTERRUPTED) {
        ResetTargetWorkerState();  // so that leaving queues no START of its own
        if (ChangeState(ACTIVE) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT, this);
        m_targetWorkerState = kWorkerReportedMeasuring;
        if (QueueWithPendingRequest(kWorkerCommandRefresh, sourceIndex, requestNumber) != 0) {
            return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT, this);
        }
        // The REFRESH measures again; a START put off is answered by its own.
        if (m_putOffStart && QueueStartAfterInterruption() != 0) {
            return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT, this);
        }
        return 0;
    }
    if (m_currentState == INACTIVEINTERRUPTED) {
        ResetTargetWorkerState();
        if (ChangeState(INACTIVE) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT, this);
        m_targetWorkerState = kWorkerReportedIdle;
        if (QueueWithPendingRequest(kWorkerCommandStop, sourceIndex, requestNumber) != 0) {
            return AddCascadedError(VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT, this);
        }
        return 0;
    }
    return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_QUEUE_ENDINTERRUPT_ILLEGALSTATE, this);
}

// ---------------------------------------------------------------- settings lock

int VornCommandProcessor::AcquireCurrentSettings(int sourceIndex, VornSettings** settings)
{
    LogTimingPoint(kPointAcquireSettings, sourceIndex);
    int next = 0;
    if (m_settingsLockHolder >= 0) {
        // A holder whose lock outlived an error (the probe monitor's, while
        // its question waits for the user) keeps it until it releases it.
        return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_ACQUIRESETTINGS_ILLEGALSTATE, this);
    }
    if (m_currentState == ACTIVE) {
        next = ACTIVEUPDATING;
    } else if (m_currentState == INACTIVE) {
        next = INACTIVEUPDATING;
    } else {
        return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_ACQUIRESETTINGS_ILLEGALSTATE, this);
    }
    if (ChangeState(next) != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_ACQUIRESETTINGS, this);
    m_settingsLockHolder = sourceIndex;
    if (m_workingSettings && m_currentSettings && m_settingsOperations.copy) {
        m_settingsOperations.copy(*m_workingSettings, *m_currentSettings);
    }
    if (settings) *settings = m_workingSettings.get();
    return 0;
}

int VornCommandProcessor::ReleaseCurrentSettings(int sourceIndex, bool changed, uint32_t requestNumber)
{
    LogTimingPoint(kPointReleaseSettings, sourceIndex);
    if (sourceIndex != m_settingsLockHolder || sourceIndex < 0) {
        return SetRootErrorFromMap(VORNCOMMANDPROCESSOR_RELEASESETTINGS_NOTUSER, this);
    }
    int queued = 0;
    if (changed) {
        if (m_currentSettings && m_workingSettings && m_settingsOperations.copy) {
            m_settingsOperations.copy(*m_currentSettings, *m_workingSettings);
            m_boundary.SetSettings(*m_currentSettings);
        }
        queued = requestNumber == 0 ? ExecuteCommand(kWorkerCommandRefresh, 0)
                                    : QueueWithPendingRequest(kWorkerCommandRefresh, sourceIndex, requestNumber);
    }
    // An error entered while the lock was held has left the updating state
    // already: the release ends the hold, never the error (only a RESUME
    // does) nor a measurement started since.
    const bool updating = m_currentState == ACTIVEUPDATING || m_currentState == INACTIVEUPDATING;
    if (updating && ChangeState(m_currentState == ACTIVEUPDATING ? ACTIVE : INACTIVE) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSOR_RELEASESETTINGS, this);
    }
    m_settingsLockHolder = -1;
    if (changed) NotifySettingsChange();
    // The settings are the worker's and the lock is free even when the
    // REFRESH was refused; the source hears that the worker did not get it.
    if (queued != 0) return AddCascadedError(VORNCOMMANDPROCESSOR_RELEASESETTINGS, this);
    return 0;
}

void VornCommandProcessor::GetCurrentSettings(VornSettings& out) const
{
    if (m_currentSettings && &out != m_currentSettings && m_settingsOperations.copy) {
        m_settingsOperations.copy(out, *m_currentSettings);
    }
}

void VornCommandProcessor::GetHardwareConfiguration(VornWorkerHardwareConfiguration& out) const
{
    VornWorkerHardwareConfiguration copy;
    {
        ZScopedLock lock(m_hardwareSection);
        copy = m_hardwareConfiguration;
    }
    out = std::move(copy);
}
