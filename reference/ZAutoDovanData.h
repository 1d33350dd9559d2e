#pragma once

// One measurement cycle of the automatic reference bar, as it travels from the
// data source (live channel data or the file-driven simulation) through the
// acquisition window thread to the procedure: the 3D values of the bar's six
// LEDs, in the order of the bar's channel group (X1, X2, D1, D2, Z1, Z2), and
// the bar's pose of the same cycle. All values start empty (status 32767).
// Users copy it value by value; deleting through a base pointer is allowed.

#include "archive/ZValue.h"

class ZAutoDovanData {
public:
    ZAutoDovanData() = default;
    virtual ~ZAutoDovanData() = default;

    ZValue3D m_ledValues[6];
    ZValue6D m_barValue;
};
