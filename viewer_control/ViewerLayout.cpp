#include "viewer_control/ViewerLayout.h"

namespace {

// The base units of the 8-point dialog font the window was designed with.
constexpr int kLayoutBaseX = 6;
constexpr int kLayoutBaseY = 13;

int MulDivRounded(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

LayoutRect Units(int x, int y, int width, int height)
{
    return DialogUnitsToPixels({x, y, x + width, y + height});
}

int Corner(int designedPosition, int designedSize, int size, int anchor)
{
    // The margin to the anchor point is kept; both in whole pixels, the
    // percentage taken with integer division as older versions did.
    const int margin = designedPosition - designedSize * anchor / 100;
    return size * anchor / 100 + margin;
}

// The window (417 x 275 units) and its placeholders.
const LayoutRect kWindowUnits{0, 0, 417, 275};

const AnchoredItem& RenderPlaceholder(bool controlsShown)
{
    static const AnchoredItem shown{Units(25, 0, 368, 250), kAnchorTopLeft, kAnchorBottomRight};
    static const AnchoredItem hidden{Units(0, 0, 417, 274), kAnchorTopLeft, kAnchorBottomRight};
    return controlsShown ? shown : hidden;
}

const AnchoredItem kLeftPlaceholder{Units(0, 0, 25, 250), kAnchorTopLeft, kAnchorBottomLeft};
const AnchoredItem kButtonsPlaceholder{Units(393, 0, 24, 163), kAnchorTopRight, kAnchorTopRight};
const AnchoredItem kRightPlaceholder{Units(393, 162, 24, 88), kAnchorTopRight, kAnchorBottomRight};
const AnchoredItem kDownPlaceholder{Units(0, 250, 417, 25), kAnchorBottomLeft, kAnchorBottomRight};

// The strips as designed, with their anchored items. The left and right
// buttons move with a bottom corner and keep their size; the bottom strip's
// dolly caption keeps its size at the strip's right end. (Older versions gave
// its top-left corner the "no anchor" value, -1 %, which turned the caption
// inside out once the window was narrower than designed.)
const LayoutRect kLeftPanelUnits{0, 0, 24, 249};
const AnchoredItem kRotateXButton{Units(7, 178, 10, 70), kAnchorBottomLeft, kAnchorBottomLeft};
const LayoutRect kRightPanelUnits{0, 0, 24, 88};
const AnchoredItem kDollyButton{Units(7, 18, 10, 70), kAnchorBottomRight, kAnchorBottomRight};
const LayoutRect kDownPanelUnits{0, 0, 416, 25};
const AnchoredItem kDollyCaption{Units(356, 0, 57, 24), kAnchorBottomRight, kAnchorBottomRight};

LayoutRect InPanel(const AnchoredItem& item, const LayoutRect& panelUnits, const LayoutRect& panel)
{
    const LayoutRect designed = DialogUnitsToPixels(panelUnits);
    return PlaceAnchored(item, designed.Width(), designed.Height(), panel.Width(), panel.Height());
}

}  // namespace

LayoutRect DialogUnitsToPixels(const LayoutRect& units)
{
    return {MulDivRounded(units.left, kLayoutBaseX, 4), MulDivRounded(units.top, kLayoutBaseY, 8),
            MulDivRounded(units.right, kLayoutBaseX, 4), MulDivRounded(units.bottom, kLayoutBaseY, 8)};
}

LayoutRect PlaceAnchored(const AnchoredItem& item, int designedWidth, int designedHeight, int width, int height)
{
    const LayoutRect& d = item.designed;
    return {Corner(d.left, designedWidth, width, item.topLeft.x),
            Corner(d.top, designedHeight, height, item.topLeft.y),
            Corner(d.right, designedWidth, width, item.bottomRight.x),
            Corner(d.bottom, designedHeight, height, item.bottomRight.y)};
}

int ViewerWindowDesignedWidth()
{
    return DialogUnitsToPixels(kWindowUnits).Width();
}

int ViewerWindowDesignedHeight()
{
    return DialogUnitsToPixels(kWindowUnits).Height();
}

ViewerWindowLayout LayOutViewerWindow(int width, int height, bool controlsShown)
{
    const int dw = ViewerWindowDesignedWidth(), dh = ViewerWindowDesignedHeight();
    ViewerWindowLayout layout;
    layout.controlsShown = controlsShown;
    layout.renderPanel = PlaceAnchored(RenderPlaceholder(controlsShown), dw, dh, width, height);
    layout.navigationButtons = PlaceAnchored(kButtonsPlaceholder, dw, dh, width, height);
    layout.leftPanel = PlaceAnchored(kLeftPlaceholder, dw, dh, width, height);
    layout.rightPanel = PlaceAnchored(kRightPlaceholder, dw, dh, width, height);
    layout.downPanel = PlaceAnchored(kDownPlaceholder, dw, dh, width, height);
    layout.rotateXButton = InPanel(kRotateXButton, kLeftPanelUnits, layout.leftPanel);
    layout.dollyButton = InPanel(kDollyButton, kRightPanelUnits, layout.rightPanel);
    layout.dollyCaption = InPanel(kDollyCaption, kDownPanelUnits, layout.downPanel);
    // Not anchored: they keep their designed places.
    layout.rotateXCaption = Units(3, 0, 62, 23);
    layout.rotateYButton = Units(75, 7, 70, 10);
    layout.rotateYCaption = Units(147, 0, 50, 23);
    for (int i = 0; i < 6; ++i) layout.modeButtons[i] = Units(0, 24 * i, 24, 24);
    return layout;
}
