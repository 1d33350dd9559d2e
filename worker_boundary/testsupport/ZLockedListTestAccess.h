#pragma once
// What the tests read of a locked list besides its entries: the slots its
// ring has made, taken or spare. Header-only.

#include <cstddef>

#include "core/ZCriticalSection.h"
#include "worker_boundary/ZLockedList.h"

class ZLockedListTestAccess {
public:
    template <class T>
    static size_t SlotCount(const ZLockedList<T>& list)
    {
        ZScopedLock lock(list.m_section);
        return list.m_slots.size();
    }
};
