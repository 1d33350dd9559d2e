/*
 * Tests the monitor's burst timing, file matching, switching on and off, name check and handling
 * of notifications. Files are really written to a temporary folder while time comes from a manual
 * clock, so the 200 ms and 1000 ms limits are hit exactly without sleeping. A test calls Start to
 * create the monitor and run a first pass, then mixes writes with PassAfter and reads the fake
 * boundary's notice count. The parameterized tests put an entry in the notification list
 * themselves and compare the commands and the entries left.
 */
#include "command/VornDynamicReferenceFileMonitor.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "command/testsupport/SourceHarness.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZDynRefSettings.h"

namespace {

using namespace std::chrono_literals;

// The parameter on reaches only the automatic flag; the camera's own flag is set regardless, since
// the monitor needs both before it watches.
void EnableDynamicReference(VornSettings& settings, bool on, const std::string& fileName = "camera1")
{
    settings.GetDynamicReference()->SetAutoDynamicReferenceActive(on);
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("C1");
    // The monitor takes the file name from the selected camera, so the camera must be marked as
    // selected.
    camera.SetSelected(true);
    camera.SetDynamicReferenceActive(true);
    camera.SetDynReferenceFile(fileName);
    settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
}

class DynRefFileMonitorTest : public testing::Test {
protected:
    DynRefFileMonitorTest()
    {
        std::filesystem::create_directory(root / "dynRef");
        VornAppFileLocations locations = app.GetFileLocations();
        locations.SetDynReferenceSearchPath(root / "dynRef");
        app.SetFileLocations(locations);
    }
    void Start(const std::string& fileName = "camera1")
    {
        // The raw pointer is kept for the checks only; ownership passes to the harness in the next
        // statement.
        monitor = new VornDynamicReferenceFileMonitor(&gui, clock.Clock());
        harness = std::make_unique<SourceHarness>(
            std::unique_ptr<VornCommandSource>(monitor),
            [&](VornSettings& settings) { EnableDynamicReference(settings, true, fileName); }, &app);
        harness->Go();
    }
    void Write(const std::string& name, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the text is on its way to
        // the file system before the next pass looks.
        std::ofstream(root / ("dynRef/" + name), std::ios::binary) << text;
    }
    // One pass after the clock moved on.
    void PassAfter(std::chrono::milliseconds step)
    {
        clock.Advance(step);
        harness->Go();
    }

    // Members are destroyed from the bottom up: the harness goes first, while the boundary, the
    // clock, the settings and the folder its monitor uses still exist.
    TempFolder root;
    VornAppSettings app;
    ManualClock clock;
    FakeDynRefFileMonitorBoundary gui;
    VornDynamicReferenceFileMonitor* monitor = nullptr;  // owned by the processor
    std::unique_ptr<SourceHarness> harness;
};

// A definition written in steps: the window hears of it once, after the
// last step, so the measurement never keeps a half-written definition.
TEST_F(DynRefFileMonitorTest, TellsTheWindowOnceAfterTheLastWriteOfABurst)
{
    Start();
    ASSERT_TRUE(monitor->IsWatching());
    for (int step = 0; step < 5; ++step) {
        Write("camera1.dat", "definition step " + std::to_string(step));
        PassAfter(50ms);
        EXPECT_EQ(gui.windowNotices, 0) << "step " << step;
    }
    // The last write was seen at 250 ms. At 400 ms it has been quiet for only 150 ms; the pass at
    // 450 ms reaches 200 ms and tells the window.
    PassAfter(150ms);
    EXPECT_EQ(gui.windowNotices, 0);
    PassAfter(50ms);
    EXPECT_EQ(gui.windowNotices, 1);
    PassAfter(1000ms);
    EXPECT_EQ(gui.windowNotices, 1);
}

TEST_F(DynRefFileMonitorTest, AFileWrittenWithoutPauseIsToldAtLeastEverySecond)
{
    Start();
    // The first change is seen at 100 ms, so the pass at 1100 ms reaches the 1000 ms limit. The
    // write seen at 1200 ms opens a new burst that has not settled, which leaves the count at 1.
    for (int step = 0; step < 12; ++step) {
        Write("camera1.dat", std::to_string(step));
        PassAfter(100ms);
    }
    EXPECT_EQ(gui.windowNotices, 1);
}

TEST_F(DynRefFileMonitorTest, OtherFilesAndSubfoldersCauseNothing)
{
    Start();
    std::filesystem::create_directory(root / "dynRef/old");
    Write("camera2.dat", "x");
    Write("old/camera1.dat", "x");
    // Two passes are needed: the first would only note a change, and the second would find it
    // quiet for 300 ms and tell the window.
    PassAfter(300ms);
    PassAfter(300ms);
    EXPECT_EQ(gui.windowNotices, 0);
}

TEST_F(DynRefFileMonitorTest, SwitchingOffStopsTheWatchAndOnRenewsIt)
{
    Start();
    harness->ChangeSettings([](VornSettings& s) { s.GetDynamicReference()->SetAutoDynamicReferenceActive(false); });
    EXPECT_FALSE(monitor->IsWatching());
    EXPECT_EQ(monitor->GetState(), VornDynamicReferenceFileMonitor::OFF);
    Write("camera1.dat", "x");
    PassAfter(300ms);
    PassAfter(300ms);
    EXPECT_EQ(gui.windowNotices, 0);
    harness->ChangeSettings([](VornSettings& s) { s.GetDynamicReference()->SetAutoDynamicReferenceActive(true); });
    // Switching on only asks for a renewal; the watch starts in this pass. Switching off above
    // needed none, as it stops the watch at once.
    harness->Go();
    EXPECT_TRUE(monitor->IsWatching());
}

// A file name from the settings is matched in the folder, never a path.
TEST_F(DynRefFileMonitorTest, RefusesAFileNameThatIsNoPlainName)
{
    Start("../camera1");
    EXPECT_FALSE(monitor->IsWatching());
    const std::vector<std::string> errors = harness->journal.Matching("gui:Error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "gui:Error(160103)");
}

// One row of the table below. The name becomes the test's suffix, so GoogleTest needs it to be
// unique and made of plain identifier characters.
struct NotificationCase {
    const char* name;
    bool active;
    bool lockHeldByGui;
    std::string commands;  // after one pass with a notification
    size_t left;           // notifications left in the list
};

class DynRefNotificationTest : public DynRefFileMonitorTest, public testing::WithParamInterface<NotificationCase> {};

TEST_P(DynRefNotificationTest, RefreshesTheSettingsOnlyWhileActive)
{
    const NotificationCase& c = GetParam();
    Start();
    if (c.active) {
        harness->MakeActive();
    }
    if (c.lockHeldByGui) {
        ASSERT_EQ(harness->gui->AcquireCurrentSettings(), 0);
    }
    harness->Commands();
    // The test plays the main window's part; the monitor looks only at the number of entries, so
    // the value does not matter.
    ASSERT_TRUE(gui.notifications.PushBack(0));
    harness->Go();
    EXPECT_EQ(harness->Commands(), c.commands);
    EXPECT_EQ(gui.notifications.GetCount(), c.left);
}

// Active is the one case that expects a command. With the lock held elsewhere during a measurement
// the entry stays for a later pass; when inactive the monitor never asks for the lock, so the
// entry goes whoever holds it.
INSTANTIATE_TEST_SUITE_P(States, DynRefNotificationTest,
                         testing::Values(NotificationCase{"Active", true, false, "2", 0},
                                         NotificationCase{"Inactive", false, false, "", 0},
                                         NotificationCase{"ActiveLockHeld", true, true, "", 1},
                                         NotificationCase{"InactiveLockHeld", false, true, "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
