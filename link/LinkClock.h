#pragma once
// The time base of the link's waits: the steady clock and a sleep. Tests hand
// in a clock they move by hand, whose sleep moves it on, so that a time-out of
// seconds passes without a test sleeping for it.
//
//   LinkClock clock;                           // the steady clock, real sleeps
//   const auto start = clock.Now();
//   clock.SleepMs(100);
//   if (clock.ElapsedMs(start) > 5000) ...

#include <chrono>
#include <cstdint>
#include <functional>

struct LinkClock {
    using TimePoint = std::chrono::steady_clock::time_point;

    std::function<TimePoint()> now;            // empty: std::chrono::steady_clock::now
    std::function<void(uint32_t)> sleepMs;     // empty: the thread sleeps

    TimePoint Now() const { return now ? now() : std::chrono::steady_clock::now(); }
    void SleepMs(uint32_t milliseconds) const;
    // Whole milliseconds from start to Now.
    int64_t ElapsedMs(TimePoint start) const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Now() - start).count();
    }
};
