/*
 * Checks the assistant's geometry with tables of named cases, using one picture size throughout.
 * The cases sit on both sides of the limits: the width where the large layout starts, the
 * desktop's edges, and the sizes accepted for a remembered rectangle. Rectangles in the tables are
 * written left, top, right, bottom, whereas the remembered text line starts with top and then
 * left.
 */
#include "app/shell/ProbeAssistantLayout.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPictureWidth = 401;
constexpr int kPictureHeight = 238;

TEST(ProbeAssistantLayout, ChoosesNormalOrLargeTexts)
{
    struct Case { const char* name; int clientWidth; double scale; bool lineBreak; ProbeAssistantLayout layout; };
    // The limit is 1.5 * 401 = 601.5, so 601 is the last normal width and 602 the first large one.
    // At scale 1.5 the fractions are cut: 185 gives 277.5 and becomes 277.
    const Case cases[] = {
        {"Normal", 401, 1.0, false, {{93, 8, 339, 32}, {150, 130, 375, 180}, 16}},
        {"NormalTwoLines", 601, 1.0, true, {{93, 8, 339, 32}, {150, 115, 375, 180}, 16}},
        {"Large", 602, 1.0, false, {{185, 15, 685, 70}, {300, 270, 760, 390}, 32}},
        {"LargeTwoLinesScaled", 802, 1.5, true, {{277, 22, 1027, 105}, {450, 367, 1140, 585}, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseProbeAssistantLayout(c.clientWidth, kPictureWidth, c.scale, c.lineBreak), c.layout);
    }
}

TEST(ProbeAssistantLayout, ShrinksOnlyTextsTooWide)
{
    EXPECT_DOUBLE_EQ(FitFontSize(16, 246, 123), 16);    // short: never larger
    EXPECT_DOUBLE_EQ(FitFontSize(16, 246, 492), 8);
    EXPECT_DOUBLE_EQ(FitFontSize(32, 500, 0), 32);
}

TEST(ProbeAssistantLayout, ToggleSizeOnClickInsideTheDesktop)
{
    const DesktopRect desktop{0, 0, 1920, 1080};
    struct Case { const char* name; DesktopRect window; int clientWidth; DesktopRect result; };
    // Growing from 900 gives a bottom of 900 + 476 = 1376, which is 296 past 1080; the window
    // moves up by 297 to 603 and ends at 1079. In the last case a client width of 802 makes it
    // shrink, and the negative corner then moves to 1, 1 with the size kept.
    const Case cases[] = {
        {"Grows", {100, 100, 501, 338}, 401, {100, 100, 902, 576}},
        {"Shrinks", {100, 100, 902, 576}, 802, {100, 100, 501, 338}},
        {"GrowsBackFromTheRightAndBottom", {1500, 900, 1901, 1138}, 401, {1117, 603, 1919, 1079}},
        {"NegativeCornerToOne", {-20, -5, 381, 233}, 802, {1, 1, 402, 239}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResizeProbeAssistantOnClick(c.window, c.clientWidth, kPictureWidth, kPictureHeight, desktop),
                  c.result);
    }
}

TEST(ProbeAssistantLayout, OpensBesideTheToolbarsFarEnd)
{
    const DesktopRect desktop{0, 0, 1280, 1024};
    struct Case { const char* name; DesktopRect toolbar; DesktopRect result; };
    // The left edge is 1280 - 401 = 879. The band at the bottom leaves no room below, so the top
    // becomes 964 - 238 = 726. For the small toolbar 200 - 401 = -201 is clamped to 0.
    const Case cases[] = {
        {"BandAtTheTop", {0, 0, 1280, 60}, {879, 60, 1280, 298}},
        {"BandAtTheBottom", {0, 964, 1280, 1024}, {879, 726, 1280, 964}},
        {"SmallToolbarNearTheLeft", {10, 10, 200, 50}, {0, 50, 401, 288}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlaceProbeAssistantBesideToolbar(c.toolbar, kPictureWidth, kPictureHeight, desktop), c.result);
    }
}

TEST(ProbeAssistantLayout, ReadsOnlyARememberedRectangleThatCanBeReached)
{
    const DesktopRect desktop{0, 0, 1280, 1024};
    EXPECT_EQ(FormatProbeAssistantRect({879, 60, 1280, 298}), "60 879 1280 298\n");
    struct Case { const char* name; const char* text; bool read; DesktopRect rect; };
    const DesktopRect untouched{7, 7, 8, 8};
    // "Double" starts left of the desktop but overlaps it, so it is read. "OffTheDesktop" has
    // exactly the picture's size, which leaves the overlap test alone to refuse it. "Tiny" fails
    // because 4 * 50 is below 401, and "Overflowing" is 4294967295 wide, more than an int can
    // hold.
    const Case cases[] = {
        {"Single", "60 879 1280 298\n", true, {879, 60, 1280, 298}},
        {"Double", "100 -20 782 576\n", true, {-20, 100, 782, 576}},
        {"Empty", "", false, untouched},
        {"ThreeNumbers", "1 2 3\n", false, untouched},
        {"TrailingText", "60 879 1280 298x\n", false, untouched},
        {"Commas", "60,879,1280,298\n", false, untouched},
        {"Inverted", "298 1280 879 60\n", false, untouched},
        {"Tiny", "0 0 50 20\n", false, untouched},
        {"Huge", "0 0 4000 238\n", false, untouched},
        {"OffTheDesktop", "60 3000 3401 298\n", false, untouched},
        {"Overflowing", "0 -2147483648 2147483647 238\n", false, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the marker rectangle shows that a refused text leaves the caller's
        // rectangle as it was.
        DesktopRect rect = untouched;
        EXPECT_EQ(ParseProbeAssistantRect(c.text, kPictureWidth, kPictureHeight, desktop, rect), c.read);
        EXPECT_EQ(rect, c.rect);
    }
}

}  // namespace
