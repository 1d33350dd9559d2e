/*
 * Keeps a locked first-in, first-out list of integer messages: Post appends and then calls the
 * observer under the same lock, Take removes from the front, and IsEmpty and HasStop look without
 * removing. Scopes can nest, each one holding the observer it displaced.
 */
#include "app/shell/OxdThreadMessageQueue.h"

#include <algorithm>
#include <utility>

OxdThreadMessageQueue::PostObserver OxdThreadMessageQueue::SetPostObserver(PostObserver observer)
{
    std::lock_guard lock(m_mutex);
    std::swap(m_observer, observer);
    return observer;
}

OxdThreadMessageQueue::PostObserverScope::PostObserverScope(OxdThreadMessageQueue* queue, PostObserver observer)
    : m_queue(queue)
{
    if (m_queue != nullptr) m_previous = m_queue->SetPostObserver(std::move(observer));
}

OxdThreadMessageQueue::PostObserverScope::~PostObserverScope()
{
    // Scopes on one queue must end in the reverse order of their start, or an older observer is
    // put back over a newer one.
    if (m_queue != nullptr) m_queue->SetPostObserver(std::move(m_previous));
}

void OxdThreadMessageQueue::Post(int message)
{
    std::lock_guard lock(m_mutex);
    m_messages.push_back(message);
    // Under the lock: an observer that its scope just removed is never called.
    if (m_observer) m_observer();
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
