/*
 * Lets a procedure on one thread work with an acquisition window that lives on another. The proxy
 * turns requests into tasks on the port's queue, and a task reaches the window through a thread
 * object that it shares with the proxy. Display values are staged and published by the procedure,
 * and fetched by the window when its hook runs. Errors found by the window collect in a list until
 * the procedure raises them. While the procedure waits for the window it goes on handling its own
 * messages, and a stop message can end the wait early.
 */
#include "app/shell/cAcquisitionWindowProxy.h"

#include <algorithm>
#include <span>
#include <type_traits>
#include <utility>

#include "app/shell/OxdThreadMessageQueue.h"
#include "app/shell/internal/AppShellErrorTexts.h"
#include "core/DebugOutput.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"

// ---- AcquisitionWaitEvent ----

void AcquisitionWaitEvent::Set()
{
    // The flag stays set, so a wait begun after Set returns at once and the signal is not lost.
    std::lock_guard lock(m_mutex);
    m_set = true;
    m_changed.notify_all();
}

bool AcquisitionWaitEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

bool AcquisitionWaitEvent::WaitFor(uint32_t milliseconds) const
{
    std::unique_lock lock(m_mutex);
    // The condition is tested again on waking, so neither a spurious wake-up nor a nudge ends this
    // wait. The result is false if the time ran out with the event unset.
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_set; });
}

void AcquisitionWaitEvent::WaitForever() const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_set; });
}

void AcquisitionWaitEvent::Nudge() const
{
    std::lock_guard lock(m_mutex);
    // Remembered until WaitForChange takes it: a nudge that comes while the waiter is busy makes
    // its next wait return at once.
    m_nudged = true;
    m_changed.notify_all();
}

bool AcquisitionWaitEvent::WaitForChange(uint32_t milliseconds) const
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_set || m_nudged; });
    // Uses the nudge up. It ends the wait but is not reported, so false means a nudge or the end
    // of the time, and the caller has to look again for itself.
    m_nudged = false;
    return m_set;
}

// ---- cAqcuisitionWindowDlgThread ----

cAqcuisitionWindowDlgThread::cAqcuisitionWindowDlgThread(AcquisitionWindowPort* port,
                                                         std::function<void(const std::string&)> debugOutput)
    : m_port(port), m_debugOutput(std::move(debugOutput))
{
}

cAqcuisitionWindowDlgThread::~cAqcuisitionWindowDlgThread() = default;

void cAqcuisitionWindowDlgThread::SetProxy(cAcquisitionWindowProxy* proxy)
{
    // PullSnapshot, OnWindowDestroyed and ReportError hold this lock while they call the proxy.
    // SetProxy(nullptr) therefore waits for a call under way, and none of them reaches the proxy
    // afterwards. The proxy's own locks are taken inside this one, so do not call these methods
    // with a proxy lock held.
    ZScopedLock lock(m_lock);
    m_proxy = proxy;
}

bool cAqcuisitionWindowDlgThread::WindowHasViewer()
{
    ZScopedLock lock(m_lock);
    return m_hasViewer;
}

void cAqcuisitionWindowDlgThread::InitInstance()
{
    const std::string created = "Creating a new instance of CAqcuisitionWindowDlg\n";
    // Called on the window thread, while the proxy may write to the same function from the
    // procedure's thread: it has to stand calls from both.
    if (m_debugOutput) {
        m_debugOutput(created);
    } else {
        DebugLine(created);
    }
    // Runs as a queued task. The window is created, used and destroyed on the window thread, which
    // is why m_window has no lock of its own.
    m_window = m_port->CreateWindow();
    if (m_window) {
        // The hooks run on this thread from the window's own events; they
        // borrow this object, which owns the window and so outlives them.
        m_window->SetHooks([this] { OnWindowDestroyed(); }, [this] { PullSnapshot(); });
    }
    // Locked, because the procedure's thread reads the flag through WindowHasViewer.
    ZScopedLock lock(m_lock);
    m_hasViewer = m_window && m_window->HasViewer();
}

void cAqcuisitionWindowDlgThread::PullSnapshot()
{
    if (!m_window) return;
    bool taken = false;
    {
        // The lock covers the copying alone. The window calls below work on this object's own
        // snapshot, so the display does not hold up a thread that needs the lock.
        ZScopedLock lock(m_lock);
        if (!m_proxy) return;
        taken = m_proxy->TakePublished(m_snapshot);
    }
    if (!taken) return;
    const AcquisitionDeviation& deviation = m_snapshot.deviation;
    m_window->SetCurrentTarget(m_snapshot.currentTarget);
    m_window->SetRequiredSamples(m_snapshot.requiredSamples);
    m_window->SetToleranceBits(deviation.toleranceBits);
    // Bit 1 marks the distance as valid and bit 2 the angle. With validityBits 2 the window gets
    // an invalid distance and a valid angle; with 3 both are valid.
    m_window->SetDistance(deviation.distance, (deviation.validityBits & 1) != 0);
    m_window->SetAngle(deviation.angle, (deviation.validityBits & 2) != 0);
    m_window->SetNearFlag(deviation.nearFlag);
    m_window->SetSampleCounter(m_snapshot.sampleCounter);
    m_window->SetAtTarget(m_snapshot.atTarget);
    // Comes last, when the window already has the other values of the same snapshot.
    m_window->UpdateDisplay(m_snapshot.data);
}

void cAqcuisitionWindowDlgThread::OnWindowDestroyed()
{
    // The window is inside its own close: it goes later, from the queue. A
    // port that takes no more tasks drops it with the rest of its queue.
    if (m_window) {
        // Moving the window out leaves m_window null, so tasks still in the queue find no window.
        // The empty task holds it through its capture until the queue is done with the task.
        std::shared_ptr<AcquisitionWindowView> closing(std::move(m_window));
        BestEffort(m_port->Queue([closing] {}));
    }
    ZScopedLock lock(m_lock);
    if (m_proxy) m_proxy->WindowThreadEnded();
}

void cAqcuisitionWindowDlgThread::DestroyWindow()
{
    m_window.reset();
}

void cAqcuisitionWindowDlgThread::ReportError(int code)
{
    ZScopedLock lock(m_lock);
    // Once the proxy is detached, nobody is left to raise the error, and it is dropped.
    if (m_proxy) m_proxy->AddError(code);
}

// ---- cAcquisitionWindowProxy ----

cAcquisitionWindowProxy::cAcquisitionWindowProxy(Options options)
    : m_options(std::move(options)), m_thread(std::make_shared<cAqcuisitionWindowDlgThread>(m_options.port, m_options.debugOutput))
{
    // Without a port Post refuses from the start: the constructor then records its error, and the
    // requests return false.
    m_threadAlive = m_options.port != nullptr;
    // The thread object has no proxy until this is over, so a hook that fires early cannot reach a
    // proxy still being built. The wait has no time limit, but a stop message still ends it with
    // false.
    const bool created = PostAndWait([](cAqcuisitionWindowDlgThread& thread) { thread.InitInstance(); },
                                     kOxdWaitInfinite);
    m_thread->SetProxy(this);
    if (!created && m_stopReceived && m_options.messages) {
        // The procedure has not begun: its first check is to see the stop.
        m_options.messages->Post(kOxdStopMessage);
    }
    // The order of the test matters: after a wait that a stop ended, InitInstance may not have run
    // yet, and the viewer flag says nothing.
    if (!created || !m_thread->WindowHasViewer()) AddError(VORNACQUISITIONWINDOW_SCENOVA_IS_NOT_REGISTERED);
}

cAcquisitionWindowProxy::~cAcquisitionWindowProxy()
{
    // Even after the user closed the window, tasks queued before may still
    // be waiting on the window thread: the last one is this barrier. A stop
    // that comes meanwhile does not end the wait, but stays for the
    // procedure's own checks.
    if (m_options.port) {
        auto done = std::make_shared<AcquisitionWaitEvent>();
        std::shared_ptr<cAqcuisitionWindowDlgThread> thread = m_thread;
        // Goes to the port directly. Post refuses once m_threadAlive is false, and the barrier is
        // needed then too. If the port refuses the task, there is nothing to wait for.
        if (m_options.port->Queue([thread, done] {
                thread->DestroyWindow();
                done->Set();
            })) {
            if (!WaitWithMessagePump(*done, kOxdWaitInfinite)) {
                // The first wait took the stop out of the queue, so it is put back. The second
                // wait handles no messages and cannot take it again.
                if (m_options.messages) m_options.messages->Post(kOxdStopMessage);
                done->WaitForever();
            }
        }
    }
    // Stands last, so that tasks ahead of the barrier can still report to this proxy.
    m_thread->SetProxy(nullptr);
}

void cAcquisitionWindowProxy::Debug(const std::string& line) const
{
    if (m_options.debugOutput) {
        m_options.debugOutput(line);
    } else {
        DebugLine(line);
    }
}

// A result of true says that the task is queued, not that it has run. The task holds its own share
// of the thread object, so that object outlives the handler.
bool cAcquisitionWindowProxy::Post(std::function<void(cAqcuisitionWindowDlgThread&)> handler)
{
    if (!m_threadAlive) return false;
    std::shared_ptr<cAqcuisitionWindowDlgThread> thread = m_thread;
    if (!m_options.port->Queue([thread, handler = std::move(handler)] { handler(*thread); })) {
        // One refusal is taken as final: later requests return false without asking the port.
        m_threadAlive = false;
        return false;
    }
    return true;
}

bool cAcquisitionWindowProxy::PostAndWait(std::function<void(cAqcuisitionWindowDlgThread&)> handler,
                                          uint32_t timeoutMs)
{
    // Shared with the task, which may run after a time-out or a stop has ended the wait. For the
    // same reason a handler has to own what it captures. False means not queued, timed out or
    // stopped.
    auto done = std::make_shared<AcquisitionWaitEvent>();
    if (!Post([done, handler = std::move(handler)](cAqcuisitionWindowDlgThread& thread) {
            handler(thread);
            done->Set();
        }))
        return false;
    return WaitWithMessagePump(*done, timeoutMs);
}

bool cAcquisitionWindowProxy::ShowAcquisitionWindow(bool show)
{
    // True says that the task ran in time, even if there was no window left to show or hide.
    return PostAndWait(
        [show](cAqcuisitionWindowDlgThread& thread) {
            if (AcquisitionWindowView* window = thread.GetWindow()) window->ShowAcuisitionWindow(show);
        },
        m_options.showTimeoutMs);
}

bool cAcquisitionWindowProxy::SetTargetPositions(const std::vector<OxdTargetPositionID>& positions)
{
    // The positions travel as a copy, and the result says no more than that the task was queued. A
    // refusal by the window arrives later in the error list; a missing window is passed over in
    // silence.
    return Post([positions](cAqcuisitionWindowDlgThread& thread) {
        AcquisitionWindowView* window = thread.GetWindow();
        if (window && !window->SetTargetPositions(positions))
            thread.ReportError(VORNACQUISITIONWINDOW_SET_TARGET_POSITIONS_NOT_VALID_TARGET_POSITIONS);
    });
}

bool cAcquisitionWindowProxy::SetVisualisationXML(const std::string& description)
{
    // A copy travels: the caller need not keep its text until the window took it.
    return Post([description](cAqcuisitionWindowDlgThread& thread) {
        AcquisitionWindowView* window = thread.GetWindow();
        // Unlike SetTargetPositions, this counts a missing window as an error, with the same code
        // as an empty or refused text.
        if (description.empty() || !window || !window->SetVisualisationXML(description))
            thread.ReportError(VORNACQUISITIONWINDOW_SET_VISUALISATION_XML);
    });
}

namespace {
// A request that only hands one value to the window.
template <typename Value>
std::function<void(cAqcuisitionWindowDlgThread&)> ProxyWindowCall(void (AcquisitionWindowView::*call)(Value),
                                                                   std::remove_cvref_t<Value> value)
{
    // The value is stored without its const or reference, so a text that the window takes by
    // reference still travels as a copy. Its type follows from the window's method, and the
    // caller's argument is converted to it.
    return [call, value = std::move(value)](cAqcuisitionWindowDlgThread& thread) {
        if (AcquisitionWindowView* window = thread.GetWindow()) (window->*call)(value);
    };
}
}  // namespace

bool cAcquisitionWindowProxy::SetBarChannelGroup(uint32_t id)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetBarChannelGroup, id));
}

bool cAcquisitionWindowProxy::SetTargetChannelGroup(uint32_t id)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetTargetChannelGroup, id));
}

bool cAcquisitionWindowProxy::SetCameraChannelGroup(uint32_t id)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetCameraChannelGroup, id));
}

bool cAcquisitionWindowProxy::SetLedFrameChannelGroup(uint32_t id)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetLedFrameChannelGroup, id));
}

bool cAcquisitionWindowProxy::SetTitle(const std::string& text)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetTitleText, text));
}

bool cAcquisitionWindowProxy::SetCompleteMessageTime(int32_t milliseconds)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetCompleteMessageTime, milliseconds));
}

bool cAcquisitionWindowProxy::SetCancelCallback(AcquisitionCancelCallback callback)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetCancelCallback, std::move(callback)));
}

bool cAcquisitionWindowProxy::SetSkipCallback(AcquisitionSkipCallback callback)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetSkipCallback, std::move(callback)));
}

bool cAcquisitionWindowProxy::SetRotateCallback(AcquisitionRotateCallback callback)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetRotateCallback, std::move(callback)));
}

bool cAcquisitionWindowProxy::SetCameraOrientation(int32_t index)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetCameraOrientation, index));
}

bool cAcquisitionWindowProxy::EnableRotateCamera(bool enable)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::EnableRotateCamera, enable));
}

bool cAcquisitionWindowProxy::EnableSkipPosition(bool enable)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::EnableSkipPosition, enable));
}

bool cAcquisitionWindowProxy::SetSkipOnLastPosition(bool skip)
{
    return Post(ProxyWindowCall(&AcquisitionWindowView::SetSkipOnLastPosition, skip));
}

void cAcquisitionWindowProxy::EnableWindowInput(bool enable)
{
    // The caller gets no result: a request that cannot be queued is let go.
    BestEffort(Post(ProxyWindowCall(&AcquisitionWindowView::EnableWindowInput, enable)));
}

bool cAcquisitionWindowProxy::SetVolumeSize(double x, double y, double z)
{
    // Written out because ProxyWindowCall hands over one value, and here there are three, narrowed
    // to float for the window.
    return Post([x, y, z](cAqcuisitionWindowDlgThread& thread) {
        if (AcquisitionWindowView* window = thread.GetWindow())
            window->SetVolumeSize(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    });
}

bool cAcquisitionWindowProxy::SetLedFrames(const std::vector<const ZValue*>& frames)
{
    // The caller's values stay where they are: the wait keeps them alive
    // until the window copied them, or a stop ended it, after which the
    // window finds an empty list.
    auto shared = std::make_shared<std::vector<const ZValue*>>(frames);
    // Settles the race after a stopped wait. If the window thread is just copying, the clear below
    // waits for it; if it comes later, it reads an empty list. Either way the caller's pointers
    // are not used after the return.
    auto lock = std::make_shared<std::mutex>();
    const bool handled = PostAndWait(
        [shared, lock](cAqcuisitionWindowDlgThread& thread) {
            std::lock_guard guard(*lock);
            if (AcquisitionWindowView* window = thread.GetWindow()) window->SetLedFrames(*shared);
        },
        kOxdWaitInfinite);
    if (!handled) {
        std::lock_guard guard(*lock);
        shared->clear();
    }
    // A wait that a stop ended still gives true while the window thread takes tasks. False means
    // that the frames were not handled and the thread is no longer alive.
    return m_threadAlive.load() || handled;
}

// ---- staging and publication ----

void cAcquisitionWindowProxy::SetRequiredSamples(int32_t samples)
{
    // Sets no bit in m_stagedParts: the required samples and the current target hold from one
    // update to the next, whereas the counter, the at-target flag and the deviation have to be
    // staged again for each.
    m_staging.requiredSamples = samples;
}

void cAcquisitionWindowProxy::SetCurrentTarget(int32_t index)
{
    m_staging.currentTarget = index;
}

void cAcquisitionWindowProxy::SetSampleCounter(int32_t samples)
{
    m_staging.sampleCounter = samples;
    m_stagedParts |= kStagedCounter;
}

void cAcquisitionWindowProxy::SetAtTarget(bool atTarget)
{
    m_staging.atTarget = atTarget;
    m_stagedParts |= kStagedAtTarget;
}

void cAcquisitionWindowProxy::SetDeviation(const AcquisitionDeviation& deviation)
{
    m_staging.deviation = deviation;
    m_stagedParts |= kStagedDeviation;
}

bool cAcquisitionWindowProxy::UpdateAcquisitionProgress(const ZAutoDovanData& measurement)
{
    for (int led = 0; led < 6; ++led) m_staging.data.m_ledValues[led] = measurement.m_ledValues[led];
    m_staging.data.m_barValue = measurement.m_barValue;
    m_stagedParts |= kStagedData;
    const bool complete = m_stagedParts == (kStagedData | kStagedAtTarget | kStagedCounter | kStagedDeviation);
    // Cleared even if the update is then refused. If just the deviation was missing, the counter
    // and the at-target flag have to be staged again along with it.
    m_stagedParts = 0;
    if (!m_threadAlive || !complete) {
        Debug("Warning - calling Update Aqcuisition Progress when not ready!\n");
        return false;
    }
    // Guards what the window thread reads in TakePublished. The staging above belongs to the
    // procedure's side and is not shared.
    std::lock_guard lock(m_publishLock);
    // A target's last snapshot is what completes its position in the
    // window: a later one never replaces it before the window took it.
    if (m_newData && IsPositionComplete(m_published.sampleCounter, m_published.requiredSamples)) m_finals.push_back(m_published);
    // Example: A is complete and not yet taken when B is published. A has moved to m_finals and B
    // is stored here, so the window gets A, then B, then false. Had A not been complete, B would
    // simply have replaced it.
    m_published = m_staging;
    m_newData = true;
    return true;
}

bool cAcquisitionWindowProxy::TakePublished(AcquisitionSnapshot& target)
{
    std::lock_guard lock(m_publishLock);
    // These are older than m_published and have to go first, one for each call, or the window
    // would see a finished position after the one that follows it.
    if (!m_finals.empty()) {
        target = std::move(m_finals.front());
        m_finals.pop_front();
        return true;
    }
    if (!m_newData) return false;
    target = m_published;
    m_newData = false;
    return true;
}

// ---- the procedure's other windows ----

void cAcquisitionWindowProxy::ShowInitProgress(int32_t percent, const std::string& text)
{
    AcquisitionWindowPort* port = m_options.port;
    // Uses the same queue as the window's requests, so the progress display is driven on the
    // window thread and in the order of the calls.
    BestEffort(Post([port, percent, text](cAqcuisitionWindowDlgThread&) { port->ShowInitProgress(percent, text); }));
}

void cAcquisitionWindowProxy::CloseInitProgress()
{
    AcquisitionWindowPort* port = m_options.port;
    BestEffort(Post([port](cAqcuisitionWindowDlgThread&) { port->CloseInitProgress(); }));
}

int cAcquisitionWindowProxy::RunResultsDialog(const OxdResultsInput& input, OxdResultsAnswer& answer)
{
    struct Outcome {
        AcquisitionWaitEvent done;
        std::mutex lock;
        OxdResultsAnswer answer;
    };
    // Shared with the dialog's answer, which may come after a stop ended the wait.
    auto outcome = std::make_shared<Outcome>();
    AcquisitionWindowPort* port = m_options.port;
    if (!Post([port, input, outcome](cAqcuisitionWindowDlgThread&) {
            port->ShowResultsDialog(input, [outcome](const OxdResultsAnswer& given) {
                {
                    std::lock_guard lock(outcome->lock);
                    outcome->answer = given;
                }
                // Set after the lock is released, so the woken procedure can read the answer
                // without waiting for it.
                outcome->done.Set();
            });
        }))
        return 4;
    // False here means that a stop ended the wait. The dialog is asked to close, and the caller's
    // answer stays untouched, as it does when the dialog could not be queued; both return 4.
    if (!WaitWithMessagePump(outcome->done, kOxdWaitInfinite)) {
        BestEffort(Post([port](cAqcuisitionWindowDlgThread&) { port->CloseResultsDialog(); }));
        return 4;
    }
    std::lock_guard lock(outcome->lock);
    answer = outcome->answer;
    return answer.action;
}

// ---- errors ----

void cAcquisitionWindowProxy::AddError(int code)
{
    // Errors come from the window thread through ReportError and from the constructor on the
    // procedure's thread, hence the lock.
    std::lock_guard lock(m_errorLock);
    m_errors.push_back(code);
}

int cAcquisitionWindowProxy::GetLastReportedError()
{
    std::lock_guard lock(m_errorLock);
    // A 0 stands in front of the reported codes, so the last entry is 0 when there are none. The
    // list must never be empty, as back() needs an element.
    return m_errors.back();
}

void cAcquisitionWindowProxy::RaiseErrors(bool asRoot)
{
    std::lock_guard lock(m_errorLock);
    // Starts at 1 to pass over the leading 0. With {0, A, B} and asRoot, A becomes the root error
    // and B is added to it; without asRoot both are added to the errors already there.
    for (size_t i = 1; i < m_errors.size(); ++i) {
        if (asRoot && i == 1) {
            SetRootErrorFromMap(m_errors[i], this);
        } else {
            AddCascadedError(m_errors[i], this);
        }
    }
    // Leaves the single 0 that GetLastReportedError relies on.
    m_errors.assign(1, 0);
}

// ---- the wait ----

uint32_t cAcquisitionWindowProxy::WaitSliceMs(Clock::TimePoint start, uint32_t timeoutMs) const
{
    // A wait without limit still looks again now and then; nothing is missed
    // by it, as every change wakes it.
    constexpr int64_t kLongestSliceMs = 1000;
    if (timeoutMs == kOxdWaitInfinite) return static_cast<uint32_t>(kLongestSliceMs);
    // Signed, so that a limit already passed gives a negative rest and not a huge one. With a
    // limit of 2500 ms the slice is 1000 at the start, 200 after 2300 ms, and 1, the least, once
    // the time is up.
    const int64_t left = int64_t{timeoutMs} - m_options.clock.ElapsedMs(start);
    return static_cast<uint32_t>(std::clamp<int64_t>(left, 1, kLongestSliceMs));
}

bool cAcquisitionWindowProxy::WaitWithMessagePump(const AcquisitionWaitEvent& event, uint32_t timeoutMs)
{
    // Limits one pass to ten messages, so that a steady stream of them cannot keep the loop from
    // looking at the event and the time.
    constexpr int kMessagesPerPass = 10;
    Debug("Entering waiting loop...\n");
    const Clock::TimePoint start = m_options.clock.Now();
    bool signalled = false;
    bool stopped = false;
    bool timedOut = false;
    // A message posted meanwhile ends the wait below at once.
    OxdThreadMessageQueue::PostObserverScope observing(m_options.messages, [&event] { event.Nudge(); });
    for (;;) {
        // Looked at before messages are taken: an event already set ends the wait with the queue
        // untouched.
        if (event.IsSet()) {
            signalled = true;
            break;
        }
        for (int taken = 0; m_options.messages && taken < kMessagesPerPass; ++taken) {
            int message = 0;
            if (!m_options.messages->Take(message)) break;
            if (message == kOxdStopMessage) {
                Debug("Wait loop stopped - received stop message!\n");
                // Messages behind the stop stay in the queue. The pass still goes on to the time
                // and the event before it ends the loop.
                stopped = true;
                break;
            }
            Debug("Wait loop processing messages - Processing a valid message.\n");
            if (m_options.dispatch) m_options.dispatch(message);
        }
        // A limit of 0 makes one pass, messages included, and returns without sleeping.
        if (timeoutMs != kOxdWaitInfinite &&
            static_cast<uint64_t>(m_options.clock.ElapsedMs(start)) >= timeoutMs) {
            Debug("Wait loop stopped - timeout has elapsed!\n");
            timedOut = true;
        }
        // Read once more, as handling messages may have taken a while. An answer that arrived
        // meanwhile wins over a time-out or a stop in the same pass, since the result is signalled
        // alone.
        signalled = event.IsSet();
        if (timedOut || stopped || signalled) break;
        // The steady clock is waited on by the event, which wakes at once
        // when the window thread answers or a message is posted, at most
        // until the time-out; a test's clock moves by its sleep.
        if (m_options.clock.sleepMs) {
            m_options.clock.SleepMs(1);
        } else if (event.WaitForChange(WaitSliceMs(start, timeoutMs))) {
            signalled = true;
            break;
        }
    }
    if (signalled) Debug("Wait loop stopped - the wait object was signaled!\n");
    if (signalled && stopped && m_options.messages) {
        // The window answered in the pass that took the stop: the wait
        // succeeded, and the stop stays for the procedure's next check.
        m_options.messages->Post(kOxdStopMessage);
    } else if (stopped) {
        // The stop has been taken out of the queue and is not put back here. The flag keeps it
        // known, and the constructor uses it to post the stop again.
        m_stopReceived = true;
    }
    Debug("Exiting wait loop!\n");
    return signalled;
}

std::span<const ErrorText> AcquisitionWindowProxyErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {VORNACQUISITIONWINDOW_SET_TARGET_POSITIONS_NOT_VALID_TARGET_POSITIONS, true,
         "cAcquisitionWindowDlgThread::OnSetTargetPositions() \t Error - Invalid Target Positions passed!"
         "(VORNACQUISITIONWINDOW_SET_TARGET_POSITIONS_NOT_VALID_TARGET_POSITIONS)"},
        {VORNACQUISITIONWINDOW_SET_VISUALISATION_XML, true,
         "cAcquisitionWindowDlgThread::OnSetVisualisationXML() \t Error - passed XML visualisation is invalid!"
         "(VORNACQUISITIONWINDOW_SET_VISUALISATION_XML)"},
        {VORNACQUISITIONWINDOW_SCENOVA_IS_NOT_REGISTERED, true,
         "cAcquisitionWindowDlgThread::Initialisation - Error - Scenova.ocx is not registered!"
         "(VORNACQUISITIONWINDOW_SCENOVA_IS_NOT_REGISTERED)"},
    };
    // The table is static, so the returned span stays valid after the call.
    return kTexts;
}
