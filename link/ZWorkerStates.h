#pragma once
// The generic states of a worker while no measurement runs: not connected
// (state 0) connects and brings the controller to Idle, stopping whatever run
// it finds; idle (state 1) keeps the connection alive; error (state 2) brings
// the controller back to Idle after a failure, dropping the connection when
// that fails, and waits for the worker to leave it.

#include <cstdint>
#include <memory>
#include <string>

#include "link/ZWorkerState.h"

enum : int {
    ZWORKERSTATEERROR_GO = 170200,
    ZWORKERSTATEERROR_SHUTDOWN = 170201,
    ZWORKERSTATEERROR_TRANSITIONTO_IDLE = 170202,
    ZWORKERSTATEERROR_TRANSITIONTO_NOTCONNECTED = 170203,
    ZWORKERSTATEERROR_TRANSITIONTO_RUNNING = 170204,
    ZWORKERSTATEERROR_GO_BADSUBSTATE = 170205,
    ZWORKERSTATEIDLE_GO = 170300,
    ZWORKERSTATEIDLE_TRANSITIONTO_RUNNING = 170301,
    ZWORKERSTATEIDLE_TRANSITIONTO_IDLE = 170302,
    ZWORKERSTATEIDLE_SHUTDOWN = 170303,
    ZWORKERSTATEIDLE_TRANSITIONTO_RUNNINGPART1 = 170312,
    ZWORKERSTATEIDLE_TRANSITIONTO_NOTCONNECTED = 170313,
    ZWORKERSTATENOTCONNECTED_GO = 170400,
    ZWORKERSTATENOTCONNECTED_CONNECTTOPYLO = 170401,
    ZWORKERSTATENOTCONNECTED_TRANSITIONTO_IDLE = 170402,
    ZWORKERSTATENOTCONNECTED_TRANSITIONTO_RUNNINGPART2 = 170416,
    ZWORKERSTATENOTCONNECTED_TRANSITIONTO_NOTCONNECTED = 170417,
};

class ZMeasurementHandle;

class ZWorkerStateNotConnected : public ZWorkerState {
public:
    explicit ZWorkerStateNotConnected(ZWorker* owner);
    ~ZWorkerStateNotConnected() override;

    uint32_t GetStateID() override { return 0; }
    [[nodiscard]] int Go() override;
    bool IsInTargetSubState() override { return true; }
    [[nodiscard]] int OnComponentFaultEvent(ZCoreComponentFaultEvent* event) override;
    [[nodiscard]] int OnCoreFaultEvent(ZCoreCoreFaultEvent* event) override;
    [[nodiscard]] int OnDeviceFaultEvent(ZCoreDeviceFaultEvent* event) override;
    [[nodiscard]] int OnFatalFaultEvent(ZCoreFatalFaultEvent* event) override;
    [[nodiscard]] int OnIgnoredFaultEvent(ZCoreIgnoredFaultEvent* event) override;
    [[nodiscard]] int OnInterfaceFaultEvent(ZCoreInterfaceFaultEvent* event) override;
    [[nodiscard]] int AcceptTransitionFrom(ZWorkerState* current) override;
    using ZWorkerState::TransitionTo;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunningPart2* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateError* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateNotConnected* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateIdle* next) override;
    [[nodiscard]] int Shutdown() override;
    [[nodiscard]] int Reset() override;
    // One step of the search for the service, never waiting in it: the first
    // call starts a search, later ones continue it, so that the worker's cycle
    // (commands, state reports) goes on while the service is away. 0 while
    // the search goes on or once it connected (IsConnectedToPylo); an error
    // when it failed or timed out, after which the next call starts anew.
    [[nodiscard]] virtual int ConnectToPylo();
    bool IsConnectedToPylo() const { return m_connected; }
    virtual bool KeepCurrentMeasurementRun(const std::string& runText);
    [[nodiscard]] virtual int TakeOverMeasurementRun();

    // The connection texts; empty ones take their defaults at connection time.
    void SetPyloAddress(const std::string& address, const std::string& mask);
    void SetExcludedNetwork(const std::string& address, const std::string& mask);
    bool IsRunAdopted() const { return m_runAdopted; }

private:
    // One step of the walk to Idle after connecting, by substate; each
    // returns 0 or the code that its failing call recorded.
    [[nodiscard]] bool Connect();                     // 0: true once connected (advanced once its state is in)
    [[nodiscard]] int TakeOverOrStopRun();            // 1: a run found going is adopted or stopped
    [[nodiscard]] int BringControllerDown();          // 2: disarmed and disabled
    [[nodiscard]] int WaitForIdle();                  // 3: to idle, or reset to connect afresh
    [[nodiscard]] int JoinRun(std::string& runText);  // the run's handle into m_handle

    std::string m_address;
    std::string m_mask;
    std::string m_excludedAddress;
    std::string m_excludedMask;
    std::unique_ptr<ZMeasurementHandle> m_handle;
    bool m_runAdopted = false;
    bool m_searching = false;   // a search was begun and has not ended
    bool m_connected = false;   // connected; substate 0 waits for the controller's state
    Clock::TimePoint m_connectedAt{};
    static constexpr int64_t kStateReportWaitMs = 1000;
};

class ZWorkerStateIdle : public ZWorkerState {
public:
    ZWorkerStateIdle(ZWorker* owner, uint32_t shutdownCycleLength);
    ~ZWorkerStateIdle() override;

    [[nodiscard]] int Go() override;
    bool IsInTargetSubState() override { return true; }
    [[nodiscard]] int AcceptTransitionFrom(ZWorkerState* current) override;
    using ZWorkerState::TransitionTo;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunningPart1* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunning* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateError* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateNotConnected* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateIdle* next) override;
    [[nodiscard]] int Shutdown() override;
    [[nodiscard]] int Reset() override;

private:
    uint32_t m_shutdownCycleLength;
};

class ZWorkerStateError : public ZWorkerState {
public:
    explicit ZWorkerStateError(ZWorker* owner);
    ~ZWorkerStateError() override;

    uint32_t GetStateID() override { return 2; }
    [[nodiscard]] int Go() override;
    bool IsInTargetSubState() override { return true; }
    [[nodiscard]] int OnComponentFaultEvent(ZCoreComponentFaultEvent* event) override;
    [[nodiscard]] int OnCoreFaultEvent(ZCoreCoreFaultEvent* event) override;
    [[nodiscard]] int OnDeviceFaultEvent(ZCoreDeviceFaultEvent* event) override;
    [[nodiscard]] int OnFatalFaultEvent(ZCoreFatalFaultEvent* event) override;
    [[nodiscard]] int OnIgnoredFaultEvent(ZCoreIgnoredFaultEvent* event) override;
    [[nodiscard]] int OnInterfaceFaultEvent(ZCoreInterfaceFaultEvent* event) override;
    [[nodiscard]] int AcceptTransitionFrom(ZWorkerState* current) override;
    using ZWorkerState::TransitionTo;
    [[nodiscard]] int TransitionTo(ZWorkerStateRunning* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateError* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateNotConnected* next) override;
    [[nodiscard]] int TransitionTo(ZWorkerStateIdle* next) override;
    [[nodiscard]] int Shutdown() override;
    bool IsConnectionDropped() const { return m_connectionDropped; }

private:
    [[nodiscard]] int BaseStepTolerated();
    void DropConnection();
    int BringToIdle();
    int Resubscribe();

    bool m_connectionDropped = false;
};
