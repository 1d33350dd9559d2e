/*
 * Checks the status display arithmetic against fixed expected numbers, without a window. The lamp
 * layout runs as a parameterised test over whole geometries, while the colours, pie sectors, font
 * size and gauge positions use small tables or single calls. Many inputs sit on a limit or just
 * beyond it, because truncation and range checks decide the results there.
 */
#include "app/shell/AcquisitionStatusDisplays.h"

#include <array>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

namespace {

// Two letters each make a mean length of 2, which the labelled cases' font sizes depend on.
const std::array<std::string, 6> kBarLabels = {"X1", "X2", "D1", "D2", "Z1", "Z2"};

// One client size with the geometry expected from it. The members are filled by position in the
// list below, so their order must match the initialisers.
struct LedGeometryCase {
    const char* name;
    int width;
    int height;
    bool labelled;
    int pair;
    int column, margin, largeRadius, smallRadius;
    StatusPoint firstCentre, lastCentre;
    DesktopRect thirdLabel, highlight;
    int largeFont, smallFontTenths;
};

// Carries no state of its own; it only binds the case struct to the parameterised test.
class LedGeometryTest : public testing::TestWithParam<LedGeometryCase> {};

// Expected values worked by hand from the lamps' integer arithmetic.
TEST_P(LedGeometryTest, FollowsTheIntegerLayout)
{
    const LedGeometryCase& c = GetParam();
    const LedIndicatorsGeometry g =
        ComputeLedIndicatorsGeometry(c.width, c.height, c.labelled ? kBarLabels : std::array<std::string, 6>{}, c.pair);
    EXPECT_EQ(g.column, c.column);
    EXPECT_EQ(g.margin, c.margin);
    EXPECT_EQ(g.largeRadius, c.largeRadius);
    EXPECT_EQ(g.smallRadius, c.smallRadius);
    // The first and last centres together fix both the offset within a column and the column step:
    // 65 and 565 are five columns of 100 apart.
    EXPECT_EQ(g.centres[0], c.firstCentre);
    EXPECT_EQ(g.centres[5], c.lastCentre);
    // The label edges use the margin before its minimum is applied, so the narrow case expects a
    // rectangle of no width, from 32 to 32.
    EXPECT_EQ(g.labelRects[2], c.thirdLabel);
    EXPECT_EQ(g.highlight, c.highlight);
    EXPECT_EQ(g.largeFontPoints, c.largeFont);
    // The small font comes from the already truncated large one: 15 points give 112.5, cut to 112.
    EXPECT_EQ(g.smallFontTenths, c.smallFontTenths);
}

// Each case's name becomes part of its test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, LedGeometryTest,
    testing::Values(
        // 600 wide: columns of 100, margin 5, radius min(35, 40) / 2; labels of
        // two letters give 100 / 8 * 2 = 25 points and 187 tenths.
        LedGeometryCase{"SixHundredWide", 600, 40, true, 1, 100, 5, 17, 12, {65, 20}, {565, 20},
                        {210, 0, 245, 40}, {200, 0, 400, 40}, 25, 187},
        // 100 wide: columns of 16, margin 0 taken as 2 for the lamps only;
        // no labels: half the height in points.
        LedGeometryCase{"NarrowUnlabelled", 100, 30, false, 0, 16, 2, 1, 0, {2, 15}, {82, 15},
                        {32, 0, 32, 30}, {0, 0, 32, 30}, 15, 112},
        // A low strip limits the radius by its height.
        LedGeometryCase{"LowStrip", 1200, 20, true, 2, 200, 10, 10, 7, {130, 10}, {1130, 10},
                        {420, 0, 490, 20}, {800, 0, 1200, 20}, 50, 375},
        LedGeometryCase{"Empty", 0, 0, true, 0, 0, 0, 0, 0, {0, 0}, {0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// 54 and 55 lie on either side of the limit between weak and bad, and -1 shows that a negative
// status counts as weak.
TEST(AcquisitionStatusDisplays, ColoursLampsByStatus)
{
    const struct {
        int32_t status;
        StatusColour colour;
    } cases[] = {{0, {0, 192, 0}}, {54, {255, 128, 0}}, {55, {192, 0, 0}}, {-1, {255, 128, 0}}, {32767, {192, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(LedStatusColour(c.status), c.colour);
    }
}

TEST(AcquisitionStatusDisplays, CentresTheValueSectorOnTheTop)
{
    const struct {
        int percent;
        double valueStart, valueSpan, restStart, restSpan;
    } cases[] = {
        {0, 0.0, 0.0, 90.0, 360.0},       // both radials in one pixel: all rest
        {25, 45.0, 90.0, 135.0, 270.0},   // (70, 70) and (-70, 70)
        {10, 72.4744, 35.0512, 107.5256, 324.9488},  // (30, 95): atan(95 / 30)
        {50, 0.0, 180.0, 180.0, 180.0},   // the visible half disc
        {100, 0.0, 0.0, -90.0, 360.0},    // the radials meet at the bottom
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const PieGaugeSectors s = ComputePieGaugeSectors(c.percent);
        // The tolerance has to cover the table's angles, which are rounded to four decimals.
        EXPECT_NEAR(s.valueStartDegrees, c.valueStart, 1e-3);
        EXPECT_NEAR(s.valueSpanDegrees, c.valueSpan, 1e-3);
        EXPECT_NEAR(s.restStartDegrees, c.restStart, 1e-3);
        EXPECT_NEAR(s.restSpanDegrees, c.restSpan, 1e-3);
    }
}

// A height of 15 shows the rounding, since its quarter of 37.5 is cut before it is subtracted.
TEST(AcquisitionStatusDisplays, SizesTheMessageFontToThreeQuartersOfTheHeight)
{
    EXPECT_EQ(MessageStripFontTenths(20), 150);
    EXPECT_EQ(MessageStripFontTenths(15), 113);  // 150 - 37
    EXPECT_EQ(MessageStripFontTenths(0), 0);
}

// The second call shows that being outside tolerance outranks the near flag.
TEST(AcquisitionStatusDisplays, ColoursGaugesByTolerance)
{
    EXPECT_EQ(GaugeColour(false, false), kStatusRed);
    EXPECT_EQ(GaugeColour(false, true), kStatusRed);
    EXPECT_EQ(GaugeColour(true, true), kStatusOrange);
    EXPECT_EQ(GaugeColour(true, false), kStatusGreen);
}

TEST(AcquisitionStatusDisplays, MovesGaugesOnlyForValuesInRange)
{
    const struct {
        double distance;
        // The previous position passed in is 7, which no in-range distance here produces, so a 7
        // proves that the old value was kept.
        int position;
    } distances[] = {{1000.0, 1000}, {1000.5, 7}, {-1.0, 7}, {12.9, 12}, {0.0, 0}};
    for (const auto& c : distances) {
        SCOPED_TRACE(c.distance);
        EXPECT_EQ(DistanceGaugePosition(c.distance, 7), c.position);
    }
    const struct {
        double angle;
        int percent;
    } angles[] = {{std::numbers::pi, 100}, {std::numbers::pi / 2, 50}, {0.1, 3}, {3.2, 9}, {-1.0, 9}};
    // 0.1 radians gives 3.18 and is cut to 3; 3.2 lies just above pi and keeps the previous 9.
    for (const auto& c : angles) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(AngleGaugePercent(c.angle, 9), c.percent);
    }
}

}  // namespace
