/*
 * Runs one reference procedure at a time on its own thread and lets another thread stop it or wait
 * for it. Start hands the options to a new Runner, whose Run enters ThreadProc; there the
 * procedure is built, initialised, looped and destroyed. Stop requests travel through m_messages,
 * while m_running and m_done, under m_mutex, report the end. m_running turns false slightly before
 * the thread itself returns, so a runner is still joined before it is replaced or destroyed.
 */
#include "app/shell/cOxdUtilityThread.h"

#include <chrono>
#include <utility>
#include <vector>

#include "app/shell/PendingErrorMessageQueue.h"
#include "core/DebugOutput.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZThread.h"

class cOxdUtilityThread::Runner : public ZThread {
public:
    Runner(cOxdUtilityThread& owner, COxdUtility::Options options, PendingErrorMessageQueue* errors)
        : ZThread(50, false), m_owner(owner), m_options(std::move(options)), m_errors(errors)
    {
    }
    // Joins here, while m_options and m_errors still exist, because Run uses them on the thread.
    ~Runner() override { BestEffort(Join()); }

protected:
    int Run() override
    {
        // The options are moved out, so a runner serves a single run.
        m_owner.ThreadProc(std::move(m_options), m_errors);
        return 0;
    }

private:
    cOxdUtilityThread& m_owner;   // owns this runner
    COxdUtility::Options m_options;
    PendingErrorMessageQueue* m_errors;
};

cOxdUtilityThread::cOxdUtilityThread() = default;

cOxdUtilityThread::~cOxdUtilityThread()
{
    // Waits without the join first, because Stop also posts the message that makes the procedure
    // end; the reset then joins the thread.
    BestEffort(Stop(kOxdWaitInfinite));
    m_runner.reset();
}

bool cOxdUtilityThread::IsRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool cOxdUtilityThread::WaitForEnd(uint32_t timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    // Gives the predicate's final value, so it is true at once when nothing was ever started.
    // Unlike Stop it posts no message.
    return m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_running; });
}

bool cOxdUtilityThread::Start(COxdUtility::Options options, PendingErrorMessageQueue* errors)
{
    std::unique_ptr<Runner> previous;
    {
        std::lock_guard lock(m_mutex);
        if (m_running) return false;
        previous = std::move(m_runner);
    }
    previous.reset();   // ended already; joined here
    int message = 0;
    // Emptied after the old run has ended and before the new thread exists; a leftover stop would
    // otherwise end the new run at its first progress call.
    while (m_messages.Take(message)) {
        // A stop or skip meant for the last run.
    }
    options.messages = &m_messages;
    auto runner = std::make_unique<Runner>(*this, std::move(options), errors);
    // Held across Create, so even a run that ends at once can clear m_running only after m_runner
    // has been stored.
    std::lock_guard lock(m_mutex);
    m_running = true;
    if (runner->Create() != 0) {
        m_running = false;
        return false;
    }
    m_runner = std::move(runner);
    return true;
}

bool cOxdUtilityThread::Stop(uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    if (!m_running) return true;
    // Posted only while a run is marked as active. The waits below release the mutex, which
    // ThreadProc needs to clear m_running; with a time-out of 0 this is just a request.
    m_messages.Post(kOxdStopMessage);
    if (timeoutMs == kOxdWaitInfinite) {
        m_done.wait(lock, [this] { return !m_running; });
    } else {
        m_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_running; });
    }
    return true;
}

void cOxdUtilityThread::ThreadProc(COxdUtility::Options options, PendingErrorMessageQueue* errors)
{
    // Copied before the options are moved into the procedure. The progress callback refers to this
    // copy, which outlives the procedure.
    const std::function<void(const std::string&)> debug = options.debugOutput ? options.debugOutput : DebugLine;
    debug("Starting cOxdUtilityThread...\n");
    int action = kOxdActionAcquire;
    int status = 0;
    {
        auto procedure = std::make_unique<COxdUtility>(std::move(options));
        cAcquisitionWindowProxy* proxy = procedure->GetProxy();
        // Each progress call also drains the messages: a stop returns false at once, and other
        // messages taken here are dropped.
        procedure->SetProgressCallback([this, proxy, &debug](int percent, const std::string& text) {
            proxy->ShowInitProgress(percent, text);
            int message = 0;
            while (m_messages.Take(message)) {
                debug("Processing message ... \n");
                if (message == kOxdStopMessage) {
                    debug("Received a stop message!\n");
                    return false;
                }
            }
            return true;
        });
        status = procedure->Init(&action);
        proxy->CloseInitProgress();
        if (status == 0) {
            std::vector<int> repeat;
            // Each round acquires and then processes, with repeat carried between both calls and
            // into the next round. Another round follows only if Process leaves the action at
            // acquire; an acquisition ending with any action but process leaves the loop.
            while (action == kOxdActionAcquire) {
                status = procedure->StartAcquisition(&action, &repeat);
                if (status != 0 || action != kOxdActionProcess) break;
                status = procedure->Process(&action, &repeat);
                if (status != 0) break;
            }
        }
        // A non-zero status combined with the stop action is the user's own stop and produces no
        // message.
        if (status != 0 && action != kOxdActionStop) {
            const std::string text = GetThreadErrorHandler()->GetUserMessage(-1);
            if (errors) {
                errors->PushBack(text);
            } else {
                debug(text);
            }
        }
        // The procedure goes before the done signal: it still talks to the
        // owner and the window side, which the application keeps until then.
        procedure.reset();
    }
    // The flag changes under the mutex, so a waiter that has just tested it cannot miss the
    // notification.
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_done.notify_all();
}
