/*
 * Runs the sheet's open, accept and cancel paths with real settings and real preference pages, and
 * with an owner that only records calls. A case edits page fields as a user would, closes the
 * sheet, then looks at the stored settings and at the recorded order of the owner's calls. The
 * fixture ties these together, and its starting values are what the cases compare against, so
 * changing one of them changes expected results further down.
 */
#include "app/shell/SettingsSheetState.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/CPComport.h"
#include "app/shell/CPDynRefAdvancedSettings.h"
#include "app/shell/CPropToolbarConfig.h"
#include "app/shell/PreferencePage.h"

namespace {

// Writes each callback down as a short text in the order of arrival, so one comparison checks
// which calls came, with what values and in what sequence. The texts are matched literally by the
// tests below.
class RecordingSheetOwner : public SettingsSheetOwner {
public:
    void ReleaseSettings(bool changed) override { calls.push_back(changed ? "release changed" : "release"); }
    void RenewProtocolGates() override { calls.push_back("protocol gates"); }
    void SaveAppSettings() override { calls.push_back("save"); }
    void SetLanguage(const std::string& language) override { calls.push_back("language " + language); }
    void PostMainWindowMessage(uint32_t message) override { calls.push_back("post " + std::to_string(message)); }
    void LayoutOnDesktop() override { calls.push_back("layout"); }
    void UpdateDynReferenceDropDown() override { calls.push_back("references"); }
    void SetAssistantShown(bool shown) override { calls.push_back(shown ? "assistant shown" : "assistant hidden"); }
    void UpdateDialog() override { calls.push_back("update"); }
    void ShowError(const std::string& text) override { calls.push_back("error " + text); }
    std::vector<std::string> calls;
};

// The settings every case starts from: a TCP connection on port 50000, a
// toolbar whose Dovan switch carries level 64 and whose settings button is
// off, and the toolbar at the top.
struct SheetFixture {
    // Fills the settings before the pages are made from them, so an untouched page has nothing
    // different to store. The toolbar page gets its switches through a separate load call, and the
    // language is set by hand; it comes back as the language English call even in cases that do
    // not edit it.
    SheetFixture()
    {
        RegisterAppShellLibrary();
        settings.GetScript()->SetConnectionType(0);
        settings.GetScript()->SetConnectionPort(50000);
        const int hidden = kHiddenAccessLevel;
        settings.GetToolbarConfiguration()->SetEnableDovan(1, &hidden);
        settings.GetToolbarConfiguration()->SetEnableSettings(0);
        // A value of 2, not just on or off, shows whether storing the page flattens it to 1.
        settings.GetToolbarConfiguration()->SetEnableJump(2);
        appSettings.SetToolbarPosTop(true);
        appSettings.SetAutoShowToolbarTopMost(false);
        settings.GetDynamicReference()->SetMaxMovement(2.0);

        advanced = std::make_unique<CPDynRefAdvancedSettings>(settings);
        toolbar = std::make_unique<CPropToolbarConfig>(settings, appSettings);
        toolbar->LoadToolbarConfig(*settings.GetToolbarConfiguration());
        comport = std::make_unique<CPComport>(settings);
        comport->m_language = "English";
    }

    // Goes through one full OK. An ASSERT that fails here leaves only this method, not the calling
    // test, which then fails on the missing owner calls.
    void Accept(bool save = false)
    {
        // The pages store in this order, as they would in the sheet.
        PreferencePage* pages[] = {advanced.get(), toolbar.get(), comport.get()};
        PreferenceWriteBack back(settings, appSettings);
        ASSERT_TRUE(state.Open());
        state.Accept(pages, back, owner, save);
    }

    // The settings are declared before the pages built on them, so they are destroyed after them.
    VornSettings settings;
    VornAppSettings appSettings;
    std::unique_ptr<CPDynRefAdvancedSettings> advanced;
    std::unique_ptr<CPropToolbarConfig> toolbar;
    std::unique_ptr<CPComport> comport;
    SettingsSheetState state;
    RecordingSheetOwner owner;
};

// One row of the table: edit changes page fields before OK, changed is the flag ReleaseSettings
// must receive, and check looks at the result afterwards.
struct WriteBackCase {
    const char* name;
    std::function<void(SheetFixture&)> edit;
    bool changed;
    std::function<void(SheetFixture&)> check;
};

using Calls = std::vector<std::string>;

TEST(SettingsSheetState, StoresEachEditWithItsChangedFlag)
{
    // The changed flag covers the settings tree only. Language, toolbar position and top-most
    // display lie outside it and expect false, as does a serial port number edited while the
    // connection is TCP, because that number is not stored.
    const WriteBackCase cases[] = {
        {"NoEdit", [](SheetFixture&) {}, false,
         [](SheetFixture& f) {
             EXPECT_EQ(f.settings.GetScript()->GetConnectionType(), 0);
             EXPECT_EQ(f.settings.GetScript()->GetConnectionPort(), 50000);
             EXPECT_EQ(f.settings.GetToolbarConfiguration()->GetEnableJump(), 2);
         }},
        {"SerialPort", [](SheetFixture& f) { f.comport->m_connection = 0, f.comport->m_comPort = 3; }, true,
         [](SheetFixture& f) {
             // The page's choice 0 is stored as connection type 1, so the two numberings run
             // opposite ways.
             EXPECT_EQ(f.settings.GetScript()->GetConnectionType(), 1);
             // Both connection types share one port value: the serial number 3 replaces the TCP
             // port 50000.
             EXPECT_EQ(f.settings.GetScript()->GetConnectionPort(), 3);
         }},
        {"DataPort", [](SheetFixture& f) { f.comport->m_dataPort = 50001; }, true,
         [](SheetFixture& f) { EXPECT_EQ(f.settings.GetScript()->GetConnectionPort(), 50001); }},
        {"ComPortOfTcp", [](SheetFixture& f) { f.comport->m_comPort = 4; }, false,
         [](SheetFixture& f) { EXPECT_EQ(f.settings.GetScript()->GetConnectionPort(), 50000); }},
        {"ScriptPath", [](SheetFixture& f) { f.comport->m_scriptPath = "../script/Other.script"; }, true,
         [](SheetFixture& f) {
             EXPECT_EQ(f.settings.GetFileLocations()->GetProtocolFile(), "../script/Other.script");
         }},
        {"Language", [](SheetFixture& f) { f.comport->m_language = "Deutsch"; }, false,
         [](SheetFixture& f) { EXPECT_EQ(f.owner.calls, (Calls{"language Deutsch", "release", "protocol gates", "update"})); }},
        {"ScriptEdited", [](SheetFixture& f) { f.comport->m_scriptEdited = true; }, false,
         [](SheetFixture& f) {
             // Message 7 must come before the settings are released and message 5 after it, so the
             // protocol stands still in between. The edited flag alone does not mark the settings
             // as changed.
             EXPECT_EQ(f.owner.calls, (Calls{"language English", "post 7", "release", "protocol gates", "post 5", "update"}));
         }},
        {"ToolbarSwitchOff", [](SheetFixture& f) { f.toolbar->m_switches[CPropToolbarConfig::kDovan] = 0; }, true,
         [](SheetFixture& f) {
             // Starts at 0 so that the hidden level can only come from the configuration;
             // switching the button off must not lose the level stored with it.
             int level = 0;
             const CToolbarConfig& config = *f.settings.GetToolbarConfiguration();
             EXPECT_EQ(config.GetEnableDovan(&level), 0);
             EXPECT_EQ(level, kHiddenAccessLevel);
             EXPECT_EQ(config.GetEnableSettings(), 0);
             EXPECT_EQ(config.GetEnableJump(), 2);
         }},
        {"ToolbarPosition", [](SheetFixture& f) { f.toolbar->m_position = 1; }, false,
         [](SheetFixture& f) {
             // Position 1 means not at the top, so the stored flag turns false.
             EXPECT_FALSE(f.appSettings.GetToolbarPosTop());
             // The band is laid out before the settings are released.
             EXPECT_EQ(f.owner.calls, (Calls{"language English", "layout", "release", "protocol gates", "update"}));
         }},
        {"ShowTopMost", [](SheetFixture& f) { f.toolbar->m_showTopMost = 1; }, false,
         [](SheetFixture& f) { EXPECT_TRUE(f.appSettings.GetAutoShowToolbarTopMost()); }},
        {"MaxDisplacement", [](SheetFixture& f) { f.advanced->m_maxDisplacement = 5.5; }, true,
         [](SheetFixture& f) { EXPECT_EQ(f.settings.GetDynamicReference()->GetMaxMovement(), 5.5); }},
        {"SemiAutomatic", [](SheetFixture& f) { f.advanced->m_semiAutomatic = 1; }, true,
         [](SheetFixture& f) { EXPECT_TRUE(f.settings.GetDynamicReference()->GetAutoDynamicReferenceActive()); }},
        {"AveragingLength", [](SheetFixture& f) { f.advanced->m_averagingLength = 30.0; }, true,
         [](SheetFixture& f) { EXPECT_EQ(f.settings.GetDynamicReference()->GetAveragingLengthSec(), 30.0); }},
    };
    for (const WriteBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each row keeps one case's edits and recorded calls out of the next.
        SheetFixture f;
        c.edit(f);
        f.Accept();
        // The release is searched for because its place varies: the language call precedes it, and
        // a script or toolbar edit adds another.
        const auto release = std::find_if(f.owner.calls.begin(), f.owner.calls.end(),
                                          [](const std::string& call) { return call.starts_with("release"); });
        // Stops the test before the end iterator would be dereferenced.
        ASSERT_NE(release, f.owner.calls.end());
        EXPECT_EQ(*release, c.changed ? "release changed" : "release");
        EXPECT_FALSE(f.state.IsOpen());
        c.check(f);
    }
}

TEST(SettingsSheetState, SavesTheApplicationSettingsWhenAsked)
{
    SheetFixture f;
    f.Accept(true);
    // Saving falls after the release and the new gates but before the dialog's refresh.
    EXPECT_EQ(f.owner.calls, (Calls{"language English", "release", "protocol gates", "save", "update"}));
}

TEST(SettingsSheetState, CancelReleasesUnchangedAndStoresNothing)
{
    SheetFixture f;
    // Edits one field on each of the three pages, so a store from any of them would show in the
    // checks below.
    f.comport->m_dataPort = 4000;
    f.toolbar->m_switches[CPropToolbarConfig::kDovan] = 0;
    f.advanced->m_maxDisplacement = 9.0;
    ASSERT_TRUE(f.state.Open());
    f.state.Cancel(f.owner);
    // The single entry shows that cancelling skips the follow-ups too, including the language call
    // an OK always makes here.
    EXPECT_EQ(f.owner.calls, (Calls{"release"}));
    EXPECT_FALSE(f.state.IsOpen());
    EXPECT_EQ(f.settings.GetScript()->GetConnectionPort(), 50000);
    EXPECT_EQ(f.settings.GetToolbarConfiguration()->GetEnableDovan(), 1);
    EXPECT_EQ(f.settings.GetDynamicReference()->GetMaxMovement(), 2.0);
}

TEST(SettingsSheetState, SecondOpenWhileOpenIsRefused)
{
    SettingsSheetState state;
    ASSERT_TRUE(state.Open());
    // Only Accept or Cancel clears the flag, and neither has run.
    EXPECT_FALSE(state.Open());
}

TEST(SettingsSheetState, RightClickedButtonChoosesThePageOnce)
{
    struct Case {
        int command;
        int page;
    };
    // Commands 1110 and 1124 are not in the button table, so they keep page 2 from the call
    // before.
    const Case cases[] = {{1112, 8}, {1115, 4}, {1117, 0}, {1118, 6}, {1120, 2},
                          {1121, 0}, {1122, 7}, {1110, 2}, {1124, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SettingsSheetState state;
        // Starting from page 2 rather than the default makes the rows that expect 0 meaningful:
        // 1117 and 1121 must overwrite the earlier choice.
        state.ChooseForButton(1120);
        state.ChooseForButton(c.command);
        EXPECT_EQ(state.TakePageToOpen(), c.page);
        // The first take resets the choice, so the second finds the first page.
        EXPECT_EQ(state.TakePageToOpen(), 0);
    }
}

}  // namespace
