#pragma once
// The small object through which the worker thread starts and stops the
// command-processor thread: a run flag that the worker side sets and the
// command-processor thread reads before every pass, and an "active" signal
// that the command-processor thread raises while its loop runs.
//
// Three threads may touch it at most: the worker (creates it, sets the run
// flag, tests or waits for the signal), the command-processor thread (reads
// the flag, raises and lowers the signal). The worker destroys it only after
// the signal went down.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/ZCriticalSection.h"

class VornThreadInterface;

class VornThreadBoundaryInterfaceForCommandProcessor {
public:
    virtual ~VornThreadBoundaryInterfaceForCommandProcessor() = default;
    virtual VornThreadInterface* GetThreadInterface() = 0;
    virtual bool GetCommandProcessorThreadRun() = 0;
    virtual void SignalCommandProcessorThreadActive() = 0;
    virtual void SignalCommandProcessorThreadEnded() = 0;
};

class VornCommandProcessorThreadBoundary : public VornThreadBoundaryInterfaceForCommandProcessor {
public:
    // threadInterface is the application's, borrowed; it outlives the boundary.
    explicit VornCommandProcessorThreadBoundary(VornThreadInterface* threadInterface);

    VornThreadInterface* GetThreadInterface() override { return m_threadInterface; }
    bool GetCommandProcessorThreadRun() override;
    void SignalCommandProcessorThreadActive() override;
    void SignalCommandProcessorThreadEnded() override;

    // false asks the thread to end before its next pass.
    void SetCommandProcessorThreadRun(bool run);
    // Whether the signal is up, without waiting.
    bool IsCommandProcessorThreadActive();
    // Waits until the signal is up (active true) or down (false), at most
    // until the deadline; the signal's state at the end. Lets the worker wait
    // without polling.
    bool WaitForCommandProcessorThreadActive(bool active, std::chrono::steady_clock::time_point deadline);

private:
    VornThreadInterface* m_threadInterface;
    ZCriticalSection m_section;
    bool m_run = true;  // under m_section
    std::mutex m_eventMutex;
    std::condition_variable m_eventChanged;
    bool m_active = false;  // the signal, under m_eventMutex
};
