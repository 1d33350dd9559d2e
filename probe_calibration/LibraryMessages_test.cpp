/*
 * Exercises the library's message stream, its message display and its error log against real files
 * in a temporary folder. Text written to GetErrorMessage() is handed on by ShowMessage or
 * FatalError, and LibraryCapture collects what was shown as pairs of title and text. An
 * ErrorLogSession has ERROR.LOG in place while it lives; after a normal run the file goes with it,
 * after FatalError it stays. The tests therefore keep the session in an inner block and look at
 * the folder once that block has ended.
 */
#include "probe_calibration/LibraryMessages.h"

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/testsupport/LibraryCapture.h"

namespace {

bool Exists(const std::string& path)
{
    // symlink_status looks at the link itself instead of its target, so a link under the log's
    // name counts as existing even when it points nowhere.
    return std::filesystem::exists(std::filesystem::symlink_status(path));
}

TEST(LibraryMessages, NormalRunLeavesNoErrorLog)
{
    TempFolder folder;
    {
        ErrorLogSession log(folder.Path());
        ASSERT_EQ(log.Status(), 0);
        EXPECT_TRUE(Exists(folder / "ERROR.LOG"));
    }
    EXPECT_FALSE(Exists(folder / "ERROR.LOG"));
}

// FatalError returns: the test goes on past the call.
TEST(LibraryMessages, FatalErrorLogsMessageAndRegisterAndReturns)
{
    TempFolder folder;
    LibraryCapture capture;
    {
        ErrorLogSession log(folder.Path());
        GetErrorMessage() << "Unexpected endloop" << '\n';
        EXPECT_EQ(FatalError(-1, "File I/O Error"), -1);
        // FatalError has closed the log while the session still lives, and the file outlasts the
        // session, so it can be read back below.
        EXPECT_FALSE(IsErrorLogOpen());
    }
    // ASSERT stops the test here when nothing was shown; shown[0] would otherwise index an empty
    // list.
    ASSERT_EQ(capture.shown.size(), 1u);
    EXPECT_EQ(capture.shown[0].first, "File I/O Error");
    EXPECT_EQ(capture.shown[0].second, "Unexpected endloop\n");
    EXPECT_EQ(RootCode(), PROBELIB_FATALERROR);

    std::istringstream log(ReadWholeFile(folder / "ERROR.LOG"));
    std::string line;
    std::getline(log, line);
    EXPECT_EQ(line, "Unexpected endloop");
    // The message brought its own newline, which ends the first line; the empty line after it sets
    // the file register apart.
    std::getline(log, line);
    EXPECT_EQ(line, "");
    std::getline(log, line);
    EXPECT_EQ(line, "FileRegister contains 7 file(s)");
    const char* const kFiles[] = {"    Errorhan      V1.2", "     Fitting     V1.2a", "    Inputdev      V1.1",
                                  "    Messageh     V1.0c", "    N3ddevic      V1.4", "       Probe     V1.1a",
                                  "     Trigger     V1.1b"};
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(std::getline(log, line));
        // Name and version are right-aligned in fields of 12 and 10 characters, hence the first
        // 22; the two fields after them, 16 and 10 wide, are checked by the line's length of 48
        // alone.
        EXPECT_EQ(line.substr(0, 22), file);
        EXPECT_EQ(line.size(), 12u + 10u + 16u + 10u);
    }
    EXPECT_FALSE(std::getline(log, line) && !line.empty());
}

// Ostrel's link thread and calibration thread both report: what one thread
// wrote is never shown by the other's message, nor lost by it.
TEST(LibraryMessages, EachThreadShowsItsOwnMessage)
{
    LibraryCapture capture;
    GetErrorMessage() << "from the window";
    std::thread calibration([] {
        GetErrorMessage() << "from the calibration";
        ShowMessage("Calibration");
    });
    // Joining before the second ShowMessage fixes the order of the two entries: the calibration's
    // comes first although the window's text was written first.
    calibration.join();
    ShowMessage("Window");
    ASSERT_EQ(capture.shown.size(), 2u);
    EXPECT_EQ(capture.shown[0], std::make_pair(std::string("Calibration"), std::string("from the calibration")));
    EXPECT_EQ(capture.shown[1], std::make_pair(std::string("Window"), std::string("from the window")));
}

TEST(LibraryMessages, ShowMessageEmptiesTheStream)
{
    LibraryCapture capture;
    GetErrorMessage() << "first";
    ShowMessage(GetDefaultTitle());
    GetErrorMessage() << "second";
    // Had the first ShowMessage left its text in the stream, this one would show "firstsecond".
    ShowMessage("Title");
    ASSERT_EQ(capture.shown.size(), 2u);
    EXPECT_EQ(capture.shown[0], std::make_pair(std::string("Application Error"), std::string("first")));
    EXPECT_EQ(capture.shown[1], std::make_pair(std::string("Title"), std::string("second")));
}

// A link planted under the log's name is neither followed nor removed.
TEST(LibraryMessages, ErrorLogRefusesALink)
{
    TempFolder folder;
    LibraryCapture capture;
    WriteWholeFile(folder / "other", "keep");
    ASSERT_EQ(::symlink((folder / "other").c_str(), (folder / "ERROR.LOG").c_str()), 0);
    {
        ErrorLogSession log(folder.Path());
        EXPECT_EQ(log.Status(), PROBELIB_ERRORLOG);
    }
    EXPECT_EQ(ReadWholeFile(folder / "other"), "keep");
    EXPECT_TRUE(Exists(folder / "ERROR.LOG"));
}

}  // namespace
