#include "core/ZCriticalSection.h"

#include <cassert>

#include "core/ZLogger.h"

namespace {
// Its address tells the live threads apart; cheaper to read than a thread id.
thread_local char t_threadToken;

// A Leave without the Enter that it matches means that the calling code lost
// count; releasing then would let another thread into guarded data.
void ReportForeignLeave(const ZCriticalSection* section)
{
    ZLogger::GetInstance()->Log(kLogAssertion, 0, 0, __LINE__, section, nullptr);
    assert(!"ZCriticalSection::Leave by a thread that does not hold the section");
}
}  // namespace

void ZCriticalSection::Enter() noexcept
{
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
    if (m_owner.load(std::memory_order_relaxed) != &t_threadToken) return ReportForeignLeave(this);
    if (--m_depth == 0) {
        m_owner.store(nullptr, std::memory_order_relaxed);
        m_mutex.unlock();
    }
}
