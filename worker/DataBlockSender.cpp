#include "worker/DataBlockSender.h"

#include <typeinfo>
#include <utility>

void DataBlockSender::PrepareFor(ZLockedList<VornWorkerDataBlock>& list, const BlockShape& shape)
{
    if (!Outgrows(shape)) return;
    for (size_t type = 1; type < kValueTypes; ++type) {
        if (shape[type] > 0 && !m_patterns[type]) m_patterns[type] = CreateValue(static_cast<int>(type), 0);
    }
    Grow(shape);
    Prepare(list);
}

bool DataBlockSender::Outgrows(const BlockShape& counts) const
{
    for (size_t type = 1; type < kValueTypes; ++type) {
        if (counts[type] > m_prepared[type]) return true;
    }
    return false;
}

void DataBlockSender::Grow(const BlockShape& counts)
{
    m_preparedPerBlock = 0;
    for (size_t type = 1; type < kValueTypes; ++type) {
        m_prepared[type] = std::max(m_prepared[type], counts[type]);
        m_preparedPerBlock += m_prepared[type];
    }
}

size_t DataBlockSender::PreparedDepth(size_t valuesPerBlock, size_t capacity)
{
    const size_t depth = kPreparedValues / std::max<size_t>(valuesPerBlock, 1);
    return std::min(std::max(depth, kLeastPreparedSlots), capacity);
}

void DataBlockSender::Prepare(ZLockedList<VornWorkerDataBlock>& list)
{
    ++m_preparations;
    const auto fill = [this](std::vector<std::unique_ptr<ZValue>>& values) {
        values.reserve(m_preparedPerBlock);
        for (size_t type = 1; type < kValueTypes; ++type) {
            for (size_t i = 0; i < m_prepared[type]; ++i) values.push_back(m_patterns[type]->Clone());
        }
    };
    const size_t depth = PreparedDepth(m_preparedPerBlock, list.GetCapacity());
    list.PrepareSpareSlots(depth, [&fill](VornWorkerDataBlock& block) { fill(block.values); });
    // Every value of a class goes round the slots, the kept values and the
    // blocks outside the list: the kept values' lists hold them all, up to
    // the prepared depth (a deeper backlog grows them when it gives back).
    const size_t blocks = depth + kBlocksOutsideTheList;
    for (size_t type = 1; type < kValueTypes; ++type) {
        std::vector<std::unique_ptr<ZValue>>& spares = m_spares[type];
        spares.reserve(blocks * m_prepared[type]);
        while (spares.size() < kBlocksOutsideTheList * m_prepared[type]) spares.push_back(m_patterns[type]->Clone());
    }
    m_block.values.reserve(m_preparedPerBlock);
    m_spareLists.resize(kBlocksOutsideTheList);
    for (std::vector<std::unique_ptr<ZValue>>& values : m_spareLists) values.reserve(m_preparedPerBlock);
}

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
    // A default block (the one a consumer held before its first take) has no
    // room for the next block's values: a kept list takes its place.
    if (m_block.values.capacity() < m_preparedPerBlock && !m_spareLists.empty()) {
        m_block.values.swap(m_spareLists.back());
        m_spareLists.pop_back();
    }
    return room;
}
