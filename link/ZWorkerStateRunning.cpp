/*
 * Walks a controller from Idle up to a target level and back down again, one substate for each
 * MoveOn. Substates 1 to 3 set up, arm and start; 4 keeps checking the level; 100 to 102 stop,
 * disarm and disable. The measurement handle ties the two halves together: SetUp takes it, the
 * arm, start, stop and disarm steps act through it, and Reset releases it. Shutdown drives the
 * downward half in a blocking loop through the derived class's Go, and the permitted changes of
 * state are built on Shutdown.
 */
#include "link/ZWorkerStateRunning.h"

#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/PyloWireFields.h"
#include "link/ZSynchronousPyloConnection.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"

namespace {

// The error codes of this class are this number times 100 plus an offset, so 170517 / 100 gives
// 1705 again.
constexpr int kRunningStateClass = 1705;
constexpr int kRunningGoPoint = 1;
constexpr int kRunningShutdownPoint = 2;
constexpr int kRunningResetPoint = 7;

// The root error for a controller found in a state that a step cannot use.
int BadStateCode(uint32_t state)
{
    switch (state) {
    case kPyloInitialised: return ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_INITIALISED;
    case kPyloReady: return ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_READY;
    case kPyloArmed: return ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_ARMED;
    case kPyloMeasuring: return ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_RUNNING;
    case kPyloError: return ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_ERROR;
    default: return ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_UNKNOWN;
    }
}

}  // namespace

// The cycle length sets where Shutdown ends, at substate 99 + length. Length 4 ends at 103, after
// the stop, disarm and disable steps; length 1 ends at 100, before any of them.
ZWorkerStateRunning::ZWorkerStateRunning(ZWorker* owner, uint32_t shutdownCycleLength, uint32_t targetLevel)
    : ZWorkerState(owner), m_shutdownCycleLength(shutdownCycleLength), m_targetLevel(targetLevel)
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kRunningStateClass, "ZWorkerStateRunning");
    logger->RegisterTimingPointName(kRunningStateClass, kRunningGoPoint, "Go()");
    logger->RegisterTimingPointName(kRunningStateClass, kRunningShutdownPoint, "Shutdown()");
    logger->RegisterTimingPointName(kRunningStateClass, kRunningResetPoint, "Reset()");
    linkreport::LogConstruction(kRunningStateClass, this);
}

ZWorkerStateRunning::~ZWorkerStateRunning()
{
    // Released by hand so that the handle is gone before the destruction is logged and before the
    // base part is destroyed.
    m_handle.reset();
    linkreport::LogDestruction(kRunningStateClass, this);
}

int ZWorkerStateRunning::CreateCompressedSetup(PyloCompressedText& setup)
{
    std::string xml;
    if (const int created = CreateXml(xml); created != 0) return created;
    BestEffort(setup.CompressBlock(xml));   // a failure stays in setup.status; the request reports it
    return 0;
}

// Substate 1. The controller must be Idle, and the substate moves on only when the set-up was
// accepted, the handle taken and the controller found at Ready or above.
int ZWorkerStateRunning::SetUp()
{
    const uint32_t state = PyloState();
    if (state != kPyloIdle) return SetRootErrorFromMap(BadStateCode(state), this);
    PyloCompressedText setup;
    if (CreateCompressedSetup(setup) != 0) return AddCascadedError(ZWORKERSTATERUNNING_MOVEON, this);
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    std::string document;
    const int initialised = pylo->Initialise(setup, document);
    // Saved before the result is tested, so that the document of a failed Initialise is kept too.
    SaveResultDocument(document);
    if (initialised != 0) return AddCascadedError(ZWORKERSTATERUNNING_MOVEON, this);
    if (pylo->CreateMeasurementHandle(m_handle) != 0) return AddCascadedError(ZWORKERSTATERUNNING_MOVEON, this);
    if (!IsCommandAllowed(kPyloReady)) return SetRootErrorFromMap(ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE, this);
    NextSubState();
    return 0;
}

// Arm or start: skipped below the target level, else the action and a check
// that the controller got there.
int ZWorkerStateRunning::Step(int (ZMeasurementHandle::*action)(), uint32_t level, uint32_t)
{
    // With target 2 both arming and starting are skipped, with target 3 only starting. The
    // substate advances all the same, so every target level ends in substate 4.
    if (m_targetLevel < level) {
        NextSubState();
        return 0;
    }
    if (m_handle == nullptr) return SetRootErrorFromMap(ZWORKERSTATERUNNING_MOVEON_NOHANDLE, this);
    // The handle is dereferenced first because unique_ptr has no ->* operator.
    if (((*m_handle).*action)() != 0) return AddCascadedError(ZWORKERSTATERUNNING_MOVEON, this);
    // The state is asked for anew after the action. After arming, 3 or 4 will do; after starting,
    // only 4.
    if (!IsCommandAllowed(level)) return SetRootErrorFromMap(ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE, this);
    NextSubState();
    return 0;
}

// Substate 100. A controller at Armed or below has nothing to stop, so a walk broken off early
// passes straight through; Error and Unknown fail with their own codes.
int ZWorkerStateRunning::StopStep()
{
    const uint32_t state = PyloState();
    if (state <= kPyloArmed) {
        NextSubState();
        return 0;
    }
    if (state != kPyloMeasuring) return SetRootErrorFromMap(BadStateCode(state), this);
    if (m_handle == nullptr) return SetRootErrorFromMap(ZWORKERSTATERUNNING_MOVEON_NOHANDLE, this);
    if (m_handle->InputStop() != 0) return AddCascadedError(ZWORKERSTATERUNNING_MOVEON, this);
    NextSubState();
    return 0;
}

// Substate 101. It also shows whether the stop took effect: a controller still Measuring here
// fails with 170507.
int ZWorkerStateRunning::DisarmStep()
{
    const uint32_t state = PyloState();
    if (state <= kPyloReady) {
        NextSubState();
        return 0;
    }
    if (state != kPyloArmed) return SetRootErrorFromMap(BadStateCode(state), this);
    if (m_handle == nullptr) return SetRootErrorFromMap(ZWORKERSTATERUNNING_MOVEON_NOHANDLE, this);
    if (m_handle->InputDisarm() != 0) return AddCascadedError(ZWORKERSTATERUNNING_MOVEON, this);
    NextSubState();
    return 0;
}

// Substate 102. Anything above Ready is refused, so the stop and disarm steps must have done their
// work before. Disable is sent for an Idle controller as well.
int ZWorkerStateRunning::DisableStep()
{
    const uint32_t state = PyloState();
    if (state > kPyloReady) return SetRootErrorFromMap(BadStateCode(state), this);
    if (GetPyloConnection()->Disable() != 0) return AddCascadedError(ZWORKERSTATERUNNING_MOVEON, this);
    NextSubState();
    return 0;
}

// Takes at most one substate per call and then runs the base step, so events are still handled
// during the start and the shutdown. A failed substate returns at once and is not advanced.
int ZWorkerStateRunning::MoveOn()
{
    int result = 0;
    switch (GetSubState()) {
    case 0: NextSubState(); break;
    case 1: result = SetUp(); break;
    case 2: result = Step(&ZMeasurementHandle::InputArm, kPyloArmed, 0); break;
    case 3: result = Step(&ZMeasurementHandle::InputStart, kPyloMeasuring, 0); break;
    case 4:
        // Substate 4 does not advance; it is held until Shutdown or Reset moves the state out of
        // it.
        if (!IsCommandAllowed(m_targetLevel)) {
            return SetRootErrorFromMap(ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE, this);
        }
        break;
    case 100: result = StopStep(); break;
    case 101: result = DisarmStep(); break;
    case 102: result = DisableStep(); break;
    default: break;
    }
    if (result != 0) return result;
    // The qualified name is needed: a plain Go() would call the derived override, which itself
    // calls MoveOn.
    if (ZWorkerState::Go() != 0) return AddCascadedError(ZWORKERSTATERUNNING_MOVEON, this);
    return 0;
}

// Handles events only; unlike MoveOn it neither checks the controller's level nor verifies the
// connection.
int ZWorkerStateRunning::StayPut()
{
    if (GetPyloConnection()->HandleEvents() != 0) return AddCascadedError(ZWORKERSTATERUNNING_STAYPUT, this);
    return 0;
}

// Blocks until the cycle is over, pausing 10 ms after each step. MoveOn advances no further than
// 103, so a cycle length above 4 needs a Go that advances by itself.
int ZWorkerStateRunning::Shutdown()
{
    linkreport::LogTimingPoint(kRunningStateClass, kRunningShutdownPoint, 0, this);
    BeginShutdownCycle();
    // Substate 0 also ends the loop, for the case that a step has reset the state.
    while (GetSubState() != 0 && GetSubState() != 99 + m_shutdownCycleLength) {
        linkreport::LogTimingPoint(kRunningStateClass, kRunningGoPoint, 0, this);
        // A failed step returns before Reset, so the handle and the current substate remain. The
        // change to the error state makes up for that with a Reset of its own.
        if (Go() != 0) return AddCascadedError(ZWORKERSTATERUNNING_SHUTDOWN, this);
        SleepMs(10);
    }
    if (Reset() != 0) return AddCascadedError(ZWORKERSTATERUNNING_SHUTDOWN, this);
    return 0;
}

int ZWorkerStateRunning::Reset()
{
    linkreport::LogTimingPoint(kRunningStateClass, kRunningResetPoint, 0, this);
    m_handle.reset();
    return ZWorkerState::Reset();
}

// In this body the pointer has type ZWorkerStateRunning, so a derived state that does not override
// this is judged as a plain running state.
int ZWorkerStateRunning::AcceptTransitionFrom(ZWorkerState* current)
{
    return current->TransitionTo(this);
}

// Returns 0 in every case, so that a failing controller cannot keep the worker out of the error
// state. Errors on the way are logged and dismissed.
int ZWorkerStateRunning::TransitionTo(ZWorkerStateError*)
{
    if (Shutdown() != 0) {
        LogDismissedError(ZWORKERSTATERUNNING_SHUTDOWN, this);
        if (Reset() != 0) LogDismissedError(ZWORKERSTATERUNNING_SHUTDOWN, this);
    }
    return 0;
}

int ZWorkerStateRunning::TransitionTo(ZWorkerStateIdle*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNING_TRANSITIONTO_IDLE, this);
    return 0;
}

// Even a change between two running states goes through the whole shutdown, because SetUp of the
// next one accepts only an Idle controller.
int ZWorkerStateRunning::TransitionTo(ZWorkerStateRunning*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNING_TRANSITIONTO_IDLE, this);
    return 0;
}

int ZWorkerStateRunning::TransitionTo(ZWorkerStateRunningPart1*)
{
    if (Shutdown() != 0) return AddCascadedError(ZWORKERSTATERUNNING_TRANSITIONTO_RUNNINGPART1, this);
    return 0;
}

// Works between SetUp and Reset, while the handle exists. An error from the handle is returned as
// it is, with no code of this class added.
int ZWorkerStateRunning::EmitMessage(const std::string& message)
{
    if (m_handle == nullptr) return SetRootErrorFromMap(ZWORKERSTATERUNNING_EMITMESSAGE_NOHANDLE, this);
    return m_handle->EmitMessage(message);
}

// True marks the codes raised as root errors and false those added on top of another error, so the
// flag must agree with how the code is raised above.
std::span<const ErrorText> WorkerRunningErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {170500, false, "ZWorkerStateRunning::MoveOn() Error. \n\t (ZWORKERSTATERUNNING_MOVEON)"},
        {170501, false, "ZWorkerStateRunning::StayPut() Error. \n\t (ZWORKERSTATERUNNING_STAYPUT)"},
        {170502, false, "ZWorkerStateRunning::Shutdown() Error. \n\t (ZWORKERSTATERUNNING_SHUTDOWN)"},
        {170503, true, "ZWorkerStateRunning::Go() Error. \n\t Pylo is in unexpected state: Idle. \n\t (ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_IDLE)"},
        {170504, true, "ZWorkerStateRunning::Go() Error. \n\t Pylo is in unexpected state: Initialised. \n\t (ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_INITIALISED)"},
        {170505, true, "ZWorkerStateRunning::Go() Error. \n\t Pylo is in unexpected state: Ready. \n\t (ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_READY)"},
        {170506, true, "ZWorkerStateRunning::Go() Error. \n\t Pylo is in unexpected state: Armed. \n\t (ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_ARMED)"},
        {170507, true, "ZWorkerStateRunning::Go() Error. \n\t Pylo is in unexpected state: Measuring. \n\t (ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_RUNNING)"},
        {170508, true, "ZWorkerStateRunning::Go() Error. \n\t Pylo has encountered an error. \n\t (ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_ERROR)"},
        {170509, true, "ZWorkerStateRunning::Go() Error. \n\t The connection with Pylo has been lost. \n\t (ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE_UNKNOWN)"},
        {170510, true, "ZWorkerStateRunning::Go() Error. \n\t Pylo not Idle and we do not have a measurement handle. \n\t (ZWORKERSTATERUNNING_MOVEON_NOHANDLE)"},
        {170511, true, "ZWorkerStateRunning::Go() Error. \n\t Timeout waiting for result from Pylo. \n\t (ZWORKERSTATERUNNING_MOVEON_TIMEOUT)"},
        {170512, true, "ZWorkerStateRunning::Go() Error. \n\t Nonexistent substate. \n\t (ZWORKERSTATERUNNING_MOVEON_BADSUBSTATE)"},
        {170513, true, "ZWorkerStateRunning::HandleHardwareAlarmEvent() Error. \n\t Probe LED ${LED_NBR} current low. \n\t (ZWORKERSTATERUNNING_HANDLEHARDWAREALARMEVENT_LEDCURRENTLOW)"},
        {170514, false, "ZWorkerStateRunning::TransitionTo(IDLE) Error. \n\t (ZWORKERSTATERUNNING_TRANSITIONTO_IDLE)"},
        {170515, false, "ZWorkerStateRunning::TransitionTo(RunningPart1) Error. \n\t (ZWORKERSTATERUNNING_TRANSITIONTO_RUNNINGPART1)"},
        {170516, true, "ZWorkerStateRunning::EmitMessage() Error. \n\t No measurement handle available to emit the message. \n\t (ZWORKERSTATERUNNING_EMITMESSAGE_NOHANDLE)"},
        {170517, true, "ZWorkerStateRunning::Go() Error. \n\t (ZWORKERSTATERUNNING_MOVEON_BADPYLOSTATE)"},
    };
    return kTexts;
}
