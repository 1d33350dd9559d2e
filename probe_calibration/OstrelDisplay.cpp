/*
 * Works out numbers, texts, colours and command states for the windows to draw, without touching a
 * window. The grid class fixes its column widths and row height once in the constructor, and its
 * other methods derive rectangles from them. The remaining functions turn their arguments straight
 * into a result and share no state, apart from TakeTipDiameter, which also writes an accepted
 * value through its reference. Texts for the gauges are UTF-8, while the About box's build line
 * uses a single-byte degree sign.
 */
#include "probe_calibration/OstrelDisplay.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/NumberText.h"
#include "core/Status.h"
#include "core/ZVersionInfo.h"
#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelStartup.h"

namespace {

// The colour of a ramp step, its channels wrapped into a byte as the
// original's colour words did (a negative green of the orange steps comes
// out as its byte).
int OstrelColourByte(int value)
{
    // In C++ the remainder takes the sign of the dividend, so 256 is added before the second
    // remainder: -14 becomes 242, and 250 stays 250.
    return ((value % 256) + 256) % 256;
}

std::string OstrelPrintf(const char* format, double value)
{
    return PrintfText(format, value);
}

}  // namespace

OstrelGridGeometry::OstrelGridGeometry(int width, int height)
{
    const int column = std::max(width, 0) / 15;
    m_widths.fill(column);
    m_widths[0] = column + 2;
    // For a width of 604 the columns are 42, fourteen times 40, and 4 - 2 = 2. They add up to the
    // width exactly when the remainder is at least two.
    m_widths[kColumns - 1] = std::max(std::max(width, 0) % 15 - 2, 0);
    m_rowHeight = std::max(height, 0) / kRows;
}

int OstrelGridGeometry::ColumnLeft(int column) const
{
    int left = 0;
    // Clamping to kColumns, one past the last index, lets ColumnLeft(16) give the right edge of
    // the last column, which Area needs for its lastColumn + 1.
    for (int c = 0; c < std::clamp(column, 0, kColumns); ++c) left += m_widths[static_cast<size_t>(c)];
    return left;
}

int OstrelGridGeometry::ColumnWidth(int column) const
{
    return column < 0 || column >= kColumns ? 0 : m_widths[static_cast<size_t>(column)];
}

OstrelCellRect OstrelGridGeometry::Area(int firstColumn, int firstRow, int lastColumn, int lastRow) const
{
    OstrelCellRect area;
    area.left = ColumnLeft(firstColumn);
    area.top = RowTop(firstRow);
    area.width = ColumnLeft(lastColumn + 1) - area.left;
    area.height = RowTop(lastRow + 1) - area.top;
    return area;
}

OstrelColour OstrelGaugeSectionColour(int i)
{
    if (i < 4) return {45, 131, 0};
    // The ramp's pieces meet without a jump: section 10 gives 30 * 10 - 45 = 255 and 17 * 10 + 80
    // = 250, the yellow that sections 11 to 15 hold.
    if (i < 11) return {OstrelColourByte(30 * i - 45), OstrelColourByte(17 * i + 80), 0};
    if (i < 16) return {255, 250, 0};
    // The green value is negative throughout this piece and relies on the wrap: section 16 gives
    // 114 - 128 = -14, drawn as 242, and section 30 gives -126, drawn as 130.
    if (i < 31) return {255, OstrelColourByte(114 - 8 * i), 0};
    if (i < 71) return {static_cast<int>(255 - 0.75 * (i - 30)), 220 - 3 * i, 0};
    // Sections past the last one take its colour; the fraction is cut off, so section 99 has red
    // 225 - 43.5 = 181.
    return {static_cast<int>(225 - 1.5 * (std::min(i, kOstrelGaugeSections - 1) - 70)), 10, 0};
}

OstrelCriteriaView OstrelCriteria(const OstrelSettings& settings, double residual, double frontAngle,
                                  double sideAngle)
{
    OstrelCriteriaView view;
    // A residual slightly below zero would make the square root NaN, so it counts as zero.
    const double spread = std::sqrt(std::max(residual, 0.0));
    // The wider the swing, the lower the gauge: a half angle of 22 against a criterion of 55 gives
    // 100 - 40 = 60.
    view.values[static_cast<size_t>(OstrelGauge::FrontAngle)] =
        static_cast<float>(100 - frontAngle / settings.ledCriteriaFrontAngle * 100);
    view.values[static_cast<size_t>(OstrelGauge::SideAngle)] =
        static_cast<float>(100 - sideAngle / settings.ledCriteriaSideAngle * 100);
    view.values[static_cast<size_t>(OstrelGauge::Spread)] =
        static_cast<float>((spread + 1) * (spread + 1) / (settings.ledCriteriaStd + 1) * 10);
    if (settings.ledCriteriaShowNumbers == 0) return view;
    // The angles come in as half angles and are shown as the full swing, so 22 reads as 44.
    view.texts[static_cast<size_t>(OstrelGauge::FrontAngle)] = OstrelPrintf("%.0f\xC2\xB0", 2 * frontAngle);
    view.texts[static_cast<size_t>(OstrelGauge::SideAngle)] = OstrelPrintf("%.0f\xC2\xB0", 2 * sideAngle);
    view.texts[static_cast<size_t>(OstrelGauge::Spread)] = OstrelPrintf("%.2f mm", spread);
    return view;
}

std::string FormatMonitorNumber(double value)
{
    return OstrelPrintf("% 9.3f", value);
}

int MonitorFontHeight(int firstHeight, int height)
{
    // A window without client height would divide by zero below.
    if (height <= 0) return -21;
    // Multiplying before dividing keeps the growth in whole pixels: from 200 to 300 it is 100 * 50
    // / 300 = 16, giving -37. However tall the window gets, the growth stays below 50.
    return -21 - (height - firstHeight) * 50 / height;
}

std::string FormatTipDiameter(float diameter)
{
    return OstrelPrintf("%.6g", static_cast<double>(diameter));
}

std::string TakeTipDiameter(const std::string& text, float& diameter)
{
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    double value = 0.0;
    // This must come before last is used, since a blank text leaves both positions at npos.
    if (first == std::string::npos) return "Please enter a number.";
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // from_chars ignores the locale and stops at the first character it can't use, so "3,5" ends
    // early and is refused; "nan" does parse, which is why isfinite is asked too.
    if (error != std::errc() || stop != end || !std::isfinite(value)) return "Please enter a number.";
    if (value < 0.0 || value > 100.0) return "Please enter a number between 0 and 100.";
    diameter = static_cast<float>(value);
    return {};
}

std::string FormatOstrelAboutName(const ZVersionInfo& version)
{
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
    BestEffort(version.GetFileVersion(major, minor, build, revision));   // zeros without a version
    std::string name = "Ostrel v" + std::to_string(major) + "." + std::to_string(minor);
    const std::string special = version.GetSpecialBuild();
    if (!special.empty()) name.append(" ").append(special);
    return name;
}

std::string FormatOstrelAboutBuild(const ZVersionInfo& version)
{
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
    BestEffort(version.GetFileVersion(major, minor, build, revision));
    // The degree sign is followed by a blank on purpose of the syntax: a hex digit right after
    // \xB0 would be read as part of the escape.
    return "Build n\xB0 : " + std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build) +
           "." + std::to_string(revision);
}

std::string FormatOstrelAgent(const ZVersionInfo& version)
{
    uint16_t major = 0, minor = 0, build = 0, revision = 0;
    BestEffort(version.GetFileVersion(major, minor, build, revision));   // zeros without a version
    return version.GetSpecialBuild() + std::to_string(major) + "." + std::to_string(minor) + "." +
           std::to_string(build) + "." + std::to_string(revision);
}

OstrelCommandStates OstrelCommandStatesFor(const OstrelCommandSituation& situation)
{
    const int32_t active = situation.activeCommand;
    const bool idle = active == CalibrationCommand::None;
    const bool origin = active == CalibrationCommand::Origin;
    OstrelCommandStates states;
    states.originEnabled = idle || origin;
    states.originChecked = origin;
    for (int axis = 0; axis < 3; ++axis) {
        // Relies on the X, Y and Z command ids following one another.
        const bool own = active == CalibrationCommand::XDirection + axis;
        states.directionChecked[static_cast<size_t>(axis)] = own;
        // A running direction stays enabled whatever the other conditions say, so that it can be
        // stopped. Of the axes already done just the first is barred; the second may be chosen
        // again while fewer than three directions are done.
        states.directionEnabled[static_cast<size_t>(axis)] =
            !origin && (own || (situation.originDone && axis != situation.firstAxis && situation.directionsDone <= 2));
    }
    states.saveEnabled = situation.probeExists && situation.originDone;
    states.importEnabled = idle;
    states.monitorEnabled = situation.originDone;
    return states;
}
