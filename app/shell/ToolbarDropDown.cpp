/*
 * Turns the camera settings or a dynamic-reference configuration into a list with a title, an
 * entry format and a marked entry, and derives the popup's caption and pixel size from that list.
 * Both builders fill the same DropDownContent, so captions and measuring do not depend on which
 * button opened the popup. Measuring asks the caption function for its text, which keeps the width
 * in step with what is displayed. No state is held between calls.
 */
#include "app/shell/ToolbarDropDown.h"

#include <algorithm>
#include <cmath>

#include "app_data/CDynRefConfiguration.h"
#include "app/shell/VornGuiController.h"
#include "settings/ZCameraSetup.h"

namespace {

// Both values are pixels at 96 per inch; MeasureDropDown scales them.
constexpr int kDropDownRowHeight = 20;
constexpr int kDropDownWidthMargin = 20;

// The format's own percent signs survive a later fill: a file name such as
// "50%done" must not become a placeholder.
std::string EscapeDropDownPercent(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        escaped.push_back(c);
        if (c == '%') escaped.push_back('%');
    }
    return escaped;
}

}  // namespace

std::string FormatDropDownEntryNumber(std::string_view format, int number)
{
    std::string text;
    text.reserve(format.size() + 8);
    bool filled = false;
    for (size_t i = 0; i < format.size(); ++i) {
        // The bound check lets a percent sign at the very end be copied as text instead of reading
        // past the view.
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                text.push_back('%');
                ++i;
                continue;
            }
            // Only the first "%d" is filled. A later one fails this test and is copied character
            // by character, so "%d and %d" with 1 gives "1 and %d".
            if (format[i + 1] == 'd' && !filled) {
                text.append(std::to_string(number));
                filled = true;
                ++i;
                continue;
            }
        }
        text.push_back(format[i]);
    }
    return text;
}

DropDownContent CameraDropDownContent(ZCameraSetup& cameras)
{
    DropDownContent content;
    content.title = "Select Camera";
    content.entryFormat = "Select Camera %d";
    const std::string selectedSerial = cameras.GetSelectedCamera()->GetCameraSerialNumber();
    for (int i = 0; i < cameras.GetNumberOfCameras(); ++i) {
        ZCameraSpecificSettings* camera = cameras.GetCameraSpecificSettingsByIndex(i);
        if (camera == nullptr) continue;
        // The size before the push is this camera's position in the list. It can be lower than i
        // because null settings are skipped: if index 0 is null, camera 1 becomes entry 0.
        if (camera->GetCameraSerialNumber() == selectedSerial) content.selected = static_cast<int>(content.entries.size());
        content.entries.push_back(camera->GetCameraName());
    }
    return content;
}

DropDownContent DynRefDropDownContent(const std::string& dynRefFile, const CDynRefConfiguration& configuration,
                                      int activePart)
{
    DropDownContent content;
    content.title = dynRefFile;
    // The name is escaped here because it becomes part of a format; the title is shown unfilled
    // and keeps it raw.
    content.entryFormat = EscapeDropDownPercent(dynRefFile) + ": select part %d";
    content.entries.push_back(configuration.GetDynRef1Description());
    if (configuration.IsDynRef2Activated()) content.entries.push_back(configuration.GetDynRef2Description());
    if (configuration.IsDynRef3Activated()) content.entries.push_back(configuration.GetDynRef3Description());
    const int count = static_cast<int>(content.entries.size());
    // The range check comes after the optional entries are added, since the count depends on them.
    content.selected = activePart >= 0 && activePart < count ? activePart : 0;
    return content;
}

std::string DropDownCaption(const DropDownContent& content, int hovered)
{
    if (hovered < 0) return content.title.empty() && content.entries.empty() ? "Nothing to select" : content.title;
    return FormatDropDownEntryNumber(content.entryFormat, hovered + 1);
}

DropDownGeometry MeasureDropDown(const DropDownContent& content, int averageCharWidth, double dpiX, double dpiY)
{
    size_t characters =
        std::max(FormatDropDownEntryNumber(content.entryFormat, 1).size(), DropDownCaption(content, -1).size());
    for (const std::string& entry : content.entries) characters = std::max(characters, entry.size());
    const double larger = std::max(dpiX, dpiY);
    const double scale = larger > 0.0 ? larger / 96.0 : 1.0;
    const int contentWidth = static_cast<int>(characters) * (averageCharWidth + 2);
    DropDownGeometry geometry;
    // Each measure is truncated separately from the unrounded scale. With three entries at 110
    // pixels per inch a row is 22 high, yet the popup is 91, not 4 * 22 = 88.
    geometry.itemHeight = static_cast<int>(kDropDownRowHeight * scale);
    geometry.width = static_cast<int>((contentWidth + kDropDownWidthMargin) * scale);
    geometry.height = static_cast<int>(static_cast<double>(content.entries.size() + 1) * kDropDownRowHeight * scale);
    return geometry;
}

int DynRefPickCommand(int index)
{
    if (index == 1) return GUICMD_SELECTPARTIALREFERENCE1;
    if (index == 2) return GUICMD_SELECTPARTIALREFERENCE2;
    return GUICMD_SELECTPARTIALREFERENCE0;
}
