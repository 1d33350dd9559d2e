/*
 * Checks the results table without its dialog, from the header texts to the written report. Two
 * helpers build the input: one makes a row from its numbers, the other wraps rows with fixed
 * serials, temperatures, date and default colours. Separate tests then cover the header, the
 * colouring and ticks, the rounding, the retry decision and the report. The report test writes
 * into a temporary folder and inspects the bytes read back.
 */
#include "app/shell/OxdResultsTable.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "settings/Oxd_Settings.h"

namespace {

OxdResultsRow Entry(const char* name, double tolerance, double before, double after, int target)
{
    OxdResultsRow entry;
    entry.result.name = name;
    entry.result.tolerance = tolerance;
    entry.result.deviationBefore = before;
    entry.result.deviationAfter = after;
    entry.targetIndex = target;
    return entry;
}

// targetCount 0: as many targets as rows (all accepted).
OxdResultsTable MakeTable(std::vector<OxdResultsRow> rows, int orientation = 0, size_t targetCount = 0)
{
    OxdResultsInput input;
    // Has to come before the next line, which moves the rows away and would leave a size of 0 to
    // count.
    input.targetCount = targetCount == 0 ? rows.size() : targetCount;
    input.rows = std::move(rows);
    input.temperatures[0] = 21.5;
    input.temperatures[1] = 22.126;
    input.temperatures[2] = -3.0;
    input.orientation = orientation;
    input.colours = Oxd_ResultGUISettings::GetDefault();
    input.cameraSerial = "C1234";
    input.barSerial = "B77";
    return OxdResultsTable(std::move(input), "March 02, 2026 09:15");
}

// The expected colours have to match what Oxd_ResultGUISettings::GetDefault() gives, because
// MakeTable uses those defaults.
constexpr StatusColour kDefaultIn{0, 120, 0};
constexpr StatusColour kDefaultOut{200, 0, 0};

TEST(OxdResultsTable, AppendsValuesToTheHeaderLabels)
{
    // Orientations 4 and -1 lie just outside the known range on either side and must leave the
    // bare label.
    const struct {
        int orientation;
        const char* text;
    } cases[] = {{0, "Orientation: horizontal, handle up"},
                 {1, "Orientation: vertical, handle right"},
                 {3, "Orientation: vertical, handle left"},
                 {4, "Orientation: "},
                 {-1, "Orientation: "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const OxdResultsTable table = MakeTable({}, c.orientation);
        EXPECT_EQ(table.HeaderTexts()[0], "Camera: C1234");
        EXPECT_EQ(table.HeaderTexts()[1], "Dovan bar: B77");
        EXPECT_EQ(table.HeaderTexts()[2], "Date: March 02, 2026 09:15");
        // 22.126 rounds to 22.13, and the whole number -3 still gets its two decimals.
        EXPECT_EQ(table.HeaderTexts()[3], "Temperatures: 21.50,22.13,-3.00C");
        EXPECT_EQ(table.HeaderTexts()[4], c.text);
    }
}

struct RowsCase {
    const char* name;
    std::vector<OxdResultsRow> entries;
    bool allWithin;
    std::vector<bool> ticked;
    std::vector<StatusColour> before, after;
};

class OxdResultsRowsTest : public testing::TestWithParam<RowsCase> {};

TEST_P(OxdResultsRowsTest, ColoursAndTicksByTolerance)
{
    const RowsCase& c = GetParam();
    const OxdResultsTable table = MakeTable(c.entries);
    EXPECT_EQ(table.AllWithinTolerance(), c.allWithin);
    EXPECT_EQ(table.Summary(), c.allWithin ? "All results are within tolerance"
                                           : "Some results are out of tolerance. Please redo the procedure.");
    // Ends the test on a wrong row count, since the loop below indexes the rows by the size of the
    // expected list.
    ASSERT_EQ(table.Rows().size(), c.ticked.size());
    for (size_t i = 0; i < c.ticked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.Rows()[i].ticked, c.ticked[i]);
        EXPECT_EQ(table.Rows()[i].beforeColour, c.before[i]);
        EXPECT_EQ(table.Rows()[i].afterColour, c.after[i]);
    }
}

// D1 in AllWithin sits exactly at its tolerance of 0.1 and still counts as within.
// BeforeBeyondKeepsOk has -0.5 before the correction, which only colours that cell. In AfterBeyond
// one row at -0.1001 is enough to turn the verdict, while its neighbour stays unticked.
// NegativeWithin shows that the sign does not matter.
INSTANTIATE_TEST_SUITE_P(
    Deviations, OxdResultsRowsTest,
    testing::Values(
        RowsCase{"AllWithin", {Entry("X1", 0.1, 0.05, -0.02, 0), Entry("D1", 0.1, 0.0, 0.1, 1)},
                 true, {false, false}, {kDefaultIn, kDefaultIn}, {kDefaultIn, kDefaultIn}},
        RowsCase{"BeforeBeyondKeepsOk", {Entry("X1", 0.1, -0.5, 0.02, 0)}, true, {false}, {kDefaultOut},
                 {kDefaultIn}},
        RowsCase{"AfterBeyond", {Entry("X1", 0.1, 0.0, 0.02, 0), Entry("Z2", 0.1, 0.0, -0.1001, 5)},
                 false, {false, true}, {kDefaultIn, kDefaultIn}, {kDefaultIn, kDefaultOut}},
        RowsCase{"NegativeWithin", {Entry("X2", 0.1, -0.1, -0.1, 1)}, true, {false}, {kDefaultIn}, {kDefaultIn}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OxdResultsTable, WritesThreeDecimals)
{
    // Covers padding (0.25 to 0.250), rounding towards zero (-0.0304 to -0.030) and rounding up
    // (1.23456 to 1.235).
    const OxdResultsTable table = MakeTable({Entry("X1 left", 0.25, -0.0304, 1.23456, 3)});
    ASSERT_EQ(table.Rows().size(), 1u);
    EXPECT_EQ(table.Rows()[0].position, "X1 left");
    EXPECT_EQ(table.Rows()[0].tolerance, "0.250");
    EXPECT_EQ(table.Rows()[0].deviationBefore, "-0.030");
    EXPECT_EQ(table.Rows()[0].deviationAfter, "1.235");
}

TEST(OxdResultsTable, RetriesOnlyWhatThereIsToRepeat)
{
    // The target indices 4 and 7 differ from the row numbers 0 and 1, so a list filled with row
    // numbers would fail. X2 is beyond its tolerance, yet NothingTicked expects kStay: the ticks
    // passed in decide, not those the table proposed.
    const std::vector<OxdResultsRow> accepted = {Entry("X1", 0.1, 0, 0, 4), Entry("X2", 0.1, 0, 0.3, 7)};
    const std::vector<OxdResultsRow> oneAccepted = {Entry("X1", 0.1, 0, 0, 4)};
    // Ticks are looked at only when a list is given, which is why TicksWithoutList stays. A
    // missing target counts either way: one row against two targets gives kRetry with and without
    // a list, and the list stays empty.
    const struct {
        const char* name;
        std::vector<OxdResultsRow> entries;
        size_t targets;
        std::vector<bool> ticks;
        bool withList;
        OxdResultsTable::Result result;
        std::vector<int32_t> repeat;
    } cases[] = {
        {"NothingTicked", accepted, 2, {false, false}, true, OxdResultsTable::kStay, {}},
        {"SecondTicked", accepted, 2, {false, true}, true, OxdResultsTable::kRetry, {7}},
        {"BothTicked", accepted, 2, {true, true}, true, OxdResultsTable::kRetry, {4, 7}},
        {"TicksWithoutList", accepted, 2, {true, true}, false, OxdResultsTable::kStay, {}},
        {"UnacceptedTarget", oneAccepted, 2, {false}, true, OxdResultsTable::kRetry, {}},
        {"UnacceptedWithoutList", oneAccepted, 2, {false}, false, OxdResultsTable::kRetry, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OxdResultsTable table = MakeTable(c.entries, 0, c.targets);
        // Starts with a stale entry to show that Retry clears the list even when it adds nothing.
        std::vector<int32_t> repeat = {99};
        EXPECT_EQ(table.Retry(c.ticks, c.withList ? &repeat : nullptr), c.result);
        if (c.withList) {
            EXPECT_EQ(repeat, c.repeat);
        }
    }
}

TEST(OxdResultsTable, ReportsTheAcceptedPositions)
{
    TempFolder folder;
    // Three targets but two accepted rows: the report is written all the same, from the accepted
    // ones.
    const OxdResultsTable table = MakeTable({Entry("X1", 0.1, 0, 0, 0), Entry("Z2", 0.1, 0, 0, 2)}, 0, 3);
    EXPECT_EQ(table.ReportFileName(), "C1234_Dovan_Report.htm");
    const DovanResultList results = table.AcceptedResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].name, "X1");
    EXPECT_EQ(results[1].name, "Z2");
    ASSERT_TRUE(table.WriteReport(folder / table.ReportFileName()));
    const std::string report = ReadWholeFile(folder / table.ReportFileName());
    EXPECT_NE(report.find("C1234"), std::string::npos);
    EXPECT_NE(report.find("Z2"), std::string::npos);
    // The degree signs stay single Windows-1252 bytes, and the document says
    // which character set it is in.
    const std::string head = "<html>\n\t<head>\n\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; "
                             "charset=windows-1252\">\n\t\t<style type=\"text/css\">\n";
    // Compared from the first byte, so nothing may precede the html tag.
    EXPECT_EQ(report.substr(0, head.size()), head);
    // The literal is split after \xB0 because C is a hex digit too and would otherwise be read as
    // part of the escape.
    EXPECT_NE(report.find("Temperatures: 21.50\xB0" "C , 22.13\xB0" "C , -3.00\xB0" "C<br>"), std::string::npos);
    // The folder "missing" does not exist, and writing a report does not create it.
    EXPECT_FALSE(table.WriteReport(folder / "missing/report.htm"));
}

}  // namespace
