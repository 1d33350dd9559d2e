#pragma once
// Where the probe assistant draws its texts over its picture, and how a
// click resizes it: the window toggles between the picture's size and twice
// that size, staying inside the desktop; past 1.5 times the picture's width
// the large text layout applies. A text too wide for its rectangle gets a
// smaller font, never a larger one. No window code.

#include <string>

#include "app/shell/DesktopBand.h"

struct ProbeAssistantLayout {
    DesktopRect heading;
    DesktopRect body;
    int fontPoints = 16;
    bool operator==(const ProbeAssistantLayout&) const = default;
};

// scale: the screen scale factor; the rectangles are scaled and truncated.
ProbeAssistantLayout ChooseProbeAssistantLayout(int clientWidth, int pictureWidth, double scale,
                                                bool bodyHasLineBreak);

// The font size that makes a text measured measuredWidth wide at layoutSize
// fit rectWidth: never above layoutSize.
double FitFontSize(double layoutSize, int rectWidth, int measuredWidth);

// The window's new rectangle after a click: twice the picture when the
// client is at most 1.5 times the picture's width, else the picture's size;
// then moved back inside the desktop (an edge beyond the right or bottom
// goes back by the overlap plus one pixel, a negative left or top becomes 1).
DesktopRect ResizeProbeAssistantOnClick(const DesktopRect& window, int clientWidth, int pictureWidth,
                                        int pictureHeight, const DesktopRect& desktop);

// Where the assistant opens when no rectangle of an earlier run is stored: a
// window of the given size beside the toolbar's far end, below the toolbar
// (above it when the desktop has no room below), inside the desktop; never
// over the toolbar's first buttons.
DesktopRect PlaceProbeAssistantBesideToolbar(const DesktopRect& toolbar, int width, int height,
                                             const DesktopRect& desktop);

// The window rectangle as it is remembered between runs, in the line form
// of the desktop's size file (DesktopBand.h): "top left right bottom".
std::string FormatProbeAssistantRect(const DesktopRect& rect);
// Reads a remembered rectangle; false (rect unchanged) for anything but that
// line of four integers, or one whose rectangle is between a quarter and four times the picture's
// size and overlaps the desktop, so that a damaged or foreign value, or one
// from a larger screen, never places the window out of reach.
bool ParseProbeAssistantRect(const std::string& text, int pictureWidth, int pictureHeight,
                             const DesktopRect& desktop, DesktopRect& rect);
