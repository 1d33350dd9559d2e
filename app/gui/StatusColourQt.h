#pragma once
// The status displays' colours, worked out without Qt (app/shell), as the
// windows paint them.

#include <QColor>
#include <QProgressBar>
#include <QString>

#include "app/shell/AcquisitionStatusDisplays.h"

inline QColor ToQColor(StatusColour colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

// The bar's filled part in one solid colour, whatever the style draws.
inline void SetProgressBarColour(QProgressBar& bar, StatusColour colour)
{
    const QString sheet = QString("QProgressBar::chunk { background: %1; }").arg(ToQColor(colour).name());
    if (bar.styleSheet() != sheet) bar.setStyleSheet(sheet);
}
