#include "worker_boundary/WakeSignal.h"

void WakeSignal::Raise()
{
    {
        std::lock_guard lock(m_mutex);
        m_up = true;
    }
    m_raised.notify_one();
}

bool WakeSignal::WaitFor(Clock::Duration limit)
{
    std::unique_lock lock(m_mutex);
    bool raised = m_up;
    if (!raised && m_clock.IsSteady()) {
        raised = m_raised.wait_for(lock, limit, [this] { return m_up; });
    } else if (!raised) {
        lock.unlock();
        m_clock.SleepUntil(m_clock.Now() + limit);
        lock.lock();
        raised = m_up;
    }
    m_up = false;
    return raised;
}
