#include "app/gui/VornCalibrationProgressDialog.h"

#include <algorithm>

#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QProgressBar>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

namespace {

struct TextPixels {
    int white = 0;
    int dark = 0;
};

// The pixels of the image's columns from left to right (excluded) inside
// the rows of the box that are white and that are nearly black.
TextPixels CountTextPixels(const QImage& image, const QRect& box, int left, int right)
{
    TextPixels found;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = std::max(left, box.left()); x < std::min(right, box.right() + 1); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.red() > 230 && pixel.green() > 230 && pixel.blue() > 230) ++found.white;
            if (pixel.red() < 60 && pixel.green() < 60 && pixel.blue() < 60) ++found.dark;
        }
    }
    return found;
}

// Half done, the percentage straddles the end of the filled part: its
// pixels are white over the dark gradient and black over the empty rest.
// Before, the text was black everywhere and vanished into the gradient.
TEST(VornCalibrationProgressDialog, TextIsWhiteOverTheFilledPartAndBlackBesideIt)
{
    TestApplication();
    VornCalibrationProgressDialog progress([] { return 50; });
    progress.show();
    progress.Tick();
    ASSERT_EQ(progress.ShownValue(), 50);
    QProgressBar& bar = *progress.Bar();
    EXPECT_EQ(bar.text(), "50%");
    const QImage image = bar.grab().toImage();
    const int scale = static_cast<int>(image.devicePixelRatio());
    const QSize text = QFontMetrics(bar.font()).size(0, bar.text()) * scale;
    const QRect box(QPoint((image.width() - text.width()) / 2, (image.height() - text.height()) / 2), text);
    const int filledEnd = scale * (1 + (bar.width() - 2) / 2);
    const TextPixels overFilled = CountTextPixels(image, box, 0, filledEnd - scale);
    const TextPixels besideIt = CountTextPixels(image, box, filledEnd + scale, image.width());
    EXPECT_GT(overFilled.white, 0) << "white digits over the gradient";
    EXPECT_GT(besideIt.dark, 0) << "black text over the empty part";
    SaveScreenshot(progress, "LED calibration progress at 50");
}

}  // namespace
