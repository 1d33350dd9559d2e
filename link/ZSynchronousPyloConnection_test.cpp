#include "link/ZSynchronousPyloConnection.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "link/testsupport/FakePyloService.h"
#include "link/testsupport/SimulatedService.h"
#include "sim/ControllerServiceMessages.h"

namespace {

using namespace std::chrono_literals;
using linktest::kHostMask;
using linktest::kLoopback;
using linktest::kNoNetwork;
using vornsim::ControllerServiceFault;

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The waits' clock: real time, or, while fast-forwarding, every reading moves
// it past the whole wait, so that a five-second wait gives up at once. Its
// sleep never sleeps and is counted: a connected wait must sleep on the
// sockets, not on the clock.
struct WaitClock {
    ::Clock Clock()
    {
        ::Clock clock;
        clock.now = [this] {
            if (fastForward) offset += std::chrono::hours(1);
            return std::chrono::steady_clock::now() + offset;
        };
        clock.sleepMs = [this](uint32_t ms) {
            ++sleeps;
            offset += std::chrono::milliseconds(ms);
        };
        return clock;
    }
    bool fastForward = false;
    int sleeps = 0;
    std::chrono::steady_clock::duration offset{};
};

struct CycleCounter : ZCycleHandler {
    void OnCycle(uint32_t group, const std::vector<ZValue*>& values) override
    {
        groups.push_back(group);
        sizes.push_back(values.size());
    }
    std::vector<uint32_t> groups;
    std::vector<size_t> sizes;
};

struct Blocking : testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start());
        pylo = Make();
        ASSERT_EQ(pylo->ConnectToPylo(kLoopback, kHostMask, nullptr, kNoNetwork, kHostMask), 0) << ErrorCodeList();
    }

    std::unique_ptr<ZSynchronousPyloConnection> Make()
    {
        ZSynchronousPyloConnection::Options options;
        options.client = sim.ClientOptions();
        options.clock = clock.Clock();
        return std::make_unique<ZSynchronousPyloConnection>(2600, "Vorn", "3.1.0", 0, options);
    }

    // Initialises the service and hands out the run's handle.
    std::unique_ptr<ZMeasurementHandle> StartRun()
    {
        std::string document;
        EXPECT_EQ(pylo->Initialise(linktest::SimulatedService::Setup(), document), 0) << ErrorCodeList();
        // The grant precedes the initialise result.
        std::unique_ptr<ZMeasurementHandle> handle;
        EXPECT_EQ(pylo->CreateMeasurementHandle(handle), 0) << ErrorCodeList();
        return handle;
    }

    linktest::SimulatedService sim;
    WaitClock clock;
    std::unique_ptr<ZSynchronousPyloConnection> pylo;
};

TEST_F(Blocking, ALateAnswerNeverCompletesTheNextCall)
{
    // Resume is answered only after its wait has given up.
    sim.Service().Script({ControllerServiceFault::LateAnswer, vornsim::kQueueGlobalActionResume, 300ms});
    clock.fastForward = true;
    EXPECT_EQ(pylo->Resume(), ZSYNCHRONOUSPYLOCONNECTION_RESUME);
    EXPECT_EQ(ErrorCodeList(), "135223:135212");   // the time-out starts the tree
    // Disable fails; the late success of Resume is not taken for its answer.
    clock.fastForward = false;
    sim.Service().Script({ControllerServiceFault::FailAnswer, vornsim::kQueueGlobalActionDisable});
    EXPECT_EQ(pylo->Disable(), ZSYNCHRONOUSPYLOCONNECTION_DISABLE);
    const std::string tree = ErrorCodeList();
    EXPECT_EQ(tree.substr(0, 6), "990001") << tree;
    EXPECT_TRUE(EndsWith(tree, ":135221:135213")) << tree;
    // And the call after it gets its own answer.
    EXPECT_EQ(pylo->Shutdown(), 0) << ErrorCodeList();
}

TEST_F(Blocking, ALateAnswerEndsTheWaitOnArrival)
{
    // The wait sleeps on the sockets, never on the clock between passes, so
    // the late answer wakes it and the clock never sleeps.
    sim.Service().Script({ControllerServiceFault::LateAnswer, vornsim::kQueueGlobalActionResume, 100ms});
    EXPECT_EQ(pylo->Resume(), 0) << ErrorCodeList();
    EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(Blocking, MeasuresThroughAMeasurementHandle)
{
    std::string description;
    ASSERT_EQ(pylo->Describe(description), 0) << ErrorCodeList();
    EXPECT_NE(description.find("Z-Network driver"), std::string::npos);
    std::unique_ptr<ZMeasurementHandle> run = StartRun();
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->IsValid());
    CycleCounter cycles;
    ASSERT_EQ(run->RegisterCycleHandler(0, &cycles), 0);
    ASSERT_EQ(run->RegisterCycleHandler(1, &cycles), 0);
    ASSERT_EQ(run->SubscribeToOutputChannelGroup(0), 0) << ErrorCodeList();
    ASSERT_EQ(run->SubscribeToOutputChannelGroup(1), 0) << ErrorCodeList();
    ASSERT_EQ(run->InputArm(), 0) << ErrorCodeList();
    ASSERT_EQ(run->InputStart(), 0) << ErrorCodeList();
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (cycles.groups.size() < 4 && std::chrono::steady_clock::now() < until) ASSERT_EQ(pylo->HandleEvents(), 0);
    ASSERT_GE(cycles.groups.size(), 4u);
    // Each cycle holds one sample of each group: the pose, then four values.
    EXPECT_EQ(cycles.groups[0], 0u);
    EXPECT_EQ(cycles.sizes[0], 1u);
    EXPECT_EQ(cycles.groups[1], 1u);
    EXPECT_EQ(cycles.sizes[1], 4u);
    ASSERT_EQ(run->InputStop(), 0) << ErrorCodeList();
    ASSERT_EQ(run->InputDisarm(), 0) << ErrorCodeList();
    ASSERT_EQ(pylo->Disable(), 0) << ErrorCodeList();
    EXPECT_FALSE(run->IsValid());   // revoked
    ASSERT_EQ(run->UnregisterCycleHandler(0, &cycles), 0);
    ASSERT_EQ(run->UnregisterCycleHandler(1, &cycles), 0);
}

TEST_F(Blocking, JoinsTheRunningMeasurementWithItsHandle)
{
    std::unique_ptr<ZMeasurementHandle> run = StartRun();
    ASSERT_NE(run, nullptr);
    std::unique_ptr<ZSynchronousPyloConnection> other = Make();
    ASSERT_EQ(other->ConnectToPylo(kLoopback, kHostMask, nullptr, kNoNetwork, kHostMask), 0) << ErrorCodeList();
    std::unique_ptr<ZMeasurementHandle> handle;
    std::string document;
    ASSERT_EQ(other->JoinCurrentMeasurementRun(handle, document), 0) << ErrorCodeList();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetHandle(), run->GetHandle());
    EXPECT_TRUE(handle->IsValid());
    // Joined twice is refused without a request.
    std::unique_ptr<ZMeasurementHandle> again;
    EXPECT_EQ(other->JoinCurrentMeasurementRun(again, document), ZSYNCHRONOUSPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(ErrorCodeList(), "134932:135215");
}

TEST_F(Blocking, RefusesAHandleWithoutARun)
{
    std::unique_ptr<ZMeasurementHandle> handle;
    EXPECT_EQ(pylo->CreateMeasurementHandle(handle), ZSYNCHRONOUSPYLOCONNECTION_CREATEMEASUREMENTHANDLE);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(ErrorCodeList(), "134934:135217");
}

TEST_F(Blocking, InitialiseOfAnUnreadableSetupFailsWithTheServicesTree)
{
    // The service refuses a set-up it cannot read, with an empty document,
    // which leaves the caller's text alone.
    std::string document = "unchanged";
    EXPECT_EQ(pylo->Initialise("<not a set-up", document), ZSYNCHRONOUSPYLOCONNECTION_INITIALISE);
    EXPECT_TRUE(EndsWith(ErrorCodeList(), ":135222:135211")) << ErrorCodeList();
    EXPECT_EQ(ErrorCodeList().substr(0, 6), "990003") << ErrorCodeList();
    EXPECT_EQ(document, "unchanged");
}

struct StateChanges : ZStateChangeHandler {
    void OnStateChange(uint32_t state) override
    {
        states.push_back(state);
        if (onChange) std::exchange(onChange, nullptr)();
    }
    std::vector<uint32_t> states;
    std::function<void()> onChange;   // runs once
};

struct HeardResults : ZResultCallbackHandler {
    void OnResult(uint32_t code) override { codes.push_back(code); }
    std::vector<uint32_t> codes;
};

bool PumpUntil(ZSynchronousPyloConnection& pylo, const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until || pylo.HandleEvents() != 0) return false;
    }
    return true;
}

TEST(ZSynchronousPyloConnection, AWaitThatGivesUpAbandonsItsOwnRequestAfterANestedCall)
{
    linktest::FakePyloService service;
    WaitClock clock;
    ZSynchronousPyloConnection::Options options;
    options.client = service.ClientOptions();
    options.clock = clock.Clock();
    ZSynchronousPyloConnection pylo(2600, "Vorn", "3.1.0", 0, options);
    ASSERT_EQ(pylo.ConnectToPylo(kLoopback, kHostMask, nullptr, kNoNetwork, kHostMask), 0) << ErrorCodeList();
    StateChanges changes;
    ASSERT_EQ(pylo.RegisterStateChangeHandler(&changes), 0);
    ASSERT_TRUE(PumpUntil(pylo, [&] { return !changes.states.empty(); }));   // the subscription's

    // The service stops answering. A state change waits ahead of the
    // acknowledgement of Resume; its handler makes a blocking call of its own,
    // and from then on every wait gives up at once.
    linktest::FakePyloService::Script silent;
    silent.answerRequests = false;
    service.SetScript(silent);
    changes.onChange = [&] {
        clock.fastForward = true;
        std::string document;
        EXPECT_EQ(pylo.Describe(document), ZSYNCHRONOUSPYLOCONNECTION_DESCRIBE);
    };
    service.SendOnCommand(1371, 0, std::string("\x02\x00", 2));
    ASSERT_TRUE(pylo.GetConnection().GetConnectionClient().GetCommandConnection()->WaitReadable(5000));
    EXPECT_EQ(pylo.Resume(), ZSYNCHRONOUSPYLOCONNECTION_RESUME);
    EXPECT_EQ(ErrorCodeList(), "135223:135212");
    EXPECT_EQ(changes.states.size(), 2u);

    // Resume abandoned its own request, not the nested one: the answer to the
    // next request passes over it and is not refused as unexpected.
    clock.fastForward = false;
    service.SetScript(linktest::FakePyloService::Script());
    HeardResults results;
    ASSERT_EQ(pylo.GetConnection().QueueDisable(&results), 0) << ErrorCodeList();
    ASSERT_TRUE(PumpUntil(pylo, [&] { return !results.codes.empty(); })) << ErrorCodeList();
    EXPECT_EQ(results.codes, std::vector<uint32_t>{0});
}

}  // namespace
