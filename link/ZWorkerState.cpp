/*
 * Holds what the worker's states have in common: a substate counter, the periodic step that serves
 * the connection, and a refusal for each change of state that a derived class does not override.
 * The connection, the clock and the pauses all come from the owner, which must therefore be usable
 * as soon as a state is constructed. Failures travel upwards as non-zero results, and a caller
 * adds its own code on top of the one that caused it.
 */
#include "link/ZWorkerState.h"

#include <cstdint>
#include <sstream>
#include <utility>

#include "core/LeadingNumber.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "link/ZCoreEvent.h"
#include "link/ZWorker.h"
#include "link/internal/LinkErrorTexts.h"
#include "link/internal/LinkReport.h"

namespace {

constexpr int kWorkerStateClass = 1701;
// Go compares with <=, so a check is not yet due at 1000 ms but is at 1001 ms.
constexpr int64_t kVerifyPeriodMs = 1000;

// Runs for each state constructed, so the same names are registered again each time. The numbers
// must match the substate values in the header, because NextSubState and BeginShutdownCycle log
// bare numbers.
void RegisterWorkerStateNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kWorkerStateClass, "ZWorkerState");
    const std::pair<int, const char*> names[] = {
        {0, "SUBSTATE_MANDATORY_EMPTY_BASE_STATE"}, {1, "SUBSTATE_IDLE"}, {2, "SUBSTATE_READY"},
        {3, "SUBSTATE_ARMED"}, {4, "SUBSTATE_MEASURING"}, {100, "ZWORKERSTATE_SHUTDOWNCYCLE"},
        {101, "ZWORKERSTATE_SHUTDOWNCYCLE+1"}, {102, "ZWORKERSTATE_SHUTDOWNCYCLE+2"},
        {103, "ZWORKERSTATE_SHUTDOWNCYCLE+3"},
    };
    for (const auto& [number, name] : names) logger->RegisterStateName(kWorkerStateClass, number, name);
}

}  // namespace

ZWorkerState::ZWorkerState(ZWorker* owner) : m_owner(owner)
{
    RegisterWorkerStateNames();
    linkreport::LogConstruction(kWorkerStateClass, this);
    // The period starts here, so the first verification comes more than a second after
    // construction and not in the first Go.
    m_watchStart = m_owner->GetClock().Now();
}

ZWorkerState::~ZWorkerState()
{
    linkreport::LogDestruction(kWorkerStateClass, this);
}

// Derived states call this by its qualified name at the end of their own step. Events are handled
// on each call; a failure there ends the step before any verification.
int ZWorkerState::Go()
{
    ZSynchronousPyloConnection* pylo = GetPyloConnection();
    if (pylo->HandleEvents() != 0) return AddCascadedError(ZWORKERSTATE_GO, this);
    const Clock& clock = m_owner->GetClock();
    if (clock.ElapsedMs(m_watchStart) <= kVerifyPeriodMs) return 0;
    // Restarted before the check, so a verification that fails is also not repeated until the next
    // period is over.
    m_watchStart = clock.Now();
    if (pylo->VerifyConnection() != 0) return AddCascadedError(ZWORKERSTATE_GO, this);
    return 0;
}

// A level up to Measuring is a minimum: level 2 accepts the controller states 2, 3 and 4 but
// refuses 1, and also 5 and 6, which are numerically higher but mean error and unknown. Levels 5
// and 6 need an exact match, and a higher level is refused.
bool ZWorkerState::IsCommandAllowed(uint32_t level)
{
    const uint32_t state = PyloState();
    if (level <= kPyloMeasuring) return state >= level && state <= kPyloMeasuring;
    if (level == kPyloError || level == kPyloUnknown) return state == level;
    return false;
}

// The unnamed argument serves only to pick the overload. A refusal leaves the substate and the
// connection as they were.
int ZWorkerState::TransitionTo(ZWorkerStateRunningPart3*)
{
    return SetRootErrorFromMap(ZWORKERSTATE_TRANSITIONTO_RUNNINGPART3_ILLEGAL, this);
}

int ZWorkerState::TransitionTo(ZWorkerStateRunningPart2*)
{
    return SetRootErrorFromMap(ZWORKERSTATE_TRANSITIONTO_RUNNINGPART2_ILLEGAL, this);
}

int ZWorkerState::TransitionTo(ZWorkerStateRunningPart1*)
{
    return SetRootErrorFromMap(ZWORKERSTATE_TRANSITIONTO_RUNNINGPART1_ILLEGAL, this);
}

int ZWorkerState::TransitionTo(ZWorkerStateRunning*)
{
    return SetRootErrorFromMap(ZWORKERSTATE_TRANSITIONTO_RUNNING_ILLEGAL, this);
}

int ZWorkerState::TransitionTo(ZWorkerStateError*)
{
    return SetRootErrorFromMap(ZWORKERSTATE_TRANSITIONTO_ERROR_ILLEGAL, this);
}

int ZWorkerState::TransitionTo(ZWorkerStateNotConnected*)
{
    return SetRootErrorFromMap(ZWORKERSTATE_TRANSITIONTO_NOTCONNECTED_ILLEGAL, this);
}

int ZWorkerState::TransitionTo(ZWorkerStateIdle*)
{
    return SetRootErrorFromMap(ZWORKERSTATE_TRANSITIONTO_IDLE_ILLEGAL, this);
}

// Derived states release their measurement handle first and then call this. The verification
// period runs on.
int ZWorkerState::Reset()
{
    m_subState = 0;
    return 0;
}

void ZWorkerState::NextSubState()
{
    ++m_subState;
    linkreport::LogStateChange(kWorkerStateClass, static_cast<int>(m_subState), this);
}

// Jumps to 100 from whatever substate the walk had reached, so a state can be left halfway through
// its start.
void ZWorkerState::BeginShutdownCycle()
{
    m_subState = ZWORKERSTATE_SHUTDOWNCYCLE;
    linkreport::LogStateChange(kWorkerStateClass, static_cast<int>(m_subState), this);
}

ZSynchronousPyloConnection* ZWorkerState::GetPyloConnection()
{
    return m_owner->GetPyloConnection();
}

void ZWorkerState::QueueStateChange(uint32_t state)
{
    m_owner->QueueStateChange(state);
}

uint32_t ZWorkerState::PyloState()
{
    return GetPyloConnection()->GetPyloState();
}

void ZWorkerState::SleepMs(uint32_t milliseconds)
{
    m_owner->PauseBetweenSteps(milliseconds);
}

// Returns 0 for a null event. Otherwise the codes are read back from this thread's error handler
// as a list separated by colons, so the event's tree has to be loaded first.
int ZWorkerState::UnpackFaultEvent(ZCoreFaultEvent* event)
{
    if (event == nullptr) return 0;
    (void)event->GetErrorCodes();   // loads the event's tree into this thread
    const std::string codes = GetThreadErrorHandler()->GetErrorCodeList();
    std::istringstream list(codes);
    std::string code;
    bool root = true;
    while (std::getline(list, code, ':')) {
        int64_t read = 0;
        // The list is this thread's own tree; an entry that is no code is passed over.
        if (!ReadWholeNumber(code, read) || !std::in_range<int>(read)) continue;
        const int value = static_cast<int>(read);
        // The first readable code is logged as the root and the later ones as cascades; skipped
        // entries do not use up the root. Dividing by 100 gives the class number: 170104 / 100 =
        // 1701.
        ZLogger::GetInstance()->Log(root ? kLogRootError : kLogCascadeError, value, value / 100, 0, nullptr, nullptr);
        root = false;
    }
    return AddCascadedError(ZWORKERSTATE_UNPACKFAULTEVENT, this);
}

// The table is static, so the returned span stays valid after the call. The flag is true for codes
// raised here with SetRootErrorFromMap and false for those added with AddCascadedError.
std::span<const ErrorText> WorkerStateErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {170100, true, "ZWorkerState::TransitionTo(Idle) Error. \n\t Transition to Idle state is illegal. (ZWORKERSTATE_TRANSITIONTO_IDLE_ILLEGAL)"},
        {170101, true, "ZWorkerState::TransitionTo(Error) Error. \n\t Transition to Error state is illegal. (ZWORKERSTATE_TRANSITIONTO_ERROR_ILLEGAL)"},
        {170102, true, "ZWorkerState::TransitionTo(Running) Error. \n\t Transition to Running state is illegal. (ZWORKERSTATE_TRANSITIONTO_RUNNING_ILLEGAL)"},
        {170103, true, "ZWorkerState::TransitionTo(NotConnected) Error. \n\t Transition to NotConnected state is illegal. (ZWORKERSTATE_TRANSITIONTO_NOTCONNECTED_ILLEGAL)"},
        {170104, false, "ZWorkerState::UnpackFaultEvent() Error. \n\t (ZWORKERSTATE_UNPACKFAULTEVENT)"},
        {170105, true, "ZWorkerState::TransitionTo(RunningPart1) Error. \n\t Transition to RunningPart1 state is illegal. (ZWORKERSTATE_TRANSITIONTO_RUNNINGPART1_ILLEGAL)"},
        {170106, true, "ZWorkerState::TransitionTo(RunningPart2) Error. \n\t Transition to RunningPart2 state is illegal. (ZWORKERSTATE_TRANSITIONTO_RUNNINGPART2_ILLEGAL)"},
        {170107, true, "ZWorkerState::TransitionTo(RunningPart3) Error. \n\t Transition to RunningPart3 state is illegal. (ZWORKERSTATE_TRANSITIONTO_RUNNINGPART3_ILLEGAL)"},
        {170108, false, "ZWorkerState::Go() Error. \n\t (ZWORKERSTATE_GO)"},
    };
    return kTexts;
}
