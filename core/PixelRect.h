#pragma once
// A rectangle of whole pixels on a screen or in a window: left and top
// inside, right and bottom just outside (right - left is the width). The
// windows' layouts and the desktop band's docking both reckon in it.

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const PixelRect&) const = default;
};
