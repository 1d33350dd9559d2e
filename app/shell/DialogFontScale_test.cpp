/*
 * Runs a table of stored sizes and scales through the conversion, with rows that round up (10.67),
 * round down (13.33) or come out whole (9 at 96 gives 12).
 */
#include "app/shell/DialogFontScale.h"

#include <gtest/gtest.h>

TEST(DialogFontScale, DrawsThePointSizeAtTheScale)
{
    struct Case {
        int stored;
        double scale;
        int pixels;
    };
    const Case cases[] = {
        {8, 96, 11},       // 10.67 to the nearest integer
        {65528, 96, 11},   // a stored -8
        {9, 96, 12},
        {10, 96, 13},      // 13.33
        {9, 120, 15},
        {8, 72, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ScaledDialogFontPixels(c.stored, c.scale), c.pixels);
    }
}
