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
// The first block with more values of a class than any before prepares the
// whole list (ZLockedList::PrepareSpareSlots): every slot up to the list's
// capacity gets a block with that many values of each class seen, and the
// sender keeps values and value lists for the blocks outside the list (the
// one it fills, the one the command side holds). That one cycle allocates;
// no later cycle does, whatever backlog the command side leaves up to the
// list's capacity. The price is memory for a full list: a slot holds the
// largest block seen. The worker thread's alone; the worker owns one.
//
//   DataBlockSender sender;
//   BestEffort(sender.Send(boundary.GetChannelDataQueue(), kGroupPoints, points));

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
    static constexpr size_t kValueTypes = kValueTypeCentroid + 1;   // codes 1 to kValueTypeCentroid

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
        bool outgrown = false;
        for (size_t type = 1; type < kValueTypes; ++type) outgrown = outgrown || m_counts[type] > m_prepared[type];
        if (!outgrown) return false;
        for (const ZValue* value : values) {
            const auto type = static_cast<size_t>(value->GetValueType());
            if (type > 0 && type < kValueTypes && !m_patterns[type]) m_patterns[type] = value->Clone();
        }
        m_preparedPerBlock = 0;
        for (size_t type = 1; type < kValueTypes; ++type) {
            m_prepared[type] = std::max(m_prepared[type], m_counts[type]);
            m_preparedPerBlock += m_prepared[type];
        }
        return true;
    }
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
    std::array<size_t, kValueTypes> m_counts{};     // of the block being sent, by class
    std::array<size_t, kValueTypes> m_prepared{};   // values of each class a prepared block holds
    size_t m_preparedPerBlock = 0;                   // their sum: the values of a prepared block
    std::array<std::unique_ptr<ZValue>, kValueTypes> m_patterns;   // a value of each class met
};
