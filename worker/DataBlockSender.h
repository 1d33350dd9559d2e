#pragma once
// Hands the command side copies of a cycle's values in a data block without
// allocating once a measurement runs: the worker keeps the values the command
// side has finished with and copies the next cycle's values into them.
//
// The data-block list gives back, for each block pushed, an entry its
// consumer has given up (ZLockedList::PushBackExchanging); the sender keeps
// that block's values, by class, and makes each later copy by assigning a
// kept value of the same class in place. A block the command side still
// holds is never handed back, so a record it reads keeps its own values
// whatever cycles follow.
//
// Preparing the list (ZLockedList::PrepareSpareSlots) gives the slots up to
// a depth a block with the most values of each class a block holds, and the
// sender keeps values and value lists for the blocks outside the list (the
// one it fills, the one the command side holds); after it no cycle
// allocates, whatever backlog the command side leaves up to that depth. The
// depth holds kPreparedValues values at most (every slot of the list for
// blocks of a value or two, fewer slots for larger blocks, at least
// kLeastPreparedSlots), never the list's whole bound for the largest block:
// minutes of cycles of a point per image-mode LED would cost hundreds of
// megabytes and seconds of the worker's thread for some hundred LEDs, whether
// the cycles ever bring that backlog or not. A deeper backlog grows the storage
// in the cycles that bring it, once:
// the blocks the command side gives back keep their values for the cycles
// after it. A measurement prepares in its set-up, before its first cycle
// (PrepareFor, with the most values its cycles can bring); a block with
// more values of a class than prepared for prepares the list again, in that
// cycle. The worker thread's alone; the worker owns one.
//
//   DataBlockSender sender;
//   sender.PrepareFor(boundary.GetChannelDataQueue(), shape);            // the measurement's set-up
//   BestEffort(sender.Send(boundary.GetChannelDataQueue(), kGroupPoints, points));   // each cycle

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

#include "archive/ZValue.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterface.h"

class DataBlockSender {
public:
    // Blocks of values kept beyond the list's slots: the one being filled,
    // the one the command side holds, and one more.
    static constexpr size_t kBlocksOutsideTheList = 3;
    // The most values a preparation puts into the list's slots (about 1.5 MB
    // of points), and the fewest slots it prepares, whatever a block holds.
    static constexpr size_t kPreparedValues = 8192;
    static constexpr size_t kLeastPreparedSlots = 16;
    static constexpr size_t kValueTypes = kValueTypeCentroid + 1;   // codes 1 to kValueTypeCentroid
    // The most values of each class a block holds, by value type code.
    using BlockShape = std::array<size_t, kValueTypes>;

    // Prepares the list for blocks of up to shape's values of each class
    // (more than a class was prepared for before); nothing when it is
    // prepared for them already. A class not met yet gets a default value
    // as its pattern.
    void PrepareFor(ZLockedList<VornWorkerDataBlock>& list, const BlockShape& shape);
    // The slots of a list of the capacity a preparation fills for blocks of
    // the values (at most kPreparedValues values, at least
    // kLeastPreparedSlots slots, at most the capacity).
    static size_t PreparedDepth(size_t valuesPerBlock, size_t capacity);

    // Pushes a block of the group with a copy of each value (a range of
    // pointers to values, none null). False when the full list dropped its
    // oldest block for it.
    template <class Pointers>
    [[nodiscard]] bool Send(ZLockedList<VornWorkerDataBlock>& list, int group, const Pointers& values)
    {
        if (CountsOutgrowPrepared(values)) Prepare(list);
        m_block.channelGroup = group;
        m_block.values.reserve(std::size(values));
        for (const ZValue* value : values) m_block.values.push_back(CopyOf(*value));
        return Push(list);
    }

private:
    friend class DataBlockSenderTestAccess;   // worker/testsupport: the preparations counted

    // Counts the values by class; true when a class has more than the list
    // was prepared for (the counts prepared then grow, and a value of each
    // new class is kept as the pattern of its class).
    template <class Pointers>
    bool CountsOutgrowPrepared(const Pointers& values)
    {
        m_counts.fill(0);
        for (const ZValue* value : values) {
            const int type = value->GetValueType();
            if (type > 0 && static_cast<size_t>(type) < kValueTypes) ++m_counts[static_cast<size_t>(type)];
        }
        if (!Outgrows(m_counts)) return false;
        for (const ZValue* value : values) {
            const auto type = static_cast<size_t>(value->GetValueType());
            if (type > 0 && type < kValueTypes && !m_patterns[type]) m_patterns[type] = value->Clone();
        }
        Grow(m_counts);
        return true;
    }
    // True when counts holds more values of a class than prepared for.
    bool Outgrows(const BlockShape& counts) const;
    // Raises the counts prepared for to counts, class by class.
    void Grow(const BlockShape& counts);
    // Prepares the list's spare slots, the kept values and value lists for
    // blocks of m_prepared values.
    void Prepare(ZLockedList<VornWorkerDataBlock>& list);
    // A kept value of the same class made a copy of value, else a clone.
    std::unique_ptr<ZValue> CopyOf(const ZValue& value);
    // Pushes m_block and keeps the values of the block handed back.
    [[nodiscard]] bool Push(ZLockedList<VornWorkerDataBlock>& list);

    VornWorkerDataBlock m_block;   // the next block; empty between sends
    // Values to reuse, by value type code.
    std::array<std::vector<std::unique_ptr<ZValue>>, kValueTypes> m_spares;
    // Value lists with room for a prepared block, for a block handed back without.
    std::vector<std::vector<std::unique_ptr<ZValue>>> m_spareLists;
    BlockShape m_counts{};     // of the block being sent, by class
    BlockShape m_prepared{};   // values of each class a prepared block holds
    size_t m_preparedPerBlock = 0;                   // their sum: the values of a prepared block
    std::array<std::unique_ptr<ZValue>, kValueTypes> m_patterns;   // a value of each class met
    size_t m_preparations = 0;   // how often the list was prepared, in a set-up or by a cycle
};
