#pragma once
// The requests of one connection that still wait for their reply.
//
// Each entry is the sequence number that the connection stamped on a request
// and a flag that says whether a message with that number as its reference
// number has come in. The message event handler owns one list per connection
// and is its only user; the list takes no lock.
//
//   ZPendingReplyList list;
//   list.Add(request.GetSequenceNumber());
//   list.MarkReplied(received->GetReferenceNumber());
//   if (list.RemoveIfReplied(request.GetSequenceNumber())) { /* answered */ }

#include <cstddef>
#include <cstdint>
#include <vector>

class ZPendingReplyList {
public:
    ZPendingReplyList();

    // Appends an entry that is not answered yet. Duplicate numbers are allowed.
    void Add(uint16_t sequenceNumber);

    // Position (counted from 1) of the entry with that number nearest the end,
    // 0 when there is none.
    size_t Find(uint16_t sequenceNumber) const;

    // Marks the entry that Find gives as answered; an unknown number (0
    // included, which no request carries) changes nothing.
    void MarkReplied(uint16_t referenceNumber);

    // Removes the entry that Find gives when it is answered and returns true;
    // otherwise returns false and changes nothing.
    bool RemoveIfReplied(uint16_t sequenceNumber);

    // Removes the entry that Find gives, answered or not; false when there is
    // none. Used when a wait gives up, so that a late reply cannot mark a
    // newer request of the same number after the numbers have wrapped.
    bool Remove(uint16_t sequenceNumber);

    // Moves the last entry into the position (counted from 1) and drops the
    // last; a position outside the list changes nothing.
    void RemoveAt(size_t position);

    size_t GetCount() const { return m_entries.size(); }

private:
    struct Entry {
        uint16_t sequenceNumber;
        uint8_t answered;
    };
    std::vector<Entry> m_entries;
};
