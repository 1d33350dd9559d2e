#pragma once
// What Ostrel's main window and its monitor show, worked out without
// windows: the cells of the 16 x 10 display grid, the colour ramp of the
// three gauges, the gauges' values and numbers, the monitor's number texts
// and font, and the tip diameter as the window shows and takes it. The
// window classes only draw what these give. Plain functions; any thread.
//
//   const OstrelGridGeometry grid(604, 290);
//   const OstrelCellRect counter = grid.Area(1, 0, 8, 6);   // the point counter
//   const OstrelColour section = OstrelGaugeSectionColour(42);

#include <array>
#include <cstdint>
#include <string>

struct OstrelSettings;

struct OstrelCellRect {
    int left = 0, top = 0, width = 0, height = 0;
};

// The grid's columns and rows inside a placeholder of width x height
// pixels: fifteen columns of width / 15 and ten rows of height / 10, the
// first column two pixels wider and the last one the remainder less two.
// A remainder below two leaves the last column empty instead of negative.
class OstrelGridGeometry {
public:
    static constexpr int kColumns = 16;
    static constexpr int kRows = 10;

    OstrelGridGeometry(int width, int height);

    int ColumnLeft(int column) const;
    int ColumnWidth(int column) const;
    int RowTop(int row) const { return row * m_rowHeight; }
    int RowHeight() const { return m_rowHeight; }
    // The cells from (firstColumn, firstRow) to (lastColumn, lastRow), both
    // included, joined into one.
    OstrelCellRect Area(int firstColumn, int firstRow, int lastColumn, int lastRow) const;

private:
    std::array<int, kColumns> m_widths{};
    int m_rowHeight = 0;
};

// Where the grid puts what it shows (column, row).
namespace OstrelGridArea {
constexpr int kLedColumn = 0;          // rows 0..8, one LED per marker
constexpr int kLedRows = 9;
constexpr int kCounterFirstColumn = 1;  // columns 1..8, rows 0..6
constexpr int kCounterLastColumn = 8;
constexpr int kCounterLastRow = 6;
constexpr int kGaugeFirstColumn = 9;    // three gauges two columns wide each
constexpr int kGaugeLastRow = 5;        // 6 when the numbers are hidden
constexpr int kNumberRow = 6;
constexpr int kPictureFirstRow = 7;     // the pictures under the gauges, rows 7..8
constexpr int kPictureLastRow = 8;
}  // namespace OstrelGridArea

// The gauges, in the grid's order from the left.
enum class OstrelGauge { FrontAngle = 0, SideAngle = 1, Spread = 2 };
constexpr int kOstrelGaugeCount = 3;

struct OstrelColour {
    int red = 0, green = 0, blue = 0;
    bool operator==(const OstrelColour&) const = default;
};

// The colour of the gauge's section i (0..99), which covers the values i to
// i + 1: green at the bottom, through yellow and orange to red at the top.
OstrelColour OstrelGaugeSectionColour(int section);
constexpr int kOstrelGaugeSections = 100;

// What the origin calibration's pass makes of the three gauges: the value
// of each (0..100 fills the bar; beyond either end it is drawn full or
// empty) and, when the settings show numbers, its number text ("44°" in
// UTF-8, "0.09 mm").
struct OstrelCriteriaView {
    std::array<float, kOstrelGaugeCount> values{};
    std::array<std::string, kOstrelGaugeCount> texts;
};
// residual: the mean squared spread of the tip positions (mm²); the angles
// are the half angles the probe was swung through, in degrees.
OstrelCriteriaView OstrelCriteria(const OstrelSettings& settings, double residual, double frontAngle,
                                  double sideAngle);

// The monitor's number texts: "% 9.3f".
std::string FormatMonitorNumber(double value);
// The monitor's font height (negative: the character height in pixels) for
// its client height, against the first height it had: -21 at that height,
// growing with the window.
int MonitorFontHeight(int firstHeight, int height);

// The tip diameter as the main window and the tip-diameter dialog show it:
// six significant digits, no trailing zeros ("10", "3.5").
std::string FormatTipDiameter(float diameter);
// A diameter the user typed: a number from 0.0 to 100.0, blanks around it
// allowed. Empty when taken; else the message to show, diameter untouched.
std::string TakeTipDiameter(const std::string& text, float& diameter);

// The About box's two lines from the program's version: "Ostrel v3.1" (the
// build's pre-release suffix after a blank, when it has one) and
// "Build n° : 3.1.0.27", in Windows-1252 (the sign is the one byte 0xB0).
class ZVersionInfo;
std::string FormatOstrelAboutName(const ZVersionInfo& version);
std::string FormatOstrelAboutBuild(const ZVersionInfo& version);
// Who calibrated a tip, as its calibration record in the probe file names
// it: the build's pre-release suffix directly followed by the four version
// numbers ("3.1.0.27", "beta 23.1.0.27"), as the probe files hold it.
std::string FormatOstrelAgent(const ZVersionInfo& version);

// Which of the main window's commands the user can choose, and which show
// as running, for the active command (0 or a calibration's id) and the
// state of the calibration: a direction needs a calibrated tip, never the
// axis calibrated first again, and at most three directions per tip; none
// while the origin is calibrated; a running one can always be stopped.
struct OstrelCommandSituation {
    int32_t activeCommand = 0;
    bool probeExists = false;
    bool originDone = false;
    int firstAxis = -1;        // 0 x, 1 y, 2 z of the first direction done; -1 none
    int directionsDone = 0;
};
struct OstrelCommandStates {
    bool originEnabled = false, originChecked = false;
    std::array<bool, 3> directionEnabled{}, directionChecked{};
    bool saveEnabled = false, importEnabled = false, monitorEnabled = false;
};
OstrelCommandStates OstrelCommandStatesFor(const OstrelCommandSituation& situation);
