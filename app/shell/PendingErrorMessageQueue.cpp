#include "app/shell/PendingErrorMessageQueue.h"

#include <utility>

void PendingErrorMessageQueue::PushBack(const std::string& text)
{
    // The copy is made before the lock: nothing but list moves under it.
    std::string copy(text.data(), text.size());
    ZScopedLock lock(m_section);
    if (m_texts.size() >= kCapacity) {
        m_texts.pop_front();
        ++m_dropped;
    }
    m_texts.push_back(std::move(copy));
}

int PendingErrorMessageQueue::GetCount() const
{
    ZScopedLock lock(m_section);
    return static_cast<int>(m_texts.size());
}

std::string PendingErrorMessageQueue::GetFront() const
{
    ZScopedLock lock(m_section);
    return m_texts.empty() ? std::string() : m_texts.front();
}

bool PendingErrorMessageQueue::PopFront()
{
    ZScopedLock lock(m_section);
    if (m_texts.empty()) return false;
    m_texts.pop_front();
    return true;
}

bool PendingErrorMessageQueue::TakeFront(std::string& out)
{
    ZScopedLock lock(m_section);
    if (m_texts.empty()) return false;
    out = std::move(m_texts.front());
    m_texts.pop_front();
    return true;
}

size_t PendingErrorMessageQueue::GetDroppedCount() const
{
    ZScopedLock lock(m_section);
    return m_dropped;
}
