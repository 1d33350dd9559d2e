#pragma once
// The time base of every wait that a test must be able to run without
// sleeping: the steady clock and a sleep. The default reads
// std::chrono::steady_clock directly and sleeps the thread; a test hands in a
// clock that it moves by hand (core/testsupport/ManualClock.h), whose sleep
// moves it on, so that a time-out of seconds passes at once.
//
// A copy is cheap to read: with empty hooks Now is one test of an empty
// function and the steady clock's own call, with no heap and no virtual call.
// The hooks a test sets borrow the test's clock, which outlives every copy.
//
//   Clock clock;                               // the steady clock, real sleeps
//   const auto start = clock.Now();
//   clock.SleepMs(100);
//   if (clock.ElapsedMs(start) > 5000) ...
//   clock.SleepUntil(start + std::chrono::seconds(1));

#include <chrono>
#include <cstdint>
#include <functional>

struct Clock {
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    std::function<TimePoint()> now;         // empty: std::chrono::steady_clock::now
    std::function<void(uint32_t)> sleepMs;  // empty: the thread sleeps

    TimePoint Now() const { return now ? now() : std::chrono::steady_clock::now(); }
    // True for the steady clock with real sleeps: a wait may then block on
    // the object it waits for, with the time-out as that object's limit. On a
    // test's clock the wait lets the time pass on the clock instead (SleepMs,
    // at once for one moved by hand) and looks at the object afterwards.
    bool IsSteady() const { return !now && !sleepMs; }
    void SleepMs(uint32_t milliseconds) const;
    // Sleeps until the deadline has come on this clock, in whole milliseconds
    // rounded up; returns at once when it has passed.
    void SleepUntil(TimePoint deadline) const;
    // Whole milliseconds from start to Now, truncated toward zero.
    int64_t ElapsedMs(TimePoint start) const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Now() - start).count();
    }
};
