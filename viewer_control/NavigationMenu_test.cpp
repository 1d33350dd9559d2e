/*
 * Checks the menu and the button column against a real cViewportManipulator, without a window. The
 * menu tests compare the built items as text and run commands one after another. The column test
 * catches the debug trace in a global string and shows that the pressed button and the
 * manipulator's mode can differ.
 */
#include "viewer_control/NavigationMenu.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DebugOutput.h"
#include "viewer_control/ViewportManipulator.h"

namespace {

// The menu's lines as "command text" with "*" before a checked one.
std::vector<std::string> MenuLines(const IViewportManipulator& manipulator)
{
    std::vector<std::string> lines;
    for (const NavigationMenuItem& item : NavigationMenuItems(manipulator)) {
        // The count is 1 or 0, so an unchecked item starts with an empty string and a separator
        // becomes just "-".
        std::string line = item.command == 0 ? "-" : std::string(item.checked ? 1 : 0, '*');
        if (item.command != 0) line += std::to_string(item.command) + " " + item.text;
        lines.push_back(line);
    }
    return lines;
}

TEST(NavigationMenu, ChecksTheCurrentModeAndTheSwitches)
{
    cViewportManipulator manipulator;
    manipulator.SetMode(kModeZoom);
    EXPECT_EQ(MenuLines(manipulator),
              (std::vector<std::string>{"32768 &Pan", "32769 &Rotate", "32770 &Set rotation point", "*32771 &Zoom",
                                        "32772 &Dolly", "-", "32773 View &All", "-",
                                        "*32774 Show &navigation controls", "*32775 Enable &mouse navigation"}));
    manipulator.ShowNavigationControls(false);
    manipulator.EnableMouseNavigation(false);
    const std::vector<std::string> lines = MenuLines(manipulator);
    // Index 8 follows five modes, a separator, View All and another separator; the missing "*"
    // shows that the switch is off.
    EXPECT_EQ(lines[8], "32774 Show &navigation controls");
    EXPECT_EQ(lines[9], "32775 Enable &mouse navigation");
}

TEST(NavigationMenu, CommandsSelectModesAndToggleSwitches)
{
    cViewportManipulator manipulator;
    // The rows share one manipulator, so each expects the state left by those before it: 32774
    // hides the controls in row three and shows them again in row five. Commands 0 and 32776, one
    // past the last, must change nothing.
    struct { int command; bool known; int mode; bool shown, mouse; } steps[] = {
        {32768, true, kModePan, true, true},     {32772, true, kModeDolly, true, true},
        {32774, true, kModeDolly, false, true},  {32775, true, kModeDolly, false, false},
        {32774, true, kModeDolly, true, false},  {32773, true, kModeDolly, true, false},
        {0, false, kModeDolly, true, false},     {32776, false, kModeDolly, true, false},
        {32770, true, kModeSetRotCentre, true, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(ApplyNavigationMenuCommand(manipulator, s.command), s.known);
        EXPECT_EQ(manipulator.GetMode(), s.mode);
        EXPECT_EQ(manipulator.AreNavigationControlsShown(), s.shown);
        EXPECT_EQ(manipulator.IsMouseNavigationEnabled(), s.mouse);
    }
}

// Global because the debug hook is set as a plain function, which has no object to write to.
std::string g_buttonTrace;
void KeepButtonTrace(const std::string& line)
{
    g_buttonTrace += line;
}

TEST(NavigationButtonColumn, PressedButtonFollowsOnlyItsOwnClicks)
{
    cViewportManipulator manipulator;
    NavigationButtonColumn column(manipulator);
    g_buttonTrace.clear();
    const DebugOutputFunction previous = SetDebugOutput(&KeepButtonTrace);
    // Starts from Pan so that the Rotate mode seen below can only come from Start().
    manipulator.SetMode(kModePan);
    column.Start();
    EXPECT_EQ(column.Pressed(), 205);
    EXPECT_EQ(manipulator.GetMode(), kModeRotate);
    EXPECT_FALSE(column.Click(207));
    EXPECT_EQ(column.Pressed(), 207);
    EXPECT_TRUE(column.Click(209));   // view all: redraw, Zoom stays pressed
    EXPECT_EQ(column.Pressed(), 207);
    EXPECT_EQ(manipulator.GetMode(), kModeZoom);
    manipulator.SetMode(kModeDolly);  // from the menu: the column does not follow
    EXPECT_EQ(column.Pressed(), 207);
    EXPECT_FALSE(column.Click(206));
    // Puts the earlier output back before the last checks; a failed EXPECT does not leave the
    // test, so this line is still reached.
    SetDebugOutput(previous);
    EXPECT_EQ(manipulator.GetMode(), kModeSetRotCentre);
    // Three lines for three mode clicks: neither View all nor the direct SetMode calls add one.
    EXPECT_EQ(g_buttonTrace, "Setting target mode MODE_ROTATE\nSetting target mode MODE_ZOOM\n"
                             "Setting target mode MODE_SELECT_ROT_CENTRE\n");
}

}  // namespace
