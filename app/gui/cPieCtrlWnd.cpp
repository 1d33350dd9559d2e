#include "app/gui/cPieCtrlWnd.h"

#include <QPainter>
#include <QPixmap>

#include "app/shell/AcquisitionStatusDisplays.h"

namespace {

constexpr int kSurface = 200;  // the gauge is drawn on a square and stretched
constexpr int kGaugeMargin = 8;  // of the surface, around the circle

int SixteenthsOfDegree(double degrees)
{
    return static_cast<int>(degrees * 16.0);
}

}  // namespace

cPieCtrlWnd::cPieCtrlWnd(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::darkGray);
    setPalette(colours);
}

void cPieCtrlWnd::SetFullCircle(bool full)
{
    m_fullCircle = full;
    update();
}

void cPieCtrlWnd::SetPercent(int percent)
{
    m_percent = percent;
    m_restColour = m_nextRestColour;
    m_valueColour = m_nextValueColour;
    m_valid = true;
    update();
}

void cPieCtrlWnd::PlaceOver(const QWidget& placeholder)
{
    setGeometry(placeholder.geometry());
    show();
}

void cPieCtrlWnd::paintEvent(QPaintEvent*)
{
    if (!m_valid) return;
    const PieGaugeSectors sectors = ComputePieGaugeSectors(m_percent);
    QPixmap surface(kSurface, kSurface);
    surface.fill(palette().color(QPalette::Window));
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_restColour, 1));
    // The circle keeps a margin inside the surface: drawn to its edges, the
    // stretched half disc lost its crown and its rim to the window's edges.
    const QRectF circle(kGaugeMargin, kGaugeMargin, kSurface - 2 * kGaugeMargin, kSurface - 2 * kGaugeMargin);
    if (sectors.valueSpanDegrees > 0.0) {
        painter.setBrush(m_valueColour);
        painter.drawPie(circle, SixteenthsOfDegree(sectors.valueStartDegrees),
                        SixteenthsOfDegree(sectors.valueSpanDegrees));
    }
    painter.setBrush(m_restColour);
    painter.drawPie(circle, SixteenthsOfDegree(sectors.restStartDegrees),
                    SixteenthsOfDegree(sectors.restSpanDegrees));
    painter.end();
    const QRect source(0, 0, kSurface, m_fullCircle ? kSurface : kSurface / 2);
    QPainter(this).drawPixmap(rect(), surface, source);
}
