/*
 * Checks the button bar's layout from saved bytes through editing and back to bytes. Command ids
 * and bytes are written out as literals, so a changed id, table order or byte order shows up here.
 * The parameterised cases cover what the saved-layout constructor keeps and what makes it fall
 * back to the eight buttons, and the last test runs one layout through a chain of edits whose
 * steps build on one another.
 */
#include "probe_calibration/OstrelButtonBarLayout.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "probe_calibration/OstrelStartup.h"

namespace {

std::string Bytes(const char* text, size_t size)
{
    // The size is passed along because the layouts contain zero bytes, at the first of which a
    // plain C string would end.
    return std::string(text, size);
}

TEST(OstrelButtonBarLayout, ReadsTheSeededDefault)
{
    const OstrelButtonBarLayout layout(DefaultToolbarLayout());
    EXPECT_EQ(layout.Items(), (std::vector<uint32_t>{1067, 1064, 1066, 1075, 1070, 32802}));
    EXPECT_EQ(layout.Encode(), DefaultToolbarLayout());
    EXPECT_EQ(layout.Available(), (std::vector<uint32_t>{0, 1068, 1069}));
}

struct SavedLayoutCase {
    // Becomes part of the test's name, so it may hold just letters and digits and must differ from
    // case to case.
    const char* name;
    std::string saved;
    std::vector<uint32_t> items;
};
class OstrelSavedLayoutTest : public testing::TestWithParam<SavedLayoutCase> {};

TEST_P(OstrelSavedLayoutTest, KeepsReadableLayoutElseAllEight)
{
    EXPECT_EQ(OstrelButtonBarLayout(GetParam().saved).Items(), GetParam().items);
}

const std::vector<uint32_t> kAllEight = {1067, 1068, 1069, 1070, 1075, 1066, 1064, 32802};

INSTANTIATE_TEST_SUITE_P(
    Layouts, OstrelSavedLayoutTest,
    testing::Values(
        SavedLayoutCase{"Empty", "", kAllEight},
        SavedLayoutCase{"SeparatorBetween", Bytes("\x2B\x04\x00\x00\x00\x00\x00\x00\x2D\x04\x00\x00", 12),
                        {1067, 0, 1069}},
        SavedLayoutCase{"CutShort", Bytes("\x2B\x04\x00\x00\x2D\x04", 6), kAllEight},
        SavedLayoutCase{"UnknownCommand", Bytes("\x2B\x04\x00\x00\x99\x99\x00\x00", 8), kAllEight},
        SavedLayoutCase{"ButtonTwice", Bytes("\x2B\x04\x00\x00\x2B\x04\x00\x00", 8), kAllEight}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OstrelButtonBarLayout, ArrangesButtonsAndSeparators)
{
    OstrelButtonBarLayout layout(DefaultToolbarLayout());
    EXPECT_TRUE(layout.Insert(1, 1068));
    EXPECT_FALSE(layout.Insert(1, 1068));   // already on the bar
    EXPECT_FALSE(layout.Insert(1, 4711));   // no such button
    // A separator is acceptable as a command, so it is the position alone that is refused here.
    EXPECT_FALSE(layout.Insert(99, 0));
    EXPECT_TRUE(layout.Insert(0, OstrelButtonBarLayout::kSeparator));
    EXPECT_TRUE(layout.Insert(0, OstrelButtonBarLayout::kSeparator));   // separators as often as wanted
    // From here the front of the bar goes 0, 1067, 1068; MoveUp(1) makes it 1067, 0, 1068 and
    // MoveDown(1) makes it 1067, 1068, 0.
    EXPECT_TRUE(layout.Remove(0));
    EXPECT_FALSE(layout.MoveUp(0));
    EXPECT_TRUE(layout.MoveUp(1));
    EXPECT_TRUE(layout.MoveDown(1));
    EXPECT_FALSE(layout.MoveDown(layout.Items().size() - 1));
    EXPECT_FALSE(layout.Remove(layout.Items().size()));
    EXPECT_EQ(layout.Items(), (std::vector<uint32_t>{1067, 1068, 0, 1064, 1066, 1075, 1070, 32802}));
    EXPECT_EQ(layout.Encode(),
              Bytes("\x2B\x04\x00\x00\x2C\x04\x00\x00\x00\x00\x00\x00\x28\x04\x00\x00\x2A\x04\x00\x00"
                    "\x33\x04\x00\x00\x2E\x04\x00\x00\x22\x80\x00\x00",
                    32));
    EXPECT_EQ(layout.Available(), (std::vector<uint32_t>{0, 1069}));
}

}  // namespace
