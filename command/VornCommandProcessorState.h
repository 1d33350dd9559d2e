#pragma once
// The seven states of the command processor. The state decides whether the
// worker's events are handed out in a pass, which changes of state are legal
// and which worker command a change implies, and how an interruption (a
// calibration) ends by itself once the worker has been through it.
//
// A change is asked of the new state (EnterFrom), which calls on the current
// state the TransitionTo overload for its own class: the current state
// decides. Used only in the command-processor thread; the processor owns
// every state object.

class VornCommandProcessor;
class VornCommandProcessorStateActive;
class VornCommandProcessorStateInactive;
class VornCommandProcessorStateActiveUpdating;
class VornCommandProcessorStateInactiveUpdating;
class VornCommandProcessorStateActiveInterrupted;
class VornCommandProcessorStateInactiveInterrupted;
class VornCommandProcessorStateError;

enum VornCommandProcessorStateId : int {
    ACTIVE = 0,
    INACTIVE = 1,
    ACTIVEUPDATING = 2,
    INACTIVEUPDATING = 3,
    ACTIVEINTERRUPTED = 4,
    INACTIVEINTERRUPTED = 5,
    ERROR = 6,
};
constexpr int kNumberOfProcessorStates = 7;

class VornCommandProcessorState {
public:
    explicit VornCommandProcessorState(VornCommandProcessor* processor) : m_processor(processor) {}
    virtual ~VornCommandProcessorState() = default;
    VornCommandProcessorState(const VornCommandProcessorState&) = delete;
    VornCommandProcessorState& operator=(const VornCommandProcessorState&) = delete;

    [[nodiscard]] virtual int HandleWorkerEvents() = 0;
    [[nodiscard]] virtual int OnWorkerStateChange(int previousReported, int newReported);
    // 0 when the current state allows the change to this one.
    [[nodiscard]] virtual int EnterFrom(VornCommandProcessorState& current) = 0;

    // 0 allows the change to the given state (possibly queuing a command);
    // otherwise the illegal-transition error, raised.
    [[nodiscard]] virtual int TransitionTo(VornCommandProcessorStateError* to);
    [[nodiscard]] virtual int TransitionTo(VornCommandProcessorStateInactiveInterrupted* to);
    [[nodiscard]] virtual int TransitionTo(VornCommandProcessorStateActiveInterrupted* to);
    [[nodiscard]] virtual int TransitionTo(VornCommandProcessorStateInactiveUpdating* to);
    [[nodiscard]] virtual int TransitionTo(VornCommandProcessorStateActiveUpdating* to);
    [[nodiscard]] virtual int TransitionTo(VornCommandProcessorStateInactive* to);
    [[nodiscard]] virtual int TransitionTo(VornCommandProcessorStateActive* to);

protected:
    // 0, or the refusal of a full command list (raised).
    [[nodiscard]] int ExecuteCommand(int commandCode, unsigned int commandId);
    // Changes from -> to when the processor is in from; 158200 on top of a
    // failed change; 0 and nothing done in any other state.
    [[nodiscard]] int RequestStateChange(int fromState, int toState);
    int GetTargetWorkerState() const;
    void ResetTargetWorkerState();
    VornCommandProcessor* Processor() const { return m_processor; }

private:
    VornCommandProcessor* m_processor;  // owns this state
};

class VornCommandProcessorStateActive : public VornCommandProcessorState {
public:
    using VornCommandProcessorState::VornCommandProcessorState;
    using VornCommandProcessorState::TransitionTo;
    [[nodiscard]] int HandleWorkerEvents() override;
    [[nodiscard]] int EnterFrom(VornCommandProcessorState& current) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateError* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateActiveInterrupted* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateActiveUpdating* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateInactive* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateActive* to) override;
};

class VornCommandProcessorStateInactive : public VornCommandProcessorState {
public:
    using VornCommandProcessorState::VornCommandProcessorState;
    using VornCommandProcessorState::TransitionTo;
    [[nodiscard]] int HandleWorkerEvents() override;
    [[nodiscard]] int EnterFrom(VornCommandProcessorState& current) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateInactiveInterrupted* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateInactiveUpdating* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateInactive* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateActive* to) override;
};

class VornCommandProcessorStateActiveUpdating : public VornCommandProcessorState {
public:
    using VornCommandProcessorState::VornCommandProcessorState;
    using VornCommandProcessorState::TransitionTo;
    [[nodiscard]] int HandleWorkerEvents() override { return 0; }
    [[nodiscard]] int EnterFrom(VornCommandProcessorState& current) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateError* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateActive* to) override;
};

class VornCommandProcessorStateInactiveUpdating : public VornCommandProcessorState {
public:
    using VornCommandProcessorState::VornCommandProcessorState;
    using VornCommandProcessorState::TransitionTo;
    [[nodiscard]] int HandleWorkerEvents() override { return 0; }
    [[nodiscard]] int EnterFrom(VornCommandProcessorState& current) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateInactive* to) override;
};

// Watches the worker enter the target state and leave it again, then ends
// the interruption by itself. The flag is set and cleared only here.
class VornCommandProcessorStateInterrupted : public VornCommandProcessorState {
public:
    using VornCommandProcessorState::VornCommandProcessorState;
    [[nodiscard]] int HandleWorkerEvents() override;
    [[nodiscard]] int OnWorkerStateChange(int previousReported, int newReported) override;
    bool IsTargetReached() const { return m_targetReached; }
    // Entered again for a calibration the worker is in already (an error
    // resumed while it runs), or afresh for one queued.
    void SetTargetReached(bool reached) { m_targetReached = reached; }

protected:
    [[nodiscard]] virtual int OnWorkerTargetStateReached() { return 0; }
    [[nodiscard]] virtual int OnWorkerTargetStateLeft() = 0;
    virtual int WatchErrorCode() const = 0;

private:
    bool m_targetReached = false;
};

class VornCommandProcessorStateActiveInterrupted : public VornCommandProcessorStateInterrupted {
public:
    using VornCommandProcessorStateInterrupted::VornCommandProcessorStateInterrupted;
    using VornCommandProcessorState::TransitionTo;
    [[nodiscard]] int EnterFrom(VornCommandProcessorState& current) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateActive* to) override;

protected:
    [[nodiscard]] int OnWorkerTargetStateLeft() override;
    int WatchErrorCode() const override;
};

class VornCommandProcessorStateInactiveInterrupted : public VornCommandProcessorStateInterrupted {
public:
    using VornCommandProcessorStateInterrupted::VornCommandProcessorStateInterrupted;
    using VornCommandProcessorState::TransitionTo;
    [[nodiscard]] int EnterFrom(VornCommandProcessorState& current) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateInactive* to) override;

protected:
    [[nodiscard]] int OnWorkerTargetStateLeft() override;
    int WatchErrorCode() const override;
};

class VornCommandProcessorStateError : public VornCommandProcessorState {
public:
    using VornCommandProcessorState::VornCommandProcessorState;
    using VornCommandProcessorState::TransitionTo;
    [[nodiscard]] int HandleWorkerEvents() override { return 0; }
    [[nodiscard]] int EnterFrom(VornCommandProcessorState& current) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateInactive* to) override;
    [[nodiscard]] int TransitionTo(VornCommandProcessorStateInactiveInterrupted* to) override;
};
