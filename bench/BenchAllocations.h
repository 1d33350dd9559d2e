#pragma once
// Counts every call of the global operator new in a benchmark binary, so that a
// benchmark can show how many allocations a path makes per call.
//
//   const long before = vornbench::AllocationCount();
//   ...                                           // the path, outside the timer
//   const long made = vornbench::AllocationCount() - before;
//
// ThreadAllocationCount() counts those of the calling thread alone, for a
// path that runs on threads of its own beside others that allocate.
//
// The replacement operators below are defined here, not inline, as the language
// requires: include this header from exactly one .cpp of a binary (its
// *_bench.cpp; BenchRatio.cpp never includes it).

#include <atomic>
#include <cstdlib>
#include <new>

namespace vornbench {

inline std::atomic<long> g_allocationCount{0};
inline thread_local long t_threadAllocationCount = 0;

// Allocations made by the whole binary so far, on every thread.
inline long AllocationCount()
{
    return g_allocationCount.load();
}

// Allocations made by the calling thread so far.
inline long ThreadAllocationCount()
{
    return t_threadAllocationCount;
}

}  // namespace vornbench

// (GCC's -Wmismatched-new-delete takes the malloc/free pair of a replaced operator new for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    vornbench::g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    ++vornbench::t_threadAllocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
