#include "app/shell/OxdThreadMessageQueue.h"

#include <algorithm>

void OxdThreadMessageQueue::Post(int message)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
}

bool OxdThreadMessageQueue::Take(int& message)
{
    std::lock_guard lock(m_mutex);
    if (m_messages.empty()) return false;
    message = m_messages.front();
    m_messages.pop_front();
    return true;
}

bool OxdThreadMessageQueue::IsEmpty() const
{
    std::lock_guard lock(m_mutex);
    return m_messages.empty();
}

bool OxdThreadMessageQueue::HasStop() const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_messages.begin(), m_messages.end(), kOxdStopMessage) != m_messages.end();
}
