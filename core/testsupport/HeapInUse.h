#pragma once
// The bytes the whole process holds on the heap at this moment, for tests
// that show that repeated work leaves nothing behind: under AddressSanitizer
// its own count of live allocations, otherwise what glibc's arenas and its
// mapped chunks hand out. Every thread counts, so a test reads it while the
// threads it started are idle. Header-only.

#include <cstddef>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define VORN_HEAP_IN_USE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_HEAP_IN_USE_ASAN 1
#endif
#endif

#if defined(VORN_HEAP_IN_USE_ASAN)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline size_t HeapInUse()
{
#if defined(VORN_HEAP_IN_USE_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
