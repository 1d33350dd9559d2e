#pragma once
// A timed indicator of the toolbar window: switched on for a limited or an
// unlimited time, with an on phase of a given length and, after it, an off
// phase that may repeat into a new on phase. The GUI document owns 53 of them
// (its status and message indications).
//
// The indicator is a small state machine with one object per state (not
// active, active in the off phase, active in the on phase). Its timing is
// evaluated only when somebody reads or changes it, never by a timer of its
// own: a read after a long pause moves it on by at most one step.
//
//   ZProbeFeedbackLed led(clock);
//   led.Activate(-1, 1000, 300);              // on 300 ms, off ~700 ms, again and again
//   if (led.GetState() == ZProbeFeedbackLed::ACTIVEON) ...
//   led.Deactivate();
//
// Times are whole milliseconds on the given clock; a time has run out when
// more than its length has passed. The LED has no lock: its owner serialises
// every call (the GUI document calls it under its own lock).

#include <cstdint>
#include <memory>

#include "core/Clock.h"

class ZProbeFeedbackLedState;

// A stopwatch on the LED's clock: whole milliseconds since the last Start,
// truncated. One that was never started counts from the clock's origin.
class ZProbeFeedbackLedWatch {
public:
    // Borrows the clock, which the LED owns and which outlives the watch.
    explicit ZProbeFeedbackLedWatch(const Clock* clock) : m_clock(clock) {}
    void Start() { m_start = m_clock->Now(); }
    int64_t GetElapsedMs() const { return m_clock->ElapsedMs(m_start); }

private:
    const Clock* m_clock;
    Clock::TimePoint m_start{};
};

class ZProbeFeedbackLed {
public:
    // The state numbers.
    enum : int32_t { NOTACTIVE = 0, ACTIVEOFF = 1, ACTIVEON = 2 };

    // Not active, with all three times 0. The clock is copied (a test's
    // manual clock must outlive the LED).
    explicit ZProbeFeedbackLed(Clock clock = {});
    ~ZProbeFeedbackLed();
    ZProbeFeedbackLed(const ZProbeFeedbackLed&) = delete;
    ZProbeFeedbackLed& operator=(const ZProbeFeedbackLed&) = delete;

    // Stores the times (ms; -1 = without end): duration is the total active
    // time, period the time from the start of an on phase after which the
    // off phase may end, onTime the length of the on phase. A duration other
    // than 0 starts an on phase (again, when one is running); a duration of 0
    // switches the LED off. The total time counts from this call.
    void Activate(int32_t duration, int32_t period, int32_t onTime);
    // Switches the LED off (leaving an active state clears the three times);
    // returns the new state number, NOTACTIVE.
    int32_t Deactivate();
    // Lets the current state look at its watches first (at most one change),
    // then returns the state number.
    int32_t GetState();
    // Changes to the state number: the new state's object enters from the
    // current one, whose leaving hook for that target runs. A number outside
    // 0 to 2 changes nothing.
    void ChangeState(int32_t state);

    int32_t GetDuration() const { return m_duration; }
    int32_t GetOnTime() const { return m_onTime; }
    int32_t GetPeriod() const { return m_period; }

private:
    friend class ZProbeFeedbackLedState;

    Clock m_clock;
    int32_t m_duration = 0;
    int32_t m_onTime = 0;
    int32_t m_period = 0;
    ZProbeFeedbackLedWatch m_totalTimer{&m_clock};
    ZProbeFeedbackLedWatch m_periodTimer{&m_clock};    // restarted with each on phase and when an off phase ends
    ZProbeFeedbackLedWatch m_onPhaseTimer{&m_clock};   // restarted with each on phase
    int32_t m_state = NOTACTIVE;
    // Indexed by state number; each borrows this LED.
    std::unique_ptr<ZProbeFeedbackLedState> m_states[3];
};
