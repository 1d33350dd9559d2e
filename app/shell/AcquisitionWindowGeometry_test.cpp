#include "app/shell/AcquisitionWindowGeometry.h"

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "settings/Oxd_Settings.h"

namespace {

OxdTargetPositionID Position(const char* id, Vector centre, Vector axis)
{
    OxdTargetPositionID position;
    position.m_id = id;
    position.m_vecCenter = centre;
    position.m_vecAxis = axis;
    return position;
}

void ExpectColumn(const Frame& frame, int column, double x, double y, double z)
{
    SCOPED_TRACE(column);
    EXPECT_NEAR(frame(0, column), x, 1e-9);
    EXPECT_NEAR(frame(1, column), y, 1e-9);
    EXPECT_NEAR(frame(2, column), z, 1e-9);
}

TEST(AcquisitionWindowGeometry, TypesTargetsByTheirLedPair)
{
    const struct {
        const char* id;
        int type;
    } cases[] = {{"X1", 0}, {"XD", 0}, {"D2", 1}, {"Z1", 2}, {"", 2}, {"x1", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(OxdTargetType(c.id), c.type);
    }
}

TEST(AcquisitionWindowGeometry, BuildsTheTargetFrameAlongItsAxis)
{
    Frame frame;
    // Axis z: auxiliary (1, 0, 0), y = z x x, z = x_axis x y; origin in metres.
    ASSERT_TRUE(MakeOxdTargetFrame(Position("X1", Vector(1000, -2000, 500, 1), Vector(0, 0, 5, 0)), frame));
    ExpectColumn(frame, 0, 0, 0, 1);
    ExpectColumn(frame, 1, 0, 1, 0);
    ExpectColumn(frame, 2, -1, 0, 0);
    ExpectColumn(frame, 3, 1.0, -2.0, 0.5);

    // The diagonal axis takes its own auxiliary vector: y along (1, 1, -2),
    // z along (-1, 1, 0), worked by hand.
    ASSERT_TRUE(MakeOxdTargetFrame(Position("D1", Vector(0, 0, 0, 1), Vector(2, 2, 2, 0)), frame));
    const double third = 1.0 / std::sqrt(3.0), sixth = 1.0 / std::sqrt(6.0), half = 1.0 / std::sqrt(2.0);
    ExpectColumn(frame, 0, third, third, third);
    ExpectColumn(frame, 1, sixth, sixth, -2 * sixth);
    ExpectColumn(frame, 2, -half, half, 0);
}

TEST(AcquisitionWindowGeometry, RefusesAZeroAxis)
{
    Frame frame;
    frame(0, 3) = 7.0;
    EXPECT_FALSE(MakeOxdTargetFrame(Position("X1", Vector(1, 2, 3, 1), Vector(0, 0, 0, 0)), frame));
    EXPECT_EQ(frame(0, 3), 7.0);
}

TEST(AcquisitionWindowGeometry, TurnsTheCameraByQuarterTurns)
{
    const struct {
        int index;
        double x, y;
    } cases[] = {{0, 1, 2}, {1, -2, 1}, {2, -1, -2}, {3, 2, -1}, {5, -2, 1}, {-1, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const Frame frame = CameraOrientationFrame(c.index);
        const Vector p = Vector(frame.Transform(Vector(1, 2, 3, 1)), 0);
        EXPECT_NEAR(p[0], c.x, 1e-12);
        EXPECT_NEAR(p[1], c.y, 1e-12);
        EXPECT_NEAR(p[2], 3, 1e-12);
    }
}

using Matrix3 = std::array<std::array<double, 3>, 3>;

// The rotation nearest to m (its polar factor), by Newton's iteration
// X <- (X + X^-T) / 2: an oracle that shares nothing with the fit.
Matrix3 NearestRotation(Matrix3 x)
{
    for (int step = 0; step < 50; ++step) {
        const double det = x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
                           x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
                           x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
        Matrix3 inverseTransposed{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                inverseTransposed[r][c] = (x[r1][c1] * x[r2][c2] - x[r1][c2] * x[r2][c1]) / det;
            }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) x[r][c] = (x[r][c] + inverseTransposed[r][c]) / 2;
    }
    return x;
}

// Rodrigues' formula: v turned by angle about the unit axis.
Vector Rotated(const Vector& v, const Vector& axis, double angle)
{
    const Vector cross = CrossProduct(axis, v);
    const double dot = DotProduct(axis, v);
    return Vector(v[0] * std::cos(angle) + cross[0] * std::sin(angle) + axis[0] * dot * (1 - std::cos(angle)),
                  v[1] * std::cos(angle) + cross[1] * std::sin(angle) + axis[1] * dot * (1 - std::cos(angle)),
                  v[2] * std::cos(angle) + cross[2] * std::sin(angle) + axis[2] * dot * (1 - std::cos(angle)), 0);
}

TEST(AcquisitionWindowGeometry, LooksAcrossTheVolumeFromEitherCorner)
{
    const struct {
        int viewpoint;
        const char* position;
        double side;
    } cases[] = {{0, "4.500 4.500 -6.000", 1.0}, {1, "4.500 -4.500 -6.000", -1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.viewpoint);
        const ViewerCameraTexts texts = ComputeViewpointCamera(c.viewpoint, 3.0f, 2.0f, 6.0f);
        EXPECT_EQ(texts.position, c.position);
        EXPECT_EQ(texts.nearDistance, "1.000");
        EXPECT_EQ(texts.farDistance, "2.000");
        EXPECT_EQ(texts.focalDistance, "1.000");
        EXPECT_EQ(texts.zoomfactor, "0.680");
        // The viewer's axes (view -z, up y, x) go onto (d, up hint, d x up):
        // eye (4.5, side 4.5, -6) to (-4.5, -side 4.5, -1.2), up hint
        // (3, -side 3, 2). With S orthonormal the fit is the rotation nearest
        // to T S^T; its columns are where x, y, z go.
        const Vector d = Quotient(Vector(-9, -c.side * 9, 4.8, 0), Norm(Vector(-9, -c.side * 9, 4.8, 0)));
        const Vector up = Quotient(Vector(3, -c.side * 3, 2, 0), Norm(Vector(3, -c.side * 3, 2, 0)));
        const Vector side = CrossProduct(d, up);
        Matrix3 m{};
        for (int r = 0; r < 3; ++r) {
            // T S^T = d (0,0,-1)^T + up (0,1,0)^T + side (1,0,0)^T
            m[static_cast<size_t>(r)] = {side[r], up[r], -d[r]};
        }
        const Matrix3 rotation = NearestRotation(m);
        std::istringstream in(texts.orientation);
        double ax = 0, ay = 0, az = 0, angle = 0;
        in >> ax >> ay >> az >> angle;
        const Vector axis = Quotient(Vector(ax, ay, az, 0), Norm(Vector(ax, ay, az, 0)));
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE(column);
            Vector unit(0, 0, 0, 0);
            unit[column] = 1.0;
            const Vector seen = Rotated(unit, axis, angle);
            for (int r = 0; r < 3; ++r) {
                EXPECT_NEAR(seen[r], rotation[static_cast<size_t>(r)][static_cast<size_t>(column)], 5e-3);
            }
        }
    }
}

}  // namespace
