#include "app/shell/LedRoleCount.h"

#include <gtest/gtest.h>

namespace {

TEST(LedRoleCount, CountsTheLedsHoldingEveryGivenRole)
{
    LedRoleTable table;
    table.MarkLedsFlag1(0, 4, 0);   // input 0: LEDs 0-3 Aerotip
    table.MarkLedsFlag2(0, 2, 2);   // input 0: LEDs 2-3 also Veliq
    table.MarkLedsFlag64(4, 3, 1);  // input 4: LEDs 1-3 reference bar, LED 0 none
    table.ClearFlags(4, 3, 1, kLedRoleReferenceBar);
    const struct {
        uint32_t flags;
        int count;
    } cases[] = {
        {kLedRoleAerotip, 4},
        {kLedRoleAerotip | kLedRoleVeliq, 2},
        {kLedRoleVeliq, 2},
        {kLedRoleReferenceBar, 2},
        {kLedRoleImageMode, 0},
        {0, 8},  // every LED the table holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(CountLedsWithFlags(table, c.flags), c.count);
    }
}

}  // namespace
