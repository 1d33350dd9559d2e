/*
 * Implements three worker states as thin layers over link-level base classes: each Go() lets the
 * base step run first, then adds its own error handling. The idle state does the most here,
 * advancing one substate per Go() call: it checks the service, builds the idle set-up, watches it,
 * and disables it on shutdown. The measurement handle ties its methods together: BuildIdleSetup()
 * stores it, button messages reach OnFeedbackMessage() through the registration made on it, and
 * Reset() frees it before bringing the service back. Failures are either logged and dropped, or
 * returned with this layer's code from the table at the end.
 */
#include "worker/VornWorkerStates.h"

#include <string>

#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "link/ZPyloConnectionClient.h"
#include "link/ZSynchronousPyloConnection.h"
#include "settings/VornSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "worker/VornGuiDocument.h"
#include "worker/VornWorker.h"
#include "worker/internal/CalibrationSupport.h"
#include "worker/internal/WorkerErrorTexts.h"
#include "worker/internal/WorkerTrace.h"

namespace {

// These numbers key the trace registration and each trace line, so they must differ between
// states. They are also the leading digits of each state's error codes: 972 for idle, 97201 to
// 97221 in the text table.
constexpr int kNotConnectedStateClass = 971;
constexpr int kIdleStateClass = 972;
constexpr int kErrorStateClass = 973;

// The length of the idle state's shutdown cycle: substates 100 and 101.
constexpr uint32_t kIdleShutdownCycleLength = 2;
// The idle set-up is checked on the service this often.
constexpr int64_t kIdleWatchMs = 10000;

// A point's value is the one-based position of its name in the list given to RegisterClass() in
// the constructor: kNcProbePoint is 7, and the seventh name is OnProbeConfigurationChanged().
// Adding a name in the middle shifts the later ones, so the enum must change with it.
enum NotConnectedPoint { kNcGoPoint = 1, kNcShutdownPoint, kNcConnectPoint, kNcResultPoint, kNcDocumentPoint,
                         kNcZ740Point, kNcProbePoint, kNcToErrorPoint, kNcToIdlePoint };
// The explicit values skip names that are registered but have no constant here. OnResult(),
// OnResultDocument() and OnCycle() hold places 3 to 5, so the next constant starts at 6.
enum IdlePoint { kIdleGoPoint = 1, kIdleShutdownPoint, kIdleZ740Point = 6, kIdleProbePoint = 7, kIdleXmlPoint = 10,
                 kIdleFeedbackPoint = 11, kIdleResetPoint = 12 };
// Places 3 and 4 belong to OnResult() and OnResultDocument(), which is why the numbering resumes
// at 5.
enum ErrorStatePoint { kErrGoPoint = 1, kErrShutdownPoint, kErrZ740Point = 5, kErrProbePoint = 6,
                       kErrToIdlePoint = 7, kErrToNotConnectedPoint = 8 };

// The code the idle state logs for a service found in the wrong state.
int IdleCodeForServiceState(uint32_t state)
{
    // The mapping covers good states too, because what counts as wrong depends on the substate:
    // Ready is wrong in substate 1, and Idle is wrong in substate 3.
    switch (state) {
    case kPyloIdle: return VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_IDLE;
    case kPyloInitialised: return VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_INITIALISED;
    case kPyloReady: return VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_READY;
    case kPyloArmed: return VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_ARMED;
    case kPyloMeasuring: return VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_MEASURING;
    case kPyloError: return VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_ERROR;
    // Both kPyloUnknown and a value outside the list end here, and are logged with the text for a
    // lost connection.
    default: return VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_UNKNOWN;
    }
}

}  // namespace

// ---- not connected ------------------------------------------------------------------

VornWorkerStateNotConnected::VornWorkerStateNotConnected(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateNotConnected>(worker, worker)
{
    // The order of these names must match NotConnectedPoint, since LogPoint() passes just the
    // number.
    workertrace::RegisterClass(kNotConnectedStateClass, "VornWorkerStateNotConnected",
                               {"Go()", "Shutdown()", "ConnectToPylo()", "OnResult()", "OnResultDocument()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()", "TransitionTo(Error)",
                                "TransitionTo(Idle)"});
    // The cast selects the VornWorkerState base, the same one passed to the other trace and error
    // calls. A state with several bases can have a different address for each, so one fixed choice
    // lets its log lines be matched up.
    workertrace::LogConstruction(kNotConnectedStateClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateNotConnected::~VornWorkerStateNotConnected()
{
    workertrace::LogDestruction(kNotConnectedStateClass, static_cast<VornWorkerState*>(this));
}

// Leaves the connecting to the base class and sorts its failures into two kinds: a missing
// connection restarts the search and counts as success, anything else is returned with code 97101
// added.
int VornWorkerStateNotConnected::Go()
{
    workertrace::LogPoint(kNotConnectedStateClass, kNcGoPoint, static_cast<int32_t>(GetSubState()),
                          static_cast<VornWorkerState*>(this));
    const int result = ZWorkerStateNotConnected::Go();
    if (result == 0) return 0;
    // The decision rests on the code held by the thread's error handler, not on the returned
    // result. It is read before Reset() runs, because calls made there may record errors of their
    // own.
    if (GetThreadErrorHandler()->GetErrorCode() == ZPYLOCONNECTIONCLIENT_VERIFYCONNECTION_NOCONNECTION) {
        // The server went away: search for it again instead of failing.
        BestEffort(Reset());
        // The error is still logged although the caller gets 0, so that a service that keeps
        // dropping out leaves a trace.
        LogDismissedError(result, static_cast<VornWorkerState*>(this));
        return 0;
    }
    return AddCascadedError(VORNWORKERSTATENOTCONNECTED_GO, static_cast<VornWorkerState*>(this));
}

int VornWorkerStateNotConnected::ConnectToPylo()
{
    workertrace::LogPoint(kNotConnectedStateClass, kNcConnectPoint, 0, static_cast<VornWorkerState*>(this));
    VornSettings& settings = GetSettings();
    // The address must be set before the base class connects. It is read from the settings on each
    // call, so an address changed there is used at the next attempt.
    SetPyloAddress(settings.GetPyloIpAddress(), settings.GetPyloIpMask());
    if (ZWorkerStateNotConnected::ConnectToPylo() != 0) {
        return AddCascadedError(VORNWORKERSTATENOTCONNECTED_CONNECTTOPYLO, static_cast<VornWorkerState*>(this));
    }
    return 0;
}

// Nothing has to be rebuilt while there is no connection, so a hardware change leaves a trace
// entry and no state change is queued. The probe handler below does the same.
void VornWorkerStateNotConnected::OnZ740ConfigurationChanged(HardwareChange)
{
    workertrace::LogPoint(kNotConnectedStateClass, kNcZ740Point, 0, static_cast<VornWorkerState*>(this));
}

void VornWorkerStateNotConnected::OnProbeConfigurationChanged(HardwareChange)
{
    workertrace::LogPoint(kNotConnectedStateClass, kNcProbePoint, 0, static_cast<VornWorkerState*>(this));
}

// Shared by the six fault handlers in the class. Returning 0 tells the caller that the event was
// handled, so a fault does not count as a failure of this state.
int VornWorkerStateNotConnected::LogFault(ZCoreFaultEvent* event)
{
    LogDismissedError(UnpackFaultEvent(event), static_cast<VornWorkerState*>(this));
    return 0;
}

// ---- idle ---------------------------------------------------------------------------

VornWorkerStateIdle::VornWorkerStateIdle(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateIdle>(worker, worker, kIdleShutdownCycleLength)
{
    // Twelve names, in the order IdlePoint counts them; Reset() comes last as point 12.
    workertrace::RegisterClass(kIdleStateClass, "VornWorkerStateIdle",
                               {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()", "OnCycle()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()",
                                "TransitionTo(Error)", "TransitionTo(MeasuringNormal)", "CreateIdleXml()",
                                "OnFeedbackMessage()", "Reset()"});
    workertrace::LogConstruction(kIdleStateClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateIdle::~VornWorkerStateIdle()
{
    workertrace::LogDestruction(kIdleStateClass, static_cast<VornWorkerState*>(this));
}

// The base step and this class's own substate step both run in the same call, base first. If the
// base step fails, the substate is not touched.
int VornWorkerStateIdle::Go()
{
    workertrace::LogPoint(kIdleStateClass, kIdleGoPoint, static_cast<int32_t>(GetSubState()),
                          static_cast<VornWorkerState*>(this));
    if (ZWorkerStateIdle::Go() != 0) return AddCascadedError(VORNWORKERSTATEIDLE_GO, static_cast<VornWorkerState*>(this));
    return StepBySubstate();
}

// Used when the service is found in the wrong state. The caller has already logged that finding,
// so recovery that works returns 0, and an error goes up just when Reset() itself fails.
int VornWorkerStateIdle::ResetFailing()
{
    if (Reset() != 0) return AddCascadedError(VORNWORKERSTATEIDLE_GO, static_cast<VornWorkerState*>(this));
    return 0;
}

// Does at most one step per call and returns, so the worker is not held up waiting. The normal
// path is 0, 1, 2, then 3, where it stays; shutdown uses 100 and 101. A substate moves on through
// NextSubState() alone, so a return without it means the same step is tried again on the next
// call.
int VornWorkerStateIdle::StepBySubstate()
{
    VornWorkerState* self = this;
    const Clock& clock = Worker()->GetClock();
    switch (GetSubState()) {
    case 0:
        NextSubState();
        return 0;
    case 1: {
        // The state is read once and kept, so the test and the logged code describe the same
        // reading. A service still Ready from earlier work, for instance, logs 97204 and is reset,
        // because the set-up is built from Idle.
        const uint32_t state = PyloState();
        if (state == kPyloIdle) {
            NextSubState();
            return 0;
        }
        LogDismissedError(IdleCodeForServiceState(state), self);
        return ResetFailing();
    }
    case 2: {
        const VornWorkerHardwareConfiguration& hardware = GetHardwareConfiguration();
        // One probe of either kind is enough to go on. With none, the substate stays at 2 and the
        // lists are looked at again on the next call.
        if (hardware.GetNumberOfConnectedAerotipProbes() == 0 && hardware.GetNumberOfConnectedVeliqProbes() == 0) {
            return 0;   // built as soon as a probe is connected
        }
        if (BuildIdleSetup() != 0) return AddCascadedError(VORNWORKERSTATEIDLE_GO, self);
        // The watch starts once the set-up stands, so the first check comes a full interval later.
        m_controllerWatch = clock.Now();
        NextSubState();
        return 0;
    }
    case 3: {
        // Between checks the service is not asked at all: at 9999 ms this returns, at 10000 ms the
        // state is read.
        if (clock.ElapsedMs(m_controllerWatch) < kIdleWatchMs) return 0;
        const uint32_t state = PyloState();
        // Ready is the one state that shows the set-up is still in place. Even Idle is wrong here,
        // since it means that the set-up is gone; it logs 97202 and leads to a reset.
        if (state == kPyloReady) {
            m_controllerWatch = clock.Now();
            return 0;
        }
        LogDismissedError(IdleCodeForServiceState(state), self);
        return ResetFailing();
    }
    case ZWORKERSTATE_SHUTDOWNCYCLE: {
        const uint32_t state = PyloState();
        // Shutdown is refused while the service is armed, measuring or out of reach. Unlike the
        // wrong states in substates 1 and 3, this is returned as an error and not reset. Idle,
        // Initialised, Ready and Error all go on to Disable().
        if (state == kPyloArmed || state == kPyloMeasuring || state == kPyloUnknown) {
            const int code = IdleCodeForServiceState(state);
            SetRootErrorFromMap(code, self);
            return code;
        }
        // The substate advances after Disable() has succeeded, so a failure leaves the cycle at
        // its first step.
        if (GetPyloConnection()->Disable() != 0) return AddCascadedError(VORNWORKERSTATEIDLE_GO, self);
        NextSubState();
        return 0;
    }
    // End of the shutdown cycle: the service is disabled and further calls do nothing. An added
    // step here must also raise kIdleShutdownCycleLength.
    case ZWORKERSTATE_SHUTDOWNCYCLE + 1:
        return 0;
    default:
        // Reached by a substate with no case of its own, such as 4 or 102.
        return SetRootErrorFromMap(VORNWORKERSTATEIDLE_GO_BADSUBSTATE, self);
    }
}

// Loads the set-up into the service and connects the probe buttons to this object. The steps
// depend on each other, so the first failure ends the method and its result goes back to
// StepBySubstate(), which adds 97201 and does not advance. Whatever was done up to then is cleaned
// up by Reset() or by the next attempt.
int VornWorkerStateIdle::BuildIdleSetup()
{
    std::string xml;
    if (CreateIdleXml(xml) != 0) return 1;
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    std::string document;
    // Initialise() needs a string for its answer; the content is not used here.
    if (const int result = pylo->Initialise(xml, document); result != 0) return result;
    FreeMeasurementHandle();   // of an earlier attempt that failed half-way
    // A local pointer receives the new handle, so a failed call leaves the member empty.
    std::unique_ptr<ZMeasurementHandle> handle;
    if (const int result = pylo->CreateMeasurementHandle(handle); result != 0) return result;
    // Stored before the registration, so that FreeMeasurementHandle() can find and release the
    // handle if one of the next two steps fails.
    m_measurementHandle = std::move(handle);
    // The handler is registered before the channel is subscribed to, so that no button message can
    // arrive without a receiver.
    if (const int result = m_measurementHandle->RegisterFeedbackMessageHandler(kProbeButtonFeedbackChannel, this);
        result != 0) {
        return result;
    }
    if (const int result = m_measurementHandle->SubscribeToFeedbackChannel(kProbeButtonFeedbackChannel); result != 0) {
        return result;
    }
    return pylo->SubscribeToNotifications(true, 0);
}

// The connection keeps a feedback registration under the run's number, not
// under the handle object, and beyond the controller's restart. A restarted
// controller numbers its runs from 1 again: a registration left behind made
// the next idle set-up under a number used before fail as "already
// registered", and the worker stayed in error. So the registration goes with
// the handle.
void VornWorkerStateIdle::FreeMeasurementHandle()
{
    // With no handle there is no registration to remove, so both Reset() and BuildIdleSetup() can
    // call this at any time, also twice in a row.
    if (!m_measurementHandle) return;
    // Unregistering goes through the handle and so must come before it is freed. A failure here
    // does not stop the release, because the handle is given up either way.
    BestEffort(m_measurementHandle->UnregisterFeedbackMessageHandler(kProbeButtonFeedbackChannel, this));
    m_measurementHandle.reset();
}

// Brings the service back to Idle as far as it can, then resets the base state. Failures of
// Resume() and Kill() are logged and passed over, so the result is that of the base reset alone.
// The handle goes first, while the run it belongs to has not yet been killed.
int VornWorkerStateIdle::Reset()
{
    workertrace::LogPoint(kIdleStateClass, kIdleResetPoint, 0, static_cast<VornWorkerState*>(this));
    FreeMeasurementHandle();
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    if (PyloState() == kPyloError && pylo->Resume() != 0) {
        LogDismissedError(VORNWORKERSTATEIDLE_GO, static_cast<VornWorkerState*>(this));
    }
    // The state is read again because Resume() may have changed it. A service that is now Idle is
    // left alone; one in any other state, Ready for example, is killed.
    if (PyloState() != kPyloIdle && pylo->Kill() != 0) {
        LogDismissedError(VORNWORKERSTATEIDLE_GO, static_cast<VornWorkerState*>(this));
    }
    return ZWorkerStateIdle::Reset();
}

// The service is not disabled here but in the first shutdown substate of StepBySubstate(), on a
// later Go() call.
int VornWorkerStateIdle::Shutdown()
{
    workertrace::LogPoint(kIdleStateClass, kIdleShutdownPoint, 0, static_cast<VornWorkerState*>(this));
    if (ZWorkerStateIdle::Shutdown() != 0) {
        return AddCascadedError(VORNWORKERSTATEIDLE_SHUTDOWN, static_cast<VornWorkerState*>(this));
    }
    return 0;
}

// The kind of change is ignored: each one asks for the whole set-up again. The request is queued,
// so nothing is torn down inside this callback.
void VornWorkerStateIdle::OnZ740ConfigurationChanged(HardwareChange)
{
    workertrace::LogPoint(kIdleStateClass, kIdleZ740Point, 0, static_cast<VornWorkerState*>(this));
    QueueStateChange(kWorkerStateIdle);
}

// The idle set-up contains the probes' serial numbers, so a probe that is added, removed or
// swapped makes the current one out of date.
void VornWorkerStateIdle::OnProbeConfigurationChanged(HardwareChange)
{
    workertrace::LogPoint(kIdleStateClass, kIdleProbePoint, 0, static_cast<VornWorkerState*>(this));
    QueueStateChange(kWorkerStateIdle);
}

// The button code plays no part, which is why OnFeedbackMessage() can pass a plain 0.
void VornWorkerStateIdle::OnInactiveProbeButtonPress(int)
{
    Worker()->SwitchActiveProbe();
}

void VornWorkerStateIdle::OnFeedbackMessage(uint32_t channel, const std::string& message)
{
    VornWorkerState* self = this;
    workertrace::LogPoint(kIdleStateClass, kIdleFeedbackPoint, static_cast<int32_t>(channel), self);
    // This object is registered for one channel, so a message from another one is logged as 97215
    // and dropped. An error cannot be returned from this callback.
    if (channel != kProbeButtonFeedbackChannel) {
        LogDismissedError(SetRootErrorFromMap(VORNWORKERSTATEIDLE_ONFEEDBACKMESSAGE_UNEXPECTED, self), self);
        return;
    }
    const int32_t code = LeadingDecimal(message);
    const VornWorkerHardwareConfiguration& hardware = GetHardwareConfiguration();
    // Each probe kind has its own code for a press on the other, inactive probe. With the Aerotip
    // active, 20 switches probes while 0 is passed on as a button event; with the Veliq active it
    // is the other way round.
    if ((hardware.IsActiveProbeAerotip() && code == 20) || (hardware.IsActiveProbeVeliq() && code == 0)) {
        OnInactiveProbeButtonPress(0);
        return;
    }
    EmitProbeButtonEvent(code);
}

// Uses the first probe in each list and ignores further ones. A kind that is not connected is
// passed with an empty serial number; StepBySubstate() makes sure that at least one kind is
// present before it gets here.
int VornWorkerStateIdle::CreateIdleXml(std::string& xml)
{
    workertrace::LogPoint(kIdleStateClass, kIdleXmlPoint, 0, static_cast<VornWorkerState*>(this));
    const VornWorkerHardwareConfiguration& hardware = GetHardwareConfiguration();
    const ProbeList& aerotips = hardware.GetConnectedAerotipProbes();
    const ProbeList& veliqs = hardware.GetConnectedVeliqProbes();
    // The cast keeps the low eight bits, so a diagnostic level above 255 would wrap: 256 becomes
    // 0.
    ZVornXmlBuilder builder(static_cast<uint8_t>(GetSettings().GetDiagnosticLevel()));
    xml = builder.CreateIdleXml(aerotips.empty() ? std::string() : aerotips.front().serialNumber,
                                veliqs.empty() ? std::string() : veliqs.front().serialNumber);
    // The copy is for diagnosis. The set-up is sent from the string, so it does not depend on this
    // file.
    WriteDiagnosticCopy(*Worker(), "idle_xml.xml", xml);
    return 0;
}

// ---- error --------------------------------------------------------------------------

VornWorkerStateError::VornWorkerStateError(VornWorker* worker)
    : VornWorkerStateFrame<ZWorkerStateError>(worker, worker)
{
    // The order must match ErrorStatePoint, with the transition to NotConnected as point 8.
    workertrace::RegisterClass(kErrorStateClass, "VornWorkerStateError",
                               {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()",
                                "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()", "TransitionTo(Idle)",
                                "TransitionTo(NotConnected)"});
    workertrace::LogConstruction(kErrorStateClass, static_cast<VornWorkerState*>(this));
}

VornWorkerStateError::~VornWorkerStateError()
{
    workertrace::LogDestruction(kErrorStateClass, static_cast<VornWorkerState*>(this));
}

// The recovery work is all in the base class; this layer adds the trace entry and code 97301 on
// failure.
int VornWorkerStateError::Go()
{
    workertrace::LogPoint(kErrorStateClass, kErrGoPoint, static_cast<int32_t>(GetSubState()),
                          static_cast<VornWorkerState*>(this));
    if (ZWorkerStateError::Go() != 0) {
        return AddCascadedError(VORNWORKERSTATEERROR_GO, static_cast<VornWorkerState*>(this));
    }
    return 0;
}

// Unlike the idle state, the error state queues no state change when hardware changes, so it is
// not left by this route. The same holds for the probe handler below.
void VornWorkerStateError::OnZ740ConfigurationChanged(HardwareChange)
{
    workertrace::LogPoint(kErrorStateClass, kErrZ740Point, 0, static_cast<VornWorkerState*>(this));
}

void VornWorkerStateError::OnProbeConfigurationChanged(HardwareChange)
{
    workertrace::LogPoint(kErrorStateClass, kErrProbePoint, 0, static_cast<VornWorkerState*>(this));
}

// The message and the hardware are sent out before the base transition, so they have already gone
// out when that transition fails and 97315 is returned.
int VornWorkerStateError::TransitionTo(ZWorkerStateNotConnected* next)
{
    workertrace::LogPoint(kErrorStateClass, kErrToNotConnectedPoint, 0, static_cast<VornWorkerState*>(this));
    GetGuiDocument().ShowMessageIndication(kMessageHardwareChanged);
    PublishHardwareConfiguration();
    if (ZWorkerStateError::TransitionTo(next) != 0) {
        return AddCascadedError(VORNWORKERSTATEERROR_TRANSITIONTO_NOTCONNECTED, static_cast<VornWorkerState*>(this));
    }
    return 0;
}

std::span<const ErrorText> VornWorkerStatesErrorTexts()
{
    // The table is static because the returned span points into it and has to outlive the call.
    // Its numbers are written out again, not taken from the enum in the header, so both places
    // must be changed together. Entries are in ascending order of code. The codes that this file
    // passes to SetRootErrorFromMap(), such as 97205 and 97211, have true as their second value;
    // those passed to AddCascadedError() have false.
    static constexpr ErrorText kTexts[] = {
        {97101, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t (VORNWORKERSTATENOTCONNECTED_GO)"},
        {97102, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Idle. (VORNWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_IDLE)"},
        {97103, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Initialised. (VORNWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_INITIALISED)"},
        {97104, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Ready. (VORNWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_READY)"},
        {97105, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Armed. (VORNWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_ARMED)"},
        {97106, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Measuring. (VORNWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_MEASURING)"},
        {97107, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t Pylo has encountered an error. (VORNWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_ERROR)"},
        {97108, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t The connection with Pylo has been lost. (VORNWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_UNKNOWN)"},
        {97111, false,
         "VornWorkerStateNotConnected::Go() Error. \n\t Nonexistent substate. (VORNWORKERSTATENOTCONNECTED_GO_BADSUBSTATE)"},
        {97112, false,
         "VornWorkerStateNotConnected::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATENOTCONNECTED_TRANSITIONTO_IDLE)"},
        {97113, false,
         "VornWorkerStateNotConnected::TransitionTo(MeasuringNormal) Error. \n\t Cannot start measuring because there is no connection with the camera. (VORNWORKERSTATENOTCONNECTED_TRANSITIONTO_MEASURINGNORMAL)"},
        {97114, false,
         "VornWorkerStateNotConnected::ConnectToPylo() Error. \n\t (VORNWORKERSTATENOTCONNECTED_CONNECTTOPYLO)"},
        {97115, true,
         "VornWorkerStateNotConnected::ConnectToPylo() Error. \n\t Current Vorn settings not available. (VORNWORKERSTATENOTCONNECTED_CONNECTTOPYLO_NOSETTINGS)"},
        {97116, false,
         "VornWorkerStateNotConnected::OnResult() Error. \n\t Unexpected callback. (VORNWORKERSTATENOTCONNECTED_ONRESULT_UNEXPECTED)"},
        {97117, false,
         "VornWorkerStateNotConnected::OnResultDocument() Error. \n\t Unexpected callback. (VORNWORKERSTATENOTCONNECTED_ONRESULTDOCUMENT_UNEXPECTED)"},
        {97118, false,
         "VornWorkerStateNotConnected::TransitionTo(CalibrateAerotip) Error. \n\t Cannot start Aerotip calibration because there is not connection with the camera. (VORNWORKERSTATENOTCONNECTED_TRANSITIONTO_CALIBRATEAEROTIP)"},
        {97201, false,
         "VornWorkerStateIdle::Go() Error. \n\t (VORNWORKERSTATEIDLE_GO)"},
        {97202, false,
         "VornWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Idle. (VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_IDLE)"},
        {97203, false,
         "VornWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Initialised. (VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_INITIALISED)"},
        {97204, false,
         "VornWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Ready. (VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_READY)"},
        {97205, true,
         "VornWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Armed. (VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_ARMED)"},
        {97206, true,
         "VornWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Measuring. (VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_MEASURING)"},
        {97207, false,
         "VornWorkerStateIdle::Go() Error. \n\t Pylo has encountered an error. (VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_ERROR)"},
        {97208, true,
         "VornWorkerStateIdle::Go() Error. \n\t The connection with Pylo has been lost. (VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_UNKNOWN)"},
        {97210, false,
         "VornWorkerStateIdle::Go() Error. \n\t Timeout waiting for result from Pylo. (VORNWORKERSTATEIDLE_GO_TIMEOUT)"},
        {97211, true,
         "VornWorkerStateIdle::Go() Error. \n\t Nonexistent substate. (VORNWORKERSTATEIDLE_GO_BADSUBSTATE)"},
        {97212, false,
         "VornWorkerStateIdle::Shutdown() Error. \n\t (VORNWORKERSTATEIDLE_SHUTDOWN)"},
        {97215, true,
         "VornWorkerStateIdle::OnFeedbackMessage() Error. \n\t Received a message on an unexpected feedback channel. (VORNWORKERSTATEIDLE_ONFEEDBACKMESSAGE_UNEXPECTED)"},
        {97216, false,
         "VornWorkerStateIdle::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATEIDLE_TRANSITIONTO_IDLE)"},
        {97217, false,
         "VornWorkerStateIdle::TransitionTo(MeasuringNormal) Error. \n\t (VORNWORKERSTATEIDLE_TRANSITIONTO_MEASURINGNORMAL)"},
        {97218, false,
         "VornWorkerStateIdle::TransitionTo(CalibrateCamera) Error. \n\t (VORNWORKERSTATEIDLE_TRANSITIONTO_CALIBRATECAMERA)"},
        {97219, false,
         "VornWorkerStateIdle::TransitionTo(CalibrateLeds) Error. \n\t (VORNWORKERSTATEIDLE_TRANSITIONTO_CALIBRATELEDS)"},
        {97221, false,
         "VornWorkerStateIdle::TransitionTo(CalibrateAerotip) Error. \n\t (VORNWORKERSTATEIDLE_TRANSITIONTO_CALIBRATEAEROTIP)"},
        {97301, false,
         "VornWorkerStateError::Go() Error. \n\t (VORNWORKERSTATEERROR_GO)"},
        {97310, false,
         "VornWorkerStateError::Go() Error. \n\t Nonexistent substate. (VORNWORKERSTATEERROR_GO_BADSUBSTATE)"},
        {97311, false,
         "VornWorkerStateError::Shutdown() Error. \n\t (VORNWORKERSTATEERROR_SHUTDOWN)"},
        {97312, false,
         "VornWorkerStateError::OnResult() Error. \n\t Unexpected callback. (VORNWORKERSTATEERROR_ONRESULT_UNEXPECTED)"},
        {97313, false,
         "VornWorkerStateError::OnResultDocument() Error. \n\t Unexpected callback. (VORNWORKERSTATEERROR_ONRESULTDOCUMENT_UNEXPECTED)"},
        {97314, false,
         "VornWorkerStateError::TransitionTo(Idle) Error. \n\t (VORNWORKERSTATEERROR_TRANSITIONTO_IDLE)"},
        {97315, false,
         "VornWorkerStateError::TransitionTo(Notconnected) Error. \n\t (VORNWORKERSTATEERROR_TRANSITIONTO_NOTCONNECTED)"},
        {97316, false,
         "VornWorkerStateError::TransitionTo(MeasuringNormal) Error. \n\t Cannot start measuring because there has been an error. (VORNWORKERSTATEERROR_TRANSITIONTO_MEASURINGNORMAL)"},
    };
    return kTexts;
}
