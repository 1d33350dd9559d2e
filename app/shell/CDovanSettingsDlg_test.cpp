/*
 * Checks the reference-bar settings page against real files in a temporary folder. Each test
 * builds a page on the fixture's settings tree and file locations, calls Initialize to load the
 * settings file and the list of bar serial numbers, works the page through its setters or an
 * import, and compares the page's members, the tree and the disk with what is expected. The
 * fixture writes a valid settings file first, so a test of a missing or blocked file has to remove
 * it. Probe files must be in place before Initialize, which builds the list.
 */
#include "app/shell/CDovanSettingsDlg.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/testsupport/StoredAccessLevel.h"
#include "app/shell/testsupport/UserProbeFile.h"
#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "settings/DovanSettings.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// A probe folder, a camera-calibration folder and a reference-check
// settings file with a nominal length of 1200 mm.
class DovanPage : public testing::Test {
protected:
    DovanPage()
    {
        RegisterAppShellLibrary();
        std::filesystem::create_directory(m_folder / "probes");
        std::filesystem::create_directory(m_folder / "calib");
        m_locations.SetOstrelSearchPath(m_folder / "probes");
        m_locations.SetCameraCalibrationPath(m_folder / "calib");
        DovanSettings dovan;
        dovan.m_nominalLength = 1200.0;
        ZArchiveXML archive(SettingsFile());
        // Plain EXPECTs, since gtest's ASSERT macros return from the function and cannot be used
        // in a constructor. A failure is recorded and the test body still runs.
        EXPECT_EQ(archive.Open(false), 0);
        EXPECT_EQ(dovan.WriteObject(archive), 0);
        EXPECT_EQ(archive.Close(), 0);
    }

    std::string SettingsFile() const { return m_folder / "Dovan_settings.xml"; }
    std::string ProbeFolder() const { return m_folder / "probes"; }

    // A bar calibration file with one bar model, or a plain probe file.
    void WriteProbeFile(const std::string& path, const std::string& serial, bool barModel = true)
    {
        // Either way the serial number goes into the file's content and is independent of the
        // file's name, so b.probe can hold Z9. A failed ASSERT leaves this helper only; the
        // calling test runs on with the failure recorded.
        if (barModel) {
            ASSERT_EQ(WriteLedBarFile(path, serial), 0);
            return;
        }
        ZUnifiedProbeModelArchive archive;
        archive.SetProbeSerialNumber(serial);
        archive.AddProbeModel(ZUnifiedAerotipModel());
        ASSERT_EQ(archive.WriteToFile(path), 0);
    }

    // Reads the file through an archive of its own, so the value comes from disk and not from the
    // page's member. If reading fails, the expectations record it and whatever dovan holds is
    // returned.
    double StoredNominalLength()
    {
        DovanSettings dovan;
        ZArchiveXML archive(SettingsFile());
        EXPECT_EQ(archive.Open(true), 0);
        EXPECT_EQ(dovan.ReadObject(archive), 0);
        BestEffort(archive.Close());
        return dovan.m_nominalLength;
    }

    // Declared first, so it is destroyed after the members that hold paths into it.
    TempFolder m_folder;
    VornAppFileLocations m_locations;
    VornSettings m_settings;
    VornAppSettings m_app;
    std::string m_message;
};

TEST_F(DovanPage, BarChoiceReachesTheSettingsOnlyOnOk)
{
    m_settings.GetAutoDovanBar()->SetAutoZoltSelected(false);
    const int level = 48;
    // The level is stored beside the value. The last checks read 48 back, which shows that OK
    // changes the choice and leaves the access level alone.
    m_settings.GetAutoDovanBar()->SetAutoZoltSelected(false, &level);
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    ASSERT_EQ(page.Initialize(m_message), 0);
    EXPECT_EQ(page.m_nominalLength, 1200.0);
    page.SetBarChoice(1);
    // Cancel: the sheet never stores, and nothing else reached the tree.
    EXPECT_FALSE(m_settings.GetAutoDovanBar()->GetAutoZoltSelected());

    // Plays the sheet's OK: the page's edits reach the tree only through this write-back, whose
    // changed flag tells that something differed.
    PreferenceWriteBack back(m_settings, m_app);
    page.StoreSettings(back);
    int stored = 0;
    EXPECT_TRUE(m_settings.GetAutoDovanBar()->GetAutoZoltSelected(&stored));
    EXPECT_EQ(stored, 48);
    EXPECT_TRUE(back.changed);
}

TEST_F(DovanPage, NominalLengthIsWrittenOnOkAndAFailedWriteIsReported)
{
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    ASSERT_EQ(page.Initialize(m_message), 0);
    // 5000.1 is just over the upper bound of 5000. The next text fails for its decimal comma,
    // although 1500.5 itself is in range; both give the same status.
    EXPECT_EQ(page.SetNominalLengthText("5000.1", m_message), CDOVANSETTINGSDLG_NOMINAL_LENGTH);
    EXPECT_EQ(page.SetNominalLengthText("1500,5", m_message), CDOVANSETTINGSDLG_NOMINAL_LENGTH);
    EXPECT_EQ(m_message,
              "Incorrect value entered for 'standard Dovan bar nominal length'\r\nEnter a value between 0 and 5000.");
    ASSERT_EQ(page.SetNominalLengthText("1500.5", m_message), 0);
    PreferenceWriteBack back(m_settings, m_app);
    page.StoreSettings(back);
    EXPECT_EQ(page.StoreMessage(), "");
    EXPECT_TRUE(back.errors.empty());
    EXPECT_EQ(StoredNominalLength(), 1500.5);

    // The file turned into something that cannot be replaced.
    std::filesystem::remove(SettingsFile());
    // A directory under the file's name makes the write fail without relying on a read-only mark,
    // which an account with full rights could pass over.
    std::filesystem::create_directory(SettingsFile());
    // Nothing was edited since the first store, yet the test expects the write to be tried again
    // and its failure reported.
    page.StoreSettings(back);
    EXPECT_EQ(page.StoreMessage(),
              "Failed writing the file " + SettingsFile() + " \nVerify if the file is not marked as read-only and retry.");
    EXPECT_EQ(back.errors, std::vector<std::string>{page.StoreMessage()});   // the sheet shows it
    // The failure has to show in three places: the page's own message, the write-back's error list
    // and the thread's error handler.
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(CDOVANSETTINGSDLG_SAVENOMINALLENGTH));
}

TEST_F(DovanPage, UnreadableSettingsFileKeepsTheDefaultAndIsNotWritten)
{
    std::filesystem::remove(SettingsFile());
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    EXPECT_EQ(page.Initialize(m_message), CDOVANSETTINGSDLG_READSETTINGS);
    EXPECT_EQ(m_message, "Failed reading the file " + SettingsFile() + " \nVerify if the file exists and retry.");
    // 1500 is the page's default and differs from the 1200 that the fixture wrote, so a value left
    // over from the file would be noticed.
    EXPECT_EQ(page.m_nominalLength, 1500.0);
    PreferenceWriteBack back(m_settings, m_app);
    page.StoreSettings(back);
    // Storing after a failed read must not create the file, or defaults would take the place of
    // settings that could not be read.
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(DovanPage, SerialNumberListFromTheBarFiles)
{
    {
        // With no bar file at all, a stored serial number that is not listed leaves the page
        // unmodified, as there is nothing to select in its place.
        m_settings.GetAutoDovanBar()->SetSerialNumber("Z2");
        CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
        ASSERT_EQ(page.Initialize(m_message), 0);
        EXPECT_TRUE(page.m_serialNumbers.empty());
        EXPECT_EQ(page.m_serialIndex, -1);
        EXPECT_FALSE(page.m_modified);
    }
    // Created in the order Z9, Z1, so the expected list Z1, Z9 cannot come from the order of
    // creation.
    WriteProbeFile(ProbeFolder() + "/b.probe", "Z9");
    WriteProbeFile(ProbeFolder() + "/a.probe", "Z1");
    WriteProbeFile(ProbeFolder() + "/c.probe", "T5", false);   // no bar: left out
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    ASSERT_EQ(page.Initialize(m_message), 0);
    EXPECT_EQ(page.m_serialNumbers, (std::vector<std::string>{"Z1", "Z9"}));
    EXPECT_EQ(page.m_serialIndex, 0);   // Z2 is none of them
    EXPECT_EQ(page.m_serialNumber, "Z1");
    // Initialize replaced the stored Z2 by the first listed entry, so OK would now store a
    // different serial number.
    EXPECT_TRUE(page.m_modified);
}

// A tree that chose the LED bar without a serial number loads as it is; the
// page refuses to be left that way, since the reference check would then
// look for a bar file named ".probe".
TEST_F(DovanPage, LedBarNeedsASerialNumber)
{
    struct Case {
        const char* name;
        const char* stored;   // the tree's serial number
        bool barFile;         // "Z1.probe" lies in the probe folder
        // 0 is the standard bar and 1 the LED bar; the loop derives the stored flag from it.
        int choice;
        int selected;         // the list's entry chosen afterwards; -2 for no choice
        bool refused;
        int level = 32;       // Dovan_AL: above 32 the user cannot change the bar choice
    };
    // The second row passes with an empty stored serial number because Z1.probe gives the page an
    // entry to select; the third passes on the stored Z7 without a file. A single blank counts as
    // no serial number. The last two rows test the border of the access level: 48 locks the choice
    // and lifts the refusal, 32 does not.
    const Case cases[] = {
        {"StandardBarWithoutSerial", "", false, 0, -2, false},
        {"LedBarWithListedSerial", "", true, 1, -2, false},
        {"LedBarWithStoredSerialOnly", "Z7", false, 1, -2, false},
        {"LedBarWithoutSerial", "", false, 1, -2, true},
        {"LedBarWithBlankSerial", " ", false, 1, -2, true},
        {"LedBarWithListEmptied", "Z1", true, 1, -1, true},
        {"LedBarWithoutSerialLockedForTheUser", "", false, 1, -2, false, 48},
        {"LedBarWithoutSerialAtTheUsersLevel", "", false, 1, -2, true, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one folder and one settings tree. A Z1.probe left from an earlier row
        // would give a later one a serial number, so the file is removed and the serial number,
        // choice and level are set anew in each round.
        std::filesystem::remove(ProbeFolder() + "/Z1.probe");
        if (c.barFile) WriteProbeFile(ProbeFolder() + "/Z1.probe", "Z1");
        m_settings.GetAutoDovanBar()->SetSerialNumber(c.stored);
        m_settings.GetAutoDovanBar()->SetAutoZoltSelected(c.choice == 1);
        ASSERT_TRUE(SetStoredAccessLevel(m_settings, "Dovan_AL", c.level, m_folder / "tree.xml"));
        CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
        ASSERT_EQ(page.Initialize(m_message), 0);
        EXPECT_EQ(page.m_barChoice, c.choice);
        if (c.selected != -2) page.SelectSerialNumber(c.selected);
        // Initialize may have written to the message, and an accepted row requires it to be empty
        // after the check.
        m_message.clear();
        if (!c.refused) {
            EXPECT_EQ(page.CheckLedBarSerialNumber(m_message), 0);
            EXPECT_EQ(m_message, "");
            continue;
        }
        EXPECT_EQ(page.CheckLedBarSerialNumber(m_message), CDOVANSETTINGSDLG_NO_LED_BAR_SERIAL);
        EXPECT_EQ(m_message, "No Dovan LED bar serial number is selected.\nSelect a serial number, import a "
                             "Dovan LED bar calibration file with Browse... or choose the standard Dovan bar.");
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), CDOVANSETTINGSDLG_NO_LED_BAR_SERIAL);
    }
}

// One import to try: what the chosen file holds and what ImportBarFile must answer. Status 0 means
// that the file is copied into the probe folder, and the message is then not looked at.
struct ImportCase {
    const char* name;
    const char* serial;   // null: the chosen file is no probe file
    int status;
    const char* message;  // "%s" stands for the chosen file
};

// Each row runs on a fixture of its own and so in a fresh temporary folder, which lets the test
// compare the complete list of files.
class DovanImportTest : public DovanPage, public testing::WithParamInterface<ImportCase> {};

// The serial number read from the chosen file names the copy only when it is
// a plain name: "../x" would put it beside the probe folder.
TEST_P(DovanImportTest, StoresUnderAPlainSerialNameOnly)
{
    const ImportCase& c = GetParam();
    const std::string chosen = m_folder / "chosen.probe";
    if (c.serial != nullptr) {
        WriteProbeFile(chosen, c.serial);
    } else {
        WriteWholeFile(chosen, "no probe");
    }
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    ASSERT_EQ(page.Initialize(m_message), 0);
    const int status = page.ImportBarFile(chosen, m_message);
    EXPECT_EQ(status, c.status);
    std::vector<std::string> files;
    // Walks the whole temporary folder and not just the probe folder, so a copy gone astray is
    // seen: "../Bar7" would end up as Bar7.probe beside chosen.probe.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Path())) {
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(m_folder.Path()).string());
    }
    // The order of directory iteration is unspecified. Sorted by character code,
    // "Dovan_settings.xml" comes before "chosen.probe", as capitals precede small letters.
    std::sort(files.begin(), files.end());
    if (status == 0) {
        EXPECT_EQ(files, (std::vector<std::string>{"Dovan_settings.xml", "chosen.probe", "probes/Bar7.probe"}));
        EXPECT_EQ(page.m_serialNumbers, std::vector<std::string>{"Bar7"});
        EXPECT_EQ(page.m_serialIndex, 0);
        EXPECT_EQ(page.m_serialNumber, "Bar7");
        EXPECT_TRUE(page.m_modified);
        return;
    }
    std::string message = c.message;
    // A row that fails must have "%s" in its message: without it find returns npos and replace
    // throws.
    message.replace(message.find("%s"), 2, chosen);
    EXPECT_EQ(m_message, message);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(c.status));
    // A refused import leaves the disk as it was, with the chosen file still in place.
    EXPECT_EQ(files, (std::vector<std::string>{"Dovan_settings.xml", "chosen.probe"}));
    EXPECT_FALSE(page.m_modified);
    EXPECT_EQ(page.m_serialNumber, "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DovanImportTest,
    testing::Values(
        ImportCase{"Plain", "Bar7", 0, ""},
        ImportCase{"NoSerial", " ", CDOVANSETTINGSDLG_IMPORT_NO_SERIAL,
                   "No serial number in Dovan LED bar calibration file %s"},
        ImportCase{"UpOneFolder", "../Bar7", CDOVANSETTINGSDLG_IMPORT_SERIAL_NOT_A_NAME,
                   "The serial number ../Bar7 in Dovan LED bar calibration file %s cannot name a file."},
        ImportCase{"Wildcard", "Bar*", CDOVANSETTINGSDLG_IMPORT_SERIAL_NOT_A_NAME,
                   "The serial number Bar* in Dovan LED bar calibration file %s cannot name a file."},
        ImportCase{"NotAProbeFile", nullptr, CDOVANSETTINGSDLG_IMPORT_UNREADABLE,
                   "Failed to open the Dovan LED bar calibration file %s\nThe file is either corrupt or missing."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DovanPage, ImportThatCannotBeWrittenIsReported)
{
    const std::string chosen = m_folder / "chosen.probe";
    WriteProbeFile(chosen, "Bar7");
    // A directory where the copy should go makes the write fail, while the chosen file itself is
    // readable and its serial number valid.
    std::filesystem::create_directory(ProbeFolder() + "/Bar7.probe");
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    ASSERT_EQ(page.Initialize(m_message), 0);
    EXPECT_EQ(page.ImportBarFile(chosen, m_message), CDOVANSETTINGSDLG_IMPORT_WRITE);
    EXPECT_EQ(m_message, "Failed to write file " + ProbeFolder() + "/Bar7.probe.");
    // A bar whose file was not written must not be listed, or OK could store a serial number
    // without a file.
    EXPECT_TRUE(page.m_serialNumbers.empty());
}

// The file in place is not written again, and the list selects the serial
// number that OK stores.
TEST_F(DovanPage, ImportOfAFileAlreadyInPlaceWritesNothing)
{
    const std::string inPlace = ProbeFolder() + "/Bar7.probe";
    WriteProbeFile(inPlace, "Bar7");
    WriteProbeFile(ProbeFolder() + "/Bar3.probe", "Bar3");
    const auto written = std::filesystem::last_write_time(inPlace);
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    ASSERT_EQ(page.Initialize(m_message), 0);
    // Bar3 is selected at first, so the import has to move the selection to the second entry.
    ASSERT_EQ(page.m_serialIndex, 0);
    // Initialize may have set the flag by selecting Bar3; cleared here, it can only be set again
    // by the import.
    page.m_modified = false;
    ASSERT_EQ(page.ImportBarFile(inPlace, m_message), 0);
    EXPECT_EQ(page.m_serialNumbers, (std::vector<std::string>{"Bar3", "Bar7"}));
    EXPECT_EQ(page.m_serialIndex, 1);
    EXPECT_EQ(page.m_serialNumber, "Bar7");
    EXPECT_EQ(std::filesystem::last_write_time(inPlace), written);
    EXPECT_TRUE(page.m_modified);
}

// A file in place that the list skipped (no bar model in it) is listed and
// selected once imported, as its serial number is what OK stores.
TEST_F(DovanPage, ImportInPlaceOfAFileTheListSkippedListsIt)
{
    WriteProbeFile(ProbeFolder() + "/Bar3.probe", "Bar3");
    const std::string inPlace = ProbeFolder() + "/Tip5.probe";
    WriteProbeFile(inPlace, "Tip5", false);
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    ASSERT_EQ(page.Initialize(m_message), 0);
    // The scan leaves Tip5 out for want of a bar model, so its later entry must come from the
    // import.
    ASSERT_EQ(page.m_serialNumbers, std::vector<std::string>{"Bar3"});
    ASSERT_EQ(page.ImportBarFile(inPlace, m_message), 0);
    EXPECT_EQ(page.m_serialNumbers, (std::vector<std::string>{"Bar3", "Tip5"}));
    EXPECT_EQ(page.m_serialIndex, 1);
    EXPECT_EQ(page.m_serialNumber, "Tip5");
}

TEST_F(DovanPage, CameraWithoutResults)
{
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("C1234");
    m_settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
    CDovanSettingsDlg page(m_settings, m_locations, SettingsFile());
    ASSERT_EQ(page.Initialize(m_message), 0);
    page.SelectCamera(0);
    EXPECT_EQ(page.m_resultLine, "No Dovan data available.");
    EXPECT_TRUE(page.GridRows().empty());
    EXPECT_EQ(page.DefaultReportName(), "C1234_Dovan_Report.htm");
    const auto states = page.ControlStates();
    // A control that the page does not mention counts as enabled, so the check on the reset button
    // holds whether it is listed as on or not listed.
    const auto state = [&](int id) {
        for (const auto& [control, on] : states) {
            if (control == id) return on;
        }
        return true;
    };
    EXPECT_FALSE(state(CDovanSettingsDlg::kResultsGrid));
    EXPECT_FALSE(state(CDovanSettingsDlg::kCompensationGroup));
    EXPECT_FALSE(state(CDovanSettingsDlg::kReport));
    EXPECT_TRUE(state(CDovanSettingsDlg::kReset));
    // Reset stays enabled without results. It fails here because the calibration folder is empty,
    // and the message names the file to copy there.
    EXPECT_EQ(page.ResetCompensation(m_message), CDOVANSETTINGSDLG_RESET_NO_TPC);
    EXPECT_EQ(m_message, "Dovan compensation parameter file for camera C1234 not found.\nCopy the camera TPC-file "
                         "C1234_Dovan.tpc to the folder " + (m_folder / "calib") + " or re-install Vorn.");
}

}  // namespace
