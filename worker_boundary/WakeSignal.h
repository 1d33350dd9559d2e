#pragma once
// A signal that lets a thread wait for work instead of sleeping: a producer
// raises it after it put something where the consumer looks (a ZLockedList
// does so on every push when it was given one); the consumer waits for it at
// most a given time and lowers it as it wakes. Raises while it is up count
// once: the consumer drains everything waiting after it woke, and only the
// first of them wakes it (waking a sleeping thread is a system call; the
// later raises would only make it run again for nothing).
//
// A producer that pushes several entries in one go (a cycle's records) may
// hold a Deferral meanwhile: its own raises put the signal up without waking
// the consumer, and the deferral's end wakes it once, so that the consumer
// does not run between the pushes. The consumer's wait ends no later than its
// limit whatever is deferred.
//
// Any thread may raise it; one thread waits. It takes only its own mutex and
// calls nothing under it.
//
//   WakeSignal wake;
//   ZLockedList<int> events(256, kDropCode, &wake);   // producer: PushBack
//   while (running) { Drain(events); wake.WaitFor(2ms); }   // consumer
//   { WakeSignal::Deferral held(wake); ... several pushes ... }   // one wake

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "core/Clock.h"

class WakeSignal {
public:
    // The calling thread's raises of the signal wake the consumer at the
    // end of the scope, once, instead of each time; other threads' raises
    // wake it as always. Scopes on one thread nest (the outermost one wakes).
    class Deferral {
    public:
        explicit Deferral(WakeSignal& signal);
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;

    private:
        WakeSignal* m_outer;   // the deferral this one is nested in, of this or another signal
        WakeSignal& m_signal;
    };

    // clock: the time base of the waits' limits; a test's clock lets a limit
    // pass without the test waiting for it.
    explicit WakeSignal(Clock clock = {}) : m_clock(std::move(clock)) {}
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    void Raise();
    // Returns at once when the signal is up, else when it goes up or the
    // limit has passed on the clock; true when it was raised. The signal is
    // down afterwards.
    bool WaitFor(Clock::Duration limit);

private:
    friend class WakeSignalTestAccess;   // worker_boundary/testsupport: the wakes counted

    // Wakes the consumer unless it was woken since the signal went up.
    void WakeOnce(std::unique_lock<std::mutex>& lock);

    Clock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_raised;
    bool m_up = false;     // under m_mutex
    bool m_woken = false;  // under m_mutex: the consumer was woken since the signal went up
    uint64_t m_wakes = 0;  // under m_mutex: the wakes made
};
