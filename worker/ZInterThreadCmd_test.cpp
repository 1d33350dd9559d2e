// Commands between a sending thread and a handler's loop: each sender waits
// for its own command only, and wakes with a failure when the handler drains
// its queue, goes away, or does not begin the call in time.

#include "worker/ZInterThreadCmd.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "worker/ZInterThreadCmdHandler.h"
#include "worker/testsupport/ZInterThreadCmdWaits.h"

namespace {

using namespace std::chrono_literals;
using InterThreadCompletion = ZInterThreadCmdBase::Completion;

// What the handler's calls did, in order.
class InterThreadTarget {
public:
    void Mark()
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back("mark");
    }
    void Note(std::string text)
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(text));
    }
    // Runs the hook the test gave (from inside a call).
    void Hook()
    {
        Note("hook");
        if (hook) hook();
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    std::function<void()> hook;

private:
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

using InterThreadMarkCommand = ZInterThreadCmd_0Params<InterThreadTarget>;
using InterThreadNoteCommand = ZInterThreadCmd_1Params<InterThreadTarget, std::string>;

std::shared_ptr<ZInterThreadCmdBase> MakeInterThreadMark(InterThreadTarget& target)
{
    return std::make_shared<InterThreadMarkCommand>(&target, &InterThreadTarget::Mark);
}

std::shared_ptr<ZInterThreadCmdBase> MakeInterThreadNote(InterThreadTarget& target, const std::string& text)
{
    return std::make_shared<InterThreadNoteCommand>(&target, &InterThreadTarget::Note, text);
}

enum class InterThreadAction { Run, Drain, Destroy };

struct InterThreadSendCase {
    const char* name;
    bool synchronous;
    uint32_t waitLimitMs;
    InterThreadAction action;
    bool sent;                // what the send returned
    int calls;                // how often the call ran
    InterThreadCompletion completion;
};

class InterThreadSendTest : public testing::TestWithParam<InterThreadSendCase> {};

// The sender on its own thread, the handler's loop on the test's thread.
TEST_P(InterThreadSendTest, SenderLearnsWhatBecameOfItsCommand)
{
    const InterThreadSendCase& c = GetParam();
    InterThreadTarget target;
    auto handler = std::make_unique<ZInterThreadCmdHandler>(ZInterThreadCmdHandler::Options{c.waitLimitMs});
    std::shared_ptr<ZInterThreadCmdBase> command = MakeInterThreadMark(target);
    const std::weak_ptr<ZInterThreadCmdBase> watch = command;
    std::atomic<bool> sent{false};
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        sent = c.synchronous ? handler->SendSynchronous(command) : handler->SendAsynchronous(command);
        returned = true;
    });
    ASSERT_TRUE(EventuallyOnOtherThread([&] { return handler->GetPendingCount() == 1; }));
    // A sender that does not wait, or stops waiting at once, has returned before the handler acts.
    if (!c.synchronous || c.waitLimitMs == 0) sender.join();
    switch (c.action) {
    case InterThreadAction::Run: handler->RunQueuedCommands(); break;
    case InterThreadAction::Drain: handler->DrainQueuedCommands(); break;
    case InterThreadAction::Destroy: handler.reset(); break;
    }
    if (sender.joinable()) sender.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(target.Calls().size(), static_cast<size_t>(c.calls));
    EXPECT_EQ(command->GetCompletion(), c.completion);
    // Nothing else holds the command once its sender lets go.
    command.reset();
    EXPECT_TRUE(watch.expired());
    if (handler != nullptr) {
        handler->RunQueuedCommands();
        EXPECT_EQ(target.Calls().size(), static_cast<size_t>(c.calls)) << "an unrun command ran later";
    }
}

constexpr uint32_t kInterThreadGenerousLimitMs = 20000;

INSTANTIATE_TEST_SUITE_P(Commands, InterThreadSendTest, testing::Values(
    InterThreadSendCase{"SynchronousRuns", true, kInterThreadGenerousLimitMs, InterThreadAction::Run, true, 1,
                        InterThreadCompletion::Ran},
    InterThreadSendCase{"AsynchronousRuns", false, kInterThreadGenerousLimitMs, InterThreadAction::Run, true, 1,
                        InterThreadCompletion::Ran},
    InterThreadSendCase{"SynchronousDrainedWakesFailing", true, kInterThreadGenerousLimitMs, InterThreadAction::Drain,
                        false, 0, InterThreadCompletion::Drained},
    InterThreadSendCase{"AsynchronousDrainedNeverRuns", false, kInterThreadGenerousLimitMs, InterThreadAction::Drain,
                        true, 0, InterThreadCompletion::Drained},
    InterThreadSendCase{"HandlerGoneWakesFailing", true, kInterThreadGenerousLimitMs, InterThreadAction::Destroy,
                        false, 0, InterThreadCompletion::HandlerGone},
    InterThreadSendCase{"AsynchronousHandlerGoneNeverRuns", false, kInterThreadGenerousLimitMs,
                        InterThreadAction::Destroy, true, 0, InterThreadCompletion::HandlerGone},
    InterThreadSendCase{"WithdrawnAtTheLimitNeverRuns", true, 0, InterThreadAction::Run, false, 0,
                        InterThreadCompletion::Withdrawn}),
    [](const auto& info) { return std::string(info.param.name); });

// Two senders wait at once; the first completion must not wake the second
// sender, whose call has not run yet.
TEST(ZInterThreadCmdHandler, EachSenderWakesOnItsOwnCompletion)
{
    InterThreadTarget target;
    ZInterThreadCmdHandler handler;
    std::mutex gate;
    std::unique_lock closed(gate);
    target.hook = [&] { std::lock_guard waitForGate(gate); };
    const std::shared_ptr<ZInterThreadCmdBase> first = MakeInterThreadNote(target, "first");
    const auto second = std::make_shared<ZInterThreadCmd_0Params<InterThreadTarget>>(&target, &InterThreadTarget::Hook);
    std::atomic<bool> firstReturned{false};
    std::atomic<int> secondCallsWhenWoken{-1};
    std::thread firstSender([&] {
        EXPECT_TRUE(handler.SendSynchronous(first));
        firstReturned = true;
    });
    ASSERT_TRUE(EventuallyOnOtherThread([&] { return handler.GetPendingCount() == 1; }));
    std::thread secondSender([&] {
        EXPECT_TRUE(handler.SendSynchronous(second));
        secondCallsWhenWoken = static_cast<int>(target.Calls().size());
    });
    ASSERT_TRUE(EventuallyOnOtherThread([&] { return handler.GetPendingCount() == 2; }));
    // The handler runs both; the second call waits at the gate.
    std::thread loop([&] { handler.RunQueuedCommands(); });
    ASSERT_TRUE(EventuallyOnOtherThread([&] { return firstReturned.load(); }));
    EXPECT_EQ(secondCallsWhenWoken, -1) << "the second sender woke before its call ran";
    closed.unlock();
    loop.join();
    firstSender.join();
    secondSender.join();
    EXPECT_EQ(secondCallsWhenWoken, 2);
    EXPECT_EQ(target.Calls(), (std::vector<std::string>{"first", "hook"}));
}

// A command queued while the queue runs waits for the next step, behind
// every command queued before it.
TEST(ZInterThreadCmdHandler, CommandQueuedDuringAStepRunsInTheNextStep)
{
    InterThreadTarget target;
    ZInterThreadCmdHandler handler;
    target.hook = [&] { EXPECT_TRUE(handler.SendAsynchronous(MakeInterThreadNote(target, "queued inside"))); };
    ASSERT_TRUE(handler.SendAsynchronous(std::make_shared<InterThreadMarkCommand>(&target, &InterThreadTarget::Hook)));
    ASSERT_TRUE(handler.SendAsynchronous(MakeInterThreadNote(target, "queued before")));
    handler.RunQueuedCommands();
    EXPECT_EQ(target.Calls(), (std::vector<std::string>{"hook", "queued before"}));
    handler.RunQueuedCommands();
    EXPECT_EQ(target.Calls(), (std::vector<std::string>{"hook", "queued before", "queued inside"}));
}

// A call that sends synchronously to its own handler would wait for a step
// that cannot come while it runs; it is refused without being queued.
TEST(ZInterThreadCmdHandler, RefusesASynchronousSendFromItsOwnThread)
{
    InterThreadTarget target;
    ZInterThreadCmdHandler handler(ZInterThreadCmdHandler::Options{100});
    const std::shared_ptr<ZInterThreadCmdBase> inner = MakeInterThreadMark(target);
    bool innerSent = true;
    target.hook = [&] { innerSent = handler.SendSynchronous(inner); };
    ASSERT_TRUE(handler.SendAsynchronous(std::make_shared<InterThreadMarkCommand>(&target, &InterThreadTarget::Hook)));
    handler.RunQueuedCommands();
    EXPECT_FALSE(innerSent);
    EXPECT_EQ(inner->GetCompletion(), InterThreadCompletion::Pending);
    EXPECT_EQ(handler.GetPendingCount(), 0u);
}

// Before its first step the handler's thread is the one that built it: a
// synchronous send from there is refused at once, not after the wait limit.
TEST(ZInterThreadCmdHandler, RefusesASynchronousSendFromItsOwnThreadBeforeItsFirstStep)
{
    InterThreadTarget target;
    ZInterThreadCmdHandler handler(ZInterThreadCmdHandler::Options{kInterThreadGenerousLimitMs});
    const std::shared_ptr<ZInterThreadCmdBase> command = MakeInterThreadMark(target);
    EXPECT_FALSE(handler.SendSynchronous(command));
    EXPECT_EQ(command->GetCompletion(), InterThreadCompletion::Pending);
    EXPECT_EQ(handler.GetPendingCount(), 0u);
    // Another thread still waits for the step, which runs its call.
    std::atomic<bool> sent{false};
    std::thread sender([&] { sent = handler.SendSynchronous(command); });
    ASSERT_TRUE(EventuallyOnOtherThread([&] { return handler.GetPendingCount() == 1; }));
    handler.RunQueuedCommands();
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(target.Calls().size(), 1u);
}

// Executing a command from inside its own call does nothing; once the call
// has ended, executing it again runs it again.
TEST(ZInterThreadCmdBase, ExecuteDoesNotReenterARunningCall)
{
    InterThreadTarget target;
    const auto command = std::make_shared<InterThreadMarkCommand>(&target, &InterThreadTarget::Hook);
    target.hook = [&] { command->Execute(); };
    command->Execute();
    EXPECT_EQ(target.Calls().size(), 1u);
    command->Execute();
    EXPECT_EQ(target.Calls().size(), 2u);
}

}  // namespace
