/*
 * Counts milliseconds from a start time kept with one process-wide clock; installing another clock
 * replaces both together.
 */
#include "probe_calibration/ProcessClock.h"

#include <chrono>

#include "core/Clock.h"

namespace {

struct ProcessClockState {
    Clock clock;
    Clock::TimePoint start = clock.Now();
};

ProcessClockState& ProcessClockInstance()
{
    static ProcessClockState state;
    return state;
}

}  // namespace

void SetProcessClock(const Clock& clock)
{
    ProcessClockState& state = ProcessClockInstance();
    state.clock = clock;
    state.start = clock.Now();
}

int32_t ProcessClockTicks()
{
    const ProcessClockState& state = ProcessClockInstance();
    const int64_t elapsed = state.clock.ElapsedMs(state.start);
    const int64_t span = static_cast<int64_t>(kClockSpan);
    // The second modulo brings a negative elapsed time into range: -1 gives 2147483647, while 2^31
    // gives 0.
    return static_cast<int32_t>(((elapsed % span) + span) % span);
}
