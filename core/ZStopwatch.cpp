#include "core/ZStopwatch.h"

#include "core/ZTiming.h"

ZStopwatch::ZStopwatch() : m_frequency(GetPerformanceFrequency()) {}

bool ZStopwatch::Start()
{
    m_startCount = GetPerformanceCounter();
    return true;
}

int64_t ZStopwatch::GetElapsedMs() const
{
    if (m_frequency <= 0) return 0;
    // Divided first where the frequency allows: ticks x 1000 would overflow
    // after about 106 days on a nanosecond counter.
    const int64_t ticks = GetPerformanceCounter() - m_startCount;
    if (m_frequency % 1000 == 0) return ticks / (m_frequency / 1000);
    return ticks * 1000 / m_frequency;
}
