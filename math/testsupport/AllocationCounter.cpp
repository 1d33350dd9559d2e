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
void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

AllocationCounter::AllocationCounter() : m_start(t_allocations) {}

size_t AllocationCounter::GetCount() const
{
    return t_allocations - m_start;
}
