/*
 * Checks the layout against a sample toolbar. The tests build their input with MakeInput, change
 * what they are about, and read back borders, columns, widths or row heights. Since item 0 has no
 * column, an item's expected column is one less than its index in the list.
 */
#include "app/shell/FeedbackGridLayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kButton = 40;
// Narrower than a button, which is how the layout recognises a separator and breaks the border
// run.
constexpr int kSeparator = 8;
constexpr int kDefaultWidth = 10;

// Item 0 is the view toggle; buttons 40 pixels, separators 8.
std::vector<FeedbackToolbarItem> FullToolbar()
{
    return {{1109, 20},       {1110, kButton}, {1111, kButton}, {0, kSeparator},
            {1114, kButton},  {1115, kButton}, {0, kSeparator}, {1117, kButton},
            {1118, kButton},  {1120, kButton}, {1121, kButton}, {1124, kButton}};
}

FeedbackGridInput MakeInput(std::vector<FeedbackToolbarItem> items)
{
    FeedbackGridInput input;
    input.items = std::move(items);
    input.buttonWidth = kButton;
    input.toolbarWindowHeight = 124;
    input.toolbarClientHeight = 28;
    input.gridClientWidth = 1000;
    input.defaultColumnWidth = kDefaultWidth;
    return input;
}

// Borders of row 0 as text, one letter group per column up to the given
// count: "-" no border, "LTRB" all four, "TRB" continuing a run.
std::string Borders(const FeedbackGridLayout& layout, int columns)
{
    std::string text;
    for (int column = 0; column < columns; ++column) {
        const FeedbackCellBorder& b = layout.statusBorders[column];
        std::string cell = std::string(b.left ? "L" : "") + (b.top ? "T" : "") + (b.right ? "R" : "") +
                           (b.bottom ? "B" : "");
        text += (cell.empty() ? "-" : cell) + " ";
    }
    return text;
}

TEST(FeedbackGridLayout, BordersRunsOfStatusButtons)
{
    struct Case {
        const char* name;
        std::vector<FeedbackToolbarItem> items;
        std::map<int, int> levels;
        const char* borders;   // columns 0 to 10
    };
    // Without 1115 at index 5 the later items move one column left, so 1117 is expected in column
    // 5 instead of 6.
    std::vector<FeedbackToolbarItem> withoutPreTouch = FullToolbar();
    withoutPreTouch.erase(withoutPreTouch.begin() + 5);
    // Level 64 hides a button while 32 leaves it shown. With 1114 and 1120 hidden, the area runs
    // from 1115 in column 4 to 1118 in column 7, and the separator between them makes 1117 start a
    // new run with its own left edge.
    const Case cases[] = {
        {"AllShown", FullToolbar(), {}, "- - - LTRB TRB - LTRB TRB TRB - - "},
        {"AllHiddenLeavesImageMode", FullToolbar(),
         {{1114, 64}, {1115, 64}, {1117, 64}, {1118, 64}, {1120, 64}}, "- - - - - - - - LTRB - - "},
        {"HiddenEndsNarrowTheArea", FullToolbar(), {{1114, 64}, {1120, 64}, {1115, 32}},
         "- - - - LTRB - LTRB TRB - - - "},
        {"RemovedButtonLeavesNoCell", withoutPreTouch, {}, "- - - LTRB - LTRB TRB TRB - - - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedbackGridInput input = MakeInput(c.items);
        input.accessLevels = c.levels;
        EXPECT_EQ(Borders(LayoutFeedbackGrid(input), 11), c.borders);
    }
}

TEST(FeedbackGridLayout, KeepsStatusColumnsUnderTheirButtons)
{
    const FeedbackGridLayout layout = LayoutFeedbackGrid(MakeInput(FullToolbar()));
    const std::map<int, int> expected{{1114, 3}, {1115, 4}, {1117, 6}, {1118, 7}, {1120, 8}};
    EXPECT_EQ(layout.statusColumns, expected);
    // The tenth value belongs to button 1121, which lies right of the last status button and so
    // keeps the default. The filler column comes to 1000 - 486 - 2 = 512.
    const int widths[] = {40, 40, 8, 40, 40, 8, 40, 40, 40, kDefaultWidth};
    for (int column = 0; column < 10; ++column) EXPECT_EQ(layout.columnWidths[column], widths[column]) << column;
    // Columns 9 to 27 keep the default; column 28 takes what is left less 2.
    EXPECT_EQ(layout.columnWidths[28], 1000 - (40 * 7 + 8 * 2 + kDefaultWidth * 19) - 2);
}

// Row 0 is rounded up, not to the nearest: 1.26 x 20 = 25.2 gives 26, which leaves row 1 with 60 -
// 28 - 26 = 6.
TEST(FeedbackGridLayout, SizesRowsFromTheToolbarAndScale)
{
    struct Case { double scale; int row0; int row1; int row2; };
    // Toolbar window 124 high: (124 - 4) / 2 = 60; row 2 = 55, row 1 = 60 - 28 - row 0.
    const Case cases[] = {{1.0, 20, 12, 55}, {1.5, 30, 2, 55}, {1.26, 26, 6, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        FeedbackGridInput input = MakeInput(FullToolbar());
        input.scaleFactor = c.scale;
        const FeedbackGridLayout layout = LayoutFeedbackGrid(input);
        EXPECT_EQ(layout.rowHeights[0], c.row0);
        EXPECT_EQ(layout.rowHeights[1], c.row1);
        EXPECT_EQ(layout.rowHeights[2], c.row2);
    }
}

TEST(FeedbackGridLayout, CopesWithAnEmptyToolbar)
{
    FeedbackGridInput input = MakeInput({});
    const FeedbackGridLayout layout = LayoutFeedbackGrid(input);
    EXPECT_TRUE(layout.statusColumns.empty());
    // A run's first cell would show an L, so finding none in all 30 columns means that no run was
    // started.
    EXPECT_EQ(Borders(layout, 30).find('L'), std::string::npos);
}

}  // namespace
