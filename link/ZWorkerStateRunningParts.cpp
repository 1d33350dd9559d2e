/*
 * Splits one measurement over three states that hand a running controller on. Part 1 sets it up,
 * arms and starts it, and its own steps never stop it again; part 2 takes a fresh handle on the
 * controller as it finds it and watches its level; part 3 takes another handle and walks the
 * controller down to Idle. No handle passes between the parts: each takes its own and releases it
 * in Reset. Each Shutdown calls the virtual Go in a loop until a final substate is reached, so a
 * derived Go decides how long leaving takes.
 */
#include "link/ZWorkerStateRunningParts.h"

#include <initializer_list>

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/ZSynchronousPyloConnection.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"

namespace {

// Each class number is the error code divided by 100: 170615 gives 1706, 170714 gives 1707 and
// 170815 gives 1708.
constexpr int kPart1Class = 1706;
constexpr int kPart2Class = 1707;
constexpr int kPart3Class = 1708;
constexpr int kPartsGoPoint = 1;
constexpr int kPartsShutdownPoint = 2;
constexpr int kPartsResetPoint = 7;

// Part 2 passes false for withReset because its Reset logs no timing point.
void RegisterRunningPartsNames(int classNumber, const char* name, bool withReset)
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(classNumber, name);
    logger->RegisterTimingPointName(classNumber, kPartsGoPoint, "Go()");
    logger->RegisterTimingPointName(classNumber, kPartsShutdownPoint, "Shutdown()");
    if (withReset) logger->RegisterTimingPointName(classNumber, kPartsResetPoint, "Reset()");
}

// The change to the error state always succeeds: a failed shutdown is logged
// and the state is reset instead.
template <class State>
int LeaveForError(State& state, int shutdownCode)
{
    // A Shutdown whose step failed has returned before its own Reset, so the Reset below is what
    // releases the handle and brings the substate back to 0.
    if (state.Shutdown() != 0) {
        LogDismissedError(shutdownCode, &state);
        if (state.Reset() != 0) LogDismissedError(shutdownCode, &state);
    }
    return 0;
}

}  // namespace

// ---- part 1 ---------------------------------------------------------------------------

ZWorkerStateRunningPart1::ZWorkerStateRunningPart1(ZWorker* owner, uint32_t shutdownCycleLength,
                                                   uint32_t targetLevel)
    : ZWorkerState(owner), m_shutdownCycleLength(shutdownCycleLength), m_targetLevel(targetLevel)
{
    RegisterRunningPartsNames(kPart1Class, "ZWorkerStateRunningPart1", true);
    linkreport::LogConstruction(kPart1Class, this);
}

ZWorkerStateRunningPart1::~ZWorkerStateRunningPart1()
{
    // Goes before the log entry and before the base part is destroyed, as in the other two parts.
    m_handle.reset();
    linkreport::LogDestruction(kPart1Class, this);
}

// Substate 1. Hands over CreateXml's text as it is, without the compressed form that
// ZWorkerStateRunning uses, and reports any state other than Idle with one common code. The
// controller's new level is not tested here; that is left to substate 4.
int ZWorkerStateRunningPart1::SetUp()
{
    if (PyloState() != kPyloIdle) return SetRootErrorFromMap(ZWORKERSTATERUNNINGPART1_MOVEON_BADPYLOSTATE, this);
    std::string xml;
    if (CreateXml(xml) != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_MOVEON, this);
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    std::string document;
    const int initialised = pylo->Initialise(xml, document);
    // Comes before the test of the result, so the document is kept when Initialise fails as well.
    SaveResultDocument(document);
    if (initialised != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_MOVEON, this);
    if (pylo->CreateMeasurementHandle(m_handle) != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_MOVEON, this);
    NextSubState();
    return 0;
}

// One substate per call, followed by the base step. Substates 2 and 3 need the handle that SetUp
// takes in substate 1.
int ZWorkerStateRunningPart1::MoveOn()
{
    switch (GetSubState()) {
    case 0: NextSubState(); break;
    case 1:
        if (const int result = SetUp(); result != 0) return result;
        break;
    case 2:
        // The target decides what is sent: level 2 sends nothing, level 3 arms, and level 4 arms
        // here and starts in the next substate. The substate advances in each case, so the walk
        // always leads to 4.
        if (m_targetLevel > kPyloReady && m_handle->InputArm() != 0) {
            return AddCascadedError(ZWORKERSTATERUNNINGPART1_MOVEON, this);
        }
        NextSubState();
        break;
    case 3:
        if (m_targetLevel > kPyloArmed && m_handle->InputStart() != 0) {
            return AddCascadedError(ZWORKERSTATERUNNINGPART1_MOVEON, this);
        }
        NextSubState();
        break;
    case 4:
    case 100:
        // Substate 100 is treated like 4: the controller must still be at its level, and nothing
        // is stopped. That is what lets part 2 take over a controller that is still measuring.
        // Neither substate advances here.
        if (!IsCommandAllowed(m_targetLevel)) {
            return SetRootErrorFromMap(ZWORKERSTATERUNNINGPART1_MOVEON_BADPYLOSTATE, this);
        }
        break;
    default: break;
    }
    if (ZWorkerState::Go() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_MOVEON, this);
    return 0;
}

// Runs the full base step, events and verification, but leaves the substate and the controller's
// level unchecked.
int ZWorkerStateRunningPart1::StayPut()
{
    if (ZWorkerState::Go() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_STAYPUT, this);
    return 0;
}

// With cycle length 1 the end is 99 + 1 = 100, which BeginShutdownCycle has already set, so no
// step is taken and only Reset follows. With length 2 the end is 101, and since MoveOn holds 100,
// the derived Go has to call NextSubState itself.
int ZWorkerStateRunningPart1::Shutdown()
{
    linkreport::LogTimingPoint(kPart1Class, kPartsShutdownPoint, 0, this);
    BeginShutdownCycle();
    while (GetSubState() != 0 && GetSubState() != 99 + m_shutdownCycleLength) {
        linkreport::LogTimingPoint(kPart1Class, kPartsGoPoint, 0, this);
        if (Go() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_SHUTDOWN, this);
        SleepMs(10);
    }
    if (Reset() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_SHUTDOWN, this);
    return 0;
}

// Gives up this state's handle and returns to substate 0; no stop, disarm or disable is sent from
// here.
int ZWorkerStateRunningPart1::Reset()
{
    linkreport::LogTimingPoint(kPart1Class, kPartsResetPoint, 0, this);
    m_handle.reset();
    return ZWorkerState::Reset();
}

// Part 1 is entered only from a state that overrides TransitionTo for it; ZWorkerStateRunning is
// one that does.
int ZWorkerStateRunningPart1::AcceptTransitionFrom(ZWorkerState* current)
{
    return current->TransitionTo(this);
}

int ZWorkerStateRunningPart1::TransitionTo(ZWorkerStateError*)
{
    return LeaveForError(*this, ZWORKERSTATERUNNINGPART1_SHUTDOWN);
}

int ZWorkerStateRunningPart1::TransitionTo(ZWorkerStateIdle*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_TRANSITIONTO_IDLE, this);
    return 0;
}

// On success the handle has been released, and part 2 takes its own in its substate 1.
int ZWorkerStateRunningPart1::TransitionTo(ZWorkerStateRunningPart2*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART1_TRANSITIONTO_RUNNINGPART2, this);
    return 0;
}

// ---- part 2 ---------------------------------------------------------------------------

ZWorkerStateRunningPart2::ZWorkerStateRunningPart2(ZWorker* owner, uint32_t shutdownCycleLength,
                                                   uint32_t requiredLevel)
    : ZWorkerState(owner), m_shutdownCycleLength(shutdownCycleLength), m_requiredLevel(requiredLevel)
{
    RegisterRunningPartsNames(kPart2Class, "ZWorkerStateRunningPart2", false);
    linkreport::LogConstruction(kPart2Class, this);
}

ZWorkerStateRunningPart2::~ZWorkerStateRunningPart2()
{
    m_handle.reset();
    linkreport::LogDestruction(kPart2Class, this);
}

// Needs no set-up text, since the controller is expected to be running already. Substate 1 checks
// the level and takes the handle, and from 2 on each call only checks the level again. For
// required level 3 the controller may be Armed or Measuring; Idle, Ready, Error and Unknown fail.
int ZWorkerStateRunningPart2::Go()
{
    switch (GetSubState()) {
    case 0: NextSubState(); break;
    case 1: {
        if (!IsCommandAllowed(m_requiredLevel)) {
            return SetRootErrorFromMap(ZWORKERSTATERUNNINGPART2_GO_BADPYLOSTATE, this);
        }
        if (GetPyloConnection()->CreateMeasurementHandle(m_handle) != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART2_GO, this);
        NextSubState();
        break;
    }
    // Covers the shutdown substates from 100 as well, so the level is still demanded while the
    // state is being left. The substate is not advanced.
    default:
        if (!IsCommandAllowed(m_requiredLevel)) {
            return SetRootErrorFromMap(ZWORKERSTATERUNNINGPART2_GO_BADPYLOSTATE, this);
        }
        break;
    }
    if (ZWorkerState::Go() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART2_GO, this);
    return 0;
}

// As in part 1, length 1 ends at 100 without a step. Go holds any substate from 2 upwards, so a
// longer cycle needs an override that advances.
int ZWorkerStateRunningPart2::Shutdown()
{
    linkreport::LogTimingPoint(kPart2Class, kPartsShutdownPoint, 0, this);
    BeginShutdownCycle();
    while (GetSubState() != 0 && GetSubState() != 99 + m_shutdownCycleLength) {
        linkreport::LogTimingPoint(kPart2Class, kPartsGoPoint, 0, this);
        if (Go() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART2_SHUTDOWN, this);
        SleepMs(10);
    }
    if (Reset() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART2_SHUTDOWN, this);
    return 0;
}

int ZWorkerStateRunningPart2::Reset()
{
    m_handle.reset();
    return ZWorkerState::Reset();
}

int ZWorkerStateRunningPart2::AcceptTransitionFrom(ZWorkerState* current)
{
    return current->TransitionTo(this);
}

int ZWorkerStateRunningPart2::TransitionTo(ZWorkerStateError*)
{
    return LeaveForError(*this, ZWORKERSTATERUNNINGPART2_SHUTDOWN);
}

// Of the three parts only this one can be left for NotConnected. The controller is sent no stop,
// so it may be measuring still.
int ZWorkerStateRunningPart2::TransitionTo(ZWorkerStateNotConnected*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART2_TRANSITIONTO_NOTCONNECTED, this);
    return 0;
}

// Shutdown releases this handle but does not touch the controller's level, which part 3 then reads
// to see what there is to stop.
int ZWorkerStateRunningPart2::TransitionTo(ZWorkerStateRunningPart3*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART2_TRANSITIONTO_RUNNINGPART3, this);
    return 0;
}

// ---- part 3 ---------------------------------------------------------------------------

ZWorkerStateRunningPart3::ZWorkerStateRunningPart3(ZWorker* owner, uint32_t finalSubState, uint32_t requiredLevel)
    : ZWorkerState(owner), m_finalSubState(finalSubState), m_requiredLevel(requiredLevel)
{
    RegisterRunningPartsNames(kPart3Class, "ZWorkerStateRunningPart3", true);
    linkreport::LogConstruction(kPart3Class, this);
}

ZWorkerStateRunningPart3::~ZWorkerStateRunningPart3()
{
    m_handle.reset();
    linkreport::LogDestruction(kPart3Class, this);
}

// One substate of the walk down; 0 when the base step follows.
int ZWorkerStateRunningPart3::Step()
{
    // Read once, so that the choices below rest on a single reading; only the level check in
    // substate 1 asks the controller again.
    const uint32_t state = PyloState();
    switch (GetSubState()) {
    case 0: break;
    case 1: {
        if (!IsCommandAllowed(m_requiredLevel)) {
            return SetRootErrorFromMap(ZWORKERSTATERUNNINGPART3_MOVEON_BADPYLOSTATE, this);
        }
        // An Idle controller has no measurement to take a handle on. The walk goes on without one,
        // and the later substates then find nothing to stop, disarm or disable.
        if (state != kPyloIdle) {
            if (GetPyloConnection()->CreateMeasurementHandle(m_handle) != 0) {
                return SetRootErrorFromMap(ZWORKERSTATERUNNINGPART3_MOVEON_NOHANDLE, this);
            }
        }
        break;
    }
    case 2:
    case 3: {
        const bool stop = GetSubState() == 2;
        // Stopping applies only to Measuring and disarming only to Armed; in any other state the
        // substate passes without a request. A controller found Armed is skipped in substate 2,
        // disarmed in 3 and, once Ready, disabled in 4.
        if (state != (stop ? kPyloMeasuring : kPyloArmed)) break;
        // A controller found Idle at the first step left no handle; one that
        // got going since is not stopped through a missing handle.
        if (m_handle == nullptr) return SetRootErrorFromMap(ZWORKERSTATERUNNINGPART3_MOVEON_NOHANDLE, this);
        if ((stop ? m_handle->InputStop() : m_handle->InputDisarm()) != 0) {
            return AddCascadedError(ZWORKERSTATERUNNINGPART3_MOVEON, this);
        }
        break;
    }
    case 4:
        // Disable is sent only from Ready or Initialised. A controller in another state passes
        // through, and MoveOn reports it in substate 5 unless it is Idle.
        if ((state == kPyloReady || state == kPyloInitialised) && GetPyloConnection()->Disable() != 0) {
            return AddCascadedError(ZWORKERSTATERUNNINGPART3_MOVEON, this);
        }
        break;
    default: return 0;
    }
    // Reached by done and skipped substates alike; a failure has returned before, so the next call
    // tries the same substate again.
    NextSubState();
    return 0;
}

// Substates 0 to 4 go through Step, and 5 is the resting place, where the controller has to stay
// Idle. Arriving at 5 and checking it happen in different calls, because the substate is read
// before Step runs. Beyond 5 only the base step is left, so further substates belong to the
// derived Go.
int ZWorkerStateRunningPart3::MoveOn()
{
    const uint32_t subState = GetSubState();
    if (subState == 5) {
        if (PyloState() != kPyloIdle) return SetRootErrorFromMap(ZWORKERSTATERUNNINGPART3_MOVEON_BADPYLOSTATE, this);
    } else if (subState < 5) {
        if (const int result = Step(); result != 0) return result;
    }
    if (ZWorkerState::Go() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART3_MOVEON, this);
    return 0;
}

int ZWorkerStateRunningPart3::StayPut()
{
    if (ZWorkerState::Go() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART3_STAYPUT, this);
    return 0;
}

// Does not jump to 100 as the other parts do: the ordinary walk is itself the shutdown, so it is
// carried on from where it stands. With final substate 5 and the walk at 2, the loop still stops,
// disarms and disables; left at 0, it takes all five steps.
int ZWorkerStateRunningPart3::Shutdown()
{
    linkreport::LogTimingPoint(kPart3Class, kPartsShutdownPoint, 0, this);
    // The match is exact, so the final substate must lie ahead and be reachable. MoveOn gets no
    // further than 5, and a higher value needs a Go that advances past it.
    while (GetSubState() != m_finalSubState) {
        linkreport::LogTimingPoint(kPart3Class, kPartsGoPoint, 0, this);
        if (Go() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART3_SHUTDOWN, this);
        SleepMs(10);
    }
    if (Reset() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART3_SHUTDOWN, this);
    return 0;
}

// The substate goes back to 0, so the state can be entered again and takes a new handle then.
int ZWorkerStateRunningPart3::Reset()
{
    linkreport::LogTimingPoint(kPart3Class, kPartsResetPoint, 0, this);
    m_handle.reset();
    return ZWorkerState::Reset();
}

int ZWorkerStateRunningPart3::AcceptTransitionFrom(ZWorkerState* current)
{
    return current->TransitionTo(this);
}

// If the walk down fails, the controller stays at whatever level it had reached, and only this
// state's own side is reset.
int ZWorkerStateRunningPart3::TransitionTo(ZWorkerStateError*)
{
    return LeaveForError(*this, ZWORKERSTATERUNNINGPART3_SHUTDOWN);
}

int ZWorkerStateRunningPart3::TransitionTo(ZWorkerStateIdle*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART3_TRANSITIONTO_IDLE, this);
    return 0;
}

// The next state's SetUp insists on an Idle controller, so the walk down has to be finished before
// this change is granted.
int ZWorkerStateRunningPart3::TransitionTo(ZWorkerStateRunning*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNINGPART3_TRANSITIONTO_RUNNING, this);
    return 0;
}

// One table for the three classes, grouped by code: 1706xx for part 1, 1707xx for part 2 and
// 1708xx for part 3. The flag again tells root errors from cascaded ones; 170812 is a root error
// although a failed call leads to it, since Step raises it with SetRootErrorFromMap.
std::span<const ErrorText> WorkerRunningPartErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {170600, false, "ZWorkerStateRunningPart1::MoveOn() Error. \n\t (ZWORKERSTATERUNNINGPART1_MOVEON)"},
        {170601, false, "ZWorkerStateRunningPart1::StayPut() Error. \n\t (ZWORKERSTATERUNNINGPART1_STAYPUT)"},
        {170602, false, "ZWorkerStateRunningPart1::Shutdown() Error. \n\t (ZWORKERSTATERUNNINGPART1_SHUTDOWN)"},
        {170603, false, "ZWorkerStateRunningPart1::Transitionto(Idle) Error. \n\t (ZWORKERSTATERUNNINGPART1_TRANSITIONTO_IDLE)"},
        {170604, false, "ZWorkerStateRunningPart1::Transitionto(RunningPart2) Error. \n\t (ZWORKERSTATERUNNINGPART1_TRANSITIONTO_RUNNINGPART2)"},
        {170612, true, "ZWorkerStateRunningPart1::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. \n\t (ZWORKERSTATERUNNINGPART1_MOVEON_NOHANDLE)"},
        {170613, true, "ZWorkerStateRunningPart1::Go() Error. \n\t Timeout waiting for result from Pylo. \n\t (ZWORKERSTATERUNNINGPART1_MOVEON_TIMEOUT)"},
        {170614, true, "ZWorkerStateRunningPart1::Go() Error. \n\t Nonexistent substate. \n\t (ZWORKERSTATERUNNINGPART1_MOVEON_BADSUBSTATE)"},
        {170615, true, "ZWorkerStateRunningPart1::Go() Error. \n\t Pylo is in unexpected state. \n\t (ZWORKERSTATERUNNINGPART1_MOVEON_BADPYLOSTATE)"},
        {170700, false, "ZWorkerStateRunningPart2::Go() Error. \n\t (ZWORKERSTATERUNNINGPART2_GO)"},
        {170701, false, "ZWorkerStateRunningPart2::Shutdown() Error. \n\t (ZWORKERSTATERUNNINGPART2_SHUTDOWN)"},
        {170702, false, "ZWorkerStateRunningPart2::TransitionTo(Idle) Error. \n\t (ZWORKERSTATERUNNINGPART2_TRANSITIONTO_IDLE)"},
        {170703, false, "ZWorkerStateRunningPart2::TransitionTo(NotConnected) Error. \n\t (ZWORKERSTATERUNNINGPART2_TRANSITIONTO_NOTCONNECTED)"},
        {170704, false, "ZWorkerStateRunningPart2::TransitionTo(RunningPart3) Error. \n\t (ZWORKERSTATERUNNINGPART2_TRANSITIONTO_RUNNINGPART3)"},
        {170711, true, "ZWorkerStateRunningPart2::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. \n\t (ZWORKERSTATERUNNINGPART2_GO_NOHANDLE)"},
        {170712, true, "ZWorkerStateRunningPart2::Go() Error. \n\t Timeout waiting for result from Pylo. \n\t (ZWORKERSTATERUNNINGPART2_GO_TIMEOUT)"},
        {170713, true, "ZWorkerStateRunningPart2::Go() Error. \n\t Nonexistent substate. \n\t (ZWORKERSTATERUNNINGPART2_GO_BADSUBSTATE)"},
        {170714, true, "ZWorkerStateRunningPart2::Go() Error. \n\t Pylo is in unexpected state. \n\t (ZWORKERSTATERUNNINGPART2_GO_BADPYLOSTATE)"},
        {170800, false, "ZWorkerStateRunningPart3::MoveOn() Error. \n\t (ZWORKERSTATERUNNINGPART3_MOVEON)"},
        {170801, false, "ZWorkerStateRunningPart3::StayPut() Error. \n\t (ZWORKERSTATERUNNINGPART3_STAYPUT)"},
        {170802, false, "ZWorkerStateRunningPart3::Shutdown() Error. \n\t (ZWORKERSTATERUNNINGPART3_SHUTDOWN)"},
        {170803, false, "ZWorkerStateRunningPart3::TransitionTo(Idle) Error. \n\t (ZWORKERSTATERUNNINGPART3_TRANSITIONTO_IDLE)"},
        {170804, false, "ZWorkerStateRunningPart3::TransitionTo(Running) Error. \n\t (ZWORKERSTATERUNNINGPART3_TRANSITIONTO_RUNNING)"},
        {170812, true, "ZWorkerStateRunningPart3::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. \n\t (ZWORKERSTATERUNNINGPART3_MOVEON_NOHANDLE)"},
        {170813, true, "ZWorkerStateRunningPart3::Go() Error. \n\t Timeout waiting for result from Pylo. \n\t (ZWORKERSTATERUNNINGPART3_MOVEON_TIMEOUT)"},
        {170814, true, "ZWorkerStateRunningPart3::Go() Error. \n\t Nonexistent substate. \n\t (ZWORKERSTATERUNNINGPART3_MOVEON_BADSUBSTATE)"},
        {170815, true, "ZWorkerStateRunningPart3::Go() Error. \n\t Pylo is in unexpected state. \n\t (ZWORKERSTATERUNNINGPART3_MOVEON_BADPYLOSTATE)"},
    };
    return kTexts;
}
