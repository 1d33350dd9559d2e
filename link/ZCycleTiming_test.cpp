/*
 * Checks the cycle formulas against values worked out by hand, and the refusals against their
 * error codes. Two parameterised suites cover the period formula and the refused input, while the
 * plain tests follow one fixed period through slot, exposure and exposure slot and then try the
 * edges. Tests concerned with errors first put error 1 into the thread's handler, so that they can
 * tell an untouched tree from a replaced one.
 */
#include "link/ZCycleTiming.h"

#include <string>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"

namespace {

struct PeriodCase {
    const char* name;
    uint32_t leds, mode;
    bool extended;
    uint32_t units;
    double period;
};

class CyclePeriodTest : public testing::TestWithParam<PeriodCase> {};

TEST_P(CyclePeriodTest, FollowsTheSlotFormula)
{
    const PeriodCase& c = GetParam();
    // Exact comparison of doubles is fine here: the period is calculated in whole numbers and
    // converted at the end.
    EXPECT_EQ(ZCycleTiming::GetCyclePeriod(c.leds, c.mode, c.extended, c.units), c.period);
}

// By hand: (minimum slot + 2) x k + 122, or minimum slot x k + 250 extended.
INSTANTIATE_TEST_SUITE_P(
    Cases, CyclePeriodTest,
    testing::Values(PeriodCase{"TenLeds", 10, 0, false, 1, 3042.0},            // 292 x 10 + 122
                    PeriodCase{"TwoLedsFloor", 2, 0, false, 1, 1000.0},        // 706 -> 1 kHz floor
                    PeriodCase{"ZeroLedsFloor", 0, 0, false, 1, 1000.0},       // 122 -> floor
                    PeriodCase{"ModeOneDoubles", 10, 1, false, 1, 5962.0},     // 292 x 20 + 122
                    PeriodCase{"ModeTwoAddsSlot", 10, 2, false, 1, 3510.0},    // 308 x 11 + 122
                    PeriodCase{"ManyUnits", 10, 0, false, 100, 5102.0},        // dead 495, slot 496: 498 x 10 + 122
                    PeriodCase{"ExtendedFloor", 2, 0, true, 1, 4000.0},        // 290 x 2 + 250 -> 4000
                    PeriodCase{"ExtendedTwenty", 20, 0, true, 1, 6050.0}),     // 290 x 20 + 250
    [](const auto& info) { return std::string(info.param.name); });

TEST(ZCycleTiming, WorkedExampleForAFixedPeriod)
{
    EXPECT_EQ(ZCycleTiming::GetDeadTime(false, 1), 50u);
    EXPECT_EQ(ZCycleTiming::GetMinimumSlot(0, false, 1), 290u);
    EXPECT_EQ(ZCycleTiming::GetMinimumSlot(2, false, 1), 306u);
    EXPECT_EQ(ZCycleTiming::GetSlotForPeriod(5000.0, 10, 0, false), 485);   // 485.8 truncated
    // Slot 485 less the dead time of 50. The cap of 12 % would be 600 and does not come into play.
    EXPECT_EQ(ZCycleTiming::GetExposureForPeriod(5000.0, 10, 0, false, 1), 435);
    // Dead time plus exposure, 50 + 435, leads back to the slot, because the exposure was not
    // capped.
    EXPECT_EQ(ZCycleTiming::GetSlotForPeriodExposure(5000.0, 10, 0, false, 1), 485);
}

// Measure mode 2 without LEDs keeps its own slot, k = 1: (5000 - 122) / 1 - 2
// = 4876, the exposure 4826 capped at 12 % = 600, the exposure period 50 + 600.
TEST(ZCycleTiming, ModeTwoWithoutLedsHasOneSlot)
{
    GetThreadErrorHandler()->SetRootError(1, "earlier");
    EXPECT_EQ(ZCycleTiming::GetSlotForPeriod(5000.0, 0, 2, false), 4876);
    EXPECT_EQ(ZCycleTiming::GetExposureForPeriod(5000.0, 0, 2, false, 1), 600);
    EXPECT_EQ(ZCycleTiming::GetSlotForPeriodExposure(5000.0, 0, 2, false, 1), 650);
    // The earlier error is still the only one: a cycle without LEDs in mode 2 is valid input and
    // records nothing.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1");
}

TEST(ZCycleTiming, EdgeCases)
{
    // Units 0 and 1 share the dead time; the fifth unit is still under the minimum.
    EXPECT_EQ(ZCycleTiming::GetDeadTime(false, 0), ZCycleTiming::GetDeadTime(false, 1));
    EXPECT_EQ(ZCycleTiming::GetDeadTime(true, 0), 100u);
    // 5 x 11 = 55 is the first value above the fixed 50; 11 units would give exactly 50.
    EXPECT_EQ(ZCycleTiming::GetDeadTime(false, 12), 55u);
    // 3041 is just below the exact cycle of slot 290: (3041 - 122) / 10 - 2 = 289.9.
    EXPECT_EQ(ZCycleTiming::GetSlotForPeriod(3042.0, 10, 0, false), 290);
    EXPECT_EQ(ZCycleTiming::GetSlotForPeriod(3041.0, 10, 0, false), 289);
    // The slot 289 is below the minimum slot: no exposure.
    EXPECT_EQ(ZCycleTiming::GetExposureForPeriod(3041.0, 10, 0, false, 1), -1);
    // The -1 is handed through from the exposure calculation, not turned into the minimum slot.
    EXPECT_EQ(ZCycleTiming::GetSlotForPeriodExposure(3041.0, 10, 0, false, 1), -1);
    // 2 LEDs at 10000 us: slot 4937, exposure capped at 12 % = 1200.
    EXPECT_EQ(ZCycleTiming::GetExposureForPeriod(10000.0, 2, 0, false, 1), 1200);
    // 50 + 1200: with a capped exposure the slot needed is much shorter than the 4937 that the
    // period would allow.
    EXPECT_EQ(ZCycleTiming::GetSlotForPeriodExposure(10000.0, 2, 0, false, 1), 1250);
    EXPECT_EQ(ZCycleTiming::GetMaximumExposureForSlot(485, false, 1), 435u);
    // 5000 - 50 = 4950 would fit, but the exposure is cut at 3000.
    EXPECT_EQ(ZCycleTiming::GetMaximumExposureForSlot(5000, false, 1), 3000u);
    // 1000 Hz with 100 us more per period is 1000000 / 1100; and back.
    EXPECT_DOUBLE_EQ(ZCycleTiming::AddPeriodOverhead(1000.0), 1000000.0 / 1100.0);
    // Both directions divide, so the result may differ from 1000 in the last bits; the comparison
    // allows for that.
    EXPECT_DOUBLE_EQ(ZCycleTiming::RemovePeriodOverhead(1000000.0 / 1100.0), 1000.0);
    EXPECT_DOUBLE_EQ(ZCycleTiming::RemovePeriodOverhead(5000.0), 10000.0);   // 200 us - 100 us
}

struct RefusalCase {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing. The integer
    // results are cast to double so that one type serves all the cases.
    double (*call)();
    double expected;
    int code;
};

class CycleTimingRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(CycleTimingRefusalTest, GivesAClearErrorInsteadOfANonsenseValue)
{
    // The list checked below must hold the new code alone, which shows that a refusal starts a new
    // tree and does not stack its error on the earlier one.
    GetThreadErrorHandler()->SetRootError(1, "earlier");
    EXPECT_EQ(GetParam().call(), GetParam().expected);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), std::to_string(GetParam().code));
}

// Each limit is tried from the refused side: a slot equal to the dead time (100 and 100) is
// refused like a shorter one, and so is exactly 10 kHz. The exposure functions expect the bare
// 170900 of GetSlotForPeriod, so they must add no error of their own on top.
INSTANTIATE_TEST_SUITE_P(
    Cases, CycleTimingRefusalTest,
    testing::Values(
        RefusalCase{"SlotForZeroLeds", [] { return double(ZCycleTiming::GetSlotForPeriod(5000.0, 0, 0, false)); },
                    -1.0, ZCYCLETIMING_NOLEDS},
        RefusalCase{"ExposureForZeroLeds",
                    [] { return double(ZCycleTiming::GetExposureForPeriod(5000.0, 0, 0, true, 1)); }, -1.0,
                    ZCYCLETIMING_NOLEDS},
        RefusalCase{"SlotExposureForZeroLeds",
                    [] { return double(ZCycleTiming::GetSlotForPeriodExposure(5000.0, 0, 1, false, 1)); }, -1.0,
                    ZCYCLETIMING_NOLEDS},
        RefusalCase{"DeadTimeLongerThanSlot",
                    [] { return double(ZCycleTiming::GetMaximumExposureForSlot(40, false, 1)); }, 0.0,
                    ZCYCLETIMING_SLOTSHORTERTHANDEADTIME},
        RefusalCase{"DeadTimeEqualToSlot",
                    [] { return double(ZCycleTiming::GetMaximumExposureForSlot(100, true, 1)); }, 0.0,
                    ZCYCLETIMING_SLOTSHORTERTHANDEADTIME},
        RefusalCase{"RemoveAtTenKilohertz", [] { return ZCycleTiming::RemovePeriodOverhead(10000.0); }, 0.0,
                    ZCYCLETIMING_RATEOUTOFRANGE},
        RefusalCase{"RemoveAboveTenKilohertz", [] { return ZCycleTiming::RemovePeriodOverhead(20000.0); }, 0.0,
                    ZCYCLETIMING_RATEOUTOFRANGE},
        RefusalCase{"RemoveZeroRate", [] { return ZCycleTiming::RemovePeriodOverhead(0.0); }, 0.0,
                    ZCYCLETIMING_RATEOUTOFRANGE},
        RefusalCase{"AddZeroRate", [] { return ZCycleTiming::AddPeriodOverhead(0.0); }, 0.0,
                    ZCYCLETIMING_RATEOUTOFRANGE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
