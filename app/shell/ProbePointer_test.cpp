#include "app/shell/ProbePointer.h"

#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

struct PointerCase {
    const char* name;
    double pitchDegrees;
    double yawDegrees;
    int x;
    int y;
};

void PrintTo(const PointerCase& c, std::ostream* os) { *os << c.name; }

class ProbePointerTest : public testing::TestWithParam<PointerCase> {};

// With the reference at the identity, a probe turned by the pitch and yaw
// (in the screen's axes, a quarter turn from the probe's) points at x, y.
TEST_P(ProbePointerTest, MapsPitchAndYawOntoThePointerArea)
{
    std::optional<std::pair<int, int>> moved;
    ProbePointer pointer([&](int x, int y) {
        moved = std::make_pair(x, y);
        return true;
    });
    pointer.SetReference(Frame());
    // Screen axes are the probe's turned a quarter about z: x_s = y_p, y_s = -x_p.
    const Frame screenTurn(Vector(0, -1, 0, 0), Vector(1, 0, 0, 0), Vector(0, 0, 1, 0), Vector(0, 0, 0, 1));
    const Frame probeTurn(Vector(0, 1, 0, 0), Vector(-1, 0, 0, 0), Vector(0, 0, 1, 0), Vector(0, 0, 0, 1));
    Frame pose = screenTurn;
    pose *= FrameFromRollPitchYaw(0.0, GetParam().pitchDegrees * kDegree, GetParam().yawDegrees * kDegree);
    pose *= probeTurn;
    ASSERT_TRUE(pointer.MoveCursor(pose));
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->first, GetParam().x);
    EXPECT_EQ(moved->second, GetParam().y);
}

// x = (30 - yaw) * 1600 / 60, y = (pitch + 30) * 1200 / 60, angles clamped to +-30.
INSTANTIATE_TEST_SUITE_P(Angles, ProbePointerTest,
                         testing::Values(PointerCase{"Centre", 0.0, 0.0, 800, 600},
                                         PointerCase{"Yaw15", 0.0, 15.0, 400, 600},
                                         PointerCase{"PitchMinus15", -15.0, 0.0, 800, 300},
                                         PointerCase{"TopLeftCorner", -40.0, 40.0, 0, 0},
                                         PointerCase{"TopRightCorner", -40.0, -40.0, 1600, 0},
                                         PointerCase{"BottomLeftCorner", 40.0, 40.0, 0, 1200},
                                         PointerCase{"BottomRightCorner", 40.0, -40.0, 1600, 1200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProbePointer, MovesNothingUntilAReferenceIsSetOrAfterAReset)
{
    int moves = 0;
    ProbePointer pointer([&](int, int) {
        ++moves;
        return false;
    });
    EXPECT_TRUE(pointer.MoveCursor(Frame()));
    pointer.SetReference(Frame());
    EXPECT_FALSE(pointer.MoveCursor(Frame()));  // the window system's refusal comes back
    pointer.Reset();
    EXPECT_TRUE(pointer.MoveCursor(Frame()));
    EXPECT_EQ(moves, 1);
}

}  // namespace
