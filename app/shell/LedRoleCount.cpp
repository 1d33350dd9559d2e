/*
 * Tests for all bits: word 5 matches flags 4, but flags 6 leaves 4 and fails.
 */
#include "app/shell/LedRoleCount.h"

int CountLedsWithFlags(const LedRoleTable& table, uint32_t flags)
{
    int count = 0;
    for (int group = 0; group < kLedInputCount; ++group) {
        for (const uint32_t word : table.Group(group)) {
            if ((word & flags) == flags) ++count;
        }
    }
    return count;
}
