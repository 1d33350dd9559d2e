/*
 * Turns a filled HtmlReportDocument into the text of one HTML page by appending its pieces in page
 * order: styles, title, header lines, result text and, where there is something to show, the
 * table. Texts from the caller pass through EscapeHtml on their way in, while the constants here
 * hold markup and are appended as they stand. ToHtml changes nothing in the document, so it can be
 * called again after a field is changed.
 */
#include "reference/HtmlReportDocument.h"

namespace {

// Works on one input character at a time and never rereads its output, so the & of a new entity is
// not escaped again: "<" gives "&lt;", while an input "&lt;" gives "&amp;lt;". Bytes above ASCII
// pass unchanged.
std::string EscapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

constexpr const char* kStyleLines[] = {
    "h1 {font-family:Arial; font-weight:bold; font-size:11pt; text-align:center; line-height:18pt;}",
    "h2 {font-family:Arial; font-weight:bold; font-size:11pt; line-height:18pt;}",
    "body {font-family:Arial; font-weight:normal; font-size:11pt; line-height:18pt;}",
    "table.tbl {border:thin; border-color:black; border-style:solid; border-width:1px; border-collapse:collapse;}",
    "table.tbl td {font-family:Arial; font-size:11pt; border-color:black; border-style:inset; border-width:1px;}",
    ".column {font-family:Arial; font-style:italic; font-size:11pt;}",
    ".error {font-family:Arial; font-weight:bold; font-size:11pt; color:red;}",
};

// Must keep the order of HtmlReportRow::cells and of the mask bits, as one column index serves all
// three.
constexpr const char* kColumnHeads[] = {
    "Position", "Tolerance<br>(mm)", "Nominal<br>distance (mm)", "Measured<br>distance (mm)",
    "Deviation<br>before (mm)", "Deviation<br>after (mm)",
};

constexpr size_t kDeviationBefore = 4;
constexpr size_t kDeviationAfter = 5;

// "<label><value><br>\n\t\t", or nothing for an empty value.
std::string HeaderLine(const char* label, const std::string& value)
{
    // Only the value is escaped, because a label may hold markup, such as the paragraph tag before
    // the date.
    return value.empty() ? std::string() : label + EscapeHtml(value) + "<br>\n\t\t";
}

}  // namespace

std::string HtmlReportDocument::ToHtml() const
{
    // The texts keep the single bytes of Windows-1252 (the degree sign of
    // the temperatures is 0xB0): the document says so, or a browser that
    // assumes UTF-8 shows a replacement character in their place.
    std::string html =
        "<html>\n\t<head>\n\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\n"
        "\t\t<style type=\"text/css\">\n";
    for (const char* line : kStyleLines) {
        html += "\t\t\t";
        html += line;
        html += "\n";
    }
    html += "\t\t</style>\n\t</head>\n\n\t<body>\n";
    html += "\t\t<h1>\n\t\t\tDovan report<br>\n\t\t\t" + EscapeHtml(title) + "\n\t\t</h1>\n\n";
    html += HeaderLine("\t\t<p>Date: ", date);
    html += HeaderLine("Temperatures: ", temperatures);
    html += HeaderLine(barIsSerialNumber ? "Dovan LED bar serial number: " : "Dovan bar nominal length: ", bar);
    if (!orientation.empty()) html += "Camera orientation: " + EscapeHtml(orientation) + "\n\n";
    html += "\t\t<h2>Results</h2>\n\n\t\t<p>" + EscapeHtml(resultsText) + "\n\n";
    // Higher bits are dropped before the test for zero, so a mask of 0xC0 gives no table instead
    // of one with empty rows.
    const unsigned shown = columnMask & kAllColumns;
    if (!rows.empty() && shown != 0) {
        html += "\t\t<table class=\"tbl\" cellspacing=\"0\" cellpadding=\"5\">\n\t\t\t<tr class=\"column\">\n";
        for (size_t column = 0; column < 6; ++column) {
            if (shown & (1u << column)) html += std::string("\t\t\t\t<td>") + kColumnHeads[column] + "</td>\n";
        }
        html += "\t\t\t</tr>\n";
        for (const HtmlReportRow& row : rows) {
            html += "\t\t\t<tr>\n";
            for (size_t column = 0; column < 6; ++column) {
                if (!(shown & (1u << column))) continue;
                // The cells are finished texts, so the red mark follows the row's two flags and no
                // number is compared here. Other columns are never marked.
                const bool error = (column == kDeviationBefore && !row.beforeInTolerance) ||
                                   (column == kDeviationAfter && !row.afterInTolerance);
                html += error ? "\t\t\t\t<td class=\"error\">" : "\t\t\t\t<td>";
                html += EscapeHtml(row.cells[column]) + "</td>\n";
            }
            html += "\t\t\t</tr>\n";
        }
        html += "\t\t</table>\n";
    }
    html += "\t</body>\n</html>";
    return html;
}
