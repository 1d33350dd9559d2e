#include "app/gui/VornNewTipDialog.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

namespace {

// Counts the times a window is raised above its siblings.
class NewTipRaiseCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange) ++raised;
        return false;
    }
    int raised = 0;
};

// The question stays on top of the desktop and opens centred: an error box
// that was open already is raised above it, not left hidden beneath it.
TEST(VornNewTipDialog, RaisesErrorBoxesAlreadyOpen)
{
    TestApplication();
    QMessageBox box(QMessageBox::Critical, "Vorn -  Error", "The controller does not answer.");
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    QApplication::processEvents();
    NewTipRaiseCounter counter;
    box.installEventFilter(&counter);

    VornNewTipDialog question([] { return VornNewTipDialog::Press{}; }, [] {});
    question.open();
    QApplication::processEvents();

    EXPECT_GT(counter.raised, 0);
    question.reject();
}

// At the question's large font the style's own margins left the texts
// touching the buttons' edges: a letter's width of room on each side.
TEST(VornNewTipDialog, ButtonTextsHaveRoomAroundThem)
{
    TestApplication();
    VornNewTipDialog question([] { return VornNewTipDialog::Press{}; }, [] {});
    question.show();
    QApplication::processEvents();
    const QList<QPushButton*> buttons = question.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (const QPushButton* button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        const QFontMetrics metrics(button->font());
        const int text = metrics.horizontalAdvance(button->text());
        EXPECT_GE(button->width() - text, 2 * metrics.horizontalAdvance(QLatin1Char('M')));
        EXPECT_GE(button->height(), metrics.height() * 3 / 2);
    }
    question.reject();
}

}  // namespace
