#pragma once
// The long drag buttons beside the 3D view: dragging along one turns the view
// about X (left strip), dollies it (right strip) or turns it about Y (bottom
// strip) by the fraction of the button's length moved, in whole degrees. The
// button sends its target a drag event for every move (synchronously, in the
// order of the moves), and its wheel picture alternates between two frames
// while it is dragged.
//
//   auto* button = new cRotatingButton(RotatingDrag::Vertical, leftStrip);
//   button->SetTarget(renderPanel, kDragRotateAboutX);
//
// A Qt widget; its parent owns it. GUI thread.

#include <cstdint>

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "viewer_control/RotatingDrag.h"

// The drags' event types (WM_USER + 128 and + 256 on Windows).
inline constexpr int kVerticalDragEvent = QEvent::User + 128;
inline constexpr int kHorizontalDragEvent = QEvent::User + 256;
// The identifiers the buttons carry.
inline constexpr uint32_t kDragRotateAboutX = 0x2B2B2B2B;
inline constexpr uint32_t kDragDolly = 0x12121212;
inline constexpr uint32_t kDragRotateAboutY = 0xB2B2B2B2;

// One drag step: the signed degrees and the sending button's identifier.
class NavigationDragEvent final : public QEvent {
public:
    NavigationDragEvent(int type, int degrees, uint32_t identifier)
        : QEvent(static_cast<QEvent::Type>(type)), m_degrees(degrees), m_identifier(identifier)
    {
    }
    int Degrees() const { return m_degrees; }
    uint32_t Identifier() const { return m_identifier; }

private:
    int m_degrees;
    uint32_t m_identifier;
};

class cRotatingButton final : public QWidget {
public:
    cRotatingButton(RotatingDrag::Direction direction, QWidget* parent);

    // Where the drag events go (borrowed; forgotten when it is destroyed).
    void SetTarget(QObject* target, uint32_t identifier);
    RotatingDrag::Frame ShownFrame() const { return m_drag.ShownFrame(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RotatingDrag::Direction m_direction;
    RotatingDrag m_drag;
    QPointer<QObject> m_target;
    uint32_t m_identifier = 0;
};
