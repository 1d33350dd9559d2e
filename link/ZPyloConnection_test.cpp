/*
 * Tests the asynchronous connection in two ways: with a connection that never connects, where the
 * test itself calls the delivery methods, and against a simulated service on loopback, where a
 * pump loop runs HandleEvents() until an answer is in. Handlers write into a journal or into lists
 * of codes, and the tests compare those records with the calls they expect. Error reports are read
 * from the thread's error tree, often set to a known root first. A registration counts for
 * deliveries only after a HandleEvents() pass, so a test that expects a delivery runs one in
 * between.
 */
#include "link/ZPyloConnection.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "archive/ZValue.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ThreadErrors.h"
#include "link/testsupport/SimulatedService.h"
#include "sim/ControllerServiceMessages.h"

namespace {

using namespace std::chrono_literals;
using linktest::kHostMask;
using linktest::kLoopback;
using linktest::kNoNetwork;
using vornsim::ControllerServiceFault;

// Puts a known root, code 1, into the thread's error tree. A later list of "1" then proves that
// nothing was reported since, and a list without the 1 proves that a new tree was started.
void ClearTree()
{
    GetThreadErrorHandler()->SetRootError(1, "before");
}

// Takes both kinds of answer. Either kind adds one entry to codes, so a test can wait on codes
// without knowing whether its request is answered with a document.
struct Results : ZResultCallbackHandler, ZResultDocumentCallbackHandler {
    void OnResult(uint32_t errorCode) override { codes.push_back(errorCode); }
    void OnResultDocument(uint32_t errorCode, const std::string& document) override
    {
        codes.push_back(errorCode);
        documents.push_back(document);
    }
    std::vector<uint32_t> codes;
    std::vector<std::string> documents;
};

// Records into a shared journal, so that the call order of several handlers shows.
struct Recorder : ZStateChangeHandler, ZCycleHandler, ZFeedbackMessageHandler {
    // The journal is borrowed and may be shared; it has to outlive the recorder. Inside the
    // parentheses both names mean the parameters, not the members.
    Recorder(std::vector<std::string>* journal, std::string name) : journal(journal), name(std::move(name)) {}
    void OnStateChange(uint32_t state) override
    {
        journal->push_back(name + ":" + std::to_string(state));
        // Runs after the entry is written, so the journal shows the call even when the hook
        // changes the registrations.
        if (onCall) onCall();
    }
    void OnCycle(uint32_t group, const std::vector<ZValue*>& values) override
    {
        // Writes the group and the number of values: group 0 with no values gives "a:cycle0/0".
        // The run's handle is not passed to handlers, so it cannot show here.
        journal->push_back(name + ":cycle" + std::to_string(group) + "/" + std::to_string(values.size()));
    }
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override
    {
        journal->push_back(name + ":feedback" + std::to_string(channel) + "/" + message);
    }
    std::vector<std::string>* journal;
    std::string name;
    // Empty unless a test sets it; lets a test act on the connection from inside a state delivery.
    std::function<void()> onCall;
};

// A connection that never connects: the registries and the answer matching
// are driven through the deliveries the connection client would call.
struct Unconnected : testing::Test {
    ZPyloConnection connection{2600, "Vorn", "3.1.0", 0, 0};
    std::vector<std::string> journal;
};

// The duplicate check has to cover both places a handler can be in: waiting for the next
// HandleEvents() pass, and merged into the list that deliveries walk.
TEST_F(Unconnected, RefusesADuplicateHandlerMergedOrNot)
{
    Recorder a(&journal, "a");
    ASSERT_EQ(connection.RegisterStateChangeHandler(&a), 0);
    // No pass has run yet, so the first registration is still waiting; it counts as a duplicate
    // all the same.
    EXPECT_EQ(connection.RegisterStateChangeHandler(&a), ZPYLOCONNECTION_REGISTERSTATECHANGEHANDLER_ALREADYREGISTERED);
    ASSERT_EQ(connection.HandleEvents(), 0);
    // The same refusal after the pass has merged the handler.
    EXPECT_EQ(connection.RegisterStateChangeHandler(&a), ZPYLOCONNECTION_REGISTERSTATECHANGEHANDLER_ALREADYREGISTERED);
    ASSERT_EQ(connection.RegisterCycleHandler(3, 0, &a), 0);
    ClearTree();
    EXPECT_EQ(connection.RegisterCycleHandler(3, 0, &a), ZPYLOCONNECTION_REGISTERCYCLEHANDLER_ALREADYREGISTERED);
    // The refusal is a root error: the list reads "134910" and not "1:134910", so the earlier tree
    // is gone.
    EXPECT_EQ(ErrorCodeList(), "134910");   // a new tree
    ASSERT_EQ(connection.RegisterFeedbackMessageHandler(3, 0, &a), 0);
    EXPECT_EQ(connection.RegisterFeedbackMessageHandler(3, 0, &a),
              ZPYLOCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER_ALREADYREGISTERED);
    // Unregistered, it can come back at once; unknown handlers are no error.
    EXPECT_EQ(connection.UnregisterStateChangeHandler(&a), 0);
    // No HandleEvents() lies between, so the removal has to free the handler for the duplicate
    // check at once.
    EXPECT_EQ(connection.RegisterStateChangeHandler(&a), 0);
    Recorder stranger(&journal, "s");
    ClearTree();
    EXPECT_EQ(connection.UnregisterStateChangeHandler(&stranger), 0);
    EXPECT_EQ(connection.UnregisterCycleHandler(9, 9, &stranger), 0);
    // Still the root set above: taking out a handler that was never registered returns 0 and
    // reports nothing.
    EXPECT_EQ(ErrorCodeList(), "1");
}

// Six deliveries are made and two may reach the handler; the other four come too early or differ
// in handle, group or channel, and still return 0.
TEST_F(Unconnected, DeliversOnlyMergedHandlersOfTheirKey)
{
    Recorder a(&journal, "a");
    ASSERT_EQ(connection.RegisterCycleHandler(3, 0, &a), 0);
    ASSERT_EQ(connection.RegisterFeedbackMessageHandler(3, 1, &a), 0);
    const std::vector<std::unique_ptr<ZValue>> none;
    EXPECT_EQ(connection.OnCycle(3, 0, none), 0);   // not merged yet
    ASSERT_EQ(connection.HandleEvents(), 0);
    EXPECT_EQ(connection.OnCycle(3, 0, none), 0);
    // Right handle, wrong group; the next line has the right group and the wrong handle.
    EXPECT_EQ(connection.OnCycle(3, 1, none), 0);
    EXPECT_EQ(connection.OnCycle(4, 0, none), 0);
    EXPECT_EQ(connection.OnFeedbackMessage(3, 1, "Button1Pressed"), 0);
    EXPECT_EQ(connection.OnFeedbackMessage(3, 0, "elsewhere"), 0);
    // Compares the whole journal, so a delivery that reached the handler wrongly would show as an
    // extra entry.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:cycle0/0", "a:feedback1/Button1Pressed"}));
}

// A handler that delivers another cycle before it looks at its own values
// (as a state that stops and restarts within a cycle may): each delivery
// hands its handlers its own values, from the first cycle on and again later.
TEST_F(Unconnected, ACycleDeliveredInsideAnotherKeepsItsOwnValues)
{
    struct Nesting : ZCycleHandler {
        void OnCycle(uint32_t group, const std::vector<ZValue*>& values) override
        {
            // Only group 0 delivers again, so the nested delivery of group 1 ends the recursion.
            if (group == 0 && inner != nullptr) {
                EXPECT_EQ(connection->OnCycle(3, 1, *inner), 0);
            }
            // Looks at values only after the nested delivery has returned. If both deliveries
            // shared one list, the outer one would now see the inner values, 3 entries from stamp
            // 21, in place of its own single 7.
            seen.push_back(std::to_string(group) + ":" + std::to_string(values.size()) + ":" +
                           std::to_string(values.empty() ? -1 : values.front()->GetTimestamp()));
        }
        ZPyloConnection* connection = nullptr;
        const std::vector<std::unique_ptr<ZValue>>* inner = nullptr;
        std::vector<std::string> seen;
    };
    // Builds one value per stamp, with status 0, so that the stamp tells which list a value came
    // from.
    const auto valuesStamped = [](std::initializer_list<int32_t> stamps) {
        std::vector<std::unique_ptr<ZValue>> values;
        for (const int32_t stamp : stamps) {
            values.push_back(std::make_unique<ZValue3D>());
            values.back()->SetStatusAndTimestamp({0, stamp});
        }
        return values;
    };
    const std::vector<std::unique_ptr<ZValue>> outer = valuesStamped({7});
    // Differs from the outer list in length and in stamps, so a mix-up shows in either number.
    const std::vector<std::unique_ptr<ZValue>> inner = valuesStamped({21, 22, 23});
    Nesting handler;
    handler.connection = &connection;
    handler.inner = &inner;
    ASSERT_EQ(connection.RegisterCycleHandler(3, 0, &handler), 0);
    ASSERT_EQ(connection.RegisterCycleHandler(3, 1, &handler), 0);
    ASSERT_EQ(connection.HandleEvents(), 0);
    for (int round = 0; round < 2; ++round) EXPECT_EQ(connection.OnCycle(3, 0, outer), 0);
    // The inner entry comes first in each round, because the outer one is written after the nested
    // call returns. The second round repeats the check with whatever the connection kept from the
    // first.
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"1:3:21", "0:1:7", "1:3:21", "0:1:7"}));
}

// Handlers are removed and added while the connection is walking its list of them: the removed
// ones must not be called any more, and the added one must wait for the next pass.
TEST_F(Unconnected, ChangesDuringADeliveryKeepTheWalkSound)
{
    // Held by pointer, so the addresses given to the connection stay the same when the vector
    // grows.
    std::vector<std::unique_ptr<Recorder>> recorders;
    for (const char* name : {"r0", "r1", "r2"}) {
        recorders.push_back(std::make_unique<Recorder>(&journal, name));
        ASSERT_EQ(connection.RegisterStateChangeHandler(recorders.back().get()), 0);
    }
    ASSERT_EQ(connection.HandleEvents(), 0);
    Recorder late(&journal, "late");
    // Whichever is called first unregisters the other two and registers a new one.
    bool first = true;
    for (auto& recorder : recorders) {
        Recorder* self = recorder.get();
        // self is captured by value because it ends with each turn of the loop; the rest is
        // captured by reference and outlives the deliveries below.
        recorder->onCall = [&, self] {
            // Only the first call changes anything; later deliveries to the survivor just write
            // their entry.
            if (!first) return;
            first = false;
            for (auto& other : recorders) {
                if (other.get() != self) {
                    EXPECT_EQ(connection.UnregisterStateChangeHandler(other.get()), 0);
                }
            }
            EXPECT_EQ(connection.RegisterStateChangeHandler(&late), 0);
        };
    }
    EXPECT_EQ(connection.OnCoreStateChange(4), 0);
    // One entry whichever recorder came first, as the test does not fix the order: the two others
    // were unregistered before their turn, and the new one is not merged.
    EXPECT_EQ(journal.size(), 1u) << testing::PrintToString(journal);
    journal.clear();
    EXPECT_EQ(connection.OnCoreStateChange(5), 0);   // not merged before the next pass
    EXPECT_EQ(journal.size(), 1u);
    journal.clear();
    ASSERT_EQ(connection.HandleEvents(), 0);
    EXPECT_EQ(connection.OnCoreStateChange(6), 0);
    // The survivor and the newly merged handler. Their order is left open, so the next line
    // searches for the entry instead of comparing the journal.
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "late:6"), journal.end());
}

// An answer that no request waits for is reported but returns 0, and a request that cannot be sent
// uses up a number without leaving an entry behind.
TEST_F(Unconnected, RefusesStrayAnswersAndNumbersRequestsEvenWhenSendingFails)
{
    ClearTree();
    EXPECT_EQ(connection.OnResult(0, 0), 0);
    EXPECT_EQ(ErrorCodeList(), "134927");
    EXPECT_EQ(connection.OnResultDocument(0, 0, "<x/>"), 0);
    EXPECT_EQ(ErrorCodeList(), "134929");
    Results results;
    EXPECT_EQ(connection.QueueResume(&results), ZPYLOCONNECTION_QUEUERESUME);
    EXPECT_EQ(ErrorCodeList(), "134422:134916");   // not connected, then ours
    // The first request had number 0 although its sending failed; the next one gets 1, so a failed
    // number is not used again.
    EXPECT_EQ(connection.GetLastRequestId(), 0);
    EXPECT_EQ(connection.QueueDescribe(&results), ZPYLOCONNECTION_QUEUEDESCRIBE);
    EXPECT_EQ(connection.GetLastRequestId(), 1);
    // Nothing stayed queued for the failed sends.
    ClearTree();
    // Answers number 0, which the failed resume had taken. An entry left over from it would pass
    // this answer to results instead of refusing it.
    EXPECT_EQ(connection.OnResult(0, 0), 0);
    EXPECT_EQ(ErrorCodeList(), "134927");
    EXPECT_TRUE(results.codes.empty());
}

// The connection holds one run at a time, and a handle asks it on every check, so grants and
// revocations show in handles made earlier.
TEST_F(Unconnected, MeasurementHandleFollowsGrantsAndRevocations)
{
    std::unique_ptr<ZPyloMeasurementHandle> owned;
    // No grant so far: the call fails with its own code and makes no handle.
    EXPECT_EQ(connection.CreateMeasurementHandle(owned), ZPYLOCONNECTION_CREATEMEASUREMENTHANDLE_NOMEASUREMENT);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(connection.OnGrantMeasurementHandle(3), 0);
    EXPECT_EQ(connection.OnGrantMeasurementHandle(7), 0);   // replaces the first
    ASSERT_EQ(connection.CreateMeasurementHandle(owned), 0);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->GetHandle(), 7);
    EXPECT_TRUE(owned->IsValid());
    // Revoking a number that has been replaced leaves the current run, 7, alone.
    EXPECT_EQ(connection.OnRevokeMeasurementHandle(3), 0);   // not the current one
    EXPECT_TRUE(owned->IsValid());
    std::unique_ptr<ZPyloMeasurementHandle> second;
    Results results;
    // With a grant already held there is nothing to join; the refusal leaves the pointer null.
    EXPECT_EQ(connection.JoinCurrentMeasurementRun(second, &results),
              ZPYLOCONNECTION_JOINCURRENTMEASUREMENTRUN_ALREADYJOINED);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(connection.OnRevokeMeasurementHandle(7), 0);
    // The same object as before: its number is still 7, but the connection no longer has that run.
    EXPECT_FALSE(owned->IsValid());
    // A revoked handle still forwards: the client refuses, not the handle.
    EXPECT_EQ(owned->QueueInputArm(nullptr), ZPYLOCONNECTION_QUEUEINPUTARM);
}

// Against the simulated service on loopback.
struct Connected : testing::Test {
    // A new service and a new connection for each test. The ASSERTs end the set-up at the first
    // failure, so no connection is tried against a service that did not start.
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start());
        connection = std::make_unique<ZPyloConnection>(2600, "Vorn", "3.1.0", 0, sim.ClientOptions());
        std::string found;
        ASSERT_EQ(connection->ConnectToPylo(kLoopback, kHostMask, &found, kNoNetwork, kHostMask), 0) << ErrorCodeList();
    }

    // Runs event passes until done() holds. It is asked first, so a condition met while a request
    // was being queued needs no pass; false means the deadline passed or a pass failed.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + linktest::kGenerousDeadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until || connection->HandleEvents() != 0) return false;
            std::this_thread::yield();
        }
        return true;
    }

    // Declared before the connection and so destroyed after it: the connection is taken down while
    // the service object still exists.
    linktest::SimulatedService sim;
    std::unique_ptr<ZPyloConnection> connection;
    std::vector<std::string> journal;
};

TEST_F(Connected, AcceptsAnAnswerThatOvertakesItsAcknowledgement)
{
    // Makes the service send the answer to this one request ahead of its acknowledgement, so it
    // comes in while the connection has not yet seen the request confirmed.
    sim.Service().Script({ControllerServiceFault::EarlyAnswer, vornsim::kQueueGlobalActionResume});
    Results results;
    ClearTree();
    ASSERT_EQ(connection->QueueResume(&results), 0) << ErrorCodeList();
    ASSERT_TRUE(PumpUntil([&] { return !results.codes.empty(); }));
    EXPECT_EQ(results.codes, std::vector<uint32_t>{0});
    EXPECT_EQ(ErrorCodeList(), "1");   // no refusal of an unexpected answer
    // And the next request is matched as usual.
    ASSERT_EQ(connection->QueueShutdown(&results), 0);
    // Two codes in all: the early one of the resume and the one of the shutdown.
    ASSERT_TRUE(PumpUntil([&] { return results.codes.size() == 2; }));
}

TEST_F(Connected, MatchesAnswersInOrderAndPassesOverAbandonedRequests)
{
    // Holds the answer to the resume back for 300 ms, so that the second request is queued and the
    // first abandoned before it comes.
    sim.Service().Script({ControllerServiceFault::LateAnswer, vornsim::kQueueGlobalActionResume, 300ms});
    Results first;
    Results second;
    ASSERT_EQ(connection->QueueResume(&first), 0);
    // Has to be read before the next request is queued, which moves the last id on.
    const uint16_t abandoned = connection->GetLastRequestId();
    ASSERT_EQ(connection->QueueDisable(&second), 0);
    connection->AbandonRequest(abandoned);
    ASSERT_TRUE(PumpUntil([&] { return !second.codes.empty(); }));
    EXPECT_TRUE(first.codes.empty());   // its late answer was dropped
    // The second request gets its own answer, not that of the abandoned one before it.
    EXPECT_EQ(second.codes, std::vector<uint32_t>{0});
}

// The handle is made without a number, and the grants are then delivered by hand.
TEST_F(Connected, JoinTakesTheHandleOfAGrantThatCameAfterTheAcknowledgement)
{
    std::unique_ptr<ZPyloMeasurementHandle> handle;
    Results results;
    // No run yet: the service acknowledges and refuses, and grants nothing.
    ASSERT_EQ(connection->JoinCurrentMeasurementRun(handle, &results), 0) << ErrorCodeList();
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(handle->IsValid());
    EXPECT_EQ(handle->GetHandle(), 0xFFFF);
    // The grant arrives later.
    EXPECT_EQ(connection->OnGrantMeasurementHandle(42), 0);
    // This read fixes the number: the handle takes 42 and stops waiting, so the grant of 43
    // further down is not looked at.
    EXPECT_EQ(handle->GetHandle(), 42);
    EXPECT_TRUE(handle->IsValid());
    EXPECT_EQ(connection->OnRevokeMeasurementHandle(42), 0);
    EXPECT_EQ(connection->OnGrantMeasurementHandle(43), 0);   // a later run is not taken over
    EXPECT_EQ(handle->GetHandle(), 42);
    EXPECT_FALSE(handle->IsValid());
}

// Two connections are needed, since one that already holds the grant is refused a join.
TEST_F(Connected, JoinsARunningMeasurementWithTheGrantedHandle)
{
    Results results;
    ASSERT_EQ(connection->QueueInitialise(linktest::SimulatedService::Setup(), &results), 0) << ErrorCodeList();
    // The answer and the grant are separate messages, so both are waited for;
    // GetMeasurementHandle() is negative as long as there is no grant.
    ASSERT_TRUE(PumpUntil([&] { return !results.codes.empty() && connection->GetMeasurementHandle() >= 0; }));
    ASSERT_EQ(results.codes[0], 0u) << ErrorCodeList();
    ZPyloConnection other(2600, "Vorn", "3.1.0", 0, sim.ClientOptions());
    ASSERT_EQ(other.ConnectToPylo(kLoopback, kHostMask, nullptr, kNoNetwork, kHostMask), 0) << ErrorCodeList();
    std::unique_ptr<ZPyloMeasurementHandle> handle;
    Results joinResults;
    ASSERT_EQ(other.JoinCurrentMeasurementRun(handle, &joinResults), 0) << ErrorCodeList();
    ASSERT_NE(handle, nullptr);
    // No event pass runs between the join and this check, so the grant has to come in during the
    // join itself.
    EXPECT_EQ(handle->GetHandle(), connection->GetMeasurementHandle());
    EXPECT_TRUE(handle->IsValid());
}

TEST_F(Connected, SubscriptionNeedsAConnectionAndIsNotRemembered)
{
    ASSERT_EQ(connection->DisconnectFromPylo(), 0);
    ClearTree();
    EXPECT_EQ(connection->SubscribeToOutputChannelGroup(1, 0), ZPYLOCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP);
    // The missing connection is the root, 134422, and the subscription adds its own code after it.
    EXPECT_EQ(ErrorCodeList(), "134422:134935");
    EXPECT_EQ(connection->SubscribeToNotifications(true, 0), 0);   // stored only
}

// A service started again numbers its runs from 1: a handler left registered
// under a run of the session before (its state ended with the link lost)
// must neither refuse the same handler under that number in the new session
// nor receive the new run's deliveries. Handlers that no run number keys stay.
TEST_F(Connected, ANewSessionForgetsTheRunHandlersOfTheOneBefore)
{
    Recorder stale(&journal, "stale");
    Recorder fresh(&journal, "fresh");
    ASSERT_EQ(connection->RegisterFeedbackMessageHandler(1, 2, &stale), 0);
    ASSERT_EQ(connection->RegisterCycleHandler(1, 0, &stale), 0);
    ASSERT_EQ(connection->RegisterStateChangeHandler(&stale), 0);
    // Merges the registrations, so the new session has to clear the merged handlers and not just
    // the waiting ones.
    ASSERT_EQ(connection->HandleEvents(), 0);

    ASSERT_EQ(connection->DisconnectFromPylo(), 0);
    std::string found;
    ASSERT_EQ(connection->ConnectToPylo(kLoopback, kHostMask, &found, kNoNetwork, kHostMask), 0) << ErrorCodeList();
    // Succeeds only if the old entry under run 1, channel 2 is gone; otherwise it would be refused
    // as a duplicate.
    EXPECT_EQ(connection->RegisterFeedbackMessageHandler(1, 2, &stale), 0) << ErrorCodeList();
    // Taken out again, so that only the other recorder is left under this key.
    EXPECT_EQ(connection->UnregisterFeedbackMessageHandler(1, 2, &stale), 0);
    ASSERT_EQ(connection->RegisterFeedbackMessageHandler(1, 2, &fresh), 0);
    ASSERT_EQ(connection->RegisterCycleHandler(1, 0, &fresh), 0);
    // Not keyed by a run, so this registration outlived the disconnect and a second one is
    // refused.
    EXPECT_EQ(connection->RegisterStateChangeHandler(&stale),
              ZPYLOCONNECTION_REGISTERSTATECHANGEHANDLER_ALREADYREGISTERED);
    ASSERT_EQ(connection->HandleEvents(), 0);
    // The first recorder is still a state handler, so state changes may have been written since;
    // only the two deliveries below count.
    journal.clear();
    const std::vector<std::unique_ptr<ZValue>> none;
    EXPECT_EQ(connection->OnFeedbackMessage(1, 2, "Button1Pressed"), 0);
    EXPECT_EQ(connection->OnCycle(1, 0, none), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"fresh:feedback2/Button1Pressed", "fresh:cycle0/0"}));
}

}  // namespace
