#pragma once
// The band's claim on the desktop under an X11 window manager: the window is
// marked as a dock and carries the strut properties that take its strip out
// of the work area. The manager gives the strip back when the window goes, so
// a run that ends badly leaves no shrunk desktop behind. On other platforms
// (offscreen, Wayland) nothing is set and the band is an ordinary window.
// GUI thread only; call before the window is first shown, since managers read
// the window's type when they map it.

#include <array>
#include <cstdint>

class QWidget;

// False when the platform is not X11; the properties are then left unset.
[[nodiscard]] bool ReserveDesktopStrip(QWidget& window, const std::array<uint32_t, 12>& strut);
