#pragma once
// The automatic reference procedure's handle on its acquisition window, which
// lives on another thread (the window thread, the GUI thread of the program):
// the proxy queues every request of the procedure onto that thread in order,
// publishes the live acquisition state through a locked double buffer that
// the window takes from its refresh timer, collects the error codes the
// window side reports, and waits for the window's answers while it still
// serves the procedure thread's messages (the stop message ends any wait).
//
// The procedure creates and owns the proxy and calls it on its own thread
// only; the window thread reaches it only through cAqcuisitionWindowDlgThread
// (AddError, the snapshot), under that object's lock. The destructor waits
// until the window thread has destroyed the window, whatever stops meanwhile,
// so nothing of the window side reaches the proxy or the procedure after it.
// The window thread must therefore never block on the procedure thread.
//
//   cAcquisitionWindowProxy::Options options;
//   options.port = &port;  options.messages = &messages;
//   cAcquisitionWindowProxy proxy(options);
//   BestEffort(proxy.SetTitle("Dovan"));
//   if (!proxy.ShowAcquisitionWindow(true)) ...              // waits until the window answers
//   proxy.SetAtTarget(true); proxy.SetSampleCounter(3); proxy.SetDeviation(deviation);
//   BestEffort(proxy.UpdateAcquisitionProgress(measurement)); // the window shows it on its next refresh

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/AcquisitionWindowView.h"
#include "core/Clock.h"
#include "core/ZCriticalSection.h"

class OxdThreadMessageQueue;

inline constexpr int VORNACQUISITIONWINDOW_SET_TARGET_POSITIONS_NOT_VALID_TARGET_POSITIONS = 1340600;
inline constexpr int VORNACQUISITIONWINDOW_SET_VISUALISATION_XML = 1340601;
inline constexpr int VORNACQUISITIONWINDOW_SCENOVA_IS_NOT_REGISTERED = 1340602;

// A wait without limit, as the proxy's waits take it.
inline constexpr uint32_t kOxdWaitInfinite = 0xFFFFFFFFu;

// A flag the window thread sets when it has handled a request. Shared between
// the waiter and the queued task, as a waiter that gave up (time-out, stop)
// may go before the task runs. Any thread.
class AcquisitionWaitEvent {
public:
    void Set();
    bool IsSet() const;
    // Blocks until set, or for at most milliseconds; whether it is set.
    bool WaitFor(uint32_t milliseconds) const;
    void WaitForever() const;
    // Ends a wait of WaitForChange early without setting the flag (a message
    // arrived for the waiter).
    void Nudge() const;
    // Blocks until set or nudged (a nudge before the call counts), or for at
    // most milliseconds; whether it is set. The nudge is used up.
    bool WaitForChange(uint32_t milliseconds) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set = false;
    mutable bool m_nudged = false;
};

class cAcquisitionWindowProxy;

// The window thread's object: it owns the acquisition window and handles the
// proxy's requests. Its handlers run on the window thread only; the proxy
// pointer is guarded by the thread lock. Shared between the proxy and the
// tasks queued on the window thread, so a task that runs late never reaches
// freed memory; once the proxy is gone the tasks find no proxy.
class cAqcuisitionWindowDlgThread {
public:
    // The debugger output is called on the window thread.
    cAqcuisitionWindowDlgThread(AcquisitionWindowPort* port, std::function<void(const std::string&)> debugOutput);
    ~cAqcuisitionWindowDlgThread();
    cAqcuisitionWindowDlgThread(const cAqcuisitionWindowDlgThread&) = delete;
    cAqcuisitionWindowDlgThread& operator=(const cAqcuisitionWindowDlgThread&) = delete;

    // ---- any thread, under the thread lock ----
    void SetProxy(cAcquisitionWindowProxy* proxy);
    bool WindowHasViewer();

    // ---- window thread ----
    // Creates the window and registers its hooks.
    void InitInstance();
    // The refresh hook: shows a newly published snapshot.
    void PullSnapshot();
    // The destroy hook: the user closed the window.
    void OnWindowDestroyed();
    // Destroys the window when there is one.
    void DestroyWindow();
    // The window, or null (tests and the handlers).
    AcquisitionWindowView* GetWindow() { return m_window.get(); }
    // Reports an error code to the proxy, when there still is one.
    void ReportError(int code);

private:
    AcquisitionWindowPort* m_port;             // borrowed; outlives every queued task
    std::function<void(const std::string&)> m_debugOutput;
    std::unique_ptr<AcquisitionWindowView> m_window;   // window thread only
    AcquisitionSnapshot m_snapshot;            // window thread only
    ZCriticalSection m_lock;                   // guards what follows
    cAcquisitionWindowProxy* m_proxy = nullptr;
    bool m_hasViewer = false;
};

class cAcquisitionWindowProxy {
public:
    struct Options {
        AcquisitionWindowPort* port = nullptr;        // borrowed; outlives the proxy
        OxdThreadMessageQueue* messages = nullptr;    // the procedure thread's; borrowed
        Clock clock;                                  // of the waits
        // Debugger-output lines; empty: DebugLine.
        std::function<void(const std::string&)> debugOutput;
        // Handles a message other than stop that a wait takes from the
        // queue; empty: the message is dropped, as a thread message without a
        // window always was.
        std::function<void(int)> dispatch;
        // How long ShowAcquisitionWindow waits for the window thread. The
        // window thread never blocks on the procedure, so it answers once it
        // has built the window's scene, which on a loaded machine may take
        // longer than any fixed time; the user's stop ends the wait.
        uint32_t showTimeoutMs = kOxdWaitInfinite;
    };

    // Queues the window's creation and waits for it (a stop ends that wait);
    // a window without viewer leaves 1340602 in the error list.
    explicit cAcquisitionWindowProxy(Options options);
    ~cAcquisitionWindowProxy();
    cAcquisitionWindowProxy(const cAcquisitionWindowProxy&) = delete;
    cAcquisitionWindowProxy& operator=(const cAcquisitionWindowProxy&) = delete;

    // Each request below returns false, doing nothing, once the window thread
    // is gone (the user closed the window, or the port takes no more tasks).

    // Waits for the window thread up to the show time-out (none unless set;
    // a stop ends the wait early): true when the window thread handled it.
    [[nodiscard]] bool ShowAcquisitionWindow(bool show);
    // An empty list makes the window report 1340600.
    [[nodiscard]] bool SetTargetPositions(const std::vector<OxdTargetPositionID>& positions);
    // The window reports 1340601 when the text is empty or the viewer refuses it.
    [[nodiscard]] bool SetVisualisationXML(const std::string& description);
    [[nodiscard]] bool SetBarChannelGroup(uint32_t id);
    [[nodiscard]] bool SetTargetChannelGroup(uint32_t id);
    [[nodiscard]] bool SetCameraChannelGroup(uint32_t id);
    [[nodiscard]] bool SetLedFrameChannelGroup(uint32_t id);
    [[nodiscard]] bool SetTitle(const std::string& text);
    [[nodiscard]] bool SetCompleteMessageTime(int32_t milliseconds);
    [[nodiscard]] bool SetCancelCallback(AcquisitionCancelCallback callback);
    [[nodiscard]] bool SetSkipCallback(AcquisitionSkipCallback callback);
    [[nodiscard]] bool SetRotateCallback(AcquisitionRotateCallback callback);
    [[nodiscard]] bool SetCameraOrientation(int32_t index);
    [[nodiscard]] bool EnableRotateCamera(bool enable);
    [[nodiscard]] bool EnableSkipPosition(bool enable);
    [[nodiscard]] bool SetSkipOnLastPosition(bool skip);
    [[nodiscard]] bool SetVolumeSize(double x, double y, double z);   // m
    // Waits without limit (a stop ends the wait) until the window copied the values.
    [[nodiscard]] bool SetLedFrames(const std::vector<const ZValue*>& frames);
    void EnableWindowInput(bool enable);

    // ---- staging of the next publication ----
    void SetRequiredSamples(int32_t samples);
    void SetCurrentTarget(int32_t index);
    void SetSampleCounter(int32_t samples);
    void SetAtTarget(bool atTarget);
    void SetDeviation(const AcquisitionDeviation& deviation);
    // Stages the measurement and publishes the whole snapshot when a fresh
    // at-target flag, sample counter and deviation were staged since the last
    // publication and the window thread exists; false otherwise. Either way
    // the staged parts start afresh.
    [[nodiscard]] bool UpdateAcquisitionProgress(const ZAutoDovanData& measurement);
    // The published snapshot into target when one is new since the last take
    // (the window thread's refresh); false otherwise. A target's last
    // snapshot (its sample counter at the required samples) that a later
    // publication found untaken comes first, one per take, so the window
    // sees every position complete.
    [[nodiscard]] bool TakePublished(AcquisitionSnapshot& target);

    // ---- the other windows of the procedure on the window thread ----
    // Queues the initialisation progress (no wait).
    void ShowInitProgress(int32_t percent, const std::string& text);
    void CloseInitProgress();
    // Shows the results dialog and waits for the user's answer; its action,
    // or 4 when a stop ended the wait (the dialog is then closed) or the
    // window thread is gone.
    int RunResultsDialog(const OxdResultsInput& input, OxdResultsAnswer& answer);

    // ---- errors of the window side ----
    void AddError(int code);
    // The last reported code; 0 when none since the last RaiseErrors.
    int GetLastReportedError();
    // Hands every reported code to the calling thread's error tree (the
    // first as root when asRoot) and forgets them.
    void RaiseErrors(bool asRoot);

    // Waits until the event is set, the time-out (ms, kOxdWaitInfinite: none)
    // passed or a stop message came; serves the procedure thread's other
    // messages meanwhile, ten per pass. Whether the event was set.
    [[nodiscard]] bool WaitWithMessagePump(const AcquisitionWaitEvent& event, uint32_t timeoutMs);
    // How long the pump's next wait may last: up to the time-out, in slices.
    uint32_t WaitSliceMs(Clock::TimePoint start, uint32_t timeoutMs) const;
    // Whether a wait has ended on a stop message (it was consumed there), so
    // that the procedure ends as stopped rather than failed. A stop taken in
    // the pass in which the window answered is posted again instead.
    bool StopReceived() const { return m_stopReceived; }

    // The window thread's object (tests reach the window through it).
    cAqcuisitionWindowDlgThread& GetWindowThread() { return *m_thread; }
    bool HasWindowThread() const { return m_threadAlive.load(); }

private:
    friend class cAqcuisitionWindowDlgThread;
    enum StagedPart : uint32_t { kStagedData = 1, kStagedAtTarget = 2, kStagedCounter = 4, kStagedDeviation = 8 };

    // Queues a handler of the window thread; false when the thread is gone.
    bool Post(std::function<void(cAqcuisitionWindowDlgThread&)> handler);
    // Queues a handler that sets an event and waits for it.
    bool PostAndWait(std::function<void(cAqcuisitionWindowDlgThread&)> handler, uint32_t timeoutMs);
    void WindowThreadEnded() { m_threadAlive = false; }
    void Debug(const std::string& line) const;

    Options m_options;
    // Shared with the tasks queued on the window thread (see cAqcuisitionWindowDlgThread).
    std::shared_ptr<cAqcuisitionWindowDlgThread> m_thread;
    std::atomic<bool> m_threadAlive{false};
    bool m_stopReceived = false;               // procedure thread only

    AcquisitionSnapshot m_staging;             // procedure thread only
    uint32_t m_stagedParts = 0;                // procedure thread only
    std::mutex m_publishLock;                  // guards what follows
    AcquisitionSnapshot m_published;
    bool m_newData = false;
    // Last snapshots of targets, untaken when the next came: at most one per
    // visited target.
    std::deque<AcquisitionSnapshot> m_finals;

    std::mutex m_errorLock;                    // guards what follows
    std::vector<int> m_errors{0};              // first entry always 0
};
