/*
 * Keeps two independent flags under separate locks: the run flag is simply read and written, while
 * the active signal is paired with a condition variable so that a waiter can sleep until it
 * changes.
 */
#include "command/VornCommandProcessorThreadBoundary.h"

VornCommandProcessorThreadBoundary::VornCommandProcessorThreadBoundary(VornThreadInterface* threadInterface)
    : m_threadInterface(threadInterface)
{
}

bool VornCommandProcessorThreadBoundary::GetCommandProcessorThreadRun()
{
    ZScopedLock lock(m_section);
    return m_run;
}

void VornCommandProcessorThreadBoundary::SetCommandProcessorThreadRun(bool run)
{
    ZScopedLock lock(m_section);
    m_run = run;
}

void VornCommandProcessorThreadBoundary::SignalCommandProcessorThreadActive()
{
    {
        std::lock_guard lock(m_eventMutex);
        m_active = true;
    }
    m_eventChanged.notify_all();
}

void VornCommandProcessorThreadBoundary::SignalCommandProcessorThreadEnded()
{
    {
        std::lock_guard lock(m_eventMutex);
        m_active = false;
    }
    m_eventChanged.notify_all();
}

bool VornCommandProcessorThreadBoundary::IsCommandProcessorThreadActive()
{
    std::lock_guard lock(m_eventMutex);
    return m_active;
}

bool VornCommandProcessorThreadBoundary::WaitForCommandProcessorThreadActive(
    bool active, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_eventMutex);
    // The predicate is tested before sleeping, so a signal already in the wanted state returns at
    // once. The result is the signal, not success: waiting for false yields false when it went
    // down, true on timeout.
    m_eventChanged.wait_until(lock, deadline, [&] { return m_active == active; });
    return m_active;
}
