#include "app/gui/cDrawMessageWindow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "app/gui/ByteText.h"
#include "app/shell/AcquisitionStatusDisplays.h"

cDrawMessageWindow::cDrawMessageWindow(QWidget* parent) : QWidget(parent) {}

void cDrawMessageWindow::SetText(const std::string& text)
{
    m_text = text;
    repaint();
}

void cDrawMessageWindow::PlaceOver(const QWidget& placeholder)
{
    setGeometry(placeholder.geometry());
    show();
}

QFont cDrawMessageWindow::TextFont() const
{
    QFont font("Arial");
    font.setPointSizeF(std::max(1, MessageStripFontTenths(height())) / 10.0);
    // Three quarters of the height in points is the whole height in pixels
    // on a screen of 96 dots per inch; with its ascent and descent the line
    // was taller than the strip and ran into the window's top edge.
    for (int step = 0; step < 20 && QFontMetricsF(font, this).height() > height() && font.pointSizeF() > 1.0;
         ++step) {
        font.setPointSizeF(std::max(1.0, font.pointSizeF() * 0.9));
    }
    return font;
}

void cDrawMessageWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (m_text.empty()) return;
    painter.setFont(TextFont());
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip | Qt::TextSingleLine, QStringFromBytes(m_text));
}
