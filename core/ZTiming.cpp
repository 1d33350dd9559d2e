/*
 * Reads two clocks and does the arithmetic on their values. The steady clock gives nanosecond
 * ticks for intervals, which are turned into microseconds or text; the wall clock gives stamps
 * whose distance is counted in milliseconds. No state is kept, so calls may come from several
 * threads and in any order.
 */
#include "core/ZTiming.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <thread>

#include <time.h>

namespace {
constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kNanosecondsPerSecond = 1000000000;

// (ticks x 1000000 / frequency) without the overflow of the plain product,
// which a nanosecond counter would reach after 2.5 hours; truncates toward
// zero exactly as the plain formula does.
int64_t TicksToMicroseconds(int64_t ticks, int64_t frequency)
{
    // Whole seconds are scaled apart from the remainder, which stays below the frequency and so
    // keeps its product small. 3615340 ticks at 3579545 Hz give 1000000 + 35795 x 1000000 /
    // 3579545 = 1009999.
    return ticks / frequency * kMicrosecondsPerSecond + ticks % frequency * kMicrosecondsPerSecond / frequency;
}
}  // namespace

void SleepMs(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t GetPerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t GetPerformanceFrequency()
{
    return kNanosecondsPerSecond;
}

int64_t ElapsedMicroseconds(int64_t start, int64_t end)
{
    return ElapsedMicroseconds(start, end, GetPerformanceFrequency());
}

int64_t ElapsedMicroseconds(int64_t start, int64_t end, int64_t frequency)
{
    if (frequency <= 0) return 0;
    // 1000 for the nanosecond counter, so 1999 ticks make 1 microsecond.
    const int64_t divisor = frequency / kMicrosecondsPerSecond;
    // Below one tick per microsecond the integer divisor would be 0.
    if (divisor == 0) return TicksToMicroseconds(end - start, frequency);
    return (end - start) / divisor;
}

std::ostream& FormatElapsedTime(std::ostream& stream, int64_t time, int64_t reference, int64_t frequency)
{
    const int64_t microseconds = frequency > 0 ? TicksToMicroseconds(time - reference, frequency) : 0;
    int64_t seconds = microseconds / kMicrosecondsPerSecond;
    int64_t rest = microseconds - seconds * kMicrosecondsPerSecond;
    // For -1.5 s the division leaves -1 and -500000; borrowing one second makes it -2 and 500000,
    // printed as "-2.500000".
    if (rest < 0) {
        seconds -= 1;
        rest += kMicrosecondsPerSecond;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%" PRId64 ".%06" PRId64, seconds, rest);
    return stream << text;
}

TimeStamp TakeTimeStamp()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    TimeStamp stamp;
    stamp.time = static_cast<int32_t>(now.tv_sec);
    stamp.millitm = static_cast<uint16_t>(now.tv_nsec / 1000000);
    tm local{};
    const time_t seconds = now.tv_sec;
    if (localtime_r(&seconds, &local) != nullptr) {
        // tm_gmtoff counts seconds east of UTC, hence the sign: 3600 becomes -60. When the
        // conversion fails, both fields stay 0.
        stamp.timezone = static_cast<int16_t>(-local.tm_gmtoff / 60);
        stamp.dstflag = static_cast<int16_t>(local.tm_isdst > 0 ? 1 : 0);
    }
    return stamp;
}

uint32_t GetElapsedMilliseconds(const TimeStamp* stamp)
{
    if (stamp == nullptr) return 0;
    return GetElapsedMilliseconds(*stamp, TakeTimeStamp());
}

uint32_t GetElapsedMilliseconds(const TimeStamp& stamp, const TimeStamp& now)
{
    if (now.time < stamp.time) return 0;
    const int32_t milliseconds = int32_t{now.millitm} - int32_t{stamp.millitm};
    // A negative difference is an error only within the same second; otherwise the seconds make up
    // for it below.
    if (now.time == stamp.time && milliseconds < 0) return 0;
    // 32-bit arithmetic as before: the result wraps after about 49.7 days.
    const uint32_t seconds = static_cast<uint32_t>(now.time) - static_cast<uint32_t>(stamp.time);
    // From 1000.900 to 1002.100 the milliseconds are -800; as an unsigned number they wrap, and
    // 2000 plus that wraps back to 1200.
    return seconds * 1000u + static_cast<uint32_t>(milliseconds);
}
