/*
 * Steps one owned service between idle, connecting and running, one step for each Go call.
 * GoConnecting and GoRunning hand over to each other through m_currentState, and two time stamps
 * decide when an attempt or a test is due. Failures that lead to a retry go through ReportFailure,
 * which takes the code from the calling thread's error tree, so a failing service call must have
 * left its error there.
 */
#include "net/ZZNetworkStateMachine.h"

#include <span>
#include <utility>

#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/ZNetworkConnection.h"
#include "net/internal/ConnectionRegistration.h"

ZZNetworkStateMachine::ZZNetworkStateMachine(std::string name, std::unique_ptr<ZNetworkConnection> connection,
                                             uint32_t connectPeriodMs, uint32_t networkTestPeriodMs,
                                             std::function<void()> callback, Clock clock)
    : m_name(std::move(name)),
      m_networkConnection(std::move(connection)),
      m_connectPeriodMs(connectPeriodMs),
      m_networkTestPeriodMs(networkTestPeriodMs),
      m_callback(std::move(callback)),
      m_clock(std::move(clock))
{
    // Puts the text of 115700 into the error map before a step can fail with it.
    RegisterConnectionLayer();
    m_connectStart = m_clock.Now();
    m_networkTestStart = m_connectStart;
}

ZZNetworkStateMachine::~ZZNetworkStateMachine()
{
    Stop();
}

void ZZNetworkStateMachine::Start()
{
    // m_connectStart stays as it is, so a Start later than one period after construction or the
    // last attempt opens on the next Go.
    if (m_currentState == ZNETWORKSTATEMACHINESTATE_IDLE) m_currentState = ZNETWORKSTATEMACHINESTATE_CONNECTING;
}

void ZZNetworkStateMachine::Stop()
{
    if (m_currentState == ZNETWORKSTATEMACHINESTATE_IDLE) return;
    m_networkConnection->CloseSockets();
    m_currentState = ZNETWORKSTATEMACHINESTATE_IDLE;
}

bool ZZNetworkStateMachine::HasPassed(Clock::TimePoint start, uint32_t periodMs) const
{
    // Strictly more than the period: with 3107, an elapsed 3107 ms gives false and 3108 ms gives
    // true.
    return m_clock.ElapsedMs(start) > static_cast<int64_t>(periodMs);
}

int ZZNetworkStateMachine::Go()
{
    switch (m_currentState) {
    case ZNETWORKSTATEMACHINESTATE_CONNECTING: GoConnecting(); return 0;
    case ZNETWORKSTATEMACHINESTATE_RUNNING: return GoRunning();
    default: return 0;
    }
}

void ZZNetworkStateMachine::GoConnecting()
{
    if (!HasPassed(m_connectStart, m_connectPeriodMs)) return;
    // Stamped before the attempt, so that a failed one also waits a whole period.
    m_connectStart = m_clock.Now();
    if (m_currentSubState == 0) {
        if (m_networkConnection->Initialise(m_name) != 0) {
            ReportFailure();
            return;
        }
        // Initialise has worked, so the same code coming from the reset below counts as a new
        // cause.
        m_lastReportedCode = 0;
        m_currentSubState = 1;
    }
    // The service opens at once: the connect period already spaces the
    // attempts, and nothing may wait on the owner's thread.
    if (m_networkConnection->HandleConnectionReset(0) != 0) {
        ReportFailure();
        return;
    }
    m_currentState = ZNETWORKSTATEMACHINESTATE_RUNNING;
    m_networkTestStart = m_clock.Now();
    m_lastReportedCode = 0;
}

int ZZNetworkStateMachine::GoRunning()
{
    if (m_networkConnection->ReactToAllPendingEvents() != 0) {
        // Neither logged as dismissed nor told to the callback; the network test is left for a
        // later step.
        if (!m_networkConnection->IsConnectionBroken()) return AddCascadedError(ZZNETWORKSTATEMACHINE_GO, this);
        m_currentState = ZNETWORKSTATEMACHINESTATE_CONNECTING;
        ReportFailure();
        return 0;
    }
    if (m_networkTestPeriodMs > 0 && HasPassed(m_networkTestStart, m_networkTestPeriodMs)) {
        m_networkTestStart = m_clock.Now();
        if (m_networkConnection->TestNetworkConnection() != 0) {
            m_currentState = ZNETWORKSTATEMACHINESTATE_CONNECTING;
            ReportFailure();
        }
    }
    return 0;
}

void ZZNetworkStateMachine::ReportFailure()
{
    const int code = GetThreadErrorHandler()->GetErrorCode();   // the root cause
    if (code != m_lastReportedCode) {
        // The state is already CONNECTING and is not written again in this step, so a Stop from
        // the callback holds.
        if (m_callback) m_callback();
        m_lastReportedCode = code;
    }
    // Repeats of a code are logged too; only the callback is spared them.
    LogDismissedError(code, this);
}

std::span<const ErrorText> NetworkStateMachineErrorTexts()
{
    // Static, because the returned span only points at the table.
    static constexpr ErrorText kTexts[] = {
        {115700, false, "ZZNetworkStateMachine::Go() Error  \n\t (ZZNETWORKSTATEMACHINE_GO)"},
    };
    return kTexts;
}
