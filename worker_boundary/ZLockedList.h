#pragma once
// A first-in first-out list that two threads share under its own lock: the
// worker and the command processor hand commands, results, state changes,
// button events and data blocks to each other through five of them.
//
// A list holds at most its capacity; what a push onto a full list does is the
// list's policy, fixed at construction:
// - kDropOldest, for entries that a newer one makes less useful (data blocks,
//   results): the oldest entry goes, so that a peer that stops reading cannot
//   make the other side grow without end; the drop is counted and logged as a
//   dismissed error with the list's full code, and the push reports false.
// - kRefuse, for entries that must never vanish unnoticed (commands, state
//   changes, button events): the list keeps what it holds, the new entry is
//   not taken, the refusal is counted and raised as a root error with the
//   list's full code in the pushing thread, and the push reports false; the
//   sender decides what to tell its own caller.
// A list given a wake signal raises it after every push, so that its consumer
// waits for work instead of sleeping. Every operation takes the lock for its
// own duration only; nothing is called under it but the element's own moves
// and the predicate of RemoveIf (errors and the signal come after the lock is
// let go). Any thread.
//
//   ZLockedList<int> events(256, FullListPolicy::kRefuse, kFullCode);
//   if (!events.PushBack(3)) return GetThreadErrorHandler()->GetErrorCode();  // worker
//   int code;
//   while (events.PopFront(code)) ...      // command processor

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>

#include "core/ZCriticalSection.h"
#include "core/ZErrorReport.h"
#include "worker_boundary/WakeSignal.h"

enum class FullListPolicy {
    kDropOldest,  // the oldest entry makes room; logged, counted
    kRefuse,      // the new entry is refused; raised, counted
};

template <class T>
class ZLockedList {
public:
    // capacity 0 counts as 1. fullCode is what a push onto a full list logs
    // (kDropOldest) or raises (kRefuse). wakeOnPush, when given, is borrowed
    // and must outlive the list.
    ZLockedList(size_t capacity, FullListPolicy policy, int fullCode, WakeSignal* wakeOnPush = nullptr)
        : m_capacity(capacity == 0 ? 1 : capacity), m_policy(policy), m_fullCode(fullCode), m_wakeOnPush(wakeOnPush)
    {
    }
    ZLockedList(const ZLockedList&) = delete;
    ZLockedList& operator=(const ZLockedList&) = delete;

    // Appends the item. On a full list the policy decides: the oldest goes
    // first, or the item is refused (the full code is then the root of the
    // calling thread's error tree). True when the list had room.
    [[nodiscard]] bool PushBack(T item)
    {
        bool full = false;
        {
            ZScopedLock lock(m_section);
            full = m_items.size() >= m_capacity;
            if (full) ++m_overflows;
            if (full && m_policy == FullListPolicy::kDropOldest) m_items.pop_front();
            if (!full || m_policy == FullListPolicy::kDropOldest) m_items.push_back(std::move(item));
        }
        if (full && m_policy == FullListPolicy::kRefuse) SetRootErrorFromMap(m_fullCode, this);
        if (full && m_policy == FullListPolicy::kDropOldest) LogDismissedError(m_fullCode, this);
        // Also after a refusal: the consumer is behind and should catch up.
        if (m_wakeOnPush) m_wakeOnPush->Raise();
        return !full;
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
    // Pushes that met a full list since construction: entries dropped or
    // refused, by the policy.
    uint64_t GetOverflowCount() const
    {
        ZScopedLock lock(m_section);
        return m_overflows;
    }
    size_t GetCapacity() const { return m_capacity; }

private:
    mutable ZCriticalSection m_section;
    std::deque<T> m_items;
    const size_t m_capacity;
    const FullListPolicy m_policy;
    const int m_fullCode;
    WakeSignal* const m_wakeOnPush;
    uint64_t m_overflows = 0;
};
