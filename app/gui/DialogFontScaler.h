#pragma once
// Gives a dialog a font of its point size drawn at a fixed number of pixels
// per inch, so that it looks the same whatever the desktop's font scaling, and
// gives it its previous font back. The dialog's layouts place the controls
// anew in the scaled font. GUI thread only.
//
//   DialogFontScaler m_scaler;          // a member of the dialog
//   m_scaler.ScaleDialog(*this, 96.0);  // in its constructor

#include <QFont>
#include <QPointer>
#include <QWidget>

class DialogFontScaler {
public:
    DialogFontScaler() = default;
    DialogFontScaler(const DialogFontScaler&) = delete;
    DialogFontScaler& operator=(const DialogFontScaler&) = delete;
    ~DialogFontScaler() { Restore(); }

    // A dialog scaled before is restored first. A font without a point size
    // (one set in pixels) is taken as 8 points.
    void ScaleDialog(QWidget& dialog, double pixelsPerInch);
    // Nothing happens when no dialog is scaled or the dialog is gone.
    void Restore();

private:
    QPointer<QWidget> m_dialog;
    QFont m_previous;
};
