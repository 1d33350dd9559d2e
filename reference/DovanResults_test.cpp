/*
 * Checks the result files and the HTML report of the Dovan check on real files in a temporary
 * folder. Automatic results are written by WriteAutoDovanResults and read back by
 * ReadAutoDovanResults; manual results have no writer here, so the test spells out their XML. A
 * camera can have one file of each kind, and several tests settle when the automatic file may
 * replace the manual one and when both must be left alone.
 */
#include "reference/DovanResults.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "reference/ReferenceRegistration.h"

namespace {

class DovanResultsTest : public testing::Test {
protected:
    void SetUp() override { RegisterReferenceLibrary(); }
    static void WriteText(const std::string& path, const std::string& text)
    {
        // The unnamed stream closes at the end of this statement, so the text is on disk when the
        // caller goes on. Binary mode keeps line ends as given.
        std::ofstream(path, std::ios::binary) << text;
    }
    TempFolder folder;
};

DovanResultList TwoPositions()
{
    DovanResultList results(2);
    results[0] = {"P1", 1500.05, 0.05, -0.01, 7, 0.05, true, true, 1500.0};
    results[1] = {"P<2>", 999.9, -0.1, 0.02, 8, 0.05, false, false, 1000.0};
    return results;
}

TEST_F(DovanResultsTest, AutomaticFileRoundTripsAndReplacesManualFile)
{
    WriteText(folder / "Cam1_DovanResults.xml", "old manual results");
    const double temperatures[3] = {20.5, 21.25, -3.0};
    ASSERT_TRUE(WriteAutoDovanResults(folder.Path(), "Cam1", 2, TwoPositions(), temperatures));
    EXPECT_FALSE(RegularFileExists(folder / "Cam1_DovanResults.xml"));

    int orientation = -1;
    DovanResultList results;
    std::string date;
    double read[3] = {};
    ASSERT_TRUE(ReadAutoDovanResults(folder.Path(), "Cam1", orientation, results, date, read));
    EXPECT_EQ(orientation, 2);
    // The length is settled first because substr throws when its start lies past the end. Only the
    // separators at 2, 5, 10 and 13 are compared, as the digits come from the time of writing.
    ASSERT_EQ(date.size(), 16u) << date;   // "%d/%m/%Y %H:%M"
    EXPECT_EQ(date.substr(2, 1) + date.substr(5, 1) + date.substr(10, 1) + date.substr(13, 1), "// :") << date;
    // Doubles are compared exactly, so the file must carry enough digits to bring back the same
    // value.
    EXPECT_EQ(read[0], 20.5);
    EXPECT_EQ(read[1], 21.25);
    EXPECT_EQ(read[2], -3.0);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].name, "P<2>");
    EXPECT_EQ(results[1].measuredDistance, 999.9);
    EXPECT_EQ(results[1].deviationBefore, -0.1);
    EXPECT_EQ(results[1].deviationAfter, 0.02);
    EXPECT_EQ(results[1].tolerance, 0.05);
    EXPECT_EQ(results[1].nominalDistance, 1000.0);
}

TEST_F(DovanResultsTest, ReadsHandMadeManualFile)
{
    // A manual file holds a text in ref 2 where an automatic one holds the orientation number. Ref
    // 6 is the count of positions, and each position takes a name and four numbers: measured
    // distance, deviation before, deviation after and tolerance.
    WriteText(folder / "Cam2_DovanResults.xml",
              "<ZArchiveXML version=\"2.0\">\r\n"
              "<TEXT ref=\"1\">01/02/2026 09:30</TEXT>\r\n"
              "<TEXT ref=\"2\">Dovan 2.4</TEXT>\r\n"
              "<DOUBLE ref=\"3\">19.5</DOUBLE>\r\n"
              "<DOUBLE ref=\"4\">20</DOUBLE>\r\n"
              "<DOUBLE ref=\"5\">20.5</DOUBLE>\r\n"
              "<INT ref=\"6\">1</INT>\r\n"
              "<TEXT ref=\"7\">Diagonal</TEXT>\r\n"
              "<DOUBLE ref=\"8\">1499.98</DOUBLE>\r\n"
              "<DOUBLE ref=\"9\">-0.02</DOUBLE>\r\n"
              "<DOUBLE ref=\"10\">0.004</DOUBLE>\r\n"
              "<DOUBLE ref=\"11\">0.09</DOUBLE>\r\n"
              "</ZArchiveXML>\r\n");
    DovanResultList results;
    std::string date;
    double temperatures[3] = {};
    ASSERT_TRUE(ReadDovanResults(folder.Path(), "Cam2", results, date, temperatures));
    EXPECT_EQ(date, "01/02/2026 09:30");
    EXPECT_EQ(temperatures[0], 19.5);
    EXPECT_EQ(temperatures[2], 20.5);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].name, "Diagonal");
    EXPECT_EQ(results[0].measuredDistance, 1499.98);
    EXPECT_EQ(results[0].deviationBefore, -0.02);
    EXPECT_EQ(results[0].deviationAfter, 0.004);
    EXPECT_EQ(results[0].tolerance, 0.09);
    // The manual file stores no nominal distance, and the reader leaves it at 0.0 instead of
    // deriving 1499.98 + 0.02 = 1500.
    EXPECT_EQ(results[0].nominalDistance, 0.0);
}

TEST_F(DovanResultsTest, ZeroPositionsReadAsEmptyList)
{
    const double temperatures[3] = {1.0, 2.0, 3.0};
    ASSERT_TRUE(WriteAutoDovanResults(folder.Path(), "Cam3", 3, {}, temperatures));
    int orientation = 0;
    // Starting with four entries shows that a count of 0 empties the list and does not just add
    // nothing to it.
    DovanResultList results(4);
    std::string date;
    double read[3] = {};
    ASSERT_TRUE(ReadAutoDovanResults(folder.Path(), "Cam3", orientation, results, date, read));
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(orientation, 3);
    EXPECT_EQ(read[1], 2.0);
}

TEST_F(DovanResultsTest, ReaderRefusesFilesThatDoNotHoldWholeResult)
{
    // A valid start for the four cases about counts and positions. A reader that stored values as
    // it went would already have changed the outputs before it met the fault.
    const std::string header = "<ZArchiveXML version=\"2.0\">\r\n<TEXT ref=\"1\">d</TEXT>\r\n<INT ref=\"2\">0</INT>\r\n"
                               "<DOUBLE ref=\"3\">1</DOUBLE>\r\n<DOUBLE ref=\"4\">2</DOUBLE>\r\n"
                               "<DOUBLE ref=\"5\">3</DOUBLE>\r\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // The count 2000000000 still fits a 32-bit int, so it is refused because no positions follow,
    // not because it overflows. PositionCut announces one position but stops after its name and
    // first number. An empty text means that no file is written.
    const Case cases[] = {
        {"Missing", ""},
        {"NotXml", "<ZArchiveXML version=\"2.0\">\r\n<TEXT"},
        {"CountBeyondFile", header + "<INT ref=\"6\">2000000000</INT>\r\n</ZArchiveXML>\r\n"},
        {"NegativeCount", header + "<INT ref=\"6\">-1</INT>\r\n</ZArchiveXML>\r\n"},
        {"NoCount", header + "</ZArchiveXML>\r\n"},
        {"PositionCut", header + "<INT ref=\"6\">1</INT>\r\n<TEXT ref=\"7\">P</TEXT>\r\n"
                                 "<DOUBLE ref=\"8\">1</DOUBLE>\r\n</ZArchiveXML>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "Cam4_ADovanResults.xml";
        std::filesystem::remove(path);
        if (!c.text.empty()) WriteText(path, c.text);
        int orientation = 9;
        DovanResultList results(1);
        std::string date = "kept";
        double temperatures[3] = {5.0, 5.0, 5.0};
        EXPECT_FALSE(ReadAutoDovanResults(folder.Path(), "Cam4", orientation, results, date, temperatures));
        EXPECT_EQ(orientation, 9);
        EXPECT_EQ(results.size(), 1u);
        EXPECT_EQ(date, "kept");
        EXPECT_EQ(temperatures[0], 5.0);
    }
}

TEST_F(DovanResultsTest, FailedWriteKeepsPreviousResults)
{
    WriteText(folder / "Cam5_DovanResults.xml", "manual");
    // A folder where the file should go makes the final rename fail.
    std::filesystem::create_directory(folder / "Cam5_ADovanResults.xml");
    const double temperatures[3] = {20.0, 20.0, 20.0};
    EXPECT_FALSE(WriteAutoDovanResults(folder.Path(), "Cam5", 0, TwoPositions(), temperatures));
    // The manual file may go only once the automatic one is in place; deleting it first would
    // leave this camera without results.
    EXPECT_EQ(ReadWholeFile(folder / "Cam5_DovanResults.xml"), "manual");
}

TEST_F(DovanResultsTest, EmptyCameraNameTouchesNothing)
{
    // An empty camera name in front of the fixed ending gives exactly this file name, so a missing
    // check for it would show here.
    WriteText(folder / "_DovanResults.xml", "x");
    const double temperatures[3] = {20.0, 20.0, 20.0};
    EXPECT_FALSE(WriteAutoDovanResults(folder.Path(), "", 0, TwoPositions(), temperatures));
    EXPECT_EQ(DeleteDovanResultFiles(folder.Path(), ""), 0);
    EXPECT_TRUE(RegularFileExists(folder / "_DovanResults.xml"));
    DovanResultList results;
    std::string date;
    double read[3];
    EXPECT_FALSE(ReadDovanResults(folder.Path(), "", results, date, read));
}

// The system reads a path only up to a zero byte; such a name must delete nothing.
TEST_F(DovanResultsTest, NameWithZeroByteDeletesNothing)
{
    // These files are what a path cut at its zero byte would name: w/keep in the first case, and
    // w/C1 in the other two, where the ending behind the byte falls away.
    std::filesystem::create_directory(folder / "w");
    WriteText(folder / "w/keep", "kept");
    WriteText(folder / "w/C1", "kept");
    WriteText(folder / "w/C1_DovanResults.xml", "kept");
    // The camera names are built with a length, since a string made from the bare literal would
    // stop at the zero byte and become the valid name C1.
    const struct {
        const char* name;
        std::string folder, camera;
    } cases[] = {
        {"FolderEndsInZero", std::string(folder / "w/keep") + std::string(1, '\0'), "C1"},
        {"CameraEndsInZero", folder / "w", std::string("C1\0", 3)},
        {"ZeroInsideCamera", folder / "w", std::string("C1\0x", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With an earlier error planted, RootCode shows that the refusal sets its own root error.
        GetThreadErrorHandler()->SetRootError(1, "earlier error");
        EXPECT_EQ(DeleteDovanResultFiles(c.folder, c.camera), ZFILEHANDLER_PATH_ZEROBYTE);
        EXPECT_EQ(RootCode(), ZFILEHANDLER_PATH_ZEROBYTE);
        EXPECT_EQ(ReadWholeFile(folder / "w/keep"), "kept");
        EXPECT_EQ(ReadWholeFile(folder / "w/C1"), "kept");
        EXPECT_EQ(ReadWholeFile(folder / "w/C1_DovanResults.xml"), "kept");
    }
    // The same folder and camera without the byte do delete the file, so the byte alone caused the
    // refusals.
    EXPECT_EQ(DeleteDovanResultFiles(folder / "w", "C1"), 0);
    EXPECT_FALSE(RegularFileExists(folder / "w/C1_DovanResults.xml"));
}

TEST(GetCameraOrientationText, NamesTheFourOrientations)
{
    // Indices outside 0 to 3 give an empty text, and the starting "x" shows that old content is
    // cleared.
    const char* expected[] = {"horizontal, handle up", "vertical, handle right", "horizontal, handle down",
                              "vertical, handle left", "", ""};
    const int indices[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; ++i) {
        std::string text = "x";
        GetCameraOrientationText(indices[i], text);
        EXPECT_EQ(text, expected[i]) << indices[i];
    }
}

TEST(WriteDovanReport, MatchesGoldenReportWithEscapedTexts)
{
    TempFolder folder;
    const double temperatures[3] = {20.0, 21.5, 19.25};
    // The date is an argument, not read from the clock, so the report can match a stored file byte
    // for byte. The title alone holds all four characters that need escaping.
    ASSERT_TRUE(WriteDovanReport(folder / "report.html", "Cam <1> & \"A\"", 1, "ZB<7>", TwoPositions(),
                                 "13/12/2026 10:05", temperatures, true));
    EXPECT_EQ(ReadWholeFile(folder / "report.html"), ReadWholeFile(VORN_TESTDATA_DIR "/DovanReport.html"));
}

TEST(WriteDovanReport, LeavesOutLinesWithoutValue)
{
    TempFolder folder;
    // Index 4 has no orientation text, so that line drops out like the empty date and the null
    // temperatures.
    ASSERT_TRUE(WriteDovanReport(folder / "r.html", "T", 4, "1500.000", {}, "", nullptr, false));
    const std::string html = ReadWholeFile(folder / "r.html");
    EXPECT_EQ(html.find("Date: "), std::string::npos);
    EXPECT_EQ(html.find("Temperatures: "), std::string::npos);
    EXPECT_EQ(html.find("Camera orientation: "), std::string::npos);
    EXPECT_EQ(html.find("<table"), std::string::npos);
    // Two of the four tabs end the bar line and two begin the heading, with nothing in between
    // once the orientation is left out.
    EXPECT_NE(html.find("Dovan bar nominal length: 1500.000<br>\n\t\t\t\t<h2>Results</h2>"), std::string::npos);
    EXPECT_FALSE(WriteDovanReport(folder / "missing/r.html", "T", 0, "", {}, "", nullptr, false));
}

}  // namespace
