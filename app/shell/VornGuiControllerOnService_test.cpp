// The GUI controller as the command processor's default source in front of
// the real worker and the simulated controller service, both pumped on the
// test's thread: what a switch of the dynamic reference on leaves in the
// settings when the start that follows it fails, and how an idle Vorn meets
// the controller's loss whatever the order in which its news arrive.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/PendingErrorMessageQueue.h"
#include "app/shell/VornGuiController.h"
#include "app/shell/VornGuiControllerBoundary.h"
#include "app/shell/testsupport/RecordingMessagePort.h"
#include "app_data/CDynRefConfiguration.h"
#include "command/VornAutoStarter.h"
#include "command/VornCommandProcessor.h"
#include "command/VornCommandProcessorState.h"
#include "core/Status.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "math/VectorArray.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZMarkerList.h"
#include "settings/ZProbeSelection.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "sim/ControllerServiceScenario.h"
#include "worker/VornWorker.h"
#include "worker/VornWorkerState.h"
#include "worker/testsupport/MeasurementScenario.h"
#include "worker/testsupport/SetupFiles.h"
#include "worker/testsupport/WorkerSurroundings.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForWorker.h"

namespace {

using namespace std::chrono_literals;

// The measuring camera of the scenario and the name of its reference file.
constexpr const char* kOnServiceCamera = "101";
constexpr const char* kOnServiceReference = "table";

struct OnServiceSwitchCase {
    const char* name;
    bool referenceFile;        // the camera's dynamic-reference file is there
    const char* startError;    // a code the failed start's error names
    bool keptOn;               // DynamicReferenceActive once the error is resumed
};
void PrintTo(const OnServiceSwitchCase& c, std::ostream* os) { *os << c.name; }

template <class Case>
class OnServiceTest : public testing::TestWithParam<Case>, protected WorkerSurroundings {
protected:
    void SetUp() override
    {
        RegisterAppShellLibrary();
        std::string error;
        ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse(measurement_test::kScenarioText, scenario, error))
            << error;
        service = std::make_unique<vornsim::ControllerService>(scenario, vornsim::LoopbackServiceSettings());
        ASSERT_TRUE(service->Start(error)) << error;
        measurement_test::WriteMeasurementFiles(folder.Path(), appSettings);
    }

    void TearDown() override
    {
        processor.reset();
        worker.reset();
        VornThreadInterface::ClearProbeFrames();
    }

    // The settings the program starts with: the camera and the probe, and
    // image mode on with 255 LEDs on input 3 at 1 Hz, a set-up too large for
    // one message to the controller; the camera's dynamic reference is off.
    static VornSettings TooLargeSettings()
    {
        VornSettings settings;
        measurement_test::SelectCameraAndProbe(settings);
        ZCameraSpecificSettings camera = *settings.GetCameraSetup()->GetSelectedCamera();
        camera.SetDynReferenceFile(kOnServiceReference);
        camera.SetDynamicReferenceActive(false);
        settings.GetCameraSetup()->SetCameraSpecificSettings(camera);
        ZImageModeSettings& imageMode = *settings.GetImageMode();
        imageMode.SetImageModeActive(true);
        imageMode.SetTriggerType(2);   // by time: the manual trigger stays out of it
        imageMode.SetAllowProbeInImagemode(true);
        imageMode.GetMarkerList()->Clear();
        EXPECT_TRUE(imageMode.GetMarkerList()->Add(3, 255));
        settings.SetMeasurementFrequency(1);
        return settings;
    }

    void WriteReferenceFile()
    {
        CDynRefConfiguration configuration;
        configuration.SetNumberOfMarkersDynRef1(3);
        VectorArray points(3, 1.0);
        for (int j = 0; j < 3; ++j) points(0, j) = 100 + j;
        configuration.SetInitialDynRef(points);
        setup_test::WriteDynRefFile(folder / (std::string(kOnServiceReference) + ".dat"), configuration);
    }

    // The worker meets workerSide, or the boundary the processor meets; the
    // processor holds the GUI controller and then the others.
    void MakeProgram(const VornSettings& initial, VornWorkerCommandBoundaryInterfaceForWorker* workerSide = nullptr,
                     std::vector<std::unique_ptr<VornCommandSource>> others = {})
    {
        guiBoundary.SetSettings(&initial);
        VornSettingsOperations operations;
        operations.create = [] { return std::make_shared<VornSettings>(); };
        operations.copy = [](VornSettings& to, const VornSettings& from) { to.Copy(from); };
        controller = new VornGuiController(guiBoundary.GetInterfaceForGUIController());
        processor = std::make_unique<VornCommandProcessor>(std::unique_ptr<VornCommandSource>(controller),
                                                           std::move(others), boundary, &appSettings, operations);
        VornWorker::Options options;
        options.link.connection.client = vornsim::ClientOptionsFor(*service);
        options.link.clock = workerClock.Clock();
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        options.jumpFileHandOverLimitMs = jumpFileHandOverLimitMs;
        worker = std::make_unique<VornWorker>(2600, "Vorn", "1.0.0.0", workerSide ? workerSide : &boundary,
                                              &threadBoundary, appSettings, options);
    }

    // Both threads' loops, once each, until the condition holds (false when
    // it does not within a generous deadline).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            BestEffort(worker->Go());   // its failures reach the controller as errors
            if (handOver) handOver();
            processor->Go();
        }
        return true;
    }
    bool Idle()
    {
        return PumpUntil([this] {
            return processor->GetCurrentStateId() == INACTIVE && worker->GetCurrentState() == kWorkerStateIdle;
        });
    }
    // Both threads' loops, so many passes, whatever they do.
    void Pump(int passes)
    {
        for (int pass = 0; pass < passes; ++pass) {
            BestEffort(worker->Go());
            if (handOver) handOver();
            processor->Go();
        }
    }
    // The controller started again on the ports it had: Vorn is idle again
    // without a box.
    void ExpectIdleWithoutABoxOnceBack(const vornsim::ControllerServiceSettings& pinned)
    {
        service = std::make_unique<vornsim::ControllerService>(scenario, pinned);
        std::string error;
        ASSERT_TRUE(service->Start(error)) << error;
        ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId() << ", worker "
                            << worker->GetCurrentState();
        PendingErrorMessageQueue& shown = *guiBoundary.GetPendingErrorMessages();
        EXPECT_EQ(shown.GetCount(), 0) << shown.GetFront();
    }
    void Gui(int code) { ASSERT_TRUE(guiBoundary.GetGuiCommandQueue().PushBack(code)); }
    // The ports of the running service, for one started again after a stop.
    vornsim::ControllerServiceSettings PinnedService() const
    {
        vornsim::ControllerServiceSettings settings = vornsim::LoopbackServiceSettings();
        settings.commandPort = service->GetCommandPort();
        settings.dataPort = service->GetDataPort();
        settings.discoveryPort = service->GetDiscoveryPort();
        return settings;
    }

    static bool ReferenceActive(VornSettings& settings)
    {
        return settings.GetCameraSetup()->GetCameraSpecificSettingsBySerialNumber(kOnServiceCamera)
            ->GetDynamicReferenceActive();
    }

    vornsim::ControllerServiceScenario scenario;
    std::function<void()> handOver;   // between the worker's and the processor's pass, when set
    // No camera-jump thread takes the jump file here: the worker's wait for
    // it moves the test's clock by this much at every refresh.
    uint32_t jumpFileHandOverLimitMs = VornWorker::Options{}.jumpFileHandOverLimitMs;
    TempFolder folder;
    ManualClock workerClock;
    RecordingMessagePort window;
    VornGuiControllerBoundary guiBoundary{&window};
    std::unique_ptr<vornsim::ControllerService> service;
    VornGuiController* controller = nullptr;   // owned by the processor
    std::unique_ptr<VornCommandProcessor> processor;
    std::unique_ptr<VornWorker> worker;
};

using GuiControllerOnServiceTest = OnServiceTest<OnServiceSwitchCase>;

// The user switches the reference on while nothing is measured; the change
// takes and the start that follows it fails. Only a start that failed on the
// reference itself takes the switch back once the user has resumed the
// error; one that the controller refused as too large keeps it, in the
// current settings and in those the program stores.
TEST_P(GuiControllerOnServiceTest, TakesTheSwitchBackOnlyWhenTheReferenceFailed)
{
    const OnServiceSwitchCase& c = GetParam();
    if (c.referenceFile) WriteReferenceFile();
    MakeProgram(TooLargeSettings());
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();

    Gui(GUICMD_TOGGLEDYNAMICREFERENCE);
    PendingErrorMessageQueue& shown = *guiBoundary.GetPendingErrorMessages();
    ASSERT_TRUE(PumpUntil([&] { return processor->GetCurrentStateId() == ERROR && shown.GetCount() > 0; }))
        << "state " << processor->GetCurrentStateId();
    EXPECT_NE(shown.GetFront().find(c.startError), std::string::npos) << shown.GetFront();

    // The user closes the error's box; a switch to take back is taken back
    // by the next pass after the processor has left ERROR.
    Gui(GUICMD_RESUME);
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();
    processor->Go();
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();

    VornSettings current;
    processor->GetCurrentSettings(current);
    EXPECT_EQ(ReferenceActive(current), c.keptOn);
    VornSettings stored;
    guiBoundary.GetSettings(&stored);   // what the program saves
    EXPECT_EQ(ReferenceActive(stored), c.keptOn);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, GuiControllerOnServiceTest,
    testing::Values(OnServiceSwitchCase{"SetUpTooLargeAfterASwitchThatTook", true, "134427", true},
                    OnServiceSwitchCase{"ReferenceFileMissing", false, "96925", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The worker's side of the boundary, stepped by the test: the worker's
// commands, results and state changes wait in lists of their own until the
// test hands them across, in the order a case names. Data blocks, button
// events, the settings and the hardware go straight through.
class SteppedWorkerBoundary : public VornWorkerCommandBoundaryInterfaceForWorker {
public:
    // Borrows the processor's boundary, which outlives this one.
    explicit SteppedWorkerBoundary(VornWorkerCommandBoundary& commandSide) : m_commandSide(commandSide) {}

    ZLockedList<VornWorkerCommandItem>& GetCommandQueue() override
    {
        if (beforeCommandTaken && beforeCommandTaken()) beforeCommandTaken = nullptr;
        return m_own.GetCommandQueue();
    }
    ZLockedList<VornWorkerResultItem>& GetResultQueue() override { return m_own.GetResultQueue(); }
    ZLockedList<int>& GetStateChangeQueue() override { return m_own.GetStateChangeQueue(); }
    ZLockedList<VornWorkerDataBlock>& GetChannelDataQueue() override { return m_commandSide.GetChannelDataQueue(); }
    ZLockedList<int>& GetButtonEventQueue() override { return m_commandSide.GetButtonEventQueue(); }
    void GetSettings(VornSettings& out) override { m_commandSide.GetSettings(out); }
    void SetHardwareConfiguration(const VornWorkerHardwareConfiguration& configuration) override
    {
        m_commandSide.SetHardwareConfiguration(configuration);
    }
    void SetHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent& alarm) override
    {
        m_commandSide.SetHardwareAlarm(alarm);
    }
    WakeSignal& GetWorkerWakeSignal() override { return m_own.GetWorkerWakeSignal(); }

    void DeliverResults() { Move(m_own.GetResultQueue(), m_commandSide.GetResultQueue()); }
    void DeliverStateChanges() { Move(m_own.GetStateChangeQueue(), m_commandSide.GetStateChangeQueue()); }
    void DeliverCommands() { Move(m_commandSide.GetCommandQueue(), m_own.GetCommandQueue()); }
    void DeliverAll()
    {
        DeliverStateChanges();
        DeliverResults();
        DeliverCommands();
    }
    bool HoldsResults() const { return m_own.GetResultQueue().GetCount() > 0; }
    bool HoldsStateChanges() const { return m_own.GetStateChangeQueue().GetCount() > 0; }

    // Runs as the worker looks for its next command (after its step, in the
    // same pass) until it answers true.
    std::function<bool()> beforeCommandTaken;

private:
    template <class T>
    static void Move(ZLockedList<T>& from, ZLockedList<T>& to)
    {
        T item{};
        while (from.PopFront(item)) EXPECT_TRUE(to.PushBack(std::move(item)));
    }

    VornWorkerCommandBoundary& m_commandSide;
    mutable VornWorkerCommandBoundary m_own;
};

// What reaches the command side first once the controller has gone: the
// worker's error, its change to ERROR, and the RESUME the GUI controller
// answers the error with.
enum class LostLinkOrder {
    ErrorResumeChange,   // the RESUME reaches the worker in the pass that reported the error
    ErrorChangeResume,
    ChangeErrorResume,
};
struct LostLinkCase {
    const char* name;
    LostLinkOrder order;
};
void PrintTo(const LostLinkCase& c, std::ostream* os) { *os << c.name; }

using LostControllerTest = OnServiceTest<LostLinkCase>;

// The controller goes away while Vorn is idle. Whatever the order in which
// the error, the worker's change to ERROR and the RESUME arrive, Vorn waits
// for its controller without a box and is idle again when it is back.
TEST_P(LostControllerTest, AnIdleVornWaitsForItsControllerInAnyOrder)
{
    SteppedWorkerBoundary stepped(boundary);
    handOver = [&] { stepped.DeliverAll(); };
    VornSettings settings;
    measurement_test::SelectCameraAndProbe(settings);
    MakeProgram(settings, &stepped);
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();

    const vornsim::ControllerServiceSettings pinned = PinnedService();
    service->Stop();
    workerClock.Advance(2s);   // the next step checks the link
    handOver = nullptr;
    const auto answerTheError = [&] {
        stepped.DeliverResults();
        processor->Go();   // the controller hears of the error and queues its RESUME
        processor->Go();
    };
    const auto stepWorkerUntil = [&](const std::function<bool()>& condition) {
        for (int pass = 0; pass < 1000 && !condition(); ++pass) BestEffort(worker->Go());
        return condition();
    };
    switch (GetParam().order) {
    case LostLinkOrder::ErrorResumeChange:
        stepped.beforeCommandTaken = [&] {
            if (!stepped.HoldsResults()) return false;
            answerTheError();
            stepped.DeliverCommands();
            return true;
        };
        ASSERT_TRUE(stepWorkerUntil([&] { return !stepped.beforeCommandTaken; }));
        break;
    case LostLinkOrder::ErrorChangeResume:
        ASSERT_TRUE(stepWorkerUntil([&] { return stepped.HoldsResults(); }));
        answerTheError();
        ASSERT_TRUE(stepWorkerUntil([&] { return stepped.HoldsStateChanges(); }));
        stepped.DeliverStateChanges();
        processor->Go();
        stepped.DeliverCommands();
        break;
    case LostLinkOrder::ChangeErrorResume:
        ASSERT_TRUE(stepWorkerUntil([&] { return stepped.HoldsStateChanges(); }));
        stepped.DeliverStateChanges();
        processor->Go();
        answerTheError();
        stepped.DeliverCommands();
        break;
    }
    handOver = [&] { stepped.DeliverAll(); };
    PendingErrorMessageQueue& shown = *guiBoundary.GetPendingErrorMessages();
    ASSERT_TRUE(PumpUntil([&] {
        return processor->GetCurrentStateId() == INACTIVE && worker->GetCurrentState() == kWorkerStateNotConnected;
    })) << "state " << processor->GetCurrentStateId() << ", worker " << worker->GetCurrentState();
    EXPECT_EQ(shown.GetCount(), 0) << shown.GetFront();

    ExpectIdleWithoutABoxOnceBack(pinned);
}

INSTANTIATE_TEST_SUITE_P(Orders, LostControllerTest,
                         testing::Values(LostLinkCase{"ErrorResumeChange", LostLinkOrder::ErrorResumeChange},
                                         LostLinkCase{"ErrorChangeResume", LostLinkOrder::ErrorChangeResume},
                                         LostLinkCase{"ChangeErrorResume", LostLinkOrder::ChangeErrorResume}),
                         [](const auto& info) { return std::string(info.param.name); });

// The controller goes away just as a START reaches an idle worker (the
// user's, or the auto-starter's, queued while the worker was known idle):
// the worker takes it in the pass that found the link lost, before its
// change to ERROR, and the START fails on the lost link. Its failure comes
// after the lost link's error, which the GUI controller resumed: Vorn waits
// for its controller without a box, also once that failure is in, and is
// idle again when the controller is back.
TEST_F(LostControllerTest, AStartTakenAsTheLinkIsLostShowsNoLateBox)
{
    SteppedWorkerBoundary stepped(boundary);
    handOver = [&] { stepped.DeliverAll(); };
    VornSettings settings;
    measurement_test::SelectCameraAndProbe(settings);
    jumpFileHandOverLimitMs = 0;
    MakeProgram(settings, &stepped);
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();

    handOver = nullptr;
    Gui(GUICMD_START);
    processor->Go();   // the START waits on the processor's side
    ASSERT_EQ(processor->GetCurrentStateId(), ACTIVE);
    const vornsim::ControllerServiceSettings pinned = PinnedService();
    service->Stop();
    // The worker reads the closed connection; the clock stands, so that no
    // check of the link comes between that and the START (as on a machine,
    // where the camera-jump thread takes the jump file at once).
    stepped.beforeCommandTaken = [&] {
        if (!stepped.HoldsResults()) return false;
        stepped.DeliverCommands();
        return true;
    };
    for (int pass = 0; pass < 1000 && stepped.beforeCommandTaken; ++pass) BestEffort(worker->Go());
    ASSERT_FALSE(stepped.beforeCommandTaken) << "the worker does not notice the lost link";
    ASSERT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateIdle});   // its change to ERROR still waits

    handOver = [&] { stepped.DeliverAll(); };
    PendingErrorMessageQueue& shown = *guiBoundary.GetPendingErrorMessages();
    ASSERT_TRUE(PumpUntil([&] {
        return processor->GetCurrentStateId() == INACTIVE && worker->GetCurrentState() == kWorkerStateNotConnected;
    })) << "state " << processor->GetCurrentStateId() << ", worker " << worker->GetCurrentState();
    Pump(20);   // some passes more: every answer of the worker is in
    EXPECT_EQ(processor->GetCurrentStateId(), INACTIVE);
    EXPECT_EQ(shown.GetCount(), 0) << shown.GetFront();

    ExpectIdleWithoutABoxOnceBack(pinned);
}

// A camera jump started from idle, with AutoStart on, loses its controller:
// the worker's change to ERROR arrives before its error, so the processor
// ends the interruption and the auto-starter arms again; the error shows as
// a box, and the user closes it. The START waits until the worker is idle,
// which it is only once the controller is back: no second box while Vorn
// waits for its controller, and then it measures by itself, as after every
// interruption.
TEST_F(LostControllerTest, TheAutoStartAfterALostCalibrationWaitsForTheController)
{
    SteppedWorkerBoundary stepped(boundary);
    handOver = [&] { stepped.DeliverAll(); };
    VornSettings settings;
    measurement_test::SelectCameraAndProbe(settings);
    settings.GetProbeSelection()->SetSelectedActiveProbe("4711", ZProbeSelection::kAerotip);
    settings.SetAutoStart(true);
    std::vector<std::unique_ptr<VornCommandSource>> others;
    others.push_back(std::make_unique<VornAutoStarter>());
    MakeProgram(settings, &stepped, std::move(others));
    const auto measuring = [&] {
        return processor->GetCurrentStateId() == ACTIVE && worker->GetCurrentState() == kWorkerStateMeasuringNormal;
    };
    // The user's settings changes: the first makes the processor's state
    // known to the starter, which then starts by itself; the second, after
    // the probe model was seen, lets it arm again after an interruption.
    // Then the user stops and starts a camera jump.
    Gui(GUICMD_ACQUIRESETTINGS);
    Gui(GUICMD_RELEASESETTINGS_CHANGED);
    ASSERT_TRUE(PumpUntil(measuring)) << "state " << processor->GetCurrentStateId();
    Gui(GUICMD_ACQUIRESETTINGS);
    Gui(GUICMD_RELEASESETTINGS_CHANGED);
    Gui(GUICMD_STOP);
    ASSERT_TRUE(Idle()) << "state " << processor->GetCurrentStateId();
    Gui(GUICMD_CALIBRATEJUMP);
    ASSERT_TRUE(PumpUntil([&] {
        return processor->GetCurrentStateId() == INACTIVEINTERRUPTED &&
               worker->GetCurrentState() == kWorkerStateCalibrateJump &&
               worker->GetState(kWorkerStateCalibrateJump)->IsInTargetSubState();
    })) << "state " << processor->GetCurrentStateId() << ", worker " << worker->GetCurrentState();

    const vornsim::ControllerServiceSettings pinned = PinnedService();
    service->Stop();
    workerClock.Advance(2s);   // the next step checks the link
    handOver = nullptr;
    for (int pass = 0; pass < 1000 && !stepped.HoldsStateChanges(); ++pass) BestEffort(worker->Go());
    ASSERT_TRUE(stepped.HoldsStateChanges());
    stepped.DeliverStateChanges();
    processor->Go();   // the interruption ends: the starter arms
    ASSERT_NE(processor->GetCurrentStateId(), INACTIVEINTERRUPTED);
    stepped.DeliverResults();
    handOver = [&] { stepped.DeliverAll(); };
    PendingErrorMessageQueue& shown = *guiBoundary.GetPendingErrorMessages();
    ASSERT_TRUE(PumpUntil([&] { return processor->GetCurrentStateId() == ERROR && shown.GetCount() > 0; }))
        << "state " << processor->GetCurrentStateId();
    EXPECT_NE(shown.GetFront().find("170002"), std::string::npos) << shown.GetFront();   // the link is gone
    ASSERT_TRUE(shown.PopFront());
    Gui(GUICMD_RESUME);   // the user closes the box
    ASSERT_TRUE(PumpUntil([&] {
        return processor->GetCurrentStateId() == INACTIVE && worker->GetCurrentState() == kWorkerStateNotConnected;
    })) << "state " << processor->GetCurrentStateId() << ", worker " << worker->GetCurrentState() << ", box "
        << (shown.GetCount() > 0 ? shown.GetFront() : std::string("none"));
    Pump(20);   // some passes more: nothing may follow while the controller is away
    EXPECT_EQ(worker->GetCurrentState(), uint32_t{kWorkerStateNotConnected});
    EXPECT_EQ(shown.GetCount(), 0) << shown.GetFront();

    service = std::make_unique<vornsim::ControllerService>(scenario, pinned);
    std::string error;
    ASSERT_TRUE(service->Start(error)) << error;
    ASSERT_TRUE(PumpUntil(measuring)) << "state " << processor->GetCurrentStateId() << ", worker "
                                      << worker->GetCurrentState();
    EXPECT_EQ(shown.GetCount(), 0) << shown.GetFront();
}

}  // namespace
