#pragma once
// Steering the mouse cursor with a hand-held probe: after SetReference the
// probe's pitch and yaw relative to that pose, each within +-30 degrees,
// span the 1600 x 1200 pixel pointer area (yaw +30 at the left edge, pitch
// -30 at the top); beyond 30 degrees the cursor stays at the edge. The
// window side moves the cursor (the function given to the constructor);
// this class only computes where. A value; the caller's thread.
//
//   ProbePointer pointer([](int x, int y) { return MoveSystemCursor(x, y); });
//   pointer.SetReference(probePose);                 // the probe's pose now points at the centre
//   if (!pointer.MoveCursor(nextPose)) ...           // the window system refused the position

#include <functional>

#include "math/Frame.h"

class ProbePointer {
public:
    // Moves the cursor to (x, y); false when the window system refused.
    using CursorMover = std::function<bool(int x, int y)>;

    explicit ProbePointer(CursorMover moveCursor);

    // The pose that points at the centre; the pointer is active from now on.
    void SetReference(const Frame& probePose);
    void Reset() { m_active = false; }
    bool IsActive() const { return m_active; }
    // Inactive: true, nothing moves. Else moves the cursor for the pose and
    // returns whether the position was accepted.
    [[nodiscard]] bool MoveCursor(const Frame& probePose);

private:
    bool m_active = false;
    Frame m_reference;  // a quarter turn about z after the inverse of the reference pose
    CursorMover m_moveCursor;
};
