/*
 * Checks the toolbar page against real settings objects: first that values reach the controls and
 * come back after clicks, then that access levels hide or disable controls. Both tests load the
 * configuration into the model before the page takes it over.
 */
#include "app/gui/PrefToolbarConfigPage.h"

#include <QCheckBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"

namespace {

TEST(PrefToolbarConfigPage, ShowsTheConfigurationAndReadsItBack)
{
    TestApplication();
    VornSettings settings;
    VornAppSettings appSettings;
    appSettings.SetToolbarPosTop(false);
    appSettings.SetAutoShowToolbarTopMost(true);
    appSettings.SetAutoScrollToolbar(false);
    CToolbarConfig& config = *settings.GetToolbarConfiguration();
    config.SetEnableJump(0);
    // The value 2 is the case to watch: it must show as ticked and still be 2 after reading back.
    config.SetEnableAssistant(2);
    auto model = std::make_unique<CPropToolbarConfig>(settings, appSettings);
    model->LoadToolbarConfig(config);
    // Taken before the move. The reference stays good because the page takes over the same object,
    // and it lets the test look at the model afterwards.
    CPropToolbarConfig& values = *model;
    RecordingPreferenceMessages messages;
    PrefToolbarConfigPage page(std::move(model), messages);
    page.show();

    EXPECT_TRUE(page.Radio(CPropToolbarConfig::kBottomOfScreen)->isChecked());
    EXPECT_TRUE(page.Check(CPropToolbarConfig::kShowTopMost)->isChecked());
    EXPECT_FALSE(page.Check(CPropToolbarConfig::kAutoScroll)->isChecked());
    EXPECT_FALSE(page.Check(1326)->isChecked());   // jump
    EXPECT_TRUE(page.Check(1284)->isChecked());    // assistant, at 2
    EXPECT_FALSE(page.Check(1321)->isChecked());   // pre-touch, off by default

    ClickButton(*page.Check(1326));                // jump on
    ClickButton(*page.Check(1324));                // Dovan off
    ClickButton(*page.Radio(CPropToolbarConfig::kTopOfScreen));
    ClickButton(*page.Check(CPropToolbarConfig::kAutoScroll));
    // Clicks change the controls alone; the model gets the values with this call.
    ASSERT_TRUE(page.ReadFields());
    EXPECT_EQ(values.m_switches[CPropToolbarConfig::kJump], 1);
    EXPECT_EQ(values.m_switches[CPropToolbarConfig::kDovan], 0);
    // Not clicked, so its 2 is kept, while jump went from 0 to 1.
    EXPECT_EQ(values.m_switches[CPropToolbarConfig::kAssistant], 2);
    EXPECT_EQ(values.m_position, 0);
    EXPECT_EQ(values.m_showTopMost, 1);
    EXPECT_EQ(values.m_autoScroll, 1);
}

TEST(PrefToolbarConfigPage, AppliesTheKeysLevels)
{
    TestApplication();
    VornSettings settings;
    VornAppSettings appSettings;
    // These variables are passed by address as levels and stay in scope for the whole test.
    const int hidden = 64, above = 40, open = 0, feature = 200;
    appSettings.SetToolbarPosTop(true, &feature);
    appSettings.SetAutoScrollToolbar(false, &hidden);
    CToolbarConfig& config = *settings.GetToolbarConfiguration();
    config.SetEnableDovan(1, &hidden);
    config.SetEnableExit(1, &above);
    config.SetEnableStart(1, &open);
    auto model = std::make_unique<CPropToolbarConfig>(settings, appSettings);
    model->LoadToolbarConfig(config);
    RecordingPreferenceMessages messages;
    PrefToolbarConfigPage page(std::move(model), messages);
    page.show();
    struct Case {
        int control;
        bool shown, enabled;
    };
    // Hidden and disabled are separate results: the Dovan box, 1324, at level 64 is not shown yet
    // still counts as enabled, while other controls are shown but disabled. The last row is a
    // control that stays both visible and enabled.
    const Case cases[] = {{1324, false, true}, {1285, true, false}, {1322, true, true},  {1357, true, false},
                          {1358, true, false}, {1412, true, false}, {1369, false, true}, {1368, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        EXPECT_EQ(page.Control(c.control)->isVisible(), c.shown);
        EXPECT_EQ(page.Control(c.control)->isEnabled(), c.enabled);
    }
}

}  // namespace
