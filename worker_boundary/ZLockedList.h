#pragma once
// A first-in first-out list that two threads share under its own lock: the
// worker and the command processor hand commands, results, state changes,
// button events and data blocks to each other through five of them.
//
// A list holds at most its capacity. A push onto a full list drops the
// oldest entry (a peer that stops reading must not make the other side grow
// without end), counts the drop and logs it as a dismissed error with the
// list's drop code. A list given a wake signal raises it after every push,
// so that its consumer waits for work instead of sleeping. Every operation
// takes the lock for its own duration only; nothing is called under it but
// the element's own moves and the predicate of RemoveIf (the signal is raised
// after the lock is let go). Any thread.
//
//   ZLockedList<int> events(256, kDropCode);
//   if (!events.PushBack(3)) ...           // worker; the oldest was dropped
//   int code;
//   while (events.PopFront(code)) ...      // command processor

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "core/ZCriticalSection.h"
#include "core/ZErrorReport.h"
#include "worker_boundary/WakeSignal.h"

template <class T>
class ZLockedList {
public:
    // capacity 0 counts as 1. dropCode is logged (dismissed) for every drop.
    // wakeOnPush, when given, is borrowed and must outlive the list.
    ZLockedList(size_t capacity, int dropCode, WakeSignal* wakeOnPush = nullptr)
        : m_capacity(capacity == 0 ? 1 : capacity), m_dropCode(dropCode), m_wakeOnPush(wakeOnPush)
    {
    }
    ZLockedList(const ZLockedList&) = delete;
    ZLockedList& operator=(const ZLockedList&) = delete;

    // Appends the item; on a full list the oldest goes first. True when
    // nothing had to be dropped.
    [[nodiscard]] bool PushBack(T item)
    {
        bool dropped = false;
        {
            ZScopedLock lock(m_section);
            if (m_items.size() >= m_capacity) {
                m_items.pop_front();
                ++m_dropped;
                dropped = true;
            }
            m_items.push_back(std::move(item));
        }
        if (dropped) LogDismissedError(m_dropCode, this);
        if (m_wakeOnPush) m_wakeOnPush->Raise();
        return !dropped;
    }

    // Moves the oldest item into out and removes it; false on an empty list.
    [[nodiscard]] bool PopFront(T& out)
    {
        ZScopedLock lock(m_section);
        if (m_items.empty()) return false;
        out = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }

    // Removes, in one locked step, every item the predicate accepts; the
    // others keep their order. Returns how many went.
    template <class Predicate>
    size_t RemoveIf(Predicate predicate)
    {
        ZScopedLock lock(m_section);
        const size_t before = m_items.size();
        std::erase_if(m_items, predicate);
        return before - m_items.size();
    }

    size_t GetCount() const
    {
        ZScopedLock lock(m_section);
        return m_items.size();
    }
    // Entries dropped because the list was full, since construction.
    uint64_t GetDroppedCount() const
    {
        ZScopedLock lock(m_section);
        return m_dropped;
    }
    size_t GetCapacity() const { return m_capacity; }

private:
    mutable ZCriticalSection m_section;
    std::deque<T> m_items;
    const size_t m_capacity;
    const int m_dropCode;
    WakeSignal* const m_wakeOnPush;
    uint64_t m_dropped = 0;
};
