#pragma once
// The test binary's global operator new and delete, plain malloc and free,
// with two handles on them for the calling thread: AllocationCounter counts
// the calls of operator new, so that a test can show that a result was
// handed over without a new buffer; AllocationFailure makes the large ones
// fail as a full memory does, so that a test can show what running out of
// memory does. A binary that uses either adds AllocationCounter.cpp to its
// sources.

#include <cstddef>

class AllocationCounter {
public:
    AllocationCounter();                 // starts counting from 0 on this thread
    size_t GetCount() const;             // allocations on this thread since construction

private:
    size_t m_start;
};

// While one lives, every request of at least fromBytes that its thread makes
// of operator new throws std::bad_alloc (the nothrow forms give null).
class AllocationFailure {
public:
    explicit AllocationFailure(size_t fromBytes);
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;

private:
    size_t m_previous;
};
