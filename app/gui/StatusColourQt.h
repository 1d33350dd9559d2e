#pragma once
// The status displays' colours, worked out without Qt (app/shell), as the
// windows paint them.

#include <QColor>

#include "app/shell/AcquisitionStatusDisplays.h"

inline QColor ToQColor(StatusColour colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}
