#include "worker/ZProbeFeedbackLed.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZLogger.h"
#include "core/testsupport/ManualClock.h"

namespace {

constexpr int32_t kOff = ZProbeFeedbackLed::NOTACTIVE;
constexpr int32_t kActiveOff = ZProbeFeedbackLed::ACTIVEOFF;
constexpr int32_t kActiveOn = ZProbeFeedbackLed::ACTIVEON;

// One read of the state at a time after the activation; with reactivate set,
// the activation is repeated at that time just before the read.
struct LedRead {
    int64_t atMs;
    int32_t expected;
    bool reactivate = false;
};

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
    ZProbeFeedbackLed led(manual.Clock());
    led.Activate(c.duration, c.period, c.onTime);
    for (const LedRead& read : c.reads) {
        SCOPED_TRACE("read at " + std::to_string(read.atMs) + " ms");
        manual.Advance(start + std::chrono::milliseconds(read.atMs) - manual.Now());
        if (read.reactivate) led.Activate(c.duration, c.period, c.onTime);
        EXPECT_EQ(led.GetState(), read.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Activations, ProbeFeedbackLedTiming,
    testing::Values(
        // On for 300 ms, off until the period of 1000 ms from the on phase's start is over.
        LedTimingCase{"OnThreeHundredEveryThousand", -1, 1000, 300,
                      {{0, kActiveOn}, {300, kActiveOn}, {301, kActiveOff}, {1000, kActiveOff},
                       {1001, kActiveOn}, {1301, kActiveOn}, {1302, kActiveOff}, {2001, kActiveOff},
                       {2002, kActiveOn}}},
        LedTimingCase{"FlashStaysActiveAfterOnPhase", -1, -1, 500,
                      {{0, kActiveOn}, {500, kActiveOn}, {501, kActiveOff}, {3600000, kActiveOff}}},
        LedTimingCase{"LimitedDurationEnds", 800, -1, -1,
                      {{0, kActiveOn}, {800, kActiveOn}, {801, kOff}, {5000, kOff}}},
        LedTimingCase{"DurationEndsInOffPhase", 1000, -1, 200,
                      {{201, kActiveOff}, {1000, kActiveOff}, {1001, kOff}}},
        LedTimingCase{"ZeroDurationStaysOff", 0, -1, 500, {{0, kOff}, {1000, kOff}}},
        LedTimingCase{"PermanentlyOn", -1, -1, -1, {{0, kActiveOn}, {3600000, kActiveOn}}},
        LedTimingCase{"SwitchedOnWithoutLimit", -1, -1, 0, {{0, kActiveOn}, {1, kActiveOff}, {3600000, kActiveOff}}},
        LedTimingCase{"ZeroOnTimeNeverReturnsToOnPhase", -1, 1000, 0,
                      {{1, kActiveOff}, {1001, kActiveOff}, {2002, kActiveOff}}},
        // A long pause moves the LED on by one step per read.
        LedTimingCase{"OneStepPerReadAfterLongPause", -1, 1000, 300,
                      {{5000, kActiveOff}, {5000, kActiveOn}, {5000, kActiveOn}, {5300, kActiveOn},
                       {5301, kActiveOff}}},
        LedTimingCase{"ActivatingAgainRestartsOnPhase", -1, -1, 500,
                      {{400, kActiveOn}, {400, kActiveOn, true}, {900, kActiveOn}, {901, kActiveOff}}},
        LedTimingCase{"ActivatingAgainRestartsTotalTime", 800, -1, -1,
                      {{700, kActiveOn}, {700, kActiveOn, true}, {1500, kActiveOn}, {1501, kOff}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZProbeFeedbackLed, DeactivateSwitchesOffAndClearsTimes)
{
    for (const int32_t stateBefore : {kActiveOn, kActiveOff}) {
        SCOPED_TRACE(stateBefore);
        ManualClock manual;
        ZProbeFeedbackLed led(manual.Clock());
        led.Activate(5000, 1000, 300);
        if (stateBefore == kActiveOff) manual.Advance(std::chrono::milliseconds(301));
        ASSERT_EQ(led.GetState(), stateBefore);
        EXPECT_EQ(led.Deactivate(), kOff);
        manual.Advance(std::chrono::milliseconds(2000));
        EXPECT_EQ(led.GetState(), kOff);
        EXPECT_EQ(led.GetDuration(), 0);
        EXPECT_EQ(led.GetPeriod(), 0);
        EXPECT_EQ(led.GetOnTime(), 0);
    }
}

TEST(ZProbeFeedbackLed, RegistersItsTraceNames)
{
    ZLogger::CreateInstance();
    const ZProbeFeedbackLed led;
    struct TraceName {
        LogNameTable table;
        int32_t key;
        const char* name;
    };
    const TraceName names[] = {
        {LogNameTable::Classes, 412, "ZProbeFeedbackLed"},
        {LogNameTable::Classes, 413, "ZProbeFeedbackLedState"},
        {LogNameTable::States, 41400, "NOTACTIVE"},
        {LogNameTable::States, 41502, "ACTIVEON"},
        {LogNameTable::States, 41601, "ACTIVEOFF"},
    };
    for (const TraceName& expected : names) {
        SCOPED_TRACE(expected.name);
        std::string name;
        EXPECT_TRUE(ZLogger::GetInstance()->LookUpName(expected.table, expected.key, name));
        EXPECT_EQ(name, expected.name);
    }
}

}  // namespace
