/*
 * Checks the file routines against real files in a temporary folder, comparing results, exact
 * report texts and raised errors. LibraryCapture collects the reports and the questions asked, and
 * supplies the answer to them. Its report text builds up over a test, so one exact comparison also
 * shows that earlier calls printed nothing. The path tests run tables of cases that need no files.
 */
#include "probe_calibration/LibraryFiles.h"

#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "core/AtomicFileWriter.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/testsupport/LibraryCapture.h"

namespace {

TEST(LibraryFiles, OpenForWritingKeepsFileWhenUserDeclines)
{
    TempFolder folder;
    LibraryCapture capture;
    const std::string path = folder / "probe.txt";
    WriteWholeFile(path, "old");
    AtomicFileWriter writer;
    EXPECT_EQ(OpenForWriting(path, writer, 1, 1), 0);
    // Stops the test here if no question was asked, since the next lines index the first entry.
    ASSERT_EQ(capture.asked.size(), 1u);
    EXPECT_EQ(capture.asked[0].first, "File I/O");
    EXPECT_EQ(capture.asked[0].second, "Overwrite " + path);
    EXPECT_EQ(ReadWholeFile(path), "old");

    // The same writer can be used again because the declined call returned before opening it.
    capture.answer = true;
    ASSERT_EQ(OpenForWriting(path, writer, 1, 1), 1);
    ASSERT_EQ(CloseFile(path, writer, "new", 1), 1);
    EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST(LibraryFiles, OpenForReadingReportsMissingFile)
{
    TempFolder folder;
    LibraryCapture capture;
    // A recognisable value shows that a failed read leaves the caller's text alone.
    std::string text = "kept";
    EXPECT_EQ(OpenForReading(folder / "missing", text, 1), 0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(capture.Report(), "Error Opening " + (folder / "missing") + "\n");
    // Only some root error is required: for a name that is not empty, OpenForReading adds its own
    // code as a cascaded error and does not set the root itself.
    EXPECT_NE(RootCode(), 0);
}

TEST(LibraryFiles, FindInSearchPathTriesEachFolderInTurn)
{
    TempFolder folder;
    LibraryCapture capture;
    std::filesystem::create_directory(folder / "a");
    std::filesystem::create_directory(folder / "b");
    // Folder "a" stays empty, so the search must get past a miss before it finds the file in "b".
    WriteWholeFile(folder / "b/tip.txt", "x");
    std::string name = "tip.txt";
    ASSERT_EQ(FindInSearchPath(name, (folder / "a") + ";" + (folder / "b"), 1), 1);
    EXPECT_EQ(name, folder / "b/tip.txt");

    // An entry ending in "." loses the dot: "<folder>/b/." finds "<folder>/b/tip.txt".
    name = "tip.txt";
    ASSERT_EQ(FindInSearchPath(name, (folder / "b") + "/.", 1), 1);
    EXPECT_EQ(name, folder / "b/tip.txt");

    name = "none.txt";
    const std::string path = folder / "a";
    EXPECT_EQ(FindInSearchPath(name, path, 1), 0);
    EXPECT_EQ(name, "none.txt");
    // The exact match also proves that the two successful searches above printed nothing, although
    // they ran at level 1.
    EXPECT_EQ(capture.Report(), "File none.txt does not exist in\n search path [" + path + "]\n");
    EXPECT_EQ(RootCode(), PROBELIB_FILENOTFOUND);
}

TEST(LibraryFiles, FileExistsReportsWithLocation)
{
    TempFolder folder;
    LibraryCapture capture;
    EXPECT_EQ(FileExists("", 1), 0);
    EXPECT_EQ(capture.Report(), "");
    EXPECT_EQ(FileExists(folder / "missing", 1), 0);
    EXPECT_EQ(capture.Report(), (folder / "missing") + " does not exist\n");
    // An empty file still counts as existing.
    WriteWholeFile(folder / "here", "");
    EXPECT_EQ(FileExists(folder / "here", 1), 1);
    EXPECT_EQ(FileExists(folder.Path(), 0), 0);   // a folder is no file
}

// One path and its expected result; name only labels a failure through SCOPED_TRACE.
struct LocationCase {
    const char* name;
    const char* path;
    int explicitLocation;
};

TEST(LibraryFiles, HasExplicitLocation)
{
    // RootOnly and AbsolutePath mark the limit: a folder part of just "/" has length 1 and gives
    // 0, while "/data/" has length 6 and gives 1.
    const LocationCase kCases[] = {
        {"PlainName", "probe.txt", 0},        {"DriveLetter", "c:probe.txt", 1},
        {"AbsolutePath", "/data/probe.txt", 1}, {"BackslashRoot", "\\data\\probe.txt", 1},
        {"RelativeFolder", "data/probe.txt", 0}, {"DotFolder", "./probe.txt", 0},
        {"ParentFolder", "../probe.txt", 0},  {"RootOnly", "/probe.txt", 0},
    };
    for (const LocationCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasExplicitLocation(c.path), c.explicitLocation);
    }
}

// A null part means that the one from path is kept; expected is the joined result.
struct MakePathCase {
    const char* name;
    const char* path;
    const char* drive;
    const char* directory;
    const char* fileName;
    const char* extension;
    const char* expected;
};

TEST(LibraryFiles, MakePathReplacesTheGivenParts)
{
    // Folder gives "/calib" without a closing separator and Extension gives "prb" without its dot,
    // so both are added while joining. Unchanged replaces nothing, yet its backslash still becomes
    // "/".
    const MakePathCase kCases[] = {
        {"Unchanged", "data\\probe.txt", nullptr, nullptr, nullptr, nullptr, "data/probe.txt"},
        {"Extension", "data/probe.txt", nullptr, nullptr, nullptr, "prb", "data/probe.prb"},
        {"Folder", "data/probe.txt", nullptr, "/calib", nullptr, nullptr, "/calib/probe.txt"},
        {"Name", "c:/data/probe.txt", nullptr, nullptr, "tip", nullptr, "c:/data/tip.txt"},
        {"NoExtension", "probe", nullptr, nullptr, nullptr, ".txt", "probe.txt"},
    };
    for (const MakePathCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MakePath(c.path, c.drive, c.directory, c.fileName, c.extension), c.expected);
    }
}

TEST(LibraryFiles, CloseFileReportsWhereTheReadStopped)
{
    LibraryCapture capture;
    const std::string text = "PROBE(\n  StartStopTrigger = X\n";
    std::istringstream stream(text);
    stream.seekg(27);   // at the "X"
    // Setting failbit by hand stands for a parser that stopped at this position.
    stream.setstate(std::ios::failbit);
    EXPECT_EQ(CloseFile("probe.txt", text, stream, 1), 0);
    // The first line takes indexes 0 to 6, so the second begins at 7. Position 27 is then column
    // 20 counted from zero, printed as Col 21 with 20 spaces before the caret.
    EXPECT_EQ(capture.Report(), " in probe.txt at Ln 2,Col 21\n  StartStopTrigger = X\n                    ^\n");

    capture.ClearReport();
    std::istringstream ended(text);
    ended.seekg(0, std::ios::end);
    // Reading past the end sets eofbit, which selects the end-of-file report instead of a line and
    // column.
    ended.get();
    EXPECT_EQ(CloseFile("probe.txt", text, ended, 1), 0);
    EXPECT_EQ(capture.Report(), "\nUnexpected end of file in probe.txt");
}

}  // namespace
