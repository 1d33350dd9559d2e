#include "link/ZWorker.h"

#include <stdlib.h>

#include <cstdio>
#include <iterator>
#include <system_error>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZLoggerBinaryDump.h"
#include "core/AtomicFileWriter.h"
#include "core/ZErrorHandler.h"
#include "core/ZLogger.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/ThreadErrors.h"
#include "link/ZCoreEvent.h"
#include "link/ZWorkerStateRunning.h"
#include "link/ZWorkerStateRunningParts.h"
#include "link/ZWorkerStates.h"
#include "link/testsupport/SimulatedService.h"
#include "sim/ControllerServiceMessages.h"

namespace {

using namespace std::chrono_literals;
using linktest::kHostMask;
using linktest::kLoopback;
using linktest::kNoNetwork;

// The two hooks that every state of a worker that hears controller events
// must have, and the rest for the idle state.
template <class Base>
struct WithHooks : Base {
    using Base::Base;
    int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent*) override { return 0; }
    int OnActionOverloadEvent(ZCoreActionOverloadEvent*) override { return 0; }
};

struct TestIdle : WithHooks<ZWorkerStateIdle> {
    using WithHooks::WithHooks;
    uint32_t GetStateID() override { return 1; }
    // The idle step carries out the shutdown cycle.
    int Go() override
    {
        if (GetSubState() >= ZWORKERSTATE_SHUTDOWNCYCLE) NextSubState();
        return ZWorkerStateIdle::Go();
    }
    int OnComponentFaultEvent(ZCoreComponentFaultEvent*) override { return 0; }
    int OnCoreFaultEvent(ZCoreCoreFaultEvent*) override { return 0; }
    int OnDeviceFaultEvent(ZCoreDeviceFaultEvent*) override { return 0; }
    int OnFatalFaultEvent(ZCoreFatalFaultEvent*) override { return 0; }
    int OnIgnoredFaultEvent(ZCoreIgnoredFaultEvent*) override { return 0; }
    int OnInterfaceFaultEvent(ZCoreInterfaceFaultEvent*) override { return 0; }
};

struct TestMeasuring : WithHooks<ZWorkerStateRunning> {
    TestMeasuring(ZWorker* owner, std::string setup) : WithHooks(owner, 4, 4), setup(std::move(setup)) {}
    uint32_t GetStateID() override { return 3; }
    int Go() override { return MoveOn(); }
    void SaveResultDocument(std::string document) override { documents.push_back(std::move(document)); }
    int CreateXml(std::string& xml) override
    {
        xml = setup;
        return 0;
    }
    int OnComponentFaultEvent(ZCoreComponentFaultEvent*) override { return 0; }
    int OnCoreFaultEvent(ZCoreCoreFaultEvent*) override { return 0; }
    int OnDeviceFaultEvent(ZCoreDeviceFaultEvent*) override { return 0; }
    int OnFatalFaultEvent(ZCoreFatalFaultEvent*) override { return 0; }
    int OnIgnoredFaultEvent(ZCoreIgnoredFaultEvent*) override { return 0; }
    int OnInterfaceFaultEvent(ZCoreInterfaceFaultEvent*) override { return 0; }

    std::string setup;
    std::vector<std::string> documents;
};

// Which reset of the not-connected state fails, as a derived state's own
// clean-up may: none, every one, or the second of a change to idle (the
// first is the shutdown's).
enum class ResetFails { Never, Always, SecondOfChangeToIdle };

struct FailingResetNotConnected : WithHooks<ZWorkerStateNotConnected> {
    FailingResetNotConnected(ZWorker* owner, ResetFails fails) : WithHooks(owner), fails(fails) {}
    using WithHooks::TransitionTo;
    int TransitionTo(ZWorkerStateIdle* next) override
    {
        resetsInChange = 0;
        changing = true;
        const int result = WithHooks::TransitionTo(next);
        changing = false;
        return result;
    }
    int Reset() override
    {
        const bool secondOfChange = changing && ++resetsInChange == 2;
        if (fails == ResetFails::Always || secondOfChange) {
            return SetRootErrorFromMap(ZWORKERSTATEERROR_GO, this);   // a code nothing else raises
        }
        return WithHooks::Reset();
    }
    ResetFails fails;
    bool changing = false;
    int resetsInChange = 0;
};

// The measuring worker's transitions among not connected, idle, error and measuring.
const ZWorker::TransitionTable kMeasuringTransitions = {{0, {1, 2}}, {1, {1, 2, 3}}, {2, {0, 1, 2}}, {3, {1, 2, 3}}};

// A minimal measuring worker: not connected, idle, error and one measuring
// state, with the measuring worker's transitions among them.
class TestWorker : public ZWorker {
public:
    TestWorker(Options options, std::string setup = linktest::SimulatedService::Setup(),
               TransitionTable table = kMeasuringTransitions, ResetFails resetFails = ResetFails::Never)
        : ZWorker(2600, "Vorn", "3.1.0", std::move(options))
    {
        if (resetFails != ResetFails::Never) {
            notConnected = Added(std::make_unique<FailingResetNotConnected>(this, resetFails), 0u);
        } else {
            notConnected = Added(std::make_unique<WithHooks<ZWorkerStateNotConnected>>(this), 0u);
        }
        idle = Added(std::make_unique<TestIdle>(this, 2), 1u);
        error = Added(std::make_unique<WithHooks<ZWorkerStateError>>(this), 2u);
        measuring = Added(std::make_unique<TestMeasuring>(this, std::move(setup)), 3u);
        SetTransitionTable(std::move(table));
    }

    int UpdateConnectedHardware(const std::string& description) override
    {
        hardware = description;
        return 0;
    }
    int OnHardwareConfigurationChange(ZCoreDeviceHardwareConfigurationChangeEvent*) override { return 0; }
    int OnHardwareAlarm(ZCoreDeviceHardwareAlarmEvent*) override { return 0; }
    int HandleQueuedStateChanges() override
    {
        if (PendingStateChanges().empty()) return 0;
        const uint32_t next = PendingStateChanges().front();
        PendingStateChanges().pop_front();
        return ChangeState(next);
    }

    // Hands the state to the worker, which numbers its states in the order
    // added, and keeps a pointer for the test; the worker outlives its use.
    template <class State>
    State* Added(std::unique_ptr<State> state, uint32_t number)
    {
        State* borrowed = state.get();
        EXPECT_EQ(AddState(std::move(state)), number);
        return borrowed;
    }

    ZWorkerStateNotConnected* notConnected;
    TestIdle* idle;
    ZWorkerStateError* error;
    TestMeasuring* measuring;
    std::string hardware;
};

struct Worker : testing::Test {
    void SetUp() override { ASSERT_TRUE(sim.Start()); }

    ZWorker::Options Options()
    {
        ZWorker::Options options;
        options.connection.client = sim.ClientOptions();
        options.clock = clock.Clock();
        return options;
    }

    // Steps the worker until it is in the state (and, for a running state, at
    // its target substate); false when it did not get there.
    // A pass that is still searching for the service returns at once, so
    // the steps run against a generous deadline rather than a count.
    bool StepUntil(TestWorker& worker, uint32_t state)
    {
        const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
        while (std::chrono::steady_clock::now() < until) {
            if (worker.GetCurrentState() == state && worker.GetState(state)->IsInTargetSubState()) return true;
            EXPECT_EQ(worker.Go(), 0) << ErrorCodeList();
            if (Searching(worker)) std::this_thread::sleep_for(1ms);   // the service answers on its own thread
        }
        return worker.GetCurrentState() == state;
    }

    static bool Searching(TestWorker& worker)
    {
        return worker.GetCurrentState() == 0 && worker.notConnected->GetSubState() == 0;
    }

    std::unique_ptr<ZSynchronousPyloConnection> Other()
    {
        ZSynchronousPyloConnection::Options options;
        options.client = sim.ClientOptions();
        auto other = std::make_unique<ZSynchronousPyloConnection>(2600, "Other", "1", 0, options);
        EXPECT_EQ(other->ConnectToPylo(kLoopback, kHostMask, nullptr, kNoNetwork, kHostMask), 0) << ErrorCodeList();
        return other;
    }

    // Another program starts a run and takes it to the level (3 Armed, 4 Measuring).
    std::unique_ptr<ZMeasurementHandle> StartRun(ZSynchronousPyloConnection& other, int level)
    {
        std::string document;
        EXPECT_EQ(other.Initialise(linktest::SimulatedService::Setup(), document), 0) << ErrorCodeList();
        std::unique_ptr<ZMeasurementHandle> run;
        EXPECT_EQ(other.CreateMeasurementHandle(run), 0) << ErrorCodeList();
        if (level >= 3) {
            EXPECT_EQ(run->InputArm(), 0) << ErrorCodeList();
        }
        if (level >= 4) {
            EXPECT_EQ(run->InputStart(), 0) << ErrorCodeList();
        }
        return run;
    }

    size_t Requests(uint16_t classId)
    {
        size_t count = 0;
        for (const auto& request : sim.Service().GetRequests()) count += request.classId == classId ? 1 : 0;
        return count;
    }

    linktest::SimulatedService sim;
    ManualClock clock;
};

TEST_F(Worker, ConnectsToAnIdleServiceAndBecomesIdle)
{
    TestWorker worker(Options());
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    EXPECT_NE(worker.hardware.find("Z-Network driver"), std::string::npos);
    EXPECT_EQ(worker.GetPyloAddress(), kLoopback);
    EXPECT_EQ(Requests(vornsim::kQueueGlobalActionDisable), 0u);   // nothing to bring down
}

// The controller's state follows the subscription on the service's thread
// and may still be under way when the connection is made: the walk to Idle
// must not decide by the state it does not know yet. Here the report is held
// back for good, so the walk waits, connected, in substate 0.
TEST_F(Worker, WaitsConnectedForTheControllersStateBeforeTheWalkToIdle)
{
    sim.Service().Script({vornsim::ControllerServiceFault::LateAnswer, vornsim::kSubscribeToNotifications, 1h});
    TestWorker worker(Options());
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (!worker.notConnected->IsConnectedToPylo() && worker.notConnected->GetSubState() == 0 &&
           std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
        std::this_thread::sleep_for(1ms);   // the service answers on its own thread
    }
    ASSERT_TRUE(worker.notConnected->IsConnectedToPylo()) << ErrorCodeList();
    EXPECT_EQ(worker.notConnected->GetSubState(), 0u);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
    EXPECT_EQ(worker.GetCurrentState(), 0u);
    EXPECT_EQ(worker.notConnected->GetSubState(), 0u);
    EXPECT_TRUE(worker.notConnected->IsConnectedToPylo());   // not reset to connect afresh
    // A report that never comes holds the walk only for a while.
    clock.Advance(2s);
    ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
    EXPECT_EQ(worker.notConnected->GetSubState(), 1u);
}

TEST_F(Worker, JoinsStopsDisarmsAndDisablesARunItFindsMeasuring)
{
    auto other = Other();
    auto run = StartRun(*other, 4);
    ASSERT_EQ(sim.Service().GetState(), 4);
    TestWorker worker(Options());
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    EXPECT_EQ(sim.Service().GetState(), 0);
    EXPECT_EQ(Requests(vornsim::kJoinMeasurementRun), 1u);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionStop), 1u);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionDisarm), 1u);
    EXPECT_EQ(Requests(vornsim::kQueueGlobalActionDisable), 1u);
}

TEST_F(Worker, JoinsARunThatWasArmedAfterItLookedBeforeDisarmingIt)
{
    // The first look finds the controller Ready (nothing to join); it is armed
    // before the next step, never disarmed through a missing handle.
    auto other = Other();
    auto run = StartRun(*other, 2);
    TestWorker worker(Options());
    ZSynchronousPyloConnection* pylo = worker.GetPyloConnection();
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (Searching(worker) && std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
        std::this_thread::sleep_for(1ms);
    }
    while (pylo->GetPyloState() != 2 && std::chrono::steady_clock::now() < until) ASSERT_EQ(pylo->HandleEvents(), 0);
    ASSERT_EQ(pylo->GetPyloState(), 2u);
    ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();   // substate 1: Ready, nothing joined
    ASSERT_EQ(worker.notConnected->GetSubState(), 2u);
    ASSERT_EQ(run->InputArm(), 0) << ErrorCodeList();
    while (pylo->GetPyloState() != 3 && std::chrono::steady_clock::now() < until) ASSERT_EQ(pylo->HandleEvents(), 0);
    ASSERT_EQ(pylo->GetPyloState(), 3u);
    ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();   // substate 2: join, disarm, disable
    EXPECT_EQ(Requests(vornsim::kJoinMeasurementRun), 1u);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionDisarm), 1u);
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    EXPECT_EQ(sim.Service().GetState(), 0);
}

// The controller turns Ready while the state waits for Idle: the state
// resets to connect afresh, and a reset that fails fails the step.
TEST_F(Worker, AFailedResetWhileWaitingForIdleFailsTheStep)
{
    TestWorker worker(Options(), linktest::SimulatedService::Setup(), kMeasuringTransitions, ResetFails::Always);
    ZSynchronousPyloConnection* pylo = worker.GetPyloConnection();
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (worker.notConnected->GetSubState() != 3 && std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
        if (Searching(worker)) std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(worker.notConnected->GetSubState(), 3u);
    auto other = Other();
    auto run = StartRun(*other, 2);
    while (pylo->GetPyloState() != 2 && std::chrono::steady_clock::now() < until) ASSERT_EQ(pylo->HandleEvents(), 0);
    ASSERT_EQ(pylo->GetPyloState(), 2u);
    EXPECT_EQ(worker.Go(), ZWORKER_GO);
    EXPECT_EQ(ErrorCodeList(), "170200:170400:170002");
    EXPECT_EQ(worker.GetCurrentState(), 0u);
}

// The change to idle resets the state once it has described the hardware and
// subscribed; when that reset fails, the change fails instead of going ahead
// with a state that was never reset.
TEST_F(Worker, AFailedResetOnTheWayToIdleRefusesTheChange)
{
    TestWorker worker(Options(), linktest::SimulatedService::Setup(), kMeasuringTransitions,
                      ResetFails::SecondOfChangeToIdle);
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    int result = 0;
    while (result == 0 && worker.GetCurrentState() == 0 && std::chrono::steady_clock::now() < until) {
        result = worker.Go();
        if (Searching(worker)) std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(result, ZWORKER_GO);
    EXPECT_EQ(ErrorCodeList(), "170200:170402:170000:170002");
    EXPECT_EQ(worker.GetCurrentState(), 0u);
}

// While the service is away, each pass of the worker does one step of the
// search and returns: no pass waits out the connect time-out, so commands and
// state reports go on. The search gives up after the time-out on the
// client's clock; the worker then pauses 50 ms on its own clock and searches again.
TEST_F(Worker, KeepsTryingWhileTheServiceIsAbsent)
{
    ZWorker::Options options = Options();
    ManualClock searchClock;
    options.connection.client.connector.clock = searchClock.Clock();
    const uint32_t timeoutMs = options.connection.client.connectTimeoutMs;
    sim.Service().Stop();
    TestWorker worker(options);
    const auto before = clock.Clock().Now();
    const auto searchBefore = searchClock.Clock().Now();
    for (int pass = 0; pass < 20; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(worker.Go(), 0) << ErrorCodeList();
        EXPECT_EQ(worker.GetCurrentState(), 0u);
        EXPECT_EQ(worker.notConnected->GetSubState(), 0u);
    }
    // Nobody slept: neither the search nor a failed attempt's pause.
    EXPECT_EQ(searchClock.Clock().Now(), searchBefore);
    EXPECT_EQ(clock.Clock().Now(), before);

    searchClock.Advance(std::chrono::milliseconds(timeoutMs + 1));
    EXPECT_EQ(worker.Go(), 0) << ErrorCodeList();   // the search times out
    EXPECT_EQ(clock.Clock().Now() - before, 50ms);
    EXPECT_EQ(worker.Go(), 0) << ErrorCodeList();   // and starts again without a pause
    EXPECT_EQ(clock.Clock().Now() - before, 50ms);
}

TEST_F(Worker, MeasuresAndReturnsToIdle)
{
    TestWorker worker(Options());
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    ASSERT_EQ(worker.ChangeState(3), 0) << ErrorCodeList();
    ASSERT_TRUE(StepUntil(worker, 3)) << ErrorCodeList();
    EXPECT_EQ(worker.measuring->GetSubState(), 4u);
    EXPECT_EQ(sim.Service().GetState(), 4);
    ASSERT_EQ(worker.measuring->EmitMessage("hello"), 0) << ErrorCodeList();
    ASSERT_EQ(worker.ChangeState(1), 0) << ErrorCodeList();   // stop, disarm, disable
    EXPECT_EQ(worker.measuring->GetSubState(), 0u);
    EXPECT_EQ(sim.Service().GetState(), 0);
    EXPECT_EQ(worker.measuring->EmitMessage("late"), ZWORKERSTATERUNNING_EMITMESSAGE_NOHANDLE);
}

TEST_F(Worker, ARefusedInitialiseFailsTheStepAndTheErrorStateRecovers)
{
    TestWorker worker(Options(), "<not a set-up");
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    ASSERT_EQ(worker.ChangeState(3), 0) << ErrorCodeList();
    int result = 0;
    for (int i = 0; i < 5 && result == 0; ++i) result = worker.Go();
    EXPECT_EQ(result, ZWORKER_GO);
    const std::string tree = ErrorCodeList();
    EXPECT_EQ(tree.substr(0, 6), "990003") << tree;
    EXPECT_EQ(tree.substr(tree.size() - 21), ":135211:170500:170002") << tree;
    EXPECT_EQ(worker.measuring->GetSubState(), 1u);
    EXPECT_EQ(worker.measuring->documents.size(), 1u);   // handed on also on failure
    ASSERT_EQ(worker.ChangeState(2), 0) << ErrorCodeList();
    for (int i = 0; i < 10; ++i) ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
    EXPECT_EQ(worker.error->GetSubState(), 3u);
    EXPECT_FALSE(worker.error->IsConnectionDropped());
    ASSERT_EQ(worker.ChangeState(1), 0) << ErrorCodeList();
    EXPECT_EQ(worker.GetCurrentState(), 1u);
}

TEST_F(Worker, RecoversAfterLosingTheConnectionWhileMeasuring)
{
    TestWorker worker(Options());
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    ASSERT_EQ(worker.ChangeState(3), 0) << ErrorCodeList();
    ASSERT_TRUE(StepUntil(worker, 3)) << ErrorCodeList();
    sim.Service().Script({vornsim::ControllerServiceFault::DropConnection, 0});
    int result = 0;
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (result == 0 && std::chrono::steady_clock::now() < until) {
        result = worker.Go();
        clock.Advance(100ms);   // lets the once-a-second connection check run
    }
    EXPECT_EQ(result, ZWORKER_GO) << ErrorCodeList();
    // The change to the error state always succeeds; the error state finds the
    // connection gone and drops it.
    ASSERT_EQ(worker.ChangeState(2), 0) << ErrorCodeList();
    for (int i = 0; i < 6; ++i) ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
    EXPECT_TRUE(worker.error->IsConnectionDropped());
    EXPECT_EQ(worker.error->GetSubState(), 3u);
    // The way back: connect afresh, which brings the run it left behind down.
    ASSERT_EQ(worker.ChangeState(0), 0) << ErrorCodeList();
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    EXPECT_EQ(sim.Service().GetState(), 0);
}

TEST_F(Worker, TheRunningStateRefusesAControllerItDidNotBringUp)
{
    TestWorker worker(Options());
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    // Another program initialises the controller while the worker is idle.
    auto other = Other();
    auto run = StartRun(*other, 2);
    ZSynchronousPyloConnection* pylo = worker.GetPyloConnection();
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (pylo->GetPyloState() != 2 && std::chrono::steady_clock::now() < until) ASSERT_EQ(pylo->HandleEvents(), 0);
    ASSERT_EQ(worker.ChangeState(3), 0) << ErrorCodeList();
    ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();   // 0 -> 1
    EXPECT_EQ(worker.Go(), ZWORKER_GO);
    EXPECT_EQ(ErrorCodeList(), "170505:170002");     // Ready, before any request
    EXPECT_EQ(Requests(vornsim::kQueueGlobalActionInitialise), 1u);
    // It starts measuring; leaving the running state cannot stop a run it holds no handle of.
    ASSERT_EQ(run->InputArm(), 0) << ErrorCodeList();
    ASSERT_EQ(run->InputStart(), 0) << ErrorCodeList();
    while (pylo->GetPyloState() != 4 && std::chrono::steady_clock::now() < until) ASSERT_EQ(pylo->HandleEvents(), 0);
    EXPECT_EQ(worker.ChangeState(1), ZWORKER_CHANGESTATE);
    EXPECT_EQ(ErrorCodeList(), "170510:170502:170514:170000");
    EXPECT_EQ(worker.GetCurrentState(), 3u);
    EXPECT_EQ(sim.Service().GetState(), 4);
    // The change to the error state still succeeds, and the error state
    // brings the controller down through a run it joins.
    ASSERT_EQ(worker.ChangeState(2), 0) << ErrorCodeList();
    for (int i = 0; i < 8; ++i) ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
    EXPECT_EQ(worker.error->GetSubState(), 3u);
    EXPECT_EQ(sim.Service().GetState(), 0);
}

template <class Base>
struct Part : WithHooks<Base> {
    Part(ZWorker* owner, uint32_t id, uint32_t a, uint32_t b) : WithHooks<Base>(owner, a, b), id(id) {}
    uint32_t GetStateID() override { return id; }
    int OnComponentFaultEvent(ZCoreComponentFaultEvent*) override { return 0; }
    int OnCoreFaultEvent(ZCoreCoreFaultEvent*) override { return 0; }
    int OnDeviceFaultEvent(ZCoreDeviceFaultEvent*) override { return 0; }
    int OnFatalFaultEvent(ZCoreFatalFaultEvent*) override { return 0; }
    int OnIgnoredFaultEvent(ZCoreIgnoredFaultEvent*) override { return 0; }
    int OnInterfaceFaultEvent(ZCoreInterfaceFaultEvent*) override { return 0; }
    uint32_t id;
};

struct StartPart : Part<ZWorkerStateRunningPart1> {
    using Part::Part;
    int Go() override { return MoveOn(); }
    void SaveResultDocument(std::string) override {}
    int CreateXml(std::string& xml) override
    {
        xml = linktest::SimulatedService::Setup();
        return 0;
    }
};

struct StopPart : Part<ZWorkerStateRunningPart3> {
    using Part::Part;
    int Go() override { return MoveOn(); }
};

// A worker that splits its measurement into the three parts: 3 starts it
// (cycle length 1: leaving it keeps the controller measuring), 4 carries it
// on at the level given, 5 stops it and waits for Idle.
class PartsWorker : public TestWorker {
public:
    PartsWorker(ZWorker::Options options, uint32_t carryLevel)
        : TestWorker(std::move(options), "",
                     {{0, {1, 2, 4}}, {1, {2, 3}}, {2, {0, 1, 2}}, {3, {1, 2, 4}}, {4, {0, 2, 5}}, {5, {1, 2}}})
    {
        // The running state of TestWorker holds number 3; the parts follow it.
        start = Added(std::make_unique<StartPart>(this, 3, 1, 4), 4u);
        carry = Added(std::make_unique<Part<ZWorkerStateRunningPart2>>(this, 4, 1, carryLevel), 5u);
        stop = Added(std::make_unique<StopPart>(this, 5, 5, 0), 6u);
        SetTransitionTable({{0, {1, 2, 5}}, {1, {2, 4}}, {2, {0, 1, 2}}, {4, {1, 2, 5}}, {5, {0, 2, 6}}, {6, {1, 2}}});
    }
    StartPart* start;
    Part<ZWorkerStateRunningPart2>* carry;
    StopPart* stop;
};

TEST_F(Worker, StartsCarriesOnAndStopsAMeasurementInThreeParts)
{
    PartsWorker worker(Options(), 4);
    ASSERT_TRUE(StepUntil(worker, 1)) << ErrorCodeList();
    ASSERT_EQ(worker.ChangeState(4), 0) << ErrorCodeList();
    ASSERT_TRUE(StepUntil(worker, 4)) << ErrorCodeList();
    EXPECT_EQ(sim.Service().GetState(), 4);
    ASSERT_EQ(worker.ChangeState(5), 0) << ErrorCodeList();   // leaves the controller measuring
    EXPECT_EQ(worker.start->GetSubState(), 0u);
    EXPECT_EQ(sim.Service().GetState(), 4);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();
    EXPECT_EQ(worker.carry->GetSubState(), 2u);
    ASSERT_EQ(worker.ChangeState(6), 0) << ErrorCodeList();
    ASSERT_TRUE(StepUntil(worker, 6)) << ErrorCodeList();   // handle, stop, disarm, disable, Idle
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (worker.GetPyloConnection()->GetPyloState() != 0 && std::chrono::steady_clock::now() < until) {
        ASSERT_EQ(worker.GetPyloConnection()->HandleEvents(), 0);
    }
    ASSERT_EQ(worker.Go(), 0) << ErrorCodeList();   // substate 5 holds while the controller is Idle
    EXPECT_EQ(sim.Service().GetState(), 0);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionStop), 1u);
    EXPECT_EQ(Requests(vornsim::kQueueInputActionDisarm), 1u);
    ASSERT_EQ(worker.ChangeState(1), 0) << ErrorCodeList();
}

TEST_F(Worker, TheStoppingPartNeverStopsARunWithoutAHandle)
{
    // Entered with the controller Idle the stopping part takes no handle; a
    // run that another program starts meanwhile is not stopped through a
    // missing one.
    PartsWorker worker(Options(), 0);
    ZSynchronousPyloConnection* pylo = worker.GetPyloConnection();
    ASSERT_EQ(pylo->ConnectToPylo(kLoopback, kHostMask, nullptr, kNoNetwork, kHostMask), 0) << ErrorCodeList();
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (pylo->GetPyloState() != 0 && std::chrono::steady_clock::now() < until) ASSERT_EQ(pylo->HandleEvents(), 0);
    // The state's own steps, as its worker would run them once it is current.
    ASSERT_EQ(worker.stop->MoveOn(), 0) << ErrorCodeList();   // 0 -> 1
    ASSERT_EQ(worker.stop->MoveOn(), 0) << ErrorCodeList();   // 1: Idle, no handle
    ASSERT_EQ(worker.stop->GetSubState(), 2u);
    auto other = Other();
    auto run = StartRun(*other, 4);
    while (pylo->GetPyloState() != 4 && std::chrono::steady_clock::now() < until) ASSERT_EQ(pylo->HandleEvents(), 0);
    EXPECT_EQ(worker.stop->MoveOn(), ZWORKERSTATERUNNINGPART3_MOVEON_NOHANDLE);
    EXPECT_EQ(ErrorCodeList(), "170812");
    EXPECT_EQ(worker.stop->GetSubState(), 2u);
    EXPECT_EQ(sim.Service().GetState(), 4);
}

TEST(WorkerEvents, AFaultEventReachesTheStateWithTheControllersTreeBeneath)
{
    ZWorker::Options options;
    ManualClock clock;
    options.clock = clock.Clock();
    TestWorker worker(options, "", {});
    ZCoreDeviceFaultEvent fault;
    fault.SetErrorTree("1001\xA7" "First failure.\xA7" "2002\xA7" "Second failure.");
    GetThreadErrorHandler()->SetRootError(1, "earlier");
    worker.OnEventNotification(&fault);   // the not-connected state unpacks and dismisses it
    EXPECT_EQ(ErrorCodeList(), "1001:2002:170104");
    EXPECT_EQ(worker.GetCurrentState(), 0u);
    EXPECT_EQ(worker.notConnected->UnpackFaultEvent(nullptr), 0);
}

TEST(WorkerWait, AStateAlreadyAtItsTargetIsNotStepped)
{
    ZWorker::Options options;
    ManualClock clock;
    options.clock = clock.Clock();
    TestWorker worker(options, "", {});
    const auto before = clock.Clock().Now();
    EXPECT_EQ(worker.WaitForTargetState(), 0);
    // A step of the not-connected state would have tried to connect and paused.
    EXPECT_EQ(clock.Clock().Now(), before);
    EXPECT_EQ(worker.notConnected->GetSubState(), 0u);
}

TEST(WorkerTransitions, EveryRefusedChangeGivesTheIllegalTransitionError)
{
    // No service: a refusal sends nothing and leaves the state where it was.
    ZWorker::Options options;
    ManualClock clock;
    options.clock = clock.Clock();
    TestWorker worker(options, "", {{0, {0, 1, 2, 3}}});
    PartsWorker parts(options, 4);
    ZWorkerState* nc = worker.notConnected;
    ZWorkerState* idle = worker.idle;
    ZWorkerState* error = worker.error;
    ZWorkerState* running = worker.measuring;
    auto* part1 = static_cast<ZWorkerStateRunningPart1*>(nullptr);
    auto* part2 = static_cast<ZWorkerStateRunningPart2*>(nullptr);
    auto* part3 = static_cast<ZWorkerStateRunningPart3*>(nullptr);
    struct Case {
        const char* change;
        std::function<int()> call;
        int code;
    };
    const Case cases[] = {
        {"not connected to running", [&] { return running->AcceptTransitionFrom(nc); }, 170102},
        {"not connected to part 1", [&] { return nc->TransitionTo(part1); }, 170105},
        {"not connected to part 3", [&] { return nc->TransitionTo(part3); }, 170107},
        {"idle to part 2", [&] { return idle->TransitionTo(part2); }, 170106},
        {"idle to part 3", [&] { return idle->TransitionTo(part3); }, 170107},
        {"error to running", [&] { return running->AcceptTransitionFrom(error); }, 170204},
        {"error to part 1", [&] { return error->TransitionTo(part1); }, 170105},
        {"error to part 2", [&] { return error->TransitionTo(part2); }, 170106},
        {"error to part 3", [&] { return error->TransitionTo(part3); }, 170107},
        {"running to not connected", [&] { return nc->AcceptTransitionFrom(running); }, 170103},
        {"running to part 2", [&] { return running->TransitionTo(part2); }, 170106},
        {"running to part 3", [&] { return running->TransitionTo(part3); }, 170107},
        {"part 1 to running", [&] { return parts.start->TransitionTo(static_cast<ZWorkerStateRunning*>(nullptr)); }, 170102},
        {"part 1 to not connected", [&] { return nc->AcceptTransitionFrom(parts.start); }, 170103},
        {"part 1 to part 3", [&] { return parts.start->TransitionTo(part3); }, 170107},
        {"part 2 to idle", [&] { return idle->AcceptTransitionFrom(parts.carry); }, 170100},
        {"part 2 to running", [&] { return running->AcceptTransitionFrom(parts.carry); }, 170102},
        {"part 2 to part 1", [&] { return parts.carry->TransitionTo(part1); }, 170105},
        {"part 3 to not connected", [&] { return nc->AcceptTransitionFrom(parts.stop); }, 170103},
        {"part 3 to part 2", [&] { return parts.stop->TransitionTo(part2); }, 170106},
        {"not connected to part 3", [&] { return parts.stop->AcceptTransitionFrom(nc); }, 170107},
        {"idle to part 2 through the worker pair", [&] { return parts.carry->AcceptTransitionFrom(idle); }, 170106},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.change);
        GetThreadErrorHandler()->SetRootError(1, "earlier");
        EXPECT_EQ(refused.call(), refused.code);
        EXPECT_EQ(ErrorCodeList(), std::to_string(refused.code));   // a new tree
        for (ZWorkerState* state : {nc, idle, error, running, static_cast<ZWorkerState*>(parts.start),
                                    static_cast<ZWorkerState*>(parts.carry), static_cast<ZWorkerState*>(parts.stop)}) {
            EXPECT_EQ(state->GetSubState(), 0u);
        }
    }
    // Through the worker, a table that allows the change: 170000 over the refusal.
    EXPECT_EQ(worker.ChangeState(3), ZWORKER_CHANGESTATE);
    EXPECT_EQ(ErrorCodeList(), "170102:170000");
    EXPECT_EQ(worker.GetCurrentState(), 0u);
    // A change the table does not list, and a state without an entry.
    for (const auto& table : {ZWorker::TransitionTable{{0, {1, 2}}}, ZWorker::TransitionTable{}}) {
        TestWorker other(options, "", table);
        EXPECT_EQ(other.ChangeState(3), ZWORKER_CHANGESTATE_ILLEGALSTATECHANGE);
        EXPECT_EQ(ErrorCodeList(), "170003");
        EXPECT_EQ(other.GetCurrentState(), 0u);
    }
}

// A folder of its own under the system's temporary folder, removed afterwards.
struct TemporaryFolder {
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "worker_dumpXXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

void WriteFile(const std::filesystem::path& file, const std::string& text, std::chrono::hours age)
{
    std::ofstream(file) << text;
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
}

// The names of the folder's files that begin with "k_dump", sorted, joined by ";".
std::string DumpNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("k_dump", 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ";") + name;
    return joined;
}

TEST(WorkerDumpLogs, KeepsTenDumpsAndNeverTouchesAnotherProgramsLog)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    // Another program's log, older than every dump and first in name order:
    // only the worker's own dumps are deleted, never another program's ".log".
    WriteFile(folder.path / "a_camera.log", "theirs", std::chrono::hours(100));
    for (int number = 1; number <= 10; ++number) {
        char name[32];
        std::snprintf(name, sizeof name, "k_dump%02d.log", number);
        WriteFile(folder.path / name, "old", std::chrono::hours(20 - number));
    }
    ZWorker::Options options;
    ManualClock clock;
    options.clock = clock.Clock();
    options.programFolder = folder.path.string();
    TestWorker worker(options, "", {});
    ASSERT_EQ(worker.DumpLogs(), 0) << ErrorCodeList();   // no controller known: only our own log
    EXPECT_TRUE(std::filesystem::exists(folder.path / "a_camera.log"));
    // The oldest of the series went, and the new dump follows the newest.
    EXPECT_EQ(DumpNames(folder.path), "k_dump02.log;k_dump03.log;k_dump04.log;k_dump05.log;k_dump06.log;"
                                      "k_dump07.log;k_dump08.log;k_dump09.log;k_dump10.log;k_dump11.log");
}

// The numbers run round from 99 to 01 and the rotation follows them: no dump
// is numbered past 99, where the rotation would not count it and every later
// dump would fail.
// While it lives, the logger's binary dump writes a few bytes instead of the
// whole record ring, so that a hundred dumps take no time; the archive's
// writer comes back when it goes.
class SmallDumps {
public:
    SmallDumps()
    {
        ZLogger::RegisterBinaryDump(
            [](const ZLogger&, const std::string& fileName, const std::string&, const std::string&) {
                return WriteFileAtomically(fileName, "dump") == 0 ? 0 : 1;
            },
            [](std::map<int32_t, std::string>&, bool) {});
    }
    ~SmallDumps() { RegisterLoggerBinaryDump(); }
    SmallDumps(const SmallDumps&) = delete;
    SmallDumps& operator=(const SmallDumps&) = delete;
};

TEST(WorkerDumpLogs, RotatesThroughHundredDumpsInARow)
{
    TemporaryFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const SmallDumps smallDumps;
    // Left by an earlier version whose numbers ran out: ours, so it goes first.
    WriteFile(folder.path / "k_dump100.log", "stray", std::chrono::hours(1));
    ZWorker::Options options;
    ManualClock clock;
    options.clock = clock.Clock();
    options.programFolder = folder.path.string();
    TestWorker worker(options, "", {});
    for (int call = 1; call <= 100; ++call) {
        SCOPED_TRACE(call);
        ASSERT_EQ(worker.DumpLogs(), 0) << ErrorCodeList();
    }
    // Calls 1-99 wrote 01-99 and call 100 wrote 01 again; from call 10 on,
    // each removed the oldest one (the stray first).
    EXPECT_EQ(DumpNames(folder.path), "k_dump01.log;k_dump91.log;k_dump92.log;k_dump93.log;k_dump94.log;"
                                      "k_dump95.log;k_dump96.log;k_dump97.log;k_dump98.log;k_dump99.log");
}

}  // namespace
