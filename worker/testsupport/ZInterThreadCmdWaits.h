#pragma once
// Waiting in a test for another thread (a sender of inter-thread commands, or
// the handler's loop) to get somewhere, with a generous deadline instead of a
// sleep that the result would depend on.

#include <chrono>
#include <functional>
#include <thread>

// False when the other thread did not get there within 20 seconds.
inline bool EventuallyOnOtherThread(const std::function<bool()>& reached)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reached()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
