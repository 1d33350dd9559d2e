#include "app/gui/VornToolbarWindow.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app/gui/PreferencePageList.h"
#include "app/gui/PreferencePageWidget.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/CPSettingsDynRef.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppControllerBoundary.h"
#include "app/shell/testsupport/QuietAppWindows.h"
#include "app/shell/testsupport/UserProbeFile.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZArchiveXML.h"
#include "command/CommandProcessorThread.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "sim/installation/ExampleInstallation.h"

namespace {

// The first line that differs, before and after, to tell what changed.
std::string FirstDifference(const std::string& before, const std::string& after)
{
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    const auto line = [at](const std::string& text) {
        const size_t start = text.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t from = start == std::string::npos ? 0 : start + 1;
        return text.substr(from, text.find('\n', at) - from);
    };
    return "\"" + line(before) + "\" became \"" + line(after) + "\"";
}

// The toolbar of an application object without threads over the example
// installation, whose settings are read as the program reads them and then
// given choices that only pages read late would lose: the LED bar chosen for
// the reference, and a user-defined probe "Wand" on port 4.
class SettingsSheetOk : public testing::Test {
protected:
    SettingsSheetOk()
    {
        TestApplication();
        RegisterAppShellLibrary();
        std::string why;
        if (!vornsim::WriteExampleInstallation(m_root.Path(), vornsim::ExampleInstallationPorts{}, why)) {
            ADD_FAILURE() << why;
        }
        EXPECT_EQ(WriteUserProbeFile(m_root / "data/probes/Wand.probe", "Wand"), 0);
        VornAppOptions options;
        options.programFolder = m_root / "bin";
        m_app = std::make_unique<VornApp>(
            m_windows,
            [](VornGuiMessagePort* port) { return std::make_unique<VornAppControllerBoundary>(port); },
            [](VornApp&) { return std::unique_ptr<CommandSourceFactory>(); }, options);
        ZArchiveXML archive(m_root / "settings/VORN_App_settings.lmx", 0, true, "");
        EXPECT_EQ(archive.Open(true), 0);
        EXPECT_EQ(m_app->GetAppSettings().ReadObject(archive), 0);
        EXPECT_EQ(archive.Close(), 0);
        VornSettings& settings = m_app->GetSettings();
        EXPECT_EQ(settings.LoadSettingsFile(m_root / "settings/VORN_settings.xml"), 0);
        settings.SetToolbarConfiguration(m_app->GetAppSettings().GetToolbarConfiguration());
        settings.GetAutoDovanBar()->SetAutoZoltSelected(true);
        ZProbeSelection& probes = *settings.GetProbeSelection();
        probes.SetSelectedProbeType(1);
        probes.SetSelectedUserDefinedProbe("Wand");
        probes.SetSelectedActiveProbe("Wand", ZProbeSelection::kUserDefined);
        settings.GetUserDefProbe()->SetPortNumber(4);
        // Values of the other pages away from their defaults, some with more
        // digits than a page shows or keeps.
        ZImageModeSettings& imageMode = *settings.GetImageMode();
        std::istringstream markers("(3:4, 4:5, 5:6)");
        ZMarkerList list;
        EXPECT_TRUE(list.Parse(markers));
        imageMode.SetMarkerList(list);
        imageMode.SetTriggerType(2);
        imageMode.SetTriggerDistance_mm(0.1);
        imageMode.SetTriggerTime_ms(250);
        imageMode.SetAllowAveraging(true);
        ZTemperatureSettings& temperatures = *settings.GetTemperatures();
        temperatures.SetWorkpieceCompensation(true);
        temperatures.SetWorkpieceExpansionSelection(2);
        temperatures.SetWorkpieceExpansionCoeff(1.7e-5f);
        temperatures.SetWorkpieceTemperature(21.5);
        ZProbeSettings& aerotip = *settings.GetAerotip();
        aerotip.SetPreTouchPointMode(true);
        aerotip.SetPreTouchpointDelay_ms(2500);
        aerotip.SetScanTriggerMode(1);
        aerotip.SetScanPositionStep_mm(2.5);
        aerotip.SetProbeVolume(2);
        aerotip.SetScanButtonMode(1);
        settings.GetDynamicReference()->SetMaxResidu(0.35);
        settings.GetDynamicReference()->SetMaxMovement(0.15);
        settings.SetMeasurementFrequency(60);
        settings.SetAutoStart(false);
        // As the worker holds them, and stored as the program stores them.
        m_app->GetGuiBoundary().SetSettings(settings);
        m_app->SaveAppSettings();
    }

    // Runs the settings sheet as the settings button does, the user's part
    // done by run, which returns whether the sheet was closed with OK.
    void RunSheet(const std::function<bool(VornSettingsSheet&)>& run)
    {
        VornToolbarWindow::Options options;
        options.clock = m_clock.Clock();
        options.startTimer = false;
        options.runSettingsSheet = run;
        options.preferenceMessages = &m_messages;
        VornToolbarWindow toolbar(*m_app, options);
        toolbar.OnSettings(true);
    }

    // What the program keeps: every file of the installation, and the two
    // settings trees as the program writes them.
    std::map<std::string, std::string> StoredFiles()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path())) {
            if (!entry.is_regular_file()) continue;
            files[std::filesystem::relative(entry.path(), m_root.Path()).string()] = ReadWholeFile(entry.path());
        }
        const std::string tree = m_scratch / "tree.xml";
        EXPECT_EQ(m_app->GetSettings().SaveSettingsFile(tree), 0);
        files["(settings tree)"] = ReadWholeFile(tree);
        const std::string application = m_scratch / "application.xml";
        {
            ZArchiveXML archive(application, 0, false, "");
            EXPECT_EQ(archive.OpenNew(), 0);
            EXPECT_EQ(m_app->GetAppSettings().WriteObject(archive), 0);
            EXPECT_EQ(archive.Close(), 0);
        }
        files["(application settings)"] = ReadWholeFile(application);
        return files;
    }

    // How the sheet released the settings.
    std::vector<int> Releases()
    {
        auto& boundary = static_cast<VornAppControllerBoundary&>(m_app->GetGuiBoundary());
        std::vector<int> requests;
        int request = -1;
        while (boundary.Boundary().GetGuiCommandQueue().PopFront(request)) requests.push_back(request);
        return requests;
    }

    TempFolder m_root;
    TempFolder m_scratch;
    QuietAppWindows m_windows;
    ManualClock m_clock;
    RecordingPreferenceMessages m_messages;
    std::unique_ptr<VornApp> m_app;
};

// Opened on one page and closed with OK at once, the sheet stores back what
// every page read: the pages never shown as well as the one shown.
class SettingsSheetOkOnPage : public SettingsSheetOk, public testing::WithParamInterface<PreferencePageEntry> {};

TEST_P(SettingsSheetOkOnPage, LeavesEveryStoredFileAsItWas)
{
    const std::map<std::string, std::string> before = StoredFiles();
    Releases();
    RunSheet([&](VornSettingsSheet& sheet) {
        sheet.SelectPage(GetParam().index);
        sheet.accept();
        return sheet.result() == QDialog::Accepted;
    });
    const std::map<std::string, std::string> after = StoredFiles();
    for (const auto& [name, bytes] : before) {
        const auto kept = after.find(name);
        ASSERT_NE(kept, after.end()) << name << " is gone";
        EXPECT_TRUE(kept->second == bytes) << name << " changed: " << FirstDifference(bytes, kept->second);
    }
    for (const auto& [name, bytes] : after) EXPECT_EQ(before.count(name), 1u) << name << " is new";
    EXPECT_EQ(Releases(), std::vector<int>{VornAppGuiBoundary::kRequestReleaseSettingsUnchanged});
    EXPECT_TRUE(m_messages.errors.empty()) << m_messages.errors.front().toStdString();
    EXPECT_TRUE(m_messages.warnings.empty()) << m_messages.warnings.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryPage, SettingsSheetOkOnPage, testing::ValuesIn(PreferencePageEntries()),
                         [](const testing::TestParamInfo<PreferencePageEntry>& info) {
                             std::string name;
                             for (const char* c = info.param.caption; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c)) != 0) name += *c;
                             }
                             return name;
                         });

// The Dovan page reads the bar choice when it is first shown; an OK after an
// edit on the first page keeps the LED bar chosen.
TEST_F(SettingsSheetOk, KeepsTheLedBarWhenOnlyTheFirstPageWasEdited)
{
    const std::string camera =
        m_app->GetSettings().GetCameraSetup()->GetSelectedCamera()->GetCameraSerialNumber();
    ASSERT_FALSE(m_app->GetSettings().GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive());
    RunSheet([&](VornSettingsSheet& sheet) {
        sheet.SelectPage(0);
        sheet.CurrentPage()->Check(CPSettingsDynRef::kActive)->click();
        sheet.accept();
        return sheet.result() == QDialog::Accepted;
    });
    VornSettings& settings = m_app->GetSettings();
    EXPECT_TRUE(settings.GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber(camera)->GetDynamicReferenceActive());
    EXPECT_TRUE(settings.GetAutoDovanBar()->GetAutoZoltSelected());
    EXPECT_EQ(Releases(), std::vector<int>{VornAppGuiBoundary::kRequestReleaseSettingsApplying});
}

// The probe configuration page reads the user-defined probe and its port
// when it is first shown; an OK without it keeps both.
TEST_F(SettingsSheetOk, KeepsTheUserDefinedProbeAndItsPortOfAPageNeverShown)
{
    RunSheet([&](VornSettingsSheet& sheet) {
        sheet.accept();
        return sheet.result() == QDialog::Accepted;
    });
    VornSettings& settings = m_app->GetSettings();
    EXPECT_EQ(settings.GetProbeSelection()->GetSelectedProbeType(), 1);
    EXPECT_EQ(settings.GetProbeSelection()->GetSelectedUserDefinedProbe(), "Wand");
    EXPECT_EQ(settings.GetUserDefProbe()->GetPortNumber(), 4);
    EXPECT_EQ(Releases(), std::vector<int>{VornAppGuiBoundary::kRequestReleaseSettingsUnchanged});
}

// The Image Mode page with image mode on, as the GUI document reports it:
// an OK with the manual trigger chosen switches image mode off and counts as
// a change, whether the user chose it now or it was the trigger already;
// another trigger leaves image mode on and every file as it was.
struct ImageModeOkCase {
    const char* name;
    int storedTrigger;       // TriggerType before the sheet opens
    bool chooseManual;       // the user clicks "Manual trigger"
    bool staysOn;            // ImageModeActive after OK
    int release;             // how the sheet released the settings
};
void PrintTo(const ImageModeOkCase& c, std::ostream* os) { *os << c.name; }

class SettingsSheetOkWithImageMode : public SettingsSheetOk, public testing::WithParamInterface<ImageModeOkCase> {};

TEST_P(SettingsSheetOkWithImageMode, TheManualTriggerSwitchesImageModeOff)
{
    const ImageModeOkCase& c = GetParam();
    constexpr int kImageModePage = 2;
    constexpr int kManualTriggerButton = 1250;
    VornSettings& settings = m_app->GetSettings();
    settings.GetImageMode()->SetImageModeActive(true);
    settings.GetImageMode()->SetTriggerType(c.storedTrigger);
    m_app->GetGuiBoundary().SetSettings(settings);      // as the worker holds them
    m_app->GetGuiDocument().SetGuiFeedback(6, true);   // the worker's indication of image mode
    Releases();
    RunSheet([&](VornSettingsSheet& sheet) {
        sheet.SelectPage(kImageModePage);
        if (c.chooseManual) sheet.CurrentPage()->Radio(kManualTriggerButton)->click();
        sheet.accept();
        return sheet.result() == QDialog::Accepted;
    });
    EXPECT_EQ(settings.GetImageMode()->GetImageModeActive(), c.staysOn);
    EXPECT_EQ(settings.GetImageMode()->GetTriggerType(), c.chooseManual ? 0 : c.storedTrigger);
    EXPECT_EQ(Releases(), std::vector<int>{c.release});
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, SettingsSheetOkWithImageMode,
    testing::Values(
        ImageModeOkCase{"ManualChosen", 2, true, false, VornAppGuiBoundary::kRequestReleaseSettingsApplying},
        ImageModeOkCase{"ManualAlready", 0, false, false, VornAppGuiBoundary::kRequestReleaseSettingsApplying},
        ImageModeOkCase{"TimeKept", 2, false, true, VornAppGuiBoundary::kRequestReleaseSettingsUnchanged}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
