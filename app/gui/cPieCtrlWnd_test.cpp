#include "app/gui/cPieCtrlWnd.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

namespace {

// The angle gauge as the acquisition window shows it: the upper half of the
// circle on a window twice as wide as high. The half disc stays inside the
// window, with the window's grey all along its top and sides.
TEST(cPieCtrlWnd, HalfDiscKeepsClearOfTheEdges)
{
    TestApplication();
    QWidget window;
    auto* gauge = new cPieCtrlWnd(&window);
    gauge->setFixedSize(70, 35);
    gauge->SetFullCircle(false);
    gauge->SetValueColour(QColor(255, 0, 0));
    gauge->SetRestColour(QColor(128, 128, 128));
    gauge->SetPercent(50);   // the whole visible half in the value colour
    window.show();

    const QImage image = gauge->grab().toImage();
    const QColor background = gauge->palette().color(QPalette::Window);
    ASSERT_EQ(image.width(), 70);
    for (int x = 0; x < image.width(); ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(image.pixelColor(x, 0), background) << "the crown reaches the top edge";
    }
    for (int y = 0; y < image.height(); ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(image.pixelColor(0, y), background) << "the rim reaches the left edge";
        EXPECT_EQ(image.pixelColor(image.width() - 1, y), background) << "the rim reaches the right edge";
    }
    EXPECT_EQ(image.pixelColor(35, 30), QColor(255, 0, 0));
}

}  // namespace
