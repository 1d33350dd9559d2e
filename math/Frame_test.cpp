/*
 * Checks the frame operations of the math library with GoogleTest: hand-over, composition,
 * inversion, mapping of points and directions, reading from text, cylindrical poses and repair of
 * rotations. The quarter turn of QuarterTurnAboutZ is the input of many cases, because its
 * rotation elements are 0, 1 and -1 and results can be worked out by hand. ExpectColumn and
 * IsProperRotation hold the assertions that several cases share. Other cases pass frames of
 * another shape, indices out of range or not-a-number elements, and fix that the answer is then
 * empty, false or not-a-number, or that the target keeps its elements.
 */
#include "math/Frame.h"

#include <cmath>
#include <numbers>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "math/RandomNumbers.h"
#include "math/RotationRepresentation.h"
#include "math/testsupport/AllocationCounter.h"
#include "math/testsupport/Angles.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

// The quarter turn about z with t = (1, 2, 3), written out by hand.
Frame QuarterTurnAboutZ()
{
    return Frame(MatrixFromRows(4, 4, {0, -1, 0, 1,  //
                                       1, 0, 0, 2,   //
                                       0, 0, 1, 3,   //
                                       0, 0, 0, 1}));
}

// The weight w is compared within 4 units in the last place, so an expected 0 does not admit a
// rounding residue such as 1e-17. The coordinates may be off by 1e-15.
void ExpectColumn(const FltMatrix& m, int column, double x, double y, double z, double w)
{
    SCOPED_TRACE(column);
    EXPECT_NEAR(m(0, column), x, 1e-15);
    EXPECT_NEAR(m(1, column), y, 1e-15);
    EXPECT_NEAR(m(2, column), z, 1e-15);
    EXPECT_DOUBLE_EQ(m(3, column), w);
}

// Orthonormal columns give R^T R = I, but a reflection such as diag(1, 1, -1) passes that check
// too; its determinant of -1 is what rules it out.
bool IsProperRotation(const FltMatrix& m, double tolerance)
{
    // The bounds are inclusive, so this is the 3 x 3 rotation block, and a 4 x 4 frame and a bare
    // 3 x 3 rotation can both be passed.
    const FltMatrix r = m.GetSubMatrix(0, 2, 0, 2);
    const FltMatrix product = Transpose(r).Product(r);
    return product.IsEqual(Identity(3, 3), tolerance) && std::fabs(Determinant3x3(r) - 1.0) < tolerance;
}

TEST(Frame, HandOverLeavesTheIdentityBehind)
{
    Frame source = QuarterTurnAboutZ();
    // Building a ReturnFrame takes the elements out of its source and puts the identity there, so
    // the source stays a usable 4 x 4 frame. A plain move of a Frame leaves no rows behind
    // instead, see FramesWithoutAFourByFourBlockMapNothing.
    ReturnFrame temporary(source);
    EXPECT_TRUE(source == Frame(Identity(4, 4)));
    const Frame received(std::move(temporary));
    EXPECT_TRUE(received == QuarterTurnAboutZ());
}

// What every probe and every cycle does with frames, in the object's own room: no frame
// operation and no transform of a single vector asks the heap for anything.
TEST(Frame, OperationsAllocateNothing)
{
    const Frame a = QuarterTurnAboutZ();
    const Frame b = FrameFromRollPitchYaw(0.1, 0.2, 0.3);
    VectorArray point(1, 1.0);
    point(0, 0) = 2.0;
    // Counting starts here, after the inputs are built, so that only the operations below are
    // measured.
    AllocationCounter counter;
    Frame identity;
    Frame copy(a);
    copy = b;
    Frame moved(std::move(copy));
    // Assigning to a frame that was moved from gives it its elements back, and this must not touch
    // the heap either.
    copy = std::move(moved);
    Frame composed = a.Compose(b);
    composed = a.ComposeInverse(b);
    composed = a.InverseCompose(b);
    Frame inverse = Inverse(a);
    inverse *= b;
    inverse.Invert();
    VectorArray movedPoint = a.Transform(point);
    movedPoint = a.TransformInverse(movedPoint);
    // The count is read before the value checks, whose temporaries and messages are not part of
    // the measurement.
    EXPECT_EQ(counter.GetCount(), 0u);
    // The point (2, 0, 0) goes to (1, 4, 3) and comes back, which shows that the counted calls did
    // real work.
    ExpectColumn(movedPoint, 0, 2, 0, 0, 1);
    EXPECT_TRUE(composed.IsEqual(Inverse(a).Compose(b), 1e-15));
}

// A composition has the bits of the general product of the two matrices, which sums from 0.0,
// whatever the frames hold: a right frame with the bottom row (0, 0, 0, 1) (either zero's
// sign) as every frame that maps points has, or any other. Signed zeros, infinities and
// elements that are not numbers tell the summations apart. The general product comes from a
// 4 x 5 right operand, whose first four columns are the frame.
TEST(Frame, ComposesWithTheBitsOfTheGeneralProduct)
{
    const double values[] = {-0.0, 0.0, -1.0, 1.0, 2.5, -3.0e-310, 1.0e308, INFINITY, NAN};
    // A fixed seed makes the sequence repeatable, so a failing trial number can be run again with
    // the same matrices.
    SeedRandomInteger(11);
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        // Every other trial without not-a-number elements, so that the bits can be compared.
        const int choices = trial % 2 == 1 ? 8 : 9;
        Frame a;
        FltMatrix wide(4, 5);
        for (int k = 0; k < 16; ++k) a.GetElements()[k] = values[RandomInteger() % choices];
        for (int k = 0; k < 20; ++k) wide.GetElements()[k] = values[RandomInteger() % choices];
        // Two trials in three get the bottom row of a point-mapping frame, with each zero drawn
        // from the first two values, -0.0 and 0.0. The remaining third keeps a random bottom row,
        // so a shortcut that takes (0, 0, 0, 1) for granted would show up.
        if (trial % 3 != 0) {
            for (int j = 0; j < 3; ++j) wide(3, j) = values[RandomInteger() % 2];
            wide(3, 3) = 1.0;
        }
        const Frame b(wide.GetSubMatrix(0, 3, 0, 3));
        const FltMatrix general = FltMatrix(a.Product(wide)).GetSubMatrix(0, 3, 0, 3);
        const Frame composed = a.Compose(b);
        if (trial % 2 == 1) {
            EXPECT_EQ(FltMatrix(composed), general);   // byte-identical: -0.0 is not 0.0
        } else {
            // With not-a-number operands only the places of such elements are compared, since the
            // sign and payload bits they carry may depend on the order of the operands.
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(std::isnan(composed.GetElements()[k]), std::isnan(general.GetElements()[k])) << k;
        }
    }
}

// Inverses and products with an inverse, against values worked out by hand: the quarter turn
// about z with t = (1, 2, 3), and a shift by 5 along x.
TEST(Frame, InvertsByTranspositionAndComposesWithInverses)
{
    const Frame f = QuarterTurnAboutZ();
    const Frame shift(MatrixFromRows(4, 4, {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // A corner element of 0 marks a frame that maps everything as directions. Its inverse has no
    // translation and keeps the 0; the not-a-number corner below must give the same result.
    Frame directionsOnly = f;
    directionsOnly(3, 3) = 0.0;
    // The inverse is built from the rotation block and the translation alone, so these two changes
    // must leave no trace in it.
    Frame skewedBottomRow = f;
    skewedBottomRow(3, 0) = 0.5;
    skewedBottomRow(3, 3) = 2.0;
    Frame notANumber = f;
    notANumber(3, 3) = NAN;
    // A shape that is no frame: its inverse keeps the 3 x 5 shape, while products with it come out
    // empty.
    const Frame wide(Zeros(3, 5));
    struct Case {
        const char* name;
        FltMatrix got, expected;
    };
    // The translation of the inverse is -R^T t: R^T turns (1, 2, 3) into (2, -1, 3), hence (-2, 1,
    // -3). For ComposeInverse, R (-5, 0, 0) = (0, -5, 0) is added to (1, 2, 3), giving (1, -3, 3).
    // For InverseCompose, R^T (5, 0, 0) = (0, -5, 0) is added to (-2, 1, -3), giving (-2, -4, -3).
    const Case cases[] = {
        {"Inverse", Inverse(f), MatrixFromRows(4, 4, {0, 1, 0, -2, -1, 0, 0, 1, 0, 0, 1, -3, 0, 0, 0, 1})},
        {"InverseOfDirectionsOnly", Inverse(directionsOnly),
         MatrixFromRows(4, 4, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0})},
        {"InverseOfNotANumber", Inverse(notANumber),
         MatrixFromRows(4, 4, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0})},
        {"InverseResetsTheBottomRow", Inverse(skewedBottomRow),
         MatrixFromRows(4, 4, {0, 1, 0, -2, -1, 0, 0, 1, 0, 0, 1, -3, 0, 0, 0, 1})},
        {"InverseOfAnotherShape", Inverse(wide), Zeros(3, 5)},
        {"ComposeInverse", f.ComposeInverse(shift),
         MatrixFromRows(4, 4, {0, -1, 0, 1, 1, 0, 0, -3, 0, 0, 1, 3, 0, 0, 0, 1})},
        {"InverseCompose", f.InverseCompose(shift),
         MatrixFromRows(4, 4, {0, 1, 0, -2, -1, 0, 0, -4, 0, 0, 1, -3, 0, 0, 0, 1})},
        {"ComposeInverseOfAnotherShape", f.ComposeInverse(wide), FltMatrix()},
        {"InverseComposeOfAnotherShape", wide.InverseCompose(f), FltMatrix()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.got.IsEqual(c.expected, 1e-15)) << c.got;
    }
}

// The fourth components 5 and 7 must not reach the matrix: the constructor writes the bottom row
// (0, 0, 0, 1) itself.
TEST(Frame, AxesConstructorFixesTheBottomRow)
{
    const Frame f(Vector(1, 0, 0, 5), Vector(0, 1, 0, 5), Vector(0, 0, 1, 5), Vector(1, 2, 3, 7));
    for (int j = 0; j < 3; ++j) EXPECT_EQ(f(3, j), 0.0);
    EXPECT_EQ(f(3, 3), 1.0);
    EXPECT_EQ(f(2, 3), 3.0);
}

TEST(Frame, MapsPointsAndDirectionsBothWays)
{
    const Frame f = QuarterTurnAboutZ();
    // Column 0 is the point (1, 0, 0) and column 1 the direction (1, 0, 0) with weight 0. Both
    // turn to (0, 1, 0), but only the point is shifted by (1, 2, 3), to (1, 3, 3).
    VectorArray vectors(2, 1.0);
    vectors(0, 0) = 1.0;
    vectors(0, 1) = 1.0;
    vectors(3, 1) = 0.0;
    const VectorArray moved = f.Transform(vectors);
    ExpectColumn(moved, 0, 1, 3, 3, 1);
    ExpectColumn(moved, 1, 0, 1, 0, 0);
    const VectorArray back = f.TransformInverse(moved);
    ExpectColumn(back, 0, 1, 0, 0, 1);
    ExpectColumn(back, 1, 1, 0, 0, 0);
    EXPECT_TRUE(Inverse(f).Compose(f).IsEqual(Identity(4, 4), 1e-15));
    EXPECT_TRUE(f.ComposeInverse(f).IsEqual(Identity(4, 4), 1e-15));
    Frame inverted = f;
    inverted.Invert();
    EXPECT_TRUE(inverted.IsEqual(Inverse(f), 0.0 + 1e-15));
}

TEST(Frame, FramesWithoutAFourByFourBlockMapNothing)
{
    Frame moved = QuarterTurnAboutZ();
    // The move leaves the source without rows, which makes it the operand for the checks below.
    const Frame kept(std::move(moved));
    VectorArray points(3, 1.0);
    EXPECT_EQ(moved.Transform(points).GetCount(), 0);
    EXPECT_EQ(moved.TransformInverse(points).GetCount(), 0);
    EXPECT_EQ(kept.Compose(moved).GetRows(), 0);
    Frame product = kept;
    // The two forms of the product differ here: Compose returns an empty frame, whereas *= leaves
    // its left side as it was.
    product *= moved;
    EXPECT_TRUE(product == kept);
    moved.Invert();
    EXPECT_EQ(Inverse(moved).GetRows(), 0);
    const Frame wide(Zeros(3, 5));
    EXPECT_EQ(wide.Transform(points).GetCount(), 0);
}

// A set read from a file may hold members of any shape; the rotation operations on such a
// member answer not-a-number or false and write nothing, instead of leaving its elements.
TEST(Frame, MemberOfASetReadWithAnotherShapeStaysInsideItsElements)
{
    std::istringstream text("[[1, 2]]");
    FrameSet frames;
    EXPECT_TRUE(frames.Read(text));
    ASSERT_EQ(frames.GetCount(), 1);
    Frame& f = frames.GetFrame(0);
    const FltMatrix asRead(f);
    ASSERT_EQ(asRead.GetColumns(), 2);

    // For each representation code the call reports success although the member has no rotation
    // block; the not-a-number among the parameters is the only sign of it.
    for (int code = 1; code <= 12; ++code) {
        SCOPED_TRACE(code);
        FltArray parameters;
        EXPECT_TRUE(f.GetRotationParameters(static_cast<RotationRepresentation>(code), parameters));
        bool anyNotANumber = false;
        for (int k = 0; k < parameters.GetSize(); ++k) anyNotANumber = anyNotANumber || std::isnan(parameters[k]);
        EXPECT_TRUE(anyNotANumber);
        FltArray ones(GetRotationParameterCount(code));
        ones.Fill(1.0);
        // The result is dropped on purpose, as what counts is that nothing was written. The
        // comparison with asRead at the end of the test checks that.
        static_cast<void>(f.SetRotationParameters(static_cast<RotationRepresentation>(code), ones));
    }
    FltArray q(4);
    q.Fill(0.5);
    FltArray dq;
    f.QuaternionDerivative(q, dq);
    EXPECT_TRUE(std::isnan(dq[0]));
    double x, z, angle, tilt, spin;
    EXPECT_FALSE(f.GetOffsetsAndAngle(&x, &z, &angle, 1.0, 1.0));
    EXPECT_FALSE(f.GetCylindrical(&x, &z, &angle, &tilt, &spin, 1.0, 0.1));
    EXPECT_FALSE(f.HasProperRotation(0.1));
    EXPECT_FALSE(f.IsNearIdentity(1.0, 1.0));
    EXPECT_TRUE(std::isnan(AngleAboutFrameAxis(Vector(1, 0, 0, 0), 0, Vector(0, 1, 0, 0), 0, f, 2)));

    // None of these setters may write to a member with two columns, since the elements of a 4 x 4
    // frame would not fit in it.
    f.SetRotationDerivative(q, q);
    f.SetFromOffsetsAndAngle(10.0, 5.0, 90.0);
    f.SetCylindrical(0.3, 5.0, 0.2, 100.0, 0.0);
    f.SetRandom(1.0);
    f.TranslateAlong(Vector(1, 0, 0, 0), 0, 2.0);
    EXPECT_TRUE(f == asRead);
}

TEST(Frame, DirectionOnlyFrameMapsEverythingAsDirections)
{
    Frame f = QuarterTurnAboutZ();
    f(3, 3) = 0.0;
    VectorArray point(1, 1.0);
    point(0, 0) = 1.0;
    // The point is only turned back, to (0, -1, 0), and gets weight 0. With a corner element of 1
    // the translation would be taken off first and the result would be (-2, 0, -3).
    ExpectColumn(f.TransformInverse(point), 0, 0, -1, 0, 0);
    const Frame inverse = Inverse(f);
    ExpectColumn(inverse, 3, 0, 0, 0, 0);
}

struct FrameReadCase {
    const char* name;
    const char* text;
    bool accepted;
};

// Runs the body below once for each text of the suite, so a new text needs only a new entry there.
class FrameReadTest : public testing::TestWithParam<FrameReadCase> {};

TEST_P(FrameReadTest, AcceptsOnlyRigidFrames)
{
    std::istringstream text(GetParam().text);
    Frame f;
    EXPECT_EQ(f.Read(text), GetParam().accepted);
    // The return value and the stream state must agree, so that a caller may look at either.
    EXPECT_EQ(text.fail(), !GetParam().accepted);
    // These hold for refused texts too: after a text with three columns or none at all, the frame
    // is still 4 x 4.
    ASSERT_EQ(f.GetRows(), 4);
    ASSERT_EQ(f.GetColumns(), 4);
    if (GetParam().accepted) {
        EXPECT_TRUE(IsProperRotation(f, 1e-12));
    }
}

// An x axis of length 1.05 is accepted and made orthonormal, while a bottom row off by 0.001 or a
// reflection is refused. GoogleTest wants the case names unique and made of letters and digits, as
// they become part of the test names.
INSTANTIATE_TEST_SUITE_P(
    Texts, FrameReadTest,
    testing::Values(FrameReadCase{"Identity", "[1,0,0,0; 0,1,0,0; 0,0,1,0; 0,0,0,1]", true},
                    FrameReadCase{"BottomRowOff", "[1,0,0,0; 0,1,0,0; 0,0,1,0; 0,0,0.001,1]", false},
                    FrameReadCase{"Reflection", "[1,0,0,0; 0,1,0,0; 0,0,-1,0; 0,0,0,1]", false},
                    FrameReadCase{"SlightlyScaledIsRepaired", "[1.05,0,0,4; 0,1,0,5; 0,0,1,6; 0,0,0,1]", true},
                    FrameReadCase{"ThreeColumns", "[1,0,0; 0,1,0; 0,0,1; 0,0,0]", false},
                    FrameReadCase{"OneRow", "[1, 2]", false},
                    FrameReadCase{"WeightNeitherPointNorDirection", "[1; 2; 3; 0.5]", false},
                    FrameReadCase{"Empty", "[]", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Frame, CylindricalPoseRoundTrips)
{
    // The two poses have tilts of 0.2 and 0.05, on either side of the 0.1 passed last to
    // GetCylindrical, so that both ways of reading a pose are run.
    Frame f;
    f.SetCylindrical(0.3, 5.0, 0.2, 100.0, 0.0);
    EXPECT_TRUE(IsProperRotation(f, 1e-14));
    double phi, z, tilt, radius, spin;
    EXPECT_TRUE(f.GetCylindrical(&phi, &z, &tilt, &radius, &spin, 1e-6, 0.1));
    EXPECT_NEAR(phi, 0.3, 1e-12);
    EXPECT_NEAR(z, 5.0, 1e-12);
    EXPECT_NEAR(tilt, 0.2, 1e-12);
    // The wider tolerance goes with the size of the value: 1e-10 at radius 100 is the same
    // relative error as 1e-12 at 1.
    EXPECT_NEAR(radius, 100.0, 1e-10);
    EXPECT_NEAR(spin, 0.0, 1e-12);
    // A nearly vertical z axis is read through its crossing with the plane z = 0.
    f.SetCylindrical(0.5, 0.0, 0.05, 10.0, 0.02);
    EXPECT_TRUE(f.GetCylindrical(&phi, &z, &tilt, &radius, &spin, 1e-6, 0.1));
    EXPECT_NEAR(phi, 0.5, 1e-12);
    EXPECT_EQ(z, 0.0);
    EXPECT_NEAR(tilt, 0.05, 1e-12);
    EXPECT_NEAR(radius, 10.0, 1e-12);
    EXPECT_NEAR(spin, 0.02, 1e-12);
    // The rotation is that of the zxy angles (phi, tilt, spin).
    EXPECT_TRUE(FrameFromCylindrical(0.3, 5, 0.2, 100, 0.7).GetRotation().IsEqual(
        FrameFromZxyEuler(0.3, 0.2, 0.7).GetRotation(), 1e-15));
}

TEST(Frame, AngleAboutFrameAxisIsSignedAndRefusesBadIndices)
{
    // The columns are the unit vectors x, y and z. About z the angle from x to y is a quarter
    // turn, and swapping the two turns its sign.
    VectorArray v(3, 0.0);
    v(0, 0) = 1.0;
    v(1, 1) = 1.0;
    v(2, 2) = 1.0;
    const Frame identity;
    EXPECT_DOUBLE_EQ(AngleAboutFrameAxis(v, 0, v, 1, identity, 2), kPi / 2);
    EXPECT_DOUBLE_EQ(AngleAboutFrameAxis(v, 1, v, 0, identity, 2), -kPi / 2);
    // The z vector lies along the axis and has no part perpendicular to it, so no angle is defined
    // and the answer is 0.
    EXPECT_DOUBLE_EQ(AngleAboutFrameAxis(v, 2, v, 0, identity, 2), 0.0);
    EXPECT_TRUE(std::isnan(AngleAboutFrameAxis(v, 3, v, 0, identity, 2)));
    EXPECT_TRUE(std::isnan(AngleAboutFrameAxis(v, 0, v, 1, identity, 3)));
    EXPECT_TRUE(std::isnan(OriginDisplacementAlong(identity, identity, v, -1)));
}

TEST(Frame, RotatesAboutAPivotFrameAxis)
{
    Frame pivot;
    pivot(0, 3) = 1.0;
    Frame f;
    // A half turn about the vertical line through (1, 0, 0) carries the origin to (2, 0, 0), the
    // translation expected below.
    f.RotateAboutFrameAxis(pivot, pivot, 2, kPi);
    const Frame expected(MatrixFromRows(4, 4, {-1, 0, 0, 2, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_TRUE(f.IsEqual(expected, 1e-15));
    const Frame before = f;
    // Axis indices run from 0 to 2; with 5 the frame must stay exactly as it was.
    f.RotateAboutFrameAxis(pivot, pivot, 5, kPi);
    EXPECT_TRUE(f == before);
}

TEST(Frame, TranslatesAlongAChosenDirection)
{
    VectorArray directions(2, 0.0);
    directions(1, 1) = 1.0;
    Frame f;
    f.TranslateAlong(directions, 1, 2.5);
    EXPECT_EQ(f(1, 3), 2.5);
    Frame moved;
    moved(1, 3) = 4.0;
    // The displacement counts from the first frame to the second, here 4.0 - 2.5 along y.
    EXPECT_DOUBLE_EQ(OriginDisplacementAlong(f, moved, directions, 1), 1.5);
}

TEST(Frame, OrthonormalizeFindsTheNearestRotation)
{
    // Noise on a rotation: the nearest rotation R is the one for which R^T A is symmetric
    // (the polar factor), which this checks without a second decomposition.
    FltMatrix a = FrameFromRollPitchYaw(0.3, -0.4, 1.1).GetRotation();
    a(0, 1) += 0.01;
    a(2, 0) -= 0.02;
    a(1, 1) *= 1.03;
    FltMatrix r(a);
    ASSERT_TRUE(OrthonormalizeRotation(r));
    // Both checks are needed, because a matrix of zeros would also make the product below
    // symmetric.
    EXPECT_TRUE(IsProperRotation(r, 1e-14));
    const FltMatrix p = Transpose(r).Product(a);
    EXPECT_TRUE(p.IsEqual(Transpose(p), 1e-14));

    FltMatrix reflection = Identity(4, 4);
    reflection(2, 2) = -1.0;
    const FltMatrix kept(reflection);
    // A reflection has no rotation near it that could count as a repair, so the call refuses and
    // must not leave a half-changed matrix.
    EXPECT_FALSE(OrthonormalizeRotation(reflection));
    EXPECT_TRUE(reflection == kept);

    // Only a z axis: completed to some right-handed frame around it.
    FltMatrix axisOnly = Zeros(4, 4);
    axisOnly(2, 2) = 1.0;
    ASSERT_TRUE(OrthonormalizeRotation(axisOnly));
    EXPECT_TRUE(IsProperRotation(axisOnly, 1e-14));
    EXPECT_NEAR(axisOnly(2, 2), 1.0, 1e-15);
}

TEST(Frame, IsFrameNeedsAnExactBottomRowAndAProperBlock)
{
    Frame f;
    EXPECT_TRUE(f.IsFrame());
    f(3, 3) = 0.999;
    EXPECT_FALSE(f.IsFrame());
    Frame mirrored;
    mirrored(0, 0) = -1.0;
    EXPECT_FALSE(mirrored.IsFrame());
    // Scaling by 1.03 makes the squared column lengths 1.0609 and the determinant about 1.093.
    // That is still within the tolerance for the block, whereas the corner element above may not
    // even be 0.999.
    Frame scaled = FrameFromRollPitchYaw(0.1, 0.2, 0.3);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) scaled(i, j) *= 1.03;
    }
    EXPECT_TRUE(scaled.IsFrame());
}

TEST(Frame, NearIdentityLooksAtTranslationAndUpperElements)
{
    Frame f = FrameFromRollPitchYaw(0.0, 0.0, 0.002);
    f(2, 3) = 0.05;
    EXPECT_TRUE(f.IsNearIdentity(0.1, 0.01));
    // The limit itself is outside: a shift of exactly 0.05 fails a limit of 0.05.
    EXPECT_FALSE(f.IsNearIdentity(0.05, 0.01));
    // The turn of 0.002 leaves an element of about 0.002 above the diagonal, more than the 0.001
    // allowed.
    EXPECT_FALSE(f.IsNearIdentity(0.1, 0.001));
}

}  // namespace
