#pragma once
// A first-in-first-out ring of a fixed capacity that stores copies of its
// elements in storage allocated once, at construction: pushes copy into existing
// slots and pops only move the head, so a FIFO can be filled and drained on every
// measurement cycle without allocating.
//
//   ZFifo<ZValue1D> fifo(10);
//   if (fifo.PushBack(&value) != 0) ...    // 1270000 when full
//   ZValue1D* oldest = fifo.GetFront();    // null when empty
//   fifo.PopFront();
//
// A failed push or pop leaves the FIFO as it was and records a root error in the
// calling thread's error tree. No lock: one thread at a time (the owner's).

#include <memory>


inline constexpr int kErrFifoOverflow = 1270000;
inline constexpr int kErrFifoNullItem = 1270001;
inline constexpr int kErrFifoEmpty = 1270002;

// The FIFO's log records and errors, kept out of the template.
void LogFifoConstruction(const void* fifo, bool constructed);
[[nodiscard]] int ReportFifoError(int code, const void* fifo);

template <typename T>
class ZFifo {
public:
    // A capacity below 1 gives a FIFO that refuses every push.
    explicit ZFifo(int capacity) : m_capacity(capacity > 0 ? capacity : 0)
    {
        LogFifoConstruction(this, true);
        if (m_capacity > 0) m_buffer = std::make_unique<T[]>(static_cast<size_t>(m_capacity));
    }
    ~ZFifo() { LogFifoConstruction(this, false); }
    ZFifo(const ZFifo&) = delete;
    ZFifo& operator=(const ZFifo&) = delete;

    // Copies the item into the next free slot; kErrFifoOverflow when full (also
    // for a null item), kErrFifoNullItem for a null item.
    [[nodiscard]] int PushBack(const T* item)
    {
        if (m_count == m_capacity) return ReportFifoError(kErrFifoOverflow, this);
        if (item == nullptr) return ReportFifoError(kErrFifoNullItem, this);
        m_buffer[static_cast<size_t>((m_head + m_count) % m_capacity)] = *item;
        ++m_count;
        return 0;
    }
    // Drops the oldest element (its slot keeps the content until overwritten);
    // kErrFifoEmpty when there is none.
    [[nodiscard]] int PopFront()
    {
        if (m_count == 0) return ReportFifoError(kErrFifoEmpty, this);
        --m_count;
        m_head = (m_head + 1) % m_capacity;
        return 0;
    }
    // The oldest element, null when empty; valid until the next push or pop.
    T* GetFront() { return m_count != 0 ? &m_buffer[static_cast<size_t>(m_head)] : nullptr; }
    const T* GetFront() const { return m_count != 0 ? &m_buffer[static_cast<size_t>(m_head)] : nullptr; }
    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    void Clear()
    {
        m_head = 0;
        m_count = 0;
    }

private:
    std::unique_ptr<T[]> m_buffer;
    int m_capacity;
    int m_head = 0;
    int m_count = 0;
};
