/*
 * Exercises the pending list through its public methods: marking and removing, positions counted
 * from 1, the gap filled from the end, and duplicate numbers. Each test builds its own list, so
 * none depends on another having run.
 */
#include "net/ZPendingReplyList.h"

#include <gtest/gtest.h>

TEST(ZPendingReplyList, WaitsUntilMarkedThenRemovesOnce)
{
    ZPendingReplyList list;
    EXPECT_FALSE(list.RemoveIfReplied(7));
    list.Add(7);
    EXPECT_FALSE(list.RemoveIfReplied(7));
    EXPECT_EQ(list.GetCount(), 1u);
    list.MarkReplied(7);
    // Marking twice must leave one answered entry, which a single removal then takes out.
    list.MarkReplied(7);
    EXPECT_TRUE(list.RemoveIfReplied(7));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_FALSE(list.RemoveIfReplied(7));
}

TEST(ZPendingReplyList, MarkingUnknownOrZeroChangesNothing)
{
    ZPendingReplyList list;
    list.Add(5);
    list.MarkReplied(0);
    list.MarkReplied(6);
    EXPECT_FALSE(list.RemoveIfReplied(5));
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(ZPendingReplyList, RemovalMovesTheLastEntryIntoTheGap)
{
    ZPendingReplyList list;
    list.Add(1);
    list.Add(2);
    list.Add(3);
    list.MarkReplied(1);
    // An assertion that stops the test, since the positions below hold only once the entry has
    // gone.
    ASSERT_TRUE(list.RemoveIfReplied(1));
    EXPECT_EQ(list.Find(3), 1u);
    EXPECT_EQ(list.Find(2), 2u);
    EXPECT_EQ(list.Find(1), 0u);
}

TEST(ZPendingReplyList, DuplicateNumbersActOnTheEntryNearestTheEnd)
{
    ZPendingReplyList list;
    list.Add(9);
    list.MarkReplied(9);  // the older entry is answered
    list.Add(9);          // a newer request after the numbers wrapped
    EXPECT_EQ(list.Find(9), 2u);
    // Find stops at position 2, which is still unanswered, so the answered entry at position 1
    // does not count.
    EXPECT_FALSE(list.RemoveIfReplied(9));
    list.MarkReplied(9);
    EXPECT_TRUE(list.RemoveIfReplied(9));
    EXPECT_EQ(list.Find(9), 1u);
}

TEST(ZPendingReplyList, RemoveDropsAnEntryWhetherAnsweredOrNot)
{
    ZPendingReplyList list;
    list.Add(4);
    EXPECT_TRUE(list.Remove(4));
    EXPECT_FALSE(list.Remove(4));
    list.MarkReplied(4);  // a late reply finds nothing to mark
    list.Add(4);
    EXPECT_FALSE(list.RemoveIfReplied(4));
}

TEST(ZPendingReplyList, GrowsBeyondItsFirstRoom)
{
    ZPendingReplyList list;
    // 25 entries exceed the 10 reserved by the constructor, so the vector has to grow.
    for (uint16_t n = 1; n <= 25; ++n) list.Add(n);
    EXPECT_EQ(list.GetCount(), 25u);
    EXPECT_EQ(list.Find(25), 25u);
    list.RemoveAt(0);
    // 26 is the first position past the end.
    list.RemoveAt(26);
    EXPECT_EQ(list.GetCount(), 25u);
}
