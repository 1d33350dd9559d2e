#include "app/gui/VornDropDownList.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

namespace {

DropDownContent ThreeCameras()
{
    DropDownContent content;
    content.entries = {"Hall A", "Hall B", "Gate"};
    content.title = "Select Camera";
    content.entryFormat = "Select Camera %d";
    content.selected = 2;
    return content;
}

// The installation's two cameras, the one given current.
DropDownContent TwoCameras(int current)
{
    DropDownContent content;
    content.entries = {"Left", "Right"};
    content.title = "Select Camera";
    content.entryFormat = "Select Camera %d";
    content.selected = current;
    return content;
}

// Shows the list with the content as the owner's popup; false when a window
// did not come up.
bool PopUp(QWidget& owner, VornDropDownList& list, const DropDownContent& content)
{
    owner.resize(300, 60);
    owner.show();
    // The owner's own window events come first: a later activation of the
    // owner would close the popup (without a window manager nothing gets
    // activated, so exposure is what is waited for).
    if (!QTest::qWaitForWindowExposed(&owner)) return false;
    list.SetContent(content);
    list.popup(owner.mapToGlobal(QPoint(0, 0)));
    return QTest::qWaitForWindowExposed(&list);
}

// The cursor comes onto the entry from outside the list, wherever it rested
// before: the list sees it enter the entry.
void HoverOver(QListWidget& entries, int row)
{
    QTest::mouseMove(entries.viewport(), QPoint(-8, -8));
    QTest::mouseMove(entries.viewport(), entries.visualItemRect(entries.item(row)).center());
}

}  // namespace

TEST(VornDropDownList, HoverNamesTheEntryAndAReleaseOnItPicksIt)
{
    TestApplication();
    QWidget owner;
    VornDropDownList list(&owner);
    ASSERT_TRUE(PopUp(owner, list, ThreeCameras()));
    ASSERT_EQ(list.List()->count(), 3);
    EXPECT_EQ(list.Caption(), "Select Camera");

    QListWidget* entries = list.List();
    const QPoint second = entries->visualItemRect(entries->item(1)).center();
    HoverOver(*entries, 1);
    EXPECT_EQ(list.Caption(), "Select Camera 2");
    EXPECT_EQ(entries->selectedItems().size(), 1);
    EXPECT_TRUE(entries->item(1)->isSelected());
    SaveScreenshot(list, "drop-down list");

    QSignalSpy picks(&list, &VornDropDownList::Picked);
    // Below the last entry: nothing is picked and the list stays open.
    const QRect last = entries->visualItemRect(entries->item(2));
    if (last.bottom() + 3 < entries->viewport()->height()) {
        QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 3));
        EXPECT_EQ(picks.count(), 0);
        EXPECT_TRUE(list.isVisible());
    }
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, second);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(list.isVisible());
}

// The list opens with the current entry highlighted, whatever was hovered
// the last time: Enter keeps it. The arrow keys move the highlight and name
// the entry, and Enter picks the one highlighted.
TEST(VornDropDownList, OpensOnTheCurrentEntryAndEnterPicksTheHighlightedOne)
{
    TestApplication();
    QWidget owner;
    VornDropDownList list(&owner);
    const DropDownContent content = TwoCameras(1);
    QSignalSpy picks(&list, &VornDropDownList::Picked);
    QListWidget* entries = list.List();
    const auto highlighted = [entries] {
        std::vector<int> rows;
        for (int i = 0; i < entries->count(); ++i) {
            if (entries->item(i)->isSelected()) rows.push_back(i);
        }
        return rows;
    };

    ASSERT_TRUE(PopUp(owner, list, content));
    EXPECT_EQ(highlighted(), std::vector<int>{1});
    EXPECT_EQ(list.Caption(), "Select Camera");
    SaveScreenshot(list, "drop-down list opened on the current entry");
    QTest::keyClick(list.windowHandle(), Qt::Key_Return);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.at(0).at(0).toInt(), 1) << "Enter keeps the current camera";
    EXPECT_FALSE(list.isVisible());

    // "Left" hovered, the list closed without a pick: the next opening is
    // on the current entry again.
    list.popup(owner.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    HoverOver(*entries, 0);
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    QTest::keyClick(list.windowHandle(), Qt::Key_Escape);
    ASSERT_FALSE(list.isVisible());
    list.popup(owner.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(highlighted(), std::vector<int>{1});

    QTest::keyClick(list.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    EXPECT_EQ(list.Caption(), "Select Camera 1");
    QTest::keyClick(list.windowHandle(), Qt::Key_Up);
    EXPECT_EQ(highlighted(), std::vector<int>{0}) << "the first entry stays highlighted";
    QTest::keyClick(list.windowHandle(), Qt::Key_Return);
    ASSERT_EQ(picks.count(), 2);
    EXPECT_EQ(picks.at(1).at(0).toInt(), 0);
    EXPECT_FALSE(list.isVisible());
}

TEST(VornDropDownList, SizesItselfFromItsContent)
{
    TestApplication();
    VornDropDownList list;
    list.SetContent(ThreeCameras());
    // Four rows of at least 20 pixels each: three entries and the caption.
    EXPECT_GE(list.sizeHint().height(), 80);
    EXPECT_GE(list.sizeHint().width(), 20 + 15 * (list.fontMetrics().averageCharWidth() + 2));
}

TEST(VornDropDownList, BeforeItIsFilledShowsOnlyItsCaption)
{
    TestApplication();
    VornDropDownList list;
    list.popup(QPoint(10, 10));
    QApplication::processEvents();
    EXPECT_FALSE(list.List()->isVisible()) << "no empty white box";
    EXPECT_EQ(list.Caption(), "Nothing to select");
    list.close();
}

// The list has room for its entries and needs no scroll bar; with the
// caption strip and the frames taken from its height, two entries were a
// few pixels short and drew one.
TEST(VornDropDownList, ShowsTwoEntriesWithoutAScrollBar)
{
    TestApplication();
    QWidget owner;
    VornDropDownList list(&owner);
    DropDownContent content = ThreeCameras();
    content.entries.pop_back();
    content.selected = 0;
    ASSERT_TRUE(PopUp(owner, list, content));
    EXPECT_FALSE(list.List()->verticalScrollBar()->isVisible());
    SaveScreenshot(list, "drop-down list of two entries");
    list.close();
}

// A click anywhere in a row picks that row and leaves the list where it
// was: the next opening shows both entries whole, each where it was, whether
// the pick changed the current entry or not.
TEST(VornDropDownList, BothEntriesStayInViewAfterEitherIsPicked)
{
    TestApplication();
    struct Height {
        const char* name;
        int (*y)(const QRect& row);
    };
    const Height heights[] = {
        {"top", [](const QRect& row) { return row.top(); }},
        {"middle", [](const QRect& row) { return row.center().y(); }},
        {"bottom", [](const QRect& row) { return row.bottom(); }},
    };
    for (int current = 0; current < 2; ++current) {
        for (int picked = 0; picked < 2; ++picked) {
            for (const Height& height : heights) {
                SCOPED_TRACE("entry " + std::to_string(picked) + " picked at its " + height.name + ", entry " +
                             std::to_string(current) + " current");
                QWidget owner;
                VornDropDownList list(&owner);
                const DropDownContent content = TwoCameras(current);
                // As the toolbar does: a pick of another entry marks it current.
                QObject::connect(&list, &VornDropDownList::Picked, &list, [&list](int index) {
                    if (index == list.Content().selected) return;
                    DropDownContent marked = list.Content();
                    marked.selected = index;
                    list.SetContent(std::move(marked));
                });
                ASSERT_TRUE(PopUp(owner, list, content));
                QListWidget* entries = list.List();
                const QRect viewport = entries->viewport()->rect();
                const QRect rows[] = {entries->visualItemRect(entries->item(0)),
                                      entries->visualItemRect(entries->item(1))};
                for (const QRect& row : rows) EXPECT_TRUE(viewport.contains(row)) << "a row is cut";

                QSignalSpy picks(&list, &VornDropDownList::Picked);
                const QRect& target = rows[picked];
                QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, QPoint(target.center().x(), height.y(target)));
                ASSERT_EQ(picks.count(), 1);
                EXPECT_EQ(picks.at(0).at(0).toInt(), picked);
                ASSERT_FALSE(list.isVisible());
                // The view brings the row pressed into view once the time for
                // a double click has passed; done here at once.
                entries->scrollToItem(entries->item(picked));

                list.popup(owner.mapToGlobal(QPoint(0, 0)));
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
                for (int i = 0; i < 2; ++i) {
                    EXPECT_EQ(entries->visualItemRect(entries->item(i)), rows[i]) << "entry " << i << " moved";
                    EXPECT_EQ(entries->indexAt(rows[i].center()).row(), i);
                }
                if (height.y == heights[2].y) {
                    SaveScreenshot(list, "drop-down list after entry " + std::to_string(picked) + " was picked");
                }
                list.close();
            }
        }
    }
}
