/*
 * Checks the display calculations against values worked out by hand, with no window involved. Most
 * tests walk a table of cases and name the current one through SCOPED_TRACE or the failure text,
 * so a failing row can be told from the others. Settings and version blocks are built in the test
 * itself, which makes the expected numbers depend on the defaults of OstrelSettings but on no
 * file.
 */
#include "probe_calibration/OstrelDisplay.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

#include "core/ZVersionInfo.h"
#include "probe_calibration/OstrelStartup.h"

namespace {

// Section colours worked out by hand from the ramp's steps, at each step's
// ends.
struct GaugeColourCase {
    int section;
    OstrelColour colour;
};
TEST(OstrelGaugeSectionColour, RunsFromGreenThroughYellowToRed)
{
    // The sections stand on both sides of the ramp's borders (3 and 4, 10 and 11, 15 and 16, 30
    // and 31, 70 and 71), where a shifted limit would show. Section 50 checks the middle of a
    // slope: 255 - 0.75 * 20 = 240 and 220 - 150 = 70.
    const GaugeColourCase cases[] = {
        {0, {45, 131, 0}},   {3, {45, 131, 0}},    {4, {75, 148, 0}},    {10, {255, 250, 0}},
        {11, {255, 250, 0}}, {15, {255, 250, 0}},  {16, {255, 242, 0}},  {30, {255, 130, 0}},
        {31, {254, 127, 0}}, {50, {240, 70, 0}},   {70, {225, 10, 0}},   {71, {223, 10, 0}},
        {99, {181, 10, 0}}};
    for (const GaugeColourCase& c : cases) {
        SCOPED_TRACE(c.section);
        const OstrelColour colour = OstrelGaugeSectionColour(c.section);
        EXPECT_EQ(colour.red, c.colour.red);
        EXPECT_EQ(colour.green, c.colour.green);
        EXPECT_EQ(colour.blue, c.colour.blue);
    }
}

TEST(OstrelGridGeometry, SplitsPlaceholderIntoSixteenColumnsAndTenRows)
{
    const OstrelGridGeometry grid(604, 290);   // 604 = 15 x 40 + 4
    EXPECT_EQ(grid.ColumnWidth(0), 42);
    EXPECT_EQ(grid.ColumnWidth(1), 40);
    EXPECT_EQ(grid.ColumnWidth(14), 40);
    EXPECT_EQ(grid.ColumnWidth(15), 2);
    // Column 16 does not exist; its left edge is the right edge of the grid, and here the columns
    // fill the width exactly.
    EXPECT_EQ(grid.ColumnLeft(16), 604);
    EXPECT_EQ(grid.RowHeight(), 29);
    const OstrelCellRect counter = grid.Area(1, 0, 8, 6);
    EXPECT_EQ(counter.left, 42);
    EXPECT_EQ(counter.top, 0);
    EXPECT_EQ(counter.width, 320);
    EXPECT_EQ(counter.height, 203);
    // The two columns of the third gauge, 9 + 2 * 2 = 13 and 14, in the picture rows 7 and 8: the
    // top is 7 * 29 = 203 and the height 2 * 29 = 58.
    const OstrelCellRect spread = grid.Area(13, 7, 14, 8);
    EXPECT_EQ(spread.left, 42 + 12 * 40);
    EXPECT_EQ(spread.top, 203);
    EXPECT_EQ(spread.width, 80);
    EXPECT_EQ(spread.height, 58);
}

TEST(OstrelGridGeometry, LastColumnNeverNegative)
{
    const OstrelGridGeometry grid(601, 100);   // remainder 1
    // The remainder less two would be -1; the first column keeps its two extra pixels all the
    // same.
    EXPECT_EQ(grid.ColumnWidth(15), 0);
    EXPECT_EQ(grid.ColumnWidth(0), 42);
}

TEST(OstrelCriteria, GaugesInGridOrderWithTheirNumbers)
{
    OstrelSettings settings;
    // Spread 0.09 mm: (1.09)² / 1.05 × 10; the angles 22 and 30 against 55 and 75.
    const OstrelCriteriaView view = OstrelCriteria(settings, 0.0081, 22.0, 30.0);
    // The gauge values are floats worked out from doubles, so they are compared with a tolerance,
    // whereas the texts must match exactly.
    EXPECT_NEAR(view.values[0], 60.0, 1e-5);
    EXPECT_NEAR(view.values[1], 60.0, 1e-5);
    EXPECT_NEAR(view.values[2], 11.315238, 1e-5);
    EXPECT_EQ(view.texts[0], "44\xC2\xB0");
    EXPECT_EQ(view.texts[1], "60\xC2\xB0");
    EXPECT_EQ(view.texts[2], "0.09 mm");
    // Hiding the numbers must empty the texts and leave the gauge values as they were.
    settings.ledCriteriaShowNumbers = 0;
    const OstrelCriteriaView hidden = OstrelCriteria(settings, 0.0081, 22.0, 30.0);
    EXPECT_NEAR(hidden.values[2], 11.315238, 1e-5);
    for (const std::string& text : hidden.texts) EXPECT_EQ(text, "");
}

TEST(FormatMonitorNumber, NineWideWithThreeDecimalsAndSignPlace)
{
    // The last case needs ten characters: the width of nine is a minimum, and a longer number is
    // written out in full rather than cut.
    const std::pair<double, const char*> cases[] = {
        {0.0, "    0.000"}, {12.3456, "   12.346"}, {-1.5, "   -1.500"}, {1234.5, " 1234.500"},
        {-12345.678, "-12345.678"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatMonitorNumber(value), text) << value;
}

TEST(MonitorFontHeight, GrowsWithTheWindow)
{
    // The growth is (height - 200) * 50 / height in whole numbers: 10 for 250, 16 for 300 and 25
    // for 400, each added to the 21 of the first height.
    const std::pair<int, int> cases[] = {{200, -21}, {400, -46}, {300, -37}, {250, -31}};
    for (const auto& [height, font] : cases) EXPECT_EQ(MonitorFontHeight(200, height), font) << height;
}

TEST(FormatTipDiameter, SixSignificantDigits)
{
    EXPECT_EQ(FormatTipDiameter(10.0f), "10");
    EXPECT_EQ(FormatTipDiameter(3.5f), "3.5");
    // The float nearest to 2.54 is not exactly 2.54; six significant digits round the difference
    // away.
    EXPECT_EQ(FormatTipDiameter(2.54f), "2.54");
    EXPECT_EQ(FormatTipDiameter(0.0f), "0");
}

struct TipDiameterInputCase {
    const char* text;
    const char* message;   // empty: taken
    // For a refused text this is the 7 the diameter starts with, which proves that it was left
    // untouched.
    float taken;
};
TEST(TakeTipDiameter, TakesNumbersFromZeroToHundred)
{
    // Both ends of the range are accepted. A number outside it gets a different message from a
    // text that is no number, and the decimal comma belongs to the latter.
    const TipDiameterInputCase cases[] = {
        {"6", "", 6.0f},
        {" 3.25 ", "", 3.25f},
        {"0", "", 0.0f},
        {"100", "", 100.0f},
        {"100.5", "Please enter a number between 0 and 100.", 7.0f},
        {"-1", "Please enter a number between 0 and 100.", 7.0f},
        {"", "Please enter a number.", 7.0f},
        {"3,5", "Please enter a number.", 7.0f},
        {"abc", "Please enter a number.", 7.0f},
        {"nan", "Please enter a number.", 7.0f},
    };
    for (const TipDiameterInputCase& c : cases) {
        SCOPED_TRACE(c.text);
        float diameter = 7.0f;
        EXPECT_EQ(TakeTipDiameter(c.text, diameter), c.message);
        EXPECT_EQ(diameter, c.taken);
    }
}

// Which commands can be chosen, case by case; a b c stand for the three
// direction commands X, Y, Z.
struct CommandStateCase {
    const char* name;
    OstrelCommandSituation situation;
    bool origin;
    std::array<bool, 3> directions;
    bool save, import, monitor;
};
TEST(OstrelCommandStatesFor, DirectionsNeedTheTipAndANewAxis)
{
    // The situation lists active command, probe, origin done, first axis and directions done. In
    // "TwoDone" Z was first, so X and Y both stay open although one of them has been done.
    // "YRunningWithoutTip" keeps Y enabled so that it can be stopped, and "NoProbe" shows that a
    // missing probe blocks saving but not the directions or the monitor.
    const CommandStateCase cases[] = {
        {"Fresh", {0, true, false, -1, 0}, true, {false, false, false}, false, true, false},
        {"OriginRunning", {1067, true, false, -1, 0}, true, {false, false, false}, false, false, false},
        {"OriginRunningAfterTip", {1067, true, true, -1, 0}, true, {false, false, false}, true, false, true},
        {"TipCalibrated", {0, true, true, -1, 0}, true, {true, true, true}, true, true, true},
        {"XDoneFirst", {0, true, true, 0, 1}, true, {false, true, true}, true, true, true},
        {"TwoDone", {0, true, true, 2, 2}, true, {true, true, false}, true, true, true},
        {"ThreeDone", {0, true, true, 0, 3}, true, {false, false, false}, true, true, true},
        {"YRunningWithoutTip", {1069, true, false, -1, 0}, false, {false, true, false}, false, false, false},
        {"YRunningAfterTip", {1069, true, true, -1, 0}, false, {true, true, true}, true, false, true},
        {"NoProbe", {0, false, true, -1, 0}, true, {true, true, true}, false, true, true},
    };
    for (const CommandStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OstrelCommandStates states = OstrelCommandStatesFor(c.situation);
        EXPECT_EQ(states.originEnabled, c.origin);
        EXPECT_EQ(states.directionEnabled, c.directions);
        EXPECT_EQ(states.saveEnabled, c.save);
        EXPECT_EQ(states.importEnabled, c.import);
        EXPECT_EQ(states.monitorEnabled, c.monitor);
        // The checked states follow from the active command alone, so they are derived here
        // instead of taking up columns in the table.
        EXPECT_EQ(states.originChecked, c.situation.activeCommand == 1067);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(states.directionChecked[static_cast<size_t>(axis)], c.situation.activeCommand == 1068 + axis);
    }
}

TEST(OstrelAboutTexts, NameAndBuildFromTheVersion)
{
    ZVersionInfo::VersionBlock block;
    block.fileVersion[0] = 3;
    block.fileVersion[1] = 1;
    block.fileVersion[2] = 0;
    block.fileVersion[3] = 27;
    block.strings["SpecialBuild"] = "beta 2";
    const ZVersionInfo version("Ostrel", block);
    EXPECT_EQ(FormatOstrelAboutName(version), "Ostrel v3.1 beta 2");
    EXPECT_EQ(FormatOstrelAboutBuild(version), "Build n\xB0 : 3.1.0.27");
    // Without the suffix the name must end right after the version, with no trailing blank.
    block.strings.clear();
    const ZVersionInfo release("Ostrel", block);
    EXPECT_EQ(FormatOstrelAboutName(release), "Ostrel v3.1");
    // An empty version block stands for a program without version details; the texts then show
    // zeros instead of failing.
    const ZVersionInfo none("Ostrel", ZVersionInfo::VersionBlock{});
    EXPECT_EQ(FormatOstrelAboutName(none), "Ostrel v0.0");
    EXPECT_EQ(FormatOstrelAboutBuild(none), "Build n\xB0 : 0.0.0.0");
}

}  // namespace
