#include "math/testsupport/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local size_t t_allocations = 0;

void* Allocate(size_t size)
{
    ++t_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

// The test binary's global allocation functions: plain malloc and free, counted.
// Never inlined: where this file shares a unity batch with code that calls new
// and delete, the compiler would otherwise see free() meet a pointer from new.
[[gnu::noinline]] void* operator new(size_t size) { return Allocate(size); }
[[gnu::noinline]] void* operator new[](size_t size) { return Allocate(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }

AllocationCounter::AllocationCounter() : m_start(t_allocations) {}

size_t AllocationCounter::GetCount() const
{
    return t_allocations - m_start;
}
