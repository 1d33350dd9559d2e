#include "app/gui/VornToolbarWindow.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/gui/PreferencePageList.h"
#include "app/gui/PreferencePageWidget.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/CDovanSettingsDlg.h"
#include "app/shell/CPComport.h"
#include "app/shell/CPDynRefAdvancedSettings.h"
#include "app/shell/CPSettingsDynRef.h"
#include "app/shell/CTipDatabaseDlg.h"
#include "app/shell/LanguageSettings.h"
#include "app/shell/VornApp.h"
#include "app/shell/VornAppControllerBoundary.h"
#include "app/shell/testsupport/QuietAppWindows.h"
#include "app/shell/testsupport/UserProbeFile.h"
#include "app_data/VornAppSettings.h"
#include "archive/ZArchiveXML.h"
#include "command/CommandProcessorThread.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/DovanSettings.h"
#include "settings/VornSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZScriptSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "settings/ZUserProbeSettings.h"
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

// The settings files as the next start reads them.
struct OnDisk {
    std::string root;       // the installation's folder, for the files beside the two
    VornSettings tree;
    VornAppSettings app;
    std::string treeText;   // the tree's file as written
    DovanSettings dovan;    // the reference check's settings
};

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
        // As the worker holds them, and stored as the program stores them,
        // with the language the program read from the installation at start.
        m_app->SetLanguage("english");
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

    // Settings before the sheet opens, stored as the program stores them.
    void Prepare(const std::function<void(VornSettings&, VornAppSettings&)>& prepare)
    {
        if (!prepare) return;
        VornSettings& settings = m_app->GetSettings();
        prepare(settings, m_app->GetAppSettings());
        m_app->GetGuiBoundary().SetSettings(settings);
        m_app->SaveAppSettings();
    }

    std::unique_ptr<OnDisk> ReadOnDisk()
    {
        auto disk = std::make_unique<OnDisk>();
        disk->root = m_root.Path();
        EXPECT_EQ(disk->tree.LoadSettingsFile(m_root / "settings/VORN_settings.xml"), 0);
        disk->treeText = ReadWholeFile(m_root / "settings/VORN_settings.xml");
        ZArchiveXML archive(m_root / "settings/VORN_App_settings.lmx", 0, true, "");
        EXPECT_EQ(archive.Open(true), 0);
        EXPECT_EQ(disk->app.ReadObject(archive), 0);
        EXPECT_EQ(archive.Close(), 0);
        ZArchiveXML dovan(m_root / "settings/Dovan_settings.xml");
        EXPECT_EQ(dovan.Open(true), 0);
        EXPECT_EQ(disk->dovan.ReadObject(dovan), 0);
        EXPECT_EQ(dovan.Close(), 0);
        return disk;
    }

    void ExpectStoredFilesAsBefore(const std::map<std::string, std::string>& before)
    {
        const std::map<std::string, std::string> after = StoredFiles();
        for (const auto& [name, bytes] : before) {
            const auto kept = after.find(name);
            ASSERT_NE(kept, after.end()) << name << " is gone";
            EXPECT_TRUE(kept->second == bytes) << name << " changed: " << FirstDifference(bytes, kept->second);
        }
        for (const auto& [name, bytes] : after) EXPECT_EQ(before.count(name), 1u) << name << " is new";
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
        sheet.SelectPage(GetParam().index);   // as a right-click on a button opens it
        sheet.show();
        EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Ok));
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
        sheet.show();
        ClickButton(*sheet.CurrentPage()->Check(CPSettingsDynRef::kActive));
        EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Ok));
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
        sheet.show();
        EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Ok));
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
        sheet.show();
        if (c.chooseManual) ClickButton(*sheet.CurrentPage()->Radio(kManualTriggerButton));
        EXPECT_TRUE(ClickDialogButton(sheet, QDialogButtonBox::Ok));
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

// ---- Every control of the sheet moved as a user moves it ----

namespace {

std::string Text(double value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}
std::string Text(float value)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}
std::string Text(int64_t value) { return std::to_string(value); }
std::string Text(int32_t value) { return std::to_string(value); }
std::string Text(bool value) { return value ? "1" : "0"; }

using Gesture = std::function<void(QWidget&)>;
Gesture Click()
{
    return [](QWidget& control) { ClickButton(*qobject_cast<QAbstractButton*>(&control)); };
}
Gesture Type(const char* text)
{
    return [text](QWidget& control) { TypeInto(*qobject_cast<QLineEdit*>(&control), text); };
}
Gesture Drag(int value)
{
    return [value](QWidget& control) { DragSlider(*qobject_cast<QSlider*>(&control), value); };
}
Gesture Groove(int value)
{
    return [value](QWidget& control) { ClickSliderGroove(*qobject_cast<QSlider*>(&control), value); };
}
Gesture Key(Qt::Key key)
{
    return [key](QWidget& control) { QTest::keyClick(&control, key); };
}
Gesture TypeName(const char* text)
{
    return [text](QWidget& control) { TypeIntoList(*qobject_cast<QComboBox*>(&control), text); };
}
Gesture Choose(const char* entry)
{
    return [entry](QWidget& control) {
        EXPECT_TRUE(ChooseInList(*qobject_cast<QComboBox*>(&control), entry)) << entry << " is not in the list";
    };
}
// One move, then another on a second control of the same page, which the
// first move opened.
Gesture Then(Gesture first, int control, Gesture second)
{
    return [first, control, second](QWidget& moved) {
        first(moved);
        QWidget* page = moved.parentWidget();
        while (page != nullptr && qobject_cast<PreferencePageWidget*>(page) == nullptr) page = page->parentWidget();
        QWidget* next = page != nullptr ? qobject_cast<PreferencePageWidget*>(page)->Control(control) : nullptr;
        if (next == nullptr || !next->isEnabled()) {
            ADD_FAILURE() << "control " << control << " is missing or locked";
            return;
        }
        second(*next);
    };
}

// One control moved on its page away from what the installation holds:
// what the control shows after OK and when the sheet opens again, and what
// the settings files then hold (typed from the page's description).
struct UserMoveCase {
    const char* name;
    int page;
    int control;
    Gesture move;
    const char* shown;
    std::function<std::string(OnDisk&)> stored;
    const char* storedText;
    // Settings before the sheet opens, where the installation's would keep
    // the control locked or at the value moved to.
    std::function<void(VornSettings&, VornAppSettings&)> prepare = nullptr;
    int shownControl = 0;   // where the move shows, when not on the control moved
    // Files put into the installation (its folder given) before the sheet
    // opens, where a list needs a second entry.
    std::function<void(const std::string&)> install = nullptr;
    // What the user does on the page opened again before looking, where the
    // move showed on another camera.
    Gesture reopen = nullptr;
};
void PrintTo(const UserMoveCase& c, std::ostream* os) { *os << c.name; }

// The optimisation page at 10 Hz with averaging 6 (sliders at 1 and 2).
void AtTenHertz(VornSettings& settings, VornAppSettings&)
{
    settings.SetMeasurementFrequency(10);
    settings.SetTriggerAveraging(6);
}
std::string FrequencyAndAveraging(OnDisk& disk)
{
    return Text(disk.tree.GetMeasurementFrequency()) + " " + Text(disk.tree.GetTriggerAveraging());
}
// The pre-touch page is locked while the toolbar has no pre-touch button.
void WithPreTouchButton(VornSettings& settings, VornAppSettings& app)
{
    settings.GetToolbarConfiguration()->SetEnablePreTouch(1);
    app.GetToolbarConfiguration().SetEnablePreTouch(1);
}
// The user-defined probe file "Wand" lies in the probe folder, but no name
// is stored and the Aerotip and Veliq probes are in use.
void NoUserProbeChosen(VornSettings& settings, VornAppSettings&)
{
    ZProbeSelection& probes = *settings.GetProbeSelection();
    probes.SetSelectedProbeType(0);
    probes.SetSelectedUserDefinedProbe("");
    probes.SetSelectedActiveProbe("", ZProbeSelection::kVeliq);
}
// The text of the file's first element of that name; "?" for none.
std::string ElementText(const std::string& file, const std::string& name)
{
    const std::string open = "<" + name + ">";
    const size_t start = file.find(open);
    const size_t end = start == std::string::npos ? start : file.find("</" + name + ">", start);
    return end == std::string::npos ? "?" : file.substr(start + open.size(), end - start - open.size());
}
// The probe selection as the file keeps it (its reduced form: the type and
// the user-defined probe's name).
std::string ProbeUsed(OnDisk& disk)
{
    return ElementText(disk.treeText, "SelectedProbeType") + " " +
           ElementText(disk.treeText, "SelectedUserDefinedProbe");
}

// The script connection: its type (1 serial, 0 TCP) and port.
std::string Connection(OnDisk& disk)
{
    return Text(disk.tree.GetScript()->GetConnectionType()) + " " + Text(disk.tree.GetScript()->GetConnectionPort());
}

// A dynamic-reference configuration of the installation's search folder,
// as the next start reads it.
CDynRefConfiguration ReferenceFile(const OnDisk& disk, const std::string& name)
{
    CDynRefConfiguration configuration;
    ZArchiveXML archive(disk.root + "/data/dynref/" + name + ".dat");
    EXPECT_EQ(archive.Open(true), 0) << name;
    EXPECT_EQ(configuration.ReadObject(archive), 0) << name;
    EXPECT_EQ(archive.Close(), 0);
    return configuration;
}
// The dynamic-reference switch and configuration name of a camera.
std::string CameraReference(OnDisk& disk, const char* serial)
{
    const ZCameraSpecificSettings* camera = disk.tree.GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber(serial);
    if (camera == nullptr) return "no camera";
    return Text(camera->GetDynamicReferenceActive()) + " " + camera->GetDynReferenceFile();
}
// A second configuration beside "Table", with its layout.
void SecondConfiguration(const std::string& root)
{
    std::filesystem::copy_file(root + "/data/dynref/Table.dat", root + "/data/dynref/Bench.dat");
}
// Two translations beside the program (the installation has none; the
// program, English, needs none).
void TwoTranslations(const std::string& root)
{
    std::filesystem::create_directories(root + "/bin");
    WriteWholeFile(root + "/bin/Vorn Deutsch.qm", "translation");
    WriteWholeFile(root + "/bin/Vorn Nederlands.qm", "translation");
}
// A second user-defined probe beside "Wand".
void SecondUserProbe(const std::string& root)
{
    EXPECT_EQ(WriteUserProbeFile(root + "/data/probes/Stick.probe", "Stick"), 0);
}
// The script connection over TCP on the data port 2000.
void OverTcp(VornSettings& settings, VornAppSettings&)
{
    settings.GetScript()->SetConnectionType(0);
    settings.GetScript()->SetConnectionPort(2000);
}

// A toolbar switch as the next start's toolbar reads it.
UserMoveCase ToolbarSwitch(const char* name, int control, int32_t (CToolbarConfig::*get)(int*) const,
                           const char* shown, const char* stored)
{
    return {name, 13, control, Click(), shown,
            [get](OnDisk& disk) { return Text((disk.app.GetToolbarConfiguration().*get)(nullptr)); }, stored};
}

// The sheet shown, its page chosen in the tree with the mouse.
void OpenOn(VornSettingsSheet& sheet, int page)
{
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    const PreferencePageEntry* entry = nullptr;
    for (const PreferencePageEntry& candidate : PreferencePageEntries()) {
        if (candidate.index == page) entry = &candidate;
    }
    ASSERT_NE(entry, nullptr);
    QTreeWidget& tree = *sheet.Tree();
    QTreeWidgetItem* item = nullptr;
    for (const QString& name : QString(entry->caption).split("::")) {
        QTreeWidgetItem* parent = item;
        item = nullptr;
        const int count = parent != nullptr ? parent->childCount() : tree.topLevelItemCount();
        for (int i = 0; i < count && item == nullptr; ++i) {
            QTreeWidgetItem* child = parent != nullptr ? parent->child(i) : tree.topLevelItem(i);
            if (child->text(0) == name) item = child;
        }
        ASSERT_NE(item, nullptr) << entry->caption;
    }
    ClickTreeItem(tree, *item);
    QApplication::processEvents();
    ASSERT_EQ(sheet.CurrentPage(), sheet.Page(page)) << entry->caption;
}

// Closes the sheet with a click on the button; whether it closed with OK.
bool Press(VornSettingsSheet& sheet, QDialogButtonBox::StandardButton which)
{
    QTest::mouseClick(sheet.findChild<QDialogButtonBox*>()->button(which), Qt::LeftButton);
    return sheet.result() == QDialog::Accepted;
}

// The control of the page shown, when the user can reach it.
QWidget* ReachableControl(VornSettingsSheet& sheet, int id)
{
    QWidget* control = sheet.CurrentPage() != nullptr ? sheet.CurrentPage()->Control(id) : nullptr;
    if (control == nullptr || !control->isVisible() || !control->isEnabled()) {
        ADD_FAILURE() << "control " << id << " is missing or locked";
        return nullptr;
    }
    return control;
}

class SettingsSheetByUser : public SettingsSheetOk, public testing::WithParamInterface<UserMoveCase> {
protected:
    void SetUp() override
    {
        if (GetParam().install) GetParam().install(m_root.Path());
        Prepare(GetParam().prepare);
    }
};

TEST_P(SettingsSheetByUser, StoresWhatTheControlShows)
{
    const UserMoveCase& c = GetParam();
    const int shownId = c.shownControl != 0 ? c.shownControl : c.control;

    // Cancel after the move leaves every file as it was.
    const std::map<std::string, std::string> before = StoredFiles();
    RunSheet([&](VornSettingsSheet& sheet) {
        OpenOn(sheet, c.page);
        QWidget* control = ReachableControl(sheet, c.control);
        if (control == nullptr) return false;
        c.move(*control);
        return Press(sheet, QDialogButtonBox::Cancel);
    });
    ExpectStoredFilesAsBefore(before);

    // OK after the move stores what the control shows.
    RunSheet([&](VornSettingsSheet& sheet) {
        OpenOn(sheet, c.page);
        QWidget* control = ReachableControl(sheet, c.control);
        if (control == nullptr) return false;
        c.move(*control);
        const bool accepted = Press(sheet, QDialogButtonBox::Ok);
        EXPECT_EQ(ShownText(*sheet.CurrentPage()->Control(shownId)), c.shown);
        return accepted;
    });
    EXPECT_TRUE(m_messages.errors.empty()) << m_messages.errors.front().toStdString();
    EXPECT_EQ(c.stored(*ReadOnDisk()), c.storedText);

    // The sheet opened again shows it.
    RunSheet([&](VornSettingsSheet& sheet) {
        OpenOn(sheet, c.page);
        if (c.reopen) c.reopen(*sheet.CurrentPage()->Control(c.control));
        EXPECT_EQ(ShownText(*sheet.CurrentPage()->Control(shownId)), c.shown);
        return Press(sheet, QDialogButtonBox::Cancel);
    });
}

// A decimal comma cannot be typed: "2,5" shows as "25", which OK refuses
// with the field's range; the sheet stays, and Cancel then leaves every
// file as it was.
TEST_F(SettingsSheetOk, RefusesADisplacementTypedWithACommaAndStoresNothing)
{
    const std::map<std::string, std::string> before = StoredFiles();
    RunSheet([&](VornSettingsSheet& sheet) {
        OpenOn(sheet, 1);
        auto* field = qobject_cast<QLineEdit*>(ReachableControl(sheet, CPDynRefAdvancedSettings::kMaxDisplacement));
        if (field == nullptr) return false;
        TypeInto(*field, "2,5");
        EXPECT_EQ(field->text(), "25");
        EXPECT_FALSE(Press(sheet, QDialogButtonBox::Ok));
        EXPECT_TRUE(sheet.isVisible());
        return Press(sheet, QDialogButtonBox::Cancel);
    });
    ASSERT_EQ(m_messages.errors.size(), 1u);
    EXPECT_EQ(m_messages.errors[0].toStdString(),
              "Incorrect value entered for 'Maximum displacement'\r\nEnter a value between 0 and 10.");
    ExpectStoredFilesAsBefore(before);
}

// The sheet's OK, whatever it changed (here nothing), has the output
// protocol tell the next failure of each kind again; Cancel does not.
TEST_F(SettingsSheetOk, OkRenewsTheProtocolsGatesAndCancelDoesNot)
{
    const ProtocolThreadParameters& protocol = m_app->GetProtocolParameters();
    const uint32_t before = protocol.GetGateRenewals();
    RunSheet([](VornSettingsSheet& sheet) { return Press(sheet, QDialogButtonBox::Cancel); });
    EXPECT_EQ(protocol.GetGateRenewals(), before);
    RunSheet([](VornSettingsSheet& sheet) { return Press(sheet, QDialogButtonBox::Ok); });
    EXPECT_EQ(protocol.GetGateRenewals(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    EveryControl, SettingsSheetByUser,
    testing::Values(
        // Dynamic Reference::Advanced: the displacement with two decimals.
        UserMoveCase{"MaxDisplacementTyped", 1, CPDynRefAdvancedSettings::kMaxDisplacement, Type("7.5"), "7.50",
                     [](OnDisk& d) { return Text(d.tree.GetDynamicReference()->GetMaxMovement()); }, "7.5"},
        // Preferences::Aerotip Optimization: f = 10 x frequency position; the
        // averaging 1, 6f/10, f or 3f at its positions 1 to 4.
        UserMoveCase{"FrequencyDragged", 11, 1319, Drag(3), "3", FrequencyAndAveraging, "30 18", AtTenHertz},
        UserMoveCase{"FrequencyGrooveClicked", 11, 1319, Groove(4), "2", FrequencyAndAveraging, "20 12", AtTenHertz},
        UserMoveCase{"FrequencyArrowKey", 11, 1319, Key(Qt::Key_Right), "2", FrequencyAndAveraging, "20 12",
                     AtTenHertz},
        UserMoveCase{"AveragingDragged", 11, 1321, Drag(4), "4", FrequencyAndAveraging, "10 30", AtTenHertz},
        UserMoveCase{"AveragingGrooveClicked", 11, 1321, Groove(3), "3", FrequencyAndAveraging, "10 10",
                     AtTenHertz},
        UserMoveCase{"AveragingArrowKey", 11, 1321, Key(Qt::Key_Left), "1", FrequencyAndAveraging, "10 1",
                     AtTenHertz},
        UserMoveCase{"LedCountTyped", 11, 1311, Type("24"), "24",
                     [](OnDisk& d) { return Text(d.tree.GetOptimizeNbrMarkers()); }, "24"},
        UserMoveCase{"LedCountBelowRangeBroughtIn", 11, 1311, Type("5"), "9",
                     [](OnDisk& d) { return Text(d.tree.GetOptimizeNbrMarkers()); }, "9"},
        // Hardware Configuration::Probe Configuration.
        UserMoveCase{"UserProbeAsTheListShowsIt", 15, 1433, Click(), "Wand", ProbeUsed, "1 Wand", NoUserProbeChosen,
                     1434},
        UserMoveCase{"AerotipProbeChosen", 15, 1432, Click(), "1", ProbeUsed, "0 Wand"},
        UserMoveCase{"UserProbeOnPort3", 15, 1438, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetUserDefProbe()->GetPortNumber()); }, "3"},
        // Preferences::Toolbar Configuration: the switches reach the
        // application settings file.
        ToolbarSwitch("ToolbarStart", 1322, &CToolbarConfig::GetEnableStart, "0", "0"),
        ToolbarSwitch("ToolbarOstrel", 1323, &CToolbarConfig::GetEnableOstrel, "0", "0"),
        ToolbarSwitch("ToolbarDovan", 1324, &CToolbarConfig::GetEnableDovan, "0", "0"),
        ToolbarSwitch("ToolbarInitMarkers", 1325, &CToolbarConfig::GetEnableInitMarkers, "0", "0"),
        ToolbarSwitch("ToolbarJump", 1326, &CToolbarConfig::GetEnableJump, "0", "0"),
        ToolbarSwitch("ToolbarPreTouch", 1321, &CToolbarConfig::GetEnablePreTouch, "1", "1"),
        ToolbarSwitch("ToolbarDynRef", 1280, &CToolbarConfig::GetEnableDynRef, "0", "0"),
        ToolbarSwitch("ToolbarWorkPiece", 1281, &CToolbarConfig::GetEnableWorkPiece, "0", "0"),
        ToolbarSwitch("ToolbarImageMode", 1283, &CToolbarConfig::GetEnableImageMode, "0", "0"),
        ToolbarSwitch("ToolbarAssistant", 1284, &CToolbarConfig::GetEnableAssistant, "0", "0"),
        ToolbarSwitch("ToolbarExit", 1285, &CToolbarConfig::GetEnableExit, "0", "0"),
        UserMoveCase{"ToolbarAtTheBottom", 13, 1358, Click(), "1",
                     [](OnDisk& d) { return Text(d.app.GetToolbarPosTop()); }, "0"},
        UserMoveCase{"ToolbarTopMostOnError", 13, 1368, Click(), "1",
                     [](OnDisk& d) { return Text(d.app.GetAutoShowToolbarTopMost()); }, "1"},
        UserMoveCase{"ToolbarAutoScroll", 13, 1369, Click(), "0",
                     [](OnDisk& d) { return Text(d.app.GetAutoScrollToolbar()); }, "0"},
        // Image Mode (the installation's trigger is the time trigger).
        UserMoveCase{"ImageLedsOnPort3", 2, 1244, Type("7"), "7",
                     [](OnDisk& d) { return Text(int64_t{d.tree.GetImageMode()->GetMarkerList()->GetAmount(3)}); },
                     "7"},
        UserMoveCase{"ImageLedsOnPort4", 2, 1245, Type("9"), "9",
                     [](OnDisk& d) { return Text(int64_t{d.tree.GetImageMode()->GetMarkerList()->GetAmount(4)}); },
                     "9"},
        UserMoveCase{"ImageDistanceTrigger", 2, 1246, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetImageMode()->GetTriggerType()); }, "1"},
        UserMoveCase{"ImageDistanceStep", 2, 1247, Type("12.5"), "12.50",
                     [](OnDisk& d) { return Text(d.tree.GetImageMode()->GetTriggerDistance_mm()); }, "12.5"},
        UserMoveCase{"ImagePostTriggerTime", 2, 1251, Type("1500"), "1500",
                     [](OnDisk& d) { return Text(d.tree.GetImageMode()->GetDistanceTriggerDelay_ms()); }, "1500"},
        UserMoveCase{"ImageTimeStep", 2, 1249, Type("400"), "400",
                     [](OnDisk& d) { return Text(d.tree.GetImageMode()->GetTriggerTime_ms()); }, "400"},
        UserMoveCase{"ImageAveraging", 2, 1367, Click(), "0",
                     [](OnDisk& d) { return Text(d.tree.GetImageMode()->GetAllowAveraging()); }, "0"},
        // Image Mode::Advanced.
        UserMoveCase{"ImageModeProbe", 3, 1315, Click(), "0",
                     [](OnDisk& d) { return Text(d.tree.GetImageMode()->GetAllowProbeInImagemode()); }, "0"},
        // Pre-Touch Point.
        UserMoveCase{"PreTouchOff", 4, 1510, Click(), "0",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetPreTouchPointMode()); }, "0",
                     WithPreTouchButton},
        UserMoveCase{"PreTouchTime", 4, 1311, Type("0"), "0",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetPreTouchpointDelay_ms()); }, "0",
                     WithPreTouchButton},
        // Scanning.
        UserMoveCase{"ScanContinuously", 5, 1298, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetScanTriggerMode()); }, "0"},
        UserMoveCase{"ScanTimeStep", 5, 1265, Type("250"), "250",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetScanTimeStep_ms()); }, "250"},
        UserMoveCase{"ScanDistanceStep", 5, 1264, Type("3.75"), "3.75",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetScanPositionStep_mm()); }, "3.75"},
        // Workpiece temperature compensation (the installation's: on, custom 17).
        UserMoveCase{"WorkpieceCompensationOff", 6, 1284, Click(), "0",
                     [](OnDisk& d) { return Text(d.tree.GetTemperatures()->GetWorkpieceCompensation()); }, "0"},
        UserMoveCase{"WorkpieceSteel", 6, 1286, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetTemperatures()->GetWorkpieceExpansionSelection()); },
                     "0"},
        UserMoveCase{"WorkpieceCustomCoefficient", 6, 1289, Type("11.5"), "11.50",
                     [](OnDisk& d) { return Text(d.tree.GetTemperatures()->GetWorkpieceExpansionCoeff()); },
                     "1.15e-05"},
        UserMoveCase{"WorkpieceReferenceTemperature", 6, 1291, Type("22.5"), "22.50",
                     [](OnDisk& d) { return Text(d.tree.GetTemperatures()->GetWorkpieceReferenceTemperature()); },
                     "22.5"},
        UserMoveCase{"WorkpieceTemperature", 6, 1292, Type("19.25"), "19.25",
                     [](OnDisk& d) { return Text(d.tree.GetTemperatures()->GetWorkpieceTemperature()); }, "19.25"},
        // Aerotip Assistant (application settings).
        UserMoveCase{"AssistantAlways", 7, 1320, Click(), "1",
                     [](OnDisk& d) { return Text(d.app.GetProbeAssistantSetting()); }, "2"},
        // Preferences::Measurement Parameters.
        UserMoveCase{"OrangeLedsRefused", 9, 1282, Click(), "0",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetAllowOrangeMeasurements()); }, "0"},
        UserMoveCase{"InvisiblesNotAsOrigin", 9, 1283, Click(), "0",
                     [](OnDisk& d) { return Text(d.tree.GetSendInvisiblesAsOrigin()); }, "0"},
        UserMoveCase{"AutoStartOn", 9, 1285, Click(), "1", [](OnDisk& d) { return Text(d.tree.GetAutoStart()); },
                     "1"},
        // Preferences::Aerotip Volume and Button Configuration.
        UserMoveCase{"VolumeLow", 10, 1267, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetProbeVolume()); }, "0"},
        UserMoveCase{"ButtonNoFunction", 12, 1222, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetScanButtonMode()); }, "0"},
        // Dynamic Reference, for the selected camera.
        UserMoveCase{"ReferenceActive", 0, 1225, Click(), "1",
                     [](OnDisk& d) {
                         return Text(d.tree.GetCameraSetup()->GetSelectedCamera()->GetDynamicReferenceActive());
                     },
                     "1"},
        // Dovan (the installation's: the LED bar).
        UserMoveCase{"DovanStandardBar", 8, 1455, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAutoDovanBar()->GetAutoZoltSelected()); }, "0"},
        // Dynamic Reference::Advanced (the averaging is hidden at its level 64).
        UserMoveCase{"ReferenceDeformation", 1, 1303, Type("1.25"), "1.25",
                     [](OnDisk& d) { return Text(d.tree.GetDynamicReference()->GetMaxResidu()); }, "1.25"},
        UserMoveCase{"ReferenceDisplacement", 1, 1304, Type("3.5"), "3.50",
                     [](OnDisk& d) { return Text(d.tree.GetDynamicReference()->GetMaxMovement()); }, "3.5"},
        // Hardware Configuration::Configuration (the installation's: serial, COM1).
        UserMoveCase{"ConnectionComPort", 14, 1213, Type("5"), "5", Connection, "1 5"},
        UserMoveCase{"ConnectionTcp", 14, 1515, Click(), "1", Connection, "0 1024"},
        UserMoveCase{"ConnectionDataPort", 14, 1222, Type("4000"), "4000", Connection, "0 4000", OverTcp},
        UserMoveCase{"ConnectionSerial", 14, 1514, Click(), "1", Connection, "1 2", OverTcp},
        UserMoveCase{"ScriptTyped", 14, 1214, Type("../script/Other.script"), "../script/Other.script",
                     [](OnDisk& d) { return d.tree.GetFileLocations()->GetProtocolFile(); }, "../script/Other.script"},
        UserMoveCase{"LanguageChosen", 14, 1216, Choose("Nederlands"), "Nederlands",
                     [](OnDisk& d) {
                         LanguageSettings language;
                         language.ReadFromFile(d.root + "/settings/language.xml");
                         return language.GetLanguage();
                     },
                     "Nederlands", nullptr, 0, TwoTranslations},
        // Dynamic Reference: the camera Left's configuration "Table", its two
        // parts on; only the last part's fields are open.
        UserMoveCase{"ReferenceSecondDescription", 0, 1312, Type("Back fixture"), "Back fixture",
                     [](OnDisk& d) { return ReferenceFile(d, "Table").GetDynRef2Description(); }, "Back fixture"},
        UserMoveCase{"ReferenceSecondCount", 0, 1321, Type("5"), "5",
                     [](OnDisk& d) { return Text(ReferenceFile(d, "Table").GetNumberOfMarkersDynRef2()); }, "5"},
        UserMoveCase{"ReferenceSecondPartOff", 0, 1309, Click(), "0",
                     [](OnDisk& d) { return Text(ReferenceFile(d, "Table").IsDynRef2Activated()); }, "0"},
        UserMoveCase{"ReferenceFirstDescription", 0, 1309, Then(Click(), 1311, Type("Front")), "Front",
                     [](OnDisk& d) { return ReferenceFile(d, "Table").GetDynRef1Description(); }, "Front", nullptr,
                     1311},
        UserMoveCase{"ReferenceFirstCount", 0, 1309, Then(Click(), 1320, Type("4")), "4",
                     [](OnDisk& d) { return Text(ReferenceFile(d, "Table").GetNumberOfMarkersDynRef1()); }, "4",
                     nullptr, 1320},
        // The third part's count is the file's 0 until the user types one.
        UserMoveCase{"ReferenceThirdPartOn", 0, 1310, Then(Click(), 1322, Type("3")), "1",
                     [](OnDisk& d) {
                         const CDynRefConfiguration table = ReferenceFile(d, "Table");
                         return Text(table.IsDynRef3Activated()) + " " + Text(table.GetFirstMarkerDynRef3()) + " " +
                                Text(table.GetNumberOfMarkersDynRef3());
                     },
                     "1 7 3"},
        UserMoveCase{"ReferenceThirdDescription", 0, 1310, Then(Then(Click(), 1322, Type("3")), 1313, Type("Top")), "Top",
                     [](OnDisk& d) { return ReferenceFile(d, "Table").GetDynRef3Description(); }, "Top", nullptr,
                     1313},
        UserMoveCase{"ReferenceThirdCount", 0, 1310, Then(Click(), 1322, Type("6")), "6",
                     [](OnDisk& d) { return Text(ReferenceFile(d, "Table").GetNumberOfMarkersDynRef3()); }, "6",
                     nullptr, 1322},
        UserMoveCase{"PerivoReferences", 0, 1226, Click(), "1",
                     [](OnDisk& d) { return Text(ReferenceFile(d, "Table").IsPerivoReference()); }, "1"},
        UserMoveCase{"ReferenceNameTyped", 0, 1307, TypeName("Bench"), "Bench",
                     [](OnDisk& d) {
                         return CameraReference(d, "Z740-101") + " " + Text(ReferenceFile(d, "Bench").IsDynRef2Activated());
                     },
                     "0 Bench 0"},
        UserMoveCase{"ReferenceNameCleared", 0, 1307, TypeName(""), "",
                     [](OnDisk& d) {
                         return CameraReference(d, "Z740-101") + "|" +
                                Text(std::filesystem::exists(d.root + "/data/dynref/.dat"));
                     },
                     "0 |0"},
        UserMoveCase{"ReferenceNameChosen", 0, 1307, Choose("Bench"), "Bench",
                     [](OnDisk& d) { return CameraReference(d, "Z740-101"); }, "0 Bench", nullptr, 0,
                     SecondConfiguration},
        UserMoveCase{"ReferenceActiveOnTheSecondCamera", 0, 1448, Then(Choose("Right"), 1225, Click()), "1",
                     [](OnDisk& d) { return CameraReference(d, "Z740-102") + "/" + CameraReference(d, "Z740-101"); },
                     "1 default/0 Table", nullptr, 1225, nullptr, Choose("Right")},
        // Dynamic Reference::Advanced.
        UserMoveCase{"SemiAutomaticDetection", 1, 1237, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetDynamicReference()->GetAutoDynamicReferenceActive()); },
                     "1"},
        // Hardware Configuration::Probe Configuration.
        UserMoveCase{"UserProbeFromTheList", 15, 1434, Choose("Stick"), "Stick", ProbeUsed, "1 Stick", nullptr, 0,
                     SecondUserProbe},
        UserMoveCase{"UserProbeOnPort4", 15, 1439, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetUserDefProbe()->GetPortNumber()); }, "4",
                     [](VornSettings& settings, VornAppSettings&) { settings.GetUserDefProbe()->SetPortNumber(3); }},
        // The radio buttons of the other pages the installation has not chosen.
        UserMoveCase{"ImageManualTrigger", 2, 1250, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetImageMode()->GetTriggerType()); }, "0"},
        UserMoveCase{"ImageTimeTrigger", 2, 1248, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetImageMode()->GetTriggerType()); }, "2",
                     [](VornSettings& settings, VornAppSettings&) { settings.GetImageMode()->SetTriggerType(1); }},
        UserMoveCase{"ScanByDistance", 5, 1300, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetScanTriggerMode()); }, "2"},
        UserMoveCase{"ScanByTime", 5, 1299, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetScanTriggerMode()); }, "1",
                     [](VornSettings& settings, VornAppSettings&) { settings.GetAerotip()->SetScanTriggerMode(2); }},
        UserMoveCase{"WorkpieceAluminium", 6, 1287, Click(), "1",
                     [](OnDisk& d) {
                         const ZTemperatureSettings& t = *d.tree.GetTemperatures();
                         return Text(t.GetWorkpieceExpansionSelection()) + " " + Text(t.GetWorkpieceExpansionCoeff());
                     },
                     "1 2.3e-05"},
        UserMoveCase{"WorkpieceCustom", 6, 1288, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetTemperatures()->GetWorkpieceExpansionSelection()); }, "2",
                     [](VornSettings& settings, VornAppSettings&) {
                         settings.GetTemperatures()->SetWorkpieceExpansionSelection(0);
                     }},
        UserMoveCase{"AssistantNever", 7, 1318, Click(), "1",
                     [](OnDisk& d) { return Text(d.app.GetProbeAssistantSetting()); }, "0"},
        UserMoveCase{"AssistantForSpecialTasks", 7, 1319, Click(), "1",
                     [](OnDisk& d) { return Text(d.app.GetProbeAssistantSetting()); }, "1",
                     [](VornSettings&, VornAppSettings& app) { app.SetProbeAssistantSetting(2); }},
        UserMoveCase{"VolumeMedium", 10, 1268, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetProbeVolume()); }, "1"},
        UserMoveCase{"VolumeHigh", 10, 1269, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetProbeVolume()); }, "2",
                     [](VornSettings& settings, VornAppSettings&) { settings.GetAerotip()->SetProbeVolume(0); }},
        UserMoveCase{"ButtonClickAndHold", 12, 1224, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetScanButtonMode()); }, "2"},
        UserMoveCase{"ButtonOneClick", 12, 1223, Click(), "1",
                     [](OnDisk& d) { return Text(d.tree.GetAerotip()->GetScanButtonMode()); }, "1",
                     [](VornSettings& settings, VornAppSettings&) { settings.GetAerotip()->SetScanButtonMode(0); }},
        UserMoveCase{"ToolbarAtTheTop", 13, 1357, Click(), "1", [](OnDisk& d) { return Text(d.app.GetToolbarPosTop()); },
                     "1", [](VornSettings&, VornAppSettings& app) { app.SetToolbarPosTop(false); }},
        UserMoveCase{"OptimizationReset", 11, 1096, Click(), "1", FrequencyAndAveraging, "10 6", nullptr, 1319}),
    [](const auto& info) { return std::string(info.param.name); });

// The script chosen with "..." in the file chooser reaches the field, the
// settings file after OK and the page opened again.
TEST_F(SettingsSheetOk, TheScriptChosenByBrowsingIsStored)
{
    constexpr int kConfigurationPage = 14;
    const std::string chosen = m_root / "script/Other.script";
    m_messages.chosenFile = QString::fromStdString(chosen);
    RunSheet([&](VornSettingsSheet& sheet) {
        OpenOn(sheet, kConfigurationPage);
        auto* browse = qobject_cast<QPushButton*>(ReachableControl(sheet, CPComport::kBrowseScript));
        if (browse == nullptr) return false;
        ClickButton(*browse);
        EXPECT_EQ(ShownText(*sheet.CurrentPage()->Control(CPComport::kScript)), chosen);
        return Press(sheet, QDialogButtonBox::Ok);
    });
    EXPECT_EQ(m_messages.offeredFile.toStdString(), m_root / "script/Echo.script");
    EXPECT_EQ(ReadOnDisk()->tree.GetFileLocations()->GetProtocolFile(), chosen);
    RunSheet([&](VornSettingsSheet& sheet) {
        OpenOn(sheet, kConfigurationPage);
        EXPECT_EQ(ShownText(*sheet.CurrentPage()->Control(CPComport::kScript)), chosen);
        return Press(sheet, QDialogButtonBox::Cancel);
    });
}

// The Aerotip list only shows an Aerotip's tip database: the tips of the
// Aerotip chosen with the keys fill the grid, and OK, like Cancel, leaves
// every file as it was.
TEST_F(SettingsSheetOk, TheAerotipListShowsATipDatabaseAndStoresNothing)
{
    ZUnifiedAerotipModel tip;
    tip.SetTipNumber(5);
    tip.SetTipRadius(2.0);
    ZUnifiedProbeModelArchive second;
    second.SetVersion("1.0");
    second.SetProbeSerialNumber("4720");
    second.AddProbeModel(tip);
    ASSERT_EQ(second.WriteToFile(m_root / "data/probes/4720.probe"), 0);
    Prepare([](VornSettings& settings, VornAppSettings&) { settings.GetProbeSelection()->SetSelectedProbeType(0); });
    const std::map<std::string, std::string> before = StoredFiles();
    constexpr int kProbePage = 15;
    for (const QDialogButtonBox::StandardButton close : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
        RunSheet([&](VornSettingsSheet& sheet) {
            OpenOn(sheet, kProbePage);
            auto* list = qobject_cast<QComboBox*>(ReachableControl(sheet, CTipDatabaseDlg::kAerotipList));
            auto* grid = qobject_cast<QTableWidget*>(sheet.CurrentPage()->Control(CTipDatabaseDlg::kTipGrid));
            if (list == nullptr || grid == nullptr) return false;
            EXPECT_EQ(ShownText(*list), "4711");
            EXPECT_TRUE(ChooseInList(*list, "4720"));
            EXPECT_EQ(grid->rowCount(), 1);
            for (const auto& [column, text] : {std::pair{0, "5"}, std::pair{2, "4.00"}}) {
                const QTableWidgetItem* cell = grid->item(0, column);
                EXPECT_EQ(cell != nullptr ? cell->text().toStdString() : "no cell", text) << "column " << column;
            }
            return Press(sheet, close);
        });
        ExpectStoredFilesAsBefore(before);
    }
    EXPECT_TRUE(m_messages.errors.empty()) << m_messages.errors.front().toStdString();
}

// A value outside its field's bounds, typed by the user: OK shows the page's
// message, keeps the sheet open on the page and stores nothing.
struct RefusedCase {
    const char* name;
    int page;
    int field;
    const char* typed;
    const char* message;
    std::function<void(VornSettings&, VornAppSettings&)> prepare = nullptr;
    // How often the page says it: twice where the field checks its value
    // as the focus leaves it for OK, and OK checks it again.
    size_t times = 1;
    bool exclamation = false;   // the page's box has the exclamation icon, not the stop sign
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SettingsSheetRefusedValue : public SettingsSheetOk, public testing::WithParamInterface<RefusedCase> {
protected:
    void SetUp() override { Prepare(GetParam().prepare); }
};

TEST_P(SettingsSheetRefusedValue, ShowsThePagesMessageAndStoresNothing)
{
    const RefusedCase& c = GetParam();
    const std::map<std::string, std::string> before = StoredFiles();
    RunSheet([&](VornSettingsSheet& sheet) {
        OpenOn(sheet, c.page);
        auto* field = qobject_cast<QLineEdit*>(ReachableControl(sheet, c.field));
        if (field == nullptr) return false;
        TypeInto(*field, c.typed);
        EXPECT_FALSE(Press(sheet, QDialogButtonBox::Ok));
        EXPECT_EQ(sheet.CurrentPage(), sheet.Page(c.page)) << "the page keeps the user";
        EXPECT_TRUE(sheet.isVisible());
        return Press(sheet, QDialogButtonBox::Cancel);
    });
    const std::vector<QString>& boxes = c.exclamation ? m_messages.warnings : m_messages.errors;
    const std::vector<QString>& others = c.exclamation ? m_messages.errors : m_messages.warnings;
    ASSERT_EQ(boxes.size(), c.times);
    for (const QString& box : boxes) EXPECT_EQ(box.toStdString(), c.message);
    EXPECT_TRUE(others.empty()) << others.front().toStdString();
    ExpectStoredFilesAsBefore(before);
}

INSTANTIATE_TEST_SUITE_P(
    OutOfBounds, SettingsSheetRefusedValue,
    testing::Values(
        RefusedCase{"ImageTimeStep", 2, 1249, "30001",
                    "Incorrect value entered for 'Time step'\r\nEnter a value between 0 and 30000."},
        RefusedCase{"ImageDistanceStep", 2, 1247, "1000.5",
                    "Incorrect value entered for 'Distance step'\r\nEnter a value between 0 and 1000."},
        RefusedCase{"ScanTimeStep", 5, 1265, "99.9",
                    "Incorrect value entered for 'Time step'\r\nEnter a value between 100 and 1e+308."},
        RefusedCase{"PreTouchTime", 4, 1311, "-1",
                    "Incorrect value entered for 'PreTouch Active Time [s]'\r\nEnter a value between 0 and "
                    "2147483647.",
                    WithPreTouchButton},
        // The time is stored as a signed 32-bit number: a larger one would
        // come back negative.
        RefusedCase{"PreTouchTimeAboveTheStoredRange", 4, 1311, "2147483648",
                    "Incorrect value entered for 'PreTouch Active Time [s]'\r\nEnter a value between 0 and "
                    "2147483647.",
                    WithPreTouchButton},
        RefusedCase{"ImageLedsOnPort4", 2, 1245, "256",
                    "Incorrect value entered for 'Port 4'\r\nEnter a value between 0 and 255."},
        RefusedCase{"ReferenceDisplacement", 1, 1304, "10.5",
                    "Incorrect value entered for 'Maximum displacement'\r\nEnter a value between 0 and 10."},
        RefusedCase{"ComPort", 14, 1213, "9", "Incorrect value entered for 'COM Port'\r\nEnter a value between 1 and 8."},
        RefusedCase{"DataPort", 14, 1222, "65536",
                    "Incorrect value entered for 'Data Port'\r\nEnter a value between 0 and 65535.", OverTcp},
        RefusedCase{"ReferenceCount", 0, 1321, "10000",
                    "Incorrect value entered for 'Number of LEDs'\r\nEnter a value between 0 and 9999.", nullptr, 2},
        RefusedCase{"ReferenceTooFewLeds", 0, 1321, "2", "Right fixture needs at least 3 LEDs!", nullptr, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// ---- The Dovan page's controls moved as a user moves them ----

namespace {

// The standard bar chosen, whose nominal length the user may type.
void StandardBarChosen(VornSettings& settings, VornAppSettings&)
{
    settings.GetAutoDovanBar()->SetAutoZoltSelected(false);
}

// A second LED bar's calibration file beside the installation's bar 4712.
void SecondLedBar(VornSettings&, VornAppSettings& app)
{
    EXPECT_EQ(WriteLedBarFile(app.GetFileLocations().GetOstrelSearchPath() + "/4713.probe", "4713"), 0);
}

// The bar as the reference check finds it: the LED bar chosen (1) or the
// standard bar (0), and the LED bar's serial number.
std::string BarUsed(OnDisk& disk)
{
    const ZAutoDovanSettings& bar = *disk.tree.GetAutoDovanBar();
    return Text(bar.GetAutoZoltSelected()) + " " + bar.GetSerialNumber();
}

// The bar choice's other button is in the list of every control above. The
// buttons Reset and Report act on files at once, as Browse does with a file
// from elsewhere (CDovanSettingsDlgWidget_test; with a file in the probe
// folder below), the camera list only chooses the results shown, and the
// results grid takes no input.
INSTANTIATE_TEST_SUITE_P(
    DovanPage, SettingsSheetByUser,
    testing::Values(
        UserMoveCase{"DovanLedBar", 8, 1456, Click(), "1", BarUsed, "1 4712", StandardBarChosen},
        UserMoveCase{"DovanNominalLength", 8, 1103, Type("2000.5"), "2000.500",
                     [](OnDisk& d) { return Text(d.dovan.m_nominalLength); }, "2000.5", StandardBarChosen},
        UserMoveCase{"DovanSerialNumber", 8, 1495, Choose("4713"), "4713", BarUsed, "1 4713", SecondLedBar}),
    [](const auto& info) { return std::string(info.param.name); });

// Browse to a bar's file that lies in the probe folder already: nothing is
// written, and the list shows the bar whose serial number OK stores.
TEST_F(SettingsSheetOk, DovanBarBrowsedInTheProbeFolderIsTheOneListed)
{
    Prepare(SecondLedBar);
    m_messages.chosenFile =
        QString::fromStdString(m_app->GetAppSettings().GetFileLocations().GetOstrelSearchPath() + "/4713.probe");
    const auto browse = [&](VornSettingsSheet& sheet, QDialogButtonBox::StandardButton close) {
        OpenOn(sheet, 8);
        auto* button = qobject_cast<QAbstractButton*>(ReachableControl(sheet, CDovanSettingsDlg::kBrowse));
        if (button == nullptr) return false;
        ClickButton(*button);
        EXPECT_EQ(ShownText(*sheet.CurrentPage()->Control(CDovanSettingsDlg::kSerialList)), "4713");
        return Press(sheet, close);
    };
    const std::map<std::string, std::string> before = StoredFiles();
    RunSheet([&](VornSettingsSheet& sheet) { return browse(sheet, QDialogButtonBox::Cancel); });
    ExpectStoredFilesAsBefore(before);
    RunSheet([&](VornSettingsSheet& sheet) { return browse(sheet, QDialogButtonBox::Ok); });
    EXPECT_EQ(BarUsed(*ReadOnDisk()), "1 4713");
    RunSheet([&](VornSettingsSheet& sheet) {
        OpenOn(sheet, 8);
        EXPECT_EQ(ShownText(*sheet.CurrentPage()->Control(CDovanSettingsDlg::kSerialList)), "4713");
        return Press(sheet, QDialogButtonBox::Cancel);
    });
    EXPECT_TRUE(m_messages.warnings.empty()) << m_messages.warnings.front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    DovanPage, SettingsSheetRefusedValue,
    testing::Values(
        RefusedCase{"DovanNominalLengthAbove", 8, 1103, "5000.5",
                    "Incorrect value entered for 'standard Dovan bar nominal length'\r\nEnter a value between 0 and "
                    "5000.",
                    StandardBarChosen, 1, true},
        RefusedCase{"DovanNominalLengthNegative", 8, 1103, "-1",
                    "Incorrect value entered for 'standard Dovan bar nominal length'\r\nEnter a value between 0 and "
                    "5000.",
                    StandardBarChosen, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
