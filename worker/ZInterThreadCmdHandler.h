#pragma once
// The receiving side of inter-thread commands (worker/ZInterThreadCmd.h): an
// object that runs its own loop keeps a queue of commands that other threads
// send it, and runs them, oldest first, at the start of each of its steps.
//
//   class Collector : public ZInterThreadCmdHandler {     // the handler's loop:
//       int Go() { RunQueuedCommands(); ...; if (failed) DrainQueuedCommands(); }
//   };
//   // another thread:
//   if (!collector.SendSynchronous(std::make_shared<ZInterThreadCmd_0Params<Collector>>(
//           &collector, &Collector::StartNow))) ...  // the call did not run
//
// A synchronous sender waits for its own command only, and at most as long as
// the options allow: when the handler drains its queue after a failed step,
// or is destroyed, every waiting sender wakes with a failure, and a command
// whose call has not begun by the limit is withdrawn and never runs: a
// handler whose loop has stopped never holds its sender for ever. A sender
// on the handler's own thread is refused
// at once (it would wait for itself): the thread that built the handler is
// its thread until another thread runs its queue, so that the refusal holds
// from the start, before the first step.
//
// Threads: the sends from any thread but the handler's, as long as the handler
// exists; everything else on the handler's thread. The queue has its own lock,
// never held while a call runs, so a call may take locks of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "worker/ZInterThreadCmd.h"

struct ZInterThreadCmdHandlerOptions {
    // The longest a synchronous sender waits for the handler to begin its call.
    uint32_t synchronousWaitLimitMs = 10000;
};

class ZInterThreadCmdHandler {
public:
    using Options = ZInterThreadCmdHandlerOptions;

    explicit ZInterThreadCmdHandler(Options options = Options());
    // Wakes every sender still waiting, with a failure, and lets go of the
    // queued commands without running them.
    virtual ~ZInterThreadCmdHandler();
    ZInterThreadCmdHandler(const ZInterThreadCmdHandler&) = delete;
    ZInterThreadCmdHandler& operator=(const ZInterThreadCmdHandler&) = delete;

    // Queues the command and waits until it completes; true only when the
    // call ran. False at once when the command cannot be queued (the handler
    // is closing, or this is the handler's own thread).
    [[nodiscard]] bool SendSynchronous(const std::shared_ptr<ZInterThreadCmdBase>& command);
    // Queues the command and returns; false when the handler is closing.
    [[nodiscard]] bool SendAsynchronous(const std::shared_ptr<ZInterThreadCmdBase>& command);

    // Runs the commands queued before this call, oldest first; a command
    // queued meanwhile waits for the next call. Does nothing while a command
    // of this handler runs (a step inside a call). Handler's thread.
    void RunQueuedCommands();
    // Lets every queued command go unrun; their senders wake with a failure.
    // Handler's thread.
    void DrainQueuedCommands();
    // True while a command of this handler runs. Handler's thread.
    bool IsRunningCommands() const { return m_busy; }
    // Commands queued and not yet taken off.
    size_t GetPendingCount();

protected:
    // Refuses new commands and wakes the waiting senders. A derived handler
    // calls it first thing in its destructor, so that no sender waits on a
    // half-destroyed object; the base destructor calls it again harmlessly.
    void CloseCommandQueue();

private:
    [[nodiscard]] bool QueueCommand(const std::shared_ptr<ZInterThreadCmdBase>& command);
    std::deque<std::shared_ptr<ZInterThreadCmdBase>> TakeAllQueued();

    Options m_options;
    std::mutex m_poolMutex;
    // Each entry shares its command with the sender; guarded by m_poolMutex.
    std::deque<std::shared_ptr<ZInterThreadCmdBase>> m_queue;
    bool m_closed = false;                          // guarded by m_poolMutex
    bool m_busy = false;                            // handler's thread only
    // The thread that last ran the queue; until then, the one that built the handler.
    std::atomic<std::thread::id> m_handlerThread{std::this_thread::get_id()};
};
