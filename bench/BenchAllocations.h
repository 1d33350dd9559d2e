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
// A binary that defines VORN_BENCH_COUNT_MALLOC before it includes this header
// counts every malloc, calloc, realloc, memalign, aligned_alloc and
// posix_memalign as well (operator new is one of them then, counted once): a
// path that allocates through the C library, or a library that does, cannot
// hide an allocation. (Not under a sanitizer, which brings its own malloc.)
//
// The replacement functions below are defined here, not inline, as the language
// requires: include this header from exactly one .cpp of a binary (its
// *_bench.cpp; BenchRatio.cpp never includes it).

#include <atomic>
#include <cstddef>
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

inline void CountAllocation()
{
    vornbench::g_allocationCount.fetch_add(1, std::memory_order_relaxed);
    ++vornbench::t_threadAllocationCount;
}

}  // namespace vornbench

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORN_BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VORN_BENCH_SANITIZED 1
#endif
#endif

#if defined(VORN_BENCH_COUNT_MALLOC) && !defined(VORN_BENCH_SANITIZED) && defined(__GLIBC__)
// The C library's own allocator under its internal names (glibc): the
// replacements count, then call it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);

void* malloc(std::size_t size)
{
    vornbench::CountAllocation();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    vornbench::CountAllocation();
    return __libc_calloc(count, size);
}
void* realloc(void* memory, std::size_t size)
{
    vornbench::CountAllocation();
    return __libc_realloc(memory, size);
}
void* memalign(std::size_t alignment, std::size_t size)
{
    vornbench::CountAllocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    vornbench::CountAllocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** memory, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;   // EINVAL
    vornbench::CountAllocation();
    *memory = __libc_memalign(alignment, size);
    return *memory != nullptr || size == 0 ? 0 : 12;   // ENOMEM
}
void free(void* memory)
{
    __libc_free(memory);
}
}

// (GCC's -Wmismatched-new-delete takes the malloc/free pair of a replaced operator new for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;   // counted there
    throw std::bad_alloc();
}
#else
// (GCC's -Wmismatched-new-delete takes the malloc/free pair of a replaced operator new for a mismatch.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    vornbench::CountAllocation();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
#endif
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
