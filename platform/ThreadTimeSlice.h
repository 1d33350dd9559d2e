#pragma once
// The time slice the system gives the calling thread when others want the
// same processor. A thread whose work comes in short bursts and that others
// wake (the command processor's passes) asks for a short one: woken while a
// long-running thread holds its processor, it then runs at once instead of
// after the rest of that thread's slice (milliseconds). Its scheduling class
// and nice value stay as they were. A system that does not know the setting
// keeps its slices. Results are errno values (0 for success).
//
//   RequestTimeSlice(std::chrono::microseconds(200));   // at the thread's start

#include <chrono>

// The system holds a requested slice within its bounds (on Linux from 0.1 to
// 100 ms).
[[nodiscard]] int RequestTimeSlice(std::chrono::microseconds slice);

// The calling thread's slice as the system reports it; zero when it reports
// none.
std::chrono::microseconds CurrentTimeSlice();
