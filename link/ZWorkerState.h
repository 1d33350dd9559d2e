#pragma once
// The base of every state of the generic worker. A state advances through
// numbered substates, one small step per Go, so that the worker thread never
// blocks for longer than one controller request: 0 just entered, 1 to 4 the
// steps up to measuring, 100 and up the shutdown cycle run when it is left.
// Changes are agreed by double dispatch: the target's AcceptTransitionFrom
// calls the current state's TransitionTo overload for the target's class; the
// base refuses every change, a state overrides the ones it allows.

#include <cstdint>

#include "core/Clock.h"

enum : int {
    ZWORKERSTATE_TRANSITIONTO_IDLE_ILLEGAL = 170100,
    ZWORKERSTATE_TRANSITIONTO_ERROR_ILLEGAL = 170101,
    ZWORKERSTATE_TRANSITIONTO_RUNNING_ILLEGAL = 170102,
    ZWORKERSTATE_TRANSITIONTO_NOTCONNECTED_ILLEGAL = 170103,
    ZWORKERSTATE_UNPACKFAULTEVENT = 170104,
    ZWORKERSTATE_TRANSITIONTO_RUNNINGPART1_ILLEGAL = 170105,
    ZWORKERSTATE_TRANSITIONTO_RUNNINGPART2_ILLEGAL = 170106,
    ZWORKERSTATE_TRANSITIONTO_RUNNINGPART3_ILLEGAL = 170107,
    ZWORKERSTATE_GO = 170108,
};

// Substates shared by the states.
enum : uint32_t {
    SUBSTATE_MANDATORY_EMPTY_BASE_STATE = 0,
    SUBSTATE_IDLE = 1,
    SUBSTATE_READY = 2,
    SUBSTATE_ARMED = 3,
    SUBSTATE_MEASURING = 4,
    ZWORKERSTATE_SHUTDOWNCYCLE = 100,
};

// The controller's states as the connection reports them.
enum : uint32_t {
    kPyloIdle = 0,
    kPyloInitialised = 1,
    kPyloReady = 2,
    kPyloArmed = 3,
    kPyloMeasuring = 4,
    kPyloError = 5,
    kPyloUnknown = 6,
};

class ZWorker;
class ZSynchronousPyloConnection;
class ZCoreDeviceHardwareAlarmEvent;
class ZCoreFaultEvent;
class ZCoreComponentFaultEvent;
class ZCoreCoreFaultEvent;
class ZCoreDeviceFaultEvent;
class ZCoreFatalFaultEvent;
class ZCoreIgnoredFaultEvent;
class ZCoreInterfaceFaultEvent;
class ZCoreActionOverloadEvent;
class ZWorkerStateRunningPart1;
class ZWorkerStateRunningPart2;
class ZWorkerStateRunningPart3;
class ZWorkerStateRunning;
class ZWorkerStateError;
class ZWorkerStateNotConnected;
class ZWorkerStateIdle;

class ZWorkerState {
public:
    explicit ZWorkerState(ZWorker* owner);
    virtual ~ZWorkerState();
    ZWorkerState(const ZWorkerState&) = delete;
    ZWorkerState& operator=(const ZWorkerState&) = delete;

    virtual uint32_t GetStateID() = 0;
    // The base step: handle what the controller sent, and verify the
    // connection at most about once a second.
    [[nodiscard]] virtual int Go();
    virtual bool IsCommandAllowed(uint32_t level);
    virtual bool IsInTargetSubState() = 0;
    [[nodiscard]] virtual int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* event) = 0;
    [[nodiscard]] virtual int OnComponentFaultEvent(ZCoreComponentFaultEvent* event) = 0;
    [[nodiscard]] virtual int OnCoreFaultEvent(ZCoreCoreFaultEvent* event) = 0;
    [[nodiscard]] virtual int OnDeviceFaultEvent(ZCoreDeviceFaultEvent* event) = 0;
    [[nodiscard]] virtual int OnFatalFaultEvent(ZCoreFatalFaultEvent* event) = 0;
    [[nodiscard]] virtual int OnIgnoredFaultEvent(ZCoreIgnoredFaultEvent* event) = 0;
    [[nodiscard]] virtual int OnInterfaceFaultEvent(ZCoreInterfaceFaultEvent* event) = 0;
    [[nodiscard]] virtual int OnActionOverloadEvent(ZCoreActionOverloadEvent* event) = 0;
    [[nodiscard]] virtual int AcceptTransitionFrom(ZWorkerState* current) = 0;
    [[nodiscard]] virtual int TransitionTo(ZWorkerStateRunningPart3* next);
    [[nodiscard]] virtual int TransitionTo(ZWorkerStateRunningPart2* next);
    [[nodiscard]] virtual int TransitionTo(ZWorkerStateRunningPart1* next);
    [[nodiscard]] virtual int TransitionTo(ZWorkerStateRunning* next);
    [[nodiscard]] virtual int TransitionTo(ZWorkerStateError* next);
    [[nodiscard]] virtual int TransitionTo(ZWorkerStateNotConnected* next);
    [[nodiscard]] virtual int TransitionTo(ZWorkerStateIdle* next);
    [[nodiscard]] virtual int Shutdown() = 0;
    [[nodiscard]] virtual int Reset();

    uint32_t GetSubState() const { return m_subState; }
    void NextSubState();
    void BeginShutdownCycle();
    ZSynchronousPyloConnection* GetPyloConnection();
    void QueueStateChange(uint32_t state);
    // Loads the event's error tree, logs its codes and adds 170104 on top.
    [[nodiscard]] int UnpackFaultEvent(ZCoreFaultEvent* event);

protected:
    uint32_t PyloState();
    void SleepMs(uint32_t milliseconds);
    ZWorker* Owner() { return m_owner; }

private:
    ZWorker* m_owner;   // outlives the state
    Clock::TimePoint m_watchStart;
    uint32_t m_subState = 0;
};
