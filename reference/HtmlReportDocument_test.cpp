/*
 * Checks ToHtml on a report with one row, first as a whole against a stored page and then only its
 * table under different column masks. The cases start from OneRowReport, so they differ just in
 * the mask and in whether the row is kept.
 */
#include "reference/HtmlReportDocument.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string ReadGolden(const char* name)
{
    // A file that cannot be opened gives an empty text, so the comparison fails instead of passing
    // unnoticed.
    std::ifstream file(std::string(VORN_TESTDATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

HtmlReportDocument OneRowReport()
{
    HtmlReportDocument report;
    report.title = "Bar check";
    report.bar = "1500.000";
    report.orientation = "horizontal, handle up";
    report.resultsText = "Checked & passed";
    // The flags are set by hand to agree with the texts: 0.020 lies within 0.100 and -0.150 does
    // not, so only the last cell is marked.
    report.rows.push_back({{"A", "0.100", "500.000", "500.020", "0.020", "-0.150"}, true, false});
    return report;
}

TEST(HtmlReportDocument, MatchesGoldenReportWithoutDateAndTemperatures)
{
    EXPECT_EQ(OneRowReport().ToHtml(), ReadGolden("HtmlReportDocument.html"));
}

TEST(HtmlReportDocument, ColumnMaskAndRowsChooseTheTable)
{
    struct MaskCase {
        const char* name;
        unsigned mask;
        bool withRow;
        std::string table;   // from "<table" to "</table>\n", or "" for none
    };
    const std::string open = "\t\t<table class=\"tbl\" cellspacing=\"0\" cellpadding=\"5\">\n";
    // 0x21 is bits 0 and 5, position and deviation after; 0x12 is bits 1 and 4, tolerance and
    // deviation before. 0xC0 sets only bits 6 and 7, which belong to no column.
    const MaskCase cases[] = {
        {"NoColumn", 0u, true, ""},
        {"PositionAndDeviationAfter", 0x21u, true,
         open + "\t\t\t<tr class=\"column\">\n\t\t\t\t<td>Position</td>\n\t\t\t\t<td>Deviation<br>after (mm)</td>\n"
                "\t\t\t</tr>\n\t\t\t<tr>\n\t\t\t\t<td>A</td>\n\t\t\t\t<td class=\"error\">-0.150</td>\n\t\t\t</tr>\n"
                "\t\t</table>\n"},
        {"ToleranceAndDeviationBefore", 0x12u, true,
         open + "\t\t\t<tr class=\"column\">\n\t\t\t\t<td>Tolerance<br>(mm)</td>\n"
                "\t\t\t\t<td>Deviation<br>before (mm)</td>\n\t\t\t</tr>\n\t\t\t<tr>\n\t\t\t\t<td>0.100</td>\n"
                "\t\t\t\t<td>0.020</td>\n\t\t\t</tr>\n\t\t</table>\n"},
        {"BitsAboveSixIgnored", 0xC0u, true, ""},
        {"NoRow", HtmlReportDocument::kAllColumns, false, ""},
    };
    for (const MaskCase& mask : cases) {
        SCOPED_TRACE(mask.name);
        HtmlReportDocument report = OneRowReport();
        report.columnMask = mask.mask;
        if (!mask.withRow) report.rows.clear();
        const std::string html = report.ToHtml();
        const size_t begin = html.find("\t\t<table");
        const size_t end = html.find("</table>\n");
        // The 9 is the length of the closing tag with its line feed, so the slice includes both.
        const std::string table = begin == std::string::npos || end == std::string::npos
                                      ? std::string()
                                      : html.substr(begin, end + 9 - begin);
        EXPECT_EQ(table, mask.table);
    }
}

}  // namespace
