/*
 * Checks the LED's timing on a manual clock, so that every limit is tested to the millisecond
 * without waiting. The timing table activates one LED per case and reads it at listed times; since
 * a read may itself move the LED on, the reads of a case build on each other. Two further tests
 * cover switching off from either active state and the names that construction registers with the
 * logger.
 */
#include "worker/ZProbeFeedbackLed.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZLogger.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/LoggedRecords.h"

namespace {

constexpr int32_t kLedNotActive = ZProbeFeedbackLed::NOTACTIVE;
constexpr int32_t kLedActiveOff = ZProbeFeedbackLed::ACTIVEOFF;
constexpr int32_t kLedActiveOn = ZProbeFeedbackLed::ACTIVEON;

// One read of the state at a time after the activation; with reactivate set,
// the activation is repeated at that time just before the read.
struct LedRead {
    // Counted from the first activation, also after a reactivation.
    int64_t atMs;
    int32_t expected;
    bool reactivate = false;
};

// The three times are passed to Activate as they stand; -1 means without end. The reads run in
// order on the same LED with times that never decrease, and dropping one can change what later
// reads return.
struct LedTimingCase {
    const char* name;
    int32_t duration, period, onTime;
    std::vector<LedRead> reads;
};

class ProbeFeedbackLedTiming : public testing::TestWithParam<LedTimingCase> {};

TEST_P(ProbeFeedbackLedTiming, ReadsStatesAtTimes)
{
    const LedTimingCase& c = GetParam();
    ManualClock manual;
    const Clock::TimePoint start = manual.Now();
    // The clock is declared before the LED because it must outlive it.
    ZProbeFeedbackLed led(manual.Clock());
    led.Activate(c.duration, c.period, c.onTime);
    for (const LedRead& read : c.reads) {
        SCOPED_TRACE("read at " + std::to_string(read.atMs) + " ms");
        // Advances by the difference to the wanted time: reads at 300 and 301 move the clock by
        // 300 and then by 1, and a repeated time moves it by 0.
        manual.Advance(start + std::chrono::milliseconds(read.atMs) - manual.Now());
        if (read.reactivate) led.Activate(c.duration, c.period, c.onTime);
        EXPECT_EQ(led.GetState(), read.expected);
    }
}

// A time runs out only when more than its length has passed, so most cases read at the limit and 1
// ms later. In the first case the second on phase starts with the read at 1001: 1301 is 300 ms
// into it and still on, 1302 is off, and the period is over at 2002, not 2001. In the long pause
// case the first read at 5000 ends the on phase and the second starts a new one at 5000, which
// therefore lasts through 5300.
INSTANTIATE_TEST_SUITE_P(
    Activations, ProbeFeedbackLedTiming,
    testing::Values(
        // On for 300 ms, off until the period of 1000 ms from the on phase's start is over.
        LedTimingCase{"OnThreeHundredEveryThousand", -1, 1000, 300,
                      {{0, kLedActiveOn}, {300, kLedActiveOn}, {301, kLedActiveOff}, {1000, kLedActiveOff},
                       {1001, kLedActiveOn}, {1301, kLedActiveOn}, {1302, kLedActiveOff}, {2001, kLedActiveOff},
                       {2002, kLedActiveOn}}},
        LedTimingCase{"FlashStaysActiveAfterOnPhase", -1, -1, 500,
                      {{0, kLedActiveOn}, {500, kLedActiveOn}, {501, kLedActiveOff}, {3600000, kLedActiveOff}}},
        LedTimingCase{"LimitedDurationEnds", 800, -1, -1,
                      {{0, kLedActiveOn}, {800, kLedActiveOn}, {801, kLedNotActive}, {5000, kLedNotActive}}},
        LedTimingCase{"DurationEndsInOffPhase", 1000, -1, 200,
                      {{201, kLedActiveOff}, {1000, kLedActiveOff}, {1001, kLedNotActive}}},
        LedTimingCase{"ZeroDurationStaysOff", 0, -1, 500, {{0, kLedNotActive}, {1000, kLedNotActive}}},
        LedTimingCase{"PermanentlyOn", -1, -1, -1, {{0, kLedActiveOn}, {3600000, kLedActiveOn}}},
        LedTimingCase{"SwitchedOnWithoutLimit", -1, -1, 0, {{0, kLedActiveOn}, {1, kLedActiveOff}, {3600000, kLedActiveOff}}},
        LedTimingCase{"ZeroOnTimeNeverReturnsToOnPhase", -1, 1000, 0,
                      {{1, kLedActiveOff}, {1001, kLedActiveOff}, {2002, kLedActiveOff}}},
        // A long pause moves the LED on by one step per read.
        LedTimingCase{"OneStepPerReadAfterLongPause", -1, 1000, 300,
                      {{5000, kLedActiveOff}, {5000, kLedActiveOn}, {5000, kLedActiveOn}, {5300, kLedActiveOn},
                       {5301, kLedActiveOff}}},
        LedTimingCase{"ActivatingAgainRestartsOnPhase", -1, -1, 500,
                      {{400, kLedActiveOn}, {400, kLedActiveOn, true}, {900, kLedActiveOn}, {901, kLedActiveOff}}},
        LedTimingCase{"ActivatingAgainRestartsTotalTime", 800, -1, -1,
                      {{700, kLedActiveOn}, {700, kLedActiveOn, true}, {1500, kLedActiveOn}, {1501, kLedNotActive}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZProbeFeedbackLed, DeactivateSwitchesOffAndClearsTimes)
{
    // Both active states are tried, since each is left by its own object.
    for (const int32_t stateBefore : {kLedActiveOn, kLedActiveOff}) {
        SCOPED_TRACE(stateBefore);
        ManualClock manual;
        ZProbeFeedbackLed led(manual.Clock());
        led.Activate(5000, 1000, 300);
        // 301 ms is the first time past the on time of 300. The read that follows is needed as
        // well as checked: without it the LED would still be in its on phase when Deactivate is
        // called.
        if (stateBefore == kLedActiveOff) manual.Advance(std::chrono::milliseconds(301));
        ASSERT_EQ(led.GetState(), stateBefore);
        EXPECT_EQ(led.Deactivate(), kLedNotActive);
        // Longer than the period of 1000, so a LED still cycling would show, yet within the
        // duration of 5000, so the LED is off because of Deactivate and not because its time ran
        // out.
        manual.Advance(std::chrono::milliseconds(2000));
        EXPECT_EQ(led.GetState(), kLedNotActive);
        EXPECT_EQ(led.GetDuration(), 0);
        EXPECT_EQ(led.GetPeriod(), 0);
        EXPECT_EQ(led.GetOnTime(), 0);
    }
}

TEST(ZProbeFeedbackLed, RegistersItsTraceNames)
{
    // The logger instance comes first, because the LED's constructor registers the names with it.
    ZLogger::CreateInstance();
    const ZProbeFeedbackLed led;
    struct TraceName {
        LogNameTable table;
        int32_t key;
        const char* name;
    };
    // The state keys end in the state's own number: 0 for NOTACTIVE, 2 for ACTIVEON, 1 for
    // ACTIVEOFF.
    const TraceName names[] = {
        {LogNameTable::Classes, 412, "ZProbeFeedbackLed"},
        {LogNameTable::Classes, 413, "ZProbeFeedbackLedState"},
        {LogNameTable::States, 41400, "NOTACTIVE"},
        {LogNameTable::States, 41502, "ACTIVEON"},
        {LogNameTable::States, 41601, "ACTIVEOFF"},
    };
    for (const TraceName& expected : names) {
        SCOPED_TRACE(expected.name);
        // Fresh for each entry, so that a failed lookup cannot pass on the name found before.
        std::string name;
        EXPECT_TRUE(LoggedName(*ZLogger::GetInstance(), expected.table, expected.key, name));
        EXPECT_EQ(name, expected.name);
    }
}

}  // namespace
