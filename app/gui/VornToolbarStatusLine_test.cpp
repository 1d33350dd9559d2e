// The toolbar's status line as the user sees it: the severity bitmap and the
// message framed in black above the grid's bottom edge, in Arial bold.

#include "app/gui/VornToolbarWindow.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <memory>

#include <gtest/gtest.h>

#include "app/gui/testsupport/PreferenceTestMessages.h"
#include "app/gui/testsupport/TestApplication.h"
#include "app/gui/testsupport/ThreadlessVornApp.h"
#include "app/shell/testsupport/QuietAppWindows.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"
#include "worker/VornGuiDocument.h"

namespace {

// An application object without threads, in a folder of its own, and its toolbar.
class StatusLineTest : public testing::Test {
protected:
    StatusLineTest()
    {
        TestApplication();
        m_app = MakeThreadlessVornApp(m_windows, m_folder.Path());
        VornToolbarWindow::Options toolbarOptions;
        toolbarOptions.clock = m_clock.Clock();
        toolbarOptions.startTimer = false;
        toolbarOptions.preferenceMessages = &m_messages;
        m_toolbar = std::make_unique<VornToolbarWindow>(*m_app, toolbarOptions);
        // A measurement runs: the status line tells of the probe, the
        // fields show their states.
        VornGuiDocument& document = m_app->GetGuiDocument();
        document.SetReportedState(1);
        document.HoldMessageIndication(10);   // "Aerotip is out of calibrated camera volume"
        m_toolbar->resize(1000, 2 * m_toolbar->ViewHeight());
        m_toolbar->show();
        m_toolbar->UpdateDialog();
        QApplication::processEvents();
    }

    // The widget's pixels, drawn as the user sees them.
    static QImage Drawn(QWidget& widget) { return widget.grab().toImage(); }
    static bool IsBlack(const QImage& image, int x, int y) { return image.pixelColor(x, y) == QColor(Qt::black); }

    TempFolder m_folder;
    RecordingPreferenceMessages m_messages;
    QuietAppWindows m_windows;
    ManualClock m_clock;
    std::unique_ptr<VornApp> m_app;
    std::unique_ptr<VornToolbarWindow> m_toolbar;
};

// The black frame: the bitmap's cell on its left, top and bottom, the
// message's on its top, right and bottom, the bottom edge on its left, right
// and bottom; each side given is black along its whole length, each other
// side is not.
TEST_F(StatusLineTest, CellsAreFramedInBlack)
{
    struct Cell {
        const char* name;
        bool left, top, right, bottom;
    };
    const Cell cells[] = {
        {"statusIcon", true, true, false, true},
        {"statusText", false, true, true, true},
        {"statusBottomEdge", true, false, true, true},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.name);
        auto* widget = m_toolbar->findChild<QWidget*>(cell.name);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisibleTo(m_toolbar.get()));
        const QImage image = Drawn(*widget);
        const int w = image.width();
        const int h = image.height();
        ASSERT_GE(h, 3);
        EXPECT_EQ(IsBlack(image, 0, h / 2), cell.left);
        EXPECT_EQ(IsBlack(image, w - 1, h / 2), cell.right);
        EXPECT_EQ(IsBlack(image, w / 2, 0), cell.top);
        EXPECT_EQ(IsBlack(image, w / 2, h - 1), cell.bottom);
    }
    // The lower view holds the whole status line.
    auto* edge = m_toolbar->findChild<QWidget*>("statusBottomEdge");
    EXPECT_LE(edge->mapTo(m_toolbar.get(), QPoint(0, edge->height())).y(), 2 * m_toolbar->ViewHeight());
    auto* icon = m_toolbar->findChild<QLabel*>("statusIcon");
    auto* text = m_toolbar->findChild<QLabel*>("statusText");
    EXPECT_EQ(icon->geometry().top(), text->geometry().top());
    EXPECT_EQ(icon->geometry().right() + 1, text->geometry().left());
    SaveScreenshot(*m_toolbar, "toolbar-status-line");
}

// The severity bitmaps are 45 by 45 pixels, shown whole in their cell.
TEST_F(StatusLineTest, SeverityBitmapIsShownAtItsSize)
{
    auto* icon = m_toolbar->findChild<QLabel*>("statusIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pixmap().size(), QSize(45, 45));
    EXPECT_GE(icon->contentsRect().width(), 45);
    EXPECT_GE(icon->contentsRect().height(), 45);
}

// The status texts, the message and every status field, are in Arial bold
// of 16 pixels (its metric-compatible stand-in where Arial is not there).
TEST_F(StatusLineTest, StatusTextsAreArialBoldSixteenPixels)
{
    std::vector<QLabel*> labels = {m_toolbar->findChild<QLabel*>("statusText")};
    for (int command : {1114, 1115, 1117, 1118, 1120}) labels.push_back(m_toolbar->StatusField(command));
    const QString arial = QFontInfo(QFont("Arial")).family();
    for (QLabel* label : labels) {
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->toolTip().toStdString());
        const QFontInfo shown(label->font());
        EXPECT_EQ(shown.family(), arial);
        EXPECT_TRUE(shown.bold());
        EXPECT_EQ(label->font().pixelSize(), 16);
    }
}

}  // namespace
