/*
 * Runs the monitor inside a command processor with a clock set by hand and a fake GUI boundary.
 * Start() has to come first in a test, as it creates the monitor and the harness. Alarms, data
 * blocks and hardware enter on the worker side and answers on the GUI side; Passes() lets the
 * processor work, and the tests then read requests, forwarded blocks, queued commands and the
 * monitor's state. The second fixture adds a calibration folder on disk, since the end of a check
 * depends on result files.
 */
#include "command/VornAutoDovanMonitor.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "archive/ZValue.h"
#include "command/testsupport/SourceHarness.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "link/ZCoreEvent.h"
#include "reference/DovanResults.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZCameraSetup.h"

namespace {

using namespace std::chrono_literals;
using Requests = std::vector<std::string>;

// Cameras C1 and C2 in the settings (C1 selected) and connected; the test
// picks the active one.
class AutoDovanMonitorTest : public testing::Test {
protected:
    // The selected camera's serial is C1 unless given.
    void Start(const std::string& activeCamera = "C1", bool autoBar = false, const VornAppSettings* app = nullptr,
               const std::string& selectedSerial = "C1")
    {
        monitor = new VornAutoDovanMonitor(&gui, clock.Clock());
        harness = std::make_unique<SourceHarness>(std::unique_ptr<VornCommandSource>(monitor), [&](VornSettings& s) {
            // One camera gets the selected mark. Another selectedSerial renames that camera in the
            // settings, while the hardware below still connects C1 and C2.
            for (const std::string& serial : {selectedSerial, std::string("C2")}) {
                ZCameraSpecificSettings camera;
                camera.SetCameraSerialNumber(serial);
                camera.SetSelected(serial == selectedSerial);
                s.GetCameraSetup()->SetCameraSpecificSettings(camera);
            }
            s.GetAutoDovanBar()->SetAutoZoltSelected(autoBar);
        }, app);
        VornWorkerHardwareConfiguration hardware;
        HardwareChange changes = 0;
        hardware.SetConnectedCameras({{"C1", "C1"}, {"C2", "C2"}}, changes);
        EXPECT_TRUE(hardware.SetActiveCameraSerialNumber(activeCamera, changes));
        harness->SetHardware(hardware);
        harness->journal.Take();
    }
    void Alarm(const std::string& device, uint32_t code)
    {
        ZCoreDeviceHardwareAlarmEvent alarm(code);
        alarm.SetDeviceName(device);
        harness->worker.SetHardwareAlarm(alarm);
    }
    void Passes(int count)
    {
        for (int i = 0; i < count; ++i) harness->Go();
    }
    void Block(int group, std::vector<std::unique_ptr<ZValue>> values)
    {
        VornWorkerDataBlock block;
        block.channelGroup = group;
        block.values = std::move(values);
        ASSERT_TRUE(harness->worker.GetChannelDataQueue().PushBack(std::move(block)));
        harness->Go();
    }

    // The clock and the boundary come before the harness, so they are destroyed after the monitor
    // that uses them.
    ManualClock clock;
    FakeDovanMonitorBoundary gui;
    VornAutoDovanMonitor* monitor = nullptr;  // owned by the processor
    std::unique_ptr<SourceHarness> harness;
};

struct AlarmCase {
    const char* name;
    std::string device;
    uint32_t code;
    std::string activeCamera;
    bool dialog;
};

class AutoDovanAlarmTest : public AutoDovanMonitorTest, public testing::WithParamInterface<AlarmCase> {};

TEST_P(AutoDovanAlarmTest, AsksOnlyForTemperatureAlarmsOfTheSelectedCamera)
{
    const AlarmCase& c = GetParam();
    Start(c.activeCamera);
    // Changes no value but brings a settings notice, from which the monitor learns the selected
    // serial; OnHardwareAlarm() compares it with the active one.
    harness->ChangeSettings([](VornSettings&) {});
    Alarm(c.device, c.code);
    // Becoming ALARMED and requesting the dialog happen in separate passes, so one would not be
    // enough.
    Passes(3);
    EXPECT_EQ(gui.requests.Take(), c.dialog ? Requests{"0/0"} : Requests{});
}

// The code range includes both ends: 130817 and 130820 ask, 130816 and 130821 do not. "Z-Network"
// is the start of the right name and shows that the whole name must match. With C2 active, the
// alarm is not about the selected C1.
INSTANTIATE_TEST_SUITE_P(
    Alarms, AutoDovanAlarmTest,
    testing::Values(AlarmCase{"FirstCode", "Z-Network driver", 130817, "C1", true},
                    AlarmCase{"LastCode", "Z-Network driver", 130820, "C1", true},
                    AlarmCase{"BelowRange", "Z-Network driver", 130816, "C1", false},
                    AlarmCase{"AboveRange", "Z-Network driver", 130821, "C1", false},
                    AlarmCase{"OtherDevice", "Z-Network", 130818, "C1", false},
                    AlarmCase{"OtherCameraActive", "Z-Network driver", 130818, "C2", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoDovanMonitorTest, AnAlarmGoneBeforeTheProcessorSettlesAsksNothing)
{
    Start();
    harness->ChangeSettings([](VornSettings&) {});
    // While interrupted the processor is neither ACTIVE nor INACTIVE, so the alarm is noticed but
    // the dialog is held back.
    harness->Interrupt();
    Alarm("Z-Network driver", 130818);
    Passes(3);
    EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::ALARMED);
    // The alarm is then 5000 ms old, which is no longer below the hold time, so the next pass
    // resets the monitor before the interruption ends.
    clock.Advance(5000ms);
    Passes(1);
    harness->EndInterruption();
    Passes(3);
    EXPECT_TRUE(gui.requests.Take().empty());
    EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::IDLE);
}

struct RunCase {
    const char* name;
    bool autoBar;
    std::string command;
};

class AutoDovanRunTest : public AutoDovanMonitorTest, public testing::WithParamInterface<RunCase> {};

TEST_P(AutoDovanRunTest, RunQueuesTheCalibrationOfTheSelectedBar)
{
    Start("C1", GetParam().autoBar);
    harness->ChangeSettings([](VornSettings&) {});
    // No alarm is needed first: the answer 0 is accepted in any state. Answer, camera test and
    // queuing all happen in the one pass that follows.
    gui.Answer(0);
    Passes(1);
    EXPECT_EQ(harness->Commands(), GetParam().command);
    EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::WAITING);
}

// The expected text is the number of the queued command: 3 from QueueCalibrateCamera(), 4 from
// QueueCalibrateCameraOxd().
INSTANTIATE_TEST_SUITE_P(Bars, AutoDovanRunTest,
                         testing::Values(RunCase{"HandBar", false, "3"}, RunCase{"AutomaticBar", true, "4"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A check that cannot run is reported once, not in every 2 ms pass until the
// user answers, which would flood the log and the user's messages.
TEST_F(AutoDovanMonitorTest, ACheckThatCannotRunIsReportedOnce)
{
    Start("C2");
    harness->ChangeSettings([](VornSettings&) {});
    gui.Answer(0);
    Passes(20);
    const std::vector<std::string> errors = harness->journal.Matching("gui:Error");
    EXPECT_EQ(errors, std::vector<std::string>{"gui:Error(160602)"});
    EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::RUNCHECK);
    EXPECT_EQ(harness->Commands(), "");
}

TEST_F(AutoDovanMonitorTest, RemindsAfterThePostponementOnlyWithAFreshAlarm)
{
    Start();
    harness->ChangeSettings([](VornSettings&) {});
    gui.Answer(1);  // five minutes
    Passes(1);
    EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::POSTPONED);
    // Exactly five minutes is not yet over, as the comparison is strict; one more millisecond is.
    clock.Advance(5min);
    Passes(1);
    EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::POSTPONED);
    clock.Advance(1ms);
    Passes(2);
    EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::IDLE);  // no alarm: reset
    EXPECT_TRUE(gui.requests.Take().empty());

    gui.Answer(3);  // an hour
    Passes(1);
    // The alarm comes one second before the hour is up. 1001 ms later the postponement is over by
    // 1 ms and the alarm, 1001 ms old, is within its 5000 ms, so the dialog is requested.
    clock.Advance(60min - 1s);
    Alarm("Z-Network driver", 130819);
    Passes(1);
    clock.Advance(1001ms);
    Passes(2);
    EXPECT_EQ(gui.requests.Take(), Requests{"0/0"});
}

TEST_F(AutoDovanMonitorTest, ForwardsOnlyWellMadeBlocksWhileAsked)
{
    Start();
    // Builds a block from the sizes of its values: {3, 6} gives a 3D point and a pose, {} an empty
    // block.
    auto values = [](std::vector<int> kinds) {
        std::vector<std::unique_ptr<ZValue>> made;
        for (int kind : kinds) {
            if (kind == 1) made.push_back(std::make_unique<ZValue1D>());
            if (kind == 3) made.push_back(std::make_unique<ZValue3D>());
            if (kind == 6) made.push_back(std::make_unique<ZValue6D>());
        }
        return made;
    };
    Block(4, values({3, 6}));
    EXPECT_EQ(gui.cycleData.GetCount(), 0u);  // not asked yet
    gui.Answer(4);
    Passes(1);
    ASSERT_TRUE(monitor->IsForwarding());
    Block(4, values({3, 3, 6}));
    Block(5, values({1, 1}));
    Block(4, values({}));         // empty
    Block(4, values({3, 1}));     // last value not a pose
    Block(4, values({6, 6}));     // a pose where a point belongs
    Block(5, values({1, 3}));     // a point among scalars
    Block(3, values({1}));        // another group
    // Two of the seven blocks sent since the answer 4 are well made. They come out in order, and
    // the empty list after them shows that none of the other five got through.
    DovanCycleBlock taken;
    ASSERT_TRUE(gui.cycleData.PopFront(taken));
    EXPECT_EQ(taken.first, 4);
    ASSERT_EQ(taken.second.size(), 3u);
    EXPECT_NE(dynamic_cast<ZValue6D*>(taken.second[2].get()), nullptr);
    ASSERT_TRUE(gui.cycleData.PopFront(taken));
    EXPECT_EQ(taken.first, 5);
    EXPECT_EQ(gui.cycleData.GetCount(), 0u);

    gui.Answer(5);
    Passes(1);
    Block(5, values({1}));
    EXPECT_EQ(gui.cycleData.GetCount(), 0u);
}

TEST_F(AutoDovanMonitorTest, AnActiveCameraChangeHandsItsGeometryOver)
{
    Start("C1");
    // No geometry was set for C1, so zeros with the invalid mark were handed over during Start().
    EXPECT_EQ(gui.geometry, "0.000000,0.000000,none");
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    hardware.SetConnectedCameras({{"C1", "C1"}, {"C2", "C2"}}, changes);
    hardware.SetCameraGeometry({{"C2", CameraGeometry{2.5, 0.25}}}, changes);
    EXPECT_TRUE(hardware.SetActiveCameraSerialNumber("C2", changes));
    harness->SetHardware(hardware);
    EXPECT_EQ(gui.geometry, "2.500000,0.250000,valid");
}

}  // namespace

namespace {

// A camera calibration queued by anyone marks a check as running; when the
// measurement goes on, readable results keep alarms quiet, none reset it.
class AutoDovanCheckTest : public AutoDovanMonitorTest {
protected:
    AutoDovanCheckTest()
    {
        std::filesystem::create_directory(root / "calib");
        VornAppFileLocations locations = app.GetFileLocations();
        locations.SetCameraCalibrationPath(root / "calib");
        app.SetFileLocations(locations);
    }
    void WriteResults(const std::string& folder, const std::string& camera)
    {
        DovanResultList results(1);
        const double temperatures[3] = {20.0, 20.5, 21.0};
        ASSERT_TRUE(WriteAutoDovanResults(folder, camera, 0, results, temperatures));
    }
    // The GUI calibrates the camera, which fails in the worker; the GUI
    // resumes and starts measuring. The monitor counted the check as running
    // from the failure on (the target was the calibration then), and looks
    // for its results when the processor turns ACTIVE.
    void CalibrateThenMeasure()
    {
        harness->ChangeSettings([](VornSettings&) {});
        ASSERT_EQ(harness->gui->QueueCalibrateCamera(harness->gui->NextRequestId()), 0);
        // The text is command, slash, request id, so substr(2) is the id under which the failure
        // is then sent back.
        const std::string queued = TakeCommands(harness->worker);
        ASSERT_EQ(queued.substr(0, 2), "3/");
        // The literal is split because a hex escape takes all hex digits that follow it; unsplit,
        // the first letters of "calibration" would be read as part of the escape.
        PushResult(harness->worker, static_cast<uint32_t>(std::stoul(queued.substr(2))), "1\xA7" "calibration failed");
        harness->Go();
        ASSERT_EQ(harness->ProcessorState(), ERROR);
        EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::WAITING);
        ASSERT_EQ(harness->gui->QueueResume(0), 0);
        // Turning ACTIVE with the check marked as running is what makes the monitor look for
        // results.
        harness->MakeActive();
        harness->Commands();
    }
    TempFolder root;
    VornAppSettings app;
};

TEST_F(AutoDovanCheckTest, ReadableResultsKeepAlarmsQuietAfterTheCheck)
{
    WriteResults(root / "calib", "C1");
    Start("C1", false, &app);
    CalibrateThenMeasure();
    EXPECT_EQ(monitor->GetState(), VornAutoDovanMonitor::IDLE);
    // The state would be IDLE after a Reset() too; it takes an alarm to show that the check still
    // counts as running.
    Alarm("Z-Network driver", 130818);
    Passes(3);
    EXPECT_TRUE(gui.requests.Take().empty());
}

TEST_F(AutoDovanCheckTest, WithoutResultsAlarmsCountAgain)
{
    Start("C1", false, &app);
    CalibrateThenMeasure();
    // Without readable results the monitor was reset, so m_checkRunning is off and the alarm leads
    // to the dialog.
    Alarm("Z-Network driver", 130818);
    Passes(3);
    EXPECT_EQ(gui.requests.Take(), Requests{"0/0"});
}

// The result files are named after the selected camera's serial number from
// the settings; one that is no plain file name never reaches a file beside
// the calibration folder.
TEST_F(AutoDovanCheckTest, ASerialThatIsNoPlainFileNameReadsNoResults)
{
    // These results lie where "../outside", taken from the calibration folder, points, so it is
    // the test of the name that keeps them from being read.
    WriteResults(root.Path(), "outside");
    Start("C1", false, &app, "../outside");
    CalibrateThenMeasure();
    // OnVornStateChange() returns 0 all the same, so the code is looked up in the thread's error
    // handler.
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(VORNOXDMONITOR_INVALID_CAMERA_NAME));
}

}  // namespace
