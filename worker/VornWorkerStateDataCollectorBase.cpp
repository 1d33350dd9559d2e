/*
 * Runs a measurement for a client object, which supplies the set-up and the list of channels and
 * receives the cycles and feedback messages in return. Requests from other threads become commands
 * in a queue; Go runs them on the worker thread and then takes one step by substate: launch the
 * client, wait for Start, subscribe, measure, shut down. The subscription filled while arming is
 * used again to check arriving cycles and, at shutdown, to unregister the handlers, so it must
 * stay unchanged in between. Reset empties it and puts the dummy client in place, which is why the
 * client pointer is used without a null check. Errors found here are set as root errors, and the
 * calling steps stack their own codes on top.
 */
#include "worker/VornWorkerStateDataCollectorBase.h"

#include <memory>
#include <string>

#include "archive/ZValue.h"
#include "core/AtomicFileWriter.h"
#include "core/NoDestructor.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "link/ZCoreEvent.h"
#include "link/ZSynchronousPyloConnection.h"
#include "settings/VornSettings.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornWorker.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"

namespace {

constexpr int kDataCollectorStateClass = 987;

// The points count from 1 in the order of the names the constructor registers: Go() is 1,
// OnCycle() is 6, Stop() is 12. A new point needs its name at the same place in that list, or the
// trace shows the wrong method.
enum DataCollectorPoint {
    kCollectorGoPoint = 1, kCollectorResetPoint, kCollectorCreateXmlPoint, kCollectorSubscribePoint,
    kCollectorUnsubscribePoint, kCollectorCyclePoint, kCollectorFeedbackPoint, kCollectorZ740Point,
    kCollectorProbePoint, kCollectorAlarmPoint, kCollectorStartPoint, kCollectorStopPoint,
};

// The running half's shutdown cycle ends at 99 + 4, and it settles measuring (4).
constexpr uint32_t kCollectorShutdownCycleLength = 4;
// Handed to the running base class as the level to settle at; it has to stay equal to
// SUBSTATE_MEASURING, the substate in which StepBySubstate merely keeps the run going.
constexpr uint32_t kCollectorTargetLevel = 4;

// The probe's LED current is low: the one alarm a collector answers.
constexpr uint32_t kCollectorProbeLedCurrentLow = ZCOREDEVICEHARDWAREALARMEVENT_PROBELEDCURRENTLOW;

using CollectorCommand = ZInterThreadCmd_0Params<VornWorkerStateDataCollectorBase>;
using CollectorBoolCommand = ZInterThreadCmd_1Params<VornWorkerStateDataCollectorBase, bool>;
using CollectorClientCommand = ZInterThreadCmd_1Params<VornWorkerStateDataCollectorBase, ZDataClient*>;
using CollectorStateCommand = ZInterThreadCmd_1Params<ZWorkerState, uint32_t>;

}  // namespace

// After this UnsubscribeFromOutput finds nothing to undo, and CycleFitsSubscription finds no
// layout and checks for missing values only.
void ZOutputSubscription::Clear()
{
    outputChannelGroups.clear();
    feedbackChannels.clear();
    cycleLayouts.clear();
}

ZDataClientDummy* ZDataClientDummy::GetInstance()
{
    // Never destroyed: a collector that a static object owns may still ask
    // for it while the process ends.
    static NoDestructor<ZDataClientDummy> instance;
    // The static is initialised on the first call, once even when several threads arrive together.
    return instance.get();
}

// The client starts as the dummy, not as null, because commands and steps may use it before
// SetClient was ever called.
VornWorkerStateDataCollectorBase::VornWorkerStateDataCollectorBase(VornWorker* worker,
                                                                   ZInterThreadCmdHandler::Options commandOptions)
    : VornWorkerStateFrame<ZWorkerStateRunning>(worker, worker, kCollectorShutdownCycleLength, kCollectorTargetLevel),
      ZInterThreadCmdHandler(commandOptions),
      m_client(ZDataClientDummy::GetInstance())
{
    // The order of these names must match DataCollectorPoint, whose values index them from 1.
    workertrace::RegisterClass(kDataCollectorStateClass, "VornWorkerStateDataCollectorBase",
                               {"Go()", "Reset()", "CreateXml()", "SubscribeForOutput()", "UnsubscribeFromOutput()",
                                "OnCycle()", "OnFeedbackMessage()", "OnZ740ConfigurationChanged()",
                                "OnProbeConfigurationChanged()", "HandleHardwareAlarmEvent()", "Start()", "Stop()"});
    // The trace calls pass the object as VornWorkerState*. The collector has several base classes
    // whose addresses can differ, so one fixed cast keeps construction, points and destruction
    // recognisable as the same object.
    workertrace::LogConstruction(kDataCollectorStateClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateDataCollectorBase::~VornWorkerStateDataCollectorBase()
{
    // Senders still waiting wake before anything of the collector goes.
    CloseCommandQueue();
    workertrace::LogDestruction(kDataCollectorStateClass, static_cast<VornWorkerState*>(this));
}

// ---- what other threads ask -----------------------------------------------------------

bool VornWorkerStateDataCollectorBase::Send(const std::shared_ptr<ZInterThreadCmdBase>& command, bool synchronous)
{
    // The result concerns the sending of the command, not the outcome of its work: the methods
    // sent by Start, Stop, EnableForwarding and SetClient return nothing.
    return synchronous ? SendSynchronous(command) : SendAsynchronous(command);
}

// Queues StartNow. A true result does not mean that measuring has begun: the request counts only
// if the collector is idle when the command runs, and the substates up to measuring still take
// several steps of Go.
bool VornWorkerStateDataCollectorBase::Start(bool synchronous)
{
    return Send(std::make_shared<CollectorCommand>(this, &VornWorkerStateDataCollectorBase::StartNow), synchronous);
}

// Queues StopNow, which goes through the whole shutdown inside the one command.
bool VornWorkerStateDataCollectorBase::Stop(bool synchronous)
{
    return Send(std::make_shared<CollectorCommand>(this, &VornWorkerStateDataCollectorBase::StopNow), synchronous);
}

// The command is bound to the ZWorkerState base, where QueueStateChange is a member; hence the
// alias of its own and the conversion of the pointer before the command is made.
bool VornWorkerStateDataCollectorBase::RequestActivation(bool synchronous)
{
    // The number is taken now, on the sender's thread, as the command is made.
    ZWorkerState* running = this;
    return Send(std::make_shared<CollectorStateCommand>(running, &ZWorkerState::QueueStateChange,
                                                        GetCollectorStateId()),
                synchronous);
}

// Switches the passing on of cycles and feedback messages; the subscription and the controller's
// run are left as they are. Reset turns forwarding on again, so a switch-off lasts until the next
// Reset at the longest.
bool VornWorkerStateDataCollectorBase::EnableForwarding(bool enable, bool synchronous)
{
    return Send(std::make_shared<CollectorBoolCommand>(this, &VornWorkerStateDataCollectorBase::EnableForwardingNow,
                                                       enable),
                synchronous);
}

// Null is allowed and selects the dummy. The collector stores the bare pointer and does not delete
// the client, so the client must outlive its use here.
bool VornWorkerStateDataCollectorBase::SetClient(ZDataClient* client, bool synchronous)
{
    return Send(std::make_shared<CollectorClientCommand>(this, &VornWorkerStateDataCollectorBase::SetClientNow,
                                                         client),
                synchronous);
}

// ---- the commands' work, on the worker thread ------------------------------------------

void VornWorkerStateDataCollectorBase::StartNow()
{
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorStartPoint, static_cast<int32_t>(GetSubState()),
                          static_cast<VornWorkerState*>(this));
    // A start in another substate is dropped, not remembered: one that arrives while measuring
    // does not cause a second run after the next Stop. Several starts while idle count as one,
    // since only a flag is set.
    if (GetSubState() == SUBSTATE_IDLE) m_startRequested = true;
}

// Ends the run and returns the collector to waiting, with the same client, ready for another
// Start. Unlike StartNow it does not look at the substate first.
void VornWorkerStateDataCollectorBase::StopNow()
{
    VornWorkerState* self = this;
    // The client is saved before Shutdown, as Reset replaces it with the dummy. No other command
    // can set a different client meanwhile, because the queue is not run again inside a command.
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorStopPoint, static_cast<int32_t>(GetSubState()), self);
    // The shutdown drops the client (Reset); the collector keeps serving it.
    ZDataClient* client = m_client;
    if (const int code = Shutdown(); code != 0) {
        LogDismissedError(code, self);
        // A shutdown that failed half-way leaves its substate behind; start
        // the wait for the next Start from a clean collector all the same.
        if (const int reset = Reset(); reset != 0) LogDismissedError(reset, self);
    }
    // A reset collector stands at the base substate. One step on is idle, so LaunchDataClient is
    // not called a second time for a client that stays.
    NextSubState();
    SetClientNow(client);
}

void VornWorkerStateDataCollectorBase::EnableForwardingNow(bool enable)
{
    // Read by OnCycle and OnFeedbackMessage before they pass anything on; what arrives while it is
    // false is dropped, not kept for later.
    m_forwardingEnabled = enable;
}

void VornWorkerStateDataCollectorBase::SetClientNow(ZDataClient* client)
{
    // Together with the constructor this keeps the rule that m_client is not null. Assign the
    // member through here, not directly.
    m_client = client != nullptr ? client : ZDataClientDummy::GetInstance();
}

// ---- the step -----------------------------------------------------------------------

int VornWorkerStateDataCollectorBase::Go()
{
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorGoPoint, static_cast<int32_t>(GetSubState()),
                          static_cast<VornWorkerState*>(this));
    // Inside a command (the shutdown steps of Stop) the queue is not run again.
    RunQueuedCommands();
    // Must follow the commands: a Start that has just run lets this same step leave idle, and a
    // Stop that has just run has changed the substate that is read here.
    const int code = StepBySubstate();
    if (code == 0) return 0;
    DrainQueuedCommands();
    // The client is told here only when a step fails; the pointer is read at this point, so the
    // call goes to the client set at that moment.
    m_client->OnCollectionStopped(false);
    return AddCascadedError(code, static_cast<VornWorkerState*>(this));
}

// Maps the substate to its work and returns 0 or the code of the operation that failed. It adds
// nothing to the error list itself; Go does that once for every code, so a new case needs only to
// return its own code.
int VornWorkerStateDataCollectorBase::StepBySubstate()
{
    const uint32_t substate = GetSubState();
    switch (substate) {
    // The client is launched once, on the way to idle. Stop comes back to idle directly and does
    // not pass through here.
    case SUBSTATE_MANDATORY_EMPTY_BASE_STATE:
        if (LaunchDataClient() != 0) return VORNWORKERSTATEDATACOLLECTORBASE_LAUNCHCLIENT;
        return MoveOn() != 0 ? VORNWORKERSTATEDATACOLLECTORBASE_EMPTYBASE_MOVEON : 0;
    case SUBSTATE_IDLE:
        // The controller run is built only once the client asked for it.
        if (!m_startRequested) return StayPut() != 0 ? VORNWORKERSTATEDATACOLLECTORBASE_IDLE_STAYPUT : 0;
        // Taken back before moving on, so one Start gives one run; a collector that returns to
        // idle waits for a new request.
        m_startRequested = false;
        return MoveOn() != 0 ? VORNWORKERSTATEDATACOLLECTORBASE_IDLE_MOVEON : 0;
    case SUBSTATE_READY:
        return MoveOn() != 0 ? VORNWORKERSTATEDATACOLLECTORBASE_READY_MOVEON : 0;
    // Cycles and messages can be subscribed to only now, as SubscribeForOutput needs the
    // measurement handle and fails without one.
    case SUBSTATE_ARMED:
        if (SubscribeForOutput() != 0) return VORNWORKERSTATEDATACOLLECTORBASE_ARMED_SUBSCRIBE;
        return MoveOn() != 0 ? VORNWORKERSTATEDATACOLLECTORBASE_ARMED_MOVEON : 0;
    // The target level: MoveOn is still called in each step, and the base class settles here until
    // a shutdown begins.
    case SUBSTATE_MEASURING:
        return MoveOn() != 0 ? VORNWORKERSTATEDATACOLLECTORBASE_MEASURE_MOVEON : 0;
    // The first of the four shutdown steps (99 to 102) unregisters the handlers, before the later
    // ones go on with giving up the run. The last step moves on to 103, the end given to the base
    // class as a length of 4.
    case ZWORKERSTATE_SHUTDOWNCYCLE:
        if (UnsubscribeFromOutput() != 0) return VORNWORKERSTATEDATACOLLECTORBASE_SHUTDOWN_UNSUBSCRIBE;
        return MoveOn() != 0 ? VORNWORKERSTATEDATACOLLECTORBASE_SHUTDOWN_MOVEON : 0;
    case ZWORKERSTATE_SHUTDOWNCYCLE + 1:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 2:
    case ZWORKERSTATE_SHUTDOWNCYCLE + 3:
        return MoveOn() != 0 ? VORNWORKERSTATEDATACOLLECTORBASE_SHUTDOWN_MOVEON : 0;
    // Other substates have no work here; 0 leaves them without an error and without a move.
    default:
        return 0;
    }
}

// Returns to the state after construction. The collector's own fields are put back before the base
// class is reset, so they are in order even when that reset fails and 98714 is returned.
int VornWorkerStateDataCollectorBase::Reset()
{
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorResetPoint, 0, static_cast<VornWorkerState*>(this));
    m_outputSubscription.Clear();
    m_startRequested = false;
    // Forwarding is on by default, so a client that had switched it off must do so again for the
    // next run.
    m_forwardingEnabled = true;
    SetClientNow(nullptr);
    if (ZWorkerStateRunning::Reset() != 0) {
        return AddCascadedError(VORNWORKERSTATEDATACOLLECTORBASE_RESET, static_cast<VornWorkerState*>(this));
    }
    return 0;
}

// ---- the subscription ------------------------------------------------------------------

int VornWorkerStateDataCollectorBase::FailSubscription(int code)
{
    // The handlers registered before the failure stay: with the lists empty,
    // the shutdown does not unregister them.
    m_outputSubscription.Clear();
    return AddCascadedError(code, static_cast<VornWorkerState*>(this));
}

// Asks the client's builder which output groups and feedback channels it wants, then registers
// this object and subscribes for each. Returns 0, or stops at the first failure with its code; Go
// then adds 98705 on top.
int VornWorkerStateDataCollectorBase::SubscribeForOutput()
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorSubscribePoint, 0, self);
    ZMeasurementHandle* handle = Handle();
    if (handle == nullptr) return SetRootErrorFromMap(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_INVALID_HANDLE, self);
    // The builder is fetched anew here and in CreateXml, not kept, so nothing relies on the
    // pointer staying valid between the two.
    ZConfigurationBuilder* builder = m_client->GetConfigurationBuilder();
    if (builder == nullptr) return SetRootErrorFromMap(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_NOBUILDER, self);
    m_outputSubscription.outputChannelGroups.clear();
    m_outputSubscription.cycleLayouts.clear();
    if (!builder->EnumerateOutputSubscription(m_outputSubscription)) {
        return SetRootErrorFromMap(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_ENUMERATE_FAILED, self);
    }
    // One list alone may be empty: a client can ask for feedback only or for cycles only. Asking
    // for neither is an error, since the run would deliver nothing.
    if (m_outputSubscription.outputChannelGroups.empty() && m_outputSubscription.feedbackChannels.empty()) {
        return SetRootErrorFromMap(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_EMPTY_DESCRIPTION, self);
    }
    for (const int group : m_outputSubscription.outputChannelGroups) {
        // Negative groups (the cameras' own) travel as their two's complement.
        const auto number = static_cast<uint32_t>(group);
        // Registered before the subscription, so that a cycle arriving directly after it already
        // finds its handler. The feedback channels below keep the same order.
        if (handle->RegisterCycleHandler(number, this) != 0) {
            return FailSubscription(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_REGISTER_CYCLE_HANDLER);
        }
        if (handle->SubscribeToOutputChannelGroup(number) != 0) {
            return FailSubscription(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_SUBSCRIBE_TO_OUTPUT);
        }
    }
    for (const int channel : m_outputSubscription.feedbackChannels) {
        const auto number = static_cast<uint32_t>(channel);
        if (handle->RegisterFeedbackMessageHandler(number, this) != 0) {
            return FailSubscription(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_REGISTER_FEEDBACK_HANDLER);
        }
        if (handle->SubscribeToFeedbackChannel(number) != 0) {
            return FailSubscription(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_SUBSCRIBE_TO_FEEDBACK);
        }
    }
    return 0;
}

// Returns 0 on every path. A handler that cannot be unregistered is logged and the rest are still
// tried, so one failure does not hold up the shutdown.
int VornWorkerStateDataCollectorBase::UnsubscribeFromOutput()
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorUnsubscribePoint, 0, self);
    // The case of a Stop while idle, of a run that ended before it subscribed, and of a
    // subscription that failed in the loops and was cleared.
    if (m_outputSubscription.outputChannelGroups.empty() && m_outputSubscription.feedbackChannels.empty()) return 0;
    ZMeasurementHandle* handle = Handle();
    // Without a handle there is nothing to unregister from, which is no error during a shutdown.
    if (handle == nullptr) return 0;
    // The subscriptions themselves stay with the run's handle, which the
    // shutdown gives up.
    for (const int group : m_outputSubscription.outputChannelGroups) {
        // The group must be converted exactly as at registration, or a negative one would not be
        // found again.
        if (const int code = handle->UnregisterCycleHandler(static_cast<uint32_t>(group), this); code != 0) {
            LogDismissedError(code, self);
        }
    }
    for (const int channel : m_outputSubscription.feedbackChannels) {
        if (const int code = handle->UnregisterFeedbackMessageHandler(static_cast<uint32_t>(channel), this);
            code != 0) {
            LogDismissedError(code, self);
        }
    }
    return 0;
}

// ---- what the controller delivers --------------------------------------------------------

bool CycleFitsSubscription(const ZOutputSubscription& subscription, int outputChannelGroup,
                           const std::vector<ZValue*>& values, std::string& reason)
{
    // A group without a layout is not rejected: its cycle may have any length and any types, and
    // only missing values are refused. The reason is written only when the result is false.
    const auto found = subscription.cycleLayouts.find(outputChannelGroup);
    const std::vector<int>* layout = found != subscription.cycleLayouts.end() ? &found->second : nullptr;
    // Compared before the loop, which indexes the layout with the positions of the values. With a
    // layout of two types and three values the reason reads "3 values where 2 belong".
    if (layout != nullptr && values.size() != layout->size()) {
        reason = std::to_string(values.size()) + " values where " + std::to_string(layout->size()) + " belong";
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        // Comes before the type check, which dereferences the value. The positions in the reason
        // count from 0.
        if (values[i] == nullptr) {
            reason = "value " + std::to_string(i) + " missing";
            return false;
        }
        if (layout != nullptr && values[i]->GetValueType() != (*layout)[i]) {
            reason = "value " + std::to_string(i) + " of type " + std::to_string(values[i]->GetValueType()) +
                     " where type " + std::to_string((*layout)[i]) + " belongs";
            return false;
        }
    }
    return true;
}

void VornWorkerStateDataCollectorBase::OnCycle(uint32_t outputChannelGroup, const std::vector<ZValue*>& values)
{
    // Undoes the conversion made when subscribing: group -1 was registered as 4294967295 and
    // becomes -1 again, the form in which the layouts are keyed and the client knows it.
    const auto group = static_cast<int>(outputChannelGroup);
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorCyclePoint, group, static_cast<VornWorkerState*>(this));
    // Tested before the check of the layout, so cycles that nobody wants raise no mismatch errors
    // either.
    if (!m_forwardingEnabled) return;
    // Checked whole before the client sees any of it: all of a cycle or none.
    std::string reason;
    if (!CycleFitsSubscription(m_outputSubscription, group, values, reason)) {
        VornWorkerState* self = this;
        // A cycle that does not fit is logged and dropped, and the run goes on. There is no caller
        // to return the code to, and one bad cycle does not change the substate.
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATEDATACOLLECTORBASE_ONCYCLE_MISMATCH, self,
                                              ErrorParameter("$group", std::to_string(group)) + "," +
                                                  ErrorParameter("$reason", reason)),
                          self);
        return;
    }
    m_client->OnCycle(group, values);
}

void VornWorkerStateDataCollectorBase::OnFeedbackMessage(uint32_t feedbackChannel, const std::string& message)
{
    const auto channel = static_cast<int>(feedbackChannel);
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorFeedbackPoint, channel,
                          static_cast<VornWorkerState*>(this));
    // The text is passed on unchecked; its meaning is the client's affair. The channel is
    // converted back to the signed number the client gave.
    if (m_forwardingEnabled) m_client->OnFeedbackMessage(channel, message);
}

// ---- the set-up -----------------------------------------------------------------------

int VornWorkerStateDataCollectorBase::CreateXml(std::string& xml)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorCreateXmlPoint, 0, self);
    ZConfigurationBuilder* builder = m_client->GetConfigurationBuilder();
    if (builder == nullptr) return SetRootErrorFromMap(VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_NOBUILDER, self);
    // The worker always holds current settings: there is no case of none
    // (98711) to check here.
    SetupXmlRequest request;
    if (!builder->BuildConfiguration(request, GetHardwareConfiguration(), GetAppSettings(), GetSettings())) {
        return SetRootErrorFromMap(VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_FAILEDTOBUILD, self);
    }
    if (CreateSetupXml(request, xml) != 0) {
        return AddCascadedError(VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_FAILED, self);
    }
    // Written only after the XML was made. The state's number is part of the name, so collectors
    // with different numbers keep separate copies: state 12 gives dataCollector_12_xml.xml.
    if (GetSettings().GetDiagnosticMode()) {
        // A diagnostic copy; its failure is of no concern to the set-up.
        const std::string name = "dataCollector_" + std::to_string(GetStateID()) + "_xml.xml";
        BestEffort(WriteFileAtomically(Worker()->DiagnosticsPath(name), xml));
    }
    return 0;
}

// The collector itself has no use for the result document; outside diagnostic mode it is dropped.
void VornWorkerStateDataCollectorBase::SaveResultDocument(std::string document)
{
    if (GetSettings().GetDiagnosticMode()) {
        BestEffort(WriteFileAtomically(Worker()->DiagnosticsPath("resultDoc.xml"), document));
    }
}

// ---- configuration changes and alarms ---------------------------------------------------

namespace {

// True for ready, armed and measuring. Both bounds are exclusive: while idle no controller run has
// been asked for yet, and from 99 on the run is already ending, so a change of hardware harms
// neither.
bool CollectorRunsController(uint32_t substate)
{
    return substate > SUBSTATE_IDLE && substate < ZWORKERSTATE_SHUTDOWNCYCLE;
}

}  // namespace

// Shared by the camera and the probe. The changes are a bit mask: several may be reported
// together, and only the bit of the active device matters, so a change to another camera leaves
// the run alone.
void VornWorkerStateDataCollectorBase::FailOnActiveChange(HardwareChange changes, HardwareChange activeBit, int code)
{
    if (!CollectorRunsController(GetSubState()) || (changes & activeBit) == 0) return;
    VornWorkerState* self = this;
    // The error is set before the spontaneous error is generated, so that the cause is already
    // there. The callers are notifications without a result, so the code ends in the log and is
    // not returned.
    SetRootErrorFromMap(code, self);
    GenerateSpontaneousError();
    LogDismissedError(code, self);
}

void VornWorkerStateDataCollectorBase::OnZ740ConfigurationChanged(HardwareChange changes)
{
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorZ740Point, static_cast<int32_t>(changes),
                          static_cast<VornWorkerState*>(this));
    FailOnActiveChange(changes, kHardwareChangeActiveCamera,
                       VORNWORKERSTATEDATACOLLECTORBASE_ONZ740CONFIGURATIONCHANGED);
}

void VornWorkerStateDataCollectorBase::OnProbeConfigurationChanged(HardwareChange changes)
{
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorProbePoint, static_cast<int32_t>(changes),
                          static_cast<VornWorkerState*>(this));
    FailOnActiveChange(changes, kHardwareChangeActiveProbe,
                       VORNWORKERSTATEDATACOLLECTORBASE_ONPROBECONFIGURATIONCHANGED);
}

int VornWorkerStateDataCollectorBase::HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* event)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kDataCollectorStateClass, kCollectorAlarmPoint, 0, self);
    // Whatever device sent it.
    if (event == nullptr || event->GetErrorCode() != kCollectorProbeLedCurrentLow) return 0;
    // The alarm's own number serves as the error code, with the parameters the event carries, and
    // no collector code is added. The 0 returned below says that the event was handled; the
    // failure travels by the spontaneous error.
    SetRootErrorFromMap(static_cast<int>(kCollectorProbeLedCurrentLow), self, event->GetStringParameters());
    GenerateSpontaneousError();
    return 0;
}

// The texts for this class's codes, 98701 to 98726. The flag is true for codes set as root errors
// (98710, 98716, 98726) and false for those stacked above another error (98705, 98713, 98722); a
// new row has to follow the way its code is raised.
std::span<const ErrorText> VornWorkerStateDataCollectorErrorTexts()
{
    // Static, because the returned span only refers to the table and must stay valid after the
    // call. The names in ${group} and ${reason} must match the parameters that OnCycle passes.
    static constexpr ErrorText kTexts[] = {
        {98701, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Can not failed to launch data client \n\t(VORNWORKERSTATEDATACOLLECTORBASE_LAUNCHCLIENT)"},
        {98702, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Can not move on \n\t(VORNWORKERSTATEDATACOLLECTORBASE_EMPTYBASE_MOVEON)"},
        {98703, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Can not move on \n\t(VORNWORKERSTATEDATACOLLECTORBASE_IDLE_MOVEON)"},
        {98704, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Can not stay put \n\t(VORNWORKERSTATEDATACOLLECTORBASE_IDLE_STAYPUT)"},
        {98705, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Failed to subscribe for output \n\t(VORNWORKERSTATEDATACOLLECTORBASE_ARMED_SUBSCRIBE)"},
        {98706, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Can not move on \n\t(VORNWORKERSTATEDATACOLLECTORBASE_ARMED_MOVEON)"},
        {98707, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Can not move on \n\t(VORNWORKERSTATEDATACOLLECTORBASE_MEASURE_MOVEON)"},
        {98708, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Failed to unsubscribe from output \n\t(VORNWORKERSTATEDATACOLLECTORBASE_SHUTDOWN_UNSUBSCRIBE)"},
        {98709, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Failed to move on \n\t(VORNWORKERSTATEDATACOLLECTORBASE_SHUTDOWN_MOVEON)"},
        {98710, true,
         "VornWorkerStateDataCollectorBase::CreateXML() Error. \n\t Client returned a NULL builder \n\t(VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_NOBUILDER)"},
        {98711, true,
         "VornWorkerStateDataCollectorBase::CreateXML() Error. \n\t No current settings to use \n\t(VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_NOSETTINGS)"},
        {98712, true,
         "VornWorkerStateDataCollectorBase::CreateXML() Error. \n\t Client failed to build configuration \n\t (VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_FAILEDTOBUILD)"},
        {98713, false,
         "VornWorkerStateDataCollectorBase::CreateXML() Error. \n\t Failed to create initialisation XML \n\t(VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_FAILED)"},
        {98714, false,
         "VornWorkerStateDataCollectorBase::Reset() Error.\n\t Reset failed \n\t(VORNWORKERSTATEDATACOLLECTORBASE_RESET)"},
        {98715, false,
         "VornWorkerStateDataCollectorBase::Go() Error.\n\t Failed to move on \n\t(VORNWORKERSTATEDATACOLLECTORBASE_READY_MOVEON)"},
        {98716, true,
         "VornWorkerStateDataCollectorBase::CheckZ740ConfigurationChanged() Error.\n\t Active camera changed while measuring \n\t(VORNWORKERSTATEDATACOLLECTORBASE_ONZ740CONFIGURATIONCHANGED)"},
        {98717, true,
         "VornWorkerStateDataCollectorBase::CheckProbeConfigurationChanged() Error.\n\t Active probe changed while measuring \n\t (VORNWORKERSTATEDATACOLLECTORBASE_ONPROBECONFIGURATIONCHANGED)"},
        {98718, true,
         "VornWorkerStateDataCollectorBase::SubscribeForOutput() Error. \n\t Measurement handle is invalid(=NULL)\n\t(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_INVALID_HANDLE)"},
        {98719, true,
         "VornWorkerStateDataCollectorBase::SubscribeForOutput() Error. \n\t Client returned invalid builder object(=NULL)\n\t(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_NOBUILDER)"},
        {98720, true,
         "VornWorkerStateDataCollectorBase::SubscribeForOutput() Error. \n\t ZConfigurationBuilder::EnumerateOutputSubscription() failed\n\t(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_ENUMERATE_FAILED)"},
        {98721, true,
         "VornWorkerStateDataCollectorBase::SubscribeForOutput() Error. \n\t ZConfigurationBuilder::EnumerateOutputSubscription() returned empty description\n\t(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_EMPTY_DESCRIPTION)"},
        {98722, false,
         "VornWorkerStateDataCollectorBase::SubscribeForOutput() Error. \n\t Failed to register cycle handler\n\t(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_REGISTER_CYCLE_HANDLER)"},
        {98723, false,
         "VornWorkerStateDataCollectorBase::SubscribeForOutput() Error. \n\t  Failed to subscribe to output channel group\n\t(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_SUBSCRIBE_TO_OUTPUT)"},
        {98724, false,
         "VornWorkerStateDataCollectorBase::SubscribeForOutput() Error. \n\t Failed to register feedback handler\n\t(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_REGISTER_FEEDBACK_HANDLER)"},
        {98725, false,
         "VornWorkerStateDataCollectorBase::SubscribeForOutput() Error. \n\t Failed to subscribe to feedback channel\n\t(VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_SUBSCRIBE_TO_FEEDBACK)"},
        {98726, true,
         "VornWorkerStateDataCollectorBase::OnCycle() Error. \n\t Cycle of output channel group ${group} dropped: ${reason} \n\t(VORNWORKERSTATEDATACOLLECTORBASE_ONCYCLE_MISMATCH)"},
    };
    return kTexts;
}

// The single point at which CreateXml hands the finished request to the worker; the result is 0 or
// the worker's error, above which CreateXml puts 98713.
int VornWorkerStateDataCollectorBase::CreateSetupXml(const SetupXmlRequest& request, std::string& xml)
{
    return Worker()->CreateXml(request, xml);
}
