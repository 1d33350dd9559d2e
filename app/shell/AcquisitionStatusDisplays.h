#pragma once
// What the acquisition window's three small status displays draw, worked out
// without a window: the six LED lamps with the pair of the current target
// highlighted, the semicircular pie gauge and the one-line message strip.
// The sizes follow a fixed integer arithmetic to the pixel, so
// the displays look as users know them. The windows (app/gui) only paint what
// these functions give. Any thread.
//
//   LedIndicatorsGeometry g = ComputeLedIndicatorsGeometry(600, 40, labels, pair);
//   painter.drawEllipse(centre, g.largeRadius, g.largeRadius);

#include <array>
#include <cstdint>
#include <string>

#include "app/shell/DesktopBand.h"

struct StatusColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const StatusColour&) const = default;
};

inline constexpr StatusColour kStatusGreen{0, 255, 0};
inline constexpr StatusColour kStatusOrange{255, 128, 0};
inline constexpr StatusColour kStatusRed{255, 0, 0};
inline constexpr StatusColour kLedGood{0, 192, 0};
inline constexpr StatusColour kLedWeak{255, 128, 0};
inline constexpr StatusColour kLedBad{192, 0, 0};
inline constexpr StatusColour kLedBackground{110, 110, 110};
inline constexpr StatusColour kLedHighlight{255, 255, 151};
inline constexpr StatusColour kGaugeRest{128, 128, 128};
// The bar of the procedure's initialisation progress.
inline constexpr StatusColour kInitProgressGreen{0, 192, 0};

struct StatusPoint {
    int x = 0;
    int y = 0;
    bool operator==(const StatusPoint&) const = default;
};

// The lamps' layout for a client of width x height: six columns; a lamp of
// the highlighted pair gets the large radius and font, the others the small.
struct LedIndicatorsGeometry {
    int column = 0;
    int margin = 0;
    int largeRadius = 0;
    int smallRadius = 0;
    std::array<StatusPoint, 6> centres{};
    std::array<DesktopRect, 6> labelRects{};  // the text beside each lamp
    DesktopRect highlight;                    // the highlighted pair's two columns
    int largeFontPoints = 0;
    int smallFontTenths = 0;                  // tenths of a point
};

// pair: 0 X, 1 D, 2 Z. A zero or negative size gives a geometry of zeros
// that draws nothing visible.
LedIndicatorsGeometry ComputeLedIndicatorsGeometry(int width, int height, const std::array<std::string, 6>& labels,
                                                   int highlightedPair);

// A lamp's colour from its LED's status: 0 good, below 55 (negative ones
// too) weak, 55 and above bad.
StatusColour LedStatusColour(int32_t status);

// The pie gauge on its 200 x 200 surface: the value sector, centred on the
// top, and the rest of the circle, as start angle and span in degrees
// counter-clockwise from the positive x axis. Both start at the radials
// through points truncated to whole pixels; where a sector's two radials
// meet in one pixel the older drawing gave a whole circle, so the rest then
// covers everything (percent 0 and 100 show only the rest colour).
struct PieGaugeSectors {
    double valueStartDegrees = 0.0;
    double valueSpanDegrees = 0.0;
    double restStartDegrees = 0.0;
    double restSpanDegrees = 0.0;
};
PieGaugeSectors ComputePieGaugeSectors(int percent);

// The strip's font for a client height: three quarters of it in points,
// given in tenths of a point.
int MessageStripFontTenths(int clientHeight);

// The distance gauge's colour: red outside tolerance, orange within but
// near the limit, green otherwise. The angle gauge uses the same rule on
// tolerance bit 1.
StatusColour GaugeColour(bool withinTolerance, bool nearLimit);

// The distance gauge's new position (0..1000) for a distance in mm, or the
// old one when the distance is outside that range (an invalid -1.0).
int DistanceGaugePosition(double distance, int previous);
// The angle gauge's percentage (0..100) for an angle in radians (0..pi), or
// the old one outside that range.
int AngleGaugePercent(double angle, int previous);
