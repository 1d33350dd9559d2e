/*
 * Checks the fits and measurements on points whose results can be worked out by hand: straight
 * runs, a rectangle, quarter circles and two full turns. Small helpers build the point arrays and
 * compare columns within a tolerance. Fitted frames are also checked for being proper rotations,
 * since correct z and origin columns alone would not show a mirrored or skewed x or y. Axes whose
 * sign the fit leaves open are compared by absolute value, those set by the direction of travel
 * with their sign.
 */
#include "probe_calibration/Fitting.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "math/Vector.h"

namespace {

constexpr double kFittingTestPi = 3.14159265358979323846;
constexpr double kFittingTolerance = 1e-9;

// Only rows 0 to 2 are written, so row 3 keeps the 1.0 from the constructor as each point's w.
VectorArray Points(const std::vector<std::vector<double>>& xyz)
{
    VectorArray points(static_cast<int>(xyz.size()), 1.0);
    for (size_t i = 0; i < xyz.size(); ++i) {
        for (int row = 0; row < 3; ++row) points(row, static_cast<int>(i)) = xyz[i][static_cast<size_t>(row)];
    }
    return points;
}

// Compares as many rows as expected holds: three values leave w out, four include it.
void ExpectColumn(const FltMatrix& matrix, int column, const std::vector<double>& expected)
{
    for (int row = 0; row < static_cast<int>(expected.size()); ++row) {
        EXPECT_NEAR(matrix(row, column), expected[static_cast<size_t>(row)], kFittingTolerance) << "row " << row << ", column " << column;
    }
}

// Both checks are needed: the dot products alone would accept a mirrored frame, the determinant
// alone a skewed one.
void ExpectProperRotation(const Frame& frame)
{
    EXPECT_NEAR(Determinant3x3(frame), 1.0, kFittingTolerance);
    for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
            double dot = 0.0;
            for (int row = 0; row < 3; ++row) dot += frame(row, a) * frame(row, b);
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, kFittingTolerance);
        }
    }
}

TEST(Fitting, FitLineRunsFromTheFirstTowardsTheLastPoint)
{
    // TwoPoints takes the branch without a fit, where length is the plain distance; its origin is
    // still the mean, (1 + 4) / 2 = 2.5 in z. The others have at least three points and measure
    // length along the fitted axis.
    const struct {
        const char* name;
        VectorArray points;
        std::vector<double> direction;
        double length;
        std::vector<double> origin;
    } kCases[] = {
        {"Forward", Points({{0, 0, 0}, {2.5, 0, 0}, {5, 0, 0}, {7.5, 0, 0}, {10, 0, 0}}), {1, 0, 0}, 10, {5, 0, 0}},
        {"Backward", Points({{10, 0, 0}, {7.5, 0, 0}, {5, 0, 0}, {2.5, 0, 0}, {0, 0, 0}}), {-1, 0, 0}, 10, {5, 0, 0}},
        {"TwoPoints", Points({{1, 1, 1}, {1, 1, 4}}), {0, 0, 1}, 3, {1, 1, 2.5}},
        // 3-4-5 steps along a slanted line.
        {"Slanted", Points({{0, 0, 1}, {3, 4, 1}, {6, 8, 1}}), {0.6, 0.8, 0}, 10, {3, 4, 1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        double length = 0.0;
        const Frame line = FitLine(c.points, length);
        EXPECT_NEAR(length, c.length, kFittingTolerance);
        ExpectColumn(line, 2, c.direction);
        ExpectColumn(line, 3, c.origin);
        ExpectProperRotation(line);
    }
}

TEST(Fitting, FitPlaneTakesTheNormalAsZ)
{
    // A rectangle 8 long in x and 2 wide in y, in the plane z = 2.
    const Frame plane = FitPlane(Points({{0, 0, 2}, {8, 0, 2}, {0, 2, 2}, {8, 2, 2}}));
    ExpectColumn(plane, 3, {4, 1, 2});
    EXPECT_NEAR(std::fabs(plane(2, 2)), 1.0, kFittingTolerance);
    // The unequal sides make this check possible: the spread is 4 * 16 = 64 along x and 4 * 1 = 4
    // along y. In a square the x and y axes could lie at any angle within the plane.
    EXPECT_NEAR(std::fabs(plane(0, 0)), 1.0, kFittingTolerance);
    ExpectProperRotation(plane);
}

TEST(Fitting, FitCircleOrientsItsNormalByTheSenseOfTravel)
{
    const double radius = 50.0;
    for (int sense : {1, -1}) {
        SCOPED_TRACE(sense);
        std::vector<std::vector<double>> xyz;
        // Seven points 15 degrees apart cover a quarter turn. With sense -1 they run clockwise
        // seen from +z, so the expected normal is -z while the angle stays +90 degrees.
        for (int k = 0; k <= 6; ++k) {
            const double a = sense * k * (kFittingTestPi / 2.0) / 6.0;
            xyz.push_back({10 + radius * std::cos(a), 20 + radius * std::sin(a), 30});
        }
        double angle = 0.0;
        double fitted = 0.0;
        const Frame circle = FitCircle(Points(xyz), angle, fitted);
        EXPECT_NEAR(fitted, radius, 1e-9);
        EXPECT_NEAR(angle, kFittingTestPi / 2.0, 1e-9);
        ExpectColumn(circle, 3, {10, 20, 30});
        ExpectColumn(circle, 2, {0, 0, static_cast<double>(sense)});
        ExpectProperRotation(circle);
    }
}

TEST(Fitting, ProjectsOntoPlaneAndCircle)
{
    const Frame identity;
    const VectorArray points = Points({{3, 4, 1}, {-6, 8, -1}});
    VectorArray projected;
    ProjectOntoPlane(identity, points, projected);
    ExpectColumn(projected, 0, {3, 4, 0, 1});
    ExpectColumn(projected, 1, {-6, 8, 0, 1});
    VectorArray deviations;
    PlaneDeviations(identity, points, deviations);
    ExpectColumn(deviations, 0, {0, 0, 1});
    ExpectColumn(deviations, 1, {0, 0, -1});

    double radius = 0.0;
    ProjectOntoCircle(identity, points, projected, radius);
    EXPECT_NEAR(radius, 7.5, kFittingTolerance);   // distances 5 and 10
    ExpectColumn(projected, 0, {4.5, 6, 0});
    ExpectColumn(projected, 1, {-4.5, 6, 0});
    // Deviations from the circle include the height above its plane: (3, 4, 1) less (4.5, 6, 0) is
    // (-1.5, -2, 1).
    CircleDeviations(identity, points, deviations);
    ExpectColumn(deviations, 0, {-1.5, -2, 1});
    ExpectColumn(deviations, 1, {-1.5, 2, -1});
}

TEST(Fitting, LocalCoordinatesMeasureHeightsFromTheFirstPoint)
{
    Frame raised;
    // With the origin raised by 1 the local z values are 2 and 6. The expected heights 0 and 4
    // thus show that the first point's own height is taken off.
    raised(2, 3) = 1.0;
    FltArray heights;
    FltArray xs;
    FltArray ys;
    LocalCoordinates(Points({{1, 2, 3}, {4, 5, 7}}), raised, heights, xs, ys);
    ASSERT_EQ(heights.GetSize(), 2);
    EXPECT_EQ(heights[0], 0.0);
    EXPECT_EQ(heights[1], 4.0);
    EXPECT_EQ(xs[1], 4.0);
    EXPECT_EQ(ys[1], 5.0);
}

// The angles unwrap over every turn and never fall back a turn at the
// second crossing of the cut.
TEST(Fitting, PolarAnglesGrowSteadilyOverTwoTurns)
{
    std::vector<std::vector<double>> xyz;
    // Seventeen points 45 degrees apart end at 720 degrees. The raw angle jumps back after k = 4
    // and after k = 12, and the second jump needs two turns added.
    for (int k = 0; k <= 16; ++k) xyz.push_back({5 * std::cos(k * kFittingTestPi / 4), 5 * std::sin(k * kFittingTestPi / 4), 2});
    FltArray angles;
    FltArray radii;
    FltArray heights;
    PolarCoordinates(Points(xyz), Frame(), angles, radii, heights);
    ASSERT_EQ(angles.GetSize(), 17);
    for (int k = 0; k <= 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(angles[k], k * kFittingTestPi / 4, 1e-9);
        EXPECT_NEAR(radii[k], 5.0, 1e-9);
        EXPECT_NEAR(heights[k], 2.0, 1e-9);
    }
}

// The polar routine takes its start angle from the first point, so it must return before that when
// there is none.
TEST(Fitting, EmptyInputsGiveEmptyOutputs)
{
    FltArray a;
    FltArray b;
    FltArray c;
    PolarCoordinates(VectorArray(), Frame(), a, b, c);
    EXPECT_EQ(a.GetSize(), 0);
    LocalCoordinates(VectorArray(), Frame(), a, b, c);
    EXPECT_EQ(c.GetSize(), 0);
}

}  // namespace
