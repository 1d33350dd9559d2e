#pragma once
// Whether the system lets a thread choose its time slice, asked on a thread
// of its own: false where it reports no slices or refuses the request as a
// whole (no such call, or a sandbox that forbids it). Any other failure of
// the request counts as allowed, so that the tests that skip on false still
// see a request that the code gets wrong.

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/ThreadTimeSlice.h"

inline bool SystemLetsThreadsChooseTimeSlices()
{
    bool lets = false;
    std::thread probe([&lets] {
        if (CurrentTimeSlice() == std::chrono::microseconds(0)) return;
        const int result = RequestTimeSlice(std::chrono::microseconds(700));
        lets = result != ENOSYS && result != EPERM;
    });
    probe.join();
    return lets;
}
