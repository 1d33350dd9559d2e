#pragma once
// The camera-jump thread: it keeps the jump points of the selected camera and
// their jump file, takes the probe frames while the camera-jump dialog holds
// the probe-frame buffer, and hands the jump transformation to the worker
// through the thread interface. It loads the camera's jump file at its start
// and again whenever the worker publishes another one (looked at every
// 100 ms).
//
// It holds no window: the dialog (on the GUI thread) reads a view of the
// points, queues the user's commands, which this thread carries out in the
// order queued, and answers the questions this thread leaves for it. The
// change callback, called on this thread, tells the dialog to look again.
//
//   CameraJumpThread jump(&hub, options);
//   BestEffort(jump.Start());
//   jump.NewJump();                                 // GUI thread: the user's command
//   CameraJumpThread::View view = jump.GetView();   // GUI thread: what to show
//   ...
//   if (!jump.Quit(30000)) ...                      // at shut-down: it did not end in time

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_data/CameraJump.h"
#include "app_data/VornThreadInterface.h"
#include "core/Clock.h"

class CameraJumpThread {
public:
    // What the user must be told (or asked, for kReplaceMeasured) before the
    // thread goes on with the frame it holds.
    enum class Question {
        kNone,
        kNewJumpNotPossible,    // "New jump not possible ..."
        kNoPointSelected,       // the frame was discarded
        kAllPointsMeasured,     // the frame was discarded
        kReplaceMeasured,       // answer with AnswerReplace
    };

    struct View {
        std::vector<CameraJump::Point> points;
        std::vector<std::string> names;
        // Per point: the residual as "%10.3f", "DISABLED" or empty.
        std::vector<std::string> residuals;
        bool jumpMode = false;
        size_t current = 0;
        double meanResidual = 0.0;   // mm; 0 without a fit
        bool fitted = false;
        std::string loadedPath;
        uint64_t version = 0;        // counts the changes
    };

    struct Options {
        Clock clock;
        // Called on the thread after the view changed or a question was left.
        std::function<void()> changed;
        std::function<void(const std::string&)> debugOutput;
        uint32_t publishTimeoutMs = 5000;
        std::chrono::milliseconds fileCheckPeriod{100};
    };

    // The shared thread interface outlives the thread.
    CameraJumpThread(VornThreadInterface* shared, Options options);
    ~CameraJumpThread();
    CameraJumpThread(const CameraJumpThread&) = delete;
    CameraJumpThread& operator=(const CameraJumpThread&) = delete;

    // Starts the thread: it resets, takes the worker's jump file and loads it.
    // 0, or the system's error.
    [[nodiscard]] int Start();
    // Asks the thread to end (at shut-down) and waits for it at most limitMs
    // on the clock: true once it has ended (or never ran), false when it
    // still runs. The thread's own waits end when it is asked to, so only
    // a file that does not answer keeps it. The destructor waits for it.
    [[nodiscard]] bool Quit(uint32_t limitMs);
    // The thread has started and not yet ended.
    bool IsRunning() const { return m_thread.joinable() && !m_ended.load(); }

    // ---- Commands of the dialog, carried out on the thread in order ----
    void NewJump();
    void ResetJump();
    void DeleteCurrentPoint();
    void MarkCurrentPoint();
    void EditCurrentPoint(const std::string& name, const CVector& position);
    void SelectPoint(size_t index);
    // Leaving the dialog: the transformation is computed, handed to the
    // worker and the file saved.
    void FinishJump();
    // The answer to kReplaceMeasured.
    void AnswerReplace(bool replace);

    View GetView() const;
    // The oldest question waiting for the dialog, removed.
    Question TakeQuestion();

    // The thread's work once, without its thread (tests): the queued
    // commands, one probe frame, and the jump file's check when it is due.
    void RunOnce();

private:
    enum class Command { kNewJump, kReset, kDelete, kMark, kEdit, kSelect, kFinish, kAnswer };
    struct QueuedCommand {
        Command command;
        std::string name;
        CVector position;
        size_t index = 0;
        bool yes = false;
    };

    void Run();
    void Queue(QueuedCommand command);
    void Carry(const QueuedCommand& command);
    void TakeFrame();
    void CheckJumpFile();
    void Load();
    void Reset();
    void Publish();
    void UpdateView();
    void Ask(Question question);
    void Debug(const std::string& line) const;
    bool IsQuitAsked() const;

    VornThreadInterface* m_shared;
    Options m_options;
    VornThreadInterface m_private;
    CameraJump m_jump;
    std::string m_loadedPath;
    bool m_holdsFrame = false;     // a frame waits for the answer to kReplaceMeasured
    CVector m_heldOrigin;
    Clock::TimePoint m_lastFileCheck{};
    bool m_started = false;

    mutable std::mutex m_mutex;    // guards what follows
    std::condition_variable m_wake;
    std::deque<QueuedCommand> m_commands;
    std::deque<Question> m_questions;
    View m_view;
    bool m_quit = false;

    std::atomic<bool> m_ended{false};   // set by the thread as it ends
    std::thread m_thread;
};
