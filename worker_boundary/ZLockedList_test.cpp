#include "worker_boundary/ZLockedList.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "worker_boundary/testsupport/ZLockedListTestAccess.h"

namespace {

constexpr int kFullCode = 158141;
constexpr int kEarlierError = 1;

struct FullListCase {
    const char* name;
    FullListPolicy policy;
    std::vector<int> left;  // what the consumer takes afterwards
    int treeRoot;           // the pushing thread's error root afterwards
};
void PrintTo(const FullListCase& c, std::ostream* os) { *os << c.name; }

class FullListTest : public testing::TestWithParam<FullListCase> {};

// Two pushes onto a full list of three: the oldest two make room, or both new
// entries are refused with an error the sender sees; either way they count.
TEST_P(FullListTest, PolicyDecidesWhatAFullListDoes)
{
    GetThreadErrorHandler()->SetRootError(kEarlierError, "earlier");
    ZLockedList<int> list(3, GetParam().policy, kFullCode);
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(list.PushBack(i));
    EXPECT_FALSE(list.PushBack(4));
    EXPECT_FALSE(list.PushBack(5));
    EXPECT_EQ(list.GetOverflowCount(), 2u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), GetParam().treeRoot);
    int value = 0;
    std::vector<int> left;
    while (list.PopFront(value)) left.push_back(value);
    EXPECT_EQ(left, GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Policies, FullListTest,
                         testing::Values(FullListCase{"DropOldest", FullListPolicy::kDropOldest, {3, 4, 5},
                                                      kEarlierError},
                                         FullListCase{"Refuse", FullListPolicy::kRefuse, {1, 2, 3}, kFullCode}),
                         [](const auto& info) { return std::string(info.param.name); });

// A list with a bound in bytes: a push that would pass it makes room by
// dropping as many of the oldest entries as it takes (counted once per push),
// or is refused; an entry larger than the bound alone is held alone; the
// bytes held follow every entry that leaves.
size_t TextBytes(const std::string& text)
{
    return text.size();
}

TEST(ZLockedList, ABoundInBytesDropsTheOldestUntilTheNewEntryFits)
{
    ZLockedList<std::string> list(100, FullListPolicy::kDropOldest, kFullCode, nullptr, {10, &TextBytes});
    EXPECT_EQ(list.GetByteBound(), 10u);
    EXPECT_TRUE(list.PushBack("aaa"));
    EXPECT_TRUE(list.PushBack("bbb"));
    EXPECT_TRUE(list.PushBack("cccc"));
    EXPECT_EQ(list.GetBytes(), 10u);
    EXPECT_FALSE(list.PushBack("dddddd"));   // "aaa" and "bbb" make room
    EXPECT_EQ(list.GetOverflowCount(), 1u);
    EXPECT_EQ(list.GetBytes(), 10u);
    std::string out;
    ASSERT_TRUE(list.PopFront(out));
    EXPECT_EQ(out, "cccc");
    EXPECT_EQ(list.GetBytes(), 6u);
    EXPECT_FALSE(list.PushBack("eeeeeeeeeeee"));   // larger than the bound: held alone
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetBytes(), 12u);
    EXPECT_FALSE(list.PushBack("f"));
    ASSERT_TRUE(list.PopFront(out));
    EXPECT_EQ(out, "f");
    EXPECT_EQ(list.GetBytes(), 0u);
    EXPECT_EQ(list.GetOverflowCount(), 3u);
}

TEST(ZLockedList, ABoundInBytesRefusesWhatWouldPassIt)
{
    GetThreadErrorHandler()->SetRootError(kEarlierError, "earlier");
    ZLockedList<std::string> list(100, FullListPolicy::kRefuse, kFullCode, nullptr, {10, &TextBytes});
    EXPECT_TRUE(list.PushBack("aaaaaa"));
    EXPECT_FALSE(list.PushBack("bbbbb"));
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), kFullCode);
    EXPECT_TRUE(list.PushBack("cccc"));
    EXPECT_EQ(list.RemoveIf([](const std::string& text) { return text == "aaaaaa"; }), 1u);
    EXPECT_EQ(list.GetBytes(), 4u);
    std::string out;
    ASSERT_TRUE(list.PopFront(out));
    EXPECT_EQ(out, "cccc");
    EXPECT_FALSE(list.PopFront(out));
    EXPECT_TRUE(list.PushBack("dddddddddddd"));   // an empty list takes it
    EXPECT_EQ(list.GetOverflowCount(), 1u);
}

// The ring against a plain deque that does what the list promises: a fixed
// series of pushes and pops (more pushes than pops at first, so that the ring
// grows and wraps, then more pops, so that it drains) on several capacities,
// the odd ones included.
TEST(ZLockedList, KeepsOrderAndBoundWhileItsRingGrowsAndWraps)
{
    for (const FullListPolicy policy : {FullListPolicy::kDropOldest, FullListPolicy::kRefuse}) {
        for (const size_t capacity : {1u, 3u, 5u, 8u, 37u}) {
            SCOPED_TRACE(testing::Message() << "capacity " << capacity
                                            << (policy == FullListPolicy::kRefuse ? " refuse" : " drop"));
            ZLockedList<int> list(capacity, policy, kFullCode);
            std::deque<int> model;
            uint64_t overflows = 0;
            uint32_t random = 12345;
            int next = 1;
            for (int step = 0; step < 600; ++step) {
                random = random * 1103515245u + 12345u;
                const bool push = (random >> 16) % 10 < (step < 300 ? 7u : 3u);
                if (push) {
                    const bool room = model.size() < capacity;
                    if (!room) ++overflows;
                    if (!room && policy == FullListPolicy::kDropOldest) model.pop_front();
                    if (room || policy == FullListPolicy::kDropOldest) model.push_back(next);
                    EXPECT_EQ(list.PushBack(next), room);
                    ++next;
                } else {
                    int out = -1;
                    ASSERT_EQ(list.PopFront(out), !model.empty());
                    if (!model.empty()) {
                        EXPECT_EQ(out, model.front());
                        model.pop_front();
                    }
                }
                ASSERT_EQ(list.GetCount(), model.size());
            }
            EXPECT_EQ(list.GetOverflowCount(), overflows);
            const auto even = [](int value) { return value % 2 == 0; };
            EXPECT_EQ(list.RemoveIf(even), std::erase_if(model, even));
            std::vector<int> left;
            int out = 0;
            while (list.PopFront(out)) left.push_back(out);
            EXPECT_EQ(left, std::vector<int>(model.begin(), model.end()));
        }
    }
}

// An entry's storage goes round: the producer gets back an entry the
// consumer has given up, never one the consumer still holds or one still
// waiting in the list.
TEST(ZLockedList, AnExchangingPushHandsBackOnlyEntriesNobodyHolds)
{
    using Entry = std::unique_ptr<int>;
    ZLockedList<Entry> list(2, FullListPolicy::kDropOldest, kFullCode);
    Entry item = std::make_unique<int>(1);
    ASSERT_TRUE(list.PushBackExchanging(item));
    EXPECT_EQ(item, nullptr);   // a fresh slot held nothing
    item = std::make_unique<int>(2);
    ASSERT_TRUE(list.PushBackExchanging(item));

    Entry taken;
    ASSERT_TRUE(list.PopFront(taken));
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 1);
    int* const firstStorage = taken.get();
    Entry next;
    ASSERT_TRUE(list.PopFront(next));   // gives up nothing: next was empty
    EXPECT_EQ(*next, 2);
    ASSERT_FALSE(list.PopFront(taken));
    EXPECT_EQ(*taken, 1);               // still the consumer's own

    // The consumer moves on: its entry 1 goes back to the list with the pop.
    item = std::make_unique<int>(3);
    ASSERT_TRUE(list.PushBackExchanging(item));
    ASSERT_TRUE(list.PopFront(taken));
    EXPECT_EQ(*taken, 3);
    EXPECT_EQ(*next, 2);                // the other entry the consumer holds is untouched
    std::vector<int*> handedBack;
    for (int value = 4; value <= 7; ++value) {
        item = std::make_unique<int>(value);
        ASSERT_TRUE(list.PushBackExchanging(item) || value >= 6);
        if (item) handedBack.push_back(item.get());
        if (value >= 6) {
            ASSERT_TRUE(item);         // the full list dropped its oldest and handed it back
            EXPECT_EQ(*item, value - 2);
        }
    }
    EXPECT_NE(std::find(handedBack.begin(), handedBack.end(), firstStorage), handedBack.end());
    EXPECT_EQ(*taken, 3);
    EXPECT_EQ(*next, 2);
}

TEST(ZLockedList, ARefusedExchangingPushKeepsItsItem)
{
    ZLockedList<std::string> list(1, FullListPolicy::kRefuse, kFullCode);
    std::string item = "first";
    ASSERT_TRUE(list.PushBackExchanging(item));
    item = "second";
    EXPECT_FALSE(list.PushBackExchanging(item));
    EXPECT_EQ(item, "second");
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), kFullCode);
    std::string out;
    ASSERT_TRUE(list.PopFront(out));
    EXPECT_EQ(out, "first");
}

TEST(ZLockedList, AFirstBacklogReusesTheEntriesThatWentRoundThePreparedSlots)
{
    using Entry = std::unique_ptr<int>;
    constexpr size_t kPrepared = ZLockedList<Entry>::kPreparedSlots;
    ZLockedList<Entry> list(4096, FullListPolicy::kDropOldest, kFullCode);
    // A consumer that keeps up, one entry at a time, until every slot was used.
    Entry taken;
    for (size_t i = 0; i <= kPrepared; ++i) {
        Entry item = std::make_unique<int>(static_cast<int>(i));
        ASSERT_TRUE(list.PushBackExchanging(item));
        ASSERT_TRUE(list.PopFront(taken));
    }
    // Then the consumer falls behind as far as never before: every push still
    // gets back an entry to fill anew instead of an empty one.
    for (size_t i = 0; i < kPrepared; ++i) {
        Entry item = std::make_unique<int>(-1);
        ASSERT_TRUE(list.PushBackExchanging(item));
        EXPECT_TRUE(item) << "push " << i << " of the backlog";
    }
}

// A producer that prepared the list to a depth gets an entry back from
// every push at any backlog up to that depth (the capacity at most), the
// ring holds no more slots than that depth needs, a deeper backlog gets
// empty entries as an unprepared list gives, and the entries waiting keep
// their order.
TEST(ZLockedList, PreparedSlotsHandBackAnEntryUpToThePreparedDepth)
{
    using Entry = std::unique_ptr<int>;
    constexpr size_t kPrepared = ZLockedList<Entry>::kPreparedSlots;
    constexpr size_t kCapacity = 3 * kPrepared + 1;
    const struct {
        const char* name;
        size_t depth;
        size_t prepared;   // pushes that get a prepared entry back
        size_t slots;      // of the ring after the preparation
    } kCases[] = {
        {"the whole list", kCapacity, kCapacity, kCapacity},
        {"beyond the capacity", 2 * kCapacity, kCapacity, kCapacity},
        {"deeper than the ring as made", 2 * kPrepared, 2 * kPrepared, 2 * kPrepared},
        {"within the ring as made", kPrepared / 2, kPrepared / 2, kPrepared},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ZLockedList<Entry> list(kCapacity, FullListPolicy::kRefuse, kFullCode);
        Entry item = std::make_unique<int>(0);
        ASSERT_TRUE(list.PushBackExchanging(item));
        list.PrepareSpareSlots(c.depth, [](Entry& entry) { entry = std::make_unique<int>(-1); });
        EXPECT_EQ(ZLockedListTestAccess::SlotCount(list), c.slots);
        for (size_t i = 1; i < kCapacity; ++i) {
            item = std::make_unique<int>(static_cast<int>(i));
            ASSERT_TRUE(list.PushBackExchanging(item));
            if (i < c.prepared) {
                ASSERT_TRUE(item) << "push " << i << " got back no entry";
                EXPECT_EQ(*item, -1);
            } else {
                EXPECT_FALSE(item) << "push " << i << " got back a prepared entry";
            }
        }
        for (size_t i = 0; i < kCapacity; ++i) {
            ASSERT_TRUE(list.PopFront(item));
            EXPECT_EQ(*item, static_cast<int>(i));
        }
    }
}

}  // namespace
