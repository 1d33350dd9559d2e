/*
 * Turns a left-button drag along a strip-shaped widget into drag events in whole degrees for a
 * target object. The mouse handlers hand each position to m_drag, which tracks the drag, works out
 * the degrees and chooses the wheel frame that paintEvent draws. resizeEvent keeps m_drag informed
 * of the strip's length, and SetTarget must have been given an object and a nonzero identifier
 * before events go out.
 */
#include "viewer_control/gui/RotatingButton.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

cRotatingButton::cRotatingButton(RotatingDrag::Direction direction, QWidget* parent)
    : QWidget(parent), m_direction(direction), m_drag(direction)
{
    setCursor(direction == RotatingDrag::Vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void cRotatingButton::SetTarget(QObject* target, uint32_t identifier)
{
    m_target = target;
    m_identifier = identifier;
}

void cRotatingButton::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to QWidget's handler, which ignores the event so that it can reach the
    // parent; they neither start nor end a drag.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    m_drag.Press(p.x(), p.y());
    update();
}

void cRotatingButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_drag.Release();
    update();
}

void cRotatingButton::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Read before Move, so the repaint depends on the state in which this move arrived.
    const bool dragging = m_drag.IsDragging();
    const std::optional<int> degrees = m_drag.Move(p.x(), p.y());
    if (dragging) repaint();  // the wheel turns with every move, at once
    // Tests that a step is present, not its value: a step of 0 degrees would be sent too. Without
    // a target, or with identifier 0, the wheel still turns but nothing is sent.
    if (degrees && m_target != nullptr && m_identifier != 0) {
        NavigationDragEvent drag(m_direction == RotatingDrag::Vertical ? kVerticalDragEvent : kHorizontalDragEvent,
                                 *degrees, m_identifier);
        // sendEvent returns only after the target has handled the event and does not take
        // ownership, so the event can live on the stack.
        QCoreApplication::sendEvent(m_target, &drag);
    }
}

void cRotatingButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the side along the drag direction counts, as degrees are a fraction of that length.
    m_drag.SetLength(m_direction == RotatingDrag::Vertical ? height() : width());
}

// A ribbed wheel seen from its edge; the two turning frames shift the ribs by
// half their spacing, the still picture shows them unshaded.
void cRotatingButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool vertical = m_direction == RotatingDrag::Vertical;
    // The half-pixel inset keeps the one-pixel outline inside the widget.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The shading runs across the drag direction, dark at both edges and light in the middle,
    // which makes the strip look round.
    QLinearGradient shade(area.topLeft(), vertical ? area.topRight() : area.bottomLeft());
    shade.setColorAt(0.0, QColor(90, 90, 90));
    shade.setColorAt(0.5, QColor(225, 225, 225));
    shade.setColorAt(1.0, QColor(90, 90, 90));
    painter.setBrush(shade);
    painter.setPen(QColor(60, 60, 60));
    painter.drawRoundedRect(area, 3, 3);
    const RotatingDrag::Frame frame = m_drag.ShownFrame();
    const double spacing = 6.0;
    // Frame2 puts the ribs at 6, 12, 18 and so on, the other frames at 3, 9, 15, so alternating
    // frames look like turning.
    const double offset = frame == RotatingDrag::Frame2 ? spacing / 2 : 0.0;
    painter.setPen(frame == RotatingDrag::FrameNormal ? QColor(110, 110, 110) : QColor(50, 50, 50));
    const double length = vertical ? area.height() : area.width();
    for (double at = 3.0 + offset; at < length - 2.0; at += spacing) {
        if (vertical) {
            painter.drawLine(QPointF(area.left() + 2, area.top() + at), QPointF(area.right() - 2, area.top() + at));
        } else {
            painter.drawLine(QPointF(area.left() + at, area.top() + 2), QPointF(area.left() + at, area.bottom() - 2));
        }
    }
}
