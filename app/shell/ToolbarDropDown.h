#pragma once
// The toolbar's two drop-down lists, without windows: the start button's list
// of cameras and the dynamic-reference button's list of partial references.
// What each list holds, the caption under the entries (the button's title, or
// the hovered entry's number put into the entry format), and the size of the
// popup. The window (app/gui) draws and reports picks; the toolbar window turns
// a pick into its command (1328 selects a camera, 1327 a partial reference).

#include <string>
#include <string_view>
#include <vector>

class CDynRefConfiguration;
class ZCameraSetup;

struct DropDownContent {
    std::vector<std::string> entries;   // in display order
    std::string title;                  // the caption while nothing is hovered
    // One integer placeholder "%d" for the hovered entry's one-based number;
    // "%%" stands for a percent sign.
    std::string entryFormat;
    int selected = 0;                   // the entry drawn as the current one
};

// The format with its placeholder replaced by the number; anything else after
// a percent sign stays as it is.
std::string FormatDropDownEntryNumber(std::string_view format, int number);

// The start button's list: caption "Select Camera", entry format
// "Select Camera %d", one entry per configured camera (its name), the selected
// camera marked (entry 0 when none matches).
DropDownContent CameraDropDownContent(ZCameraSetup& cameras);
// The dynamic-reference button's list: caption the file name, entry format
// "<file>: select part %d", the descriptions of the first reference and of
// the second and third when they are activated; the active part marked, or
// entry 0 when the list is shorter.
DropDownContent DynRefDropDownContent(const std::string& dynRefFile, const CDynRefConfiguration& configuration,
                                      int activePart);

// The caption of the popup: the entry format filled with hovered + 1, or the
// title while no entry is hovered (hovered < 0). A list that holds nothing
// and has no title (the dynamic-reference button before a reference is
// configured) says so: "Nothing to select".
std::string DropDownCaption(const DropDownContent& content, int hovered);

// The popup's measures in pixels. The content is as wide as its longest text
// (the format filled with 1, the caption, the entries) in characters of the menu
// font, each counted as its average width + 2; with s the larger of the
// screen's pixels per inch divided by 96 (1 when unknown), items are 20 s high
// and the popup is (content + 20) s wide and (entries + 1) 20 s high, the last
// row holding the caption.
struct DropDownGeometry {
    int itemHeight = 0;
    int width = 0;
    int height = 0;
};
DropDownGeometry MeasureDropDown(const DropDownContent& content, int averageCharWidth, double dpiX, double dpiY);

// The GUI command that a pick in the dynamic-reference list pushes: part 1 or
// 2 select that part, anything else part 0.
int DynRefPickCommand(int index);
