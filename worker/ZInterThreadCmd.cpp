#include "worker/ZInterThreadCmd.h"

bool ZInterThreadCmdBase::Begin(bool unlessWithdrawn)
{
    std::lock_guard lock(m_mutex);
    if (m_executing) return false;
    // Checked under the same lock that marks the call begun: a sender that
    // withdraws the command either comes first, or waits for the call.
    if (unlessWithdrawn && m_completion == Completion::Withdrawn) return false;
    m_executing = true;
    return true;
}

void ZInterThreadCmdBase::Execute()
{
    if (Begin(false)) CallAndComplete();
}

void ZInterThreadCmdBase::ExecuteUnlessWithdrawn()
{
    if (Begin(true)) CallAndComplete();
}

void ZInterThreadCmdBase::CallAndComplete()
{
    // Without the lock: the call may take locks of its own, or send commands.
    Call();
    {
        std::lock_guard lock(m_mutex);
        m_executing = false;
        m_completion = Completion::Ran;
    }
    m_completed.notify_all();
}

void ZInterThreadCmdBase::Signal(Completion completion)
{
    {
        std::lock_guard lock(m_mutex);
        // A running call completes by itself; a completed command stays so.
        if (m_executing || m_completion != Completion::Pending) return;
        m_completion = completion;
    }
    m_completed.notify_all();
}

void ZInterThreadCmdBase::Rearm()
{
    std::lock_guard lock(m_mutex);
    m_completion = Completion::Pending;
}

bool ZInterThreadCmdBase::WaitForCompletion(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    const auto completed = [this] { return m_completion != Completion::Pending; };
    if (!m_completed.wait_for(lock, limit, completed)) {
        if (!m_executing) {
            m_completion = Completion::Withdrawn;
            return false;
        }
        // The call has begun on the handler's thread and ends there.
        m_completed.wait(lock, completed);
    }
    return m_completion == Completion::Ran;
}

ZInterThreadCmdBase::Completion ZInterThreadCmdBase::GetCompletion()
{
    std::lock_guard lock(m_mutex);
    return m_completion;
}
