/*
 * Turns the input of a finished reference check into display texts and decisions. The constructor
 * formats the header, builds one grid row per input row and settles the overall verdict, so the
 * getters only hand out stored values. Grid rows and input rows share their index, which lets
 * Retry map a tick back to its target. The report and the accepted results are taken from the
 * unrounded input, not from the grid texts.
 */
#include "app/shell/OxdResultsTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/NumberText.h"


namespace {

// "%.Nf" in the C locale, whatever the user's locale.
std::string Fixed(double value, int decimals)
{
    return FixedText(value, decimals);
}

uint8_t ColourComponent(double value)
{
    // Converting a double outside 0 to 255 to uint8_t is undefined, so both ends are clamped
    // first. Within the range the fraction is dropped: 119.9 gives 119.
    if (!(value >= 0.0)) return 0;  // NaN too
    return static_cast<uint8_t>(std::min(value, 255.0));
}

StatusColour ToColour(const Vector& colour)
{
    return {ColourComponent(colour[0]), ColourComponent(colour[1]), ColourComponent(colour[2])};
}

}  // namespace

OxdResultsTable::OxdResultsTable(OxdResultsInput input, std::string date)
    : m_input(std::move(input)), m_date(std::move(date))
{
    std::string orientationText;
    GetCameraOrientationText(m_input.orientation, orientationText);
    // Read from m_input, since the parameter has been moved from by now.
    const double* temperatures = m_input.temperatures;
    m_headerTexts = {"Camera: " + m_input.cameraSerial, "Dovan bar: " + m_input.barSerial, "Date: " + m_date,
                     "Temperatures: " + Fixed(temperatures[0], 2) + "," + Fixed(temperatures[1], 2) + "," +
                         Fixed(temperatures[2], 2) + "C",
                     "Orientation: " + orientationText};

    const Oxd_ResultGUISettings& colours = m_input.colours;
    const StatusColour beforeIn = ToColour(colours.GetDevBefore_InToleranceColor());
    const StatusColour beforeOut = ToColour(colours.GetDevBefore_NotInToleranceColor());
    const StatusColour afterIn = ToColour(colours.GetDevAfter_InToleranceColor());
    const StatusColour afterOut = ToColour(colours.GetDevAfter_NotInToleranceColor());
    for (const OxdResultsRow& entry : m_input.rows) {
        const DovanPositionResult& r = entry.result;
        OxdResultsGridRow row;
        row.position = r.name;
        row.tolerance = Fixed(r.tolerance, 3);
        row.deviationBefore = Fixed(r.deviationBefore, 3);
        row.deviationAfter = Fixed(r.deviationAfter, 3);
        // Compares the unrounded values: with tolerance 0.1, a deviation of -0.1001 is ticked
        // although the grid shows "-0.100" beside "0.100".
        row.ticked = std::fabs(r.deviationAfter) > r.tolerance;
        row.afterColour = row.ticked ? afterOut : afterIn;
        // The deviation before only picks a colour; it affects neither the tick nor the verdict.
        row.beforeColour = std::fabs(r.deviationBefore) > r.tolerance ? beforeOut : beforeIn;
        if (row.ticked) m_allWithin = false;
        m_rows.push_back(std::move(row));
    }
}

const std::string& OxdResultsTable::Summary() const
{
    // Static, because a reference is returned.
    static const std::string kWithin = "All results are within tolerance";
    static const std::string kOutside = "Some results are out of tolerance. Please redo the procedure.";
    return m_allWithin ? kWithin : kOutside;
}

OxdResultsTable::Result OxdResultsTable::Retry(const std::vector<bool>& ticks, std::vector<int32_t>* repeat) const
{
    bool anyTicked = false;
    if (repeat != nullptr) {
        repeat->clear();
        // Stops at the shorter of the two lists, so missing ticks count as not ticked and surplus
        // ones are ignored.
        for (size_t row = 0; row < m_rows.size() && row < ticks.size(); ++row) {
            if (!ticks[row]) continue;
            anyTicked = true;
            repeat->push_back(m_input.rows[row].targetIndex);
        }
    }
    // A target without a row has no tick to set, so it asks for a retry by itself and does not
    // appear in repeat.
    if (m_rows.size() < m_input.targetCount || anyTicked) return kRetry;
    return kStay;
}

DovanResultList OxdResultsTable::AcceptedResults() const
{
    DovanResultList results;
    for (const OxdResultsRow& row : m_input.rows) results.push_back(row.result);
    return results;
}

std::string OxdResultsTable::ReportFileName() const
{
    return m_input.cameraSerial + "_Dovan_Report.htm";
}

bool OxdResultsTable::WriteReport(const std::string& path) const
{
    return WriteDovanReport(path, m_input.cameraSerial, m_input.orientation, m_input.barSerial, AcceptedResults(),
                            m_date, m_input.temperatures, true);
}
