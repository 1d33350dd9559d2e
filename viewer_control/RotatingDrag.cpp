/*
 * Turns pointer positions into whole-degree steps, each measured from the position that the last
 * Press or Move stored.
 */
#include "viewer_control/RotatingDrag.h"

void RotatingDrag::SetLength(int length)
{
    if (length != 0) m_length = length;
}

void RotatingDrag::Press(int x, int y)
{
    m_down = true;
    m_lastX = x, m_lastY = y;
}

void RotatingDrag::Release()
{
    m_down = false;
}

std::optional<int> RotatingDrag::Move(int x, int y)
{
    std::optional<int> degrees;
    if (m_down) {
        m_frame = m_frame == Frame1 ? Frame2 : Frame1;
        if (m_length != 0) {
            const int moved = m_direction == Vertical ? y - m_lastY : x - m_lastX;
            // Dividing in double matters: 25 / 100 in integers would give 0 instead of 90 degrees.
            degrees = static_cast<int>(static_cast<double>(moved) / m_length * 360.0);
        }
    }
    m_lastX = x, m_lastY = y;
    return degrees;
}
