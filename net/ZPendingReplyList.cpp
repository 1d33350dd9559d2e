/*
 * Keeps the outstanding requests in an unsorted vector that every operation searches through Find,
 * whose positions count from 1 so that 0 can mean "not found".
 */
#include "net/ZPendingReplyList.h"

namespace {
constexpr size_t kInitialRoom = 10;
}  // namespace

ZPendingReplyList::ZPendingReplyList()
{
    m_entries.reserve(kInitialRoom);
}

void ZPendingReplyList::Add(uint16_t sequenceNumber)
{
    m_entries.push_back(Entry{sequenceNumber, 0});
}

size_t ZPendingReplyList::Find(uint16_t sequenceNumber) const
{
    // Counting down from size() and reading i - 1 keeps the unsigned index from wrapping below
    // zero; an empty list skips the loop.
    for (size_t i = m_entries.size(); i > 0; --i) {
        if (m_entries[i - 1].sequenceNumber == sequenceNumber) return i;
    }
    return 0;
}

void ZPendingReplyList::MarkReplied(uint16_t referenceNumber)
{
    const size_t position = Find(referenceNumber);
    if (position != 0) m_entries[position - 1].answered = 1;
}

bool ZPendingReplyList::RemoveIfReplied(uint16_t sequenceNumber)
{
    const size_t position = Find(sequenceNumber);
    if (position == 0 || m_entries[position - 1].answered == 0) return false;
    RemoveAt(position);
    return true;
}

bool ZPendingReplyList::Remove(uint16_t sequenceNumber)
{
    const size_t position = Find(sequenceNumber);
    if (position == 0) return false;
    RemoveAt(position);
    return true;
}

void ZPendingReplyList::RemoveAt(size_t position)
{
    if (position == 0 || position > m_entries.size()) return;
    // The order of entries is not kept: removing position 1 from 1, 2, 3 leaves 3, 2.
    m_entries[position - 1] = m_entries.back();
    m_entries.pop_back();
}
