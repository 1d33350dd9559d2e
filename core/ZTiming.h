#pragma once
// Time for the whole system: sleeping, the high-resolution counter that the
// trace logger and the stopwatch read, and wall-clock time stamps.
//
// The counter runs on the steady clock (CLOCK_MONOTONIC) in nanoseconds, so
// intervals never jump with the wall clock. Wall-clock time is used only for
// time stamps that are shown or stored.

#include <cstdint>
#include <iosfwd>

// Suspends the calling thread for that many milliseconds.
void SleepMs(uint32_t milliseconds);

// The counter: nanoseconds of the steady clock.
int64_t GetPerformanceCounter();
// Counter ticks per second (1000000000).
int64_t GetPerformanceFrequency();

// Microseconds from start to end, two counter values, truncated toward zero.
int64_t ElapsedMicroseconds(int64_t start, int64_t end);
// The same for a counter of the given frequency (ticks per second, > 0).
int64_t ElapsedMicroseconds(int64_t start, int64_t end, int64_t frequency);

// Writes (time - reference) of a counter of that frequency as seconds, a point
// and six digits of microseconds, with the microseconds always 0..999999
// ("-2.500000" for -1.5 s).
std::ostream& FormatElapsedTime(std::ostream& stream, int64_t time, int64_t reference, int64_t frequency);

// A wall-clock time stamp with milliseconds, laid out as the C runtime's
// _ftime gives it (the logger stores it in its dumps).
struct TimeStamp {
    int32_t time = 0;        // seconds since 1970-01-01 UTC
    uint16_t millitm = 0;    // milliseconds within the second
    int16_t timezone = 0;    // minutes west of UTC
    int16_t dstflag = 0;     // daylight-saving time in force
};

// The current wall-clock time.
TimeStamp TakeTimeStamp();

// Milliseconds from the stamp to now on the wall clock; 0 when the clock
// stands before the stamp (set back, or a stamp from the future). Wraps after
// about 49.7 days. Waits that must not follow the wall clock use ZStopwatch.
uint32_t GetElapsedMilliseconds(const TimeStamp* stamp);
// The same against a given "now", for callers that hold both stamps.
uint32_t GetElapsedMilliseconds(const TimeStamp& stamp, const TimeStamp& now);
