#include "app/gui/DialogFontScaler.h"

#include <QLabel>
#include <memory>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"

TEST(DialogFontScaler, DrawsTheDialogsFontAtTheScaleAndGivesItBack)
{
    TestApplication();
    QWidget dialog;
    QFont font("Arial");
    font.setPointSize(8);
    dialog.setFont(font);
    auto* label = new QLabel("text", &dialog);
    {
        DialogFontScaler scaler;
        scaler.ScaleDialog(dialog, 96.0);
        EXPECT_EQ(dialog.font().pixelSize(), 11);
        EXPECT_EQ(label->font().pixelSize(), 11);   // the controls follow
        scaler.ScaleDialog(dialog, 120.0);           // from the dialog's own font again
        EXPECT_EQ(dialog.font().pixelSize(), 13);
    }
    EXPECT_EQ(dialog.font().pointSize(), 8);   // the scaler's end gives it back
    EXPECT_EQ(label->font().pointSize(), 8);

    // A dialog gone before its scaler is left alone.
    auto gone = std::make_unique<QWidget>();
    DialogFontScaler scaler;
    scaler.ScaleDialog(*gone, 96.0);
    gone.reset();
    scaler.Restore();
}
