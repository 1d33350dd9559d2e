#pragma once
// The pictures of Ostrel's windows, drawn with QPainter: the LED indicator
// lit and dark, the three pictures under the gauges, the button bar's
// images and the program's icon. GUI thread only.

#include <cstdint>

#include <QPixmap>

enum class OstrelGauge;

// A round LED of the given diameter: green and shining when lit, grey when dark.
QPixmap DrawOstrelLed(bool lit, int size);
// What the gauge above it measures: the probe swung forward and back, swung
// sideways, or the tip positions spread around their centre.
QPixmap DrawOstrelGaugePicture(OstrelGauge gauge, int width, int height);
// The 40 x 40 image of the bar's button for the command.
QPixmap DrawOstrelButtonImage(uint32_t command);
QPixmap DrawOstrelProgramIcon(int size);
