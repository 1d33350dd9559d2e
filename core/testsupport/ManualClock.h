#pragma once
// A clock that a test moves by hand; sleeping on it moves it on at once, so a
// time-out of seconds passes without the test sleeping for it. Header-only, so
// that the tests of any library that links core can use it.
//
//   ManualClock manual;
//   options.clock = manual.Clock();     // borrows manual, which outlives it
//   manual.Advance(std::chrono::seconds(5));

#include <chrono>
#include <cstdint>

#include "core/Clock.h"

class ManualClock {
public:
    void Advance(::Clock::Duration step) { m_now += step; }
    ::Clock::TimePoint Now() const { return m_now; }
    // Borrows this clock, which outlives the copy.
    ::Clock Clock()
    {
        ::Clock clock;
        clock.now = [this] { return m_now; };
        clock.sleepMs = [this](uint32_t ms) { m_now += std::chrono::milliseconds(ms); };
        return clock;
    }

private:
    // Far from the epoch, so that a time-out subtracted from it stays valid.
    ::Clock::TimePoint m_now{std::chrono::hours(1)};
};
