#include "worker/DataBlockSender.h"

#include <typeinfo>
#include <utility>

std::unique_ptr<ZValue> DataBlockSender::CopyOf(const ZValue& value)
{
    const int type = value.GetValueType();
    if (type > 0 && static_cast<size_t>(type) < m_spares.size() && !m_spares[static_cast<size_t>(type)].empty()) {
        std::vector<std::unique_ptr<ZValue>>& spares = m_spares[static_cast<size_t>(type)];
        std::unique_ptr<ZValue> copy = std::move(spares.back());
        spares.pop_back();
        // Assign copies every field of a value of its own class, so the reused
        // value reads as a new copy; the class is checked first, as Assign
        // between two classes is an error.
        const ZValue& kept = *copy;
        if (typeid(kept) == typeid(value) && copy->Assign(value) == 0) return copy;
    }
    return value.Clone();
}

bool DataBlockSender::Push(ZLockedList<VornWorkerDataBlock>& list)
{
    const bool room = list.PushBackExchanging(m_block);
    // m_block now holds a block nobody reads any more (or a default one).
    for (std::unique_ptr<ZValue>& value : m_block.values) {
        if (!value) continue;
        const int type = value->GetValueType();
        if (type > 0 && static_cast<size_t>(type) < m_spares.size()) {
            m_spares[static_cast<size_t>(type)].push_back(std::move(value));
        }
    }
    m_block.values.clear();
    m_block.channelGroup = 0;
    return room;
}
