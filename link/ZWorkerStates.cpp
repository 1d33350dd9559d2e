/*
 * Drives a worker through the phases without a run of its own: finding the controller and bringing
 * it to Idle, staying idle, and recovering after an error. Go makes one step at a time, and the
 * substate kept by the base class says what that step does. On a change, the next state's
 * AcceptTransitionFrom calls TransitionTo on the current one, so the state being left does the
 * clearing up, through Shutdown and Reset. The states share one connection and decide by the
 * controller state that PyloState reports. Failed calls either add to the thread's error list or
 * are logged as dismissed, and the table at the end gives the codes their texts.
 */
#include "link/ZWorkerStates.h"

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/ZCoreEvent.h"
#include "link/ZSynchronousPyloConnection.h"
#include "link/ZWorker.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"

namespace {

// The same number must go to RegisterPoints and to LogTimingPoint, since it ties a logged point to
// its registered name.
constexpr int kErrorClass = 1702;
constexpr int kIdleClass = 1703;
constexpr int kNotConnectedClass = 1704;
// These two are compared with RootCode() after a failed call; each marks a failure that has a
// second way to go on instead of giving up.
constexpr int kAlreadyConnected = 134405;
constexpr int kHandleAlreadyHeld = 134932;

// Numbers the points from 1 in list order, so the list must follow the enum of the same state:
// "ConnectToPylo()" is third in its list and gets 3, the value of kNcConnect.
void RegisterPoints(int classNumber, const char* className, std::initializer_list<const char*> points)
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(classNumber, className);
    int number = 1;
    for (const char* point : points) logger->RegisterTimingPointName(classNumber, number++, point);
}

// Reads the error handler of the calling thread, so it tells something only straight after a
// failed call on that same thread.
int RootCode()
{
    return GetThreadErrorHandler()->GetErrorCode();
}

}  // namespace

// ---- not connected --------------------------------------------------------------

namespace {
// A new point has to go in at the same place here and in the constructor's name list, or the later
// points are logged under wrong names; kNcToNotConnected is 11 and its name stands eleventh.
enum NotConnectedPoint {
    kNcGo = 1, kNcShutdown, kNcConnect, kNcOnResult, kNcOnResultDocument, kNcZ740, kNcProbe,
    kNcToError, kNcToIdle, kNcToPart2, kNcToNotConnected,
};
}  // namespace

ZWorkerStateNotConnected::ZWorkerStateNotConnected(ZWorker* owner) : ZWorkerState(owner)
{
    RegisterPoints(kNotConnectedClass, "ZWorkerStateNotConnected",
                   {"Go()", "Shutdown()", "ConnectToPylo()", "OnResult()", "OnResultDocument()",
                    "OnZ740ConfigurationChanged()", "OnProbeConfigurationChanged()", "TransitionTo(Error)",
                    "TransitionTo(Idle)", "TransitionTo(RunningPart2)", "TransitionTo(NotConnected)"});
    linkreport::LogConstruction(kNotConnectedClass, this);
}

ZWorkerStateNotConnected::~ZWorkerStateNotConnected()
{
    linkreport::LogDestruction(kNotConnectedClass, this);
}

// Only stores the values. ConnectToPylo passes them on when it begins a search, so a change made
// while m_searching is set has no effect until a new search begins.
void ZWorkerStateNotConnected::SetPyloAddress(const std::string& address, const std::string& mask)
{
    m_address = address;
    m_mask = mask;
}

void ZWorkerStateNotConnected::SetExcludedNetwork(const std::string& address, const std::string& mask)
{
    m_excludedAddress = address;
    m_excludedMask = mask;
}

// Does the work of the current substate and then the base step, which pumps the connection. Once a
// run is adopted the walk is skipped and the base step alone remains.
int ZWorkerStateNotConnected::Go()
{
    if (!m_runAdopted) {
        int result = 0;
        switch (GetSubState()) {
        case 0:
            if (!Connect()) return 0;   // no connection to pump or to check yet
            break;
        case 1: result = TakeOverOrStopRun(); break;
        case 2: result = BringControllerDown(); break;
        case 3: result = WaitForIdle(); break;
        default: break;
        }
        // A failed substep leaves before the base step, and as it did not reach NextSubState the
        // same substate is tried again if Go is called again.
        if (result != 0) return AddCascadedError(ZWORKERSTATENOTCONNECTED_GO, this);
    }
    if (ZWorkerState::Go() != 0) return AddCascadedError(ZWORKERSTATENOTCONNECTED_GO, this);
    return 0;
}

// A failed attempt is no failure of the step: the next step tries again.
// The service follows the subscription with the controller's state, on its
// own thread; the steps after this one decide by that state, so the walk
// waits here, pumping the connection in the base step, until the report is
// in (or, should none come, for kStateReportWaitMs). Going on at once would
// read "unknown" while the report is under way: the walk would reset to
// connect afresh, and a service slower than the steps never get to Idle.
bool ZWorkerStateNotConnected::Connect()
{
    const Clock& clock = Owner()->GetClock();
    // m_connected outlasts the step, so while the state report is awaited later steps skip the
    // search and m_connectedAt keeps the moment the connection was made.
    if (!m_connected) {
        const int failure = ConnectToPylo();
        if (failure != 0) {
            // Slows the retries down, as a failed attempt returns to the caller at once and Go is
            // then free to be called again.
            SleepMs(50);
            LogDismissedError(failure, this);
            return false;
        }
        if (!m_connected) return false;   // still searching
        m_connectedAt = clock.Now();
    }
    // A known state moves on at once. If the wait runs out with the state still unknown, substates
    // 1 and 2 find nothing to do and WaitForIdle resets the walk, so the connection is made anew.
    if (PyloState() == kPyloUnknown && clock.ElapsedMs(m_connectedAt) <= kStateReportWaitMs) return true;
    NextSubState();
    return true;
}

// Joins a run that is armed or measuring, because stopping and disarming need its handle. An armed
// run is only joined here and disarmed in the next substate; in other controller states the walk
// just moves on.
int ZWorkerStateNotConnected::TakeOverOrStopRun()
{
    const uint32_t state = PyloState();
    if (state == kPyloMeasuring || state == kPyloArmed) {
        std::string runText;
        if (const int result = JoinRun(runText); result != 0) return result;
        // Tests the reading taken at the top, not a new one, so that joining and stopping rest on
        // the same state even if a report comes in between.
        if (state == kPyloMeasuring) {
            if (KeepCurrentMeasurementRun(runText)) {
                if (const int result = TakeOverMeasurementRun(); result != 0) return result;
                m_runAdopted = true;   // stays here; later steps only pump the connection
                return 0;
            }
            if (const int result = m_handle->InputStop(); result != 0) return result;
        }
    }
    NextSubState();
    return 0;
}

// Takes an armed controller through disarming and disabling in one step. A controller in none of
// the states tested here, such as Idle, passes straight on to substate 3.
int ZWorkerStateNotConnected::BringControllerDown()
{
    if (PyloState() == kPyloArmed) {
        // A controller that became Armed after the look in substate 1
        // left no handle: join the run first, never disarm without one.
        if (m_handle == nullptr) {
            std::string runText;
            if (const int result = JoinRun(runText); result != 0) return result;
        }
        if (const int result = m_handle->InputDisarm(); result != 0) return result;
    }
    // Read again because disarming may have changed the state; a controller that is Ready by now
    // is disabled in this same step.
    const uint32_t state = PyloState();
    if (state == kPyloReady || state == kPyloError) {
        if (const int result = GetPyloConnection()->Disable(); result != 0) return result;
    }
    NextSubState();
    return 0;
}

// Looks once per step and does not block. An Idle controller leaves the substate at 3 and the
// change queued; any other state drops the walk back to its start through Reset.
int ZWorkerStateNotConnected::WaitForIdle()
{
    if (PyloState() == kPyloIdle) {
        QueueStateChange(1);   // the worker makes the change on its next step
        return 0;
    }
    return Reset();   // the next step connects again
}

int ZWorkerStateNotConnected::JoinRun(std::string& runText)
{
    // Through a local, so that a failed join leaves the handle held so far.
    std::unique_ptr<ZMeasurementHandle> joined;
    if (const int result = GetPyloConnection()->JoinCurrentMeasurementRun(joined, runText); result != 0) {
        return result;
    }
    // The assignment releases the handle held before, which happens only now that the new one has
    // been obtained.
    m_handle = std::move(joined);
    return 0;
}

// Carries the search one stage further and is called again until it ends. A return of 0 means
// either connected or still searching, so the caller has to look at m_connected to tell them
// apart.
int ZWorkerStateNotConnected::ConnectToPylo()
{
    linkreport::LogTimingPoint(kNotConnectedClass, kNcConnect, 0, this);
    m_connected = false;
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    // The search is begun once and continued by later calls; without the flag each step would
    // start it over.
    if (!m_searching) {
        // Without settings the search goes to the loopback address with a mask of all ones, which
        // covers that single address. The defaults are written to the members and so serve later
        // searches too.
        if (m_address.empty()) m_address = "127.0.0.1";
        if (m_mask.empty()) m_mask = "255.255.255.255";
        if (m_excludedAddress.empty()) m_excludedAddress = "0.0.0.0";
        if (m_excludedMask.empty()) m_excludedMask = "255.255.255.255";
        int result = pylo->BeginConnectToPylo(m_address, m_mask, m_excludedAddress, m_excludedMask);
        // The connection object may still hold an earlier connection, since Reset clears the flags
        // here but does not disconnect. It is then dropped and the search begun a second time,
        // whose result alone decides.
        if (result != 0 && RootCode() == kAlreadyConnected) {
            if (pylo->DisconnectFromPylo() != 0) LogDismissedError(ZWORKERSTATENOTCONNECTED_CONNECTTOPYLO, this);
            result = pylo->BeginConnectToPylo(m_address, m_mask, "0.0.0.0", "255.255.255.255");
        }
        if (result != 0) return AddCascadedError(ZWORKERSTATENOTCONNECTED_CONNECTTOPYLO, this);
        m_searching = true;
    }
    std::string connected;
    bool done = false;
    if (pylo->ContinueConnectToPylo(done, &connected) != 0) {
        // With the flag cleared, the next call begins a new search instead of continuing the
        // failed one.
        m_searching = false;
        return AddCascadedError(ZWORKERSTATENOTCONNECTED_CONNECTTOPYLO, this);
    }
    if (!done) return 0;
    m_searching = false;
    m_connected = true;
    Owner()->SetPyloAddress(connected);
    return 0;
}

// The answer false makes TakeOverOrStopRun stop a measuring run. With true it would call
// TakeOverMeasurementRun, keep the handle and set m_runAdopted.
bool ZWorkerStateNotConnected::KeepCurrentMeasurementRun(const std::string&)
{
    return false;
}

int ZWorkerStateNotConnected::TakeOverMeasurementRun()
{
    return 0;
}

// Finishes a walk under way, so that a run is stopped and the controller disabled before the
// handle goes: from substate 1 it steps through 2 to 3. Substate 0 has nothing to bring down, and
// at 3 that work is done.
int ZWorkerStateNotConnected::Shutdown()
{
    linkreport::LogTimingPoint(kNotConnectedClass, kNcShutdown, 0, this);
    // An adopted run must bypass the loop: Go then no longer advances the walk, so waiting for
    // substate 3 would not end. It also spares the run from being stopped.
    if (!m_runAdopted) {
        while (GetSubState() != 0 && GetSubState() != 3) {
            if (Go() != 0) return AddCascadedError(ZWORKERSTATEERROR_SHUTDOWN, this);
        }
    }
    if (Reset() != 0) return AddCascadedError(ZWORKERSTATEERROR_SHUTDOWN, this);
    return 0;
}

// Releases the handle and forgets the search, but leaves the connection itself open.
// TransitionTo(Idle) depends on this, as it goes on to use the connection after Shutdown has reset
// the state.
int ZWorkerStateNotConnected::Reset()
{
    m_handle.reset();
    m_runAdopted = false;
    m_searching = false;
    m_connected = false;
    return ZWorkerState::Reset();
}

// The type of this picks the TransitionTo overload, and the virtual call on current picks the
// state being left, so each pair of states gets its own exit code.
int ZWorkerStateNotConnected::AcceptTransitionFrom(ZWorkerState* current)
{
    return current->TransitionTo(this);
}

int ZWorkerStateNotConnected::TransitionTo(ZWorkerStateNotConnected*)
{
    linkreport::LogTimingPoint(kNotConnectedClass, kNcToNotConnected, 0, this);
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATENOTCONNECTED_TRANSITIONTO_NOTCONNECTED, this);
    return 0;
}

// Returns 0 on both paths, so a shutdown that fails does not bar the way to the error state; the
// plain Reset then clears what the walk left behind.
int ZWorkerStateNotConnected::TransitionTo(ZWorkerStateError*)
{
    linkreport::LogTimingPoint(kNotConnectedClass, kNcToError, 0, this);
    if (Shutdown() != 0) {
        LogDismissedError(GetThreadErrorHandler()->GetErrorCodeAt(GetThreadErrorHandler()->GetErrorCount() - 1), this);
        if (Reset() != 0) LogDismissedError(ZWORKERSTATEERROR_SHUTDOWN, this);
    }
    return 0;
}

// For an adopted run Shutdown skips the stopping steps and only resets this state, which lets part
// 2 take its own handle on the run. A run not adopted is brought down if the walk is under way.
int ZWorkerStateNotConnected::TransitionTo(ZWorkerStateRunningPart2*)
{
    linkreport::LogTimingPoint(kNotConnectedClass, kNcToPart2, 0, this);
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATENOTCONNECTED_TRANSITIONTO_RUNNINGPART2, this);
    return 0;
}

// The order matters: the walk is ended first, then the hardware description is fetched and given
// to the worker, and only if the worker takes it are notifications subscribed to.
int ZWorkerStateNotConnected::TransitionTo(ZWorkerStateIdle*)
{
    linkreport::LogTimingPoint(kNotConnectedClass, kNcToIdle, 0, this);
    // A failed walk is tolerated here as long as the plain Reset succeeds; whether the change goes
    // on is then decided by the calls below.
    if (Shutdown() != 0) {
        LogDismissedError(ZWORKERSTATEERROR_SHUTDOWN, this);
        if (Reset() != 0) return AddCascadedError(ZWORKERSTATENOTCONNECTED_TRANSITIONTO_IDLE, this);
    }
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    std::string description;
    if (pylo->Describe(description) != 0) {
        BestEffort(Reset());   // already failing; the tree holds the cause
        return AddCascadedError(ZWORKERSTATENOTCONNECTED_TRANSITIONTO_IDLE, this);
    }
    // A description the worker cannot take does not stop the change to idle;
    // it only goes without the subscription.
    int subscribed = 0;
    if (Owner()->UpdateConnectedHardware(description) == 0) subscribed = pylo->SubscribeToNotifications(true, 0);
    // Reset stands first in the condition so that it runs even when the subscription failed.
    if (Reset() != 0 || subscribed != 0) return AddCascadedError(ZWORKERSTATENOTCONNECTED_TRANSITIONTO_IDLE, this);
    return 0;
}

// Defines one fault hook: the code unpacked from the event is logged as dismissed and 0 is
// returned, so a fault report changes neither state nor substate here. The Class argument is only
// cast to void.
#define FAULT_HOOK(State, Hook, Event, Class)                 \
    int State::Hook(Event* event)                             \
    {                                                         \
        LogDismissedError(UnpackFaultEvent(event), this);     \
        (void)Class;                                          \
        return 0;                                             \
    }
FAULT_HOOK(ZWorkerStateNotConnected, OnComponentFaultEvent, ZCoreComponentFaultEvent, kNotConnectedClass)
FAULT_HOOK(ZWorkerStateNotConnected, OnCoreFaultEvent, ZCoreCoreFaultEvent, kNotConnectedClass)
FAULT_HOOK(ZWorkerStateNotConnected, OnDeviceFaultEvent, ZCoreDeviceFaultEvent, kNotConnectedClass)
FAULT_HOOK(ZWorkerStateNotConnected, OnFatalFaultEvent, ZCoreFatalFaultEvent, kNotConnectedClass)
FAULT_HOOK(ZWorkerStateNotConnected, OnIgnoredFaultEvent, ZCoreIgnoredFaultEvent, kNotConnectedClass)
FAULT_HOOK(ZWorkerStateNotConnected, OnInterfaceFaultEvent, ZCoreInterfaceFaultEvent, kNotConnectedClass)
FAULT_HOOK(ZWorkerStateError, OnComponentFaultEvent, ZCoreComponentFaultEvent, kErrorClass)
FAULT_HOOK(ZWorkerStateError, OnCoreFaultEvent, ZCoreCoreFaultEvent, kErrorClass)
FAULT_HOOK(ZWorkerStateError, OnDeviceFaultEvent, ZCoreDeviceFaultEvent, kErrorClass)
FAULT_HOOK(ZWorkerStateError, OnFatalFaultEvent, ZCoreFatalFaultEvent, kErrorClass)
FAULT_HOOK(ZWorkerStateError, OnIgnoredFaultEvent, ZCoreIgnoredFaultEvent, kErrorClass)
FAULT_HOOK(ZWorkerStateError, OnInterfaceFaultEvent, ZCoreInterfaceFaultEvent, kErrorClass)
#undef FAULT_HOOK

// ---- idle -------------------------------------------------------------------------

namespace {
// Follows the order of the names in the ZWorkerStateIdle constructor: kIdleToRunning is 8, and the
// eighth name is the one logged for it.
enum IdlePoint {
    kIdleGo = 1, kIdleShutdown, kIdleOnResult, kIdleOnResultDocument, kIdleZ740, kIdleProbe, kIdleToError,
    kIdleToRunning, kIdleToIdle, kIdleToPart1, kIdleReset,
};
}  // namespace

ZWorkerStateIdle::ZWorkerStateIdle(ZWorker* owner, uint32_t shutdownCycleLength)
    : ZWorkerState(owner), m_shutdownCycleLength(shutdownCycleLength)
{
    RegisterPoints(kIdleClass, "ZWorkerStateIdle",
                   {"Go()", "Shutdown()", "OnResult()", "OnResultDocument()", "OnZ740ConfigurationChanged()",
                    "OnProbeConfigurationChanged()", "TransitionTo(Error)", "TransitionTo(RunningNormal)",
                    "TransitionTo(Idle)", "TransitionTo(RunningPart1)", "Reset()"});
    linkreport::LogConstruction(kIdleClass, this);
}

ZWorkerStateIdle::~ZWorkerStateIdle()
{
    linkreport::LogDestruction(kIdleClass, this);
}

// Adds nothing to the base step but the error code, so any substates of a longer shutdown cycle
// have to be advanced by a Go that overrides this one.
int ZWorkerStateIdle::Go()
{
    if (ZWorkerState::Go() != 0) return AddCascadedError(ZWORKERSTATEIDLE_GO, this);
    return 0;
}

// Runs the shutdown cycle to its last substate, 99 plus the cycle length: a length of 1 ends at
// 100, a length of 3 at 102. A substate of 0 ends the loop too. With longer cycles Go must advance
// the substate, or the loop goes on for good.
int ZWorkerStateIdle::Shutdown()
{
    linkreport::LogTimingPoint(kIdleClass, kIdleShutdown, 0, this);
    BeginShutdownCycle();
    while (GetSubState() != 0 && GetSubState() != 99 + m_shutdownCycleLength) {
        // Logged here because Go of this state logs no timing point itself.
        linkreport::LogTimingPoint(kIdleClass, kIdleGo, 0, this);
        if (Go() != 0) return AddCascadedError(ZWORKERSTATEIDLE_SHUTDOWN, this);
        SleepMs(50);
    }
    if (Reset() != 0) return AddCascadedError(ZWORKERSTATEIDLE_SHUTDOWN, this);
    return 0;
}

int ZWorkerStateIdle::Reset()
{
    linkreport::LogTimingPoint(kIdleClass, kIdleReset, 0, this);
    return ZWorkerState::Reset();
}

int ZWorkerStateIdle::AcceptTransitionFrom(ZWorkerState* current)
{
    return current->TransitionTo(this);
}

// Disconnects before the shutdown cycle, so a failed disconnect returns with the substate and the
// cycle untouched.
int ZWorkerStateIdle::TransitionTo(ZWorkerStateNotConnected*)
{
    if (GetPyloConnection()->DisconnectFromPylo() != 0) {
        return AddCascadedError(ZWORKERSTATEIDLE_TRANSITIONTO_NOTCONNECTED, this);
    }
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATEIDLE_TRANSITIONTO_NOTCONNECTED, this);
    return 0;
}

// Entering the error state is not refused: a failed shutdown, and even a failed Reset after it, is
// logged and 0 returned.
int ZWorkerStateIdle::TransitionTo(ZWorkerStateError*)
{
    linkreport::LogTimingPoint(kIdleClass, kIdleToError, 0, this);
    if (Shutdown() != 0) {
        LogDismissedError(ZWORKERSTATEIDLE_SHUTDOWN, this);
        if (Reset() != 0) LogDismissedError(ZWORKERSTATEIDLE_SHUTDOWN, this);
    }
    return 0;
}

int ZWorkerStateIdle::TransitionTo(ZWorkerStateRunning*)
{
    linkreport::LogTimingPoint(kIdleClass, kIdleToRunning, 0, this);
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATEIDLE_TRANSITIONTO_RUNNING, this);
    return 0;
}

int ZWorkerStateIdle::TransitionTo(ZWorkerStateIdle*)
{
    linkreport::LogTimingPoint(kIdleClass, kIdleToIdle, 0, this);
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATEIDLE_TRANSITIONTO_IDLE, this);
    return 0;
}

// Ends only the idle cycle and keeps the connection, which part 1 needs for starting its run.
int ZWorkerStateIdle::TransitionTo(ZWorkerStateRunningPart1*)
{
    linkreport::LogTimingPoint(kIdleClass, kIdleToPart1, 0, this);
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATEIDLE_TRANSITIONTO_RUNNINGPART1, this);
    return 0;
}

// ---- error ------------------------------------------------------------------------

namespace {
enum ErrorPoint { kErrGo = 1, kErrShutdown, kErrToIdle, kErrToNotConnected };
}  // namespace

ZWorkerStateError::ZWorkerStateError(ZWorker* owner) : ZWorkerState(owner)
{
    RegisterPoints(kErrorClass, "ZWorkerStateError",
                   {"Go()", "Shutdown()", "TransitionTo(Idle)", "TransitionTo(NotConnected)"});
    linkreport::LogConstruction(kErrorClass, this);
}

ZWorkerStateError::~ZWorkerStateError()
{
    linkreport::LogDestruction(kErrorClass, this);
}

// Tries both calls even if the first fails, and sets the flag in any case. From then on
// Resubscribe and substate 3 no longer ask for the controller's state.
void ZWorkerStateError::DropConnection()
{
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    if (pylo->Kill() != 0) LogDismissedError(RootCode(), this);
    if (pylo->DisconnectFromPylo() != 0) LogDismissedError(RootCode(), this);
    m_connectionDropped = true;
}

// Returns 0 whatever the base step gives, so trouble on the connection cannot make the error state
// fail in its turn.
int ZWorkerStateError::BaseStepTolerated()
{
    if (ZWorkerState::Go() != 0) LogDismissedError(RootCode(), this);
    return 0;
}

// Substate 1: 0 when the step goes on to the base step, 1 when it returns at once.
int ZWorkerStateError::BringToIdle()
{
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    const uint32_t state = PyloState();
    // Only the Idle, Initialised and Unknown cases advance. After a disable the substate stays at
    // 1, and the next step looks again until the controller reports one of these.
    switch (state) {
    case kPyloIdle: NextSubState(); return 0;
    case kPyloInitialised:
    case kPyloUnknown:
        // There is no controller state to bring down here, so the connection counts as dropped and
        // the later substates pass without checking it.
        m_connectionDropped = true;
        NextSubState();
        return 1;
    case kPyloArmed:
    case kPyloMeasuring: {
        std::unique_ptr<ZMeasurementHandle> handle;
        std::string runText;
        // When joining is refused because a handle is already held, a new handle on the run is
        // created instead. RootCode() is read right after the failed join, before another call can
        // replace the code.
        if (pylo->JoinCurrentMeasurementRun(handle, runText) != 0 && RootCode() == kHandleAlreadyHeld) {
            // A failure leaves the handle null, which the next lines report.
            BestEffort(pylo->CreateMeasurementHandle(handle));
        }
        // The order of the tests guards the calls: no handle, no stop, and no disarm unless the
        // stop succeeded. Any failure gives the connection up rather than trying the stop again.
        if (handle == nullptr || handle->InputStop() != 0 || handle->InputDisarm() != 0) {
            LogDismissedError(RootCode(), this);
            DropConnection();
            return 1;
        }
        // A run stopped and disarmed still needs the disable that the remaining states get.
        [[fallthrough]];
    }
    default:   // Ready or Error
        if (pylo->Disable() != 0) {
            LogDismissedError(RootCode(), this);
            DropConnection();
        }
        return 0;
    }
}

// Uses the same return values as BringToIdle: 1 makes Go return without the base step. Each path
// that drops the connection stays in substate 2, and the next step moves on to 3 because the flag
// is set.
int ZWorkerStateError::Resubscribe()
{
    if (m_connectionDropped) {
        NextSubState();
        return 1;
    }
    // The controller was Idle when substate 1 was left; if it no longer is, the connection is
    // dropped instead of bringing it down a second time.
    if (PyloState() != kPyloIdle) {
        DropConnection();
        return 1;
    }
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    std::string description;
    // The calls stop at the first failure, so the root code logged below belongs to that call.
    if (pylo->SubscribeToNotifications(true, 0) != 0 || pylo->Describe(description) != 0 ||
        Owner()->UpdateConnectedHardware(description) != 0) {
        LogDismissedError(RootCode(), this);
        DropConnection();
        return 1;
    }
    NextSubState();
    return 0;
}

// Walks from 0 to 3: start, bring the controller to Idle, subscribe again, then keep watch. In
// this class a nonexistent substate is the one case that returns an error, since failures of the
// other steps are logged and dismissed.
int ZWorkerStateError::Go()
{
    linkreport::LogTimingPoint(kErrorClass, kErrGo, static_cast<int32_t>(GetSubState()), this);
    SleepMs(50);
    switch (GetSubState()) {
    case 0: NextSubState(); break;
    case 1:
        if (BringToIdle() != 0) return 0;
        break;
    case 2:
        if (Resubscribe() != 0) return 0;
        break;
    case 3:
        // While the connection stands, substate 3 watches that the controller remains Idle.
        // Unknown only sets the flag, whereas any other state has the connection dropped actively.
        if (!m_connectionDropped) {
            const uint32_t state = PyloState();
            if (state == kPyloUnknown) {
                m_connectionDropped = true;
                return 0;
            }
            if (state != kPyloIdle) {
                DropConnection();
                return 0;
            }
        }
        break;
    default: return SetRootErrorFromMap(ZWORKERSTATEERROR_GO_BADSUBSTATE, this);
    }
    return BaseStepTolerated();
}

// Finishes the recovery before the state is left. With an Idle controller it takes three steps
// from substate 0, each with a sleep of 50 ms in Go and 100 ms here, so at least 450 ms.
int ZWorkerStateError::Shutdown()
{
    linkreport::LogTimingPoint(kErrorClass, kErrShutdown, 0, this);
    while (GetSubState() != 3) {
        if (Go() != 0) {
            m_connectionDropped = false;
            return AddCascadedError(ZWORKERSTATEERROR_SHUTDOWN, this);
        }
        SleepMs(100);
    }
    // Cleared on the failing path as well, so that the next stay in this state begins with the
    // checks of the connection switched on.
    m_connectionDropped = false;
    if (Reset() != 0) return AddCascadedError(ZWORKERSTATEERROR_SHUTDOWN, this);
    return 0;
}

int ZWorkerStateError::AcceptTransitionFrom(ZWorkerState* current)
{
    return current->TransitionTo(this);
}

int ZWorkerStateError::TransitionTo(ZWorkerStateIdle*)
{
    linkreport::LogTimingPoint(kErrorClass, kErrToIdle, 0, this);
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATEERROR_TRANSITIONTO_IDLE, this);
    return 0;
}

// Skips Shutdown and its waits, since a controller about to be disconnected need not be brought to
// Idle first. A failed disconnect is logged and does not stop the change.
int ZWorkerStateError::TransitionTo(ZWorkerStateNotConnected*)
{
    linkreport::LogTimingPoint(kErrorClass, kErrToNotConnected, 0, this);
    if (Reset() != 0) return AddCascadedError(ZWORKERSTATEERROR_TRANSITIONTO_NOTCONNECTED, this);
    m_connectionDropped = false;
    if (GetPyloConnection()->DisconnectFromPylo() != 0) LogDismissedError(RootCode(), this);
    return 0;
}

// An error during the error state finishes the current recovery and resets it, so that the walk
// starts again from the beginning; failures are logged and 0 is returned.
int ZWorkerStateError::TransitionTo(ZWorkerStateError*)
{
    if (Shutdown() != 0) {
        LogDismissedError(ZWORKERSTATEERROR_SHUTDOWN, this);
        if (Reset() != 0) LogDismissedError(ZWORKERSTATEERROR_SHUTDOWN, this);
    }
    return 0;
}

// Refuses the change with a root error and leaves the substate and the connection as they are.
int ZWorkerStateError::TransitionTo(ZWorkerStateRunning*)
{
    return SetRootErrorFromMap(ZWORKERSTATEERROR_TRANSITIONTO_RUNNING, this);
}

// The array is static, so the span returned stays valid after the call. Each row must keep the
// number of the constant named in its text. The two rows marked true are the codes this code
// raises through SetRootErrorFromMap; codes added by AddCascadedError are marked false.
std::span<const ErrorText> WorkerGenericStateErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {170200, false, "ZWorkerStateError::Go() Error. \n\t (ZWORKERSTATEERROR_GO)"},
        {170201, false, "ZWorkerStateError::Shutdown() Error. \n\t (ZWORKERSTATEERROR_SHUTDOWN)"},
        {170202, false, "ZWorkerStateError::TransitionTo(Idle) Error. \n\t (ZWORKERSTATEERROR_TRANSITIONTO_IDLE)"},
        {170203, false, "ZWorkerStateError::TransitionTo(Notconnected) Error. \n\t (ZWORKERSTATEERROR_TRANSITIONTO_NOTCONNECTED)"},
        {170204, true, "ZWorkerStateError::TransitionTo(Running) Error. \n\t Cannot start measuring because there has been an error. (ZWORKERSTATEERROR_TRANSITIONTO_RUNNING)"},
        {170205, true, "ZWorkerStateError::Go() Error. \n\t Nonexistent substate. (ZWORKERSTATEERROR_GO_BADSUBSTATE)"},
        {170300, false, "ZWorkerStateIdle::Go() Error. \n\t (ZWORKERSTATEIDLE_GO)"},
        {170301, false, "ZWorkerStateIdle::TransitionTo(Running) Error. \n\t (ZWORKERSTATEIDLE_TRANSITIONTO_RUNNING)"},
        {170302, false, "ZWorkerStateIdle::TransitionTo(Idle) Error. \n\t (ZWORKERSTATEIDLE_TRANSITIONTO_IDLE)"},
        {170303, false, "ZWorkerStateIdle::Shutdown() Error. \n\t (ZWORKERSTATEIDLE_SHUTDOWN)"},
        {170305, false, "ZWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Initialised. (ZWORKERSTATEIDLE_GO_BADPYLOSTATE_INITIALISED)"},
        {170306, false, "ZWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Ready. (ZWORKERSTATEIDLE_GO_BADPYLOSTATE_READY)"},
        {170307, false, "ZWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Armed. (ZWORKERSTATEIDLE_GO_BADPYLOSTATE_ARMED)"},
        {170308, false, "ZWorkerStateIdle::Go() Error. \n\t Incorrect Pylo state for the current Vorn substate: Measuring. (ZWORKERSTATEIDLE_GO_BADPYLOSTATE_MEASURING)"},
        {170309, false, "ZWorkerStateIdle::Go() Error. \n\t Pylo has encountered an error. (ZWORKERSTATEIDLE_GO_BADPYLOSTATE_ERROR)"},
        {170310, false, "ZWorkerStateIdle::Go() Error. \n\t The connection with Pylo has been lost. (ZWORKERSTATEIDLE_GO_BADPYLOSTATE_UNKNOWN)"},
        {170311, false, "ZWorkerStateIdle::Go() Error. \n\t Nonexistent substate. (ZWORKERSTATEIDLE_GO_BADSUBSTATE)"},
        {170312, false, "ZWorkerStateIdle::TransitionTo(RunningPart1) Error. \n\t (ZWORKERSTATEIDLE_TRANSITIONTO_RUNNINGPART1)"},
        {170313, false, "ZWorkerStateIdle::TransitionTo(NotConnected) Error. \n\t (ZWORKERSTATEIDLE_TRANSITIONTO_NOTCONNECTED)"},
        {170400, false, "ZWorkerStateNotConnected::Go() Error. \n\t (ZWORKERSTATENOTCONNECTED_GO)"},
        {170401, false, "ZWorkerStateNotConnected::ConnectToPylo() Error. \n\t (ZWORKERSTATENOTCONNECTED_CONNECTTOPYLO)"},
        {170402, false, "ZWorkerStateNotConnected::TransitionTo(Idle) Error. \n\t (ZWORKERSTATENOTCONNECTED_TRANSITIONTO_IDLE)"},
        {170403, false, "ZWorkerStateNotConnected::Go() Error. \n\t Timeout waiting for result from Pylo. (ZWORKERSTATENOTCONNECTED_GO_TIMEOUT)"},
        {170404, false, "ZWorkerStateNotConnected::Go() Error. \n\t Timeout trying to get Pylo into Idle state. (ZWORKERSTATENOTCONNECTED_GO_PATIENCE)"},
        {170405, false, "ZWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Idle. (ZWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_IDLE)"},
        {170406, false, "ZWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Initialised. (ZWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_INITIALISED)"},
        {170407, false, "ZWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Ready. (ZWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_READY)"},
        {170408, false, "ZWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Armed. (ZWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_ARMED)"},
        {170409, false, "ZWorkerStateNotConnected::Go() Error. \n\t Pylo is in unexpected state: Measuring. (ZWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_MEASURING)"},
        {170410, false, "ZWorkerStateNotConnected::Go() Error. \n\t Pylo has encountered an error. (ZWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_ERROR)"},
        {170411, false, "ZWorkerStateNotConnected::Go() Error. \n\t The connection with Pylo has been lost. (ZWORKERSTATENOTCONNECTED_GO_BADPYLOSTATE_UNKNOWN)"},
        {170412, false, "ZWorkerStateNotConnected::Go() Error. \n\t Nonexistent substate. (ZWORKERSTATENOTCONNECTED_GO_BADSUBSTATE)"},
        {170413, false, "ZWorkerStateNotConnected::ConnectToPylo() Error. \n\t Current Vorn settings not available. (ZWORKERSTATENOTCONNECTED_CONNECTTOPYLO_NOSETTINGS)"},
        {170414, false, "ZWorkerStateNotConnected::OnResult() Error. \n\t Unexpected callback. (ZWORKERSTATENOTCONNECTED_ONRESULT_UNEXPECTED)"},
        {170415, false, "ZWorkerStateNotConnected::OnResultDocument() Error. \n\t Unexpected callback. (ZWORKERSTATENOTCONNECTED_ONRESULTDOCUMENT_UNEXPECTED)"},
        {170416, false, "ZWorkerStateNotConnected::TransitionTo(RunningPart2) Error. \n\t (ZWORKERSTATENOTCONNECTED_TRANSITIONTO_RUNNINGPART2)"},
        {170417, false, "ZWorkerStateNotConnected::TransitionTo(NotConnected) Error. \n\t (ZWORKERSTATENOTCONNECTED_TRANSITIONTO_NOTCONNECTED)"},
    };
    return kTexts;
}
