#include "command/VornAutoStarter.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "command/testsupport/SourceHarness.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZUnifiedProbeModel.h"

namespace {

// What the starter waits for, each on or off.
struct AutoStartCase {
    const char* name;
    bool autoStart;
    bool cameraConnected;
    bool cameraAvailable;
    bool probeModel;
    std::string expectedCommands;  // after the GUI's settings lock came and went
};

void SelectAerotipModel(VornSettings& settings)
{
    ZUnifiedAerotipModel model;
    ZProbeSelection* selection = settings.GetProbeSelection();
    selection->SetProbeModel(ZProbeSelection::kAerotip, &model);
    selection->SetSelectedActiveProbe("A-1", ZProbeSelection::kAerotip);
}

void AddCamera(VornSettings& settings, bool available)
{
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber("C1");
    camera.SetIsAvailable(available);
    settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
}

VornWorkerHardwareConfiguration Cameras(bool connected)
{
    VornWorkerHardwareConfiguration hardware;
    HardwareChange changes = 0;
    if (connected) hardware.SetConnectedCameras({{"C1", "C1"}}, changes);
    return hardware;
}

class AutoStartTest : public testing::TestWithParam<AutoStartCase> {};

TEST_P(AutoStartTest, StartsOnceWhenEverythingIsReady)
{
    const AutoStartCase& c = GetParam();
    auto owned = std::make_unique<VornAutoStarter>();
    SourceHarness harness(std::move(owned), [&](VornSettings& settings) {
        settings.SetAutoStart(c.autoStart);
        AddCamera(settings, c.cameraAvailable);
        if (c.probeModel) SelectAerotipModel(settings);
    });
    harness.SetHardware(Cameras(c.cameraConnected));
    // The lock gives the first processor state changes (updating, inactive).
    harness.ChangeSettings([](VornSettings&) {});
    harness.Go();
    EXPECT_EQ(harness.Commands(), c.expectedCommands);
    harness.Go();
    EXPECT_EQ(harness.Commands(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, AutoStartTest,
    testing::Values(AutoStartCase{"AllReady", true, true, true, true, "0"},
                    AutoStartCase{"AutoStartOff", false, true, true, true, ""},
                    AutoStartCase{"NoCameraConnected", true, false, true, true, ""},
                    AutoStartCase{"NoCameraAvailable", true, true, false, true, ""},
                    AutoStartCase{"NoProbeModel", true, true, true, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class AutoStarterTest : public testing::Test {
protected:
    AutoStarterTest()
        : starter(new VornAutoStarter),
          harness(std::unique_ptr<VornCommandSource>(starter), [](VornSettings& settings) {
              settings.SetAutoStart(true);
              AddCamera(settings, true);
              SelectAerotipModel(settings);
          })
    {
        harness.SetHardware(Cameras(true));
    }
    VornAutoStarter* starter;  // owned by the processor
    SourceHarness harness;
};

TEST_F(AutoStarterTest, StartsOnlyWhileTheProcessorIsInactive)
{
    // Armed by the first state change, while the settings lock is held.
    ASSERT_EQ(harness.gui->AcquireCurrentSettings(), 0);
    harness.Go();
    EXPECT_EQ(harness.Commands(), "");
    EXPECT_EQ(starter->GetState(), VornAutoStarter::ARMED);
    ASSERT_EQ(harness.gui->ReleaseCurrentSettings(false, 0), 0);
    harness.Go();
    EXPECT_EQ(harness.Commands(), "0");
    EXPECT_EQ(starter->GetState(), VornAutoStarter::DONE);
}

TEST_F(AutoStarterTest, RearmsAfterAnInterruptionWhenASettingsChangeWasSeen)
{
    harness.ChangeSettings([](VornSettings&) {});
    harness.Go();
    ASSERT_EQ(harness.Commands(), "0");
    // The measurement is stopped, then a calibration interrupts the idle
    // processor; a settings change after the model became ready re-arms.
    ASSERT_EQ(harness.gui->QueueStop(harness.gui->NextRequestId()), 0);
    ASSERT_EQ(harness.Commands(), "1");
    harness.ChangeSettings([](VornSettings&) {});
    harness.Interrupt();
    ASSERT_EQ(harness.Commands(), "5");
    harness.EndInterruption();
    EXPECT_EQ(harness.Commands(), "0");
    EXPECT_EQ(starter->GetState(), VornAutoStarter::DONE);
}

TEST_F(AutoStarterTest, SwitchedOffLaterItDoesNotRearm)
{
    harness.ChangeSettings([](VornSettings&) {});
    harness.Go();
    ASSERT_EQ(harness.Commands(), "0");
    ASSERT_EQ(harness.gui->QueueStop(harness.gui->NextRequestId()), 0);
    ASSERT_EQ(harness.Commands(), "1");
    harness.ChangeSettings([](VornSettings& settings) { settings.SetAutoStart(false); });
    harness.Interrupt();
    ASSERT_EQ(harness.Commands(), "5");
    harness.EndInterruption();
    harness.Go();
    EXPECT_EQ(harness.Commands(), "");
    EXPECT_EQ(starter->GetState(), VornAutoStarter::DONE);
}

// Armed, everything ready and the processor INACTIVE, the START still
// waits while the worker is not known to be idle: it reported another state
// (a controller gone leaves it NOTCONNECTED, which no START leaves), a
// change it reported is not read yet, or the RESUME that ended an error is
// not answered yet (the worker reports where it leads before it answers).
TEST_F(AutoStarterTest, WaitsUntilTheWorkerIsKnownIdle)
{
    // The worker's IDLE has been read; its NOTCONNECTED has not.
    harness.WorkerReports(kWorkerReportedNotConnected);
    harness.ChangeSettings([](VornSettings&) {});
    ASSERT_EQ(starter->HandleEvents(), 0);
    EXPECT_EQ(harness.Commands(), "");
    EXPECT_EQ(starter->GetState(), VornAutoStarter::ARMED);
    harness.Go();
    EXPECT_EQ(harness.Commands(), "");

    harness.WorkerReports(kWorkerReportedIdle);
    harness.Go();
    EXPECT_EQ(harness.Commands(), "0");
    EXPECT_EQ(starter->GetState(), VornAutoStarter::DONE);
}

TEST_F(AutoStarterTest, AfterAnErrorWaitsForTheAnswerToTheResume)
{
    harness.WorkerReports(kWorkerReportedNotConnected);
    harness.ChangeSettings([](VornSettings&) {});
    harness.Go();
    PushResult(harness.worker, 0, "160301\xA7" "controller lost");
    harness.Go();
    ASSERT_EQ(harness.ProcessorState(), ERROR);
    ASSERT_EQ(harness.gui->QueueResume(harness.gui->NextRequestId()), 0);
    VornWorkerCommandItem resume;
    ASSERT_TRUE(harness.worker.GetCommandQueue().PopFront(resume));
    ASSERT_EQ(resume.code, kWorkerCommandResume);
    harness.WorkerReports(kWorkerReportedIdle);
    harness.Go();
    EXPECT_EQ(harness.Commands(), "");
    EXPECT_EQ(starter->GetState(), VornAutoStarter::ARMED);

    PushResult(harness.worker, resume.commandId, "");
    harness.Go();
    EXPECT_EQ(harness.Commands(), "0");
}

}  // namespace
