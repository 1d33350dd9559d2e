/*
 * Draws six labelled lamps from stored labels, colours and a highlighted pair. The setters store a
 * value and, with redraw set, repaint at once, so a caller can change several lamps and paint only
 * with the last call. paintEvent works out the whole layout anew from the current size and that
 * state.
 */
#include "app/gui/ZLedIndicatorsWnd.h"

#include <QPainter>
#include <QPixmap>

#include "app/gui/ByteText.h"
#include "app/gui/PixelRectQt.h"
#include "app/gui/StatusColourQt.h"

ZLedIndicatorsWnd::ZLedIndicatorsWnd(QWidget* parent) : QWidget(parent)
{
    m_colours.fill(kLedWeak);
    // Qt then skips clearing the background, so paintEvent has to cover the whole widget; its
    // pixmap of the widget's full size does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZLedIndicatorsWnd::SetLedColour(int index, StatusColour colour, bool redraw)
{
    if (index < 0 || index >= 6) return;
    m_colours[static_cast<size_t>(index)] = colour;
    if (redraw) repaint();
}

void ZLedIndicatorsWnd::SetLedLabel(int index, const std::string& label, bool redraw)
{
    if (index < 0 || index >= 6) return;
    m_labels[static_cast<size_t>(index)] = label;
    if (redraw) repaint();
}

void ZLedIndicatorsWnd::SetHighlightedPair(int pair, bool redraw)
{
    m_pair = pair;
    if (redraw) repaint();
}

void ZLedIndicatorsWnd::PlaceOver(const QWidget& placeholder)
{
    setGeometry(placeholder.geometry());
    show();
}

void ZLedIndicatorsWnd::paintEvent(QPaintEvent*)
{
    const LedIndicatorsGeometry g = ComputeLedIndicatorsGeometry(width(), height(), m_labels, m_pair);
    QPixmap surface(size());
    surface.fill(ToQColor(kLedBackground));
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(ToQRect(g.highlight), ToQColor(kLedHighlight));
    QFont large("Arial");
    large.setPointSize(std::max(1, g.largeFontPoints));
    QFont small("Arial");
    // Tenths of a point: 85 gives 8.5. The lower bound keeps the size above zero, as Qt requires.
    small.setPointSizeF(std::max(1, g.smallFontTenths) / 10.0);
    for (int k = 0; k < 6; ++k) {
        // Integer division maps lamps to pairs: 2 and 3 both give 1.
        const bool highlighted = k / 2 == m_pair;
        const int radius = highlighted ? g.largeRadius : g.smallRadius;
        const StatusPoint centre = g.centres[static_cast<size_t>(k)];
        painter.setPen(Qt::black);
        painter.setBrush(ToQColor(m_colours[static_cast<size_t>(k)]));
        painter.drawEllipse(QPoint(centre.x, centre.y), radius, radius);
        painter.setFont(highlighted ? large : small);
        painter.drawText(ToQRect(g.labelRects[static_cast<size_t>(k)]), Qt::AlignCenter | Qt::TextDontClip,
                         QStringFromBytes(m_labels[static_cast<size_t>(k)]));
    }
    // Drawing on the pixmap must finish before it is copied to the widget.
    painter.end();
    QPainter(this).drawPixmap(0, 0, surface);
}
