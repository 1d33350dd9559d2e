#include "app/gui/VornDropDownList.h"

#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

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

}  // namespace

TEST(VornDropDownList, HoverNamesTheEntryAndAReleaseOnItPicksIt)
{
    TestApplication();
    QWidget owner;
    owner.resize(300, 60);
    owner.show();
    // The owner's own window events come first: a later activation of the
    // owner would close the popup (without a window manager nothing gets
    // activated, so exposure is what is waited for).
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    VornDropDownList list(&owner);
    list.SetContent(ThreeCameras());
    ASSERT_EQ(list.List()->count(), 3);
    list.popup(owner.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.Caption(), "Select Camera");

    QListWidget* entries = list.List();
    const QPoint second = entries->visualItemRect(entries->item(1)).center();
    QTest::mouseMove(entries->viewport(), second);
    QTest::qWait(1);
    emit entries->itemEntered(entries->item(1));   // offscreen windows get no hover of their own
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
