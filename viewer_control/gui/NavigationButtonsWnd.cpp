/*
 * Builds a column of checkable buttons with hand-drawn pictures and keeps their checked state in
 * step with a column object that decides what each click means. The window creates one button per
 * table entry, places it from the computed layout and routes its click, by id, to that object.
 * Depending on the answer, it either asks for a redraw through the callback or moves the check
 * mark to the button now reported as pressed. Each button paints itself from its own checked, down
 * and hover state.
 */
#include "viewer_control/gui/NavigationButtonsWnd.h"

#include <cmath>

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "viewer_control/ViewerLayout.h"
#include "viewer_control/ViewportManipulator.h"

namespace {

// The pictures of the mode buttons, drawn into a 24 x 24 square.
void DrawArrowHead(QPainter& p, QPointF tip, QPointF from)
{
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    // Equal points give no direction, and the division below would be by zero.
    if (length == 0) return;
    // u is the unit vector towards the tip and n is perpendicular to it, so every head is 4 long
    // and 6 wide whatever the shaft length. For tip (12, 2) from (12, 12), u is (0, -1), n is (1,
    // 0), and the back corners are (15, 6) and (9, 6).
    const QPointF u = d / length, n(-u.y(), u.x());
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip - 4 * u + 3 * n);
    head.lineTo(tip - 4 * u - 3 * n);
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
}

void DrawNavigationPicture(QPainter& p, int picture)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Pen and brush are set on each call because the magnifier case changes the pen and does not
    // restore it.
    p.setPen(QPen(QColor(20, 40, 110), 1.6));
    p.setBrush(Qt::NoBrush);
    const QPointF c(12, 12);
    switch (picture) {
    case kModePan:   // four arrows
        for (const QPointF tip : {QPointF(12, 2), QPointF(12, 22), QPointF(2, 12), QPointF(22, 12)}) {
            p.drawLine(c, tip);
            DrawArrowHead(p, tip, c);
        }
        break;
    case kModeRotate:   // an arc with an arrow
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // this runs from 30 to 310 degrees and leaves a gap on the right. The arrow head sits at
        // the 30 degree end.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 280 * 16);
        DrawArrowHead(p, QPointF(19.5, 8), QPointF(17, 5));
        break;
    case kModeSetRotCentre:   // cross hairs on a ring
        p.drawEllipse(QRectF(6, 6, 12, 12));
        p.drawLine(QPointF(12, 2), QPointF(12, 22));
        p.drawLine(QPointF(2, 12), QPointF(22, 12));
        break;
    case kModeZoom:   // a magnifier
        p.drawEllipse(QRectF(4, 4, 11, 11));
        p.setPen(QPen(QColor(20, 40, 110), 3));
        p.drawLine(QPointF(14, 14), QPointF(21, 21));
        break;
    case kModeDolly:   // towards and away
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        DrawArrowHead(p, QPointF(12, 2), QPointF(12, 12));
        DrawArrowHead(p, QPointF(12, 22), QPointF(12, 12));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        break;
    default:   // view all: a box in a frame of corners
        p.drawRect(QRectF(8, 8, 8, 8));
        for (const QPointF corner : {QPointF(3, 3), QPointF(21, 3), QPointF(3, 21), QPointF(21, 21)}) {
            // The signs point each stroke inwards: corner (21, 3) gives sx -1 and sy 1, so its
            // strokes end at (17, 3) and (21, 7).
            const double sx = corner.x() < 12 ? 1 : -1, sy = corner.y() < 12 ? 1 : -1;
            p.drawLine(corner, corner + QPointF(4 * sx, 0));
            p.drawLine(corner, corner + QPointF(0, 4 * sy));
        }
        break;
    }
}

}  // namespace

cButton2::cButton2(const NavigationButton& button, QWidget* parent)
    : QAbstractButton(parent), m_id(button.id), m_picture(button.mode)
{
    setCheckable(true);
    setObjectName(button.name);
    setAttribute(Qt::WA_Hover);
}

void cButton2::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void cButton2::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void cButton2::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.features = QStyleOptionButton::None;
    if (isChecked()) option.state |= QStyle::State_On | QStyle::State_Sunken;
    if (isDown()) option.state |= QStyle::State_Sunken;
    if (m_hovering) option.state |= QStyle::State_MouseOver;
    painter.drawPrimitive(QStyle::PE_PanelButtonCommand, option);
    const int side = 24;
    const int shift = (isChecked() || isDown()) ? 1 : 0;
    // Translating after the panel is drawn moves only the picture. In a button 40 wide it starts
    // at x 8, or 9 while checked or down.
    painter.translate((width() - side) / 2 + shift, (height() - side) / 2 + shift);
    DrawNavigationPicture(painter, m_picture);
}

cNavigationButtonsWnd::cNavigationButtonsWnd(IViewportManipulator& manipulator, std::function<void()> redraw,
                                             QWidget* parent)
    : QWidget(parent), m_column(manipulator), m_redraw(std::move(redraw))
{
    const ViewerWindowLayout layout = LayOutViewerWindow(ViewerWindowDesignedWidth(), ViewerWindowDesignedHeight(), true);
    const std::vector<NavigationButton>& buttons = NavigationButtons();
    for (size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new cButton2(buttons[i], this);
        // Buttons and rectangles are paired by index, so both lists must keep the same order and
        // there must be a rectangle for every button.
        const LayoutRect& r = layout.modeButtons[i];
        button->setGeometry(r.left, r.top, r.Width(), r.Height());
        const int id = buttons[i].id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { Clicked(id); });
        // The window is the Qt parent and deletes the buttons; this list only refers to them.
        m_buttons.push_back(button);
    }
    m_column.Start();
    if (cButton2* rotate = Button(m_column.Pressed())) rotate->setChecked(true);
}

// Returns null when no button has the id, so callers test the result.
cButton2* cNavigationButtonsWnd::Button(int id) const
{
    for (cButton2* button : m_buttons) {
        if (button->Id() == id) return button;
    }
    return nullptr;
}

void cNavigationButtonsWnd::Clicked(int id)
{
    // Read before Click, which can change what Pressed returns.
    const int before = m_column.Pressed();
    if (m_column.Click(id)) {
        if (m_redraw) m_redraw();
        return;
    }
    // Qt has already toggled the clicked button. Clearing the old one first and then setting the
    // current one also covers a click on the pressed mode: both are the same button, which Qt
    // switched off and the last line checks again. setChecked does not emit clicked, so this does
    // not re-enter.
    if (cButton2* old = Button(before)) old->setChecked(false);
    if (cButton2* now = Button(m_column.Pressed())) now->setChecked(true);
}
