/*
 * Turns menu commands and button clicks into calls on the manipulator. The menu keeps no state:
 * its items are rebuilt from the manipulator, so a change of mode shows when the list is next
 * made. The button column remembers its own pressed id and never reads the mode back.
 */
#include "viewer_control/NavigationMenu.h"

#include "core/DebugOutput.h"
#include "viewer_control/ViewportManipulator.h"

namespace {

constexpr int kNavigationViewAllId = 209;

}  // namespace

std::vector<NavigationMenuItem> NavigationMenuItems(const IViewportManipulator& manipulator)
{
    const int mode = manipulator.GetMode();
    return {
        {kMenuPan + kModePan, "&Pan", mode == kModePan},
        {kMenuPan + kModeRotate, "&Rotate", mode == kModeRotate},
        {kMenuPan + kModeSetRotCentre, "&Set rotation point", mode == kModeSetRotCentre},
        {kMenuPan + kModeZoom, "&Zoom", mode == kModeZoom},
        {kMenuPan + kModeDolly, "&Dolly", mode == kModeDolly},
        {0, "", false},
        {kMenuViewAll, "View &All", false},
        {0, "", false},
        {kMenuShowNavigationControls, "Show &navigation controls", manipulator.AreNavigationControlsShown()},
        {kMenuEnableMouseNavigation, "Enable &mouse navigation", manipulator.IsMouseNavigationEnabled()},
    };
}

bool ApplyNavigationMenuCommand(IViewportManipulator& manipulator, int command)
{
    // Mode commands are the base plus the mode number, so 32771 - 32768 gives 3, Zoom; the range
    // must end before kMenuViewAll.
    if (command >= kMenuPan && command <= kMenuPan + kModeDolly) {
        manipulator.SetMode(command - kMenuPan);
    } else if (command == kMenuViewAll) {
        manipulator.ViewAll();
    } else if (command == kMenuShowNavigationControls) {
        manipulator.ShowNavigationControls(!manipulator.AreNavigationControlsShown());
    } else if (command == kMenuEnableMouseNavigation) {
        manipulator.EnableMouseNavigation(!manipulator.IsMouseNavigationEnabled());
    } else {
        return false;
    }
    return true;
}

const std::vector<NavigationButton>& NavigationButtons()
{
    static const std::vector<NavigationButton> buttons = {
        {203, "BUTTONPAN", kModePan, "Setting target mode MODE_PAN\n"},
        {205, "BUTTONROTATE", kModeRotate, "Setting target mode MODE_ROTATE\n"},
        {206, "BUTTONROTCENTRE", kModeSetRotCentre, "Setting target mode MODE_SELECT_ROT_CENTRE\n"},
        {207, "BUTTONZOOM", kModeZoom, "Setting target mode MODE_ZOOM\n"},
        {208, "BUTTONDOLLY", kModeDolly, "Setting target mode MODE_DOLLY\n"},
        {kNavigationViewAllId, "BUTTONZOOMALL", -1, ""},
    };
    return buttons;
}

void NavigationButtonColumn::Start()
{
    // The mode number serves as an index here, so the table must keep its buttons in mode order:
    // index 1 is id 205.
    Click(NavigationButtons()[kModeRotate].id);  // a mode button: nothing to redraw
}

bool NavigationButtonColumn::Click(int id)
{
    for (const NavigationButton& button : NavigationButtons()) {
        if (button.id != id) continue;
        if (button.mode < 0) {
            m_manipulator.ViewAll();
            return true;
        }
        // Only mode buttons get this far; View all has returned above, and an unknown id leaves
        // the loop with the pressed button unchanged.
        m_pressed = id;
        DebugLine(button.trace);
        m_manipulator.SetMode(button.mode);
        return false;
    }
    return false;
}
