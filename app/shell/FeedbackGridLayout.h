#pragma once
// The layout of the toolbar window's feedback grid: the status fields of row
// 0 sit exactly under the toolbar's option buttons (jump, pre-touch point,
// dynamic reference, workpiece compensation, image mode), the status line
// below them. The grid window asks here after every toolbar configuration
// change or resize and applies the widths, heights and borders.
//
//   FeedbackGridInput input{items, buttonWidth, accessLevels, ...};
//   FeedbackGridLayout layout = LayoutFeedbackGrid(input);
//
// No window code; any thread.

#include <map>
#include <vector>

#include "app/shell/ControlAccessMap.h"

inline constexpr int kFeedbackGridColumns = 30;
inline constexpr int kFeedbackGridRows = 5;
inline constexpr int kFeedbackGridLastColumn = 28;   // takes the rest of the width
// The status buttons, left to right, with the tooltip string of their field.
inline constexpr int kStatusButtonCommands[] = {1114, 1115, 1117, 1118, 1120};
inline constexpr int kImageModeCommand = 1120;

struct FeedbackToolbarItem {
    int commandId = 0;   // 0 for a separator
    int width = 0;       // pixels
};

struct FeedbackGridInput {
    std::vector<FeedbackToolbarItem> items;   // the toolbar's items in order, item 0 first
    int buttonWidth = 0;                      // a button's width, borders included
    std::map<int, int> accessLevels;          // status button command -> configured level
    double scaleFactor = 1.0;
    int toolbarWindowHeight = 0;              // as the main window recorded it
    int toolbarClientHeight = 0;
    int gridClientWidth = 0;
    int defaultColumnWidth = 0;               // columns the toolbar does not place
};

struct FeedbackCellBorder {
    bool left = false, top = false, right = false, bottom = false;
    bool operator==(const FeedbackCellBorder&) const = default;
};

struct FeedbackGridLayout {
    int columnWidths[kFeedbackGridColumns] = {};
    int rowHeights[kFeedbackGridRows] = {};
    FeedbackCellBorder statusBorders[kFeedbackGridColumns];   // row 0
    std::map<int, int> statusColumns;   // status button command -> its column in row 0
};

FeedbackGridLayout LayoutFeedbackGrid(const FeedbackGridInput& input);
