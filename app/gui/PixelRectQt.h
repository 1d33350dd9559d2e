#pragma once
// Pixel rectangles (worked out without Qt) as Qt's rectangles and back. A
// QRect's right() is its last pixel; a PixelRect's right lies just outside.

#include <QRect>

#include "core/PixelRect.h"

inline QRect ToQRect(const PixelRect& rect)
{
    return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

inline PixelRect ToPixelRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}
