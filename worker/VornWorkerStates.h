#pragma once
// The measurement worker's states while no measurement runs.
//
// Not connected (0): connects to the controller service named in the
// settings, brings it to Idle and asks for IDLE; a service that cannot be
// reached only starts the search again, and controller faults are only logged.
// Idle (1): keeps the idle set-up on the service (the probes' buttons and
// LEDs work) and rebuilds it when the service leaves Ready or the hardware
// changes. Error (2): brings the service back to a known condition after a
// failure, dropping the link when it cannot, and waits for RESUME.
//
// Worker thread only; created and owned by the worker.

#include <cstdint>
#include <memory>
#include <string>

#include "link/ZPyloConnection.h"
#include "link/ZWorkerStates.h"
#include "worker/VornWorkerState.h"

class ZMeasurementHandle;

enum : int {
    VORNWORKERSTATENOTCONNECTED_GO = 97101,
    VORNWORKERSTATENOTCONNECTED_CONNECTTOPYLO = 97114,
    VORNWORKERSTATENOTCONNECTED_CONNECTTOPYLO_NOSETTINGS = 97115,
    VORNWORKERSTATEIDLE_GO = 97201,
    VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_IDLE = 97202,
    VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_INITIALISED = 97203,
    VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_READY = 97204,
    VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_ARMED = 97205,
    VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_MEASURING = 97206,
    VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_ERROR = 97207,
    VORNWORKERSTATEIDLE_GO_BADPYLOSTATE_UNKNOWN = 97208,
    VORNWORKERSTATEIDLE_GO_BADSUBSTATE = 97211,
    VORNWORKERSTATEIDLE_SHUTDOWN = 97212,
    VORNWORKERSTATEIDLE_ONFEEDBACKMESSAGE_UNEXPECTED = 97215,
    VORNWORKERSTATEERROR_GO = 97301,
    VORNWORKERSTATEERROR_TRANSITIONTO_NOTCONNECTED = 97315,
};

// The feedback channel of the probes' buttons.
inline constexpr uint32_t kProbeButtonFeedbackChannel = 2;
// The message shown when the worker leaves ERROR towards NOTCONNECTED, and
// when the controller reports a new hardware configuration.
inline constexpr int kMessageHardwareChanged = 40;

class VornWorkerStateNotConnected : public VornWorkerStateFrame<ZWorkerStateNotConnected> {
public:
    VornWorkerStateNotConnected(VornWorker* worker);
    ~VornWorkerStateNotConnected() override;

    uint32_t GetStateID() override { return kWorkerStateNotConnected; }
    [[nodiscard]] int Go() override;
    [[nodiscard]] int ConnectToPylo() override;
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    [[nodiscard]] int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent*) override { return 0; }
    [[nodiscard]] int OnActionOverloadEvent(ZCoreActionOverloadEvent*) override { return 0; }
    // Faults while not connected are only logged.
    [[nodiscard]] int OnComponentFaultEvent(ZCoreComponentFaultEvent* event) override { return LogFault(event); }
    [[nodiscard]] int OnCoreFaultEvent(ZCoreCoreFaultEvent* event) override { return LogFault(event); }
    [[nodiscard]] int OnDeviceFaultEvent(ZCoreDeviceFaultEvent* event) override { return LogFault(event); }
    [[nodiscard]] int OnFatalFaultEvent(ZCoreFatalFaultEvent* event) override { return LogFault(event); }
    [[nodiscard]] int OnIgnoredFaultEvent(ZCoreIgnoredFaultEvent* event) override { return LogFault(event); }
    [[nodiscard]] int OnInterfaceFaultEvent(ZCoreInterfaceFaultEvent* event) override { return LogFault(event); }

private:
    int LogFault(ZCoreFaultEvent* event);
};

class VornWorkerStateIdle : public VornWorkerStateFrame<ZWorkerStateIdle>, public ZFeedbackMessageHandler {
public:
    VornWorkerStateIdle(VornWorker* worker);
    ~VornWorkerStateIdle() override;

    uint32_t GetStateID() override { return kWorkerStateIdle; }
    [[nodiscard]] int Go() override;
    [[nodiscard]] int Shutdown() override;
    [[nodiscard]] int Reset() override;
    // Both ask for IDLE again: the idle set-up is built anew.
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    // A press on the probe that is not the active one makes it the active one.
    void OnInactiveProbeButtonPress(int code) override;
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
    // The idle set-up for the first connected handheld and scanner probes.
    [[nodiscard]] int CreateIdleXml(std::string& xml);

private:
    [[nodiscard]] int StepBySubstate();
    [[nodiscard]] int BuildIdleSetup();
    // Unregisters the feedback handler from the idle set-up's run, then frees its handle.
    void FreeMeasurementHandle();
    [[nodiscard]] int ResetFailing();

    std::unique_ptr<ZMeasurementHandle> m_measurementHandle;
    Clock::TimePoint m_controllerWatch{};
};

class VornWorkerStateError : public VornWorkerStateFrame<ZWorkerStateError> {
public:
    VornWorkerStateError(VornWorker* worker);
    ~VornWorkerStateError() override;

    [[nodiscard]] int Go() override;
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    using ZWorkerStateError::TransitionTo;
    // Shows the hardware message and publishes the hardware before the link
    // goes down.
    [[nodiscard]] int TransitionTo(ZWorkerStateNotConnected* next) override;
};
