#pragma once
// The arithmetic of the long drag buttons beside the view: a drag along the
// button turns (or dollies) the view by the fraction of the button's length
// moved, in whole degrees of a full turn, and the button's picture alternates
// between two frames on every move while it is held, like a turning wheel.
//
//   RotatingDrag drag(RotatingDrag::Vertical);
//   drag.SetLength(buttonHeight);
//   drag.Press(x, y);
//   if (std::optional<int> degrees = drag.Move(x, y)) target->RotateAboutX(*degrees);
//
// Each move is measured from the one before; fractions of a degree are
// dropped, not carried. One object per button; the window's thread.

#include <optional>

class RotatingDrag {
public:
    enum Direction { Vertical, Horizontal };
    // The picture shown: the still one, or one of the two turning frames.
    enum Frame { FrameNormal = 0, Frame1 = 1, Frame2 = 2 };

    explicit RotatingDrag(Direction direction) : m_direction(direction) {}

    // The button's length along its direction; 0 is ignored (a resize to
    // nothing keeps the last length).
    void SetLength(int length);
    void Press(int x, int y);
    void Release();
    // The degrees to send for a move: (position - last) / length * 360,
    // truncated towards zero; none while not dragging or before the length is
    // known. Down and right give positive values.
    std::optional<int> Move(int x, int y);
    Frame ShownFrame() const { return m_down ? m_frame : FrameNormal; }
    bool IsDragging() const { return m_down; }

private:
    Direction m_direction;
    int m_length = 0;
    bool m_down = false;
    Frame m_frame = Frame1;
    int m_lastX = 0;
    int m_lastY = 0;
};
