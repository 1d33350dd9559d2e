#include "core/Clock.h"

#include <algorithm>
#include <thread>

void Clock::SleepMs(uint32_t milliseconds) const
{
    if (sleepMs) {
        sleepMs(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

void Clock::SleepUntil(TimePoint deadline) const
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Now()).count();
    if (left <= 0) return;
    // A wait longer than the sleep can take in one call goes on in steps.
    for (int64_t rest = left; rest > 0;) {
        const int64_t step = std::min<int64_t>(rest, UINT32_MAX);
        SleepMs(static_cast<uint32_t>(step));
        rest -= step;
    }
}
