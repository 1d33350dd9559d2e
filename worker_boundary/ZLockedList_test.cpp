#include "worker_boundary/ZLockedList.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kDropCode = 158140;

TEST(ZLockedList, FullListDropsTheOldestAndCountsIt)
{
    ZLockedList<int> list(3, kDropCode);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(list.PushBack(i), i <= 3);
    EXPECT_EQ(list.GetDroppedCount(), 2u);
    int value = 0;
    std::vector<int> left;
    while (list.PopFront(value)) left.push_back(value);
    EXPECT_EQ(left, (std::vector<int>{3, 4, 5}));
}

}  // namespace
