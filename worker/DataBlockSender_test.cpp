#include "worker/DataBlockSender.h"

#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/Status.h"
#include "worker_boundary/WorkerBoundaryErrors.h"

namespace {

constexpr int kGroup = 7;

// Everything a value holds, as text: its class, its statements (payload,
// quality, the centroid's intensities, status) and its time stamp.
std::string Content(const ZValue& value)
{
    std::ostringstream out;
    out << value.GetValueType() << ':';
    BestEffort(value.WriteOn(out));
    out << " status " << value.GetStatus() << " time " << value.GetTimestamp();
    return out.str();
}

// A value of the class whose every field follows from seed.
std::unique_ptr<ZValue> Made(int valueType, int seed)
{
    std::unique_ptr<ZValue> value = CreateValue(valueType, 1000 + seed);
    value->SetStatus(seed % 3);
    const double x = 0.5 * seed;
    switch (valueType) {
    case kValueType1D:
        static_cast<ZValue1D&>(*value).SetValue(x);
        static_cast<ZValue1D&>(*value).SetQuality(x + 0.25);
        break;
    case kValueType3D:
        static_cast<ZValue3D&>(*value).SetValue(Vector(x, -x, 2 * x, 1.0));
        static_cast<ZValue3D&>(*value).SetQuality(x + 0.25);
        break;
    case kValueType6D: {
        auto& pose = static_cast<ZValue6D&>(*value);
        pose.GetValue()(0, 3) = x;
        pose.GetValue()(1, 3) = -x;
        pose.SetQuality(x + 0.25);
        break;
    }
    case kValueTypeTime: static_cast<ZValueTime&>(*value).SetValue(seed * 1000003LL); break;
    case kValueTypeCentroid: {
        auto& centroid = static_cast<ZValueCentroid&>(*value);
        centroid.SetValue(x);
        centroid.quality = x + 0.25;
        centroid.minIntensity = static_cast<uint16_t>(seed);
        centroid.maxIntensity = static_cast<uint16_t>(60000 - seed);
        break;
    }
    default: break;
    }
    return value;
}

// The cycles alternate between a lone pose and a mix of every class, so that
// a block handed back seldom holds the classes the next cycle needs.
std::vector<std::unique_ptr<ZValue>> CycleValues(int cycle)
{
    std::vector<std::unique_ptr<ZValue>> values;
    if (cycle % 2 == 0) {
        values.push_back(Made(kValueType6D, cycle));
        return values;
    }
    for (const int valueType : {kValueType3D, kValueType3D, kValueTypeCentroid, kValueType1D, kValueTypeTime,
                                kValueType6D, kValueType3D}) {
        values.push_back(Made(valueType, cycle * 10 + static_cast<int>(values.size())));
    }
    return values;
}

std::vector<std::string> Contents(const std::vector<std::unique_ptr<ZValue>>& values)
{
    std::vector<std::string> texts;
    for (const auto& value : values) texts.push_back(Content(*value));
    return texts;
}

bool SendCycle(DataBlockSender& sender, ZLockedList<VornWorkerDataBlock>& list,
               const std::vector<std::unique_ptr<ZValue>>& values)
{
    std::vector<ZValue*> pointers;
    for (const auto& value : values) pointers.push_back(value.get());
    return sender.Send(list, kGroup, pointers);
}

// Each record the command side takes holds copies of its cycle's values, and
// one it keeps, or reads only after later cycles were delivered, still holds
// them while the worker reuses the values of the records given back.
TEST(DataBlockSender, RecordsKeepTheirOwnValuesWhileLaterCyclesReuseOthers)
{
    ZLockedList<VornWorkerDataBlock> list(16, FullListPolicy::kDropOldest, VORNCOMMANDPROCESSOR_LIST_OVERFLOW);
    DataBlockSender sender;
    VornWorkerDataBlock record;
    std::vector<VornWorkerDataBlock> kept;
    std::vector<std::vector<std::string>> keptContents;
    for (int cycle = 0; cycle < 60; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // Every third cycle is read after the next one was delivered.
        const int backlog = cycle % 3 == 0 ? 2 : 1;
        std::vector<std::vector<std::string>> sent;
        for (int i = 0; i < backlog; ++i) {
            const auto values = CycleValues(cycle * 2 + i);
            sent.push_back(Contents(values));
            ASSERT_TRUE(SendCycle(sender, list, values));
        }
        for (const auto& expected : sent) {
            ASSERT_TRUE(list.PopFront(record));
            EXPECT_EQ(record.channelGroup, kGroup);
            EXPECT_EQ(Contents(record.values), expected);
        }
        if (cycle % 7 == 3) {
            kept.push_back(std::move(record));
            keptContents.push_back(sent.back());
        }
    }
    ASSERT_EQ(kept.size(), keptContents.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(Contents(kept[i].values), keptContents[i]) << i;
}

// A value class that counts its clones: a copy made without one was made
// into a value the sender had kept.
class CountedValue final : public ZValue {
public:
    static inline int clones = 0;

    CountedValue() : ZValue(kValueType1D) {}
    std::unique_ptr<ZValue> Clone() const override
    {
        ++clones;
        return std::make_unique<CountedValue>(*this);
    }
    int ReadFrom(std::string&, int32_t) override { return 0; }
    int WriteOn(std::ostream& out) const override
    {
        out << "number = " << number << ";";
        return 0;
    }
    double GetScalar() const override { return number; }
    double GetQuality() const override { return 0.0; }
    int Assign(const ZValue& source) override
    {
        const auto* counted = dynamic_cast<const CountedValue*>(&source);
        if (counted == nullptr) return 1;
        *this = *counted;
        return 0;
    }

    int number = 0;
};

TEST(DataBlockSender, CopiesIntoTheValuesTheCommandSideGaveBack)
{
    ZLockedList<VornWorkerDataBlock> list(16, FullListPolicy::kDropOldest, VORNCOMMANDPROCESSOR_LIST_OVERFLOW);
    DataBlockSender sender;
    VornWorkerDataBlock record;
    CountedValue values[3];
    const ZValue* pointers[3] = {&values[0], &values[1], &values[2]};
    int clonesAfterWarmUp = 0;
    for (int cycle = 0; cycle < 40; ++cycle) {
        for (int i = 0; i < 3; ++i) values[i].number = cycle * 3 + i;
        ASSERT_TRUE(sender.Send(list, kGroup, pointers));
        ASSERT_TRUE(list.PopFront(record));
        ASSERT_EQ(record.values.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(record.values[i]->GetScalar(), cycle * 3 + i);
        // Once the blocks went round every slot of the list's ring.
        if (cycle == 20) clonesAfterWarmUp = CountedValue::clones;
    }
    EXPECT_GT(clonesAfterWarmUp, 0);
    EXPECT_EQ(CountedValue::clones, clonesAfterWarmUp);
}

// The command side stops reading until the list is full, then takes
// everything, again and again: after the first block, which prepares the
// list, no copy needs a clone, at any backlog up to the list's capacity.
TEST(DataBlockSender, ABacklogUpToTheListsCapacityNeedsNoClone)
{
    constexpr size_t kCapacity = 3 * ZLockedList<VornWorkerDataBlock>::kPreparedSlots + 5;
    ZLockedList<VornWorkerDataBlock> list(kCapacity, FullListPolicy::kDropOldest, VORNCOMMANDPROCESSOR_LIST_OVERFLOW);
    DataBlockSender sender;
    VornWorkerDataBlock record;   // as a consumer's starts: without values
    CountedValue values[3];
    const ZValue* pointers[3] = {&values[0], &values[1], &values[2]};
    ASSERT_TRUE(sender.Send(list, kGroup, pointers));
    ASSERT_TRUE(list.PopFront(record));
    const int clonesOfTheFirstBlock = CountedValue::clones;
    int number = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int first = number;
        for (size_t block = 0; block < kCapacity; ++block) {
            for (CountedValue& value : values) value.number = number++;
            ASSERT_TRUE(sender.Send(list, kGroup, pointers));
        }
        for (size_t block = 0; block < kCapacity; ++block) {
            ASSERT_TRUE(list.PopFront(record));
            ASSERT_EQ(record.values.size(), 3u);
            EXPECT_EQ(record.values[0]->GetScalar(), first + 3 * static_cast<int>(block));
        }
        EXPECT_EQ(CountedValue::clones, clonesOfTheFirstBlock);
    }
}

// A block of many values prepares the list only to the depth that holds
// the prepared values, not every slot of the list up to the capacity. A
// backlog deeper than that depth grows the storage in the cycles that bring
// it, until its blocks have gone round the ring once; the same backlog
// after that needs no clone.
TEST(DataBlockSender, ALargeBlockPreparesABoundedDepthAndABacklogGrowsItOnce)
{
    constexpr size_t kCapacity = 400;
    constexpr size_t kValues = 1000;   // a block far larger than the prepared values spread over the list
    constexpr size_t kDepth = DataBlockSender::kLeastPreparedSlots;
    static_assert(DataBlockSender::kPreparedValues / kValues < kDepth);
    ZLockedList<VornWorkerDataBlock> list(kCapacity, FullListPolicy::kDropOldest, VORNCOMMANDPROCESSOR_LIST_OVERFLOW);
    DataBlockSender sender;
    VornWorkerDataBlock record;
    std::vector<CountedValue> values(kValues);
    std::vector<const ZValue*> pointers;
    for (const CountedValue& value : values) pointers.push_back(&value);

    const int before = CountedValue::clones;
    ASSERT_TRUE(sender.Send(list, kGroup, pointers));
    ASSERT_TRUE(list.PopFront(record));
    // The prepared slots, the blocks outside the list and the pattern, and
    // the copy of the first block.
    EXPECT_LE(static_cast<size_t>(CountedValue::clones - before), (kDepth + DataBlockSender::kBlocksOutsideTheList + 2) * kValues);

    int grown = 0;
    int number = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int clonesBefore = CountedValue::clones;
        const int first = number;
        for (size_t block = 0; block < kCapacity / 2; ++block) {
            for (CountedValue& value : values) value.number = number;
            ++number;
            ASSERT_TRUE(sender.Send(list, kGroup, pointers));
        }
        for (size_t block = 0; block < kCapacity / 2; ++block) {
            ASSERT_TRUE(list.PopFront(record));
            ASSERT_EQ(record.values.size(), kValues);
            EXPECT_EQ(record.values.back()->GetScalar(), first + static_cast<int>(block));
        }
        if (round == 0) grown = CountedValue::clones - clonesBefore;
        if (round > 1) {
            EXPECT_EQ(CountedValue::clones, clonesBefore);
        }
    }
    EXPECT_GT(grown, 0);
}

}  // namespace
