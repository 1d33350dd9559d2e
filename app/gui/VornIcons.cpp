/*
 * Builds each picture by handing a drawing lambda to Paint, which prepares a transparent pixmap
 * and a scaled painter, runs the lambda and returns the result. Shapes are painted in order, so
 * later ones cover earlier ones. Pen and brush stay as last set, so a step that wants no outline
 * or no fill has to switch it off first. Unknown codes raise no error: they give a blank toolbar
 * icon or the picture of the last branch.
 */
#include "app/gui/VornIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

const QColor kInk(40, 48, 64);
const QColor kGreen(0, 160, 0);
const QColor kRed(200, 32, 32);
const QColor kBlue(32, 96, 176);
const QColor kOrange(230, 140, 0);

// Draws on a transparent square in a 100 by 100 frame.
template <typename Draw>
QPixmap Paint(int size, Draw draw)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale along with the coordinates: at size 32 the factor is 0.32, so a pen 6 wide
    // covers about 1.9 pixels.
    painter.scale(size / 100.0, size / 100.0);
    draw(painter);
    return pixmap;
}

// Sets the pen alone and leaves the brush as it was. The round caps lengthen a line by half its
// width at both ends.
void Pen(QPainter& p, const QColor& color, double width)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Expects the 100 by 100 frame set up by Paint. Only command 1110 looks at stop.
void DrawCommand(QPainter& p, int commandId, bool stop)
{
    switch (commandId) {
    case 1109:   // toggle view: two pages with an arrow between them
        Pen(p, kInk, 6);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(20, 12, 60, 28));
        p.drawRect(QRectF(20, 60, 60, 28));
        p.drawLine(QPointF(50, 42), QPointF(50, 58));
        p.drawLine(QPointF(42, 50), QPointF(50, 58));
        p.drawLine(QPointF(58, 50), QPointF(50, 58));
        break;
    case 1110:   // start (triangle) or stop (square)
        p.setPen(Qt::NoPen);
        if (stop) {
            p.setBrush(kRed);
            p.drawRoundedRect(QRectF(22, 22, 56, 56), 6, 6);
        } else {
            p.setBrush(kGreen);
            p.drawPolygon(QPolygonF({QPointF(28, 18), QPointF(84, 50), QPointF(28, 82)}));
        }
        break;
    case 1111:   // probe calibration: a probe with its ball tip
        Pen(p, kInk, 8);
        p.drawLine(QPointF(30, 20), QPointF(62, 66));
        p.setBrush(kBlue);
        // The ink pen is still set, so the ball gets a dark rim: radius 10 plus half of 8 reaches
        // 14.
        p.drawEllipse(QPointF(68, 74), 10, 10);
        break;
    case 1112:   // reference check: a bar with LEDs at both ends
        Pen(p, kInk, 10);
        p.drawLine(QPointF(16, 50), QPointF(84, 50));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        // Drawn after the bar: radius 9 hides the bar's round ends, which have radius 5.
        p.drawEllipse(QPointF(16, 50), 9, 9);
        p.drawEllipse(QPointF(84, 50), 9, 9);
        break;
    case 1113:   // LED initialisation: three LEDs
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        for (const QPointF& c : {QPointF(25, 70), QPointF(50, 30), QPointF(75, 70)}) p.drawEllipse(c, 11, 11);
        break;
    case 1114: {   // jump: an arc with an arrow head
        Pen(p, kInk, 8);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This arc starts at 30 degrees, near (78, 40), where the arrow head's tip sits, and
        // sweeps 150 degrees over the top to the left end at (18, 54).
        p.drawArc(QRectF(18, 26, 64, 56), 30 * 16, 150 * 16);
        p.drawLine(QPointF(76, 40), QPointF(86, 22));
        p.drawLine(QPointF(76, 40), QPointF(60, 34));
        break;
    }
    case 1115:   // pre-touch point: a target
        Pen(p, kInk, 7);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(50, 50), 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(50, 50), 10, 10);
        break;
    case 1117:   // dynamic reference: a triangle of LEDs on a frame
        Pen(p, kInk, 6);
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygonF({QPointF(20, 78), QPointF(50, 22), QPointF(80, 78)}));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        for (const QPointF& c : {QPointF(20, 78), QPointF(50, 22), QPointF(80, 78)}) p.drawEllipse(c, 9, 9);
        break;
    case 1118:   // workpiece temperature: a thermometer
        Pen(p, kInk, 6);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(42, 14, 16, 56), 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QPointF(50, 76), 13, 13);
        // The outline's inner edges lie at 45 and 55, so the column from 47 to 53 leaves a gap of
        // 2 on both sides. It ends at 70, inside the bulb, which begins at 63.
        p.drawRect(QRectF(47, 40, 6, 30));
        break;
    case 1120:   // image mode: a camera
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawRoundedRect(QRectF(14, 32, 72, 46), 8, 8);
        p.drawRect(QRectF(36, 22, 24, 12));
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(50, 55), 14, 14);
        break;
    case 1121:   // settings: a gear
        Pen(p, kInk, 12);
        // Four bars through the centre, 45 degrees apart, make eight teeth. save() and restore()
        // keep the shift and the turn of one pass from adding to the next.
        for (int i = 0; i < 4; ++i) {
            p.save();
            p.translate(50, 50);
            p.rotate(45.0 * i);
            p.drawLine(QPointF(-34, 0), QPointF(34, 0));
            p.restore();
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        p.drawEllipse(QPointF(50, 50), 24, 24);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(50, 50), 10, 10);
        break;
    case 1122:   // probe assistant: a speech bubble
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(12, 16, 76, 52), 14, 14);
        // The tail starts above the bubble's lower edge at 68, so the two shapes join without a
        // gap.
        p.drawPolygon(QPolygonF({QPointF(30, 64), QPointF(26, 88), QPointF(48, 66)}));
        break;
    case 1123: {   // manual: a book
        Pen(p, kInk, 6);
        p.setBrush(QColor(240, 240, 230));
        p.drawRect(QRectF(18, 18, 30, 64));
        p.drawRect(QRectF(52, 18, 30, 64));
        break;
    }
    case 1124:   // exit: a cross
        Pen(p, kRed, 12);
        p.drawLine(QPointF(26, 26), QPointF(74, 74));
        p.drawLine(QPointF(74, 26), QPointF(26, 74));
        break;
    // An id without a case, such as 1116 or 1119, leaves the square transparent.
    default:
        break;
    }
}

}  // namespace

QIcon DrawToolbarIcon(int commandId, bool stop, int size)
{
    // Capturing by reference is fine here, as Paint runs the lambda before it returns.
    return QIcon(Paint(size, [&](QPainter& p) { DrawCommand(p, commandId, stop); }));
}

QPixmap DrawSeverityIcon(int severity, int size)
{
    return Paint(size, [severity](QPainter& p) {
        p.setPen(Qt::NoPen);
        if (severity == 2) {
            p.setBrush(kRed);
            p.drawEllipse(QPointF(50, 50), 44, 44);
            Pen(p, Qt::white, 12);
            p.drawLine(QPointF(32, 32), QPointF(68, 68));
            p.drawLine(QPointF(68, 32), QPointF(32, 68));
        } else if (severity == 1) {
            p.setBrush(kOrange);
            p.drawPolygon(QPolygonF({QPointF(50, 6), QPointF(96, 90), QPointF(4, 90)}));
            Pen(p, Qt::white, 11);
            p.drawLine(QPointF(50, 34), QPointF(50, 62));
            // A point drawn with a round pen is a dot as wide as the pen, 11. It starts at 72.5,
            // while the stroke above ends at 67.5 with its cap, which keeps the two apart.
            p.drawPoint(QPointF(50, 78));
        } else {
            // Takes severity 0 and also any value other than 1 and 2.
            p.setBrush(kBlue);
            p.drawEllipse(QPointF(50, 50), 44, 44);
            Pen(p, Qt::white, 11);
            p.drawPoint(QPointF(50, 28));
            p.drawLine(QPointF(50, 44), QPointF(50, 74));
        }
    });
}

QPixmap DrawProgramIcon(int size)
{
    return Paint(size, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(32, 64, 112));
        p.drawRoundedRect(QRectF(4, 4, 92, 92), 16, 16);
        p.setBrush(kRed);
        for (const QPointF& c : {QPointF(28, 34), QPointF(72, 34), QPointF(50, 72)}) p.drawEllipse(c, 10, 10);
    });
}

QPixmap DrawDropDownEntryIcon(bool current, int size)
{
    return Paint(size, [current](QPainter& p) {
        if (current) {
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawEllipse(QPointF(50, 50), 40, 40);
        } else {
            Pen(p, QColor(128, 128, 128), 12);
            p.setBrush(Qt::NoBrush);
            // Radius 34 plus half the pen width of 12 reaches 40, so the ring is as large as the
            // green disc.
            p.drawEllipse(QPointF(50, 50), 34, 34);
        }
    });
}

QPixmap DrawJumpPointStateIcon(int state, int size)
{
    return Paint(size, [state](QPainter& p) {
        if (state == 1) {
            p.setPen(Qt::NoPen);
            p.setBrush(kGreen);
            p.drawEllipse(QPointF(50, 50), 40, 40);
            Pen(p, Qt::white, 12);
            p.setBrush(Qt::NoBrush);
            p.drawPolyline(QPolygonF({QPointF(28, 50), QPointF(44, 66), QPointF(72, 34)}));
        } else if (state == 2) {
            Pen(p, QColor(128, 128, 128), 12);
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(50, 50), 34, 34);
            // The stroke's ends lie about 34 from the centre, on the middle of the ring's line, so
            // it spans the ring without sticking out far.
            p.drawLine(QPointF(26, 74), QPointF(74, 26));
        } else {
            // White inside, so that the ring stands out on a selected row too.
            Pen(p, kBlue, 12);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(50, 50), 34, 34);
        }
    });
}
