#pragma once
// The worker thread's boundary with a hook at the start of every cycle, for
// the tests of the worker thread: after it signalled its start, the thread
// asks for the run flag once before each cycle, and the hook runs then (an
// exception from it leaves the cycle as one from the worker would). Counts
// the start and end signals.
//
//   CycleHookThreadBoundary boundary{&document, &hub};
//   boundary.beforeCycle = [&] { ++cycles; };   // set before the thread starts

#include <atomic>
#include <functional>

#include "worker/VornWorkerThreadBoundary.h"

class CycleHookThreadBoundary : public VornWorkerThreadBoundary {
public:
    using VornWorkerThreadBoundary::VornWorkerThreadBoundary;

    bool GetWorkerThreadRun() override
    {
        const bool run = VornWorkerThreadBoundary::GetWorkerThreadRun();
        if (run && started.load() > 0 && ended.load() == 0 && beforeCycle) beforeCycle();
        return run;
    }
    void SignalWorkerThreadStarted() override
    {
        ++started;
        VornWorkerThreadBoundary::SignalWorkerThreadStarted();
    }
    void SignalWorkerThreadEnded() override
    {
        ++ended;
        VornWorkerThreadBoundary::SignalWorkerThreadEnded();
    }

    std::function<void()> beforeCycle;   // called in the worker thread
    std::atomic<int> started{0};
    std::atomic<int> ended{0};
};
