/*
 * Checks axis geometry (common normals, distances, least-squares crossings, projections, frames
 * and angles) on cases small enough to solve by hand, then Translation and the invalid-point
 * marker. AxisThrough builds the inputs and ExpectVector compares the results. Many cases use
 * inputs with no ordinary answer, such as coincident axes, axes without direction and matrices of
 * the wrong shape, and pin the value that callers get for them.
 */
#include "math/TAxis.h"

#include <cmath>

#include <gtest/gtest.h>

#include "math/InvalidPoint.h"
#include "math/Translation.h"

namespace {

// Goes only to CommonNormal and Distance. ExpectVector has its own literal of the same size, so
// changing one leaves the other as it is.
const double kTolerance = 1e-12;

// w is compared exactly while x, y, z may carry rounding: w is a tag that has to come through
// unchanged, not a measured number.
void ExpectVector(const Vector& v, double x, double y, double z, double w)
{
    EXPECT_NEAR(v[0], x, 1e-12);
    EXPECT_NEAR(v[1], y, 1e-12);
    EXPECT_NEAR(v[2], z, 1e-12);
    EXPECT_EQ(v[3], w);
}

// Takes the point first and the direction second, the reverse of the TAxis constructor, and
// supplies w = 0 and w = 1 itself.
TAxis AxisThrough(double px, double py, double pz, double dx, double dy, double dz)
{
    return TAxis(Vector(dx, dy, dz, 0), Vector(px, py, pz, 1));
}

TEST(TAxis, CommonNormalPointsFromTheFirstAxisToTheSecond)
{
    const TAxis x = AxisThrough(0, 0, 0, 1, 0, 0);
    const TAxis yAbove = AxisThrough(0, 0, 5, 0, 1, 0);
    // The x axis lies at z = 0 and the other line at z = 5 runs along y, so the shortest link goes
    // up along +z and starts on the first axis, at the origin.
    TAxis n = CommonNormal(x, yAbove, kTolerance);
    ExpectVector(n.GetDirection(), 0, 0, 1, 0);
    ExpectVector(n.GetPoint(), 0, 0, 0, 1);
    // Swapping the arguments flips the direction and moves the foot to (0, 0, 5), because the
    // point belongs to whichever axis comes first.
    n = CommonNormal(yAbove, x, kTolerance);
    ExpectVector(n.GetDirection(), 0, 0, -1, 0);
    ExpectVector(n.GetPoint(), 0, 0, 5, 1);
    EXPECT_DOUBLE_EQ(Distance(x, yAbove, kTolerance), 5.0);
}

TEST(TAxis, CommonNormalOfParallelAndCoincidentAxes)
{
    const TAxis x = AxisThrough(0, 0, 0, 1, 0, 0);
    // Parallel axes have no single common normal; the offset between them, (0, 2, 0), gives the
    // direction.
    TAxis n = CommonNormal(x, AxisThrough(0, 2, 0, 1, 0, 0), kTolerance);
    ExpectVector(n.GetDirection(), 0, 1, 0, 0);
    ExpectVector(n.GetPoint(), 0, 0, 0, 1);
    EXPECT_DOUBLE_EQ(Distance(x, AxisThrough(0, 2, 0, 1, 0, 0), kTolerance), 2.0);
    // A coincident pair has no offset either, so a fixed perpendicular is expected: y for the x
    // axis and, below, x for the z axis.
    ExpectVector(CommonNormal(x, x, kTolerance).GetDirection(), 0, 1, 0, 0);
    const TAxis z = AxisThrough(0, 0, 0, 0, 0, 1);
    ExpectVector(CommonNormal(z, z, kTolerance).GetDirection(), 1, 0, 0, 0);
}

TEST(TAxis, IntersectsAxesThroughOnePoint)
{
    TAxisSet set(4);
    set.GetAxis(0) = AxisThrough(1, 2, 3, 1, 0, 0);
    set.GetAxis(1) = AxisThrough(1, 5, 3, 0, 1, 0);
    set.GetAxis(2) = TAxis(Vector(0, 0, 1, 0), Vector(50, 50, 50, 0));   // no point: ignored
    // Passes through the same point as the others: (3, 4, 5) - 2 * (1, 1, 1) = (1, 2, 3).
    set.GetAxis(3) = AxisThrough(3, 4, 5, 1, 1, 1);
    Vector crossing;
    EXPECT_TRUE(IntersectAxes(set, crossing));
    ExpectVector(crossing, 1, 2, 3, 1);

    const TAxis mean = MeanAxis(set);
    ExpectVector(mean.GetPoint(), 1, 2, 3, 1);
    EXPECT_NEAR(Norm(mean.GetDirection()), 1.0, 1e-15);

    TAxisSet empty;
    // With no axes the answer is false, and crossing, which still held (1, 2, 3, 1), must be reset
    // to the origin.
    EXPECT_FALSE(IntersectAxes(empty, crossing));
    ExpectVector(crossing, 0, 0, 0, 1);
}

// An axis without direction pins the intersection to its point; its own parameter is free
// and the least-squares solution leaves it at 0.
TEST(TAxis, AxisWithoutDirectionCountsAsItsPoint)
{
    TAxisSet set(3);
    set.GetAxis(0) = AxisThrough(1, 2, 3, 1, 0, 0);
    set.GetAxis(1) = AxisThrough(1, 2, 3, 0, 0, 0);
    set.GetAxis(2) = AxisThrough(1, 5, 3, 0, 1, 0);
    // Starting at (7, 7, 7) shows whether the call really wrote the result.
    Vector crossing(7, 7, 7, 1);
    EXPECT_TRUE(IntersectAxes(set, crossing));
    ExpectVector(crossing, 1, 2, 3, 1);
    ExpectVector(IntersectTwoAxes(set.GetAxis(0), set.GetAxis(1)), 1, 2, 3, 1);
    // Midway between the point (0, 0, 2) and the x axis: (0, 0, 1).
    ExpectVector(IntersectTwoAxes(AxisThrough(0, 0, 2, 0, 0, 0), AxisThrough(0, 0, 0, 1, 0, 0)), 0, 0, 1, 1);
}

TEST(TAxis, MalformedAxesCountAsAxesWithoutDirection)
{
    // The conversion to VectorArray checks no shape, so a matrix of 3 rows can reach the axis
    // functions.
    const TAxis narrow{VectorArray(Zeros(3, 2))};
    const TAxis x = AxisThrough(0, 0, 0, 1, 0, 0);
    EXPECT_DOUBLE_EQ(Angle(narrow, x), 0.0);
    EXPECT_DOUBLE_EQ(Distance(narrow, x, kTolerance), 0.0);
    EXPECT_TRUE(IsInvalidVector(IntersectTwoAxes(narrow, x)));
    TAxisSet set(2);
    set.GetAxis(0) = AxisThrough(1, 2, 3, 1, 0, 0);
    set.GetAxis(1) = narrow;   // no usable point: left out
    Vector crossing;
    EXPECT_TRUE(IntersectAxes(set, crossing));
    // One line left: the minimum-norm solution in (x, y, z, t), x = 1 + t with t = -1/2.
    ExpectVector(crossing, 0.5, 2, 3, 1);
    // The number of points is kept even when the axis cannot be used: two in, two out.
    EXPECT_EQ(ProjectOntoAxis(narrow, VectorArray(2, 1.0)).GetCount(), 2);
}

TEST(TAxis, IntersectTwoSkewAxesMidway)
{
    const Vector p = IntersectTwoAxes(AxisThrough(0, 0, 0, 1, 0, 0), AxisThrough(0, 0, 2, 0, 1, 0));
    ExpectVector(p, 0, 0, 1, 1);
}

TEST(TAxis, ProjectsOntoTheAxisAndItsNormalPlane)
{
    // The direction has length 2 on purpose. A projection that did not divide by the squared
    // length would put (4, 5, 6) at z = 24 instead of 6.
    const TAxis axis = AxisThrough(1, 1, 0, 0, 0, 2);
    VectorArray points(1, 1.0);
    points(0, 0) = 4;
    points(1, 0) = 5;
    points(2, 0) = 6;
    ExpectVector(Vector(ProjectOntoAxis(axis, points), 0), 1, 1, 6, 1);
    // The normal plane runs through the axis point, here z = 0, so x and y stay and only z
    // changes.
    ExpectVector(Vector(ProjectOntoPlane(axis, points), 0), 4, 5, 0, 1);
}

TEST(TAxis, FrameOfAnAxisIsRightHandedAroundIt)
{
    for (const Vector& d : {Vector(0, 0, 1, 0), Vector(0, 0, -1, 0), Vector(1, -2, 0.5, 0)}) {
        const TAxis axis(d, Vector(3, 2, 1, 1));
        const Frame f(axis.GetFrame());
        EXPECT_TRUE(f.IsFrame());
        // This product is also the identity for a reflection; the determinant test in IsFrame
        // above is what rules that out.
        EXPECT_TRUE(f.GetRotation().Product(Transpose(f.GetRotation())).IsEqual(Identity(3, 3), 1e-14));
        // The third direction is not of unit length, yet column 2 of an orthonormal frame must
        // equal it, so the axis has to hold its direction normalised.
        ExpectVector(Vector(f, 2), axis(0, 0), axis(1, 0), axis(2, 0), 0);
        ExpectVector(f.GetOrigin(), 3, 2, 1, 1);
        EXPECT_TRUE(GetZAxis(f).IsEqual(axis, 1e-14));
    }
}

TEST(TAxis, AnglesBetweenAxes)
{
    const TAxis x = AxisThrough(0, 0, 0, 1, 0, 0);
    // Neither the shift by 5 nor the length 3 may affect the angle.
    const TAxis y = AxisThrough(5, 0, 0, 0, 3, 0);
    EXPECT_DOUBLE_EQ(Angle(x, y), std::acos(0.0));
    // From x to y is a quarter turn about +z, hence minus a quarter turn about -z.
    EXPECT_DOUBLE_EQ(SignedAngle(AxisThrough(0, 0, 0, 0, 0, -1), x, y), -std::acos(0.0));
}

TEST(Translation, MovesPointsByTNotByWTimesT)
{
    const Translation t(1, 2, 3);
    // Three zero vectors with w = 1, 0 and 2. The last one must move by t once, to (1, 2, 3), and
    // not by 2t.
    VectorArray vectors(3, 1.0);
    vectors(3, 1) = 0.0;
    vectors(3, 2) = 2.0;
    const VectorArray moved = t.Transform(vectors);
    ExpectVector(Vector(moved, 0), 1, 2, 3, 1);
    ExpectVector(Vector(moved, 1), 0, 0, 0, 0);
    ExpectVector(Vector(moved, 2), 1, 2, 3, 2);
    ExpectVector(Vector(t.TransformInverse(moved), 2), 0, 0, 0, 2);
    // Index 5 lies outside the three vectors, which gives the identity.
    EXPECT_TRUE(Translation(vectors, 5) == Translation());
    EXPECT_EQ(Translation(moved, 2)(2, 3), 3.0);
}

TEST(InvalidPoint, MarkerAndZeroPoints)
{
    // The marker must be recognised with either sign and also for a larger magnitude.
    double x = 99999, y = -99999, z = 1e6;
    EXPECT_TRUE(IsInvalidPoint(x, y, z));
    double zero = 0.0, big = 99999.0;
    EXPECT_TRUE(IsInvalidPoint(zero, zero, zero));
    // One marker coordinate alone does not make a point invalid; the origin as a whole does.
    EXPECT_FALSE(IsInvalidPoint(big, zero, zero));
    EXPECT_TRUE(IsInvalidVector(Vector(1, 2, 3, 0)));
    EXPECT_FALSE(IsInvalidVector(Vector(1, 2, 3, 1)));
    Vector v(1, 2, 3, 0.5);
    SetVectorInvalid(v);
    // Only x, y, z are overwritten; w keeps its 0.5.
    ExpectVector(v, 99999, 99999, 99999, 0.5);
}

}  // namespace
