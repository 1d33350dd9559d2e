// The data collector driven by hand on a worker that never connects: its
// commands from another thread, the wait for Start, the set-up from the
// client's builder, the cycles it hands on whole or not at all, and its
// answers to hardware changes and alarms.

#include "worker/VornWorkerStateDataCollectorBase.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "core/testsupport/ThreadErrors.h"
#include "link/ZCoreEvent.h"
#include "worker/SetupXmlRequest.h"
#include "worker/VornWorker.h"
#include "core/DebugOutput.h"
#include "sim/ClientOptions.h"
#include "sim/ControllerService.h"
#include "worker/testsupport/WorkerSurroundings.h"
#include "worker/testsupport/ZInterThreadCmdWaits.h"

namespace {

using namespace std::chrono_literals;

// Stands in the thread's error tree to show that nothing replaced it.
constexpr int kCollectorMarkerCode = 1;

// A worker whose queue of state changes the test can read.
class CollectorWorker : public VornWorker {
public:
    using VornWorker::VornWorker;
    using ZWorker::PendingStateChanges;
};

// A derived collector as a client's program would write one.
class CollectorUnderTest : public VornWorkerStateDataCollectorBase {
public:
    using VornWorkerStateDataCollectorBase::VornWorkerStateDataCollectorBase;

    // Deliberately not the number GetCollectorStateId returns: this 12 shows up in the name of the
    // set-up file, dataCollector_12_xml.xml, which the set-up test reads back.
    uint32_t GetStateID() override { return 12; }
    // The state RequestActivation asks the worker for; the command test looks for it among the
    // worker's pending changes.
    uint32_t GetCollectorStateId() override { return kWorkerStateMeasuringNormal; }
    // Runs in the middle of the collector's step, so the hook lets a test act between the step's
    // queued commands and its result. The hook comes before the result is handed back, and an
    // empty hook is skipped.
    int LaunchDataClient() override
    {
        if (onLaunch) onLaunch();
        return launchResult;
    }

    std::function<void()> onLaunch;
    // Anything but 0 makes the launching step fail.
    int launchResult = 0;
    int setupResult = 0;
    std::vector<int> setupTasks;   // the task of every request the set-up creation got
    // Enough where no controller reads it; the service tests put kCollectorSetup here.
    std::string setupXml = "<Initialisation/>";

protected:
    // Takes the place of the worker's set-up creation. The task is noted and the XML filled in
    // before the result is returned, so a creation told to fail still leaves its trace in
    // setupTasks.
    int CreateSetupXml(const SetupXmlRequest& request, std::string& xml) override
    {
        setupTasks.push_back(request.task);
        xml = setupXml;
        return setupResult;
    }
};

// The client and its builder in one; records what reaches it.
class CollectorClient : public ZDataClient, public ZConfigurationBuilder {
public:
    ZConfigurationBuilder* GetConfigurationBuilder() override { return withBuilder ? this : nullptr; }
    // Keeps text only, group and number of values, since the values are lent for the call: one
    // value of group 7 becomes "cycle 7:1".
    void OnCycle(int group, const std::vector<ZValue*>& values) override
    {
        received.push_back("cycle " + std::to_string(group) + ":" + std::to_string(values.size()));
    }
    // Channel 2 with message "4" would be recorded as "feedback 2:4".
    void OnFeedbackMessage(int channel, const std::string& message) override
    {
        received.push_back("feedback " + std::to_string(channel) + ":" + message);
    }
    void OnCollectionStopped(bool stopped) override { received.push_back(stopped ? "stopped" : "failed"); }
    // The task 5 is a mark that the tests find again in setupTasks, proof that the request filled
    // here is the one passed to the set-up creation. It is written even when the builder then
    // reports failure.
    bool BuildConfiguration(SetupXmlRequest& request, const VornWorkerHardwareConfiguration&, const VornAppSettings&,
                            const VornSettings&) override
    {
        request.task = 5;
        return buildResult;
    }
    // Replaces the collector's subscription with the test's. Left at its default it is empty,
    // which the collector refuses although this call succeeds.
    bool EnumerateOutputSubscription(ZOutputSubscription& wanted) override
    {
        wanted = subscription;
        return true;
    }

    bool withBuilder = true;
    ZOutputSubscription subscription;
    bool buildResult = true;
    std::vector<std::string> received;
};

// Swallows the debug lines while a test of the fixture runs.
void IgnoreCollectorLine(const std::string&) {}

// Owns a worker, its collector and the client, and steps the collector on the test's own thread.
// The collector borrows both the worker and the client, so it has to go before either of them.
struct DataCollectorTest : testing::Test, WorkerSurroundings {
    DataCollectorTest()
    {
        m_previousOutput = SetDebugOutput(&IgnoreCollectorLine);
        MakeWorker({});
    }
    // A worker that finds the controller with the options, and a collector
    // serving the test's client.
    void MakeWorker(const ZPyloConnectionClient::Options& connection)
    {
        // The collector holds a pointer to the worker and therefore goes first; a second call
        // replaces both.
        collector.reset();
        worker.reset();
        VornWorker::Options options;
        options.link.connection.client = connection;
        options.link.clock = clock.Clock();
        options.link.programFolder = folder.Path();
        options.diagnosticsFolder = folder.Path();
        worker = std::make_unique<CollectorWorker>(2600, "Vorn", "1", &boundary, &threadBoundary, appSettings, options);
        collector = std::make_unique<CollectorUnderTest>(worker.get());
        // Queued without waiting and then run at once on this same thread. A synchronous call here
        // would wait for a step that only this thread could run.
        EXPECT_TRUE(collector->SetClient(&client, false));
        collector->RunQueuedCommands();
    }
    ~DataCollectorTest() override
    {
        // The client is declared after the collector and would be destroyed before it, so the
        // collector is released here, while its client and worker still exist.
        collector.reset();
        worker.reset();
        // Put back last, so that lines written while the collector and worker go away are still
        // swallowed.
        SetDebugOutput(m_previousOutput);
    }

    // Runs the collector's step; its result.
    int Step() { return collector->Go(); }
    // Brings the collector to the substate without a controller.
    void Reach(uint32_t substate)
    {
        // The shutdown substates are entered through BeginShutdownCycle, the others by counting up
        // from the current one. Go is not called, so the work of the substates passed on the way,
        // such as the launch of the client, is not done.
        if (substate >= ZWORKERSTATE_SHUTDOWNCYCLE) collector->BeginShutdownCycle();
        while (collector->GetSubState() < substate) collector->NextSubState();
    }

    TempFolder folder;
    ManualClock clock;
    std::unique_ptr<CollectorWorker> worker;
    std::unique_ptr<CollectorUnderTest> collector;
    CollectorClient client;

private:
    DebugOutputFunction m_previousOutput = nullptr;
};

// Reads the queue without taking anything from it, so a change found once is found again by a
// later call.
bool CollectorHasPendingChange(CollectorWorker& worker, uint32_t state)
{
    for (const uint32_t pending : worker.PendingStateChanges()) {
        if (pending == state) return true;
    }
    return false;
}

// One cycle and whether it may reach the client; the types are turned into values by the test.
struct CycleLayoutCase {
    const char* name;
    int group;
    std::vector<int> types;   // 0: a missing value
    bool fits;
};

class CycleLayoutTest : public testing::TestWithParam<CycleLayoutCase> {};

TEST_P(CycleLayoutTest, TakesACycleOnlyWhole)
{
    const CycleLayoutCase& c = GetParam();
    ZOutputSubscription subscription;
    subscription.outputChannelGroups = {2, 7};
    // Only group 2 gets a layout. Group 7 is subscribed without one, so there just a missing value
    // can spoil a cycle.
    subscription.cycleLayouts[2] = {kValueType3D, kValueType3D, kValueType6D};
    ZValue1D value1D;
    ZValue3D value3D;
    ZValue6D value6D;
    std::vector<ZValue*> values;
    for (const int type : c.types) {
        // A type that is none of the three, 0 in the cases below, becomes a null pointer. Equal
        // types share one object, as only presence and type matter here.
        values.push_back(type == kValueType1D ? static_cast<ZValue*>(&value1D)
                         : type == kValueType3D ? static_cast<ZValue*>(&value3D)
                         : type == kValueType6D ? static_cast<ZValue*>(&value6D)
                                                : nullptr);
    }
    std::string reason;
    EXPECT_EQ(CycleFitsSubscription(subscription, c.group, values, reason), c.fits);
    // Checks both directions: a cycle that fits leaves the reason empty, and one that does not
    // must give a reason.
    EXPECT_EQ(reason.empty(), c.fits) << reason;
}

// Against the layout 3D, 3D, 6D, the cases vary the length by one either way, the type at each end
// and a gap in the middle. The group 7 cases show that types go unchecked there while a gap still
// counts.
INSTANTIATE_TEST_SUITE_P(Cycles, CycleLayoutTest, testing::Values(
    CycleLayoutCase{"Whole", 2, {kValueType3D, kValueType3D, kValueType6D}, true},
    CycleLayoutCase{"Short", 2, {kValueType3D, kValueType3D}, false},
    CycleLayoutCase{"Long", 2, {kValueType3D, kValueType3D, kValueType6D, kValueType6D}, false},
    CycleLayoutCase{"Empty", 2, {}, false},
    CycleLayoutCase{"MistypedLast", 2, {kValueType3D, kValueType3D, kValueType3D}, false},
    CycleLayoutCase{"MistypedFirst", 2, {kValueType1D, kValueType3D, kValueType6D}, false},
    CycleLayoutCase{"ValueMissing", 2, {kValueType3D, 0, kValueType6D}, false},
    CycleLayoutCase{"GroupWithoutLayout", 7, {kValueType1D, kValueType6D}, true},
    CycleLayoutCase{"ValueMissingInGroupWithoutLayout", 7, {kValueType1D, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataCollectorTest, DropsACycleThatDoesNotFitAndSaysWhy)
{
    ZValue3D point;
    // No subscription was made, so no layout applies; the null alone condemns the cycle. Values
    // are counted from 0, hence "value 1 missing" for the second one.
    collector->OnCycle(7, {&point, nullptr});
    EXPECT_TRUE(client.received.empty());
    // OnCycle returns nothing, so the drop is seen only in the thread's error tree.
    EXPECT_EQ(RootCode(), VORNWORKERSTATEDATACOLLECTORBASE_ONCYCLE_MISMATCH);
    EXPECT_NE(GetThreadErrorHandler()->GetRootErrorText().find("($group=\"7\",$reason=\"value 1 missing\")"),
              std::string::npos)
        << GetThreadErrorHandler()->GetRootErrorText();
    // One dropped cycle does not stop the next good one, and nothing of the dropped one was
    // recorded.
    collector->OnCycle(7, {&point});
    EXPECT_EQ(client.received, std::vector<std::string>{"cycle 7:1"});
}

// A sender on another thread returns only after the collector's step has
// run its command; with forwarding off, nothing reaches the client.
TEST_F(DataCollectorTest, SynchronousCommandsReturnAfterTheStepRanThem)
{
    std::atomic<int> returned{0};
    // The second command is sent only after the first has returned, so there is never more than
    // one pending.
    std::thread sender([&] {
        EXPECT_TRUE(collector->EnableForwarding(false, true));
        ++returned;
        EXPECT_TRUE(collector->RequestActivation(true));
        ++returned;
    });
    for (int expected = 1; expected <= 2; ++expected) {
        // Waits until the command is queued; a step run earlier would miss it and leave the sender
        // waiting.
        ASSERT_TRUE(EventuallyOnOtherThread([&] { return collector->GetPendingCount() == 1; }));
        // The sender is still blocked here: in the first round the count is 0, in the second 1,
        // and only the step below lets it rise.
        EXPECT_EQ(returned, expected - 1);
        EXPECT_EQ(Step(), 0);
        ASSERT_TRUE(EventuallyOnOtherThread([&] { return returned == expected; }));
    }
    sender.join();
    // The command has only queued the change; the worker itself is not stepped in this test.
    EXPECT_TRUE(CollectorHasPendingChange(*worker, kWorkerStateMeasuringNormal));
    ZValue3D point;
    // Forwarding was switched off by the first command and stays off, for cycles and feedback
    // alike.
    collector->OnCycle(7, {&point});
    collector->OnFeedbackMessage(2, "4");
    EXPECT_TRUE(client.received.empty());
}

TEST_F(DataCollectorTest, WaitsInItsIdleSubstateUntilStart)
{
    // The step runs its commands before its substate's work, so this Start is run while the
    // collector is not yet idle and does nothing. The same step then moves on to the idle
    // substate.
    ASSERT_TRUE(collector->Start(false));   // before the idle substate: lost
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(collector->GetSubState(), SUBSTATE_IDLE);
    // Had the early Start been remembered, one of these steps would try to build the controller
    // run and fail.
    for (int step = 0; step < 3; ++step) EXPECT_EQ(Step(), 0);
    EXPECT_EQ(collector->GetSubState(), SUBSTATE_IDLE);
    EXPECT_TRUE(client.received.empty());
    // Start builds the controller run, which a controller that is not
    // there refuses: the step fails and the client hears of it.
    ASSERT_TRUE(collector->Start(false));
    // Now the command finds the collector idle, and the same step goes on to build the run.
    EXPECT_EQ(Step(), VORNWORKERSTATEDATACOLLECTORBASE_IDLE_MOVEON);
    EXPECT_EQ(ErrorCodeSequence().back(), VORNWORKERSTATEDATACOLLECTORBASE_IDLE_MOVEON);
    EXPECT_EQ(client.received, std::vector<std::string>{"failed"});
}

// A failed step lets the commands queued meanwhile go unrun and wakes their
// senders with a failure.
TEST_F(DataCollectorTest, FailedStepWakesWaitingSendersUnrun)
{
    // Starts as true so that the false checked below can only come from the call's own answer.
    std::atomic<bool> sent{true};
    std::thread sender;
    collector->launchResult = VORNWORKERSTATEDATACOLLECTORBASE_LAUNCHCLIENT;
    // The launch comes after the step has run its queued commands, so a command sent from here
    // stays pending until the step fails. The hook waits for it to be queued, or it might arrive
    // only after the failure and find no further step.
    collector->onLaunch = [&] {
        sender = std::thread([&] { sent = collector->EnableForwarding(false, true); });
        EXPECT_TRUE(EventuallyOnOtherThread([&] { return collector->GetPendingCount() == 1; }));
    };
    EXPECT_EQ(Step(), VORNWORKERSTATEDATACOLLECTORBASE_LAUNCHCLIENT);
    sender.join();
    EXPECT_FALSE(sent);
    EXPECT_EQ(collector->GetPendingCount(), 0u);
    ZValue3D point;
    collector->OnCycle(7, {&point});
    // The cycle arrives because the command to switch forwarding off was dropped, not run late.
    EXPECT_EQ(client.received, (std::vector<std::string>{"failed", "cycle 7:1"}));
}

// Stop ends in the idle substate with the client kept, also when the
// controller run cannot be shut down.
TEST_F(DataCollectorTest, StopWaitsForTheNextStartWithItsClient)
{
    // Measuring in name only, as no controller run was built on the way.
    Reach(SUBSTATE_MEASURING);
    ASSERT_TRUE(collector->Stop(false));
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(collector->GetSubState(), SUBSTATE_IDLE);
    // Forgets what the client heard during the stop, so that the check below concerns only the new
    // cycle.
    client.received.clear();
    ZValue3D point;
    collector->OnCycle(7, {&point});
    EXPECT_EQ(client.received, std::vector<std::string>{"cycle 7:1"});
}

// The empty task list means that the set-up creation was never reached.
struct CollectorXmlCase {
    const char* name;
    bool withBuilder;
    bool buildResult;
    int setupResult;
    int result;
    std::vector<int> tasks;
};

class CollectorXmlTest : public DataCollectorTest, public testing::WithParamInterface<CollectorXmlCase> {};

TEST_P(CollectorXmlTest, BuildsTheSetupFromTheClientsBuilder)
{
    const CollectorXmlCase& c = GetParam();
    client.withBuilder = c.withBuilder;
    client.buildResult = c.buildResult;
    collector->setupResult = c.setupResult;
    // Switched on for the set-up file that the last check reads.
    worker->GetSettings().SetDiagnosticMode(true);
    std::string xml;
    EXPECT_EQ(collector->CreateXml(xml), c.result);
    if (c.result != 0) {
        // The last code of the sequence is CreateXml's own, after those of any inner causes.
        EXPECT_EQ(ErrorCodeSequence().back(), c.result);
    }
    EXPECT_EQ(collector->setupTasks, c.tasks);
    // A failed set-up must leave no text in the file; a successful one must match what was
    // returned to the caller.
    EXPECT_EQ(ReadWholeFile(folder.Path() + "/dataCollector_12_xml.xml"), c.result == 0 ? xml : "");
}

// In CreationFails the creation's own result 1 does not come through: CreateXml answers with its
// own code. The task 5 is still recorded, as the request got that far.
INSTANTIATE_TEST_SUITE_P(Setups, CollectorXmlTest, testing::Values(
    CollectorXmlCase{"Built", true, true, 0, 0, {5}},
    CollectorXmlCase{"NoBuilder", false, true, 0, VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_NOBUILDER, {}},
    CollectorXmlCase{"BuilderFails", true, false, 0, VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_FAILEDTOBUILD, {}},
    CollectorXmlCase{"CreationFails", true, true, 1, VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_FAILED, {5}}),
    [](const auto& info) { return std::string(info.param.name); });

// One hardware change, told to the collector in a given substate.
struct CollectorChangeCase {
    const char* name;
    uint32_t substate;
    bool camera;            // else a probe change
    HardwareChange changes;
    int error;              // 0: ignored
};

class CollectorChangeTest : public DataCollectorTest, public testing::WithParamInterface<CollectorChangeCase> {};

TEST_P(CollectorChangeTest, ActiveHardwareChangeWhileRunningIsAnError)
{
    const CollectorChangeCase& c = GetParam();
    Reach(c.substate);
    // Set after the substate is reached, so that an ignored change is known by the marker still
    // being the root error.
    GetThreadErrorHandler()->SetRootError(kCollectorMarkerCode, "marker");
    if (c.camera) {
        collector->OnZ740ConfigurationChanged(c.changes);
    } else {
        collector->OnProbeConfigurationChanged(c.changes);
    }
    // An error shows in three places that must agree: a pending change to the error state, exactly
    // one result at the boundary and the code as root error. An ignored change touches none of
    // them.
    EXPECT_EQ(CollectorHasPendingChange(*worker, kWorkerStateError), c.error != 0);
    EXPECT_EQ(TakeAll(boundary.GetResultQueue()).size(), c.error != 0 ? 1u : 0u);
    EXPECT_EQ(RootCode(), c.error != 0 ? c.error : kCollectorMarkerCode);
}

// Each handler looks only for its own bit: the camera handler ignores the active probe's bit and
// the probe handler the active camera's. Idle and shutdown lie on either side of the substates in
// which a change counts.
INSTANTIATE_TEST_SUITE_P(Changes, CollectorChangeTest, testing::Values(
    CollectorChangeCase{"IdleIgnoresCamera", SUBSTATE_IDLE, true, kHardwareChangeActiveCamera, 0},
    CollectorChangeCase{"ReadyCamera", SUBSTATE_READY, true, kHardwareChangeActiveCamera,
                        VORNWORKERSTATEDATACOLLECTORBASE_ONZ740CONFIGURATIONCHANGED},
    CollectorChangeCase{"MeasuringCamera", SUBSTATE_MEASURING, true, kHardwareChangeActiveCamera,
                        VORNWORKERSTATEDATACOLLECTORBASE_ONZ740CONFIGURATIONCHANGED},
    CollectorChangeCase{"MeasuringOtherCameraBits", SUBSTATE_MEASURING, true,
                        kHardwareChangeCameras | kHardwareChangeActiveProbe, 0},
    CollectorChangeCase{"MeasuringProbe", SUBSTATE_MEASURING, false, kHardwareChangeActiveProbe,
                        VORNWORKERSTATEDATACOLLECTORBASE_ONPROBECONFIGURATIONCHANGED},
    CollectorChangeCase{"ArmedOtherProbeBits", SUBSTATE_ARMED, false, kHardwareChangeActiveCamera, 0},
    CollectorChangeCase{"ShutdownIgnoresProbe", ZWORKERSTATE_SHUTDOWNCYCLE, false, kHardwareChangeActiveProbe, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataCollectorTest, OnlyALowProbeLedCurrentAlarmIsAnError)
{
    // The ignored alarm has to come first: the change to the error state queued by the other would
    // still be pending in the next round.
    for (const uint32_t code : {130800u, 130805u}) {
        SCOPED_TRACE(code);
        GetThreadErrorHandler()->SetRootError(kCollectorMarkerCode, "marker");
        ZCoreDeviceHardwareAlarmEvent alarm(code);
        alarm.AddStringParameter("SerialNumber", "4711");
        alarm.AddStringParameter("BrokenLeds", "3");
        // The answer is 0 either way; the error is reported through the worker and the error tree,
        // not through the result.
        EXPECT_EQ(collector->HandleHardwareAlarmEvent(&alarm), 0);
        const bool handled = code == 130805u;
        EXPECT_EQ(CollectorHasPendingChange(*worker, kWorkerStateError), handled);
        // The root error carries the alarm's own number, not one of the collector's codes.
        EXPECT_EQ(RootCode(), handled ? 130805 : kCollectorMarkerCode);
        if (handled) {
            const std::string text = GetThreadErrorHandler()->GetRootErrorText();
            // The placeholders stay unfilled in the text; the alarm's parameters follow in a list
            // of their own.
            EXPECT_NE(text.find("Hardware alarm: Probe ${SerialNumber} has broken led(s): ${BrokenLeds}."),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("($SerialNumber=\"4711\"$BrokenLeds=\"3\")"), std::string::npos) << text;
        }
    }
}

// The whole run against the simulated controller: the collector waits for
// Start, sends its client's set-up, subscribes what the client asked for,
// hands on the cycles that fit and drops the others whole, and Stop brings
// the controller back to Idle.
const char kCollectorScenario[] =
    "controller C1 127.0.0.1\n"
    "camera 101 name Left\n"
    "cycle-period-us 2000\n";

// Two groups of the controller's output device: one pose, and two points.
const char kCollectorSetup[] =
    "<Initialisation><OutputDeviceGroup><OutputDevice id=\"PyloOut\"><Identity>Pylo output driver</Identity>"
    "<Settings><ChannelGroup><Channel><Number>0</Number><DataType>6D</DataType></Channel></ChannelGroup>"
    "<ChannelGroup><Channel><Number>1</Number><DataType>3D</DataType></Channel>"
    "<Channel><Number>2</Number><DataType>3D</DataType></Channel></ChannelGroup></Settings></OutputDevice>"
    "</OutputDeviceGroup></Initialisation>";

// Adds a simulated controller to the fixture, and a worker that has already reached its idle state
// before the test begins.
struct CollectorOnServiceTest : DataCollectorTest {
    void SetUp() override
    {
        vornsim::ControllerServiceScenario scenario;
        std::string error;
        ASSERT_TRUE(vornsim::ControllerServiceScenario::Parse(kCollectorScenario, scenario, error)) << error;
        service = std::make_unique<vornsim::ControllerService>(scenario, vornsim::LoopbackServiceSettings());
        ASSERT_TRUE(service->Start(error)) << error;
        // The fixture's constructor has made a worker that knows no controller; this replaces it,
        // and the collector with it, by a pair that uses the running service.
        MakeWorker(vornsim::ClientOptionsFor(*service));
        // Without a probe the idle state builds no set-up: the controller stays Idle.
        ASSERT_TRUE(EventuallyOnOtherThread([&] {
            EXPECT_EQ(worker->Go(), 0);
            return worker->GetCurrentState() == kWorkerStateIdle;
        })) << ErrorCodeList();
        // Only after MakeWorker, which creates a new collector with the default set-up.
        collector->setupXml = kCollectorSetup;
    }
    // The service is a member of this derived fixture and would be destroyed before the base
    // destructor releases the worker. Releasing collector and worker here keeps the service alive
    // until they are gone.
    void TearDown() override
    {
        collector.reset();
        worker.reset();
    }

    // Counts the records that begin with the prefix. The colon in "cycle 1:" keeps a group 10 from
    // being counted as group 1.
    size_t Cycles(const std::string& prefix)
    {
        size_t count = 0;
        for (const std::string& item : client.received) count += item.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }

    std::unique_ptr<vornsim::ControllerService> service;
};

TEST_F(CollectorOnServiceTest, CollectsWholeCyclesOfWhatTheClientSubscribed)
{
    client.subscription.outputChannelGroups = {0, 1};
    client.subscription.cycleLayouts[0] = {kValueType6D};
    // The set-up gives group 1 two 3D values, so the count and the first type agree and only the
    // second type differs. That is enough to drop the whole cycle.
    client.subscription.cycleLayouts[1] = {kValueType3D, kValueType6D};   // not what group 1 sends
    EXPECT_EQ(Step(), 0);
    ASSERT_TRUE(collector->Start(false));
    // Each try is one step. The run passes through its substates this way, and then goes on until
    // three cycles of group 0 have arrived.
    ASSERT_TRUE(EventuallyOnOtherThread([&] {
        EXPECT_EQ(Step(), 0) << ErrorCodeList();
        return collector->GetSubState() == SUBSTATE_MEASURING && Cycles("cycle 0:1") >= 3;
    })) << ErrorCodeList();
    // The set-up was created exactly once, from the client's request.
    EXPECT_EQ(collector->setupTasks, std::vector<int>{5});
    EXPECT_EQ(Cycles("cycle 1:"), 0u);
    // The steps above still returned 0: a dropped cycle leaves its error in the tree without
    // failing the step.
    EXPECT_EQ(RootCode(), VORNWORKERSTATEDATACOLLECTORBASE_ONCYCLE_MISMATCH);
    ASSERT_TRUE(collector->Stop(false));
    // One step is enough to shut the controller run down and be idle again.
    EXPECT_EQ(Step(), 0) << ErrorCodeList();
    EXPECT_EQ(collector->GetSubState(), SUBSTATE_IDLE);
    EXPECT_EQ(service->GetState(), 0);
}

// A builder that asks for nothing fails the armed step; the client hears of it.
TEST_F(CollectorOnServiceTest, FailsWhenTheClientSubscribesNothing)
{
    // The client's subscription is left empty, which is noticed only when the armed substate
    // subscribes; the set-up before it succeeds.
    EXPECT_EQ(Step(), 0);
    ASSERT_TRUE(collector->Start(false));
    int result = 0;
    ASSERT_TRUE(EventuallyOnOtherThread([&] {
        result = Step();
        // Reaching the measuring substate also ends the wait, so a collector that accepted the
        // empty subscription fails at the next check instead of running into the wait's limit.
        return result != 0 || collector->GetSubState() == SUBSTATE_MEASURING;
    }));
    EXPECT_EQ(result, VORNWORKERSTATEDATACOLLECTORBASE_ARMED_SUBSCRIBE);
    // The cause comes first, then the code of the step that failed because of it.
    EXPECT_EQ(ErrorCodeSequence(), (std::vector<int>{VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_EMPTY_DESCRIPTION,
                                                     VORNWORKERSTATEDATACOLLECTORBASE_ARMED_SUBSCRIBE}));
    EXPECT_EQ(client.received, std::vector<std::string>{"failed"});
}

}  // namespace
