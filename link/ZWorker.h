#pragma once
// The generic worker: the state machine that keeps the controller service in
// step with the program. It owns the blocking connection and its state
// objects, one of which is current; each Go runs the derived worker's queued
// work and then one step of the current state. States change only through
// ChangeState, which checks the transition table and lets the two state
// objects agree on the change (the target's AcceptTransitionFrom calls the
// current state's TransitionTo overload for the target's class).
//
//   class MyWorker : public ZWorker { ... };          // fills states and table
//   MyWorker worker;                                   // 0 not connected, 1 idle, 2 error, ...
//   while (running) worker.Go();                       // from one thread only
//
// No thread and no lock: the connection delivers controller events inside the
// states' steps and blocking waits, in the worker's own thread.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "link/ZSynchronousPyloConnection.h"

enum : int {
    ZWORKER_CHANGESTATE = 170000,
    ZWORKER_DUMPLOGS = 170001,
    ZWORKER_GO = 170002,
    ZWORKER_CHANGESTATE_ILLEGALSTATECHANGE = 170003,
    ZWORKER_WAITFORTARGETSTATE = 170004,
};

class ZCoreDeviceHardwareAlarmEvent;
class ZCoreDeviceHardwareConfigurationChangeEvent;
class ZWorkerState;

class ZWorker : public ZEventNotificationHandler {
public:
    struct Options {
        ZSynchronousPyloConnection::Options connection;
        // Times the states' pauses and their once-a-second connection check.
        Clock clock;
        // Where DumpLogs keeps its dump files ("./" resolved beside the program).
        std::string programFolder = "./";
    };
    using TransitionTable = std::map<uint32_t, std::set<uint32_t>>;

    ZWorker(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
            const std::string& applicationVersion);
    ZWorker(uint32_t applicationIdentifier, const std::string& applicationDisplayName,
            const std::string& applicationVersion, Options options);
    ~ZWorker() override;
    ZWorker(const ZWorker&) = delete;
    ZWorker& operator=(const ZWorker&) = delete;

    void OnEventNotification(ZCoreEvent* event) override;
    [[nodiscard]] virtual int Go();
    [[nodiscard]] virtual int Shutdown();
    virtual std::string GetPyloAddress() const { return m_pyloAddress; }
    virtual void SetPyloAddress(const std::string& address) { m_pyloAddress = address; }
    // The hardware description that the controller returned to Describe; 0 when taken.
    [[nodiscard]] virtual int UpdateConnectedHardware(const std::string& description) = 0;
    // Writes the program's log to the next dump of the series k_dump01.log ..
    // k_dump99.log (then 01 again) in the program folder, keeping at most ten
    // of our dumps, then asks the controller for its logs when one is known.
    [[nodiscard]] virtual int DumpLogs();
    [[nodiscard]] virtual int OnHardwareConfigurationChange(ZCoreDeviceHardwareConfigurationChangeEvent* event) = 0;
    [[nodiscard]] virtual int OnHardwareAlarm(ZCoreDeviceHardwareAlarmEvent* event) = 0;
    // The derived worker's own step, run first in every Go.
    [[nodiscard]] virtual int HandleQueuedStateChanges() = 0;
    [[nodiscard]] virtual int ChangeState(uint32_t newState);

    // Takes the state; returns its number (states are numbered in the order added).
    uint32_t AddState(std::unique_ptr<ZWorkerState> state);
    void SetTransitionTable(TransitionTable table) { m_transitions = std::move(table); }
    uint32_t GetCurrentState() const { return m_currentState; }
    ZWorkerState* GetState(uint32_t number) const;
    [[nodiscard]] int WaitForTargetState();

    ZSynchronousPyloConnection* GetPyloConnection() { return m_connection.get(); }
    const Clock& GetClock() const { return m_options.clock; }
    // A state's pause between two steps of its shutdown cycle or its
    // connection attempts, while the controller gets on: here the clock's
    // sleep; a worker may put the time to use, within the pause.
    virtual void PauseBetweenSteps(uint32_t milliseconds) { GetClock().SleepMs(milliseconds); }
    void QueueStateChange(uint32_t state) { m_pendingStateChanges.push_back(state); }

protected:
    std::deque<uint32_t>& PendingStateChanges() { return m_pendingStateChanges; }

private:
    [[nodiscard]] int DeliverEvent(ZCoreEvent* event);

    Options m_options;
    std::string m_pyloAddress;
    uint32_t m_currentState = 0;
    std::vector<std::unique_ptr<ZWorkerState>> m_states;
    std::deque<uint32_t> m_pendingStateChanges;
    std::unique_ptr<ZSynchronousPyloConnection> m_connection;
    TransitionTable m_transitions;
};
