/*
 * Computes rectangles and font sizes for the probe assistant from plain numbers, keeping no state
 * between calls. One width test, shared by the text layout and the click handling, decides whether
 * the window counts as large, so the two agree on when a click shrinks it. Opening beside the
 * toolbar clamps to the desktop, while a remembered rectangle is either accepted as it stands or
 * refused.
 */
#include "app/shell/ProbeAssistantLayout.h"

#include <algorithm>
#include <cstdint>

namespace {

DesktopRect Scaled(int left, int top, int right, int bottom, double scale)
{
    // The casts cut toward zero: 15 at scale 1.5 gives 22.5 and becomes 22.
    return {static_cast<int>(left * scale), static_cast<int>(top * scale), static_cast<int>(right * scale),
            static_cast<int>(bottom * scale)};
}

bool IsLarge(int clientWidth, int pictureWidth)
{
    // For a picture 401 wide the limit is 601.5, so 601 is still normal and 602 is large.
    return clientWidth > 1.5 * pictureWidth;
}

// The rectangle moved (not resized) so that it lies inside the desktop as far
// as its size allows; the top-left corner wins when it is larger.
DesktopRect ProbeAssistantMovedInside(const DesktopRect& rect, const DesktopRect& desktop)
{
    // The outer max is applied last, which is why the left edge wins over the right one when the
    // window is wider than the desktop.
    const int left = std::max(desktop.left, std::min(rect.left, desktop.right - rect.Width()));
    const int top = std::max(desktop.top, std::min(rect.top, desktop.bottom - rect.Height()));
    return {left, top, left + rect.Width(), top + rect.Height()};
}

}  // namespace

ProbeAssistantLayout ChooseProbeAssistantLayout(int clientWidth, int pictureWidth, double scale,
                                                bool bodyHasLineBreak)
{
    if (IsLarge(clientWidth, pictureWidth)) {
        return {Scaled(185, 15, 685, 70, scale), Scaled(300, bodyHasLineBreak ? 245 : 270, 760, 390, scale), 32};
    }
    return {Scaled(93, 8, 339, 32, scale), Scaled(150, bodyHasLineBreak ? 115 : 130, 375, 180, scale), 16};
}

double FitFontSize(double layoutSize, int rectWidth, int measuredWidth)
{
    // A text without width needs no shrinking, and dividing by it must be avoided.
    if (measuredWidth <= 0) return layoutSize;
    // The product is formed first and in double, so no integer division cuts the ratio: 16 * 246 /
    // 492 gives 8.
    return std::min(layoutSize, layoutSize * rectWidth / measuredWidth);
}

DesktopRect ResizeProbeAssistantOnClick(const DesktopRect& window, int clientWidth, int pictureWidth,
                                        int pictureHeight, const DesktopRect& desktop)
{
    const bool grow = !IsLarge(clientWidth, pictureWidth);
    const int width = grow ? 2 * pictureWidth : pictureWidth;
    const int height = grow ? 2 * pictureHeight : pictureHeight;
    DesktopRect rect{window.left, window.top, window.left + width, window.top + height};
    int dx = 0;
    int dy = 0;
    // A window from 1500 to 2302 on a desktop ending at 1920 overlaps by 382, moves by -383 and
    // ends at 1919.
    if (rect.right > desktop.right) dx = -(rect.right - desktop.right + 1);
    if (rect.bottom > desktop.bottom) dy = -(rect.bottom - desktop.bottom + 1);
    rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    // This follows the shift because moving a large window back can itself push its left edge
    // below 0; the width is kept.
    if (rect.left < 0) rect = {1, rect.top, 1 + width, rect.bottom};
    if (rect.top < 0) rect = {rect.left, 1, rect.right, 1 + height};
    return rect;
}

DesktopRect PlaceProbeAssistantBesideToolbar(const DesktopRect& toolbar, int width, int height,
                                             const DesktopRect& desktop)
{
    // The right edges of window and toolbar line up, so a toolbar narrower than the window gives a
    // left edge further left than its own.
    const int left = toolbar.right - width;
    const bool roomBelow = toolbar.bottom + height <= desktop.bottom;
    const int top = roomBelow ? toolbar.bottom : toolbar.top - height;
    return ProbeAssistantMovedInside({left, top, left + width, top + height}, desktop);
}

std::string FormatProbeAssistantRect(const DesktopRect& rect)
{
    return FormatDesktopSizeLine(rect);
}

bool ParseProbeAssistantRect(const std::string& text, int pictureWidth, int pictureHeight,
                             const DesktopRect& desktop, DesktopRect& rect)
{
    DesktopRect read;
    if (!ParseDesktopSizeLine(text, read)) return false;
    // In 64 bits: the stored numbers may be anything an int holds.
    const auto within = [](int64_t low, int64_t high, int picture) {
        const int64_t size = high - low;
        // Multiplying the size by 4 avoids a rounded quarter: for a picture of 401, 100 is refused
        // (400 < 401) and 101 is accepted, up to 1604.
        return size > 0 && 4 * size >= picture && size <= 4 * int64_t{picture};
    };
    if (!within(read.left, read.right, pictureWidth) || !within(read.top, read.bottom, pictureHeight)) return false;
    // The comparisons are strict, so a rectangle that merely touches a desktop edge does not
    // overlap it.
    const bool overlaps = read.left < desktop.right && read.right > desktop.left && read.top < desktop.bottom &&
                          read.bottom > desktop.top;
    if (!overlaps) return false;
    rect = read;
    return true;
}
