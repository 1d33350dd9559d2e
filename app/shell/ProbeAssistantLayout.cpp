#include "app/shell/ProbeAssistantLayout.h"

#include <algorithm>

namespace {

DesktopRect Scaled(int left, int top, int right, int bottom, double scale)
{
    return {static_cast<int>(left * scale), static_cast<int>(top * scale), static_cast<int>(right * scale),
            static_cast<int>(bottom * scale)};
}

bool IsLarge(int clientWidth, int pictureWidth)
{
    return clientWidth > 1.5 * pictureWidth;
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
    if (measuredWidth <= 0) return layoutSize;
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
    if (rect.right > desktop.right) dx = -(rect.right - desktop.right + 1);
    if (rect.bottom > desktop.bottom) dy = -(rect.bottom - desktop.bottom + 1);
    rect = {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    if (rect.left < 0) rect = {1, rect.top, 1 + width, rect.bottom};
    if (rect.top < 0) rect = {rect.left, 1, rect.right, 1 + height};
    return rect;
}
