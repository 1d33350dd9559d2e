/*
 * Checks the clock's arithmetic with hardly any real waiting: two tests run on a clock moved by
 * hand, the last on the steady clock with a 2 ms sleep. RecordingClock puts its own hook into the
 * clock, so that each sleep SleepUntil asks for is noted and moves the time on by the same amount.
 * Each table row builds a fresh clock, so no time or recorded sleep carries over.
 */
#include "core/Clock.h"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ManualClock.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// The sleeps a clock was asked for, and the time they moved it on.
struct RecordingClock {
    ManualClock manual;
    std::vector<uint32_t> sleeps;

    ::Clock Clock()
    {
        ::Clock clock = manual.Clock();
        // This replaces the manual clock's own sleep, so it must move the time itself; without
        // Advance the clock would still stand before the deadline. It captures this, so the
        // RecordingClock must outlive the clock returned.
        clock.sleepMs = [this](uint32_t ms) {
            sleeps.push_back(ms);
            manual.Advance(milliseconds(ms));
        };
        return clock;
    }
};

TEST(Clock, SleepsUntilTheDeadlineInWholeMillisecondsRoundedUp)
{
    // 2500 µs ahead rounds up to one sleep of 3 ms, which ends 500 µs past the deadline: hence
    // EXPECT_GE below.
    const struct {
        const char* name;
        Clock::Duration ahead;
        std::vector<uint32_t> sleeps;
    } cases[] = {
        {"Passed", -milliseconds(3), {}},
        {"Now", Clock::Duration::zero(), {}},
        {"OneMicrosecond", microseconds(1), {1}},
        {"TwoAndAHalfMilliseconds", microseconds(2500), {3}},
        {"FiveSeconds", milliseconds(5000), {5000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingClock recording;
        const Clock clock = recording.Clock();
        const Clock::TimePoint deadline = clock.Now() + c.ahead;
        clock.SleepUntil(deadline);
        EXPECT_EQ(recording.sleeps, c.sleeps);
        EXPECT_GE(clock.Now(), deadline);
    }
}

TEST(Clock, ElapsedMillisecondsAreTruncatedTowardZero)
{
    // -1500 µs gives -1, where rounding down would give -2.
    const struct {
        const char* name;
        Clock::Duration step;
        int64_t expected;
    } cases[] = {
        {"Nothing", Clock::Duration::zero(), 0},
        {"JustUnderOne", microseconds(999), 0},
        {"OneAndAHalf", microseconds(1500), 1},
        {"Backwards", -microseconds(1500), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock manual;
        const Clock clock = manual.Clock();
        const Clock::TimePoint start = clock.Now();
        manual.Advance(c.step);
        EXPECT_EQ(clock.ElapsedMs(start), c.expected);
    }
}

// The default clock is the steady clock itself: it never runs backwards and
// its sleep passes at least the time asked for.
TEST(Clock, DefaultFollowsTheSteadyClock)
{
    const Clock clock;
    const auto before = std::chrono::steady_clock::now();
    const Clock::TimePoint start = clock.Now();
    EXPECT_GE(start, before);
    clock.SleepUntil(start + milliseconds(2));
    EXPECT_GE(clock.ElapsedMs(start), 2);
    EXPECT_GE(std::chrono::steady_clock::now(), start + milliseconds(2));
}

}  // namespace
