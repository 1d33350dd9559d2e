#include "reference_verification/gui/DovanDialog.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <unistd.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/TextFit.h"
#include "core/ZErrorHandler.h"
#include "core/ZVersionInfo.h"
#include "core/testsupport/TempFolder.h"
#include "reference/CameraModel.h"
#include "reference/ZOstrelCommunication.h"
#include "reference_verification/DovanCommandLine.h"
#include "reference_verification/DovanProcedure.h"
#include "reference_verification/DovanResultFiles.h"
#include "reference_verification/DovanSettingsFile.h"
#include "reference_verification/ZCameraParamSettings.h"
#include "reference_verification/testsupport/BarSamples.h"
#include "reference_verification/testsupport/CameraParamsFile.h"

namespace {

const bool kDialogTestsRegistered = (RegisterReferenceVerificationLibrary(), true);

// An installation in a temporary folder: bin/ (the program folder),
// settings/ with the camera parameters, data/ and a camera's TPC file.
class DovanDialogTest : public testing::Test {
protected:
    DovanDialogTest()
    {
        TestApplication();
        for (const char* sub : {"bin", "settings", "data", "calib"}) std::filesystem::create_directory(folder / sub);
        WriteWholeFile(folder / "settings/ZCameraParams.xml", kEveryCameraParamsFile);
        FltMatrix model(3, 7);
        model(0, 6) = 0.5;
        EXPECT_TRUE(WriteTPCFile(folder / "calib/1234_left.tpc", model, 900.0, 0.1579));
    }

    DovanDialogOptions Options(const std::string& tpc = "../calib/1234_left.tpc")
    {
        DovanDialogOptions options;
        options.programFolder = folder / "bin";
        options.commandLine.tpcPath = tpc;
        options.commandLine.cameraSerial = 1234;
        options.channelBaseName.clear();   // no link: the test plays Vorn through the sink
        options.showMessage = [this](const QString& text) { messages.push_back(text.toStdString()); };
        return options;
    }

    static void MeasurePosition(DovanDialog& dialog, double dx, double dy, double dz, double length = 1500.0)
    {
        BarEndSample ends[2];
        BarEnds(dx, dy, dz, length, ends);
        for (const BarEndSample& end : ends) {
            for (int k = 0; k < 20; ++k) dialog.OnSample(end.temperatures, end.point, end.leds);
        }
        QApplication::processEvents();
    }

    // Z (the bar zLength long) and D1 measured, each accepted with Next.
    static void MeasureZAndD1(DovanDialog& dialog, double zLength)
    {
        MeasurePosition(dialog, 0, 0, 1, zLength);
        QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
        MeasurePosition(dialog, -1, 1, -1);
        QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
    }

    TempFolder folder;
    std::vector<std::string> messages;
};

TEST_F(DovanDialogTest, StartupFailuresAreShown)
{
    struct Failure {
        const char* name;
        std::string tpc;
        int serial;
        std::string message;
    };
    const Failure failures[] = {
        {"NoTpcOption", "", 1234, "Could not load the TPC file ."},
        {"MissingTpc", "../calib/9_left.tpc", 1234, "Could not load the TPC file ../calib/9_left.tpc."},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        messages.clear();
        DovanDialog dialog(Options(failure.tpc));
        EXPECT_FALSE(dialog.Initialise());
        EXPECT_EQ(messages, std::vector<std::string>{failure.message});
    }
}

TEST_F(DovanDialogTest, WholeVerificationWritesResultsAndCorrectedTpc)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    EXPECT_TRUE(std::filesystem::exists(folder / "settings/Dovan_settings.xml"));   // made with the defaults
    EXPECT_EQ(dialog.ResultsTable()->rowCount(), 9);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    const double directions[7][3] = {{0, 0, 1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}, {0, 1, 0}, {1, 0, 0}};
    for (const auto& direction : directions) {
        MeasurePosition(dialog, direction[0], direction[1], direction[2], direction[2] == 1.0 && direction[0] == 0 ? 1500.05 : 1500.0);
        ASSERT_TRUE(dialog.NextButton()->isVisibleTo(&dialog));
        if (direction[2] == 1.0 && direction[0] == 0) SaveScreenshot(dialog, "DovanDialogEvaluated");
        QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.NextButton()->isVisibleTo(&dialog));
    }
    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    SaveScreenshot(dialog, "DovanDialogResults");
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.empty()) << messages.front();

    DovanResultList results;
    std::string date;
    double temperatures[3] = {};
    std::filesystem::rename(folder / "data/Dovan_Results.xml", folder / "data/1234_DovanResults.xml");
    ASSERT_TRUE(ReadDovanResults(folder / "data", "1234", results, date, temperatures));
    ASSERT_EQ(results.size(), 7u);
    EXPECT_EQ(results[0].name, "Z");
    EXPECT_NEAR(results[0].deviationBefore, 0.05, 1e-9);
    EXPECT_EQ(temperatures[0], 21.5);
    FltMatrix model;
    double h = 0.0, tgAlfa0 = 0.0;
    ASSERT_TRUE(ReadTPCParameters(folder / "calib/1234_left.tpc", model, h, tgAlfa0));
    EXPECT_NE(dialog.Procedure().Corrections()[0], 0.0);
    EXPECT_NEAR(model(0, 6), 0.5 + dialog.Procedure().Corrections()[0], 1e-6);   // six digits in the file
}

TEST_F(DovanDialogTest, SecondOkAfterFailedTpcWriteAddsCorrectionOnce)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    MeasurePosition(dialog, 0, 0, 1, 1500.1);   // Z, too long: the "Z-compensation" corrects p0
    QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
    MeasurePosition(dialog, -1, 1, -1);
    QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);
    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    // A folder in the TPC file's place: the file cannot be replaced.
    const std::string tpc = folder / "calib/1234_left.tpc";
    const std::string original = ReadWholeFile(tpc);
    std::filesystem::remove(tpc);
    std::filesystem::create_directory(tpc);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(messages, std::vector<std::string>{"Could not save the TPC file ../calib/1234_left.tpc.\n\nError Codes: 1904"});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    std::filesystem::remove(tpc);
    WriteWholeFile(tpc, original);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    FltMatrix model;
    double h = 0.0, tgAlfa0 = 0.0;
    ASSERT_TRUE(ReadTPCParameters(tpc, model, h, tgAlfa0));
    const double p0 = dialog.Procedure().Corrections()[0];
    ASSERT_GT(std::fabs(p0), 5e-6);   // twice would be told from once
    EXPECT_NEAR(model(0, 6), 0.5 + p0, 1e-6);   // six digits in the file
}

// The boxes of a failure that left an error tree say why as Vorn's boxes
// do: the installation's message of the tree, its values filled in.
TEST_F(DovanDialogTest, FailureBoxesFillTheMessageOfTheErrorTree)
{
    WriteWholeFile(folder / "settings/VORN_errormap.cfg", "..\\settings\\Errormap.csv\r\n");
    WriteWholeFile(folder / "settings/Errormap.csv",
                   "1904;0;ZFileHandler Error \xA7\t ${filepath} is not a regular file. (ZFILEHANDLER_NOTREGULARFILE)\r\n"
                   "91702;0;DovanDlg::LoadCameraParameters() Error. \xA7 \t The camera parameters file ${FILE_PATH} "
                   "was not found \xA7\t (LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_FILENOTFOUND)\r\n"
                   "1907;0;The file ${filepath} cannot be written: ${reason}.\r\n");
    // The table as the program finds it beside its folder.
    ASSERT_TRUE(GetThreadErrorHandler()->LoadUserMessages(folder / "bin"));
    std::vector<std::string> shown;
    const auto takeBox = [&shown](const QObject* context) {
        QTimer::singleShot(0, context, [&shown] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                EXPECT_EQ(box->windowTitle(), "Dovan");
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
                shown.push_back(box->text().toStdString());
                SaveScreenshot(*box, "dovan-failure-box-" + std::to_string(shown.size()));
                box->accept();
            }
        });
    };

    // The TPC file cannot be replaced: a folder stands in its place, or a
    // file where the camera's folder was, below which no name can be made
    // whoever runs the program (the system's reason in its words).
    const std::string tpc = folder / "calib/1234_left.tpc";
    const auto makeTpc = [&] {
        std::filesystem::remove_all(folder / "calib");
        std::filesystem::create_directory(folder / "calib");
        ASSERT_TRUE(WriteTPCFile(tpc, FltMatrix(3, 7), 900.0, 0.1579));
    };
    const std::function<void()> tpcBlockers[] = {
        [&] {
            std::filesystem::remove(tpc);
            std::filesystem::create_directory(tpc);
        },
        [&] {
            std::filesystem::remove_all(folder / "calib");
            WriteWholeFile(folder / "calib", "");
        },
    };
    for (const std::function<void()>& blockTpc : tpcBlockers) {
        ASSERT_NO_FATAL_FAILURE(makeTpc());
        DovanDialogOptions options = Options();
        options.showMessage = nullptr;   // the program's own box
        DovanDialog dialog(options);
        ASSERT_TRUE(dialog.Initialise());
        dialog.show();
        MeasureZAndD1(dialog, 1500.1);
        ASSERT_TRUE(dialog.OkButton()->isEnabled());
        blockTpc();
        takeBox(&dialog);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // The positions log is asked for and a folder stands in its place: OK
    // writes the rest, and the log's box says why.
    ASSERT_NO_FATAL_FAILURE(makeTpc());
    const std::string log = folder / "data/DovanPositions.log";
    {
        DovanSettings settings;
        ASSERT_TRUE(LoadDovanSettings(folder / "settings/Dovan_settings.xml", settings));
        settings.m_createLogFile = true;
        ASSERT_TRUE(SaveDovanSettings(folder / "settings/Dovan_settings.xml", settings));
        std::filesystem::create_directory(log);
        DovanDialogOptions options = Options();
        options.showMessage = nullptr;
        DovanDialog dialog(options);
        ASSERT_TRUE(dialog.Initialise());
        dialog.show();
        MeasureZAndD1(dialog, 1500.1);
        ASSERT_TRUE(dialog.OkButton()->isEnabled());
        takeBox(&dialog);
        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    const std::string shownLog = ResolveProgramPath(kDovanPositionsLogFile, folder / "bin");
    // The camera parameters are missing.
    ASSERT_NO_FATAL_FAILURE(makeTpc());
    const std::string parameters = folder / "settings/ZCameraParams.xml";
    std::filesystem::remove(parameters);
    {
        DovanDialogOptions options = Options();
        options.showMessage = nullptr;
        DovanDialog dialog(options);
        takeBox(&dialog);
        EXPECT_FALSE(dialog.Initialise());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Could not save the TPC file ../calib/1234_left.tpc.\n\nZFileHandler Error \n\t " + tpc +
                             " is not a regular file. (ZFILEHANDLER_NOTREGULARFILE)\nError Codes: 1904",
                         "Could not save the TPC file ../calib/1234_left.tpc.\n\nThe file " + tpc +
                             " cannot be written: " + std::strerror(ENOTDIR) + ".\nError Codes: 1907",
                         "Failed to write to file " + shownLog + ".\n\nZFileHandler Error \n\t " + shownLog +
                             " is not a regular file. (ZFILEHANDLER_NOTREGULARFILE)\nError Codes: 1904",
                         "Failed to load the camera parameters \nfor the camera Z3Q-1234\n" + parameters +
                             "\n\nDovanDlg::LoadCameraParameters() Error. \n \t The camera parameters file " +
                             parameters + " was not found \n\t (LOADCAMERAPARAMETERS_ZCAMERAPARAMSETTINGS_FILENOTFOUND)"
                                          "\nError Codes: 91702"}));
    FreeThreadErrorHandlers();   // the next tests find no table
}

// The dialog shown while the user measures Z (its bar zLength long) and D1,
// accepting each with Next.
class DovanDialogGridTest : public DovanDialogTest {
protected:
    static void AcceptZAndD1(DovanDialog& dialog, double zLength)
    {
        dialog.resize(900, 700);
        dialog.show();
        MeasureZAndD1(dialog, zLength);
        QApplication::processEvents();
    }
};

// With the positions log asked for but not writable, OK writes the results
// file and names the log, not the results file, in its box, with the reason.
TEST_F(DovanDialogGridTest, OkNamesTheFileThatCouldNotBeWritten)
{
    const std::string settingsPath = folder / "settings/Dovan_settings.xml";
    {
        DovanDialog first(Options());
        ASSERT_TRUE(first.Initialise());   // the settings file with its defaults
        first.show();
        QTest::mouseClick(first.CancelButton(), Qt::LeftButton);
    }
    DovanSettings settings;
    ASSERT_TRUE(LoadDovanSettings(settingsPath, settings));
    settings.m_createLogFile = true;
    ASSERT_TRUE(SaveDovanSettings(settingsPath, settings));
    // A folder in the log's place: nothing can be appended to it.
    std::filesystem::create_directory(folder / "data/DovanPositions.log");

    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    AcceptZAndD1(dialog, 1500.1);
    ASSERT_TRUE(dialog.OkButton()->isEnabled());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Failed to write to file ", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("data/DovanPositions.log."), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(".\n\n"), std::string::npos) << "no reason: " << messages[0];
    EXPECT_NE(messages[0].find("1904"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("Dovan_Results.xml"), std::string::npos) << messages[0];
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "data/Dovan_Results.xml"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);   // the TPC file was written
}

// The cell's rectangle in the results table's viewport, drawn as the user sees it.
QImage DrawnCell(QTableWidget& table, int row, int column)
{
    const QRect rect = table.visualRect(table.model()->index(row, column));
    return table.viewport()->grab(rect).toImage();
}

bool HasPixelNear(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <=
                24)
                return true;
        }
    }
    return false;
}

// A cell the user selects keeps the colour of its tolerance on the
// selection's light grey: the red or green of a compensation's row, the red
// of a deviation beyond its tolerance and the green of one within it.
TEST_F(DovanDialogGridTest, SelectedCellKeepsItsToleranceColour)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    AcceptZAndD1(dialog, 1500.3);   // Z beyond its tolerance, D1 within
    QTableWidget& table = *dialog.ResultsTable();
    const std::vector<DovanResultRow>& rows = dialog.Procedure().ResultRows();
    int checked = 0;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int column = 0; column < 4; ++column) {
            const DovanResultCell& cell = rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
            if (cell.text.empty() || cell.highlightedTextColour == DovanColour::kBlack) continue;
            if (rows[static_cast<size_t>(row)].joined && column > 0) continue;
            SCOPED_TRACE(cell.text);
            const QRect rect = table.visualRect(table.model()->index(row, column));
            QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rect.center());
            ASSERT_TRUE(table.item(row, column)->isSelected());
            const QImage drawn = DrawnCell(table, row, column);
            const uint32_t rgb = cell.highlightedTextColour;
            EXPECT_TRUE(HasPixelNear(drawn, QColor(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF)));
            EXPECT_TRUE(HasPixelNear(drawn, QColor(230, 230, 230)));
            if (checked == 0) SaveScreenshot(dialog, "DovanDialogSelectedCell");
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);   // two compensations' rows, a red and a green deviation
}

// A deleted position's row keeps nothing of it: its current deviation goes
// with its initial deviation and tolerance.
TEST_F(DovanDialogGridTest, DeletedRowKeepsNoDeviation)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    AcceptZAndD1(dialog, 1500.1);
    QTableWidget& table = *dialog.ResultsTable();
    int row = -1;
    for (int r = 0; r < table.rowCount(); ++r) {
        if (table.item(r, 0) != nullptr && table.item(r, 0)->text() == "D1") row = r;
    }
    ASSERT_GE(row, 0);
    ASSERT_FALSE(table.item(row, 3)->text().isEmpty());   // the compensation applies
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(row, 1)).center());
    QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(table.item(row, 0)->text(), "D1");
    for (int column = 1; column < 4; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(table.item(row, column)->text(), "");
    }
    SaveScreenshot(dialog, "DovanDialogDeletedRow");
}

TEST_F(DovanDialogTest, CancelWritesNothing)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    const std::string settings = ReadWholeFile(folder / "settings/Dovan_settings.xml");
    const std::string tpc = ReadWholeFile(folder / "calib/1234_left.tpc");
    QTest::mouseClick(dialog.OrientationButton(), Qt::LeftButton);
    MeasurePosition(dialog, 0, 0, 1);
    SaveScreenshot(dialog, "DovanDialogPending");
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(ReadWholeFile(folder / "settings/Dovan_settings.xml"), settings);
    EXPECT_EQ(ReadWholeFile(folder / "calib/1234_left.tpc"), tpc);
    EXPECT_FALSE(std::filesystem::exists(folder / "data/Dovan_Results.xml"));
}

TEST_F(DovanDialogTest, DeletePositionNeedsAnAcceptedRow)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
    QTableWidget& table = *dialog.ResultsTable();
    // The compensation's row.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(table.model()->index(2, 0)).center());
    ASSERT_EQ(table.currentRow(), 2);
    QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
    EXPECT_EQ(messages, (std::vector<std::string>{"No position selected to delete.",
                                                  "No valid position selected to delete."}));
}

// Vorn's side of the channel, opened once the dialog's link thread made it.
bool OpenAsVorn(DovanCommunication& vorn)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!vorn.Open(false, false)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(DovanDialogTest, CancelEndsTheLinkThreadAndTellsVorn)
{
    DovanDialogOptions options = Options();
    options.channelBaseName = "DovanDialogTest_" + std::to_string(::getpid()) + "_";
    DovanDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    DovanCommunication vorn(options.channelBaseName);
    ASSERT_TRUE(OpenAsVorn(vorn));
    BarEndSample end = MakeBarEndSample(0, 0, 3000);
    vorn.SetTemperatures(19.0, 19.5, 20.0);
    vorn.SetReferencePoint(end.point);
    vorn.SetPoints(end.leds);
    EXPECT_EQ(vorn.Send(SharedMemoryCode::NewData), 0);
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);   // returns once the thread has ended
    int code = SharedMemoryCode::None;
    EXPECT_EQ(vorn.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Complete);
    QApplication::processEvents();    // the sample queued before finds the dialog closed
    EXPECT_EQ(dialog.Procedure().GetSampleCounter(), 0);
}

// Starts Dovan on the channel, turns the camera by a quarter, runs the
// step given (if any) and has Vorn abort, which ends Dovan through its whole
// save.
void TurnAndAbortAsVorn(DovanDialogOptions options, const std::string& channel,
                        const std::function<void()>& whileRunning = {})
{
    options.channelBaseName = channel + std::to_string(::getpid()) + "_";
    DovanDialog dialog(options);
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    QTest::mouseClick(dialog.OrientationButton(), Qt::LeftButton);   // the camera hangs turned by a quarter
    if (whileRunning) whileRunning();
    DovanCommunication vorn(options.channelBaseName);
    ASSERT_TRUE(OpenAsVorn(vorn));
    bool finished = false;
    QObject::connect(&dialog, &QDialog::finished, [&finished] { finished = true; });
    EXPECT_EQ(vorn.Send(SharedMemoryCode::Abort), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < deadline) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    int code = SharedMemoryCode::None;
    EXPECT_EQ(vorn.Receive(code), 0);
    EXPECT_EQ(code, SharedMemoryCode::Complete);
}

TEST_F(DovanDialogTest, VornsAbortEndsDovanKeepingOnlyTheSettings)
{
    TurnAndAbortAsVorn(Options(), "DovanDialogAbort_");
    DovanSettings saved;
    ASSERT_TRUE(LoadDovanSettings(folder / "settings/Dovan_settings.xml", saved));
    EXPECT_EQ(saved.m_cameraOrientation, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "data/Dovan_Results.xml"));
}

// Writes a new settings file whose position (1-based, as the file numbers
// them) holds the range given, which does not read; unread: the text from
// that position to the last.
void WriteWithUnreadPosition(const std::string& path, int position, const char* range, std::string& unread)
{
    std::filesystem::remove(path);
    DovanSettings defaults;
    ASSERT_TRUE(LoadDovanSettings(path, defaults));   // seven positions, Position1 to Position7
    std::string file = ReadWholeFile(path);
    const size_t first = file.find("<Position" + std::to_string(position) + " ");
    ASSERT_NE(first, std::string::npos);
    const std::string defaultRange = "<Range_m>2.0;5.0</Range_m>";
    const size_t at = file.find(defaultRange, first);
    ASSERT_NE(at, std::string::npos);
    file.replace(at, defaultRange.size(), std::string("<Range_m>") + range + "</Range_m>");
    const std::string closing = "</Position7>\r\n";
    const size_t last = file.find(closing);
    ASSERT_NE(last, std::string::npos);
    unread = file.substr(first, last + closing.size() - first);
    WriteWholeFile(path, file);
}

// A position whose range does not read ends the list there when Dovan
// starts; the save at its end keeps that position and every one behind it
// as the file had them, and still stores what changed.
TEST_F(DovanDialogTest, SaveKeepsThePositionsItCouldNotRead)
{
    struct UnreadCase {
        const char* name;
        int position;        // 1-based, as the file numbers them
        const char* range;
    };
    const UnreadCase cases[] = {
        {"OverflowFirst", 1, "1e309;2"},
        {"LetterFirst", 1, "2;x"},
        {"OverflowThird", 3, "1e309;2"},
    };
    const std::string path = folder / "settings/Dovan_settings.xml";
    for (const UnreadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string unread;
        ASSERT_NO_FATAL_FAILURE(WriteWithUnreadPosition(path, c.position, c.range, unread));

        TurnAndAbortAsVorn(Options(), std::string("DovanDialogUnread") + c.name + "_");
        const std::string saved = ReadWholeFile(path);
        EXPECT_NE(saved.find(unread), std::string::npos) << saved;
        EXPECT_NE(saved.find("<CameraOrientation>1</CameraOrientation>"), std::string::npos) << saved;
        EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    }
}

// The save at Dovan's end goes into the file's own document (it holds
// positions Dovan could not read), and the file no longer reads by then
// (cut in half, or a zero byte first): the file is left byte for byte, and a
// box names it and the orientation the user chose, which is not saved.
TEST_F(DovanDialogTest, ASaveIntoAFileThatNoLongerReadsNamesTheFileAndWhatIsLost)
{
    struct Damage {
        const char* name;
        std::function<std::string(const std::string&)> damage;
    };
    const Damage damages[] = {
        {"CutInHalf", [](const std::string& file) { return file.substr(0, file.size() / 2); }},
        {"AZeroByteFirst", [](const std::string& file) { return std::string(1, '\0') + file.substr(1); }},
    };
    const std::string path = folder / "settings/Dovan_settings.xml";
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::string unread;
        ASSERT_NO_FATAL_FAILURE(WriteWithUnreadPosition(path, 3, "1e309;2", unread));
        messages.clear();
        std::string damaged;
        TurnAndAbortAsVorn(Options(), std::string("DovanDialogDamaged") + d.name + "_", [&] {
            damaged = d.damage(ReadWholeFile(path));
            WriteWholeFile(path, damaged);
        });
        EXPECT_EQ(ReadWholeFile(path), damaged);
        const std::string told = "The settings could not be saved into the file " + path +
                                 "; the file is left as it is.\nNot saved: the camera orientation (vertical, handle "
                                 "right).\n\n";
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].substr(0, told.size()), told);
        EXPECT_GT(messages[0].size(), told.size()) << "the reason follows";
    }
}

// Dovan is a product of its own: its caption and About box name Dovan with
// the build's version, not the main program.
TEST(DovanProgram, CarriesItsOwnNameAndTheBuildsVersion)
{
    const ZVersionInfo dovan(VORN_DOVAN_PROGRAM);
    EXPECT_EQ(dovan.GetProductName(), "Dovan");
    const ZVersionInfo::VersionBlock build = ZVersionInfo::GetBuildVersionBlock();
    uint16_t numbers[4] = {};
    ASSERT_TRUE(dovan.GetFileVersion(numbers[0], numbers[1], numbers[2], numbers[3]));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(numbers[i], build.fileVersion[i].value_or(0xFFFF));
    // The build's other programs keep the build's name.
    EXPECT_EQ(ZVersionInfo().GetProductName(), build.strings.at("ProductName"));
}

// The current table's rows and columns follow its size; the evaluated
// position stands in a box of black lines.
TEST_F(DovanDialogTest, CurrentTableFollowsItsSizeAndBoxesTheEvaluatedPosition)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    QApplication::processEvents();
    QTableWidget* current = dialog.CurrentTable();
    const int width = current->contentsRect().width();
    const int height = current->contentsRect().height();
    const int third = (width + 2) / 3;   // rounded up
    ASSERT_GE(width - 285, 250) << "a dialog wide enough for three equal columns";
    EXPECT_EQ(current->rowHeight(0), 75);
    EXPECT_EQ(current->rowHeight(1), height - 75);
    for (int column = 0; column < 3; ++column) EXPECT_EQ(current->columnWidth(column), third) << column;

    MeasurePosition(dialog, 0.0, 0.0, 1.0);
    ASSERT_TRUE(dialog.NextButton()->isVisibleTo(&dialog));
    EXPECT_TRUE(current->isRowHidden(0));
    EXPECT_TRUE(current->isRowHidden(1));
    const int heights[] = {90, 45, 45, height - 180};
    for (int row = 2; row < 6; ++row) EXPECT_EQ(current->rowHeight(row), heights[row - 2]) << row;
    EXPECT_EQ(current->columnWidth(0), third);
    EXPECT_EQ(current->columnWidth(1), third + 30);
    EXPECT_EQ(current->columnWidth(2), width - 2 * third - 30);
    // Headings of 20 pixels and values of 45 in Arial's metrics (the face the
    // tests' fonts give for Arial); a face that runs wider is drawn smaller.
    const bool arialMetrics = QFontInfo(current->item(3, 0)->font()).family() == "Liberation Sans";
    for (int column = 0; column < 3; ++column) {
        const int heading = current->item(3, column)->font().pixelSize();
        const int value = current->item(4, column)->font().pixelSize();
        if (arialMetrics) {
            EXPECT_EQ(heading, 20) << column;
            EXPECT_EQ(value, 45) << column;
        } else {
            EXPECT_LE(heading, 20) << column;
            EXPECT_LE(value, 45) << column;
        }
    }

    // The box: the outer edges of rows 3 and 4 and the lines between their cells.
    const QImage shown = current->viewport()->grab().toImage();
    const auto black = [&shown](QPoint point) { return shown.pixelColor(point) == QColor(Qt::black); };
    const auto cell = [current](int row, int column) { return current->visualRect(current->model()->index(row, column)); };
    struct Edge { const char* name; QPoint point; bool boxed; };
    const Edge edges[] = {
        {"left of the heading", QPoint(cell(3, 0).left(), cell(3, 0).center().y()), true},
        {"top of the heading", QPoint(cell(3, 1).center().x(), cell(3, 1).top()), true},
        {"between the headings", QPoint(cell(3, 0).right(), cell(3, 0).center().y()), true},
        {"between heading and value", QPoint(cell(4, 1).center().x(), cell(3, 1).bottom()), true},
        {"left of the values", QPoint(cell(4, 0).left(), cell(4, 0).center().y()), true},
        {"right of the deviation", QPoint(cell(4, 2).right(), cell(4, 2).center().y()), true},
        {"bottom of the deviation", QPoint(cell(4, 2).center().x(), cell(4, 2).bottom()), true},
        {"nominal length", QPoint(cell(2, 0).left(), cell(2, 0).center().y()), false},
    };
    for (const Edge& edge : edges) EXPECT_EQ(black(edge.point), edge.boxed) << edge.name;

    QTableWidget* results = dialog.ResultsTable();
    int first = results->contentsRect().width() - 420;
    if (results->verticalScrollBar()->isVisible()) first -= results->verticalScrollBar()->width() + 1;
    EXPECT_EQ(results->columnWidth(0), first);
    for (int column = 1; column < 4; ++column) EXPECT_EQ(results->columnWidth(column), 140) << column;
    SaveScreenshot(dialog, "dovan-evaluated-box");
}

// The results table: cells and headings in one bold Arial whose lines are 15
// pixels high (the headings smaller only when the face standing in for Arial
// runs too wide for the columns of 140), in rows of 20, nothing cut.
TEST_F(DovanDialogTest, ResultsTableDrawsItsFontInRowsOfTwenty)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    MeasurePosition(dialog, 0, 0, 1, 1500.1);
    QTest::mouseClick(dialog.NextButton(), Qt::LeftButton);   // a row of values beside the named ones
    QApplication::processEvents();
    QTableWidget* results = dialog.ResultsTable();
    ASSERT_GE(results->rowCount(), 9);
    for (int row = 0; row < results->rowCount(); ++row) EXPECT_EQ(results->rowHeight(row), 20) << row;
    const QFont cell = results->item(0, 1)->font();
    EXPECT_TRUE(cell.bold());
    EXPECT_EQ(cell.family(), "Arial");
    EXPECT_LE(QFontMetrics(cell).height(), 15);
    const QFont heading = results->horizontalHeader()->font();
    EXPECT_TRUE(heading.bold());
    EXPECT_EQ(heading.family(), "Arial");
    EXPECT_LE(heading.pixelSize(), cell.pixelSize());
    for (int column = 1; column < 4; ++column) EXPECT_EQ(results->columnWidth(column), 140) << column;
    EXPECT_EQ(CutTexts(*results), std::vector<std::string>{});
    SaveScreenshot(dialog, "dovan-results-table");
}

TEST_F(DovanDialogTest, NoTextIsCut)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});
    SaveScreenshot(dialog, "dovan-start");
    MeasurePosition(dialog, 0.0, 0.0, 1.0);
    EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});
    SaveScreenshot(dialog, "dovan-position");
}

// The bar moved inside a point: the point starts again and the table says
// why, in full, until the point is taken.
TEST_F(DovanDialogTest, APointStartedAgainSaysTheBarMoved)
{
    DovanDialog dialog(Options());
    ASSERT_TRUE(dialog.Initialise());
    dialog.show();
    BarEndSample ends[2];
    BarEnds(0.0, 0.0, 1.0, 1500.0, ends);
    for (int k = 0; k < 8; ++k) dialog.OnSample(ends[0].temperatures, ends[0].point, ends[0].leds);
    dialog.OnSample(ends[1].temperatures, ends[1].point, ends[1].leds);
    QApplication::processEvents();
    EXPECT_EQ(dialog.CurrentTable()->item(1, 1)->text(), "The bar moved:\nthe point starts again");
    EXPECT_EQ(CutTexts(dialog), std::vector<std::string>{});
    SaveScreenshot(dialog, "dovan-point-started-again");
    for (int k = 0; k < 19; ++k) dialog.OnSample(ends[1].temperatures, ends[1].point, ends[1].leds);
    QApplication::processEvents();
    EXPECT_EQ(dialog.Procedure().GetPointsTaken(), 1);
    EXPECT_EQ(dialog.CurrentTable()->item(1, 1)->text(), "Take Point");
}

}  // namespace
