/*
 * Draws small pictures with QPainter: a round lamp, gauge illustrations, button images and an
 * icon. The four public functions share one path: they take a transparent pixmap, open an
 * antialiasing painter on it, paint from back to front and return the pixmap. Later shapes cover
 * earlier ones, so the order of the draw calls matters. The probe helper puts the painter's state
 * back, while the letter and arrow helpers leave their pen, font or brush set, so code that
 * follows those two must choose its own.
 */
#include "probe_calibration/gui/OstrelPictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelButtonBarLayout.h"
#include "probe_calibration/OstrelDisplay.h"

namespace {

// In pixels. The coordinates in DrawOstrelButtonImage are written for 40 and do not scale with
// this value.
constexpr int kOstrelButtonImageSize = 40;

QPixmap OstrelTransparentPixmap(int width, int height)
{
    // A side of zero or less becomes 1, since a pixmap without area is null and cannot be painted
    // on.
    QPixmap pixmap(std::max(width, 1), std::max(height, 1));
    // A new pixmap's pixels are undefined until they are filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A probe as the user holds it: a bar with LEDs and the tip at its foot,
// turned by the angle (degrees) around the tip.
void DrawOstrelProbe(QPainter& painter, QPointF tip, double length, double angle, const QColor& colour)
{
    // Save and restore keep the moved origin, the rotation, the pen and the brush from reaching
    // the caller.
    painter.save();
    painter.translate(tip);
    painter.rotate(angle);
    painter.setPen(QPen(colour, 2));
    // y grows downwards, so the probe stands up along negative y, and a positive angle leans it to
    // the right.
    painter.drawLine(QPointF(0, 0), QPointF(0, -length));
    painter.setBrush(colour);
    // The LEDs sit at 0.63, 0.81 and 0.99 of the length: about 17.6, 22.7 and 27.7 from the tip
    // for a length of 28.
    for (int led = 1; led <= 3; ++led) painter.drawEllipse(QPointF(0, -length * (0.45 + 0.18 * led)), 2.0, 2.0);
    painter.restore();
}

// A large letter in the image's corner, for the buttons of one axis.
void DrawOstrelLetter(QPainter& painter, const QString& letter, const QRect& box)
{
    QFont font = painter.font();
    font.setPixelSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, letter);
}

// The two ends must differ, because their distance is the divisor that makes the direction a unit
// vector.
void DrawOstrelArrow(QPainter& painter, QPointF from, QPointF to)
{
    painter.setPen(QPen(QColor(0, 70, 160), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    const QPointF direction = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF normal(-direction.y(), direction.x());
    QPolygonF head;
    // The head's point lies 3 beyond the given end, so the caller must leave that much room. From
    // (4, 30) to (34, 30) the corners are (37, 30), (28, 35) and (28, 25).
    head << to + direction * 3 << to - direction * 6 + normal * 5 << to - direction * 6 - normal * 5;
    painter.setBrush(QColor(0, 70, 160));
    painter.setPen(Qt::NoPen);
    painter.drawPolygon(head);
}

}  // namespace

QPixmap DrawOstrelLed(bool lit, int size)
{
    QPixmap pixmap = OstrelTransparentPixmap(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 keeps the outline from being cut off at the pixmap's edge.
    const QRectF body(1, 1, size - 2, size - 2);
    // The bright spot sits up and left of the middle: for size 16 at about (5.3, 5.3) instead of
    // (8, 8), fading over a radius of 10.
    QRadialGradient glow(body.center() - QPointF(size / 6.0, size / 6.0), size / 1.6);
    glow.setColorAt(0, lit ? QColor(190, 255, 170) : QColor(150, 150, 150));
    glow.setColorAt(1, lit ? QColor(20, 150, 0) : QColor(60, 60, 60));
    painter.setBrush(glow);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    painter.drawEllipse(body);
    return pixmap;
}

QPixmap DrawOstrelGaugePicture(OstrelGauge gauge, int width, int height)
{
    QPixmap pixmap = OstrelTransparentPixmap(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The upright probe reaches from 4 above the bottom edge to 6 below the top one, so the height
    // must exceed 10.
    const QPointF tip(width / 2.0, height - 4.0);
    const double length = height - 10.0;
    const QColor probe(30, 30, 30);
    const QColor swung(130, 130, 130);
    if (gauge == OstrelGauge::Spread) {
        // The tip's positions around their centre.
        const QPointF centre(width / 2.0, height / 2.0);
        painter.setPen(QPen(QColor(0, 70, 160), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        // The smaller side decides, so the circle fits either shape: 60 x 40 gives a radius of 16.
        const double radius = std::min(width, height) / 2.0 - 4;
        painter.drawEllipse(centre, radius, radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 0, 0));
        // Fractions of the radius, none farther out than about 0.43, so the dots stay inside the
        // circle at larger sizes.
        const QPointF spots[] = {{-0.3, -0.2}, {0.25, -0.35}, {0.1, 0.3}, {-0.35, 0.25}, {0.4, 0.05}, {0, 0}};
        for (const QPointF& spot : spots) painter.drawEllipse(centre + spot * radius, 2.0, 2.0);
        return pixmap;
    }
    // Front: the probe swung towards and away from the cameras, drawn from
    // the side; side: swung left and right, drawn from the front (a wider bar).
    const double angle = gauge == OstrelGauge::FrontAngle ? 30.0 : 40.0;
    painter.setPen(QPen(QColor(0, 70, 160), 1));
    const QRectF arc(tip.x() - length * 0.6, tip.y() - length * 0.6, length * 1.2, length * 1.2);
    // Qt counts arcs in sixteenths of a degree, counterclockwise from three o'clock. An angle of
    // 30 starts at 60 degrees and spans 60 (960 and 960), so the arc ends on the two swung probes.
    painter.drawArc(arc, static_cast<int>((90 - angle) * 16), static_cast<int>(2 * angle * 16));
    DrawOstrelProbe(painter, tip, length, -angle, swung);
    DrawOstrelProbe(painter, tip, length, angle, swung);
    // Drawn last, so that the dark upright probe lies over the grey ones at the shared tip.
    DrawOstrelProbe(painter, tip, length, 0, probe);
    if (gauge == OstrelGauge::SideAngle) {
        painter.setPen(QPen(probe, 1));
        painter.drawLine(QPointF(tip.x() - 6, tip.y() - length), QPointF(tip.x() + 6, tip.y() - length));
    }
    return pixmap;
}

QPixmap DrawOstrelButtonImage(uint32_t command)
{
    const int size = kOstrelButtonImageSize;
    QPixmap pixmap = OstrelTransparentPixmap(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (command) {
    case CalibrationCommand::Origin: {
        // The probe pivoting about its tip.
        painter.setPen(QPen(QColor(200, 0, 0), 2));
        painter.drawLine(6, 34, 34, 34);
        // From 30 to 150 degrees, a bow over the top of the circle.
        painter.drawArc(QRectF(8, 8, 24, 24), 30 * 16, 120 * 16);
        DrawOstrelProbe(painter, QPointF(20, 34), 28, -25, QColor(130, 130, 130));
        DrawOstrelProbe(painter, QPointF(20, 34), 28, 25, QColor(30, 30, 30));
        // The red pen from above is still set, since the probe helper restored it; the disc covers
        // the feet of both probes.
        painter.setBrush(QColor(200, 0, 0));
        painter.drawEllipse(QPointF(20, 34), 3, 3);
        break;
    }
    case CalibrationCommand::XDirection:
        DrawOstrelArrow(painter, QPointF(4, 30), QPointF(34, 30));
        DrawOstrelLetter(painter, QStringLiteral("X"), QRect(10, 2, 20, 22));
        break;
    case CalibrationCommand::YDirection:
        DrawOstrelArrow(painter, QPointF(6, 34), QPointF(30, 10));
        DrawOstrelLetter(painter, QStringLiteral("Y"), QRect(2, 2, 20, 22));
        break;
    case CalibrationCommand::ZDirection:
        DrawOstrelArrow(painter, QPointF(28, 36), QPointF(28, 5));
        DrawOstrelLetter(painter, QStringLiteral("Z"), QRect(2, 8, 20, 22));
        break;
    case OstrelCommand::kMonitor: {
        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.setBrush(QColor(230, 240, 255));
        painter.drawRoundedRect(QRectF(4, 5, 32, 24), 2, 2);
        painter.drawLine(20, 29, 20, 34);
        painter.drawLine(12, 35, 28, 35);
        painter.setPen(QPen(QColor(0, 70, 160), 2));
        // The lines shorten downwards like text: they end at x = 31, 27 and 23.
        for (int line = 0; line < 3; ++line) painter.drawLine(9, 11 + 6 * line, 31 - 4 * line, 11 + 6 * line);
        break;
    }
    case OstrelCommand::kExit: {
        painter.setPen(QPen(QColor(60, 40, 20), 2));
        painter.setBrush(QColor(190, 140, 80));
        painter.drawRect(QRectF(6, 4, 18, 32));
        painter.setBrush(QColor(60, 40, 20));
        painter.drawEllipse(QPointF(20, 21), 1.5, 1.5);
        // The arrow comes last because it changes pen and brush; its point reaches x = 39, just
        // inside the image.
        DrawOstrelArrow(painter, QPointF(20, 20), QPointF(36, 20));
        break;
    }
    case OstrelCommand::kSave: {
        painter.setPen(QPen(QColor(20, 20, 60), 1));
        painter.setBrush(QColor(40, 60, 150));
        painter.drawRect(QRectF(5, 5, 30, 30));
        painter.setBrush(QColor(235, 235, 235));
        painter.drawRect(QRectF(10, 5, 20, 12));
        painter.setBrush(QColor(180, 180, 180));
        painter.drawRect(QRectF(12, 24, 16, 11));
        break;
    }
    // Any command not listed above lands here, so the caller still gets a valid pixmap.
    default: {
        // The button without command: an empty frame.
        painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
        painter.drawRect(QRectF(8, 8, 24, 24));
        break;
    }
    }
    return pixmap;
}

QPixmap DrawOstrelProgramIcon(int size)
{
    QPixmap pixmap = OstrelTransparentPixmap(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a 40 x 40 grid. Pen widths scale too, so at size 16 a width of 1
    // becomes 0.4.
    painter.scale(size / 40.0, size / 40.0);
    painter.setPen(QPen(QColor(20, 20, 20), 1));
    painter.setBrush(QColor(240, 240, 240));
    painter.drawEllipse(QRectF(2, 2, 36, 36));
    DrawOstrelProbe(painter, QPointF(20, 34), 28, 20, QColor(30, 30, 30));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 0, 0));
    painter.drawEllipse(QPointF(20, 34), 3, 3);
    return pixmap;
}
