/*
 * Keeps the last state given for the LEDs, the counter and the gauges, and draws all of it afresh
 * in paintEvent. The constructor renders the LED and gauge pictures once, so painting only copies
 * pixmaps. The setters store a value and ask Qt for a repaint; nothing is drawn until the event
 * loop delivers it. Setters and painting take their cells from the same m_geometry, so the area
 * marked for repaint matches the area drawn.
 */
#include "probe_calibration/gui/OstrelGrid.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QPainter>

#include "probe_calibration/gui/OstrelPictures.h"

namespace {

QRect OstrelCellQRect(const OstrelCellRect& cell)
{
    return {cell.left, cell.top, cell.width, cell.height};
}

// Pictures stand 5 pixels right of their cell's left edge, at its top.
constexpr int kOstrelPictureIndent = 5;
// The gauges' bars keep 5 pixels from their cells' sides.
constexpr int kOstrelGaugeInset = 5;

}  // namespace

OstrelGrid::OstrelGrid(bool showNumbers, QWidget* parent)
    : QWidget(parent), m_geometry(kWidth, kHeight), m_showNumbers(showNumbers)
{
    // The geometry was built for exactly this size and is not recomputed on a resize, so the
    // widget must keep it.
    setFixedSize(kWidth, kHeight);
    // Mouse events pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The LED is square, so the tighter of the two limits decides: the row height less 2 pixels,
    // or the column width less the 5 pixel indent on both sides.
    const int ledSize = std::min(m_geometry.RowHeight() - 2,
                                 m_geometry.ColumnWidth(OstrelGridArea::kLedColumn) - 2 * kOstrelPictureIndent);
    m_ledLit = DrawOstrelLed(true, ledSize);
    m_ledDark = DrawOstrelLed(false, ledSize);
    for (int gauge = 0; gauge < kOstrelGaugeCount; ++gauge) {
        // Each gauge spans two columns: gauge 0 starts at kGaugeFirstColumn, gauge 2 four columns
        // further right.
        const int column = OstrelGridArea::kGaugeFirstColumn + 2 * gauge;
        const OstrelCellRect area = m_geometry.Area(column, OstrelGridArea::kPictureFirstRow, column + 1,
                                                    OstrelGridArea::kPictureLastRow);
        m_pictures[static_cast<size_t>(gauge)] = DrawOstrelGaugePicture(
            static_cast<OstrelGauge>(gauge), area.width - 2 * kOstrelPictureIndent, area.height - 2);
    }
}

void OstrelGrid::SetLed(int marker, bool visible)
{
    // The window sets every LED on each pass; only a change is drawn again.
    if (marker < 0 || marker >= OstrelGridArea::kLedRows || m_leds[static_cast<size_t>(marker)] == visible) return;
    m_leds[static_cast<size_t>(marker)] = visible;
    update(OstrelCellQRect(m_geometry.Area(OstrelGridArea::kLedColumn, marker, OstrelGridArea::kLedColumn, marker)));
}

void OstrelGrid::SetCounter(const QString& text)
{
    m_counter = text;
    update();
}

// The value is kept as given, so GaugeValue can return one outside 0 to 100; only the drawn bar is
// limited. The number is separate text and is not derived from the value.
void OstrelGrid::SetGauge(OstrelGauge gauge, float value, const QString& number)
{
    m_gaugeValues[static_cast<size_t>(gauge)] = value;
    m_gaugeNumbers[static_cast<size_t>(gauge)] = number;
    update();
}

// Tries 130, 126, 122 and so on down to 10 points, and stops at the first size that fits in both
// width and height. If none fits, 10 points is returned. The ascent is measured, not the full
// height, because digits have no descenders.
QFont OstrelGrid::CounterFont() const
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(130);
    const QRect room = OstrelCellQRect(m_geometry.Area(OstrelGridArea::kCounterFirstColumn, 0,
                                                       OstrelGridArea::kCounterLastColumn,
                                                       OstrelGridArea::kCounterLastRow));
    // A count of three or more digits would run over the gauges: shrink it.
    for (int size = 130; size > 8; size -= 4) {
        font.setPointSize(size);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(m_counter) <= room.width() && metrics.ascent() <= room.height()) break;
    }
    return font;
}

void OstrelGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    for (int marker = 0; marker < OstrelGridArea::kLedRows; ++marker) {
        const QPixmap& led = m_leds[static_cast<size_t>(marker)] ? m_ledLit : m_ledDark;
        // Centred in its row, so that all nine stand evenly spaced.
        painter.drawPixmap(m_geometry.ColumnLeft(OstrelGridArea::kLedColumn) + kOstrelPictureIndent,
                           m_geometry.RowTop(marker) + (m_geometry.RowHeight() - led.height()) / 2, led);
    }
    if (!m_counter.isEmpty()) {
        painter.setFont(CounterFont());
        painter.setPen(QColor(255, 0, 0));
        painter.drawText(OstrelCellQRect(m_geometry.Area(OstrelGridArea::kCounterFirstColumn, 0,
                                                         OstrelGridArea::kCounterLastColumn,
                                                         OstrelGridArea::kCounterLastRow)),
                         Qt::AlignCenter, m_counter);
    }
    // The counter may have left its large font on the painter; without this the gauge numbers
    // would be drawn in it.
    painter.setFont(font());
    for (int gauge = 0; gauge < kOstrelGaugeCount; ++gauge) DrawGauge(painter, gauge);
}

void OstrelGrid::DrawGauge(QPainter& painter, int gauge) const
{
    const int column = OstrelGridArea::kGaugeFirstColumn + 2 * gauge;
    const int lastRow = m_showNumbers ? OstrelGridArea::kGaugeLastRow : OstrelGridArea::kNumberRow;
    const QRect bar = OstrelCellQRect(m_geometry.Area(column, 0, column + 1, lastRow))
                          .adjusted(kOstrelGaugeInset, 2, -kOstrelGaugeInset, -2);
    painter.fillRect(bar, palette().color(QPalette::Base));
    // Each section covers one hundredth of the bar, in its own colour; the
    // value fills them from the bottom.
    const float value = std::clamp(m_gaugeValues[static_cast<size_t>(gauge)], 0.0f, 100.0f);
    // With a value of 42.5, sections 0 to 41 are drawn whole and section 42 only half, as its top
    // stops at 42.5. A value of 0 draws none.
    for (int section = 0; section < kOstrelGaugeSections && section < value; ++section) {
        // QRect::bottom() is the last row inside the bar, so 1 is added to get its lower edge.
        // Fractions are kept so that neighbouring sections share an edge.
        const double top = bar.bottom() + 1 - bar.height() * std::min<double>(section + 1, value) / 100.0;
        const double bottom = bar.bottom() + 1 - bar.height() * section / 100.0;
        const OstrelColour colour = OstrelGaugeSectionColour(section);
        painter.fillRect(QRectF(bar.left(), top, bar.width(), bottom - top),
                         QColor(colour.red, colour.green, colour.blue));
    }
    painter.setPen(palette().color(QPalette::Dark));
    // A one pixel pen draws an outline one pixel wider and taller than its rectangle, hence the
    // -1. Drawn after the sections, which would otherwise cover it.
    painter.drawRect(bar.adjusted(0, 0, -1, -1));
    if (m_showNumbers) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(OstrelCellQRect(m_geometry.Area(column, OstrelGridArea::kNumberRow, column + 1,
                                                         OstrelGridArea::kNumberRow)),
                         Qt::AlignCenter, m_gaugeNumbers[static_cast<size_t>(gauge)]);
    }
    const QPixmap& picture = m_pictures[static_cast<size_t>(gauge)];
    const OstrelCellRect pictureArea =
        m_geometry.Area(column, OstrelGridArea::kPictureFirstRow, column + 1, OstrelGridArea::kPictureLastRow);
    painter.drawPixmap(pictureArea.left + kOstrelPictureIndent, pictureArea.top, picture);
}
