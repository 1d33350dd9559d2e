/*
 * Checks the page's arithmetic without a window: slider positions to values, clamping of the typed
 * LED count, and the visibility bar's value and percentage. Each test but the last builds a page
 * from default settings, writes its public members or calls its methods as the controls would, and
 * compares the results with tables of fixed numbers. The percentage needs no page, as it is a
 * static function.
 */
#include "app/shell/CPropOptimization.h"

#include <gtest/gtest.h>

#include "settings/VornSettings.h"

namespace {

// One page serves all cases, which works because SlidersChanged derives both values from the
// positions alone. ResetToDefaults then starts from the last case, 20 Hz and 12 cycles, so each of
// its four assignments is seen to take effect.
TEST(CPropOptimization, SlidersGiveFrequencyAndAveraging)
{
    struct SliderCase {
        int frequencyPosition, averagingPosition;
        int frequency, averaging;
    };
    // Averaging: position 2 is 0.6 s of cycles, 3 one second, 4 three seconds.
    const SliderCase cases[] = {{1, 1, 10, 1}, {1, 2, 10, 6}, {3, 2, 30, 18}, {3, 3, 30, 30}, {4, 4, 40, 120},
                                {2, 2, 20, 12}};
    VornSettings settings;
    CPropOptimization page(settings);
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequencyPosition << "/" << c.averagingPosition);
        page.m_frequencyPosition = c.frequencyPosition;
        page.m_averagingPosition = c.averagingPosition;
        page.SlidersChanged();
        EXPECT_EQ(page.m_measurementFrequency, c.frequency);
        EXPECT_EQ(page.m_triggerAveraging, c.averaging);
    }
    page.ResetToDefaults();
    EXPECT_EQ(page.m_measurementFrequency, 10);
    EXPECT_EQ(page.m_triggerAveraging, 6);
    EXPECT_EQ(page.m_frequencyPosition, 1);
    EXPECT_EQ(page.m_averagingPosition, 2);
}

TEST(CPropOptimization, LedCountIsClampedWhenTheFieldIsLeft)
{
    struct ClampCase {
        const char* typed;
        const char* shown;
    };
    // The order matters: "-7" leaves the count at 9, and the empty text and "x" must then still
    // show 9. The twenty-digit number does not fit long long and takes the overflow branch.
    const ClampCase cases[] = {{"5", "9"}, {"2000", "1000"}, {"9", "9"}, {"1000", "1000"}, {"99999999999999999999", "1000"},
                               {"-7", "9"}, {"", "9"}, {"x", "9"}};
    VornSettings settings;
    CPropOptimization page(settings);
    for (const ClampCase& c : cases) {   // the last two keep what was there
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(page.LedCountLeft(c.typed), c.shown);
    }
}

TEST(CPropOptimization, VisibilityOfTheLeds)
{
    struct BarCase {
        int frequency, leds;
        int value;   // hand-computed: ((1e6 / f - 72) / 2 - 2n) / n
    };
    // For 9 LEDs at 20 Hz: (50000 - 72) / 2 = 24964, less 18 is 24946, and divided by 9 that is
    // 2771. This lies above the bar's maximum of 2500, so the case also shows that Visibility
    // returns the value unclamped.
    const BarCase cases[] = {{10, 12, 4161}, {40, 12, 1036}, {10, 1000, 47}, {20, 9, 2771}};
    VornSettings settings;
    CPropOptimization page(settings);
    for (const BarCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.leds << " LEDs");
        // Written directly, past the sliders and LedCountLeft, so that the counts 0 and 1001 below
        // can reach Visibility at all.
        page.m_measurementFrequency = c.frequency;
        page.m_optimizeNbrMarkers = c.leds;
        // An assertion rather than an expectation, because the next line dereferences the
        // optional.
        ASSERT_TRUE(page.Visibility().has_value());
        EXPECT_EQ(*page.Visibility(), c.value);
    }
    page.m_optimizeNbrMarkers = 0;
    EXPECT_FALSE(page.Visibility().has_value());
    page.m_optimizeNbrMarkers = 1001;
    EXPECT_FALSE(page.Visibility().has_value());
}

// While the count is typed, before the field brings it into range: the
// count as typed, none for a text that is no count or a count the bar skips.
TEST(CPropOptimization, VisibilityWhileTheCountIsTyped)
{
    struct TypedCase {
        const char* typed;
        int value;   // hand-computed at 40 Hz; -1 for none
    };
    // At 40 Hz the LEDs share (25000 - 72) / 2 = 12464: 24 of them give 12416 / 24 = 517. The
    // count 5 gives 2490, which shows that the minimum of 9 is not applied during typing.
    const TypedCase cases[] = {{"24", 517}, {"5", 2490}, {"", -1}, {"5x", -1}, {"0", -1}, {"1001", -1}, {"-3", -1}};
    VornSettings settings;
    CPropOptimization page(settings);
    page.m_measurementFrequency = 40;
    page.m_optimizeNbrMarkers = 12;
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<int> value = page.VisibilityWhileTyping(c.typed);
        // The value -1 can stand for none because no case here computes it.
        EXPECT_EQ(value.value_or(-1), c.value);
    }
    EXPECT_EQ(page.m_optimizeNbrMarkers, 12) << "the page's count changes only when the field is left";
}

TEST(CPropOptimization, BarTextIsTheShareOfTheBarFilled)
{
    // The bar runs from -500 to 2500: (value + 500) * 100 / 3000, truncated,
    // for values held within the bar.
    struct PercentCase { int value, percent; };
    // The value 2499 gives 2999 * 100 / 3000 = 99, which would be 100 if the division rounded. The
    // values 4161 and -900 lie outside the bar and are held at its ends.
    const PercentCase cases[] = {{4161, 100}, {2500, 100}, {1036, 51}, {1000, 50}, {47, 18},
                                 {-500, 0},   {-900, 0},   {2499, 99}};
    for (const PercentCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(CPropOptimization::VisibilityPercent(c.value), c.percent);
    }
}

}  // namespace
