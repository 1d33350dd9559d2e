#include "worker_boundary/ZLockedList.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"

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

}  // namespace
