#include "app/shell/ProbeAssistantLayout.h"

#include <gtest/gtest.h>

namespace {

constexpr int kPictureWidth = 401;
constexpr int kPictureHeight = 238;

TEST(ProbeAssistantLayout, ChoosesNormalOrLargeTexts)
{
    struct Case { const char* name; int clientWidth; double scale; bool lineBreak; ProbeAssistantLayout layout; };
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

}  // namespace
