#include "app/gui/cDrawMessageWindow.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

namespace {

// The message line's text stands inside the strip at every height: three
// quarters of the height in points alone would make its lines taller.
TEST(cDrawMessageWindow, TextLinesFitTheStrip)
{
    TestApplication();
    for (int height : {12, 22, 40, 90}) {
        SCOPED_TRACE(height);
        cDrawMessageWindow strip(nullptr);
        strip.resize(400, height);
        EXPECT_LE(QFontMetricsF(strip.TextFont(), &strip).height(), height);
        EXPECT_GE(QFontMetricsF(strip.TextFont(), &strip).height(), 0.75 * height) << "not smaller than needed";
    }
}

}  // namespace
