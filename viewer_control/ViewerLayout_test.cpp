/*
 * Checks the pixel rectangles of the viewer window's layout against fixed numbers. One
 * parameterised test covers the large parts with the controls shown and hidden; plain tests cover
 * the designed size, the pieces inside the strips and the anchor arithmetic of PlaceAnchored
 * alone. The layout functions are pure, so the cases share no state and can run in any order.
 */
#include "viewer_control/ViewerLayout.h"

#include <ostream>

#include <gtest/gtest.h>

// Readable failures.
void PrintTo(const LayoutRect& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

// Pixels worked out by hand from the dialog units (6 x 13 base units: x * 6 / 4
// and y * 13 / 8, rounded) and the anchors.
struct WindowCase {
    // GoogleTest appends this to the test's name, so it must be unique among the cases and hold
    // only letters and digits.
    const char* name;
    int width, height;
    bool shown;
    LayoutRect render, buttons, left, right, down;
};

class ViewerLayoutTest : public testing::TestWithParam<WindowCase> {};

TEST_P(ViewerLayoutTest, PlacesThePanelsByTheirAnchors)
{
    const WindowCase& c = GetParam();
    const ViewerWindowLayout layout = LayOutViewerWindow(c.width, c.height, c.shown);
    EXPECT_EQ(layout.controlsShown, c.shown);
    EXPECT_EQ(layout.renderPanel, c.render);
    EXPECT_EQ(layout.navigationButtons, c.buttons);
    EXPECT_EQ(layout.leftPanel, c.left);
    EXPECT_EQ(layout.rightPanel, c.right);
    EXPECT_EQ(layout.downPanel, c.down);
}

// Growing from 626 x 447 to 826 x 547 moves right-anchored edges by 200 and bottom-anchored ones
// by 100, so the render panel's right edge goes from 590 to 790 and its bottom from 406 to 506.
// Hiding the controls changes only the render panel.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ViewerLayoutTest,
    testing::Values(
        WindowCase{"Designed", 626, 447, true, {38, 0, 590, 406}, {590, 0, 626, 265}, {0, 0, 38, 406},
                   {590, 263, 626, 406}, {0, 406, 626, 447}},
        WindowCase{"DesignedHidden", 626, 447, false, {0, 0, 626, 445}, {590, 0, 626, 265}, {0, 0, 38, 406},
                   {590, 263, 626, 406}, {0, 406, 626, 447}},
        WindowCase{"Grown", 826, 547, true, {38, 0, 790, 506}, {790, 0, 826, 265}, {0, 0, 38, 506},
                   {790, 263, 826, 506}, {0, 506, 826, 547}},
        WindowCase{"GrownHidden", 826, 547, false, {0, 0, 826, 545}, {790, 0, 826, 265}, {0, 0, 38, 506},
                   {790, 263, 826, 506}, {0, 506, 826, 547}},
        WindowCase{"HostMinimum", 463, 480, true, {38, 0, 427, 439}, {427, 0, 463, 265}, {0, 0, 38, 439},
                   {427, 263, 463, 439}, {0, 439, 463, 480}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ViewerLayout, DesignedSizeFromDialogUnits)
{
    EXPECT_EQ(ViewerWindowDesignedWidth(), 626);   // 417 * 6 / 4 = 625.5
    EXPECT_EQ(ViewerWindowDesignedHeight(), 447);  // 275 * 13 / 8 = 446.875
}

TEST(ViewerLayout, KeepsTheStripsButtonsAndCaptionsAtTheirCorners)
{
    // The left strip is 406 high against the designed 405, so its bottom-anchored button starts at
    // 290, not 289.
    struct { const char* name; int width, height; LayoutRect rotateX, dolly, dollyCaption; } cases[] = {
        // Left strip 38 x 406, button designed at (11, 289)-(26, 403) in a 36 x 405 strip.
        {"Designed", 626, 447, {11, 290, 26, 404}, {11, 29, 26, 143}, {536, 0, 622, 39}},
        {"Grown", 826, 547, {11, 390, 26, 504}, {11, 129, 26, 243}, {736, 0, 822, 39}},
        {"HostMinimum", 463, 480, {11, 323, 26, 437}, {11, 62, 26, 176}, {373, 0, 459, 39}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewerWindowLayout layout = LayOutViewerWindow(c.width, c.height, true);
        EXPECT_EQ(layout.rotateXButton, c.rotateX);
        EXPECT_EQ(layout.dollyButton, c.dolly);
        EXPECT_EQ(layout.dollyCaption, c.dollyCaption);
        EXPECT_EQ(layout.rotateYButton, (LayoutRect{113, 11, 218, 28}));   // not anchored
        EXPECT_EQ(layout.modeButtons[1], (LayoutRect{0, 39, 36, 78}));
        EXPECT_EQ(layout.modeButtons[5], (LayoutRect{0, 195, 36, 234}));
    }
}

TEST(ViewerLayout, NegativeAnchorsTruncateTowardsZero)
{
    const AnchoredItem item{{534, 0, 620, 39}, {-1, -1}, kAnchorBottomRight};
    // -1 percent of 826 is -8 and of 624 is -6, so the left edge moves by -2, from 534 to 532; the
    // right edge, at 100 percent, moves by 202.
    EXPECT_EQ(PlaceAnchored(item, 624, 41, 826, 41), (LayoutRect{532, 0, 822, 39}));
    EXPECT_EQ(PlaceAnchored(item, 624, 41, 624, 41), item.designed);
}

}  // namespace
