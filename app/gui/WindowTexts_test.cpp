// Every window of the main program, opened as the user meets it: no label,
// button, heading or entry has its text cut at the default font. (The
// camera-jump dialog is checked in its own tests, in each of its states.)

#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/gui/CAqcuisitionWindowDlg.h"
#include "app/gui/VornAboutDialog.h"
#include "app/gui/VornDropDownList.h"
#include "app/gui/VornNewTipDialog.h"
#include "app/gui/VornReferenceWarningDialog.h"
#include "app/gui/VornSettingsSheet.h"
#include "app/gui/cDrawMessageWindow.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/TextFit.h"
#include "app_data/VornAppSettings.h"
#include "core/ZVersionInfo.h"
#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"

namespace {

// What the windows are made from; one per case.
struct WindowTextsBench {
    // Declared first, so it is destroyed last, after the members below. The tests declare the
    // bench before the window, so it outlives the window too.
    TempFolder folder;
    VornSettings settings;
    VornAppSettings appSettings;
    RecordingPreferenceMessages messages;
    ZVersionInfo version;
};

// Holds a function instead of a window, because the cases are listed before a test runs and a
// QWidget may be built only once the QApplication exists.
struct WindowTextsCase {
    // Serves as the test name, the printed value and part of the screenshot title: "About" gives
    // "texts About".
    const char* name;
    std::function<std::unique_ptr<QWidget>(WindowTextsBench&)> open;
};

// googletest finds this by its name and argument type; without it a failed case would be printed
// as raw bytes.
void PrintTo(const WindowTextsCase& c, std::ostream* out)
{
    *out << c.name;
}

DropDownContent WindowTextsCameras()
{
    DropDownContent content;
    content.entries = {"Hall A left", "Hall A right"};
    content.title = "Select Camera";
    content.entryFormat = "Select Camera %d";
    return content;
}

std::unique_ptr<QWidget> WindowTextsDropDown(DropDownContent content)
{
    auto list = std::make_unique<VornDropDownList>();
    list->SetContent(std::move(content));
    list->popup(QPoint(20, 20));
    return list;
}

class WindowTexts : public testing::TestWithParam<WindowTextsCase> {};

// The order matters: the application first, then the bench, then the window made from it. Pending
// events are run after show() so that the texts are measured on a window that has been laid out.
TEST_P(WindowTexts, NoTextIsCut)
{
    TestApplication();
    WindowTextsBench bench;
    const std::unique_ptr<QWidget> window = GetParam().open(bench);
    window->show();
    QApplication::processEvents();
    // Compared with an empty list instead of a count, so a failure prints the texts that are cut.
    // EXPECT lets the test go on, so the screenshot is saved for a failed case too.
    EXPECT_EQ(CutTexts(*window), std::vector<std::string>{});
    SaveScreenshot(*window, std::string("texts ") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowTexts,
    testing::Values(
        WindowTextsCase{"NewTipQuestion",
                        [](WindowTextsBench&) {
                            // The test presses no button, so callbacks that do nothing are enough.
                            return std::make_unique<VornNewTipDialog>([] { return VornNewTipDialog::Press{}; },
                                                                      [] {});
                        }},
        WindowTextsCase{"About", [](WindowTextsBench& bench) { return std::make_unique<VornAboutDialog>(bench.version); }},
        WindowTextsCase{"ReferenceWarning",
                        [](WindowTextsBench&) { return std::make_unique<VornReferenceWarningDialog>("C5015"); }},
        WindowTextsCase{"CameraList", [](WindowTextsBench&) { return WindowTextsDropDown(WindowTextsCameras()); }},
        WindowTextsCase{"EmptyDynamicReferenceList",
                        [](WindowTextsBench&) { return WindowTextsDropDown(DropDownContent{}); }},
        WindowTextsCase{"AcquisitionWindow",
                        [](WindowTextsBench& bench) {
                            // Without a viewer control: the window as a machine without the 3D view shows it.
                            auto window = std::make_unique<CAqcuisitionWindowDlg>("", bench.folder.Path());
                            // Gives the message line a text, so that it is measured too.
                            window->MessageLine()->SetText("Position 2 complete");
                            return window;
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

// The settings sheet with each of its pages in front.
TEST(WindowTexts, SettingsSheetPagesCutNoText)
{
    TestApplication();
    WindowTextsBench bench;
    const PreferenceSheetInputs inputs{bench.settings, bench.appSettings, "", false, bench.folder.Path(),
                                       bench.messages};
    VornSettingsSheet sheet(inputs, 1.0);
    sheet.show();
    for (const PreferencePageEntry& entry : PreferencePageEntries()) {
        // Names the page in a failure, since one test goes through them all.
        SCOPED_TRACE(entry.caption);
        // Selecting comes before the events are run, so the page is in front and laid out when the
        // sheet is measured.
        sheet.SelectPage(entry.index);
        QApplication::processEvents();
        EXPECT_EQ(CutTexts(sheet), std::vector<std::string>{});
    }
}

}  // namespace
