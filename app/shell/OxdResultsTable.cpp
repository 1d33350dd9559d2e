#include "app/shell/OxdResultsTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "settings/Oxd_Settings.h"

namespace {

// "%.Nf" in the C locale, whatever the user's locale.
std::string Fixed(double value, int decimals)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return "0";
    return std::string(buffer, end);
}

uint8_t ColourComponent(double value)
{
    if (!(value >= 0.0)) return 0;  // NaN too
    return static_cast<uint8_t>(std::min(value, 255.0));
}

StatusColour ToColour(const Vector& colour)
{
    return {ColourComponent(colour[0]), ColourComponent(colour[1]), ColourComponent(colour[2])};
}

}  // namespace

OxdResultsTable::OxdResultsTable(std::vector<OxdResultsEntry> entries, const std::array<double, 3>& temperatures,
                                 int orientation, const Oxd_ResultGUISettings& colours, OxdResultsHeader header)
    : m_entries(std::move(entries)), m_temperatures(temperatures), m_orientation(orientation),
      m_header(std::move(header))
{
    std::string orientationText;
    GetCameraOrientationText(orientation, orientationText);
    m_headerTexts = {"Camera: " + m_header.cameraSerial, "Dovan bar: " + m_header.barSerial,
                     "Date: " + m_header.date,
                     "Temperatures: " + Fixed(temperatures[0], 2) + "," + Fixed(temperatures[1], 2) + "," +
                         Fixed(temperatures[2], 2) + "C",
                     "Orientation: " + orientationText};

    const StatusColour beforeIn = ToColour(colours.GetDevBefore_InToleranceColor());
    const StatusColour beforeOut = ToColour(colours.GetDevBefore_NotInToleranceColor());
    const StatusColour afterIn = ToColour(colours.GetDevAfter_InToleranceColor());
    const StatusColour afterOut = ToColour(colours.GetDevAfter_NotInToleranceColor());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const OxdResultsEntry& entry = m_entries[i];
        if (!entry.accepted) continue;
        const DovanPositionResult& r = entry.result;
        OxdResultsRow row;
        row.entry = i;
        row.position = r.name;
        row.tolerance = Fixed(r.tolerance, 3);
        row.deviationBefore = Fixed(r.deviationBefore, 3);
        row.deviationAfter = Fixed(r.deviationAfter, 3);
        row.ticked = std::fabs(r.deviationAfter) > r.tolerance;
        row.afterColour = row.ticked ? afterOut : afterIn;
        row.beforeColour = std::fabs(r.deviationBefore) > r.tolerance ? beforeOut : beforeIn;
        if (row.ticked) m_allWithin = false;
        m_rows.push_back(std::move(row));
    }
}

const std::string& OxdResultsTable::Summary() const
{
    static const std::string kWithin = "All results are within tolerance";
    static const std::string kOutside = "Some results are out of tolerance. Please redo the procedure.";
    return m_allWithin ? kWithin : kOutside;
}

OxdResultsTable::Result OxdResultsTable::Retry(const std::vector<bool>& ticks, std::vector<int>* repeat) const
{
    bool anyTicked = false;
    if (repeat != nullptr) repeat->clear();
    for (size_t row = 0; row < m_rows.size() && row < ticks.size(); ++row) {
        if (!ticks[row]) continue;
        anyTicked = true;
        if (repeat != nullptr) repeat->push_back(m_entries[m_rows[row].entry].targetIndex);
    }
    // Without a repeat list nothing can be marked; only unaccepted positions count then.
    if (repeat == nullptr) anyTicked = false;
    if (m_rows.size() < m_entries.size() || anyTicked) return kRetry;
    return kStay;
}

DovanResultList OxdResultsTable::AcceptedResults() const
{
    DovanResultList results;
    for (const OxdResultsRow& row : m_rows) results.push_back(m_entries[row.entry].result);
    return results;
}

std::string OxdResultsTable::ReportFileName() const
{
    return m_header.cameraSerial + "_Dovan_Report.htm";
}

bool OxdResultsTable::WriteReport(const std::string& path) const
{
    return WriteDovanReport(path, m_header.cameraSerial, m_orientation, m_header.barSerial, AcceptedResults(),
                            m_header.date, m_temperatures.data(), true);
}
