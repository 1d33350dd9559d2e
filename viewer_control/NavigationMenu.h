#pragma once
// The view's navigation commands: the popup menu of the render panel, with
// the current mode and the two switches checked, and the column of mode
// buttons beside the view, whose pressed button follows only its own clicks.
//
//   for (const NavigationMenuItem& item : NavigationMenuItems(manipulator)) { ... }  // build the menu
//   ApplyNavigationMenuCommand(manipulator, chosenCommand);
//
// Borrowed manipulators outlive the calls. The window's thread only.

#include <string>
#include <vector>

class IViewportManipulator;

inline constexpr int kMenuPan = 32768;  // 32768 + mode number for the five modes
inline constexpr int kMenuViewAll = 32773;
inline constexpr int kMenuShowNavigationControls = 32774;
inline constexpr int kMenuEnableMouseNavigation = 32775;

struct NavigationMenuItem {
    int command = 0;            // 0 for a separator
    const char* text = "";      // "&" marks the access key
    bool checked = false;
};

// The menu as it is shown now.
std::vector<NavigationMenuItem> NavigationMenuItems(const IViewportManipulator& manipulator);
// Carries out a chosen command; 0 and unknown commands do nothing. True when
// the command was one of the menu's.
[[nodiscard]] bool ApplyNavigationMenuCommand(IViewportManipulator& manipulator, int command);

// One button of the column, top to bottom.
struct NavigationButton {
    int id;
    const char* name;
    int mode;               // -1: view all
    const char* trace;      // written when clicked; empty for view all
};

// Pan, Rotate, Set rotation point, Zoom, Dolly, View all.
const std::vector<NavigationButton>& NavigationButtons();

// Which mode button is pressed. Start() presses Rotate as a click on it would.
class NavigationButtonColumn {
public:
    explicit NavigationButtonColumn(IViewportManipulator& manipulator) : m_manipulator(manipulator) {}
    void Start();
    // A mode button is pressed and releases the one before it; View all keeps
    // the pressed one. True when the view must be redrawn (View all).
    bool Click(int id);
    // The id of the pressed button, 0 before Start.
    int Pressed() const { return m_pressed; }

private:
    IViewportManipulator& m_manipulator;  // the window's; outlives the column
    int m_pressed = 0;
};
