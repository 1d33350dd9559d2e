/*
 * Computes the grid's row heights, column widths and borders from a plain description of the
 * toolbar. Toolbar item i lies over column i - 1, because item 0 has no field of its own. The
 * visible status buttons are located first, as they decide where widths stop being copied and
 * where borders begin; the filler column comes last, since it needs the widths before it.
 */
#include "app/shell/FeedbackGridLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Starts at 1, so a match is never item 0, which has no column; -1 means not found.
int FindItem(const std::vector<FeedbackToolbarItem>& items, int commandId)
{
    for (size_t i = 1; i < items.size(); ++i) {
        if (items[i].commandId == commandId) return static_cast<int>(i);
    }
    return -1;
}

bool IsShownStatusButton(const FeedbackGridInput& input, int commandId)
{
    // A command without a configured level counts as shown.
    const auto level = input.accessLevels.find(commandId);
    return level == input.accessLevels.end() || level->second != kHiddenAccessLevel;
}

}  // namespace

FeedbackGridLayout LayoutFeedbackGrid(const FeedbackGridInput& input)
{
    FeedbackGridLayout layout;
    for (int& width : layout.columnWidths) width = input.defaultColumnWidth;
    for (int& height : layout.rowHeights) height = 20;

    const int usable = input.toolbarWindowHeight - 4;
    const int half = usable / 2;
    layout.rowHeights[0] = static_cast<int>(std::ceil(input.scaleFactor * 20.0));
    layout.rowHeights[2] = half - 5;
    layout.rowHeights[1] = half - input.toolbarClientHeight - layout.rowHeights[0];

    // The status area runs from the first to the last status button that
    // users see; when they see none, the image-mode button stands alone.
    int first = -1;
    int last = -1;
    for (int command : kStatusButtonCommands) {
        if (!IsShownStatusButton(input, command)) continue;
        const int index = FindItem(input.items, command);
        if (index < 0) continue;
        if (first < 0) first = index;
        last = index;
    }
    if (first < 0) first = last = FindItem(input.items, kImageModeCommand);

    // An empty toolbar gives -1, and the loops below then place nothing.
    const int lastItem = std::min<int>(kFeedbackGridColumns, static_cast<int>(input.items.size()) - 1);
    // Items right of the last status button keep the default width.
    const int end = last < 0 ? lastItem : std::min(last, lastItem);
    bool inRun = false;
    for (int index = 1; index <= end; ++index) {
        const FeedbackToolbarItem& item = input.items[static_cast<size_t>(index)];
        const int column = index - 1;
        layout.columnWidths[column] = item.width;
        if (first < 0 || index < first) continue;
        if (item.width < input.buttonWidth) {
            inRun = false;   // a separator breaks the border run
            continue;
        }
        // Only the first cell of a run draws its left edge; after that the neighbour's right edge
        // serves as the divider.
        layout.statusBorders[column] = FeedbackCellBorder{!inRun, true, true, true};
        inRun = true;
    }
    for (int command : kStatusButtonCommands) {
        const int index = FindItem(input.items, command);
        if (index >= 1 && index <= lastItem) layout.statusColumns[command] = index - 1;
    }

    int used = 0;
    for (int column = 0; column < kFeedbackGridLastColumn; ++column) used += layout.columnWidths[column];
    layout.columnWidths[kFeedbackGridLastColumn] = input.gridClientWidth - used - 2;
    return layout;
}
