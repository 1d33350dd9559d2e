/*
 * Pins down the time arithmetic with fixed numbers and checks the real clocks only by bounds that
 * hold on a slow machine too. The conversions are pure functions of their arguments, so their
 * cases sit in tables with exact results. The stopwatch is held between steady clock readings
 * taken around it, which needs no tolerance.
 */
#include "core/ZTiming.h"

#include <chrono>
#include <sstream>

#include <gtest/gtest.h>

#include "core/ZStopwatch.h"

namespace {

std::string Formatted(int64_t time, int64_t reference, int64_t frequency)
{
    std::ostringstream stream;
    FormatElapsedTime(stream, time, reference, frequency);
    return stream.str();
}

TEST(ZTiming, FormatsElapsedTimeWithNonNegativeMicroseconds)
{
    const struct {
        const char* name;
        int64_t time, reference, frequency;
        const char* expected;
    } cases[] = {
        {"MinusOneAndAHalfSeconds", 0, 1500000000, 1000000000, "-2.500000"},
        {"OneMicrosecond", 1001000, 1000000, 1000000000, "0.000001"},
        {"TwoSeconds", 7000000000, 5000000000, 1000000000, "2.000000"},
        {"OldCounterFrequency", 3579545 + 35795, 0, 3579545, "1.009999"},   // 3615340e6 / 3579545 = 1009999.9..
        {"ThreeHoursInNanoseconds", 10800000000000, 0, 1000000000, "10800.000000"},
        {"MinusOneMicrosecond", 0, 1000, 1000000000, "-1.999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Formatted(c.time, c.reference, c.frequency), c.expected);
    }
}

TEST(ZTiming, ElapsedMicrosecondsDividesByTicksPerMicrosecond)
{
    // 10 MHz is 10 ticks per microsecond, so 1000 ticks make 100.
    EXPECT_EQ(ElapsedMicroseconds(100, 1100, 10000000), 100);
    // 3579545 / 1000000 is cut to 3, and 3579545 / 3 to 1193181.
    EXPECT_EQ(ElapsedMicroseconds(0, 3579545, 3579545), 1193181) << "the divisor of 3.58 MHz is 3";
    EXPECT_EQ(ElapsedMicroseconds(0, 32768, 32768), 1000000) << "below 1 MHz the divisor would be 0";
    EXPECT_EQ(ElapsedMicroseconds(5000, 2000, 1000000000), -3);
    // Without a frequency the nanosecond counter's is used: 1999 / 1000 is cut to 1.
    EXPECT_EQ(ElapsedMicroseconds(0, 1999), 1);
}

TEST(ZTiming, ElapsedMillisecondsNeverGoesBackwards)
{
    const auto stamp = [](int32_t seconds, uint16_t milliseconds) {
        TimeStamp s;
        s.time = seconds;
        s.millitm = milliseconds;
        return s;
    };
    const struct {
        const char* name;
        TimeStamp from, now;
        uint32_t expected;
    } cases[] = {
        {"OneAndAHalfSecondsAgo", stamp(1000, 200), stamp(1001, 700), 1500},
        {"MillisecondsBorrowFromSeconds", stamp(1000, 900), stamp(1002, 100), 1200},
        {"SameSecondLaterStamp", stamp(1000, 600), stamp(1000, 100), 0},
        {"StampInTheFuture", stamp(1001, 0), stamp(1000, 999), 0},
        {"SameInstant", stamp(1000, 5), stamp(1000, 5), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetElapsedMilliseconds(c.from, c.now), c.expected);
    }
    TimeStamp future = TakeTimeStamp();
    // A minute ahead, far more than can pass before the call below takes its own reading of the
    // clock.
    future.time += 60;
    EXPECT_EQ(GetElapsedMilliseconds(&future), 0u);
}

TEST(ZTiming, TimeStampFollowsTheWallClock)
{
    const TimeStamp stamp = TakeTimeStamp();
    // A time in November 2023; a stamp left at 0 or counted from the machine's start would fall
    // below it.
    EXPECT_GT(stamp.time, 1700000000);
    EXPECT_LT(stamp.millitm, 1000);
}

// The watch against the steady clock read around it: the true interval lies
// between the inner and the outer pair of readings, so the watch's whole
// milliseconds must lie between theirs, whatever the machine's load.
TEST(ZStopwatch, CountsWholeMillisecondsSinceStart)
{
    using Clock = std::chrono::steady_clock;
    // Cuts to whole milliseconds. Cutting keeps the order of two durations, so the bounds below
    // hold exactly: if 3.2 ms lies within 3.9 ms, then 3 <= 3.
    const auto wholeMs = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    ZStopwatch watch;
    EXPECT_GT(watch.GetElapsedMs(), 0) << "never started: counts from the machine's start";
    for (const uint32_t sleep : {0u, 3u, 25u}) {
        SCOPED_TRACE(sleep);
        const Clock::time_point beforeStart = Clock::now();
        // The same watch is started again in each round, so a start that kept the old time would
        // add the earlier rounds and break the upper bound.
        watch.Start();
        const Clock::time_point afterStart = Clock::now();
        SleepMs(sleep);
        const Clock::time_point beforeRead = Clock::now();
        const int64_t elapsed = watch.GetElapsedMs();
        const Clock::time_point afterRead = Clock::now();
        // The inner pair leaves out the time spent in Start and in the reading, the outer pair
        // includes both.
        EXPECT_GE(elapsed, wholeMs(beforeRead - afterStart));
        EXPECT_LE(elapsed, wholeMs(afterRead - beforeStart));
        EXPECT_GE(elapsed, static_cast<int64_t>(sleep)) << "SleepMs sleeps at least as long as asked";
    }
}

}  // namespace
