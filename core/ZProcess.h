#pragma once
// Process and thread utilities: the kernel's id of the calling thread.

#include <cstdint>

// The kernel's id of the calling thread (what ps and the trace logger show).
uint32_t GetKernelThreadId();
