#pragma once
// The thread of the automatic reference procedure: the application starts it
// once (a second start while it runs is refused), the procedure builds its
// COxdUtility on it, initialises with the progress shown on the window side,
// then acquires and processes until the user is done; a failure is handed to
// the pending error messages (the user's own stop is not a failure). The
// stop request is a message to the thread; every wait of the procedure
// serves it.
//
// Start and Stop are called by the GUI thread. The procedure waits for the
// window side (the GUI thread) while it ends, so the GUI thread never waits
// for it without serving its own events: it stops with a short time-out, or
// polls IsRunning while its event loop goes on. The destructor waits without
// limit and is for a thread that no longer needs the window side.
//
//   cOxdUtilityThread procedure;
//   if (!procedure.Start(options, boundary.GetPendingErrorMessages())) ...   // GUI thread
//   BestEffort(procedure.Stop(0));                                            // asks it to end
//   while (procedure.IsRunning()) ProcessEvents();

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/shell/COxdUtility.h"
#include "app/shell/OxdThreadMessageQueue.h"

class PendingErrorMessageQueue;

class cOxdUtilityThread {
public:
    cOxdUtilityThread();
    ~cOxdUtilityThread();
    cOxdUtilityThread(const cOxdUtilityThread&) = delete;
    cOxdUtilityThread& operator=(const cOxdUtilityThread&) = delete;

    // Starts the procedure with the options (their message queue is this
    // thread's). False while a procedure runs or when no thread started.
    // The error queue (may be null: the text then goes to the debugger
    // output) outlives the thread.
    [[nodiscard]] bool Start(COxdUtility::Options options, PendingErrorMessageQueue* errors);
    // Asks the procedure to end and waits up to the time-out (ms,
    // kOxdWaitInfinite: without limit) for it; true even when it still runs.
    [[nodiscard]] bool Stop(uint32_t timeoutMs);
    bool IsRunning() const;
    // Waits up to the time-out (ms) for the procedure to end by itself; whether it has.
    [[nodiscard]] bool WaitForEnd(uint32_t timeoutMs) const;
    // Posts the skip of the current target, as the window's skip button does.
    void PostSkip() { m_messages.Post(kOxdSkipMessage); }
    // The procedure thread's messages (tests see whether one was taken).
    const OxdThreadMessageQueue& GetMessages() const { return m_messages; }

private:
    class Runner;
    void ThreadProc(COxdUtility::Options options, PendingErrorMessageQueue* errors);

    OxdThreadMessageQueue m_messages;
    mutable std::mutex m_mutex;             // guards what follows
    mutable std::condition_variable m_done;
    bool m_running = false;
    std::unique_ptr<Runner> m_runner;       // the last thread started; joined before the next
};
