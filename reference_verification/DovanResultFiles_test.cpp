/*
 * Holds the text of the results file and the positions log to golden files, and checks what the
 * two writers do when they cannot write. A fixed time, two fixed records and three temperatures
 * feed them, so a change to these values must go with new golden text. Each test works in its own
 * TempFolder. The thread's error code and the numeric locale outlive a call, so the tests that
 * touch them reset or restore them.
 */
#include "reference_verification/DovanResultFiles.h"

#include <clocale>
#include <filesystem>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"

namespace {

std::string TestData(const std::string& name)
{
    return ReadWholeFile(std::string(VORN_TESTDATA_DIR) + "/" + name);
}

// tm_year counts from 1900 and tm_mon from 0, so this is 14 December 2026, 09:05:07. The one-digit
// hour, minute and second show the zero padding: "14/12/2026 09:05" in the results file, "20261214
// 09:05:07" in the log.
std::tm FixedTime()
{
    std::tm time {};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 11;
    time.tm_mday = 14;
    time.tm_hour = 9;
    time.tm_min = 5;
    time.tm_sec = 7;
    return time;
}

// One record has positive deviations, the other negative. In the log the second becomes
// "D1,1499.900,-0.100,-0.020;", while its tolerance goes to the results file only.
DovanResultList TwoRecords()
{
    DovanResultList records(2);
    records[0].name.assign(1, 'Z');
    records[0].measuredDistance = 1500.12;
    records[0].deviationBefore = 0.12;
    records[0].deviationAfter = 0.015;
    records[0].tolerance = 0.105;
    records[1].name = "D1";
    records[1].measuredDistance = 1499.9;
    records[1].deviationBefore = -0.1;
    records[1].deviationAfter = -0.02;
    records[1].tolerance = 0.1275;
    return records;
}

const double kTemperatures[3] = {20.5, 21.0, 19.75};

TEST(DovanResultFiles, ResultsFileMatchesGoldenAndReadsBack)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_Results.xml";
    ASSERT_TRUE(WriteResultsFile(path, "Z-compensation", TwoRecords(), kTemperatures, FixedTime()));
    EXPECT_EQ(ReadWholeFile(path), TestData("Dovan_Results.xml"));

    // Vorn keeps the file under the camera's name and reads it so.
    std::filesystem::rename(path, folder / "Z3Q-1234_DovanResults.xml");
    DovanResultList read;
    std::string date;
    double temperatures[3] = {};
    ASSERT_TRUE(ReadDovanResults(folder.Path(), "Z3Q-1234", read, date, temperatures));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].name, "D1");
    // -0.02 has no exact binary form, so equality holds only when the file's text leads back to
    // the same double.
    EXPECT_EQ(read[1].deviationAfter, -0.02);
    EXPECT_EQ(temperatures[2], 19.75);
}

TEST(DovanResultFiles, ResultsFileReplacesOlderOneWhole)
{
    TempFolder folder;
    const std::string path = folder / "Dovan_Results.xml";
    // The old content is not XML, so any of it left behind would break the match below.
    WriteWholeFile(path, std::string(5000, 'x'));
    ASSERT_TRUE(WriteResultsFile(path, "Z-compensation", TwoRecords(), kTemperatures, FixedTime()));
    EXPECT_EQ(ReadWholeFile(path), TestData("Dovan_Results.xml"));
}

TEST(DovanResultFiles, ResultsFileFailureKeepsOldFile)
{
    TempFolder folder;
    const std::string path = folder / "missing-folder/Dovan_Results.xml";
    EXPECT_FALSE(WriteResultsFile(path, "Z-compensation", TwoRecords(), kTemperatures, FixedTime()));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DovanResultFiles, LogKeepsEarlierRunsUnderOneHeader)
{
    TempFolder folder;
    const std::string path = folder / "DovanPositions.log";
    ASSERT_TRUE(WritePositionsLog(path, "Z-compensation", TwoRecords(), FixedTime()));
    // Two runs of two positions make seven lines: one header, then three per run.
    ASSERT_TRUE(WritePositionsLog(path, "Z-compensation", TwoRecords(), FixedTime()));
    EXPECT_EQ(ReadWholeFile(path), TestData("DovanPositions.log"));
}

// A log that cannot be written is refused with its reason in the calling
// thread's error tree: what stands in the log's place, or the system's words.
TEST(DovanResultFiles, LogRefusesLinkAndFolderAndSaysWhy)
{
    struct Case {
        const char* name;
        const char* log;   // below the folder
        int code;
        std::string reason;
    };
    const Case cases[] = {
        {"Link", "link.log", 1904, "is not a regular file"},
        {"Folder", "folder.log", 1904, "is not a regular file"},
        {"MissingFolder", "missing/DovanPositions.log", 1907, "$reason=\"No such file or directory\""},
    };
    TempFolder folder;
    const std::string target = folder / "elsewhere.txt";
    WriteWholeFile(target, "kept");
    // The link leads to an ordinary file, so only a check of the link itself can refuse it.
    std::filesystem::create_symlink(target, folder / "link.log");
    std::filesystem::create_directory(folder / "folder.log");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Clears the code of the case before, so the one read below comes from this call.
        GetThreadErrorHandler()->SetRootError(0, {});
        EXPECT_FALSE(WritePositionsLog(folder / test.log, "Undefined", TwoRecords(), FixedTime()));
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), test.code);
        const std::string tree = GetThreadErrorHandler()->EncodeToString();
        EXPECT_NE(tree.find(folder / test.log), std::string::npos) << tree;
        EXPECT_NE(tree.find(test.reason), std::string::npos) << tree;
    }
    EXPECT_EQ(ReadWholeFile(target), "kept");
}

TEST(DovanResultFiles, FilesIgnoreTheDecimalCommaLocale)
{
    // Copied, because a later setlocale call may overwrite the string returned here.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no decimal-comma locale";
    TempFolder folder;
    // With a decimal comma 1500.120 would become 1500,120 and blend with the log's separators. The
    // outcomes are only stored here: a failing ASSERT leaves the test at once, and the comma
    // locale would stay set for later tests.
    const bool results = WriteResultsFile(folder / "Dovan_Results.xml", "Z-compensation", TwoRecords(), kTemperatures,
                                          FixedTime());
    const bool log = WritePositionsLog(folder / "DovanPositions.log", "Z-compensation", TwoRecords(), FixedTime()) &&
                     WritePositionsLog(folder / "DovanPositions.log", "Z-compensation", TwoRecords(), FixedTime());
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(results && log);
    EXPECT_EQ(ReadWholeFile(folder / "Dovan_Results.xml"), TestData("Dovan_Results.xml"));
    EXPECT_EQ(ReadWholeFile(folder / "DovanPositions.log"), TestData("DovanPositions.log"));
}

}  // namespace
