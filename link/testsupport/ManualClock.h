#pragma once
// A clock that a test moves by hand; sleeping on it moves it on at once.

#include <chrono>
#include <cstdint>

#include "link/LinkClock.h"

namespace linktest {

class ManualClock {
public:
    void Advance(std::chrono::milliseconds step) { m_now += step; }
    // Borrows this clock, which outlives the copy.
    LinkClock Clock()
    {
        LinkClock clock;
        clock.now = [this] { return m_now; };
        clock.sleepMs = [this](uint32_t ms) { m_now += std::chrono::milliseconds(ms); };
        return clock;
    }

private:
    LinkClock::TimePoint m_now{std::chrono::hours(1)};
};

}  // namespace linktest
