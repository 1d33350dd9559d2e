#pragma once
// What the tests read of a wake signal besides its raises: how many times it
// has woken its consumer. Header-only.

#include <cstdint>
#include <mutex>

#include "worker_boundary/WakeSignal.h"

class WakeSignalTestAccess {
public:
    static uint64_t Wakes(WakeSignal& signal)
    {
        std::lock_guard lock(signal.m_mutex);
        return signal.m_wakes;
    }
};
