/*
 * Sleeps through the injected function if set, otherwise blocks the calling thread.
 */
#include "link/LinkClock.h"

#include <thread>

void LinkClock::SleepMs(uint32_t milliseconds) const
{
    if (sleepMs) {
        sleepMs(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}
