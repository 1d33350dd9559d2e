/*
 * Checks the order of the page list and drives the settings sheet with simulated clicks and
 * typing. The sheet tests build it from fresh settings and a temporary folder, with a message
 * object that records errors so that they can be counted. They address tree items by position and
 * pages by number, both taken from the default page list, so a page added or moved there means
 * changing the numbers here.
 */
#include "app/gui/VornSettingsSheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app_data/VornAppSettings.h"
#include "app/gui/PreferencePageWidget.h"
#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/UserInput.h"
#include "core/testsupport/TempFolder.h"

namespace {

TEST(VornSettingsSheet, PagesComeInTheSheetsOrderOncePerNumber)
{
    // The last number starts at -1, so page 0 passes and a negative number fails. Rising numbers
    // are unique already; the set names a repeated one as a failure of its own.
    std::set<int> seen;
    int last = -1;
    for (const PreferencePageEntry& entry : PreferencePageEntries()) {
        SCOPED_TRACE(entry.caption);
        EXPECT_GT(entry.index, last);
        EXPECT_TRUE(seen.insert(entry.index).second);
        last = entry.index;
    }
}

TEST(VornSettingsSheet, NestsCaptionsAndShowsEveryPage)
{
    TestApplication();
    TempFolder folder;
    std::filesystem::create_directories(folder / "bin");
    // One letter is no real translation: the test relies on the file's name and presence only,
    // with "Deutsch" as the language below.
    WriteWholeFile(folder / "bin/Vorn Deutsch.qm", "x");
    VornSettings settings;
    VornAppSettings appSettings;
    RecordingPreferenceMessages messages;
    const PreferenceSheetInputs inputs{settings, appSettings, "Deutsch", false, folder / "bin", messages};
    VornSettingsSheet sheet(inputs, 1.0);
    EXPECT_EQ(sheet.windowTitle(), "Vorn Settings");
    // At least, not exactly: 250 is the minimum at scale 1.0, and long captions widen the tree.
    EXPECT_GE(sheet.Tree()->width(), 250);
    const QTreeWidget& tree = *sheet.Tree();
    // Asserted, because the lines below use the items without a null check.
    ASSERT_EQ(tree.topLevelItemCount(), 9);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Dynamic Reference");
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), "Advanced");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "Image Mode");
    EXPECT_EQ(tree.topLevelItem(1)->child(0)->text(0), "Advanced");
    EXPECT_EQ(tree.topLevelItem(6)->text(0), "Dovan");
    EXPECT_EQ(tree.topLevelItem(7)->text(0), "Preferences");
    EXPECT_EQ(tree.topLevelItem(7)->child(0)->text(0), "Measurement Parameters");
    EXPECT_EQ(tree.topLevelItem(7)->child(4)->text(0), "Toolbar Configuration");
    EXPECT_EQ(tree.topLevelItem(8)->text(0), "Hardware Configuration");
    EXPECT_EQ(tree.topLevelItem(8)->child(0)->text(0), "Configuration");
    EXPECT_EQ(tree.topLevelItem(8)->child(1)->text(0), "Probe Configuration");

    // A caption without a page of its own shows its first page.
    sheet.show();
    ClickTreeItem(*sheet.Tree(), *tree.topLevelItem(8));
    // Item 8 is "Hardware Configuration", and its first child, "Configuration", is page 14.
    EXPECT_EQ(sheet.CurrentPage(), sheet.Page(14));
    for (const PreferencePageEntry& entry : PreferencePageEntries()) {
        sheet.SelectPage(entry.index);
        // For a number without a page SelectPage falls back to the first page while Page returns
        // null, so the two would differ.
        ASSERT_EQ(sheet.CurrentPage(), sheet.Page(entry.index));
        std::string name = std::string("settings sheet ") + entry.caption;
        // A colon is not allowed in Windows file names: "A::B" is saved as "A--B".
        std::replace(name.begin(), name.end(), ':', '-');
        SaveScreenshot(sheet, name);
    }
}

TEST(VornSettingsSheet, PageWithARefusedValueKeepsTheTree)
{
    TestApplication();
    TempFolder folder;
    VornSettings settings;
    VornAppSettings appSettings;
    RecordingPreferenceMessages messages;
    const PreferenceSheetInputs inputs{settings, appSettings, "", false, folder.Path(), messages};
    VornSettingsSheet sheet(inputs, 1.0);
    sheet.show();
    // "Advanced" under "Dynamic Reference", which is page 1.
    ClickTreeItem(*sheet.Tree(), *sheet.Tree()->topLevelItem(0)->child(0));
    ASSERT_EQ(sheet.CurrentPage(), sheet.Page(1));
    // The page refuses 11 in this field and takes 1, as the two halves of the test show.
    TypeInto(*sheet.CurrentPage()->Edit(1304), "11");
    ClickTreeItem(*sheet.Tree(), *sheet.Tree()->topLevelItem(7)->child(4));
    QApplication::processEvents();   // the mark returns once the choice is done
    EXPECT_EQ(sheet.CurrentPage(), sheet.Page(1));
    EXPECT_EQ(sheet.Tree()->currentItem(), sheet.Tree()->topLevelItem(0)->child(0));
    // One refused click gives one message; putting the mark back must not ask the page again.
    EXPECT_EQ(messages.errors.size(), 1u);
    TypeInto(*sheet.CurrentPage()->Edit(1304), "1");
    // The same click as before now goes through, since the value is accepted.
    ClickTreeItem(*sheet.Tree(), *sheet.Tree()->topLevelItem(7)->child(4));
    EXPECT_EQ(sheet.CurrentPage(), sheet.Page(13));
}

// A click on a caption without a page of its own shows its first page, and
// only that page's item is marked; every caption is whole, however long.
TEST(VornSettingsSheet, ClickOnAFolderMarksOnlyItsFirstPage)
{
    TestApplication();
    TempFolder folder;
    VornSettings settings;
    VornAppSettings appSettings;
    RecordingPreferenceMessages messages;
    VornSettingsSheet sheet({settings, appSettings, "", false, folder.Path(), messages}, 1.0);
    sheet.show();
    QTreeWidget& tree = *sheet.Tree();
    QTreeWidgetItem* preferences = tree.topLevelItem(7);
    ASSERT_EQ(preferences->text(0), "Preferences");

    // Sent to the viewport, because that is the widget of an item view that receives the mouse.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(preferences).center());
    // Runs the queued call that moves the mark from the folder to the page's item.
    QApplication::processEvents();

    EXPECT_EQ(sheet.CurrentPage(), sheet.Page(9));
    EXPECT_EQ(tree.currentItem(), preferences->child(0));
    // Qt keeps the current item and the selection apart, so the folder could still be highlighted
    // although the current item is right.
    const QList<QTreeWidgetItem*> marked = tree.selectedItems();
    ASSERT_EQ(marked.size(), 1);
    EXPECT_EQ(marked.front(), preferences->child(0));

    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        SCOPED_TRACE((*it)->text(0).toStdString());
        const QRect row = tree.visualItemRect(*it);
        // The row's left edge already holds the indentation of nested items. Icon and text are
        // added without margins, so this is the least width a whole caption needs.
        const int needed = tree.iconSize().width() + tree.fontMetrics().horizontalAdvance((*it)->text(0));
        EXPECT_LE(row.left() + needed, tree.viewport()->width());
    }
}

}  // namespace
