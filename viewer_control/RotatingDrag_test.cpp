/*
 * Drives the drag arithmetic with pointer paths and checks how many moves yield a value, what the
 * values add up to, and which picture is shown before, during and after a press. The first test
 * makes a fresh object for each case; the second carries one object through a whole sequence, so
 * its steps depend on their order.
 */
#include "viewer_control/RotatingDrag.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(RotatingDrag, SendsWholeDegreesOfTheButtonsLength)
{
    struct { const char* name; RotatingDrag::Direction direction; int length; std::vector<int> path; int sent, total; } cases[] = {
        // 25 pixels of 100 in one move: 90 degrees.
        {"OneMove", RotatingDrag::Vertical, 100, {0, 25}, 1, 90},
        // One pixel is 3.6 degrees, sent as 3: 25 moves give 75.
        {"PixelByPixel", RotatingDrag::Vertical, 100, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                       18, 19, 20, 21, 22, 23, 24, 25}, 25, 75},
        {"Leftwards", RotatingDrag::Horizontal, 100, {50, 40}, 1, -36},
        {"NoLengthYet", RotatingDrag::Vertical, 0, {0, 50}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RotatingDrag drag(c.direction);
        drag.SetLength(c.length);
        const bool vertical = c.direction == RotatingDrag::Vertical;
        // The first path entry is the press position; the other coordinate stays at 5, as movement
        // across the button must not count.
        drag.Press(vertical ? 5 : c.path[0], vertical ? c.path[0] : 5);
        int sent = 0, total = 0;
        for (size_t i = 1; i < c.path.size(); ++i) {
            const std::optional<int> degrees = drag.Move(vertical ? 5 : c.path[i], vertical ? c.path[i] : 5);
            if (degrees) ++sent, total += *degrees;
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(total, c.total);
    }
}

TEST(RotatingDrag, AlternatesFramesOnlyWhileHeld)
{
    RotatingDrag drag(RotatingDrag::Vertical);
    drag.SetLength(100);
    // The length is known here, so only the missing press holds the value back.
    EXPECT_FALSE(drag.Move(0, 10).has_value());
    EXPECT_EQ(drag.ShownFrame(), RotatingDrag::FrameNormal);
    drag.Press(0, 10);
    EXPECT_EQ(drag.ShownFrame(), RotatingDrag::Frame1);
    std::vector<int> frames;
    for (int y = 11; y < 14; ++y) {
        // The -1 would expose a move that returned no degrees while held.
        frames.push_back(drag.Move(0, y).has_value() ? drag.ShownFrame() : -1);
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 1, 2}));
    drag.Release();
    EXPECT_EQ(drag.ShownFrame(), RotatingDrag::FrameNormal);
    drag.SetLength(0);   // a resize to nothing keeps the length
    drag.Press(0, 0);
    // 50 / 100 * 360 = 180 proves that the length is still 100.
    EXPECT_EQ(drag.Move(0, 50), 180);
}

}  // namespace
