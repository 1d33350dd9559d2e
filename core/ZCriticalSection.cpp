#include "core/ZCriticalSection.h"

namespace {
// Its address tells the live threads apart; cheaper to read than a thread id.
thread_local char t_threadToken;
}  // namespace

ZCriticalSection::~ZCriticalSection()
{
    m_initialised.store(false, std::memory_order_release);
}

void ZCriticalSection::Enter() noexcept
{
    if (!m_initialised.load(std::memory_order_acquire)) return;
    const void* const self = &t_threadToken;
    // Only this thread ever stores its own token, so a relaxed read that sees it
    // proves that this thread holds the section already.
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return;
    }
    m_mutex.lock();
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
}

void ZCriticalSection::Leave() noexcept
{
    if (!m_initialised.load(std::memory_order_acquire)) return;
    if (m_owner.load(std::memory_order_relaxed) != &t_threadToken) return;
    if (--m_depth == 0) {
        m_owner.store(nullptr, std::memory_order_relaxed);
        m_mutex.unlock();
    }
}
