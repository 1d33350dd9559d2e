#include "worker_boundary/WakeSignal.h"

namespace {

// The signal whose raises the calling thread defers, if any.
thread_local WakeSignal* t_deferred = nullptr;

}  // namespace

WakeSignal::Deferral::Deferral(WakeSignal& signal) : m_outer(t_deferred), m_signal(signal)
{
    t_deferred = &signal;
}

WakeSignal::Deferral::~Deferral()
{
    t_deferred = m_outer;
    // A deferral nested in one of the same signal leaves the wake to it.
    if (m_outer == &m_signal) return;
    std::unique_lock lock(m_signal.m_mutex);
    if (m_signal.m_up) m_signal.WakeOnce(lock);
}

void WakeSignal::Raise()
{
    std::unique_lock lock(m_mutex);
    m_up = true;
    if (t_deferred != this) WakeOnce(lock);
}

void WakeSignal::WakeOnce(std::unique_lock<std::mutex>& lock)
{
    if (m_woken) return;
    m_woken = true;
    ++m_wakes;
    lock.unlock();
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
    m_woken = false;
    return raised;
}
