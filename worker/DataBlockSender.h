#pragma once
// Hands the command side copies of a cycle's values in a data block without
// allocating once a measurement runs: the worker keeps the values the command
// side has finished with and copies the next cycle's values into them.
//
// The data-block list gives back, for each block pushed, an entry its
// consumer has given up (ZLockedList::PushBackExchanging); the sender keeps
// that block's values, by class, and makes each later copy by assigning a
// kept value of the same class in place, cloning only when none is left. A
// block the command side still holds is never handed back, so a record it
// reads keeps its own values whatever cycles follow. The worker thread's
// alone; the worker owns one.
//
//   DataBlockSender sender;
//   BestEffort(sender.Send(boundary.GetChannelDataQueue(), kGroupPoints, points));

#include <array>
#include <memory>
#include <vector>

#include "archive/ZValue.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterface.h"

class DataBlockSender {
public:
    // Pushes a block of the group with a copy of each value (a range of
    // pointers to values, none null). False when the full list dropped its
    // oldest block for it.
    template <class Pointers>
    [[nodiscard]] bool Send(ZLockedList<VornWorkerDataBlock>& list, int group, const Pointers& values)
    {
        m_block.channelGroup = group;
        m_block.values.reserve(std::size(values));
        for (const ZValue* value : values) m_block.values.push_back(CopyOf(*value));
        return Push(list);
    }

private:
    // A kept value of the same class made a copy of value, else a clone.
    std::unique_ptr<ZValue> CopyOf(const ZValue& value);
    // Pushes m_block and keeps the values of the block handed back.
    [[nodiscard]] bool Push(ZLockedList<VornWorkerDataBlock>& list);

    VornWorkerDataBlock m_block;   // the next block; empty between sends
    // Values to reuse, by value type code (1 to kValueTypeCentroid).
    std::array<std::vector<std::unique_ptr<ZValue>>, kValueTypeCentroid + 1> m_spares;
};
