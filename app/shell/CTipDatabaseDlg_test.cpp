/*
 * Writes small probe files into a temporary folder, builds the page on that folder and on fresh
 * settings, and compares the lists, the tip grid, the control levels and the stored settings with
 * what is expected. The files and stored settings are prepared before Initialize, which fills the
 * page from them. After that the tests call the page's methods as its radio buttons and lists
 * would. The store tests then hand the page a write-back object and check the settings tree that
 * it changed.
 */
#include "app/shell/CTipDatabaseDlg.h"

#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/testsupport/UserProbeFile.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class TipDatabasePage : public testing::Test {
protected:
    // Google Test builds a new fixture for each test, so the registration below is called several
    // times in one process and must bear that.
    TipDatabasePage()
    {
        RegisterAppShellLibrary();
        // The helpers write into this same folder, so the page's lists show just the files that a
        // test has made.
        m_locations.SetOstrelSearchPath(m_folder.Path());
    }

    // An Aerotip file whose tips have the numbers and radii given.
    void WriteAerotip(const std::string& serial, const std::vector<std::pair<int, double>>& tips)
    {
        // The serial number is both the file's name and the number stored inside it, so a test can
        // name an Aerotip by one string.
        ZUnifiedProbeModelArchive archive;
        archive.SetProbeSerialNumber(serial);
        for (const auto& [number, radius] : tips) {
            ZUnifiedAerotipModel tip;
            tip.SetTipNumber(number);
            tip.SetTipRadius(radius);
            // A fixed date and time let the tests compare the grid's "Calibrated" column as plain
            // text.
            tip.GetCalibrationRecord().SetDate("2026-03-01");
            tip.GetCalibrationRecord().SetTime("10:15");
            archive.AddProbeModel(tip);
        }
        // A failed ASSERT leaves only this helper; the calling test goes on and is reported as
        // failed.
        ASSERT_EQ(archive.WriteToFile(m_folder / (serial + ".probe")), 0);
    }

    void WriteUserProbe(const std::string& name)
    {
        ASSERT_EQ(WriteUserProbeFile(m_folder / (name + ".probe"), name), 0);
    }

    TempFolder m_folder;
    VornAppFileLocations m_locations;
    VornSettings m_settings;
    VornAppSettings m_app;
};

TEST_F(TipDatabasePage, WithoutUserProbesTheUserPartIsOff)
{
    // The stored type asks for the user-defined probe, but the folder holds no such file, so the
    // page has to fall back to type 0.
    m_settings.GetProbeSelection()->SetSelectedProbeType(1);
    CTipDatabaseDlg page(m_settings, m_locations);
    page.Initialize();
    EXPECT_EQ(page.m_probeType, 0);
    EXPECT_TRUE(page.AccessMap().IsLocked(CTipDatabaseDlg::kUserType, 32));
    // This check and the next fix the limit from both sides: the list is locked at level 127 and
    // open at 128.
    EXPECT_TRUE(page.AccessMap().IsLocked(CTipDatabaseDlg::kUserList, 127));
    EXPECT_FALSE(page.AccessMap().IsLocked(CTipDatabaseDlg::kUserList, 128));
    EXPECT_TRUE(page.Grid().missing);
    // With no Aerotip file there is no serial number to show; the two spaces after "Aerotip" are
    // part of the expected text.
    EXPECT_EQ(page.Grid().rows, (Rows{{"Aerotip  calibration data missing."}}));
}

TEST_F(TipDatabasePage, ShowsTheTipsOfTheChosenAerotip)
{
    WriteAerotip("A100", {{1, 1.5}});
    WriteAerotip("A200", {{3, 2.0}, {7, 0.25}});
    WriteUserProbe("Wand");
    // Type 1 holds here because "Wand" exists; it is what greys the headings and locks the Aerotip
    // list below.
    m_settings.GetProbeSelection()->SetSelectedProbeType(1);
    CTipDatabaseDlg page(m_settings, m_locations);
    page.Initialize();
    EXPECT_EQ(page.m_aerotips, (std::vector<std::string>{"A100", "A200"}));
    EXPECT_EQ(page.m_userProbes, std::vector<std::string>{"Wand"});
    // Index 1 is "A200" in the sorted list. The grid must follow the selection without another
    // Initialize.
    page.SelectAerotip(1);
    EXPECT_EQ(page.Grid().headings, (std::vector<std::string>{"Tip", "Calibrated", "Diam."}));
    // The file stores radii and the grid shows diameters with two decimals: 2.0 becomes "4.00" and
    // 0.25 becomes "0.50".
    EXPECT_EQ(page.Grid().rows, (Rows{{"3", "2026-03-01 10:15", "4.00"}, {"7", "2026-03-01 10:15", "0.50"}}));
    EXPECT_TRUE(page.Grid().headingsGrey) << "the user-defined probe is chosen";
    EXPECT_TRUE(page.AccessMap().IsLocked(CTipDatabaseDlg::kAerotipList, 32));
}

TEST_F(TipDatabasePage, StoredNamesThatMatchNothingSelectTheFirstEntry)
{
    WriteAerotip("A100", {{1, 1.5}});
    WriteAerotip("A200", {{1, 1.5}});
    // "A2" is only the beginning of "A200". A search that accepted a partial match would give
    // index 1 instead of 0.
    m_settings.GetProbeSelection()->SetSelectedActiveProbe("A2", ZProbeSelection::kAerotip);
    CTipDatabaseDlg page(m_settings, m_locations);
    page.Initialize();
    EXPECT_EQ(page.m_aerotipIndex, 0);
}

// OK after the page was left: the user-probe list showed its first entry,
// "Wand", whatever name was stored.
struct StoreCase {
    const char* name;
    int storedType;
    const char* storedName;   // SelectedUserDefinedProbe before, no model held
    int pageType;
    int port;
    // Expected value of the write-back's change flag, which is true as soon as one stored value
    // differs.
    bool changed;
    int type;        // stored afterwards
    int activeKind;
    const char* userProbe;
    int portNumber;
    bool modelLoaded;
};

// Google Test finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the structure.
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class TipDatabaseStoreTest : public TipDatabasePage, public testing::WithParamInterface<StoreCase> {};

TEST_P(TipDatabaseStoreTest, AppliesTheProbeChoice)
{
    const StoreCase& c = GetParam();
    WriteUserProbe("Wand");
    m_settings.GetProbeSelection()->SetSelectedProbeType(c.storedType);
    m_settings.GetProbeSelection()->SetSelectedUserDefinedProbe(c.storedName);
    // Starts from port 3, so a stored 4 can only come from the page's port choice.
    m_settings.GetUserDefProbe()->SetPortNumber(3);
    // Here the application settings name the same folder as the page; a later test sets them
    // apart.
    m_app.SetFileLocations(m_locations);
    CTipDatabaseDlg page(m_settings, m_locations);
    page.Initialize();
    // The choices come after Initialize, because that call sets the page's type from the stored
    // one.
    page.SetProbeType(c.pageType);
    page.SetPortChoice(c.port);
    page.StoreUserProbeSelection(0);   // the page is left showing the list's first entry
    PreferenceWriteBack back(m_settings, m_app);
    page.StoreSettings(back);
    const ZProbeSelection& selection = *m_settings.GetProbeSelection();
    EXPECT_EQ(back.changed, c.changed);
    EXPECT_EQ(selection.GetSelectedProbeType(), c.type);
    EXPECT_EQ(selection.GetProbeModelType(), c.activeKind);
    EXPECT_EQ(selection.GetSelectedUserDefinedProbe(), c.userProbe);
    // The port goes with the user-defined probe. In "BackToTheVeliqProbe" the page's choice is
    // port 4, yet 3 stays stored and the name stays empty, because the page's type is 0.
    EXPECT_EQ(m_settings.GetUserDefProbe()->GetPortNumber(), c.portNumber);
    EXPECT_EQ(selection.GetProbeModel(ZProbeSelection::kUserDefined) != nullptr, c.modelLoaded);
    // With type 1 the active probe must also carry the chosen name; for type 0 no serial number is
    // expected here.
    if (c.type == 1) {
        EXPECT_EQ(selection.GetSelectedActiveProbeSerialNumber(), c.userProbe);
    }
}

// "StoredNameOfNoFile" keeps type 1 and port 3, so its change comes from the name, "Gone" to
// "Wand". In "NameStoredBeforeChosenAgain" the name is already right and only the type changes,
// yet the model must still be loaded. The case names become test names, so they may hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Choices, TipDatabaseStoreTest,
    testing::Values(
        StoreCase{"UserProbeOnPort4", 0, "", 1, 1, true, 1, ZProbeSelection::kUserDefined, "Wand", 4, true},
        StoreCase{"BackToTheVeliqProbe", 1, "", 0, 1, true, 0, ZProbeSelection::kVeliq, "", 3, false},
        StoreCase{"StoredNameOfNoFile", 1, "Gone", 1, 0, true, 1, ZProbeSelection::kUserDefined, "Wand", 3, true},
        StoreCase{"NameStoredBeforeChosenAgain", 0, "Wand", 1, 0, true, 1, ZProbeSelection::kUserDefined, "Wand", 3,
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving the page with no entry shown keeps the name read.
TEST_F(TipDatabasePage, LeavingWithoutAShownEntryKeepsTheStoredName)
{
    WriteUserProbe("Wand");
    m_settings.GetProbeSelection()->SetSelectedUserDefinedProbe("Gone");
    CTipDatabaseDlg page(m_settings, m_locations);
    page.Initialize();
    // The list has one entry, so -1 means nothing is shown and 1 is the first index past its end.
    for (int shown : {-1, 1}) {
        page.StoreUserProbeSelection(shown);
        EXPECT_EQ(page.m_chosenUserProbe, "Gone");
    }
    page.StoreUserProbeSelection(0);
    EXPECT_EQ(page.m_chosenUserProbe, "Wand");
}

// The chosen user-defined probe's model is read from the folder the list
// shows, whatever folder the application settings name as they stand.
TEST_F(TipDatabasePage, TheChosenModelIsReadFromTheFolderTheListShows)
{
    WriteUserProbe("Wand");
    VornAppFileLocations elsewhere;
    elsewhere.SetOstrelSearchPath("../data");
    // The application settings name another folder than the page, so a model looked up through
    // them would not be the file written above.
    m_app.SetFileLocations(elsewhere);
    CTipDatabaseDlg page(m_settings, m_locations);
    page.Initialize();
    page.SetProbeType(1);
    page.StoreUserProbeSelection(0);
    PreferenceWriteBack back(m_settings, m_app);
    page.StoreSettings(back);
    const ZProbeSelection& selection = *m_settings.GetProbeSelection();
    EXPECT_EQ(selection.GetSelectedUserDefinedProbe(), "Wand");
    EXPECT_NE(selection.GetProbeModel(ZProbeSelection::kUserDefined), nullptr);
    EXPECT_EQ(selection.GetProbeModelsLocation(ZProbeSelection::kUserDefined), 0);
}

}  // namespace
