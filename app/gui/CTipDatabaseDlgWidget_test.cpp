/*
 * Drives the probe configuration page through real clicks, with probe files written to a temporary
 * folder. The first test checks what is shown and how the controls follow the probe type; the
 * second follows a choice from the list into the stored settings. In both, the files and the
 * search path must be in place before the page is built and shown.
 */
#include "app/gui/CTipDatabaseDlgWidget.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "app/shell/AppShellRegistration.h"
#include "app/shell/testsupport/UserProbeFile.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

TEST(CTipDatabaseDlgWidget, ShowsTipsAndFollowsTheProbeType)
{
    TestApplication();
    RegisterAppShellLibrary();
    TempFolder folder;
    ZUnifiedProbeModelArchive aerotip;
    aerotip.SetProbeSerialNumber("A4711");
    for (int number : {1, 2}) {
        ZUnifiedAerotipModel tip;
        tip.SetTipNumber(number);
        // The radii are 1.5 and 3.0. The grid's last column shows twice the radius, so the second
        // row (row 1) is expected to read "6.00".
        tip.SetTipRadius(1.5 * number);
        tip.GetCalibrationRecord().SetDate("2026-03-01");
        tip.GetCalibrationRecord().SetTime("10:15");
        aerotip.AddProbeModel(tip);
    }
    ASSERT_EQ(aerotip.WriteToFile(folder / "A4711.probe"), 0);
    ASSERT_EQ(WriteUserProbeFile(folder / "Wand.probe", "Wand"), 0);
    VornAppFileLocations locations;
    locations.SetOstrelSearchPath(folder.Path());
    VornSettings settings;
    CTipDatabaseDlg page(settings, locations);
    RecordingPreferenceMessages messages;
    CTipDatabaseDlgWidget widget(page, messages);
    widget.resize(480, 440);
    widget.show();
    EXPECT_TRUE(widget.Radio(CTipDatabaseDlg::kAerotipType)->isChecked());
    EXPECT_EQ(widget.AerotipList()->currentText(), "A4711");
    ASSERT_EQ(widget.Grid()->rowCount(), 2);
    EXPECT_EQ(widget.Grid()->item(1, 2)->text(), "6.00");
    // No probe type was set by the test, so this also pins the start state: Aerotip checked and
    // the user-defined list greyed.
    EXPECT_FALSE(widget.UserProbeList()->isEnabled());
    SaveScreenshot(widget, "page-ProbeConfiguration");

    ClickButton(*widget.Radio(CTipDatabaseDlg::kUserType));
    EXPECT_FALSE(widget.AerotipList()->isEnabled());
    EXPECT_TRUE(widget.UserProbeList()->isEnabled());
    EXPECT_EQ(page.m_probeType, 1);
    // Changing the type rewrites the fields and redraws the grid, which must still come out with
    // both tips.
    EXPECT_EQ(widget.Grid()->rowCount(), 2) << "the tips stay shown";
}

// With a user-defined probe file in the folder and no name stored, the user
// chooses "User defined probe" and the list shows "Stylus": leaving the page
// chooses Stylus, and OK stores it, makes it the active probe and loads its
// model.
TEST(CTipDatabaseDlgWidget, TheProbeTheListShowsIsTheProbeUsed)
{
    TestApplication();
    RegisterAppShellLibrary();
    TempFolder folder;
    ASSERT_EQ(WriteUserProbeFile(folder / "Stylus.probe", "Stylus"), 0);
    VornAppSettings appSettings;
    VornAppFileLocations locations;
    locations.SetOstrelSearchPath(folder.Path());
    appSettings.SetFileLocations(locations);
    VornSettings settings;
    // The case depends on an empty stored name; with a name already stored, the later check for
    // "Stylus" would not show where it came from.
    ASSERT_EQ(settings.GetProbeSelection()->GetSelectedUserDefinedProbe(), "");
    CTipDatabaseDlg page(settings, appSettings.GetFileLocations());
    RecordingPreferenceMessages messages;
    CTipDatabaseDlgWidget widget(page, messages);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    ClickButton(*widget.Radio(CTipDatabaseDlg::kUserType));
    EXPECT_EQ(widget.UserProbeList()->currentText(), "Stylus");
    // The test never picks an entry in the list, so the name can only come from what the list
    // shows when the page is left.
    ASSERT_TRUE(widget.OnKillActive());
    PreferenceWriteBack back(settings, appSettings);
    // Leaving the page only settles the choice in the page; this call writes it to the settings
    // checked below.
    page.StoreSettings(back);
    const ZProbeSelection& selection = *settings.GetProbeSelection();
    EXPECT_TRUE(back.changed);
    EXPECT_EQ(selection.GetSelectedProbeType(), 1);
    EXPECT_EQ(selection.GetSelectedUserDefinedProbe(), "Stylus");
    EXPECT_EQ(selection.GetSelectedActiveProbeSerialNumber(), "Stylus");
    EXPECT_EQ(selection.GetProbeModelType(), ZProbeSelection::kUserDefined);
    // A stored name alone is not enough: the model read from the file must be present in the
    // selection too.
    EXPECT_NE(selection.GetProbeModel(ZProbeSelection::kUserDefined), nullptr);
}

}  // namespace
