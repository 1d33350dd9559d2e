#include "app/gui/cDrawMessageWindow.h"

#include <QPainter>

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

void cDrawMessageWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    if (m_text.empty()) return;
    QFont font("Arial");
    font.setPointSizeF(std::max(1, MessageStripFontTenths(height())) / 10.0);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip | Qt::TextSingleLine, QStringFromBytes(m_text));
}
