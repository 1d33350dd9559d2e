// The measurement worker against the simulated controller service on
// loopback: connecting and reaching IDLE with the hardware published, taking
// over a run it finds, commands in every state they meet, and the way from a
// lost connection through ERROR and RESUME back to IDLE. The worker's pauses
// run on a clock the test moves, so no time-out is waited out.

#include "worker/VornWorker.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_data/testsupport/VornThreadInterfaceTestAccess.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "link/PyloWireFields.h"
#include "link/ZCoreEvent.h"
#include "link/ZSynchronousPyloConnection.h"
#include "net/ZCodec.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceMessages.h"
#include "core/DebugOutput.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornWorkerStateMeasuring.h"
#include "worker/testsupport/DataBlockSenderTestAccess.h"
#include "worker/testsupport/MeasurementScenario.h"
#include "worker/testsupport/WorkerSurroundings.h"
#include "worker_boundary/WakeSignal.h"
#include "worker_boundary/testsupport/WakeSignalTestAccess.h"
#include "worker_boundary/testsupport/ZLockedListTestAccess.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kGenerousDeadline = 20s;

const char* const kWorkerScenario = measurement_test::kScenarioText;

std::vector<std::string>& DebugLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void KeepDebugLine(const std::string& line)
{
    DebugLines().push_back(line);
}

std::unique_ptr<vornsim::ControllerService> MakeService(const vornsim::ControllerServiceSettings& settings,
                                                        const std::string& scenarioText = kWorkerScenario)
{
    vornsim::ControllerServiceScenario scenario;
    std::string error;
    EXPECT_TRUE(vornsim::ControllerServiceScenario::Parse(scenarioText, scenario, error)) << error;
    return std::make_unique<vornsim::ControllerService>(scenario, settings);
}

struct WorkerTest : testing::Test, WorkerSurroundings {
    void SetUp() override
    {
        DebugLines().clear();
        m_previousOutput = SetDebugOutput(&KeepDebugLine);
        service = MakeService(vornsim::LoopbackServiceSettings());
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        clientOptions = vornsim::ClientOptionsFor(*service);
    }
    void TearDown() override
    {
        worker.reset();
        SetDebugOutput(m_previousOutput);
    }

    void MakeWorker()
    {
        VornWorker::Options options;
        options.link.connection.client = clientOptions;
        // The manual clock, and onSleep told of every sleep on it first.
        options.link.clock = clock.Clock();
        options.link.clock.sleepMs = [this](uint32_t ms) {
            if (onSleep) onSleep(ms);
            clock.Advance(std::chrono::milliseconds(ms));
        };
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings,
                                              options);
    }

    // Cycles the worker until it reports the state; false when it did not
    // get there. A search for the service returns at once, so the cycles run
    // against a deadline rather than a count.
    bool CycleUntil(uint32_t state)
    {
        const auto until = std::chrono::steady_clock::now() + kGenerousDeadline;
        while (std::chrono::steady_clock::now() < until) {
            if (worker->GetCurrentState() == state) return true;
            EXPECT_EQ(worker->Go(), 0);
            std::this_thread::sleep_for(1ms);   // the service answers on its own thread
        }
        return worker->GetCurrentState() == state;
    }

    // The same, and then until the state has reached its working substate.
    bool CycleUntilSettled(uint32_t state)
    {
        if (!CycleUntil(state)) return false;
        const auto until = std::chrono::steady_clock::now() + kGenerousDeadline;
        while (!worker->GetState(state)->IsInTargetSubState() && std::chrono::steady_clock::now() < until) {
            EXPECT_EQ(worker->Go(), 0);
        }
        return worker->GetCurrentState() == state && worker->GetState(state)->IsInTargetSubState();
    }

    std::vector<int> TakeStateChanges() { return TakeAll(boundary.GetStateChangeQueue()); }
    // The results waiting; the errors the worker reported without a command
    // among them are kept for WorkerError.
    std::vector<VornWorkerResultItem> TakeResults()
    {
        std::vector<VornWorkerResultItem> results = TakeAll(boundary.GetResultQueue());
        for (const VornWorkerResultItem& result : results) {
            if (result.commandId != 0) continue;
            ZErrorHandler tree;
            tree.DecodeFromString(result.text);
            reportedErrors.push_back(tree.GetErrorCodeList());
        }
        return results;
    }

    // What a failed check prints of the worker: its state, every error it
    // reported without a command (the one that sent it to ERROR among them)
    // and its thread's error tree. Takes the results waiting.
    std::string WorkerError()
    {
        TakeResults();
        std::string text = "worker state " + std::to_string(worker ? worker->GetCurrentState() : 0u);
        for (const std::string& reported : reportedErrors) text += ", reported " + reported;
        return text + ", thread's tree " + ErrorCodeList();
    }

    // Queues the command and runs the one cycle that executes it; its result.
    VornWorkerResultItem Execute(int code, uint32_t id)
    {
        EXPECT_TRUE(boundary.GetCommandQueue().PushBack({id, code}));
        EXPECT_EQ(worker->Go(), 0);
        for (const VornWorkerResultItem& result : TakeResults()) {
            if (result.commandId == id) return result;
        }
        ADD_FAILURE() << "no result for command " << id;
        return {};
    }

    // The scenario's camera with its calibration files, selected in the
    // settings, and the handheld probe's model for its tip.
    // In diagnostic mode a measuring set-up, once made, is also written to
    // "measuringNormal_xml.xml" in the diagnostics folder.
    void PrepareMeasurement(bool diagnosticMode = false)
    {
        measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);
        VornSettings settings;
        measurement_test::SelectCameraAndProbe(settings);
        settings.SetDiagnosticMode(diagnosticMode);
        boundary.SetSettings(settings);
    }

    // START, answered without an error, with the service measuring.
    void StartMeasuring(uint32_t id)
    {
        const VornWorkerResultItem started = Execute(kWorkerCommandStart, id);
        ZErrorHandler tree;
        tree.DecodeFromString(started.text);
        ASSERT_EQ(started.text, "") << tree.GetErrorCodeList() << "; " << WorkerError();
        ASSERT_EQ(service->GetState(), 4);
    }

    // Cycles the worker while taking the data blocks, until count blocks came
    // or the worker is in ERROR.
    std::vector<VornWorkerDataBlock> CycleForBlocks(size_t count)
    {
        std::vector<VornWorkerDataBlock> blocks;
        const auto until = std::chrono::steady_clock::now() + kGenerousDeadline;
        while (blocks.size() < count && std::chrono::steady_clock::now() < until &&
               worker->GetCurrentState() != kWorkerStateError) {
            EXPECT_EQ(worker->Go(), 0);
            for (VornWorkerDataBlock& block : TakeAll(boundary.GetChannelDataQueue())) {
                blocks.push_back(std::move(block));
            }
            std::this_thread::sleep_for(1ms);
        }
        return blocks;
    }

    size_t Requests(uint16_t classId)
    {
        size_t count = 0;
        for (const auto& request : service->GetRequests()) count += request.classId == classId ? 1 : 0;
        return count;
    }

    TempFolder folder;
    ManualClock clock;
    std::vector<std::string> reportedErrors;   // code lists of the errors reported without a command
    std::function<void(uint32_t)> onSleep;
    std::unique_ptr<vornsim::ControllerService> service;
    ZPyloConnectionClient::Options clientOptions;
    std::unique_ptr<VornWorker> worker;

private:
    DebugOutputFunction m_previousOutput = nullptr;
};

// The settings' controller address is empty: the worker looks on loopback.
TEST_F(WorkerTest, ConnectsToAnIdleServiceAndPublishesTheHardware)
{
    VornSettings settings;
    settings.SetPyloIpAddress("");
    boundary.SetSettings(settings);
    MakeWorker();
    EXPECT_EQ(document.GetReportedState(), 0);
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    EXPECT_EQ(TakeStateChanges(), std::vector<int>{1});
    EXPECT_EQ(document.GetReportedState(), 1);
    ASSERT_TRUE(boundary.IsHardwareConfigurationChanged());
    VornWorkerHardwareConfiguration hardware;
    boundary.GetHardwareConfiguration(hardware);
    EXPECT_TRUE(hardware.IsCameraConnected("101"));
    EXPECT_TRUE(hardware.IsAerotipProbeConnected("4711"));
    EXPECT_EQ(hardware.GetActiveCameraSerialNumber(), "101");
    EXPECT_EQ(worker->GetPyloAddress(), "127.0.0.1");
    // The idle set-up goes to the service once a probe is connected.
    for (int cycle = 0; cycle < 5; ++cycle) EXPECT_EQ(worker->Go(), 0);
    EXPECT_EQ(Requests(vornsim::kQueueGlobalActionInitialise), 1u) << ErrorCodeList();
    EXPECT_EQ(service->GetState(), 2);   // Ready
    EXPECT_TRUE(TakeResults().empty());
}

// The command side stopped reading and its state-change list is full when
// the worker reaches IDLE: the change is not lost, it comes as soon as the
// list has room again.
TEST_F(WorkerTest, AStateChangeRefusedByAFullListComesOnceThereIsRoom)
{
    MakeWorker();
    constexpr int kFiller = -7;
    while (boundary.GetStateChangeQueue().PushBack(kFiller)) {
    }
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    const std::vector<int> whileFull = TakeStateChanges();
    EXPECT_EQ(whileFull, std::vector<int>(boundary.GetStateChangeQueue().GetCapacity(), kFiller));
    EXPECT_EQ(worker->Go(), 0);
    EXPECT_EQ(TakeStateChanges(), std::vector<int>{1});
    EXPECT_EQ(worker->Go(), 0);
    EXPECT_TRUE(TakeStateChanges().empty()) << "reported twice";
}

std::vector<std::string>& WorkerEndLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void KeepWorkerEndLine(const std::string& line)
{
    WorkerEndLines().push_back(line);
}

// The end passes through the error state to leave the controller safe, but
// an orderly end is no error: nobody is told of one.
TEST_F(WorkerTest, AnOrderlyEndReportsNoErrorState)
{
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    TakeStateChanges();
    WorkerEndLines().clear();
    const DebugOutputFunction previous = SetDebugOutput(&KeepWorkerEndLine);
    const int result = worker->Shutdown();
    SetDebugOutput(previous);
    EXPECT_EQ(result, 0) << ErrorCodeList();
    EXPECT_TRUE(TakeStateChanges().empty());
    EXPECT_NE(document.GetReportedState(), kWorkerStateError);
    for (const std::string& line : WorkerEndLines()) EXPECT_EQ(line.find("Error"), std::string::npos) << line;
}

TEST_F(WorkerTest, JoinsStopsAndDisablesARunItFindsMeasuring)
{
    ZSynchronousPyloConnection::Options options;
    options.client = clientOptions;
    ZSynchronousPyloConnection other(2600, "Other", "1", 0, options);
    ASSERT_EQ(other.ConnectToPylo("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255"), 0)
        << ErrorCodeList();
    std::string document;
    ASSERT_EQ(other.Initialise("<Initialisation/>", document), 0) << ErrorCodeList();
    std::unique_ptr<ZMeasurementHandle> run;
    ASSERT_EQ(other.CreateMeasurementHandle(run), 0) << ErrorCodeList();
    ASSERT_EQ(run->InputArm(), 0) << ErrorCodeList();
    ASSERT_EQ(run->InputStart(), 0) << ErrorCodeList();
    ASSERT_EQ(service->GetState(), 4);

    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    EXPECT_EQ(Requests(vornsim::kJoinMeasurementRun), 1u);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionStop), 1u);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionDisarm), 1u);
    EXPECT_GE(Requests(vornsim::kQueueGlobalActionDisable), 1u);
}

// Commands that the state does not allow: each answered once, with the
// error tree or with an empty text, and a refused change queues nothing.
TEST_F(WorkerTest, CommandsWhileNotConnected)
{
    service->Stop();
    MakeWorker();
    const struct {
        const char* what;
        int code;
        std::vector<int> codesInResult;  // empty: an empty result text
    } cases[] = {
        {"START", kWorkerCommandStart, {ZWORKER_CHANGESTATE_ILLEGALSTATECHANGE, VORNWORKER_CHANGESTATE}},
        {"STOP", kWorkerCommandStop, {VORNWORKER_HANDLEQUEUEDCOMMANDS_STOP_IN_ERRORSTATE}},
        {"REFRESH", kWorkerCommandRefresh, {}},
        {"RESUME", kWorkerCommandResume, {}},
        {"CALIBRATECAMERA", kWorkerCommandCalibrateCamera, {VORNWORKER_HANDLEQUEUEDCOMMANDS_CALIBRATION_NOT_IDLE}},
        {"TRIGGER", kWorkerCommandTrigger, {}},
        {"unknown code", 42, {}},
    };
    uint32_t id = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const VornWorkerResultItem result = Execute(c.code, id++);
        ZErrorHandler tree;
        tree.DecodeFromString(result.text);
        for (const int code : c.codesInResult) EXPECT_TRUE(tree.ContainsErrorCode(code)) << tree.GetErrorCodeList();
        if (c.codesInResult.empty()) {
            EXPECT_EQ(result.text, "");
        }
        EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateNotConnected});  // ERROR is dropped here
        EXPECT_TRUE(TakeStateChanges().empty());
    }
    EXPECT_EQ(DebugLines().front(), "Command execute: START\n");
}

// The commands a measuring worker takes, each answered at once with an
// empty text: RESUME changes nothing; the triggers go to the controller as
// control messages (the image-mode one shows message 18); START and REFRESH
// measure again, with a new start of the inputs.
TEST_F(WorkerTest, CommandsWhileMeasuring)
{
    PrepareMeasurement();
    MakeWorker();
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateIdle)) << ErrorCodeList();
    StartMeasuring(1);
    TakeStateChanges();
    const struct {
        const char* what;
        int code;
        size_t controlMessages;   // sent to the controller
        size_t starts;            // new starts of the inputs
        int message;              // the message shown, -1: none asked for
        std::vector<int> reported;   // the states reported on the way
    } cases[] = {
        {"RESUME", kWorkerCommandResume, 0, 0, -1, {}},
        {"TRIGGER", kWorkerCommandTrigger, 1, 0, -1, {}},
        {"IMAGEMODE TRIGGER", kWorkerCommandImageModeTrigger, 1, 0, 18, {}},
        {"START", kWorkerCommandStart, 0, 1, -1, {kWorkerReportedMeasuring}},
        {"REFRESH", kWorkerCommandRefresh, 0, 1, -1, {kWorkerReportedIdle, kWorkerReportedMeasuring}},
    };
    uint32_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t messagesBefore = Requests(vornsim::kControlMessage);
        const size_t startsBefore = Requests(vornsim::kQueueInputActionStart);
        const VornWorkerResultItem result = Execute(c.code, id++);
        ZErrorHandler tree;
        tree.DecodeFromString(result.text);
        EXPECT_EQ(result.text, "") << tree.GetErrorCodeList();
        if (c.message >= 0) {
            int shown = -1;
            document.GetCurrentMessageIndication(shown);
            EXPECT_EQ(shown, c.message);
        }
        EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateMeasuringNormal});
        EXPECT_TRUE(worker->GetState(kWorkerStateMeasuringNormal)->IsInTargetSubState());
        EXPECT_TRUE(service->WaitForRequest(vornsim::kControlMessage, messagesBefore + c.controlMessages, 5s));
        EXPECT_EQ(Requests(vornsim::kControlMessage), messagesBefore + c.controlMessages);
        EXPECT_EQ(Requests(vornsim::kQueueInputActionStart), startsBefore + c.starts);
        EXPECT_EQ(TakeStateChanges(), c.reported);
    }
}

// A calibration that cannot start (the worker measures) is refused with its
// reason, never answered as done; the worker enters its error state as for
// every refused command.
TEST_F(WorkerTest, ACalibrationWhileMeasuringIsRefused)
{
    PrepareMeasurement();
    MakeWorker();
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateIdle)) << ErrorCodeList();
    const struct {
        const char* what;
        int code;
    } cases[] = {
        {"CALIBRATECAMERA", kWorkerCommandCalibrateCamera}, {"CALIBRATECAMERA_OXD", kWorkerCommandCalibrateCameraOxd},
        {"CALIBRATELEDS", kWorkerCommandCalibrateLeds},     {"CALIBRATEJUMP", kWorkerCommandCalibrateJump},
        {"CALIBRATEAEROTIP", kWorkerCommandCalibrateAerotip},
    };
    uint32_t id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StartMeasuring(id++);
        ASSERT_TRUE(CycleUntilSettled(kWorkerStateMeasuringNormal)) << ErrorCodeList();
        TakeStateChanges();
        const VornWorkerResultItem result = Execute(c.code, id++);
        ZErrorHandler tree;
        tree.DecodeFromString(result.text);
        EXPECT_TRUE(tree.ContainsErrorCode(VORNWORKER_HANDLEQUEUEDCOMMANDS_CALIBRATION_NOT_IDLE)) << tree.GetErrorCodeList();
        ASSERT_TRUE(CycleUntilSettled(kWorkerStateError)) << ErrorCodeList();
        EXPECT_EQ(Execute(kWorkerCommandResume, id++).text, "");
        ASSERT_TRUE(CycleUntilSettled(kWorkerStateIdle)) << ErrorCodeList();
    }
}

// CALIBRATEJUMP while the jump is measured starts its measurement again:
// the state is left through its shutdown and entered anew, with a new run.
TEST_F(WorkerTest, CalibrateJumpTwiceStartsTheJumpMeasurementAgain)
{
    PrepareMeasurement();
    MakeWorker();
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateIdle)) << ErrorCodeList();
    EXPECT_EQ(Execute(kWorkerCommandCalibrateJump, 1).text, "");
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateCalibrateJump)) << ErrorCodeList();
    const size_t starts = Requests(vornsim::kQueueInputActionStart);
    TakeStateChanges();
    EXPECT_EQ(Execute(kWorkerCommandCalibrateJump, 2).text, "");
    EXPECT_EQ(TakeStateChanges(), std::vector<int>{kWorkerReportedCalibrateJump});
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateCalibrateJump)) << ErrorCodeList();
    EXPECT_EQ(Requests(vornsim::kQueueInputActionStart), starts + 1);
    EXPECT_TRUE(TakeResults().empty());
}

TEST_F(WorkerTest, TwoQueuedCommandsRunInTwoCyclesOldestFirst)
{
    service->Stop();
    MakeWorker();
    ASSERT_TRUE(boundary.GetCommandQueue().PushBack({7, kWorkerCommandRefresh}));
    ASSERT_TRUE(boundary.GetCommandQueue().PushBack({8, kWorkerCommandStop}));
    EXPECT_EQ(worker->Go(), 0);
    std::vector<VornWorkerResultItem> results = TakeResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].commandId, 7u);
    EXPECT_EQ(worker->Go(), 0);
    results = TakeResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].commandId, 8u);
    EXPECT_NE(results[0].text, "");
}

// The service goes away while the worker is idle: the next check of the
// link fails, the worker reports it and goes to ERROR; STOP and START there
// fail with their codes; RESUME leads back through NOTCONNECTED to IDLE once
// the service is back.
TEST_F(WorkerTest, ALostConnectionLeadsThroughErrorAndResumeBackToIdle)
{
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    TakeStateChanges();
    const vornsim::ControllerServiceSettings pinned = [&] {
        vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
        settings.commandPort = service->GetCommandPort();
        settings.dataPort = service->GetDataPort();
        settings.discoveryPort = service->GetDiscoveryPort();
        return settings;
    }();
    service->Stop();
    clock.Advance(2s);   // the next step checks the link
    ASSERT_TRUE(CycleUntil(kWorkerStateError)) << ErrorCodeList();
    std::vector<VornWorkerResultItem> results = TakeResults();
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.front().commandId, 0u);   // nobody's command
    EXPECT_EQ(TakeStateChanges(), std::vector<int>{2});

    for (int cycle = 0; cycle < 5; ++cycle) EXPECT_EQ(worker->Go(), 0);   // the recovery drops the link
    ZErrorHandler tree;
    tree.DecodeFromString(Execute(kWorkerCommandStop, 11).text);
    EXPECT_TRUE(tree.ContainsErrorCode(VORNWORKER_HANDLEQUEUEDCOMMANDS_STOP_IN_ERRORSTATE));
    tree.DecodeFromString(Execute(kWorkerCommandStart, 12).text);
    EXPECT_TRUE(tree.ContainsErrorCode(VORNWORKER_HANDLEQUEUEDCOMMANDS_START_IN_ERRORSTATE));
    EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateError});

    service = MakeService(pinned);
    std::string error;
    ASSERT_TRUE(service->Start(error)) << error;
    EXPECT_EQ(Execute(kWorkerCommandResume, 13).text, "");
    EXPECT_EQ(TakeStateChanges(), std::vector<int>{0});
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    EXPECT_EQ(TakeStateChanges(), std::vector<int>{1});
}

TEST_F(WorkerTest, ReachesIdleAgainAfterTheServiceWasKilledTenTimes)
{
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    vornsim::ControllerServiceSettings pinned = vornsim::LoopbackServiceSettings();
    pinned.commandPort = service->GetCommandPort();
    pinned.dataPort = service->GetDataPort();
    pinned.discoveryPort = service->GetDiscoveryPort();
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        service->Stop();
        clock.Advance(2s);
        ASSERT_TRUE(CycleUntil(kWorkerStateError)) << ErrorCodeList();
        for (int cycle = 0; cycle < 5; ++cycle) EXPECT_EQ(worker->Go(), 0);
        service = MakeService(pinned);
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        EXPECT_EQ(Execute(kWorkerCommandResume, static_cast<uint32_t>(100 + round)).text, "");
        ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    }
}

// START builds the measuring set-up, the service measures, its cycles reach
// the command side as data blocks; STOP ends the run and the idle set-up
// comes back.
TEST_F(WorkerTest, StartMeasuresAndStopGoesBackToIdle)
{
    PrepareMeasurement();
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    for (int cycle = 0; cycle < 3; ++cycle) EXPECT_EQ(worker->Go(), 0);
    TakeStateChanges();
    const size_t initialisedBefore = Requests(vornsim::kQueueGlobalActionInitialise);

    const VornWorkerResultItem started = Execute(kWorkerCommandStart, 7);
    ZErrorHandler tree;
    tree.DecodeFromString(started.text);
    ASSERT_EQ(started.text, "") << tree.GetErrorCodeList();
    EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateMeasuringNormal});
    EXPECT_EQ(TakeStateChanges(), std::vector<int>{3});
    EXPECT_EQ(Requests(vornsim::kQueueGlobalActionInitialise), initialisedBefore + 1);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionArm), 1u);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionStart), 1u);
    EXPECT_EQ(service->GetState(), 4);

    const std::vector<VornWorkerDataBlock> blocks = CycleForBlocks(20);
    ASSERT_GE(blocks.size(), 20u) << ErrorCodeList();
    // The poses of the scenario's circle about (0, 0, 1500): triggered ones
    // (block group 0) and the probe's own frames (block group 2).
    std::map<int, size_t> perGroup;
    for (const VornWorkerDataBlock& block : blocks) {
        ++perGroup[block.channelGroup];
        for (const auto& value : block.values) {
            const auto* pose = dynamic_cast<const ZValue6D*>(value.get());
            ASSERT_NE(pose, nullptr) << block.channelGroup;
            EXPECT_EQ(pose->GetStatus(), 0);
            EXPECT_NEAR(pose->GetValue().GetOrigin()[2], 1500.0, 1e-9);
        }
    }
    EXPECT_GT(perGroup[0], 0u);
    EXPECT_GT(perGroup[2], 0u);
    // The triggered poses also went to the protocol thread's probe frames.
    CProbeFrame frame;
    ASSERT_EQ(VornThreadInterface::PopProbeFrame(frame), 1);
    EXPECT_NEAR(frame.Origin[2], 1500.0, 1e-9);
    VornThreadInterface::ClearProbeFrames();

    EXPECT_EQ(Execute(kWorkerCommandStop, 8).text, "");
    EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateIdle});
    EXPECT_EQ(TakeStateChanges(), std::vector<int>{1});
    EXPECT_EQ(Requests(vornsim::kQueueInputActionStop), 1u);
}

// A pass wakes the command side once, after the records of the cycles it
// took, not at each record: a cycle handler behind the worker's finds the
// worker's record in the list and the command side not woken yet.
TEST_F(WorkerTest, APassWakesTheCommandSideOnceAfterItsRecords)
{
    PrepareMeasurement();
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    StartMeasuring(7);
    struct Behind : ZCycleHandler {
        std::function<void()> onCycle;
        void OnCycle(uint32_t, const std::vector<ZValue*>&) override { onCycle(); }
    } behind;
    WakeSignal& wake = boundary.GetCommandSideWakeSignal();
    uint64_t wakesBefore = 0;
    int seen = 0;
    behind.onCycle = [&] {
        ++seen;
        EXPECT_GT(boundary.GetChannelDataQueue().GetCount(), 0u);
        EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), wakesBefore);
    };
    // The probe's frames come on group 1 of the measurement's handle (the
    // service's second: it gives one out before the measurement).
    constexpr uint16_t kHandle = 2;
    ASSERT_EQ(worker->GetPyloConnection()->RegisterCycleHandler(kHandle, 1, &behind), 0);
    const auto until = std::chrono::steady_clock::now() + kGenerousDeadline;
    while (seen == 0 && std::chrono::steady_clock::now() < until) {
        TakeAll(boundary.GetChannelDataQueue());
        static_cast<void>(wake.WaitFor(0ms));   // the command side has taken everything
        wakesBefore = WakeSignalTestAccess::Wakes(wake);
        EXPECT_EQ(worker->Go(), 0);
        if (seen > 0) {
            EXPECT_EQ(WakeSignalTestAccess::Wakes(wake), wakesBefore + 1);
        }
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_GT(seen, 0);
    EXPECT_EQ(worker->GetPyloConnection()->UnregisterCycleHandler(kHandle, 1, &behind), 0);
    EXPECT_EQ(Execute(kWorkerCommandStop, 8).text, "");
}

// IDLE's shutdown pauses 50 ms for the controller before a START's set-up
// step; the set-up is made in that pause, not after it, and the set-up step
// sends the one made. A set-up made before news of the hardware came (an
// alarm here) is made again in the step, from what is known then.
TEST_F(WorkerTest, StartMakesItsSetUpWhileIdlePausesForTheController)
{
    for (const bool hardwareNews : {false, true}) {
        SCOPED_TRACE(hardwareNews ? "news of the hardware in the pause" : "nothing new");
        PrepareMeasurement(true);
        MakeWorker();
        ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
        const std::string made = worker->DiagnosticsPath("measuringNormal_xml.xml");
        std::filesystem::remove(made);
        int pauses = 0;
        bool madeInThePause = false;
        onSleep = [&](uint32_t ms) {
            if (ms != 50 || pauses++ != 0) return;
            madeInThePause = std::filesystem::exists(made);
            // A set-up made from here on writes its copy again.
            std::filesystem::remove(made);
            if (hardwareNews) {
                ZCoreDeviceHardwareAlarmEvent alarm(1);
                EXPECT_EQ(worker->OnHardwareAlarm(&alarm), 0);
            }
        };
        StartMeasuring(7);
        onSleep = nullptr;
        EXPECT_EQ(pauses, 1);
        EXPECT_TRUE(madeInThePause);
        EXPECT_EQ(std::filesystem::exists(made), hardwareNews);
        EXPECT_EQ(Execute(kWorkerCommandStop, 8).text, "");
        worker.reset();
    }
}

// The set-up made in that pause is compressed in it too, and the data list
// prepared for the measurement's cycles: the set-up step finds the block
// ready, the set-up's text at the best compression, and the list prepared.
TEST_F(WorkerTest, StartCompressesItsSetUpAndPreparesItsDataListWhileIdlePauses)
{
    PrepareMeasurement(true);
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    const std::string made = worker->DiagnosticsPath("measuringNormal_xml.xml");
    bool taken = false;
    std::string inflated;
    onSleep = [&](uint32_t ms) {
        if (ms != 50 || taken) return;
        PyloCompressedText setup;
        taken = worker->TakeSetupMadeAhead(setup);
        EXPECT_EQ(setup.status, 0);
        ZCodecZLib codec(-1);
        EXPECT_EQ(codec.Decode(inflated, setup.block), 0);
        EXPECT_EQ(DataBlockSenderTestAccess::PreparationCount(worker->GetDataBlockSender()), 1u);
    };
    StartMeasuring(7);
    onSleep = nullptr;
    ASSERT_TRUE(taken);
    EXPECT_EQ(DataBlockSenderTestAccess::PreparationCount(worker->GetDataBlockSender()), 1u);
    // The step made its own set-up (the one made ahead was taken): the same text.
    std::ifstream file(made, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(inflated == text) << "inflated: " << inflated.size() << " bytes, the set-up: " << text.size();
    EXPECT_EQ(Execute(kWorkerCommandStop, 8).text, "");
}

// A set-up that cannot be made (no camera selected) fails in the set-up
// step as it always has: its errors once, under the step's, and nothing of
// the attempt in the pause is left in the tree.
TEST_F(WorkerTest, AStartWhoseSetUpCannotBeMadeReportsItOnce)
{
    measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);
    boundary.SetSettings(VornSettings());
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    const VornWorkerResultItem started = Execute(kWorkerCommandStart, 7);
    ZErrorHandler tree;
    tree.DecodeFromString(started.text);
    const std::string codes = tree.GetErrorCodeList();
    const std::string step = std::to_string(VORNWORKERSTATEMEASURINGNORMAL_CREATEXML);
    EXPECT_NE(codes.find(step), std::string::npos) << codes;
    EXPECT_EQ(codes.find(step), codes.rfind(step)) << codes;
    EXPECT_EQ(tree.GetErrorCodeList().find(std::to_string(tree.GetErrorCode())), 0u);
}

// Image mode's 255 LEDs on one input at a cycle slow enough for them: the
// set-up no longer fits one message to the controller, and START says so in
// words, with both sizes, instead of the connection's "The encoded message
// exceeds the send buffer size".
TEST_F(WorkerTest, StartWithASetUpTooLargeForTheControllerNamesTheLimit)
{
    measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);
    VornSettings settings;
    measurement_test::SelectCameraAndProbe(settings);
    ZImageModeSettings& imageMode = *settings.GetImageMode();
    imageMode.SetImageModeActive(true);
    imageMode.SetAllowProbeInImagemode(true);
    imageMode.GetMarkerList()->Clear();
    ASSERT_TRUE(imageMode.GetMarkerList()->Add(3, 255));
    settings.SetMeasurementFrequency(1);
    boundary.SetSettings(settings);
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();

    const VornWorkerResultItem started = Execute(kWorkerCommandStart, 7);
    ZErrorHandler tree;
    tree.DecodeFromString(started.text);
    EXPECT_EQ(tree.GetErrorCode(), ZPYLOCONNECTIONCLIENT_QUEUEGLOBALACTIONINITIALISE_SETUPTOOLARGE)
        << tree.GetErrorCodeList();
    EXPECT_NE(tree.GetRootErrorText().find("$limitBytes=\"40000\""), std::string::npos) << tree.GetRootErrorText();
}

// While something blocks measuring (a probe without a tip), the worker
// measures with the blocked set-up, and comes back to the normal one no
// sooner than 4000 ms after it went there.
TEST_F(WorkerTest, ABlockedMeasurementReturnsToNormalAfterFourSeconds)
{
    PrepareMeasurement();
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    TakeStateChanges();
    StartMeasuring(7);
    worker->RaiseBlockCount();
    ASSERT_TRUE(CycleUntil(kWorkerStateMeasuringBlocked)) << ErrorCodeList();
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateMeasuringBlocked)) << ErrorCodeList();
    worker->LowerBlockCount();
    clock.Advance(3s);
    for (int cycle = 0; cycle < 5; ++cycle) EXPECT_EQ(worker->Go(), 0);
    EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateMeasuringBlocked});
    clock.Advance(1s);
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateMeasuringNormal)) << ErrorCodeList();
    EXPECT_EQ(TakeStateChanges(), (std::vector<int>{3, 3, 3}));   // one measuring state for the command side
    EXPECT_EQ(service->GetState(), 4);
}

// The service goes away while the worker measures: every value that came
// before is there once, in order, and the worker reports the error.
TEST_F(WorkerTest, ALostConnectionWhileMeasuringLosesNoValueItHad)
{
    PrepareMeasurement();
    MakeWorker();
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    StartMeasuring(7);
    std::vector<VornWorkerDataBlock> blocks = CycleForBlocks(30);
    service->Stop();
    clock.Advance(2s);
    ASSERT_TRUE(CycleUntil(kWorkerStateError)) << ErrorCodeList();
    for (VornWorkerDataBlock& block : TakeAll(boundary.GetChannelDataQueue())) blocks.push_back(std::move(block));
    std::vector<int32_t> stamps;   // of the probe's own frames
    for (const VornWorkerDataBlock& block : blocks) {
        if (block.channelGroup == 2) stamps.push_back(block.values.front()->GetTimestamp());
    }
    ASSERT_GE(stamps.size(), 5u);
    for (size_t i = 1; i < stamps.size(); ++i) EXPECT_LT(stamps[i - 1], stamps[i]) << i;
    bool reported = false;
    for (const VornWorkerResultItem& result : TakeResults()) reported = reported || result.commandId == 0;
    EXPECT_TRUE(reported);
}

// A measurement makes the storage for its cycles' values in its set-up,
// before the inputs start: START prepares the data list for the probe's pose
// and a point for each image-mode LED, and the protocol thread's frame
// buffer its slots, so that no cycle stops to make them (for thousands of
// slots a long piece of work), and a second START finds them made. The data
// list gets as many slots as hold DataBlockSender::kPreparedValues values
// (8,192 for the probe alone, the ring as the list made it for 200 LEDs),
// never a depth of the list's bound whatever the block: for 200 LEDs 4,096
// slots take seconds of the worker's thread and some 170 MB.
TEST_F(WorkerTest, StartPreparesTheDataListBeforeTheFirstCycle)
{
    // The frame buffer's slots as the controller sends a measurement's first
    // cycle (the scenario's own cycles count on across measurements, the
    // worker's idle run among them).
    constexpr size_t kNoCycleYet = SIZE_MAX;
    std::atomic<size_t> slotsAtTheFirstCycle{kNoCycleYet};
    // And the data list's, which no cycle of the measurement has reached yet.
    std::atomic<size_t> listSlotsAtTheFirstCycle{kNoCycleYet};
    vornsim::ControllerServiceSettings noting = vornsim::LoopbackServiceSettings();
    // A loaded machine's worker may decode 200 LEDs a cycle slower than the
    // controller sends them. Each measurement sends a bounded stream, more
    // cycles than give the blocks taken, so that the worker's pass, which
    // takes every cycle waiting, ends at any pace; and the service waits for
    // the worker to make room rather than drop it after a second (which ends
    // the measurement in ERROR).
    noting.cyclesPerMeasurement = 100;
    noting.sendTimeout = kGenerousDeadline;
    noting.onCycleSending = [&, this](uint64_t, uint64_t measurementCycle) {
        if (measurementCycle != 0) return;
        slotsAtTheFirstCycle = VornThreadInterfaceTestAccess::GetProbeFrameSlots();
        listSlotsAtTheFirstCycle = ZLockedListTestAccess::SlotCount(boundary.GetChannelDataQueue());
    };
    // Cycles at 50 Hz: at the scenario's 500 Hz, 200 LEDs a cycle came
    // faster than a loaded core under the sanitizers decodes them, and the
    // worker never left the data connection to take START's answer.
    service = MakeService(noting, std::string(measurement_test::kHandheldHardwareText) +
                                      "cycle-period-us 20000\npose circle 0 0 1500 radius 100 cycles 400\n");
    std::string error;
    ASSERT_TRUE(service->Start(error)) << error;
    clientOptions = vornsim::ClientOptionsFor(*service);
    const struct {
        const char* what;
        int imageModeLeds;
        size_t slots;   // of the data list at the first cycle, unless its ring has more already (it never shrinks)
    } cases[] = {{"200 image-mode LEDs", 200, 64}, {"nine image-mode LEDs", 9, 819}, {"the probe's frames", 0, 8192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);
        VornSettings settings;
        measurement_test::SelectCameraAndProbe(settings);
        if (c.imageModeLeds > 0) {
            ZImageModeSettings& imageMode = *settings.GetImageMode();
            imageMode.SetImageModeActive(true);
            imageMode.SetAllowProbeInImagemode(true);
            imageMode.GetMarkerList()->Clear();
            ASSERT_TRUE(imageMode.GetMarkerList()->Add(2, c.imageModeLeds));
            // So many LEDs strobe slower than 100 Hz.
            settings.SetMeasurementFrequency(c.imageModeLeds > 40 ? 5 : 20);
        }
        boundary.SetSettings(settings);
        MakeWorker();
        ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
        ASSERT_EQ(DataBlockSenderTestAccess::PreparationCount(worker->GetDataBlockSender()), 0u);
        VornThreadInterface::ClearProbeFrames();
        ASSERT_EQ(VornThreadInterfaceTestAccess::GetProbeFrameSlots(), 0u);

        TakeAll(boundary.GetChannelDataQueue());   // what the case before left
        // The ring as the case before left it: a backlog the test's takes let
        // build up there grew it.
        const size_t slotsBefore = ZLockedListTestAccess::SlotCount(boundary.GetChannelDataQueue());
        slotsAtTheFirstCycle = kNoCycleYet;
        listSlotsAtTheFirstCycle = kNoCycleYet;
        StartMeasuring(7);
        EXPECT_EQ(DataBlockSenderTestAccess::PreparationCount(worker->GetDataBlockSender()), 1u);
        const std::vector<VornWorkerDataBlock> blocks = CycleForBlocks(20);
        ASSERT_GE(blocks.size(), 20u) << WorkerError();
        // Read once cycles arrived: the controller may send the first one
        // after the start's answer.
        EXPECT_EQ(slotsAtTheFirstCycle.load(), VornThreadInterface::kDefaultProbeFrameCapacity);
        EXPECT_EQ(listSlotsAtTheFirstCycle.load(), std::max(slotsBefore, c.slots));
        size_t points = 0;
        for (const VornWorkerDataBlock& block : blocks) {
            if (block.values.size() > 1) {
                EXPECT_EQ(block.values.size(), static_cast<size_t>(c.imageModeLeds));
                ++points;
            }
        }
        EXPECT_EQ(points > 0, c.imageModeLeds > 0);
        EXPECT_EQ(Execute(kWorkerCommandStop, 8).text, "") << WorkerError();
        StartMeasuring(9);
        EXPECT_GE(CycleForBlocks(20).size(), 20u) << WorkerError();
        EXPECT_EQ(DataBlockSenderTestAccess::PreparationCount(worker->GetDataBlockSender()), 1u);
        EXPECT_EQ(Execute(kWorkerCommandStop, 10).text, "") << WorkerError();
        worker.reset();
        VornThreadInterface::ClearProbeFrames();
    }
}

// Between cycles the worker waits for the controller's next message rather
// than for a fixed time; without a connection it pauses on its clock.
TEST_F(WorkerTest, ThePauseBetweenCyclesEndsWhenTheControllerSends)
{
    PrepareMeasurement();
    MakeWorker();
    const auto before = clock.Now();
    worker->PauseBetweenCycles(50);   // not connected yet
    EXPECT_EQ(clock.Now() - before, 50ms);
    ASSERT_TRUE(CycleUntil(kWorkerStateIdle)) << ErrorCodeList();
    StartMeasuring(7);
    const auto measuring = clock.Now();
    worker->PauseBetweenCycles(60000);   // the next cycle ends it
    EXPECT_EQ(clock.Now(), measuring);
}

// The controller service is stopped while the worker measures and started
// again on the same ports, in either order with the user's acknowledgement
// of the error (RESUME). The restarted service numbers its measurement
// handles from the start again, so the idle set-up meets the numbers it had
// before: the worker reaches IDLE without an error and the next START
// measures.
TEST_F(WorkerTest, AControllerRestartedInEitherOrderWithResumeMeasuresAgain)
{
    const struct {
        const char* name;
        bool restartBeforeResume;
    } orders[] = {{"restart, then RESUME", true}, {"RESUME, then restart", false}};
    PrepareMeasurement();
    MakeWorker();
    uint32_t id = 1;
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        ASSERT_TRUE(CycleUntilSettled(kWorkerStateIdle)) << ErrorCodeList();
        StartMeasuring(id++);
        ASSERT_FALSE(CycleForBlocks(5).empty()) << ErrorCodeList();
        vornsim::ControllerServiceSettings pinned = vornsim::LoopbackServiceSettings();
        pinned.commandPort = service->GetCommandPort();
        pinned.dataPort = service->GetDataPort();
        pinned.discoveryPort = service->GetDiscoveryPort();
        service->Stop();
        clock.Advance(2s);
        ASSERT_TRUE(CycleUntil(kWorkerStateError)) << ErrorCodeList();
        for (int cycle = 0; cycle < 5; ++cycle) EXPECT_EQ(worker->Go(), 0);
        const auto restart = [&] {
            service = MakeService(pinned);
            std::string error;
            ASSERT_TRUE(service->Start(error)) << error;
        };
        if (order.restartBeforeResume) restart();
        EXPECT_EQ(Execute(kWorkerCommandResume, id++).text, "");
        if (!order.restartBeforeResume) {
            ASSERT_TRUE(CycleUntil(kWorkerStateNotConnected)) << ErrorCodeList();
            restart();
        }
        TakeResults();
        TakeStateChanges();
        ASSERT_TRUE(CycleUntilSettled(kWorkerStateIdle)) << ErrorCodeList();
        for (int cycle = 0; cycle < 5; ++cycle) EXPECT_EQ(worker->Go(), 0);
        EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateIdle});
        for (const VornWorkerResultItem& result : TakeResults()) {
            ZErrorHandler tree;
            tree.DecodeFromString(result.text);
            ADD_FAILURE() << "unasked result: " << tree.GetErrorCodeList();
        }
        StartMeasuring(id++);
        EXPECT_FALSE(CycleForBlocks(5).empty()) << ErrorCodeList();
        EXPECT_EQ(Execute(kWorkerCommandStop, id++).text, "");
    }
}

// Built again (STOP in IDLE), the idle set-up leaves no registration behind
// under the run it had: the connection's handler lists do not grow with
// every rebuild, and the run's number is free for its handler again.
TEST_F(WorkerTest, TheIdleSetUpBuiltAgainLeavesNothingUnderItsOldRun)
{
    MakeWorker();
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateIdle)) << ErrorCodeList();
    EXPECT_EQ(Execute(kWorkerCommandStop, 1).text, "");
    ASSERT_TRUE(CycleUntilSettled(kWorkerStateIdle)) << ErrorCodeList();
    auto* idle = dynamic_cast<ZFeedbackMessageHandler*>(worker->GetState(kWorkerStateIdle));
    ASSERT_NE(idle, nullptr);
    ZSynchronousPyloConnection* link = worker->GetPyloConnection();
    constexpr uint16_t kFirstRun = 1;   // the service's first run: the first idle set-up
    EXPECT_EQ(link->RegisterFeedbackMessageHandler(kFirstRun, 2, idle), 0) << ErrorCodeList();
    EXPECT_EQ(link->UnregisterFeedbackMessageHandler(kFirstRun, 2, idle), 0);
}

TEST(WorkerStates, ReportedStatesAndDisplayNames)
{
    const int reported[] = {0, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8};
    for (int state = 0; state < 11; ++state) EXPECT_EQ(GetReportedStateId(state), reported[state]) << state;
    EXPECT_EQ(GetReportedStateId(11), 0);
    EXPECT_EQ(GetReportedStateId(-1), 0);
    EXPECT_STREQ(GetWorkerStateDisplayName(7), "CalibrateCamera Oxd");
    EXPECT_STREQ(GetWorkerStateDisplayName(4), "MeasuringScanning");
}

}  // namespace
