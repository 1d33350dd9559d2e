/*
 * Keeps posted messages in a bounded queue under one lock and calls the wake only after that lock
 * is released, under a second one.
 */
#include "worker/VornGuiMessageQueue.h"

#include <utility>

VornGuiMessageQueue::VornGuiMessageQueue(std::function<void()> wake) : m_wake(std::move(wake)) {}

void VornGuiMessageQueue::Post(uint32_t message, intptr_t wParam, intptr_t lParam)
{
    {
        ZScopedLock lock(m_section);
        if (m_messages.size() >= kMaxWaitingMessages) {
            // At 1024 waiting messages the new one is lost, the older ones stay, and no wake runs
            // for it.
            ++m_dropped;
            return;
        }
        m_messages.push_back(VornGuiPostedMessage{message, wParam, lParam});
    }
    ZScopedLock lock(m_wakeSection);
    if (m_wake) m_wake();
}

void VornGuiMessageQueue::DetachWake()
{
    ZScopedLock lock(m_wakeSection);
    m_wake = nullptr;
}

std::vector<VornGuiPostedMessage> VornGuiMessageQueue::TakeAll()
{
    ZScopedLock lock(m_section);
    std::vector<VornGuiPostedMessage> taken(m_messages.begin(), m_messages.end());
    m_messages.clear();
    return taken;
}

size_t VornGuiMessageQueue::GetDroppedCount() const
{
    ZScopedLock lock(m_section);
    return m_dropped;
}
