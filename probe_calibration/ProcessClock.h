#pragma once
// The clock of the probe library's timers and of its clock device: ticks of
// one millisecond since the clock was set (or first read), as a 32-bit signed
// count that wraps to 0 after 2^31 ticks, as the C library's process clock
// did. It reads a core Clock (the steady clock unless a test or program sets
// another), so timers never depend on the wall clock and tests move time by hand.
//
//   ManualClock manual;
//   SetProcessClock(manual.Clock());          // ticks start at 0 now
//   manual.Advance(std::chrono::milliseconds(500));
//   ProcessClockTicks();                      // 500
//
// Process-wide; set it before the library's objects are used, on the thread
// that uses them.

#include <cstdint>

struct Clock;

// The span of the tick count: 2^31.
constexpr double kClockSpan = 2147483648.0;

// Borrows what the clock's hooks borrow; restarts the count at 0.
void SetProcessClock(const Clock& clock);
// Milliseconds since the clock was set, modulo kClockSpan.
int32_t ProcessClockTicks();
