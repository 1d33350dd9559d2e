/*
 * Turns client sizes, percentages and measured values into the pixel layouts, angles and colours
 * of the status displays. The functions work from their arguments alone and keep no state, so a
 * caller of the gauge position functions has to hold the previous value itself. Casts to int cut
 * towards zero at several intermediate steps, and reordering the arithmetic can therefore move a
 * result by a pixel.
 */
#include "app/shell/AcquisitionStatusDisplays.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Degrees of the radial through (dx, -dy) from the centre, in (-180, 180].
double RadialDegrees(int dx, int dy)
{
    // The integer dy cannot be a negative zero, so a point on the negative x axis gives 180 and
    // not -180.
    return std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / std::numbers::pi;
}

}  // namespace

LedIndicatorsGeometry ComputeLedIndicatorsGeometry(int width, int height, const std::array<std::string, 6>& labels,
                                                   int highlightedPair)
{
    LedIndicatorsGeometry g;
    if (width <= 0 || height <= 0) return g;
    // A sixth in single precision: the widths users know, to the pixel.
    g.column = static_cast<int>(static_cast<float>(width) * 0.16666667f);
    const int c = g.column;
    // Columns below 20 pixels give 0 here: 16 * 0.05 is 0.8.
    const int unclampedMargin = static_cast<int>(c * 0.05);
    g.margin = unclampedMargin == 0 ? 2 : unclampedMargin;
    const int m = g.margin;
    // With c = 100, m = 5 and height 40 this is min(35, 40) / 2 = 17; both steps truncate.
    g.largeRadius = std::min(static_cast<int>((c - 6 * m) * 0.5), height) / 2;
    g.smallRadius = static_cast<int>(g.largeRadius * 3.0 * 0.25);
    for (int i = 0; i < 6; ++i) {
        // A lamp's centre lies seven margins left of its column's right edge, at 65 in a first
        // column of 100 with margin 5.
        g.centres[static_cast<size_t>(i)] = {i * c + c - 7 * m, height / 2};
        // The labels use the margin without its minimum, as they always did.
        g.labelRects[static_cast<size_t>(i)] = {c * i + 2 * unclampedMargin, 0,
                                                c * i + 2 * unclampedMargin + 7 * unclampedMargin, height};
    }
    g.highlight = {2 * c * highlightedPair, 0, 2 * c * highlightedPair + 2 * c, height};
    size_t letters = 0;
    for (const std::string& label : labels) letters += label.size();
    // Fewer than six letters in total give 0, and the height then sets the font, which also avoids
    // dividing by zero below.
    const int meanLength = static_cast<int>(letters / 6);
    g.largeFontPoints = meanLength > 0 ? static_cast<int>(c / (meanLength * 4.0) * 2) : height / 2;
    g.smallFontTenths = static_cast<int>(g.largeFontPoints * 10 * 3.0 * 0.25);
    return g;
}

StatusColour LedStatusColour(int32_t status)
{
    if (status == 0) return kLedGood;
    return status < 55 ? kLedWeak : kLedBad;
}

PieGaugeSectors ComputePieGaugeSectors(int percent)
{
    // pi/2 and 2 pi rounded as in the gauge users know.
    const double a = 1.570795 - percent * 6.28318 * 0.01 * 0.5;
    const int x = static_cast<int>(std::cos(a) * 100);
    const int y = static_cast<int>(std::sin(a) * 100);
    PieGaugeSectors sectors;
    if (x == 0) {
        sectors.restStartDegrees = RadialDegrees(-x, y);
        sectors.restSpanDegrees = 360.0;
        return sectors;
    }
    sectors.valueStartDegrees = RadialDegrees(x, y);
    const double valueEnd = RadialDegrees(-x, y);
    sectors.valueSpanDegrees = valueEnd - sectors.valueStartDegrees;
    // Above 50 percent both edges lie below the x axis and the difference turns negative: at 75
    // they are -45 and -135, so -90 becomes 270.
    if (sectors.valueSpanDegrees <= 0.0) sectors.valueSpanDegrees += 360.0;
    sectors.restStartDegrees = valueEnd;
    sectors.restSpanDegrees = 360.0 - sectors.valueSpanDegrees;
    return sectors;
}

int MessageStripFontTenths(int clientHeight)
{
    // Subtracting the truncated quarter rounds the result up: 15 gives 150 - 37 = 113, not 112.
    return 10 * clientHeight - 10 * clientHeight / 4;
}

StatusColour GaugeColour(bool withinTolerance, bool nearLimit)
{
    if (!withinTolerance) return kStatusRed;
    return nearLimit ? kStatusOrange : kStatusGreen;
}

int DistanceGaugePosition(double distance, int previous)
{
    return distance >= 0.0 && distance <= 1000.0 ? static_cast<int>(distance) : previous;
}

int AngleGaugePercent(double angle, int previous)
{
    // Written as a negated range test so that a NaN also keeps the previous value.
    if (!(angle >= 0.0 && angle <= std::numbers::pi)) return previous;
    return static_cast<int>(angle / (2.0 * std::numbers::pi) * 200.0);
}
