#pragma once
// The check that the acquisition window's 3D view shows the reference bar,
// made by the user's walk (inside Vorn, on the window the automatic reference
// procedure opened) and by the window's own test: the bar, resting where the
// example installation's simulated operator rests it, is drawn whole inside
// the view, at the view's size and viewpoint. The view must be drawn by the
// real viewer control on an X server with OpenGL.
//
//   if (std::string why = ExpectBarInView(*acquisition); !why.empty()) return why;
//
// It shows the bar at each rest and then out of sight (its status beyond the
// viewer's threshold) through the window's own UpdateDisplay, reads the
// view's pixels back and takes those that changed as the bar's. With
// VORN_SCREENSHOTS naming a folder, each view with the bar is kept there.
// GUI thread only.

#include <string>

class CAqcuisitionWindowDlg;

// Empty when the bar is drawn whole inside the view at each of the example's
// rests; otherwise what the user misses, for the walk's report.
std::string ExpectBarInView(CAqcuisitionWindowDlg& window);
