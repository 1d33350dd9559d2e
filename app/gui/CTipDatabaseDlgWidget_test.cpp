#include "app/gui/CTipDatabaseDlgWidget.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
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
    EXPECT_FALSE(widget.UserProbeList()->isEnabled());
    SaveScreenshot(widget, "page-ProbeConfiguration");

    widget.Radio(CTipDatabaseDlg::kUserType)->click();
    EXPECT_FALSE(widget.AerotipList()->isEnabled());
    EXPECT_TRUE(widget.UserProbeList()->isEnabled());
    EXPECT_EQ(page.m_probeType, 1);
    EXPECT_EQ(widget.Grid()->rowCount(), 2) << "the tips stay shown";
}

}  // namespace
