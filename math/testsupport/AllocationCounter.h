#pragma once
// Counts the calls of the global operator new made by the calling thread, so
// that a test can show that a result was handed over without a new buffer.

#include <cstddef>

class AllocationCounter {
public:
    AllocationCounter();                 // starts counting from 0 on this thread
    size_t GetCount() const;             // allocations on this thread since construction

private:
    size_t m_start;
};
