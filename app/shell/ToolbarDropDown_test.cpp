/*
 * Checks the drop-down lists as plain data, without opening a window: filling the entry format,
 * captions, list contents, popup size and the command for a pick. Most cases are rows of a local
 * table run through one loop, with SCOPED_TRACE naming the row that failed. The list tests build
 * real settings objects and also pass the resulting content to DropDownCaption, so builder and
 * caption are checked together.
 */
#include "app/shell/ToolbarDropDown.h"

#include <gtest/gtest.h>

#include "app_data/CDynRefConfiguration.h"
#include "app/shell/VornGuiController.h"
#include "settings/ZCameraSetup.h"

namespace {

// Builds a camera with just the three properties the list depends on: the serial number for
// matching, the name for display and the selected flag.
ZCameraSpecificSettings DropDownCamera(const std::string& serial, const std::string& name, bool selected)
{
    ZCameraSpecificSettings camera;
    camera.SetCameraSerialNumber(serial);
    camera.SetCameraName(name);
    camera.SetSelected(selected);
    return camera;
}

}  // namespace

// The rows cover a filled placeholder, an escaped percent sign, a repeated placeholder, a format
// without one, a percent sign at the end and a different letter after it.
TEST(ToolbarDropDown, FillsTheNumberIntoTheEntryFormat)
{
    struct Case {
        const char* format;
        int number;
        const char* text;
    };
    const Case cases[] = {
        {"Select Camera %d", 2, "Select Camera 2"},
        {"50%% done: select part %d", 3, "50% done: select part 3"},
        {"%d and %d", 1, "1 and %d"},   // one placeholder only
        {"no number", 4, "no number"},
        {"ends in %", 1, "ends in %"},
        {"%s: part %d", 2, "%s: part 2"},   // nothing else is a placeholder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatDropDownEntryNumber(c.format, c.number), c.text);
    }
}

// Hovered index 1 must give "Select Camera 2", because indexes start at zero and the displayed
// numbers at one.
TEST(ToolbarDropDown, TheCaptionIsTheTitleUntilAnEntryIsHovered)
{
    DropDownContent content;
    content.entries = {"left", "right", "top"};
    content.title = "Select Camera";
    content.entryFormat = "Select Camera %d";
    EXPECT_EQ(DropDownCaption(content, -1), "Select Camera");
    EXPECT_EQ(DropDownCaption(content, 1), "Select Camera 2");
}

// Only a list without both entries and title reports that there is nothing to select; a title
// alone is enough to be shown instead.
TEST(ToolbarDropDown, AnEmptyListSaysSoAndIsOneRowHigh)
{
    const DropDownContent nothing;
    EXPECT_EQ(DropDownCaption(nothing, -1), "Nothing to select");
    const DropDownGeometry geometry = MeasureDropDown(nothing, 6, 96.0, 96.0);
    EXPECT_EQ(geometry.width, 17 * (6 + 2) + 20);   // the caption's 17 characters
    // No entries still leave the caption row: (0 + 1) * 20.
    EXPECT_EQ(geometry.height, 20);

    DropDownContent titled;
    titled.title = "Select Camera";
    EXPECT_EQ(DropDownCaption(titled, -1), "Select Camera");
}

TEST(ToolbarDropDown, ListsTheCamerasWithTheSelectedOneMarked)
{
    ZCameraSetup cameras;
    cameras.SetCameraSpecificSettings(DropDownCamera("Z1001", "Hall A", false));
    // The second camera is the selected one, so the expected index 1 cannot come from the default
    // of 0.
    cameras.SetCameraSpecificSettings(DropDownCamera("Z1002", "Hall B", true));
    const DropDownContent content = CameraDropDownContent(cameras);
    EXPECT_EQ(content.entries, (std::vector<std::string>{"Hall A", "Hall B"}));
    EXPECT_EQ(content.selected, 1);
    EXPECT_EQ(content.title, "Select Camera");
    EXPECT_EQ(DropDownCaption(content, 0), "Select Camera 1");
}

// The first description is listed in every row, while the other two depend on their flags. An
// active part outside the resulting list, such as 2 with two entries or -1, falls back to entry 0.
TEST(ToolbarDropDown, ListsThePartsOfTheDynamicReferenceThatAreActivated)
{
    struct Case {
        const char* name;
        bool second;
        bool third;
        int activePart;
        std::vector<std::string> entries;
        int selected;
    };
    const Case cases[] = {
        {"AllThree", true, true, 2, {"base", "arm", "table"}, 2},
        {"OnlyTheFirst", false, false, 0, {"base"}, 0},
        {"ActivePartBeyondTheList", true, false, 2, {"base", "arm"}, 0},
        {"ThirdWithoutSecond", false, true, 1, {"base", "table"}, 1},
        {"NegativePart", true, true, -1, {"base", "arm", "table"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDynRefConfiguration configuration;
        configuration.SetDynRef1Description("base");
        configuration.SetDynRef2Description("arm");
        configuration.SetDynRef3Description("table");
        configuration.SetDynRef2Activated(c.second);
        configuration.SetDynRef3Activated(c.third);
        // The file name contains "%d" on purpose. It is stored in the format as "Fixture%%d", so
        // the number goes to the placeholder after "select part". The caption check hovers index 1
        // even for the one-entry row, which works because DropDownCaption does not compare the
        // index with the list.
        const DropDownContent content = DynRefDropDownContent("Fixture%d", configuration, c.activePart);
        EXPECT_EQ(content.entries, c.entries);
        EXPECT_EQ(content.selected, c.selected);
        EXPECT_EQ(content.title, "Fixture%d");
        // The file's own percent sign is no placeholder.
        EXPECT_EQ(DropDownCaption(content, 1), "Fixture%d: select part 2");
    }
}

// The larger of the two resolutions sets the scale. For 120 by 96 it is 1.25, turning 20, 140 and
// 80 into 25, 175 and 100; zero for both means a scale of 1. At 110 the results 22.9, 160.4 and
// 91.7 are cut, not rounded.
TEST(ToolbarDropDown, MeasuresThePopupForTheScreen)
{
    DropDownContent content;
    content.entries = {"a", "b", "c"};
    content.title = "Select Camera";         // 13 characters
    content.entryFormat = "Select Camera %d";  // 15 when filled with 1
    struct Case {
        const char* name;
        double dpiX;
        double dpiY;
        DropDownGeometry geometry;
    };
    const Case cases[] = {
        // 15 characters of 6 + 2 pixels = 120, plus 20.
        {"96Dpi", 96, 96, {20, 140, 80}},
        {"120Dpi", 120, 96, {25, 175, 100}},
        {"Unknown", 0, 0, {20, 140, 80}},
        {"110DpiTruncates", 96, 110, {22, 160, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DropDownGeometry geometry = MeasureDropDown(content, 6, c.dpiX, c.dpiY);
        EXPECT_EQ(geometry.itemHeight, c.geometry.itemHeight);
        EXPECT_EQ(geometry.width, c.geometry.width);
        EXPECT_EQ(geometry.height, c.geometry.height);
    }
    // This entry is longer than the 15-character filled format, so it now decides the width.
    content.entries.push_back("A camera with a long name");   // 25 characters
    EXPECT_EQ(MeasureDropDown(content, 6, 96, 96).width, 25 * 8 + 20);
}

// Index 3 lies beyond the three parts and must fall back to the command for part 0.
TEST(ToolbarDropDown, APickSelectsItsPartialReference)
{
    EXPECT_EQ(DynRefPickCommand(0), GUICMD_SELECTPARTIALREFERENCE0);
    EXPECT_EQ(DynRefPickCommand(1), GUICMD_SELECTPARTIALREFERENCE1);
    EXPECT_EQ(DynRefPickCommand(2), GUICMD_SELECTPARTIALREFERENCE2);
    EXPECT_EQ(DynRefPickCommand(3), GUICMD_SELECTPARTIALREFERENCE0);
}
