#pragma once
// Keeps a network service open: it opens the service's sockets after a
// connect period, handles what arrives on every step, reopens them every
// network-test period, and after a failure tries again every connect period.
// The owner calls Start once and Go on every pass of its loop; Go never
// waits. The state machine owns the service; everything runs on the owner's
// thread.
//
//   ZZNetworkStateMachine machine("VORN", std::make_unique<Service>(), 3107, 3107, [] {}, clock);
//   machine.Start();
//   for (;;) { if (machine.Go() != 0) ...; }   // a failure that left the sockets standing
//
// A failure to open, a broken socket or a failed test is reported (logged,
// and the callback hears of each new root cause) and Go returns 0: the
// service is retried one connect period later.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Clock.h"

class ZNetworkConnection;

enum : int {
    ZZNETWORKSTATEMACHINE_GO = 115700,
};

class ZZNetworkStateMachine {
public:
    enum State : int {
        ZNETWORKSTATEMACHINESTATE_IDLE = 0,
        ZNETWORKSTATEMACHINESTATE_CONNECTING = 1,
        ZNETWORKSTATEMACHINESTATE_RUNNING = 2,
    };

    // Both periods start now. A network-test period of 0 tests never.
    ZZNetworkStateMachine(std::string name, std::unique_ptr<ZNetworkConnection> connection, uint32_t connectPeriodMs,
                          uint32_t networkTestPeriodMs, std::function<void()> callback, Clock clock = {});
    ~ZZNetworkStateMachine();
    ZZNetworkStateMachine(const ZZNetworkStateMachine&) = delete;
    ZZNetworkStateMachine& operator=(const ZZNetworkStateMachine&) = delete;

    // IDLE to CONNECTING; nothing in other states.
    void Start();
    // One step. 0, or 115700 when handling what arrived failed while the
    // sockets stand (the machine stays RUNNING).
    [[nodiscard]] int Go();
    // Closes the sockets and goes to IDLE; nothing in IDLE.
    void Stop();

    State GetState() const { return m_currentState; }
    ZNetworkConnection& GetConnection() { return *m_networkConnection; }

private:
    bool HasPassed(Clock::TimePoint start, uint32_t periodMs) const;
    void GoConnecting();
    [[nodiscard]] int GoRunning();
    // Back to CONNECTING after a failure; logs it and tells the callback of a
    // root cause it has not heard of yet.
    void ReportFailure();

    State m_currentState = ZNETWORKSTATEMACHINESTATE_IDLE;
    int m_currentSubState = 0;   // within CONNECTING: 0 initialise, 1 reset (never back to 0)
    int m_lastReportedCode = 0;
    std::string m_name;
    std::unique_ptr<ZNetworkConnection> m_networkConnection;
    uint32_t m_connectPeriodMs;
    uint32_t m_networkTestPeriodMs;
    std::function<void()> m_callback;
    Clock m_clock;
    Clock::TimePoint m_connectStart;
    Clock::TimePoint m_networkTestStart;
};
