#include "command/VornProbeMonitor.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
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

    // The camera, and the handheld probe at that tip unless the serial is empty.
    VornWorkerHardwareConfiguration ProbeHardware(const std::string& serial, int tip)
    {
        VornWorkerHardwareConfiguration hardware;
        HardwareChange changes = 0;
        hardware.SetConnectedCameras({{"C1", "C1"}}, changes);
        if (serial.empty()) return hardware;
        ProbeRecord probe;
        probe.serialNumber = serial;
        probe.tipNumber = tip;
        probe.probeClass = PROBECLASS_AEROTIP;
        hardware.SetConnectedAerotipProbes({probe}, changes, app);
        EXPECT_TRUE(hardware.SetActiveProbe(serial, changes, app));
        return hardware;
    }

    // The controller reports the probe; a pass hands the report out.
    void ReportProbe(const std::string& serial, int tip) { harness->SetHardware(ProbeHardware(serial, tip)); }

    // The monitor asks the user whether to reuse the stored model of the
    // reported tip 4 (AlwaysReuse off).
    void AskAboutTip4()
    {
        WriteProbeFile(root / "probes/A-1.probe", {4});
        Start(false);
        ReportProbe("A-1", 4);
        Passes(3);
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
    // The commands each of that many passes queued ("2 | 0").
    std::string CommandsOfPasses(int count)
    {
        std::string passes;
        for (int i = 0; i < count; ++i) {
            harness->Go();
            passes += (i == 0 ? "" : " | ") + harness->Commands();
        }
        return passes;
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
    AskAboutTip4();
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
    AskAboutTip4();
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
// pass, stores its settings and starts. The monitor hears of the report only
// in the next pass and takes the probe up over two passes (the new tip's
// model, then its reuse): the START waits for the report and for both
// stores, so the worker measures with the model of the connected tip.
TEST_F(ProbeMonitorTest, AStartAfterASettingsChangeWaitsForTheMonitorsStores)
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
    EXPECT_EQ(CommandsOfPasses(4), "2 | 2 | 0 | ");   // the monitor's stores, then the START
    EXPECT_EQ(StoredTip(), 3);
}

// A client stores its settings; the controller's report of the probe comes
// after that, in the pass in which the client starts. Before the monitor's
// look in that pass a source takes the settings lock (and keeps it into the
// next pass): the monitor cannot store the probe's tip model then. The START
// waits for the lock to come free and for the monitor's stores after it.
TEST_F(ProbeMonitorTest, AStartWaitsForTheStoresTheSettingsLockDelays)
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
    EXPECT_EQ(CommandsOfPasses(4), "2 | 2 | 0 | ");   // the monitor's stores, then the START
    EXPECT_EQ(StoredTip(), 3);
}

// A client as the remote server serves it, against the real processor and
// monitor: it stores the settings it read before the controller reported the
// handheld probe (so without the probe's model) and starts; the worker plays
// along on the boundary.
class ClientStartTest : public ProbeMonitorTest {
protected:
    struct Plan {
        int settingsPass;  // the client stores its settings in this pass
        int startPass;     // and queues its START in this one (after the settings)
        int reportPass;    // the controller's report is handed out first in this pass
        int tip = 3;
        std::string serial = "A-1";
    };

    // Runs the plan's passes and as many more; the worker's answer to each
    // START it took, in order.
    std::vector<std::string> Run(const Plan& plan, int passesAfterStart)
    {
        Start(true);
        VornSettings client;
        harness->gui->GetCurrentSettings(client);
        harness->worker.GetSettings(workerSettings);
        std::vector<std::string> answers;
        for (int pass = 0; pass <= plan.startPass + passesAfterStart; ++pass) {
            if (pass == plan.reportPass) harness->worker.SetHardwareConfiguration(ProbeHardware(plan.serial, plan.tip));
            harness->gui->m_onHandleEvents = [&, pass] {
                if (pass == plan.settingsPass) {
                    ASSERT_EQ(harness->gui->AcquireCurrentSettings(), 0);
                    harness->gui->AcquiredSettings()->Copy(client);
                    ASSERT_EQ(harness->gui->ReleaseCurrentSettings(true, harness->gui->NextRequestId()), 0);
                }
                if (pass == plan.startPass) {
                    ASSERT_EQ(harness->gui->QueueStart(harness->gui->NextRequestId()), 0);
                }
            };
            harness->Go();
            WorkerTakesCommands(pass >= plan.reportPass ? plan.tip : kNoTip, answers);
        }
        harness->gui->m_onHandleEvents = nullptr;
        return answers;
    }

    // The worker takes the pass's commands in order: a REFRESH hands it the
    // settings, and it measures on a START only with a model of the probe's
    // tip (kNoTip: it knows no probe yet); otherwise it refuses with 96924.
    // A store queued behind a START in the same pass came too late for it.
    void WorkerTakesCommands(int tip, std::vector<std::string>& answers)
    {
        std::vector<int> codes;
        VornWorkerCommandItem item;
        while (harness->worker.GetCommandQueue().PopFront(item)) codes.push_back(item.code);
        for (auto code = codes.begin(); code != codes.end(); ++code) {
            if (*code == kWorkerCommandRefresh) harness->worker.GetSettings(workerSettings);
            if (*code != kWorkerCommandStart) continue;
            const auto* model = dynamic_cast<const ZUnifiedAerotipModel*>(
                workerSettings.GetProbeSelection()->GetProbeModel(ZProbeSelection::kAerotip));
            const bool storeBehind = std::find(code, codes.end(), kWorkerCommandRefresh) != codes.end();
            const bool calibrated = model != nullptr && model->GetTipNumber() == tip && !storeBehind;
            answers.emplace_back(tip == kNoTip || calibrated ? "measures" : "96924");
        }
    }

    static constexpr int kNoTip = 12;
    VornSettings workerSettings;
};

// Wherever the controller's report of the probe falls, before the client's
// settings change, at any pass between it and the START (while the monitor
// takes the probe up over several passes: the new tip found, its model
// reused, the model stored) or after the START, the worker takes the START
// once and measures with the model of the reported tip.
TEST_F(ClientStartTest, TheStartGoesOnceWithTheModelOfTheReportedTip)
{
    WriteProbeFile(root / "probes/A-1.probe", {3}, 1.5);
    constexpr int kSettingsPass = 2;
    for (int startPass = kSettingsPass; startPass <= kSettingsPass + 4; ++startPass) {
        for (int reportPass = 0; reportPass <= startPass + 2; ++reportPass) {
            SCOPED_TRACE("settings in pass " + std::to_string(kSettingsPass) + ", START in pass " +
                         std::to_string(startPass) + ", the probe's report in pass " + std::to_string(reportPass));
            EXPECT_EQ(Run({kSettingsPass, startPass, reportPass}, 8), std::vector<std::string>{"measures"});
            EXPECT_EQ(harness->ProcessorState(), ACTIVE);
            EXPECT_EQ(StoredTip(), 3);
        }
    }
}

// The user has recalibrated the tip and the monitor has settled; the GUI
// tells it the calibration has ended just as a client starts. The new model
// is on its way: the START waits for its store.
TEST_F(ProbeMonitorTest, AStartWaitsForTheModelOfAnEndedCalibration)
{
    AskAboutTip4();
    ASSERT_EQ(gui.requests.Take(), Requests{"0/0"});
    gui.Answer(1);  // "Recalibrate"
    Passes(2);
    for (int reported : {kWorkerReportedCalibrateAerotip, kWorkerReportedIdle}) {
        ASSERT_TRUE(harness->worker.GetStateChangeQueue().PushBack(reported));
    }
    Passes(2);
    ASSERT_EQ(harness->ProcessorState(), INACTIVE);
    harness->Commands();
    harness->gui->m_onHandleEvents = [this] {
        harness->gui->m_onHandleEvents = nullptr;
        gui.Answer(2);  // the calibration has ended
        ASSERT_EQ(harness->gui->QueueStart(harness->gui->NextRequestId()), 0);
    };
    Passes(1);
    const std::string first = harness->Commands();
    Passes(1);
    EXPECT_EQ(first + " | " + harness->Commands(), "2 | 0");   // the monitor's store, then the START
    EXPECT_EQ(StoredTip(), 4);
}

// A START waits for the probe's model when an error comes: nothing is stored
// before the user has seen it, so the START goes (the worker refuses it in
// its error state), also while the controller's next report waits.
TEST_F(ClientStartTest, AnErrorLetsAWaitingStartGo)
{
    WriteProbeFile(root / "probes/A-1.probe", {3}, 1.5);
    EXPECT_EQ(Run({2, 2, 2}, 0), std::vector<std::string>{});
    PushResult(harness->worker, 0, "160301\xA7" "controller lost");
    harness->worker.SetHardwareConfiguration(ProbeHardware("A-1", 3));
    Passes(1);
    EXPECT_EQ(harness->ProcessorState(), ERROR);
    EXPECT_EQ(harness->Commands(), "0 1");   // the START, then the STOP of the error
}

// A calibration queued behind a waiting START goes first (the STOP of the
// interruption, the calibration): the START, which would end it, is put
// off. By the case it goes, with its request, once the calibration ends
// (the worker leaves it, or the GUI ends the interruption, after the
// REFRESH that does so), or its request is answered with the error that
// ends the interruption (the worker's, or a source's).
struct PutOffStartCase {
    const char* name;
    std::function<void(SourceHarness&)> end;
    std::string commands;   // queued in the two passes after its end (with the monitor's store, a REFRESH)
    std::vector<std::string> results;   // the GUI's requests answered ("gui:Result(<request>,<root code>)")
};

void PrintTo(const PutOffStartCase& c, std::ostream* out)
{
    *out << c.name;
}

class PutOffStartTest : public ClientStartTest, public testing::WithParamInterface<PutOffStartCase> {};

TEST_P(PutOffStartTest, GoesWithItsRequestOnceTheCalibrationHasEnded)
{
    WriteProbeFile(root / "probes/A-1.probe", {3}, 1.5);
    EXPECT_EQ(Run({2, 2, 2}, 0), std::vector<std::string>{});
    // The controller's next report, not yet handed out, would hold a START
    // back; it does not hold the calibration.
    harness->gui->m_onHandleEvents = [this] {
        harness->gui->m_onHandleEvents = nullptr;
        ASSERT_EQ(harness->gui->QueueCalibrateLeds(harness->gui->NextRequestId()), 0);
        harness->worker.SetHardwareConfiguration(ProbeHardware("A-1", 3));
    };
    Passes(1);
    EXPECT_EQ(harness->ProcessorState(), ACTIVEINTERRUPTED);
    EXPECT_EQ(harness->Commands(), "1 5");   // the STOP of the interruption, the calibration
    harness->WorkerReports(kWorkerReportedCalibrateLeds);
    Passes(1);
    harness->journal.Take();
    GetParam().end(*harness);
    // The worker answers every command it was given, pass by pass.
    std::string commands;
    for (int pass = 0; pass < 2; ++pass) {
        Passes(1);
        VornWorkerCommandItem item;
        while (harness->worker.GetCommandQueue().PopFront(item)) {
            commands += (commands.empty() ? "" : " ") + std::to_string(item.code);
            PushResult(harness->worker, item.commandId, "");
        }
    }
    EXPECT_EQ(commands, GetParam().commands);
    Passes(1);
    EXPECT_EQ(harness->journal.Matching("gui:Result"), GetParam().results);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PutOffStartTest,
    testing::Values(
        PutOffStartCase{"CalibrationEnds", [](SourceHarness& h) { h.WorkerReports(kWorkerReportedIdle); }, "2 0",
                        {"gui:Result(2,)"}},
        PutOffStartCase{"InterruptionEnded",
                        [](SourceHarness& h) { ASSERT_EQ(h.gui->QueueEndInterrupt(h.gui->NextRequestId()), 0); },
                        "2 0 2", {"gui:Result(4,)", "gui:Result(2,)"}},
        PutOffStartCase{"ErrorEnds", [](SourceHarness& h) { PushResult(h.worker, 0, "160301\xA7" "controller lost"); },
                        "", {"gui:Result(2,160301)"}},
        PutOffStartCase{"SourceFails", [](SourceHarness& h) { h.gui->m_failHandleEvents = true; }, "",
                        {"gui:Result(2,158100)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A client measures; the probe comes back on a tip without a stored model,
// and the monitor's calibration interrupts the measurement. Ostrel stores the
// tip; the application tells the calibration's end before the worker leaves
// it or in the pass after: the return to measuring starts with the new model.
struct CalibrationEndCase {
    const char* name;
    bool toldFirst;   // the application tells the end before the worker's report
};

void PrintTo(const CalibrationEndCase& c, std::ostream* out)
{
    *out << c.name;
}

class MonitorCalibrationEndTest : public ClientStartTest, public testing::WithParamInterface<CalibrationEndCase> {};

TEST_P(MonitorCalibrationEndTest, TheReturnToMeasuringHasTheNewModel)
{
    WriteProbeFile(root / "probes/A-1.probe", {3}, 1.5);
    EXPECT_EQ(Run({2, 2, 2}, 2), std::vector<std::string>{"measures"});
    ReportProbe("A-1", 5);
    std::vector<std::string> answers;
    for (int pass = 0; pass < 4 && harness->ProcessorState() != ACTIVEINTERRUPTED; ++pass) {
        Passes(1);
        WorkerTakesCommands(5, answers);
    }
    ASSERT_EQ(harness->ProcessorState(), ACTIVEINTERRUPTED);
    harness->WorkerReports(kWorkerReportedCalibrateAerotip);
    Passes(1);
    WriteProbeFile(root / "probes/A-1.probe", {3, 5}, 1.5);
    if (GetParam().toldFirst) {
        gui.Answer(2);
        Passes(1);
    }
    harness->WorkerReports(kWorkerReportedIdle);
    Passes(1);
    WorkerTakesCommands(5, answers);
    if (!GetParam().toldFirst) gui.Answer(2);
    for (int pass = 0; pass < 4; ++pass) {
        Passes(1);
        WorkerTakesCommands(5, answers);
    }
    EXPECT_EQ(answers, std::vector<std::string>{"measures"});
    EXPECT_EQ(harness->ProcessorState(), ACTIVE);
    EXPECT_EQ(StoredTip(), 5);
}

INSTANTIATE_TEST_SUITE_P(Ends, MonitorCalibrationEndTest,
                         testing::Values(CalibrationEndCase{"ToldBeforeTheWorkersIdle", true},
                                         CalibrationEndCase{"ToldAfterTheWorkersIdle", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A probe whose model the monitor cannot store does not hold the START up:
// it goes within a few passes, and the worker answers it as it must; unless
// the probe is there and the monitor calibrates its tip, which goes first.
struct UnstorableProbeCase {
    const char* name;
    std::vector<int> storedTips;  // in the probe file; empty: no file
    std::string serial;           // the handheld probe reported; empty: none
    int tip;
    bool calibrates;              // the monitor's calibration goes before the START
};

class UnstorableProbeTest : public ClientStartTest, public testing::WithParamInterface<UnstorableProbeCase> {};

TEST_P(UnstorableProbeTest, LetsTheStartGo)
{
    const UnstorableProbeCase& c = GetParam();
    if (!c.storedTips.empty()) WriteProbeFile(root / "probes/A-1.probe", c.storedTips, 1.5);
    Plan plan{2, 2, 2, c.tip, c.serial};
    EXPECT_EQ(Run(plan, 5).size(), c.calibrates ? 0u : 1u);
    EXPECT_EQ(harness->ProcessorState(), c.calibrates ? ACTIVEINTERRUPTED : ACTIVE);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, UnstorableProbeTest,
    testing::Values(UnstorableProbeCase{"NoProbeFile", {}, "A-1", 3, true},
                    UnstorableProbeCase{"NoModelForTheTip", {1}, "A-1", 3, true},
                    UnstorableProbeCase{"NoProbeConnected", {3}, "", 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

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
