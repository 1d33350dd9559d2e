#pragma once
// A fine timer on the steady high-resolution counter, for waits, time-outs and
// pacing. Belongs to the object that holds it; not shared between threads.

#include <cstdint>

class ZStopwatch {
public:
    ZStopwatch();

    // Takes the current counter value as the start; always succeeds.
    bool Start();
    // Whole milliseconds since Start, truncated. A watch that was never
    // started counts from the counter's origin (the machine's start), so a
    // check such as "2000 ms since the last tick" fires at once.
    int64_t GetElapsedMs() const;

private:
    int64_t m_startCount = 0;
    int64_t m_frequency;
};
