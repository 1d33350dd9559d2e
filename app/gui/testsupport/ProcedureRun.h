#pragma once
// The automatic reference procedure's side on a thread of its own, while the
// test's thread, the GUI thread, serves the acquisition window's port. The
// procedure stops at numbered steps until the GUI thread lets it go on.
// Header-only.
//
//   ProcedureRun run([&](ProcedureRun& procedure) {
//       ...                      // requests to the window's proxy
//       procedure.Reach(1);      // waits for the GUI thread's Continue
//   });
//   run.ServeUntil(1);           // serves the port until step 1
//   ...                          // looks at the window
//   run.Continue();

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

class ProcedureRun {
public:
    static constexpr int kDone = 1000;

    explicit ProcedureRun(std::function<void(ProcedureRun&)> body)
        : m_thread([this, body = std::move(body)] {
              body(*this);
              Reach(kDone, false);
          })
    {
    }
    ~ProcedureRun()
    {
        Continue();
        ServeUntil([this] { return m_reached.load() == kDone; });
        m_thread.join();
    }

    // Procedure thread: reached step; waits until the GUI thread says go on.
    void Reach(int step, bool wait = true)
    {
        std::unique_lock lock(m_mutex);
        m_reached = step;
        if (wait) m_changed.wait(lock, [&] { return m_allowed >= step; });
    }
    // GUI thread: serves the port until the procedure reached step.
    void ServeUntil(int step)
    {
        ServeUntil([this, step] { return m_reached.load() >= step; });
    }
    static void ServeUntil(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                // A thread still waits on this one: nothing can end cleanly.
                std::fputs("The procedure's side did not get on within a minute.\n", stderr);
                std::abort();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    // GUI thread: lets the procedure go on.
    void Continue()
    {
        std::lock_guard lock(m_mutex);
        m_allowed = m_reached.load();
        m_changed.notify_all();
    }
    bool Done() const { return m_reached.load() == kDone; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::atomic<int> m_reached{0};
    int m_allowed = 0;
    std::thread m_thread;
};
