/*
 * Drives the state machine with a hand-moved clock and a scripted service, and checks the order of
 * the service calls, the states and the callback count. Each test builds a MachineUnderTest,
 * queues results in the service's scripts, moves time with GoAfter and then reads the recorded
 * calls. Both periods are 3107 ms, so the steps of 3107, 1 and 3108 ms probe either side of the
 * limit.
 */
#include "net/ZZNetworkStateMachine.h"

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ManualClock.h"
#include "net/ZNetworkConnection.h"

namespace {

using namespace std::chrono_literals;
constexpr uint32_t kPeriodMs = 3107;
// Resets and tests fail with this code and event passes with the next one, so an error list shows
// which kind of call failed.
constexpr int kOpenFailed = 93401;
constexpr int kPassFailed = 93402;

// A service whose answers the test scripts; it records the calls.
class ScriptedConnection : public ZNetworkConnection {
public:
    int Initialise(const std::string& name) override
    {
        calls.push_back("Initialise " + name);
        return 0;
    }
    // Not recorded, so a call of it would go unnoticed in the expected lists.
    int OpenSockets() override { return 0; }
    void CloseSockets() override { calls.push_back("Close"); }
    int TestNetworkConnection() override
    {
        calls.push_back("Test");
        return Next(testResults, kOpenFailed);
    }
    bool IsConnectionBroken() override { return broken; }
    int HandleConnectionReset(uint32_t delayMs) override
    {
        calls.push_back("Reset " + std::to_string(delayMs));
        return Next(resetResults, kOpenFailed);
    }
    int ReactToAllPendingEvents() override
    {
        calls.push_back("React");
        return Next(reactResults, kPassFailed);
    }

    // true: the call fails with the code as a new root error.
    std::deque<bool> resetResults;
    std::deque<bool> testResults;
    std::deque<bool> reactResults;
    bool broken = false;
    std::vector<std::string> calls;

private:
    // Takes one answer from the front of the script. An empty script means success: with {true,
    // true, false} the third call succeeds, and so does each later one.
    static int Next(std::deque<bool>& script, int code)
    {
        const bool fail = !script.empty() && script.front();
        if (!script.empty()) script.pop_front();
        if (!fail) return 0;
        // The machine reads the code from the thread's error tree and not from the return value,
        // so the tree has to hold it.
        GetThreadErrorHandler()->SetRootError(code, "scripted");
        return code;
    }
};

// A started machine with its clock, service and callback counter. The callback captures this, so
// the object must stay where it was built. Members are destroyed in reverse order, so the machine,
// whose destructor closes the service's sockets, goes before the clock.
struct MachineUnderTest {
    MachineUnderTest()
    {
        auto owned = std::make_unique<ScriptedConnection>();
        // Taken before the move below, which leaves owned empty.
        connection = owned.get();
        machine = std::make_unique<ZZNetworkStateMachine>("VORN", std::move(owned), kPeriodMs, kPeriodMs,
                                                          [this] { ++callbacks; }, clock.Clock());
        machine->Start();
    }

    // Advances the clock by the step, then goes once.
    int GoAfter(std::chrono::milliseconds step)
    {
        clock.Advance(step);
        return machine->Go();
    }

    ManualClock clock;
    ScriptedConnection* connection = nullptr;   // owned by the machine
    std::unique_ptr<ZZNetworkStateMachine> machine;
    int callbacks = 0;
};

using Machine = ZZNetworkStateMachine;

TEST(ZZNetworkStateMachine, OpensAfterTheConnectPeriodAndRetriesEveryPeriodAfterAFailure)
{
    MachineUnderTest m;
    m.connection->resetResults = {true, true, false};
    // Exactly 3107 ms since construction, which has not passed the period, so not even Initialise
    // runs.
    EXPECT_EQ(m.GoAfter(std::chrono::milliseconds(kPeriodMs)), 0);
    EXPECT_TRUE(m.connection->calls.empty());   // not more than the period yet

    // The port is taken: reported, not returned, and tried again a period later.
    EXPECT_EQ(m.GoAfter(1ms), 0);
    EXPECT_EQ(m.connection->calls, (std::vector<std::string>{"Initialise VORN", "Reset 0"}));
    EXPECT_EQ(m.machine->GetState(), Machine::ZNETWORKSTATEMACHINESTATE_CONNECTING);
    // The first 93401 differs from the stored 0, so the callback runs.
    EXPECT_EQ(m.callbacks, 1);
    // The attempt at 3108 ms restarted the period, so at 6215 ms just 3107 ms have gone by and the
    // call list does not grow.
    EXPECT_EQ(m.GoAfter(std::chrono::milliseconds(kPeriodMs)), 0);
    EXPECT_EQ(m.connection->calls.size(), 2u);
    EXPECT_EQ(m.GoAfter(1ms), 0);
    // One new call and not two: the second attempt skips Initialise.
    EXPECT_EQ(m.connection->calls.size(), 3u);
    EXPECT_EQ(m.callbacks, 1);   // the same cause is told once

    EXPECT_EQ(m.GoAfter(std::chrono::milliseconds(kPeriodMs + 1)), 0);
    EXPECT_EQ(m.connection->calls.back(), "Reset 0");   // straight to the reset: initialised once
    EXPECT_EQ(m.machine->GetState(), Machine::ZNETWORKSTATEMACHINESTATE_RUNNING);
}

TEST(ZZNetworkStateMachine, FailedPassIsReturnedUnlessTheSocketBroke)
{
    struct Case {
        const char* name;
        bool broken;
        int result;
        Machine::State after;
    };
    // The same failing pass twice; just the answer of IsConnectionBroken differs.
    for (const Case& c : {Case{"SocketStands", false, ZZNETWORKSTATEMACHINE_GO, Machine::ZNETWORKSTATEMACHINESTATE_RUNNING},
                          Case{"SocketBroke", true, 0, Machine::ZNETWORKSTATEMACHINESTATE_CONNECTING}}) {
        SCOPED_TRACE(c.name);
        MachineUnderTest m;
        // With empty scripts the service opens at the first attempt.
        ASSERT_EQ(m.GoAfter(std::chrono::milliseconds(kPeriodMs + 1)), 0);
        ASSERT_EQ(m.machine->GetState(), Machine::ZNETWORKSTATEMACHINESTATE_RUNNING);
        m.connection->reactResults = {true};
        m.connection->broken = c.broken;
        // The clock stands still since the opening, so no network test is due and the result comes
        // from the event pass alone.
        EXPECT_EQ(m.machine->Go(), c.result);
        EXPECT_EQ(m.machine->GetState(), c.after);
        if (c.result != 0) {
            // Root cause first, then the code that the machine added above it.
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "93402:115700");
        }
    }
}

TEST(ZZNetworkStateMachine, ReopensEveryTestPeriodAndReconnectsWhenThatFails)
{
    MachineUnderTest m;
    ASSERT_EQ(m.GoAfter(std::chrono::milliseconds(kPeriodMs + 1)), 0);
    m.connection->calls.clear();
    m.connection->testResults = {false, true};
    // The test period counts from the opening at 3108 ms, so 3107 ms later the step handles events
    // and does not test yet.
    EXPECT_EQ(m.GoAfter(std::chrono::milliseconds(kPeriodMs)), 0);
    EXPECT_EQ(m.connection->calls, (std::vector<std::string>{"React"}));
    EXPECT_EQ(m.GoAfter(1ms), 0);
    EXPECT_EQ(m.connection->calls, (std::vector<std::string>{"React", "React", "Test"}));
    // The successful test restarted the period; 3108 ms later the second scripted answer makes the
    // test fail. Go still returns 0 because the machine goes back to connecting.
    EXPECT_EQ(m.GoAfter(std::chrono::milliseconds(kPeriodMs + 1)), 0);
    EXPECT_EQ(m.connection->calls.back(), "Test");
    EXPECT_EQ(m.machine->GetState(), Machine::ZNETWORKSTATEMACHINESTATE_CONNECTING);

    // Stop closes the sockets from CONNECTING as well, not just from RUNNING.
    m.machine->Stop();
    EXPECT_EQ(m.connection->calls.back(), "Close");
    EXPECT_EQ(m.machine->GetState(), Machine::ZNETWORKSTATEMACHINESTATE_IDLE);
}

}  // namespace
