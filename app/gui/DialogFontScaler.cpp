/*
 * Sets a pixel-sized copy of the dialog's own font and keeps the original for Restore.
 */
#include "app/gui/DialogFontScaler.h"

#include "app/shell/DialogFontScale.h"

namespace {

constexpr int kDialogFontDefaultPoints = 8;

}  // namespace

void DialogFontScaler::ScaleDialog(QWidget& dialog, double pixelsPerInch)
{
    // Without this a second call would store the scaled font in m_previous as the dialog's own.
    Restore();
    m_dialog = &dialog;
    m_previous = dialog.font();
    QFont scaled = m_previous;
    const int points = m_previous.pointSize() > 0 ? m_previous.pointSize() : kDialogFontDefaultPoints;
    scaled.setPixelSize(ScaledDialogFontPixels(points, pixelsPerInch));
    dialog.setFont(scaled);
}

void DialogFontScaler::Restore()
{
    if (m_dialog) m_dialog->setFont(m_previous);
    m_dialog = nullptr;
}
