#pragma once
// What the automatic reference check's results dialog shows and decides,
// without a window: the header texts, one row per accepted bar position with
// its deviations before and after the camera-model correction coloured by
// tolerance and a tick that marks it for repetition, the summary line, and
// what OK, Retry and Report do with them. The dialog (app/gui) only shows
// these and passes the user's ticks back. Any thread; one object per dialog.
//
//   OxdResultsTable table(input, "March 02, 2026 09:15");
//   for (const OxdResultsGridRow& row : table.Rows()) ...;
//   std::vector<int> repeat;
//   if (table.Retry(ticks, &repeat) == OxdResultsTable::kRetry) ...;   // else "No positions to repeat!"

#include <array>
#include <string>
#include <vector>

#include "app/shell/AcquisitionStatusDisplays.h"
#include "app/shell/AcquisitionWindowView.h"
#include "reference/DovanResults.h"

struct OxdResultsGridRow {
    std::string position, tolerance, deviationBefore, deviationAfter;
    StatusColour beforeColour, afterColour;
    bool ticked = false;  // deviation after beyond its tolerance: repeat it
};

class OxdResultsTable {
public:
    // The dialog's result codes, as the procedure reads them.
    enum Result { kCancel = 1, kOk = 2, kRetry = 3, kStopped = 4, kStay = 0 };

    // date: as the user's locale writes it (the window makes it).
    OxdResultsTable(OxdResultsInput input, std::string date);

    // "Camera: ...", "Dovan bar: ...", "Date: ...", "Temperatures: ...",
    // "Orientation: ..." (nothing appended for an orientation outside 0 to 3).
    const std::array<std::string, 5>& HeaderTexts() const { return m_headerTexts; }
    const std::vector<OxdResultsGridRow>& Rows() const { return m_rows; }
    // OK is possible only when every deviation after is within its tolerance
    // (one exactly at the tolerance is within).
    bool AllWithinTolerance() const { return m_allWithin; }
    const std::string& Summary() const;

    // ticks: one per row, as the user left them. Fills repeat (when given)
    // with the target indices of the ticked rows and gives kRetry when there
    // is something to repeat (a ticked row, or a target that was never
    // accepted); otherwise kStay, and the dialog says "No positions to repeat!".
    Result Retry(const std::vector<bool>& ticks, std::vector<int32_t>* repeat) const;

    // The results of the accepted positions, in their order: what OK stores
    // and the report shows.
    DovanResultList AcceptedResults() const;
    // The report's proposed file name: "<camera>_Dovan_Report.htm".
    std::string ReportFileName() const;
    // Writes the HTML report to path; false when it cannot be written.
    [[nodiscard]] bool WriteReport(const std::string& path) const;

private:
    OxdResultsInput m_input;
    std::string m_date;
    std::array<std::string, 5> m_headerTexts;
    std::vector<OxdResultsGridRow> m_rows;
    bool m_allWithin = true;
};

inline constexpr const char* kOxdNoPositionsToRepeat = "No positions to repeat!";
