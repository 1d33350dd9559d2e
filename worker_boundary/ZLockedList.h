#pragma once
// A first-in first-out list that two threads share under its own lock: the
// worker and the command processor hand commands, results, state changes,
// button events and data blocks to each other through five of them.
//
// A list holds at most its capacity in entries and, when it is given a bound
// in bytes (ListByteBound), entries of at most that many bytes together; a
// push that would pass either finds the list full. An entry larger than the
// bound in bytes by itself is taken into an empty list (kDropOldest: every
// older entry makes room for it). What a push onto a full list does is the
// list's policy, fixed at construction:
// - kDropOldest, for entries that a newer one makes less useful (data blocks,
//   results): the oldest entry goes, so that a peer that stops reading cannot
//   make the other side grow without end (as many as it takes to make
//   room); the push is counted and reports false. Each episode of drops is
//   logged once at its start (a dismissed error with the list's full code)
//   and once when the reader has emptied the list, with the number dropped
//   (DropEpisode).
// - kRefuse, for entries that must never vanish unnoticed (commands, state
//   changes, button events): the list keeps what it holds, the new entry is
//   not taken, the refusal is counted and raised as a root error with the
//   list's full code in the pushing thread, and the push reports false; the
//   sender decides what to tell its own caller.
// A list given a wake signal raises it after every push, so that its consumer
// waits for work instead of sleeping. Every operation takes the lock for its
// own duration only; nothing is called under it but the element's own moves,
// the byte count of the entries that leave and the predicate of RemoveIf
// (errors and the signal come after the lock is let go). Any thread.
//
// The entries sit in a ring of slots, kPreparedSlots of them from the start
// (or the capacity, if smaller), that grows, up to the capacity, only when
// every slot holds an entry, and never shrinks: a list whose consumer keeps
// up allocates nothing once it has met its deepest backlog. Entries change
// hands by swapping, so that their storage can go round: PopFront leaves the
// consumer's previous entry in the slot it empties, and PushBackExchanging
// hands the producer back whatever the slot it fills held (an entry a
// consumer has finished with, the oldest entry a full list dropped, or a
// default one). A producer that fills that entry anew for its next push (a
// data block with its values) then reuses its storage. As the entries go
// round every prepared slot, such a producer has storage for a backlog of
// kPreparedSlots entries after as many pushes, before any backlog came; one
// that calls PrepareSpareSlots has storage in every slot up to the depth it
// prepared.
//
//   ZLockedList<int> events(256, FullListPolicy::kRefuse, kFullCode);
//   if (!events.PushBack(3)) return GetThreadErrorHandler()->GetErrorCode();  // worker
//   int code;
//   while (events.PopFront(code)) ...      // command processor

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/DropEpisode.h"
#include "core/ZCriticalSection.h"
#include "core/ZErrorReport.h"
#include "worker_boundary/WakeSignal.h"

enum class FullListPolicy {
    kDropOldest,  // the oldest entry makes room; logged, counted
    kRefuse,      // the new entry is refused; raised, counted
};

// A list's bound in bytes: bytesOf gives what an entry holds (the entry and
// the storage it owns), and must give the same count while the entry sits in
// the list. bytes 0 or no bytesOf: no bound in bytes.
template <class T>
struct ListByteBound {
    size_t bytes = 0;
    size_t (*bytesOf)(const T&) = nullptr;
};

template <class T>
class ZLockedList {
public:
    // Slots made with the list: a deeper backlog grows the ring.
    static constexpr size_t kPreparedSlots = 64;

    // capacity 0 counts as 1. fullCode is what a push onto a full list logs
    // (kDropOldest) or raises (kRefuse). wakeOnPush, when given, is borrowed
    // and must outlive the list.
    ZLockedList(size_t capacity, FullListPolicy policy, int fullCode, WakeSignal* wakeOnPush = nullptr,
                ListByteBound<T> byteBound = {})
        : m_slots(std::min(capacity == 0 ? 1 : capacity, kPreparedSlots)),
          m_capacity(capacity == 0 ? 1 : capacity),
          m_policy(policy),
          m_fullCode(fullCode),
          m_wakeOnPush(wakeOnPush),
          m_byteBound(byteBound.bytesOf != nullptr && byteBound.bytes != 0 ? byteBound : ListByteBound<T>{})
    {
    }
    // An episode of drops that no reader ended is logged with its number now.
    ~ZLockedList() { ReportDropEnd(m_fullCode, "entries", m_drops.End()); }
    ZLockedList(const ZLockedList&) = delete;
    ZLockedList& operator=(const ZLockedList&) = delete;

    // Appends the item. On a full list the policy decides: the oldest goes
    // first, or the item is refused (the full code is then the root of the
    // calling thread's error tree). True when the list had room.
    [[nodiscard]] bool PushBack(T item) { return PushBackExchanging(item); }

    // PushBack that hands back, in item, the entry the list let go of for it:
    // one a consumer gave up in PopFront, the oldest entry on a full
    // kDropOldest list, or a default entry. A refused item stays in item.
    [[nodiscard]] bool PushBackExchanging(T& item)
    {
        const size_t bytes = BytesOf(item);
        bool full = false;
        bool firstDrop = false;
        {
            ZScopedLock lock(m_section);
            full = IsFullFor(bytes);
            if (full) ++m_overflows;
            if (full && m_policy == FullListPolicy::kDropOldest) {
                // The oldest entries leave their slots, which the ring reuses
                // for the newest.
                do {
                    m_bytes -= BytesOf(Slot(0));
                    m_head = Next(m_head);
                    --m_count;
                    firstDrop = m_drops.NoteDrop() || firstDrop;
                } while (IsFullFor(bytes));
            }
            if (!full || m_policy == FullListPolicy::kDropOldest) {
                if (m_count == m_slots.size()) Grow();
                std::swap(item, Slot(m_count));
                ++m_count;
                m_bytes += bytes;
            }
        }
        if (full && m_policy == FullListPolicy::kRefuse) SetRootErrorFromMap(m_fullCode, this);
        if (firstDrop) ReportDropStart(m_fullCode, this);
        // Also after a refusal: the consumer is behind and should catch up.
        if (m_wakeOnPush) m_wakeOnPush->Raise();
        return !full;
    }

    // Hands the oldest item to out and removes it; what out held before stays
    // with the list for a later PushBackExchanging (a plain value, which owns
    // no storage, is copied instead: out may be uninitialised). False on an
    // empty list (out untouched).
    [[nodiscard]] bool PopFront(T& out)
    {
        size_t dropped = 0;
        {
            ZScopedLock lock(m_section);
            if (m_count == 0) return false;
            m_bytes -= BytesOf(Slot(0));
            if constexpr (std::is_trivially_copyable_v<T>) {
                out = Slot(0);
            } else {
                std::swap(out, Slot(0));
            }
            m_head = Next(m_head);
            --m_count;
            // The reader has caught up: a drop episode, if any, ends here.
            if (m_count == 0) dropped = m_drops.End();
        }
        if (dropped != 0) ReportDropEnd(m_fullCode, "entries", dropped);
        return true;
    }

    // Grows the ring to depth slots (at most the capacity; a larger ring
    // stays as it is) and puts an entry that prepare made into every spare
    // slot among the first depth, so that a producer whose
    // PushBackExchanging reuses the entries it gets back (a data block's
    // values) meets no entry without storage, and the ring does not grow, at
    // any backlog up to depth. A deeper backlog grows the ring as a push
    // does. The entries are made before the lock is taken: the consumer
    // waits only for the exchange. Whatever those spare slots held goes.
    // prepare(T&) fills a default entry; it must not touch the list.
    // Producer's thread.
    template <class Prepare>
    void PrepareSpareSlots(size_t depth, Prepare prepare)
    {
        depth = std::min(depth, m_capacity);
        size_t spare = 0;
        size_t ring = 0;
        {
            ZScopedLock lock(m_section);
            spare = depth > m_count ? depth - m_count : 0;
            ring = m_slots.size() < depth ? depth : 0;
        }
        std::vector<T> grown(ring);
        std::vector<T> prepared(spare);
        for (T& entry : prepared) prepare(entry);
        {
            ZScopedLock lock(m_section);
            // Only this producer grows the ring.
            if (m_slots.size() < grown.size()) {
                for (size_t i = 0; i < m_slots.size(); ++i) std::swap(grown[i], Slot(i));
                m_slots.swap(grown);
                m_head = 0;
            }
            // Only the consumer ran meanwhile, and took entries: the slots
            // past the prepared ones keep what it gave up.
            for (size_t i = 0; i < prepared.size() && m_count + i < depth; ++i) {
                std::swap(Slot(m_count + i), prepared[i]);
            }
        }
    }

    // Removes, in one locked step, every item the predicate accepts; the
    // others keep their order. Returns how many went.
    template <class Predicate>
    size_t RemoveIf(Predicate predicate)
    {
        ZScopedLock lock(m_section);
        size_t kept = 0;
        for (size_t i = 0; i < m_count; ++i) {
            if (predicate(Slot(i))) {
                m_bytes -= BytesOf(Slot(i));
                continue;
            }
            if (kept != i) std::swap(Slot(kept), Slot(i));
            ++kept;
        }
        const size_t removed = m_count - kept;
        m_count = kept;
        return removed;
    }

    size_t GetCount() const
    {
        ZScopedLock lock(m_section);
        return m_count;
    }
    // Pushes that met a full list since construction: entries dropped or
    // refused, by the policy.
    uint64_t GetOverflowCount() const
    {
        ZScopedLock lock(m_section);
        return m_overflows;
    }
    size_t GetCapacity() const { return m_capacity; }
    // The bytes of the entries held, by the bound's count (0 without a
    // bound in bytes), and the bound (0: none).
    size_t GetBytes() const
    {
        ZScopedLock lock(m_section);
        return m_bytes;
    }
    size_t GetByteBound() const { return m_byteBound.bytes; }
    // The signal every push raises (null: none), for a producer that defers
    // it over several pushes (WakeSignal::Deferral).
    WakeSignal* GetWakeOnPush() const { return m_wakeOnPush; }

private:
    friend class ZLockedListTestAccess;

    // The slot of the index-th entry from the oldest (index may reach past
    // the entries into the spare slots). Under m_section.
    T& Slot(size_t index)
    {
        const size_t at = m_head + index;
        return m_slots[at < m_slots.size() ? at : at - m_slots.size()];
    }
    size_t Next(size_t slot) const { return slot + 1 < m_slots.size() ? slot + 1 : 0; }
    size_t BytesOf(const T& entry) const { return m_byteBound.bytesOf ? m_byteBound.bytesOf(entry) : 0; }
    // Whether an entry of the bytes finds no room: the entries are at the
    // capacity, or they and it pass the bound in bytes while the list holds
    // any. Under m_section.
    bool IsFullFor(size_t bytes) const
    {
        if (m_count >= m_capacity) return true;
        return m_byteBound.bytes != 0 && m_count != 0 && m_bytes + bytes > m_byteBound.bytes;
    }
    // Doubles the ring, at most to the capacity, keeping the entries in
    // order and the spare slots' storage. Under m_section.
    void Grow()
    {
        const size_t size = m_slots.size();
        std::vector<T> grown(std::min(m_capacity, size < 4 ? 4 : size > m_capacity / 2 ? m_capacity : 2 * size));
        for (size_t i = 0; i < size; ++i) std::swap(grown[i], Slot(i));
        m_slots.swap(grown);
        m_head = 0;
    }

    mutable ZCriticalSection m_section;
    std::vector<T> m_slots;   // the ring; m_count entries from m_head on, then spare slots
    size_t m_head = 0;
    size_t m_count = 0;
    const size_t m_capacity;
    const FullListPolicy m_policy;
    const int m_fullCode;
    WakeSignal* const m_wakeOnPush;
    uint64_t m_overflows = 0;
    DropEpisode m_drops;  // drops since the reader last emptied the list
    const ListByteBound<T> m_byteBound;
    size_t m_bytes = 0;   // of the m_count entries, by m_byteBound.bytesOf
};
