#include "viewer_control/ViewerLayout.h"

namespace {

// The base units of the 8-point dialog font the window was designed with.
constexpr int kLayoutBaseX = 6;
constexpr int kLayoutBaseY = 13;

int LayoutMulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

LayoutRect LayoutUnits(int x, int y, int width, int height)
{
    return DialogUnitsToPixels({x, y, x + width, y + height});
}

int LayoutCorner(int designedPosition, int designedSize, int size, int anchor)
{
    // The margin to the anchor point is kept; both in whole pixels, the
    // percentage taken with integer division.
    const int margin = designedPosition - designedSize * anchor / 100;
    return size * anchor / 100 + margin;
}

// The window (417 x 275 units) and its placeholders.
const LayoutRect kLayoutWindowUnits{0, 0, 417, 275};

const AnchoredItem& LayoutRenderPlaceholder(bool controlsShown)
{
    static const AnchoredItem shown{LayoutUnits(25, 0, 368, 250), kAnchorTopLeft, kAnchorBottomRight};
    static const AnchoredItem hidden{LayoutUnits(0, 0, 417, 274), kAnchorTopLeft, kAnchorBottomRight};
    return controlsShown ? shown : hidden;
}

const AnchoredItem kLeftPlaceholder{LayoutUnits(0, 0, 25, 250), kAnchorTopLeft, kAnchorBottomLeft};
const AnchoredItem kButtonsPlaceholder{LayoutUnits(393, 0, 24, 163), kAnchorTopRight, kAnchorTopRight};
const AnchoredItem kRightPlaceholder{LayoutUnits(393, 162, 24, 88), kAnchorTopRight, kAnchorBottomRight};
const AnchoredItem kDownPlaceholder{LayoutUnits(0, 250, 417, 25), kAnchorBottomLeft, kAnchorBottomRight};

// The strips as designed, with their anchored items. The left and right
// buttons move with a bottom corner and keep their size; the bottom strip's
// dolly caption keeps its size at the strip's right end, so it never turns
// inside out once the window is narrower than designed.
const LayoutRect kLeftPanelUnits{0, 0, 24, 249};
const AnchoredItem kRotateXButton{LayoutUnits(7, 178, 10, 70), kAnchorBottomLeft, kAnchorBottomLeft};
const LayoutRect kRightPanelUnits{0, 0, 24, 88};
const AnchoredItem kDollyButton{LayoutUnits(7, 18, 10, 70), kAnchorBottomRight, kAnchorBottomRight};
const LayoutRect kDownPanelUnits{0, 0, 416, 25};
const AnchoredItem kDollyCaption{LayoutUnits(356, 0, 57, 24), kAnchorBottomRight, kAnchorBottomRight};

LayoutRect LayoutInPanel(const AnchoredItem& item, const LayoutRect& panelUnits, const LayoutRect& panel)
{
    const LayoutRect designed = DialogUnitsToPixels(panelUnits);
    return PlaceAnchored(item, designed.Width(), designed.Height(), panel.Width(), panel.Height());
}

}  // namespace

LayoutRect DialogUnitsToPixels(const LayoutRect& units)
{
    return {LayoutMulDiv(units.left, kLayoutBaseX, 4), LayoutMulDiv(units.top, kLayoutBaseY, 8),
            LayoutMulDiv(units.right, kLayoutBaseX, 4), LayoutMulDiv(units.bottom, kLayoutBaseY, 8)};
}

LayoutRect PlaceAnchored(const AnchoredItem& item, int designedWidth, int designedHeight, int width, int height)
{
    const LayoutRect& d = item.designed;
    return {LayoutCorner(d.left, designedWidth, width, item.topLeft.x),
            LayoutCorner(d.top, designedHeight, height, item.topLeft.y),
            LayoutCorner(d.right, designedWidth, width, item.bottomRight.x),
            LayoutCorner(d.bottom, designedHeight, height, item.bottomRight.y)};
}

int ViewerWindowDesignedWidth()
{
    return DialogUnitsToPixels(kLayoutWindowUnits).Width();
}

int ViewerWindowDesignedHeight()
{
    return DialogUnitsToPixels(kLayoutWindowUnits).Height();
}

ViewerWindowLayout LayOutViewerWindow(int width, int height, bool controlsShown)
{
    const int dw = ViewerWindowDesignedWidth(), dh = ViewerWindowDesignedHeight();
    ViewerWindowLayout layout;
    layout.controlsShown = controlsShown;
    layout.renderPanel = PlaceAnchored(LayoutRenderPlaceholder(controlsShown), dw, dh, width, height);
    layout.navigationButtons = PlaceAnchored(kButtonsPlaceholder, dw, dh, width, height);
    layout.leftPanel = PlaceAnchored(kLeftPlaceholder, dw, dh, width, height);
    layout.rightPanel = PlaceAnchored(kRightPlaceholder, dw, dh, width, height);
    layout.downPanel = PlaceAnchored(kDownPlaceholder, dw, dh, width, height);
    layout.rotateXButton = LayoutInPanel(kRotateXButton, kLeftPanelUnits, layout.leftPanel);
    layout.dollyButton = LayoutInPanel(kDollyButton, kRightPanelUnits, layout.rightPanel);
    layout.dollyCaption = LayoutInPanel(kDollyCaption, kDownPanelUnits, layout.downPanel);
    // Not anchored: they keep their designed places.
    layout.rotateXCaption = LayoutUnits(3, 0, 62, 23);
    layout.rotateYButton = LayoutUnits(75, 7, 70, 10);
    layout.rotateYCaption = LayoutUnits(147, 0, 50, 23);
    for (int i = 0; i < 6; ++i) layout.modeButtons[i] = LayoutUnits(0, 24 * i, 24, 24);
    return layout;
}
