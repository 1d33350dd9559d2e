#pragma once
// A signal that lets a thread wait for work instead of sleeping: a producer
// raises it after it put something where the consumer looks (a ZLockedList
// does so on every push when it was given one); the consumer waits for it at
// most a given time and lowers it as it wakes. Raises while it is up count
// once: the consumer drains everything waiting after it woke.
//
// Any thread may raise it; one thread waits. It takes only its own mutex and
// calls nothing under it.
//
//   WakeSignal wake;
//   ZLockedList<int> events(256, kDropCode, &wake);   // producer: PushBack
//   while (running) { Drain(events); wake.WaitFor(2ms); }   // consumer

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "core/Clock.h"

class WakeSignal {
public:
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
    Clock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_raised;
    bool m_up = false;  // under m_mutex
};
