/*
 * Checks the docking decisions and the cursor reaction without opening a window. The rectangle
 * tests run tables of named cases: finding the base work area, cutting the band from it, reserving
 * it, and storing a rectangle as text. The two cursor tests instead feed a sequence of steps to
 * one watch whose state carries over, so the order of their rows matters. Rectangles are written
 * left, top, right, bottom.
 */
#include "app/shell/DesktopBand.h"

#include <chrono>
#include <optional>

#include <gtest/gtest.h>

#include "core/testsupport/ManualClock.h"

namespace {

// The first table spells out 1920 and 1080 itself, so changing these means changing its rows too.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;

TEST(DesktopBand, DecidesTheBaseWorkArea)
{
    struct Case {
        const char* name;
        DesktopRect current;
        std::optional<DesktopRect> file;
        bool toolbarTop;
        DesktopRect base;
        bool restore;
    };
    const DesktopRect fileRect{0, 0, 1280, 1024};
    // A plain work area wins over the file, so the shell bar rows keep the current rectangle even
    // where fileRect is given. Without a file the height is stretched only at the band's edge: {0,
    // 61, 1920, 1040} gets top 0 for a top band, but bottom 1080 for a bottom band. The whole
    // screen without a file comes back unchanged, yet restore is true.
    const Case cases[] = {
        {"WholeScreenWithFile", {0, 0, 1920, 1080}, fileRect, true, fileRect, true},
        {"WholeScreenNoFileTop", {0, 0, 1920, 1080}, std::nullopt, true, {0, 0, 1920, 1080}, true},
        {"ShellBarBottomKeepsCurrent", {0, 0, 1920, 1040}, fileRect, true, {0, 0, 1920, 1040}, false},
        {"ShellBarRight", {0, 0, 1860, 1080}, std::nullopt, false, {0, 0, 1860, 1080}, false},
        {"ShellBarLeft", {60, 0, 1920, 1080}, fileRect, true, {60, 0, 1920, 1080}, false},
        {"ShellBarTop", {0, 40, 1920, 1080}, fileRect, false, {0, 40, 1920, 1080}, false},
        // Reduced at the top and the bottom: a band left behind over a shell bar.
        {"TopAndBottomNoFileTop", {0, 61, 1920, 1040}, std::nullopt, true, {0, 0, 1920, 1040}, true},
        {"TopAndBottomNoFileBottom", {0, 61, 1920, 1040}, std::nullopt, false, {0, 61, 1920, 1080},
         true},
        {"LeftAndTopNoFile", {60, 40, 1920, 1080}, std::nullopt, true, {0, 0, 1920, 1080}, true},
        {"RightAndBottomWithFile", {0, 0, 1800, 1000}, fileRect, false, fileRect, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a call that leaves restore unset fails
        // the case.
        bool restore = !c.restore;
        EXPECT_EQ(DecideBaseWorkArea(c.current, kScreenWidth, kScreenHeight, c.file, c.toolbarTop,
                                     restore),
                  c.base);
        EXPECT_EQ(restore, c.restore);
    }
}

TEST(DesktopBand, PlacesTheBandAndReservesIt)
{
    struct Case {
        const char* name;
        DesktopRect base;
        int toolbarHeight;
        bool top;
        DesktopRect band;
        DesktopRect reserved;
    };
    // Halving drops the odd pixel: 123 gives a band of 61. At the bottom the band starts at 1040 -
    // 61 = 979, which is also where the reserved area ends, so the two neither overlap nor leave a
    // gap.
    const Case cases[] = {
        {"Top", {0, 0, 1920, 1040}, 123, true, {0, 0, 1920, 61}, {0, 61, 1920, 1040}},
        {"Bottom", {0, 0, 1920, 1040}, 122, false, {0, 979, 1920, 1040}, {0, 0, 1920, 979}},
        {"ShellBarLeft", {60, 0, 1920, 1080}, 100, true, {60, 0, 1920, 50}, {60, 50, 1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopRect band = GetBandRect(c.base, c.toolbarHeight, c.top);
        EXPECT_EQ(band, c.band);
        EXPECT_EQ(GetReservedWorkArea(c.base, band.Height(), c.top), c.reserved);
    }
}

TEST(DesktopBand, AsksTheWindowManagerForTheBandsStrip)
{
    using Strut = std::array<uint32_t, 12>;
    struct Case {
        const char* name;
        DesktopRect band;
        int rootHeight;
        bool top;
        Strut strut;
    };
    // The bottom band at 979 is 1080 - 979 = 101 deep, the 40 pixels below it included. Ends are
    // inclusive, hence 1919 for a right edge of 1920. An empty band asks for nothing, so its
    // column range is zero too.
    const Case cases[] = {
        {"Top", {0, 0, 1920, 61}, 1080, true, {0, 0, 61, 0, 0, 0, 0, 0, 0, 1919, 0, 0}},
        // Below a shell bar of 24 pixels the strip reaches down from the root's top edge.
        {"TopBelowShellBar", {0, 24, 1920, 85}, 1080, true, {0, 0, 85, 0, 0, 0, 0, 0, 0, 1919, 0, 0}},
        {"Bottom", {0, 979, 1920, 1040}, 1080, false, {0, 0, 0, 101, 0, 0, 0, 0, 0, 0, 0, 1919}},
        // A second screen to the right: only its columns are taken.
        {"SecondScreen", {1920, 0, 3200, 50}, 1024, true, {0, 0, 50, 0, 0, 0, 0, 0, 1920, 3199, 0, 0}},
        {"Empty", {0, 0, 1920, 0}, 1080, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetBandStrut(c.band, c.rootHeight, c.top), c.strut);
    }
}

TEST(DesktopBand, DocksAgainWhenAnotherProgramChangesTheWorkArea)
{
    // Docked at the top of the whole screen (band 40 pixels high), or at the
    // bottom above a 30-pixel shell bar.
    const DesktopRect screen{0, 0, kScreenWidth, kScreenHeight};
    const DesktopRect aboveBar{0, 0, kScreenWidth, kScreenHeight - 30};
    struct Case {
        const char* name;
        DesktopRect base;
        bool top;
        DesktopRect current;
        std::optional<DesktopRect> changed;
    };
    // An edge that equals the base less 40 pixels still holds the reservation, so those 40 are
    // given back: top 40 becomes 0, and bottom 1010 becomes 1050. A top of 60 does not match 40
    // and is taken as it stands.
    const Case cases[] = {
        {"TheBaseItself", screen, true, screen, std::nullopt},
        {"OwnReservationAtTheTop", screen, true, {0, 40, kScreenWidth, kScreenHeight}, std::nullopt},
        {"OwnReservationAtTheBottom", aboveBar, false, {0, 0, kScreenWidth, kScreenHeight - 70}, std::nullopt},
        {"ABarAppearsBelowWhileReserved", screen, true, {0, 40, kScreenWidth, kScreenHeight - 30},
         DesktopRect{0, 0, kScreenWidth, kScreenHeight - 30}},
        {"ATallerBarAboveTheBand", screen, true, {0, 60, kScreenWidth, kScreenHeight},
         DesktopRect{0, 60, kScreenWidth, kScreenHeight}},
        {"TheBarBelowGoesAway", aboveBar, false, screen, screen},
        {"ABarAtTheLeftWhileReserved", aboveBar, false, {50, 0, kScreenWidth, kScreenHeight - 70},
         DesktopRect{50, 0, kScreenWidth, kScreenHeight - 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetChangedBaseWorkArea(c.current, c.base, 40, c.top), c.changed);
    }
}

TEST(DesktopBand, WritesTheSizeFileLine)
{
    // Top is written before left, unlike the order in the rectangle; the differing 10 and 0 would
    // expose a swap.
    EXPECT_EQ(FormatDesktopSizeLine({10, 0, 1280, 1024}), "0 10 1280 1024\n");
    EXPECT_EQ(FormatDesktopSizeLine({0, -5, 1920, 1080}), "-5 0 1920 1080\n");
}

TEST(DesktopBand, ReadsTheSizeFileLineOrRefuses)
{
    struct Case { const char* name; const char* text; bool ok; DesktopRect rect; };
    // Four different values that no accepted row produces, so a refused line that had already
    // stored some of its numbers would be noticed.
    const DesktopRect untouched{1, 2, 3, 4};
    const Case cases[] = {
        {"Plain", "0 10 1280 1024\n", true, {10, 0, 1280, 1024}},
        {"NoLineFeed", "0 0 1280 1024", true, {0, 0, 1280, 1024}},
        {"CarriageReturn", "0 0 1280 1024\r\n", true, {0, 0, 1280, 1024}},
        {"Negative", "-5 0 1920 1080\n", true, {0, -5, 1920, 1080}},
        {"Empty", "", false, untouched},
        {"ThreeNumbers", "0 0 1280\n", false, untouched},
        {"FiveNumbers", "0 0 1280 1024 7\n", false, untouched},
        {"TwoBlanks", "0  0 1280 1024\n", false, untouched},
        {"Letters", "0 0 12x0 1024\n", false, untouched},
        {"TooLarge", "0 0 99999999999 1024\n", false, untouched},
        {"SecondLine", "0 0 1280 1024\n\n", false, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopRect rect = untouched;
        EXPECT_EQ(ParseDesktopSizeLine(c.text, rect), c.ok);
        EXPECT_EQ(rect, c.rect);
    }
}

TEST(BandCursorWatch, BringsToFrontAtMostEveryTwoHundredMilliseconds)
{
    ManualClock manual;
    BandCursorWatch watch(manual.Clock());
    const DesktopRect window{0, 0, 1920, 61};
    struct Step { int advanceMs; int y; bool bring; };
    // The first four calls come at 0, 100, 200 and 201 ms: at exactly 200 the wait is not over, at
    // 201 it is. The call at 701 is off the top row and brings nothing; the next, at the same
    // instant, does and restarts the wait, so 901 is refused and 902 accepted.
    const Step steps[] = {{0, 0, true}, {100, 0, false}, {100, 0, false}, {1, 0, true},
                          {500, 300, false}, {0, 0, true}, {200, 0, false}, {1, 0, true}};
    for (const Step& step : steps) {
        manual.Advance(std::chrono::milliseconds(step.advanceMs));
        EXPECT_EQ(watch.OnCursor(5, step.y, window, {}).bringToForeground, step.bring)
            << step.advanceMs << " " << step.y;
    }
}

TEST(BandCursorWatch, RollsTheToolbarWithTheCursor)
{
    using View = BandCursorWatch::ViewAction;
    ManualClock manual;
    BandCursorWatch watch(manual.Clock());
    const DesktopRect window{0, 500, 1920, 561};
    // holds: the cursor keeps the upper view against the worker's wish.
    struct Step { const char* name; int y; BandCursorWatch::Situation situation; View view; bool holds; };
    // Situation values are settingsOpen, isForeground, dropDownOpen, workerAtWork. Leaving while
    // idle rolls nothing, but once a measurement runs, the cursor still outside brings the lower
    // view. Entries made behind other windows, or with a drop-down or the settings open, do not
    // count, so EnterAgain still reports ShowUpper. InsideInFrontAgain holds the view without
    // asking for it a second time.
    const Step steps[] = {
        {"EnterInFront", 520, {false, true, false, false}, View::ShowUpper, true},
        {"StayInside", 530, {false, true, false, false}, View::None, true},
        {"LeaveIdle", 700, {false, true, false, false}, View::None, false},
        {"LeaveMeasuring", 700, {false, true, false, true}, View::ShowLower, false},
        {"EnterBehind", 520, {false, false, false, true}, View::None, false},
        {"EnterDropDownOpen", 520, {false, true, true, true}, View::None, false},
        {"EnterSettingsOpen", 520, {true, true, false, true}, View::None, false},
        {"EnterAgain", 520, {false, true, false, true}, View::ShowUpper, true},
        {"InsideDropDownOpen", 520, {false, true, true, true}, View::None, false},
        {"InsideBehind", 520, {false, false, false, true}, View::None, false},
        {"InsideInFrontAgain", 520, {false, true, false, true}, View::None, true},
        {"LeaveAgain", 700, {false, true, false, true}, View::ShowLower, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(watch.OnCursor(10, step.y, window, step.situation).view, step.view);
        EXPECT_EQ(watch.HoldsUpperView(), step.holds);
    }
}

}  // namespace
