#include "command/VornProbeMonitor.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "command/CommandRegistration.h"
#include "command/testsupport/SourceHarness.h"
#include "core/DebugOutput.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "math/testsupport/AllocationCounter.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

using Requests = std::vector<std::string>;

// A probe folder in a temporary folder, a camera in the settings and in the
// hardware, and one handheld probe that the controller reports.
class ProbeMonitorTest : public testing::Test {
protected:
    ProbeMonitorTest()
    {
        RegisterCommandLibrary();  // the probe files' classes, before a file is written
        std::filesystem::create_directory(root / "probes");
        VornAppFileLocations locations = app.GetFileLocations();
        locations.SetOstrelSearchPath(root / "probes");
        app.SetFileLocations(locations);
    }

    void Start(bool alwaysReuse)
    {
        monitor = new VornProbeMonitor(&gui);
        harness = std::make_unique<SourceHarness>(
            std::unique_ptr<VornCommandSource>(monitor),
            [&](VornSettings& settings) {
                ZCameraSpecificSettings camera;
                camera.SetCameraSerialNumber("C1");
                camera.SetIsAvailable(true);
                settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
                settings.GetAerotip()->SetAlwaysReuse(alwaysReuse);
            },
            &app);
    }

    // A probe file that holds a handheld model for each tip (of the radius
    // given; -1: none measured).
    void WriteProbeFile(const std::string& path, const std::vector<int>& tips, double radius = -1.0)
    {
        ZUnifiedProbeModelArchive file;
        for (int tip : tips) {
            ZUnifiedAerotipModel model;
            model.SetTipNumber(tip);
            model.SetTipRadius(radius);
            file.AddProbeModel(model);
        }
        ASSERT_EQ(file.WriteToFile(path), 0);
    }

    void ReportProbe(const std::string& serial, int tip)
    {
        VornWorkerHardwareConfiguration hardware;
        HardwareChange changes = 0;
        hardware.SetConnectedCameras({{"C1", "C1"}}, changes);
        ProbeRecord probe;
        probe.serialNumber = serial;
        probe.tipNumber = tip;
        probe.probeClass = PROBECLASS_AEROTIP;
        hardware.SetConnectedAerotipProbes({probe}, changes, app);
        ASSERT_TRUE(hardware.SetActiveProbe(serial, changes, app));
        harness->SetHardware(hardware);
    }

    // The tip of the handheld model in the settings the processor holds.
    int StoredTip()
    {
        VornSettings settings;
        harness->gui->GetCurrentSettings(settings);
        const auto* model = dynamic_cast<const ZUnifiedAerotipModel*>(
            settings.GetProbeSelection()->GetProbeModel(ZProbeSelection::kAerotip));
        return model != nullptr ? model->GetTipNumber() : -1;
    }
    void Passes(int count)
    {
        for (int i = 0; i < count; ++i) harness->Go();
    }

    TempFolder root;
    VornAppSettings app;
    FakeProbeMonitorBoundary gui;
    VornProbeMonitor* monitor = nullptr;  // owned by the processor
    std::unique_ptr<SourceHarness> harness;
};

TEST_F(ProbeMonitorTest, ReusesAStoredTipAtOnceWithAlwaysReuse)
{
    WriteProbeFile(root / "probes/A-1.probe", {2, 3});
    Start(true);
    ReportProbe("A-1", 3);
    Passes(3);
    EXPECT_TRUE(gui.requests.Take().empty());
    EXPECT_EQ(StoredTip(), 3);
    EXPECT_EQ(monitor->GetState(), VornProbeMonitor::IDLE);
    harness->Commands();
    Passes(2);
    EXPECT_EQ(harness->Commands(), "");
}

TEST_F(ProbeMonitorTest, AsksTheUserAndReusesOnHisAnswer)
{
    WriteProbeFile(root / "probes/A-1.probe", {4});
    Start(false);
    ReportProbe("A-1", 4);
    Passes(3);
    EXPECT_EQ(gui.requests.Take(), Requests{"0/0"});
    EXPECT_EQ(monitor->GetState(), VornProbeMonitor::WAITING);
    EXPECT_EQ(harness->ProcessorState(), INACTIVEUPDATING);  // locked while the dialog is open
    gui.Answer(0);
    Passes(2);
    EXPECT_EQ(harness->ProcessorState(), INACTIVE);
    EXPECT_EQ(monitor->GetState(), VornProbeMonitor::IDLE);
    EXPECT_EQ(StoredTip(), 4);
}

std::vector<std::string>& ProbeMonitorDebugLines()
{
    static std::vector<std::string> lines;
    return lines;
}

TEST_F(ProbeMonitorTest, WaitsForTheProcessorToLeaveItsErrorBeforeStoringTheTip)
{
    // The calibration of a new tip ends in an error: the processor stays in
    // ERROR until the user has seen it. The new tip's model waits for that,
    // without an error (and an error box) on every pass and without a trace
    // line on every pass.
    WriteProbeFile(root / "probes/A-1.probe", {4});
    Start(true);
    ReportProbe("A-1", 5);
    Passes(3);
    ASSERT_EQ(monitor->GetState(), VornProbeMonitor::WAITING);   // the calibration is queued
    WriteProbeFile(root / "probes/A-1.probe", {4, 5});
    ASSERT_EQ(harness->processor->ChangeState(ERROR), 0);
    gui.Answer(2);   // the calibration has ended
    harness->journal.Take();
    ProbeMonitorDebugLines().clear();
    const DebugOutputFunction previous =
        SetDebugOutput([](const std::string& line) { ProbeMonitorDebugLines().push_back(line); });
    Passes(20);
    SetDebugOutput(previous);
    EXPECT_EQ(harness->journal.Matching("gui:Error"), std::vector<std::string>{});
    EXPECT_EQ(harness->ProcessorState(), ERROR);
    EXPECT_EQ(StoredTip(), -1);
    EXPECT_LE(std::count(ProbeMonitorDebugLines().begin(), ProbeMonitorDebugLines().end(),
                         "PROBE_Demon state:UPDATED MODEL\n"),
              1);

    ASSERT_EQ(harness->gui->QueueResume(0), 0);
    Passes(3);
    EXPECT_EQ(harness->ProcessorState(), INACTIVE);
    EXPECT_EQ(StoredTip(), 5);
    EXPECT_EQ(harness->journal.Matching("gui:Error"), std::vector<std::string>{});
}

TEST_F(ProbeMonitorTest, QueuesACalibrationForATipWithoutStoredModel)
{
    WriteProbeFile(root / "probes/A-1.probe", {1});
    Start(true);
    ReportProbe("A-1", 5);
    Passes(3);
    EXPECT_NE(harness->Commands().find('7'), std::string::npos);
    EXPECT_EQ(monitor->GetState(), VornProbeMonitor::WAITING);
    EXPECT_TRUE(gui.requests.Take().empty());
}

TEST_F(ProbeMonitorTest, RecalibratesOnTheUsersWordAndTakesTheNewModelAfter)
{
    WriteProbeFile(root / "probes/A-1.probe", {4});
    Start(false);
    ReportProbe("A-1", 4);
    Passes(3);
    ASSERT_EQ(gui.requests.Take(), Requests{"0/0"});
    harness->Commands();
    gui.Answer(1);  // "Recalibrate"
    Passes(2);
    EXPECT_EQ(harness->Commands(), "7");
    EXPECT_EQ(harness->ProcessorState(), INACTIVEINTERRUPTED);
    EXPECT_EQ(monitor->GetState(), VornProbeMonitor::WAITING);
    for (int reported : {kWorkerReportedCalibrateAerotip, kWorkerReportedIdle}) {
        ASSERT_TRUE(harness->worker.GetStateChangeQueue().PushBack(reported));
    }
    Passes(1);
    gui.Answer(2);  // the calibration has ended
    Passes(1);
    EXPECT_EQ(monitor->GetState(), VornProbeMonitor::IDLE);
    EXPECT_EQ(harness->ProcessorState(), INACTIVE);
    EXPECT_EQ(StoredTip(), 4);
}

// The monitor settled with AlwaysReuse on handheld probe A-1 at tip 3, whose
// file holds models for the tips given (of the radius given).
class SettledProbeMonitorTest : public ProbeMonitorTest {
protected:
    void Settle(const std::vector<int>& tips, double radius = -1.0)
    {
        WriteProbeFile(root / "probes/A-1.probe", tips, radius);
        Start(true);
        ReportProbe("A-1", 3);
        Passes(3);
        ASSERT_EQ(StoredTip(), 3);
        ASSERT_EQ(monitor->GetState(), VornProbeMonitor::IDLE);
        harness->Commands();
    }
    std::string SelectedHandheldSerial()
    {
        VornSettings settings;
        harness->gui->GetCurrentSettings(settings);
        return settings.GetProbeSelection()->GetSelectedAerotipSerialNumber();
    }
};

// A pass in which nothing the monitor looks at has changed (no settings, no
// hardware, no answer since the last look) copies nothing: it runs every
// pass period of the program.
TEST_F(SettledProbeMonitorTest, APassWithNothingNewCopiesNothing)
{
    Settle({3});
    for (int pass = 0; pass < 3; ++pass) {
        const AllocationCounter counter;
        ASSERT_EQ(monitor->HandleEvents(), 0);
        EXPECT_EQ(counter.GetCount(), 0u) << "pass " << pass;
    }
}

// It looks again after every hardware change: a new tip is taken up.
TEST_F(SettledProbeMonitorTest, LooksAgainAfterAHardwareChange)
{
    Settle({3, 4});
    Passes(2);
    ReportProbe("A-1", 4);
    Passes(3);
    EXPECT_EQ(StoredTip(), 4);
    EXPECT_EQ(monitor->GetState(), VornProbeMonitor::IDLE);
}

// And after every settings change: another source's change of the handheld
// probe is set right to the connected one.
TEST_F(SettledProbeMonitorTest, LooksAgainAfterASettingsChange)
{
    Settle({3}, 1.5);
    const std::string folder = root / "probes";
    harness->ChangeSettings(
        [&](VornSettings& settings) { settings.GetProbeSelection()->LoadAerotipProbeModel("B-2", folder, 3); });
    ASSERT_EQ(SelectedHandheldSerial(), "B-2");
    Passes(2);
    EXPECT_EQ(SelectedHandheldSerial(), "A-1");
}

// A client takes the settings while the controller reports its probe (the
// report waits in the boundary while the settings are locked), then, in one
// pass, stores its settings and starts. The monitor takes the report and
// stores the probe's tip model only in the next pass: the START waits for
// that look, so the worker measures with the model of the connected tip.
TEST_F(ProbeMonitorTest, AStartAfterASettingsChangeWaitsForTheMonitorsLook)
{
    WriteProbeFile(root / "probes/A-1.probe", {3});
    Start(true);
    ASSERT_EQ(harness->gui->AcquireCurrentSettings(), 0);
    ReportProbe("A-1", 3);
    ASSERT_EQ(harness->Commands(), "");
    harness->gui->m_onHandleEvents = [this] {
        harness->gui->m_onHandleEvents = nullptr;
        ASSERT_EQ(harness->gui->ReleaseCurrentSettings(true, 0), 0);
        ASSERT_EQ(harness->gui->QueueStart(harness->gui->NextRequestId()), 0);
    };
    Passes(1);
    EXPECT_EQ(harness->ProcessorState(), ACTIVE);
    EXPECT_EQ(harness->Commands(), "2");   // the client's settings, no START yet
    Passes(1);
    EXPECT_EQ(harness->Commands(), "2 0");   // the monitor's store, then the START
    EXPECT_EQ(StoredTip(), 3);
}

// A client stores its settings; the controller's report of the probe comes
// after that, in the pass in which the client starts. Before the monitor's
// look in that pass a source takes the settings lock (and keeps it into the
// next pass): the monitor cannot store the probe's tip model then. That look
// is not the one the START waits for: the START goes out only after the
// monitor's store, whenever the lock comes free.
TEST_F(ProbeMonitorTest, AStartWaitsForAMonitorLookThatCouldStore)
{
    WriteProbeFile(root / "probes/A-1.probe", {3});
    Start(true);
    ASSERT_EQ(harness->gui->AcquireCurrentSettings(), 0);
    ReportProbe("A-1", 3);
    harness->gui->m_onHandleEvents = [this] {
        harness->gui->m_onHandleEvents = [this] {
            harness->gui->m_onHandleEvents = nullptr;
            ASSERT_EQ(harness->gui->QueueStart(harness->gui->NextRequestId()), 0);
            ASSERT_EQ(harness->gui->AcquireCurrentSettings(), 0);
        };
        ASSERT_EQ(harness->gui->ReleaseCurrentSettings(true, 0), 0);
    };
    Passes(2);
    EXPECT_EQ(harness->ProcessorState(), ACTIVEUPDATING);
    EXPECT_EQ(harness->Commands(), "2");   // the client's settings, no START
    EXPECT_EQ(StoredTip(), -1);
    Passes(3);
    EXPECT_EQ(harness->Commands(), "");    // still locked
    ASSERT_EQ(harness->gui->ReleaseCurrentSettings(false, 0), 0);
    Passes(1);
    EXPECT_EQ(harness->Commands(), "2 0");   // the monitor's store, then the START
    EXPECT_EQ(StoredTip(), 3);
}

// A serial number the controller reports must not lead out of the probe
// folder: a file beside the folder is never read as the probe's.
TEST_F(ProbeMonitorTest, RefusesASerialThatIsNoPlainFileName)
{
    WriteProbeFile(root / "outside.probe", {3});
    Start(true);
    ReportProbe("../outside", 3);
    Passes(3);
    EXPECT_NE(StoredTip(), 3);
    EXPECT_NE(monitor->GetState(), VornProbeMonitor::IDLE);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(VORNPROBEMONITOR_INVALID_PROBE_FILE_NAME));
}

struct TipCase {
    const char* name;
    int tip;
    bool refused;
};

class ProbeMonitorTipTest : public ProbeMonitorTest, public testing::WithParamInterface<TipCase> {};

TEST_P(ProbeMonitorTipTest, RefusesTipNumbersNineToEleven)
{
    Start(true);
    harness->journal.Take();
    ReportProbe("A-1", GetParam().tip);
    const std::vector<std::string> errors = harness->journal.Matching("gui:Error");
    if (GetParam().refused) {
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), "gui:Error(160206)");
    } else {
        EXPECT_TRUE(errors.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Tips, ProbeMonitorTipTest,
                         testing::Values(TipCase{"Tip8", 8, false}, TipCase{"Tip9", 9, true},
                                         TipCase{"Tip10", 10, true}, TipCase{"Tip11", 11, true},
                                         TipCase{"Tip13", 13, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
