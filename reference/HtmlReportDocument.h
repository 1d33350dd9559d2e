#pragma once

// The HTML report of a reference check as a document: the header lines, the
// columns to show and the table rows, written out as one text by ToHtml. The
// report printer fills it from the check's results; the texts are plain and
// are escaped when written.
//
// A plain value; any thread.
//
//   HtmlReportDocument report;
//   report.title = "Camera 12";
//   report.rows.push_back({{"P1", "0.050", "1500.000", "1500.050", "0.050", "-0.010"}, true, true});
//   WriteFileAtomically(path, report.ToHtml());

#include <array>
#include <string>
#include <vector>

// One table row: position, tolerance, nominal distance, measured distance,
// deviation before and after compensation; a deviation cell out of tolerance
// is marked as an error.
struct HtmlReportRow {
    std::array<std::string, 6> cells;
    bool beforeInTolerance = true;
    bool afterInTolerance = true;
};

struct HtmlReportDocument {
    // Bit n shows table column n (0 position ... 5 deviation after). The
    // report shows all six; with no bit set it has no table.
    static constexpr unsigned kAllColumns = 0x3F;
    unsigned columnMask = kAllColumns;
    // The bar line names the bar's serial number when set, else its nominal
    // length.
    bool barIsSerialNumber = false;
    // The header lines; date, temperatures, bar and orientation are left out
    // when empty.
    std::string title;
    std::string date;
    std::string temperatures;
    std::string bar;
    std::string orientation;
    std::string resultsText;   // under "Results"
    std::vector<HtmlReportRow> rows;

    // The whole document, ending in "</html>" without a line feed.
    std::string ToHtml() const;
};
