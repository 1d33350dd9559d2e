#include "worker_boundary/WakeSignal.h"

void WakeSignal::Raise()
{
    {
        std::lock_guard lock(m_mutex);
        m_up = true;
    }
    m_raised.notify_one();
}

bool WakeSignal::WaitFor(std::chrono::steady_clock::duration limit)
{
    std::unique_lock lock(m_mutex);
    const bool raised = m_raised.wait_until(lock, std::chrono::steady_clock::now() + limit, [this] { return m_up; });
    m_up = false;
    return raised;
}
