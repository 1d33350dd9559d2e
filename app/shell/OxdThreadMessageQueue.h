#pragma once
// The message queue of the automatic reference procedure's thread: the
// application posts the stop message to it, the acquisition window's skip
// button the skip message. The procedure takes them where it waits: in its
// initialisation progress, its wait for the window and its acquisition loop.
// Any thread may post; only the procedure thread takes.
//
//   OxdThreadMessageQueue messages;
//   messages.Post(kOxdStopMessage);                  // GUI thread
//   int message = 0;
//   while (messages.Take(message)) ...               // procedure thread

#include <deque>
#include <functional>
#include <mutex>

// The thread messages, by their established numbers.
inline constexpr int kOxdStopMessage = 1047;   // ends the procedure
inline constexpr int kOxdSkipMessage = 1147;   // skips the current target

class OxdThreadMessageQueue {
public:
    // Called under the queue's lock after every post, so that the procedure
    // thread can wait on what else it waits for and still see a message at
    // once; empty: none. The observer must not use the queue.
    using PostObserver = std::function<void()>;
    // The observer it replaces.
    PostObserver SetPostObserver(PostObserver observer);
    // Observes the queue (if any) for as long as it lives, then gives the
    // observer it replaced (a wait around a nested one) back.
    class PostObserverScope {
    public:
        PostObserverScope(OxdThreadMessageQueue* queue, PostObserver observer);
        ~PostObserverScope();
        PostObserverScope(const PostObserverScope&) = delete;
        PostObserverScope& operator=(const PostObserverScope&) = delete;

    private:
        OxdThreadMessageQueue* m_queue;
        PostObserver m_previous;
    };

    void Post(int message);
    // The oldest message, removed; false when none waits.
    [[nodiscard]] bool Take(int& message);
    bool IsEmpty() const;
    // Whether a stop message waits (it stays queued).
    bool HasStop() const;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_messages;
    PostObserver m_observer;
};
