#include "math/testsupport/AllocationCounter.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

thread_local size_t t_allocations = 0;
thread_local size_t t_failFrom = SIZE_MAX;

void* TryAllocate(size_t size) noexcept
{
    ++t_allocations;
    return size >= t_failFrom ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void* Allocate(size_t size)
{
    if (void* p = TryAllocate(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

// The test binary's global allocation functions: plain malloc and free, counted.
// Never inlined: where this file shares a unity batch with code that calls new
// and delete, the compiler would otherwise see free() meet a pointer from new.
// The nothrow forms are here too, so that no block of the sanitizer's own
// operator new meets free().
[[gnu::noinline]] void* operator new(size_t size) { return Allocate(size); }
[[gnu::noinline]] void* operator new[](size_t size) { return Allocate(size); }
[[gnu::noinline]] void* operator new(size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
[[gnu::noinline]] void* operator new[](size_t size, const std::nothrow_t&) noexcept { return TryAllocate(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

AllocationCounter::AllocationCounter() : m_start(t_allocations) {}

size_t AllocationCounter::GetCount() const
{
    return t_allocations - m_start;
}

AllocationFailure::AllocationFailure(size_t fromBytes) : m_previous(t_failFrom)
{
    t_failFrom = fromBytes;
}

AllocationFailure::~AllocationFailure()
{
    t_failFrom = m_previous;
}
