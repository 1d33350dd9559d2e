#pragma once
// Where the parts of the viewer window lie for a given window size: the
// render panel, the column of mode buttons at the top right, the left strip
// (rotate about X), the right strip (dolly) and the bottom strip (rotate about
// Y with its captions), and the drag button inside each strip. The window was
// designed in dialog units of an 8-point dialog font (417 x 275 units);
// placeholders inside it follow the window's corners by anchors given in
// percent of its size, and each child is laid over its placeholder.
//
//   const ViewerWindowLayout layout = LayOutViewerWindow(width, height, controlsShown);
//   renderPanel->setGeometry(ToQRect(layout.renderPanel));
//
// The arithmetic is that of the Windows program's resizing layout: a
// corner keeps its margin to the point at anchor percent of the parent's
// size, both taken in integer pixels. Pure functions; any thread.

#include <array>

#include "core/PixelRect.h"

// Rectangles of the window's parts, in pixels of the window.
using LayoutRect = PixelRect;

// A corner's anchor in percent of the parent's width and height.
struct LayoutAnchor {
    int x = 0;
    int y = 0;
};

inline constexpr LayoutAnchor kAnchorTopLeft{0, 0};
inline constexpr LayoutAnchor kAnchorTopRight{100, 0};
inline constexpr LayoutAnchor kAnchorBottomLeft{0, 100};
inline constexpr LayoutAnchor kAnchorBottomRight{100, 100};

// Dialog units of the window's font (6 x 13 pixel base units) as pixels,
// corner by corner, rounded to the nearest pixel.
LayoutRect DialogUnitsToPixels(const LayoutRect& units);

// One child whose corners follow the parent's by their anchors. The rect is
// where it lies while the parent has its designed size.
struct AnchoredItem {
    LayoutRect designed;
    LayoutAnchor topLeft;
    LayoutAnchor bottomRight;
};

// Where the item lies in a parent of width x height that was designed as
// designedWidth x designedHeight.
LayoutRect PlaceAnchored(const AnchoredItem& item, int designedWidth, int designedHeight, int width, int height);

struct ViewerWindowLayout {
    bool controlsShown = true;
    LayoutRect renderPanel;
    // Hidden while the controls are not shown; laid out all the same.
    LayoutRect navigationButtons;
    LayoutRect leftPanel;
    LayoutRect rightPanel;
    LayoutRect downPanel;
    // Inside their panels (panel coordinates).
    LayoutRect rotateXButton;
    LayoutRect dollyButton;
    LayoutRect rotateYButton;
    LayoutRect rotateXCaption;
    LayoutRect rotateYCaption;
    LayoutRect dollyCaption;
    // The six mode buttons inside their column, top to bottom.
    std::array<LayoutRect, 6> modeButtons;
};

// The window's designed size in pixels.
int ViewerWindowDesignedWidth();
int ViewerWindowDesignedHeight();

ViewerWindowLayout LayOutViewerWindow(int width, int height, bool controlsShown);
