#pragma once
// A call that one thread asks another to make: the sender wraps a member
// function of an object that runs its own loop (the handler, see
// worker/ZInterThreadCmdHandler.h) with its argument; the handler runs the
// call on its own thread at the start of its next step. The sender either
// returns at once or waits for this command, and only this one, to complete.
//
//   auto command = std::make_shared<ZInterThreadCmd_1Params<Collector, bool>>(
//       &collector, &Collector::EnableForwardingNow, false);
//   if (!collector.SendSynchronous(command)) ...   // not run: drained, handler gone, or limit passed
//
// A command is shared by its sender and the handler's queue (std::shared_ptr);
// whichever lets go last deletes it. The completion (ran, drained, handler
// gone, withdrawn) is kept per command under the command's own lock, so a
// completion never wakes another command's sender. Any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

class ZInterThreadCmdBase {
public:
    // How a command ended for its sender.
    enum class Completion {
        Pending,      // queued, or not sent yet
        Ran,          // the handler made the call
        Drained,      // the handler's step failed and it let the command go unrun
        HandlerGone,  // the handler went away before it ran the command
        Withdrawn,    // the sender stopped waiting before the call began; it never runs
    };

    ZInterThreadCmdBase() = default;
    virtual ~ZInterThreadCmdBase() = default;
    ZInterThreadCmdBase(const ZInterThreadCmdBase&) = delete;
    ZInterThreadCmdBase& operator=(const ZInterThreadCmdBase&) = delete;

    // Makes the call once and wakes a waiting sender. While the call runs, a
    // second Execute (the call reaching its own command again) does nothing;
    // after it finished, Execute makes the call again. Handler's thread.
    void Execute();
    // Wakes a waiting sender without making the call (drain, handler gone).
    void Signal(Completion completion);

    // For the handler: clears the completion before the command is queued.
    void Rearm();
    // For the handler's queue: Execute, unless the sender withdrew the command.
    void ExecuteUnlessWithdrawn();
    // For a synchronous sender: waits until the command completes or the
    // limit passes. At the limit a command whose call has not begun is
    // withdrawn (it will not run); one whose call is running is waited for,
    // since it ends on the handler's thread. True when the call ran.
    [[nodiscard]] bool WaitForCompletion(std::chrono::milliseconds limit);
    Completion GetCompletion();

protected:
    virtual void Call() = 0;

private:
    // Marks the call begun; false when it is running already or, with
    // unlessWithdrawn, when the sender has withdrawn the command.
    bool Begin(bool unlessWithdrawn);
    void CallAndComplete();

    std::mutex m_mutex;
    std::condition_variable m_completed;
    Completion m_completion = Completion::Pending;
    bool m_executing = false;
};

// A member function without argument and without result.
template <class Target>
class ZInterThreadCmd_0Params final : public ZInterThreadCmdBase {
public:
    using Member = void (Target::*)();
    // Borrows target: the handler that runs the command keeps it alive.
    ZInterThreadCmd_0Params(Target* target, Member member) : m_target(target), m_member(member) {}

protected:
    void Call() override
    {
        if (m_target != nullptr && m_member != nullptr) (m_target->*m_member)();
    }

private:
    Target* m_target;
    Member m_member;
};

// A member function with one argument, stored by value, and without result.
template <class Target, class Argument>
class ZInterThreadCmd_1Params final : public ZInterThreadCmdBase {
public:
    using Member = void (Target::*)(Argument);
    ZInterThreadCmd_1Params(Target* target, Member member, Argument argument)
        : m_target(target), m_member(member), m_argument(std::move(argument))
    {
    }

protected:
    void Call() override
    {
        if (m_target != nullptr && m_member != nullptr) (m_target->*m_member)(m_argument);
    }

private:
    Target* m_target;
    Member m_member;
    Argument m_argument;
};
