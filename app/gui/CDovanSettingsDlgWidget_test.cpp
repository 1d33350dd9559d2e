/*
 * Drives the page's window with clicks and typing, alone or inside the whole settings sheet,
 * against real files in a temporary folder. The fixture writes the settings, one bar file and one
 * camera's results; a test then makes its own changes to them before it builds the page or the
 * sheet, since these pick up what they find there. Warnings normally land in a recording object
 * that also answers the open-file question, so a test can count them and compare their text. One
 * test uses the program's real message box instead and closes it from a timer.
 */
#include "app/gui/CDovanSettingsDlgWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/testsupport/StoredAccessLevel.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ScratchFolder.h"
#include "core/testsupport/TempFolder.h"
#include "math/FltMatrix.h"
#include "reference/CameraModel.h"
#include "reference/DovanResults.h"
#include "settings/DovanSettings.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// Folders, a reference-check settings file, one bar file and one camera
// with automatic results.
class DovanPageWidget : public testing::Test {
protected:
    DovanPageWidget()
    {
        TestApplication();
        RegisterAppShellLibrary();
        std::filesystem::create_directory(m_folder / "probes");
        std::filesystem::create_directory(m_folder / "calib");
        m_locations.SetOstrelSearchPath(m_folder / "probes");
        m_locations.SetCameraCalibrationPath(m_folder / "calib");
        DovanSettings dovan;
        // The first test expects this length in the field as "1200.000".
        dovan.m_nominalLength = 1200.0;
        ZArchiveXML archive(m_folder / "Dovan_settings.xml");
        // EXPECT and not ASSERT, because an ASSERT returns from its function and cannot be used in
        // a constructor.
        EXPECT_EQ(archive.Open(false), 0);
        EXPECT_EQ(dovan.WriteObject(archive), 0);
        EXPECT_EQ(archive.Close(), 0);
        WriteBar(m_folder / "probes/EZQ-7.probe", "EZQ-7");
        ZCameraSpecificSettings camera;
        // The same serial number is used for the results written below; it is what ties them to
        // this camera in the page's list.
        camera.SetCameraSerialNumber("C5015");
        m_settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
        // Names the bar file written above, so the serial number list opens with this entry
        // selected.
        m_settings.GetAutoDovanBar()->SetSerialNumber("EZQ-7");
        // Two results make two grid rows; the second one's -0.021 is looked up later as row 1,
        // column 1.
        const DovanResultList results = {{"X1", 1499.9, 0.012, 0.004, 0, 0.05, false, false, 1500.0},
                                         {"Z2", 1500.1, -0.021, 0.002, 1, 0.05, false, false, 1500.0}};
        // 21.25 lies exactly halfway between 21.2 and 21.3, which matters where the first test
        // reads the result line.
        const double temperatures[3] = {20.5, 21.0, 21.25};
        EXPECT_TRUE(WriteAutoDovanResults(m_folder / "calib", "C5015", 1, results, temperatures));
    }

    static void WriteBar(const std::string& path, const std::string& serial)
    {
        ZUnifiedEzqModel bar;
        bar.GetMarkers() = VectorArray(6, 1.0);
        bar.SetNormals(VectorArray(6, 0.0));
        bar.SetLengths(VectorArray(3, 0.0));
        bar.SetExposureIndex(VectorArray(6, 1.0));
        ZUnifiedProbeModelArchive archive;
        archive.SetProbeSerialNumber(serial);
        archive.AddProbeModel(bar);
        // A failed ASSERT leaves only this helper; the calling test goes on and fails where the
        // bar is missing.
        ASSERT_EQ(archive.WriteToFile(path), 0);
    }

    // The settings sheet of the installation in the folder, shown on the page.
    VornSettingsSheet& SheetOnThePage(double scale = 1.0)
    {
        // create_directory accepts a folder that already exists, so the sheet can be built more
        // than once in a test.
        std::filesystem::create_directory(m_folder / "bin");
        std::filesystem::create_directory(m_folder / "settings");   // the sheet's pages look beside "bin"
        // copy_file throws when the target exists. A test that calls this helper again must first
        // remove the "settings" folder.
        std::filesystem::copy_file(m_folder / "Dovan_settings.xml", m_folder / "settings/Dovan_settings.xml");
        m_appSettings.SetFileLocations(m_locations);
        // On a second call the new sheet is built before the assignment destroys the old one.
        m_sheet = std::make_unique<VornSettingsSheet>(
            PreferenceSheetInputs{m_settings, m_appSettings, "", false, m_folder / "bin", m_messages}, scale);
        // Index 8 is the Dovan page; the tests confirm it by casting CurrentPage() to its widget
        // type.
        m_sheet->SelectPage(8);
        m_sheet->show();
        return *m_sheet;
    }

    TempFolder m_folder;
    VornAppFileLocations m_locations;
    VornSettings m_settings;
    VornAppSettings m_appSettings;
    RecordingPreferenceMessages m_messages;
    // Declared last and therefore destroyed first, while the settings and the message recorder
    // given to the sheet still exist.
    std::unique_ptr<VornSettingsSheet> m_sheet;
};

// Checks the way from the stored files to the controls: the length from the settings file, the bar
// from the probe folder, and the camera with its results from the calibration folder.
TEST_F(DovanPageWidget, ShowsTheSettingsAndTheCamerasResults)
{
    CDovanSettingsDlg page(m_settings, m_locations, m_folder / "Dovan_settings.xml");
    CDovanSettingsDlgWidget widget(page, m_messages);
    widget.resize(560, 420);
    widget.Initialize();
    EXPECT_TRUE(widget.Radio(CDovanSettingsDlg::kStandardBar)->isChecked());
    EXPECT_EQ(widget.Edit(CDovanSettingsDlg::kNominalLength)->text(), "1200.000");
    EXPECT_EQ(widget.SerialList()->currentText(), "EZQ-7");
    EXPECT_EQ(widget.CameraList()->currentText(), "C5015") << "the set-up's selected camera";
    ASSERT_EQ(widget.Grid()->rowCount(), 2);
    EXPECT_EQ(widget.Grid()->item(1, 1)->text(), "-0.021");
    const char* headings[] = {"", "Initial Deviation mm", "Tolerance mm", "Deviation mm"};
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(widget.Grid()->horizontalHeaderItem(column)->text(), headings[column]) << column;
    }
    // The line feed after "right" also shows that the widget turned the page's CR LF into a plain
    // break.
    EXPECT_TRUE(widget.Label(CDovanSettingsDlg::kResultLine)->text().startsWith("C5015 - vertical, handle right\nDate: "));
    // With one decimal the tie at 21.25 may go down or up, depending on the number formatting, so
    // both texts are accepted.
    EXPECT_TRUE(widget.Label(CDovanSettingsDlg::kResultLine)->text().endsWith(" at [20.5  21.0  21.2]\u00B0C") ||
                widget.Label(CDovanSettingsDlg::kResultLine)->text().endsWith(" at [20.5  21.0  21.3]\u00B0C"));
    EXPECT_FALSE(widget.SerialList()->isEnabled()) << "the standard bar is chosen";
    EXPECT_TRUE(widget.Control(CDovanSettingsDlg::kReport)->isEnabled());
    SaveScreenshot(widget, "page-Dovan");
}

// The click has to reach the page object, whose choice becomes 1, but not the settings behind it.
TEST_F(DovanPageWidget, BarClickStaysInThePageUntilOk)
{
    CDovanSettingsDlg page(m_settings, m_locations, m_folder / "Dovan_settings.xml");
    CDovanSettingsDlgWidget widget(page, m_messages);
    widget.show();
    ClickButton(*widget.Radio(CDovanSettingsDlg::kLedBar));
    EXPECT_TRUE(widget.SerialList()->isEnabled());
    EXPECT_FALSE(widget.Edit(CDovanSettingsDlg::kNominalLength)->isEnabled());
    EXPECT_FALSE(m_settings.GetAutoDovanBar()->GetAutoZoltSelected()) << "Cancel must find the settings unchanged";
    EXPECT_EQ(page.m_barChoice, 1);
}

// Covers two refusals, a length out of range and a file that is no bar file, and then an import
// that works.
TEST_F(DovanPageWidget, TypedLengthAndImportErrorsAreShown)
{
    CDovanSettingsDlg page(m_settings, m_locations, m_folder / "Dovan_settings.xml");
    CDovanSettingsDlgWidget widget(page, m_messages);
    widget.Initialize();
    widget.show();
    // Without its comma the text reads 15005, which is above the limit of 5000, so leaving the
    // page is refused and the first warning recorded.
    TypeInto(*widget.Edit(CDovanSettingsDlg::kNominalLength), "1500,5");
    EXPECT_EQ(widget.Edit(CDovanSettingsDlg::kNominalLength)->text(), "15005") << "the field takes no comma";
    EXPECT_FALSE(widget.OnKillActive());
    WriteWholeFile(m_folder / "broken.probe", "not a probe file");
    m_messages.chosenFile = QString::fromStdString(m_folder / "broken.probe");
    ClickButton(*widget.Radio(CDovanSettingsDlg::kLedBar));
    ClickButton(*qobject_cast<QPushButton*>(widget.Control(CDovanSettingsDlg::kBrowse)));
    // One warning for the length and one for the import. The wrong length is still in the field,
    // but Browse does not read it and so adds no third.
    ASSERT_EQ(m_messages.warnings.size(), 2u);
    EXPECT_EQ(m_messages.warnings[0],
              "Incorrect value entered for 'standard Dovan bar nominal length'\r\nEnter a value between 0 and 5000.");
    EXPECT_TRUE(m_messages.warnings[1].startsWith("Failed to open the Dovan LED bar calibration file "));

    WriteBar(m_folder / "new.probe", "EZQ-9");
    m_messages.chosenFile = QString::fromStdString(m_folder / "new.probe");
    ClickButton(*qobject_cast<QPushButton*>(widget.Control(CDovanSettingsDlg::kBrowse)));
    EXPECT_EQ(widget.SerialList()->currentText(), "EZQ-9");
    // The imported copy is named after the serial number inside the file, not after "new.probe",
    // and lands in the probe search folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(m_folder / "probes/EZQ-9.probe"));
}

TEST_F(DovanPageWidget, ReportThatCannotBeWrittenIsShown)
{
    CDovanSettingsDlg page(m_settings, m_locations, m_folder / "Dovan_settings.xml");
    CDovanSettingsDlgWidget widget(page, m_messages);
    widget.Initialize();
    widget.show();
    // The default report name offered below is made from the selected camera's serial number.
    ASSERT_TRUE(ChooseInList(*widget.CameraList(), widget.CameraList()->itemText(0)));
    QString offered;
    widget.chooseReportFile = [&](const QString& name) {
        offered = name;
        // The name has no suffix and its folder does not exist: the widget adds ".htm", then the
        // write fails, so the warning must name report.htm.
        return QString::fromStdString(m_folder / "missing-folder/report");
    };
    ClickButton(*qobject_cast<QPushButton*>(widget.Control(CDovanSettingsDlg::kReport)));
    EXPECT_EQ(offered, "C5015_Dovan_Report.htm");
    ASSERT_EQ(m_messages.warnings.size(), 1u);
    EXPECT_EQ(m_messages.warnings[0], QString::fromStdString("Failed writing the file " +
                                                           (m_folder / "missing-folder/report.htm") +
                                                           " \nVerify if the file is not marked as read-only and "
                                                           "retry."));
}

// Reset cannot write the camera's compensation file (here the disk takes
// no more bytes): the box gives the system's reason below its text, as the
// installation's error table words it, and the file stays as it was.
TEST_F(DovanPageWidget, ResetThatCannotWriteTheCompensationFileGivesTheReason)
{
    // Builds a small error table: the configuration file in "settings" points to the CSV by a path
    // relative to "bin", the folder handed to LoadUserMessages.
    std::filesystem::create_directory(m_folder / "bin");
    std::filesystem::create_directory(m_folder / "settings");
    WriteWholeFile(m_folder / "settings/VORN_errormap.cfg", "..\\settings\\Errormap.csv\r\n");
    // Code 1907 comes back at the end of the expected box text, with ${filepath} and ${reason}
    // replaced by the file's path and the system's error text.
    WriteWholeFile(m_folder / "settings/Errormap.csv", "1907;0;The file ${filepath} cannot be written: ${reason}.\r\n");
    ASSERT_TRUE(GetThreadErrorHandler()->LoadUserMessages(m_folder / "bin"));
    const std::string tpc = m_folder / "calib/C5015_Dovan.tpc";
    // The compensation file must exist beforehand, so that its bytes can be compared after the
    // failed reset.
    ASSERT_TRUE(WriteTPCFile(tpc, FltMatrix(3, 7), 900.0, 0.1579));
    const std::string before = ReadWholeFile(tpc);

    PreferenceMessages boxes;   // the program's own box
    CDovanSettingsDlg page(m_settings, m_locations, m_folder / "Dovan_settings.xml");
    CDovanSettingsDlgWidget widget(page, boxes);
    widget.resize(560, 420);
    widget.Initialize();
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ASSERT_EQ(widget.CameraList()->currentText(), "C5015");
    QString shown;
    std::optional<FileSizeLimit> full;
    // Queued before the click because mouseClick does not return while the modal box is open: the
    // timer fires inside the box's own event loop, reads the text and closes it. Without it the
    // test would hang at the box.
    QTimer::singleShot(0, &widget, [&shown, &full] {
        full.reset();   // the write has failed; the picture may be kept
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->windowTitle(), "Vorn -  Error");
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            shown = box->text();
            SaveScreenshot(*box, "dovan-page-reset-box");
            box->accept();
        }
    });
    // Set only now, after the fixture's files are written and the page is open, so that the
    // reset's write is the one that meets the limit of 16 bytes and fails with EFBIG.
    full.emplace(16);
    QTest::mouseClick(widget.Control(CDovanSettingsDlg::kReset), Qt::LeftButton);
    // Does nothing if the timer has already lifted the limit; otherwise it frees the comparisons
    // and later tests from it.
    full.reset();
    EXPECT_EQ(shown.toStdString(), "Failed writing the file " + tpc +
                                       " \nVerify if the file is not marked as read-only and retry.\n\nThe file " +
                                       tpc + " cannot be written: " + std::strerror(EFBIG) + ".\nError Codes: 1907");
    EXPECT_EQ(ReadWholeFile(tpc), before);
    EXPECT_TRUE(widget.Control(CDovanSettingsDlg::kReset)->isEnabled()) << "the user may try again";
    FreeThreadErrorHandlers();   // the next tests find no table
}

// The LED bar chosen while no serial number is listed: OK says what is
// missing and the sheet stays on the page, which keeps the user until a bar
// file is imported. Before, the sheet closed and the next reference check
// failed on a file ".probe".
TEST_F(DovanPageWidget, SheetRefusesTheLedBarWithoutSerialNumber)
{
    // Both steps come before the sheet is built: no file to list and no stored serial number leave
    // the list empty.
    std::filesystem::remove(m_folder / "probes/EZQ-7.probe");
    m_settings.GetAutoDovanBar()->SetSerialNumber("");
    VornSettingsSheet& sheet = SheetOnThePage();
    auto* page = qobject_cast<CDovanSettingsDlgWidget*>(sheet.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->SerialList()->count(), 0);
    ClickButton(*page->Radio(CDovanSettingsDlg::kLedBar));
    QPushButton* ok = sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    ClickButton(*ok);
    ASSERT_EQ(m_messages.warnings.size(), 1u);
    EXPECT_EQ(m_messages.warnings[0], "No Dovan LED bar serial number is selected.\nSelect a serial number, import a "
                                    "Dovan LED bar calibration file with Browse... or choose the standard Dovan bar.");
    EXPECT_TRUE(sheet.isVisible());
    // Going to another page asks this one for leave just as OK does, so the same check runs again
    // and the warnings go from one to two.
    ClickTreeItem(*sheet.Tree(), *sheet.Tree()->topLevelItem(7)->child(0));
    EXPECT_EQ(sheet.CurrentPage(), page) << "nor may another page be shown";
    EXPECT_EQ(m_messages.warnings.size(), 2u);

    WriteBar(m_folder / "new.probe", "EZQ-9");
    m_messages.chosenFile = QString::fromStdString(m_folder / "new.probe");
    ClickButton(*qobject_cast<QPushButton*>(page->Control(CDovanSettingsDlg::kBrowse)));
    EXPECT_EQ(page->SerialList()->currentText(), "EZQ-9");
    ClickButton(*ok);
    // Still two: with EZQ-9 imported and selected, this OK passes the check without another box.
    EXPECT_EQ(m_messages.warnings.size(), 2u);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// A tree whose LED bar has no serial number while Dovan_AL keeps the bar
// choice from the user: the page cannot be mended there, so OK stores the
// sheet as it is. Before, the box named remedies the page greyed and only
// Cancel left, losing the sheet's other edits.
TEST_F(DovanPageWidget, SheetTakesALedBarWithoutSerialNumberTheUserCannotChange)
{
    std::filesystem::remove(m_folder / "probes/EZQ-7.probe");
    m_settings.GetAutoDovanBar()->SetSerialNumber("");
    // Set in the settings and not by a click, since the radio buttons will be greyed once the
    // sheet is open.
    m_settings.GetAutoDovanBar()->SetAutoZoltSelected(true);
    // Must precede the sheet, whose controls take their state from the stored level; the greyed
    // radio button below proves that it took effect.
    ASSERT_TRUE(SetStoredAccessLevel(m_settings, "Dovan_AL", 48, m_folder / "tree.xml"));
    VornSettingsSheet& sheet = SheetOnThePage();
    auto* page = qobject_cast<CDovanSettingsDlgWidget*>(sheet.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->Radio(CDovanSettingsDlg::kStandardBar)->isEnabled());
    EXPECT_TRUE(page->Radio(CDovanSettingsDlg::kLedBar)->isChecked());
    ClickTreeItem(*sheet.Tree(), *sheet.Tree()->topLevelItem(7)->child(0));
    EXPECT_EQ(sheet.CurrentPage(), sheet.Page(9)) << "the user may go to another page";
    ASSERT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Ok));
    // Neither the change of page nor OK may have raised the missing serial number.
    EXPECT_TRUE(m_messages.warnings.empty());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// The results grid's columns at the screen's scale: the initial deviation
// 120, tolerance and deviation 100 each, the positions the rest of the
// grid's width. Before, each column took the width of its contents.
TEST_F(DovanPageWidget, GridColumnsFollowTheScaleAndTheGridsWidth)
{
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        // Clears the previous round's copy of the settings file, on which SheetOnThePage would
        // otherwise throw at the second scale.
        std::filesystem::remove_all(m_folder / "settings");
        VornSettingsSheet& sheet = SheetOnThePage(scale);
        sheet.resize(static_cast<int>(900 * scale), static_cast<int>(560 * scale));
        QApplication::processEvents();
        auto* page = qobject_cast<CDovanSettingsDlgWidget*>(sheet.CurrentPage());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(ChooseInList(*page->CameraList(), page->CameraList()->itemText(0)));
        // Lets pending layout and resize events run, since the column widths are set in answer to
        // the viewport's resize and would otherwise be read too early.
        QApplication::processEvents();
        const QTableWidget& grid = *page->Grid();
        ASSERT_EQ(grid.rowCount(), 2);
        EXPECT_EQ(grid.columnWidth(1), static_cast<int>(120 * scale));
        EXPECT_EQ(grid.columnWidth(2), static_cast<int>(100 * scale));
        EXPECT_EQ(grid.columnWidth(3), static_cast<int>(100 * scale));
        // At a scale of 1.5 the other columns take 180 + 150 + 150 = 480, which is 320 * 1.5, so
        // the four columns fill the viewport exactly.
        EXPECT_EQ(grid.columnWidth(0), grid.viewport()->width() - static_cast<int>(320 * scale));
        EXPECT_GT(grid.columnWidth(0), 0);
        SaveScreenshot(sheet, "settings sheet Dovan at scale " + std::to_string(static_cast<int>(scale * 100)));
    }
}

}  // namespace
