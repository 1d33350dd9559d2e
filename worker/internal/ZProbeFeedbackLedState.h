#pragma once
// The three states of a probe feedback LED. The LED owns one object of each
// and changes between them by double dispatch: the state that becomes current
// is asked to Enter from the current one, and calls the current one's leaving
// hook for itself as the target; a hook restarts or clears what that change
// needs. Only the LED and its states use them.

#include <cstdint>

#include "worker/ZProbeFeedbackLed.h"

// Trace module numbers of the LED and its states.
inline constexpr int kProbeFeedbackLedModule = 412;
inline constexpr int kProbeFeedbackLedStateModule = 413;
inline constexpr int kProbeFeedbackLedNotActiveModule = 414;
inline constexpr int kProbeFeedbackLedActiveOnModule = 415;
inline constexpr int kProbeFeedbackLedActiveOffModule = 416;

class ZProbeFeedbackLedState {
public:
    // Borrows the LED, which owns the state and outlives it.
    explicit ZProbeFeedbackLedState(ZProbeFeedbackLed* led);
    virtual ~ZProbeFeedbackLedState();
    ZProbeFeedbackLedState(const ZProbeFeedbackLedState&) = delete;
    ZProbeFeedbackLedState& operator=(const ZProbeFeedbackLedState&) = delete;

    // Looks at the watches and changes the LED's state when a time has run out.
    virtual void Update() = 0;
    // Called on the state that becomes current, with the one being left.
    virtual void Enter(ZProbeFeedbackLedState* oldState) = 0;
    // The leaving hooks, by target; empty here.
    virtual void LeaveToActiveOff(ZProbeFeedbackLedState* newState);
    virtual void LeaveToActiveOn(ZProbeFeedbackLedState* newState);
    virtual void LeaveToNotActive(ZProbeFeedbackLedState* newState);

protected:
    int32_t GetDuration() const { return m_led->m_duration; }
    int32_t GetOnTime() const { return m_led->m_onTime; }
    int32_t GetPeriod() const { return m_led->m_period; }
    void SetDuration(int32_t duration) { m_led->m_duration = duration; }
    void SetOnTime(int32_t onTime) { m_led->m_onTime = onTime; }
    void SetPeriod(int32_t period) { m_led->m_period = period; }
    ZProbeFeedbackLedWatch& GetTotalTimer() { return m_led->m_totalTimer; }
    ZProbeFeedbackLedWatch& GetOnPhaseTimer() { return m_led->m_onPhaseTimer; }
    ZProbeFeedbackLedWatch& GetOffPhaseTimer() { return m_led->m_periodTimer; }
    void SetLedState(int32_t state) { m_led->ChangeState(state); }
    // Both active states, when they are left for NOTACTIVE.
    void ClearTimes();
    // Every state, when it is left for an on phase.
    void RestartOnPhase();
    // Both active states: switches the LED off when its total time is over.
    bool EndIfDurationOver();
    // The state-change trace record of the state entered, under its module.
    void LogEntered(int classNumber, int32_t state) const;

private:
    ZProbeFeedbackLed* m_led;
};

class ZProbeFeedbackLedStateNotActive : public ZProbeFeedbackLedState {
public:
    explicit ZProbeFeedbackLedStateNotActive(ZProbeFeedbackLed* led);
    ~ZProbeFeedbackLedStateNotActive() override;
    void Update() override;
    void Enter(ZProbeFeedbackLedState* oldState) override;
    void LeaveToActiveOff(ZProbeFeedbackLedState* newState) override;
    void LeaveToActiveOn(ZProbeFeedbackLedState* newState) override;
};

class ZProbeFeedbackLedStateActiveOff : public ZProbeFeedbackLedState {
public:
    explicit ZProbeFeedbackLedStateActiveOff(ZProbeFeedbackLed* led);
    ~ZProbeFeedbackLedStateActiveOff() override;
    void Update() override;
    void Enter(ZProbeFeedbackLedState* oldState) override;
    void LeaveToActiveOn(ZProbeFeedbackLedState* newState) override;
    void LeaveToNotActive(ZProbeFeedbackLedState* newState) override;
};

class ZProbeFeedbackLedStateActiveOn : public ZProbeFeedbackLedState {
public:
    explicit ZProbeFeedbackLedStateActiveOn(ZProbeFeedbackLed* led);
    ~ZProbeFeedbackLedStateActiveOn() override;
    void Update() override;
    void Enter(ZProbeFeedbackLedState* oldState) override;
    void LeaveToActiveOn(ZProbeFeedbackLedState* newState) override;
    void LeaveToNotActive(ZProbeFeedbackLedState* newState) override;
};
