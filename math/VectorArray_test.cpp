/*
 * Pins the conventions that other code relies on when it uses vector arrays: whose w a result
 * keeps, what empty, zero-length and out-of-range input gives, and which texts are accepted.
 * ArrayOfVectors builds arrays from literal vectors and ExpectVectorEqual compares all four
 * components. The reading rules are checked through a table of texts, followed by tests of what a
 * failed read leaves behind and how sets of arrays are read.
 */
#include "math/VectorArray.h"

#include <cmath>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "math/InvalidPoint.h"
#include "math/Vector.h"
#include "math/testsupport/Angles.h"

namespace {

VectorArray ArrayOfVectors(std::initializer_list<Vector> vectors)
{
    VectorArray array(static_cast<int>(vectors.size()), 1.0);
    int k = 0;
    // SetVector copies all four rows, so the w = 1 given at construction is replaced by the w of
    // each vector.
    for (const Vector& v : vectors) array.SetVector(k++, v);
    return array;
}

// Allows only a few units in the last place, so the inputs are chosen to give nearly exact
// results. Values with real rounding use EXPECT_NEAR instead.
void ExpectVectorEqual(const Vector& v, double x, double y, double z, double w)
{
    EXPECT_DOUBLE_EQ(v[0], x);
    EXPECT_DOUBLE_EQ(v[1], y);
    EXPECT_DOUBLE_EQ(v[2], z);
    EXPECT_DOUBLE_EQ(v[3], w);
}

TEST(VectorArray, EmptyArraysHaveNoRowsOrVectors)
{
    const VectorArray none(0, 1.0);
    const VectorArray defaulted;
    // A zero count collapses the whole shape, so the array has 0 rows and not 4.
    EXPECT_EQ(none.GetRows(), 0);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(defaulted.GetCount(), 0);
    ExpectVectorEqual(Mean(none), 0, 0, 0, 1);
}

TEST(VectorArray, ResultsKeepTheLeftOperandsW)
{
    const Vector a(1, 2, 3, 1), b(4, 6, 8, 1);
    // The difference of two points is still tagged as a point; only the cross product below
    // switches to w = 0.
    ExpectVectorEqual(a.Difference(b), -3, -4, -5, 1);
    ExpectVectorEqual(CrossProduct(Vector(1, 0, 0, 1), Vector(0, 1, 0, 1)), 0, 0, 1, 0);
    const VectorArray directions = ArrayOfVectors({Vector(2, 0, 0, 0), Vector(0, 4, 0, 1)});
    // The vectors have w = 0 and w = 1. The mean takes the 0 of the first, not 0.5.
    ExpectVectorEqual(Mean(directions), 1, 2, 0, 0);
    // The right operand carries the opposite w in both columns, so a result that took w from the
    // wrong side would show.
    const VectorArray sum = directions.Sum(ArrayOfVectors({Vector(1, 1, 1, 1), Vector(1, 1, 1, 0)}));
    ExpectVectorEqual(Vector(sum, 0), 3, 1, 1, 0);
    ExpectVectorEqual(Vector(sum, 1), 1, 5, 1, 1);
    ExpectVectorEqual(Vector(Quotient(directions, 2.0), 1), 0, 2, 0, 1);
}

TEST(VectorArray, NormalizeSkipsZeroVectorsAndReportsThem)
{
    Vector zero(0, 0, 0, 1);
    EXPECT_FALSE(zero.Normalize());
    ExpectVectorEqual(zero, 0, 0, 0, 1);
    // The zero vector sits in the middle: vector 2 comes out normalised only if the loop goes on
    // after a failure. (3, 0, 4) has length 5 and gives (0.6, 0, 0.8).
    VectorArray mixed = ArrayOfVectors({Vector(3, 0, 4, 1), Vector(0, 0, 0, 0), Vector(0, -2, 0, 0)});
    EXPECT_FALSE(mixed.Normalize());
    ExpectVectorEqual(Vector(mixed, 0), 0.6, 0, 0.8, 1);
    ExpectVectorEqual(Vector(mixed, 2), 0, -1, 0, 0);
    VectorArray empty;
    EXPECT_TRUE(empty.Normalize());
}

TEST(VectorArray, AnglesCoverParallelOpposedAndZeroVectors)
{
    // The last pair contains a zero vector, for which the angle is defined as 0 instead of NaN.
    const VectorArray a = ArrayOfVectors({Vector(1, 0, 0, 0), Vector(1, 0, 0, 0), Vector(0, 0, 0, 0)});
    const VectorArray b = ArrayOfVectors({Vector(2, 0, 0, 0), Vector(-3, 0, 0, 0), Vector(1, 0, 0, 0)});
    const FltArray angles = Angles(a, b);
    EXPECT_DOUBLE_EQ(angles[0], 0.0);
    EXPECT_DOUBLE_EQ(angles[1], kPi);
    EXPECT_DOUBLE_EQ(angles[2], 0.0);
    EXPECT_NEAR(Angle(Vector(1, 0, 0, 0), Vector(1, 1, 0, 0)), kPi / 4, 1e-15);
}

TEST(VectorArray, SignedAnglesFollowTheAxis)
{
    const Vector x(1, 0, 0, 0), y(0, 1, 0, 0);
    EXPECT_DOUBLE_EQ(SignedAngle(Vector(0, 0, 1, 0), x, y), kPi / 2);
    EXPECT_DOUBLE_EQ(SignedAngle(Vector(0, 0, -1, 0), x, y), -kPi / 2);
    EXPECT_DOUBLE_EQ(SignedAngle(Vector(0, 0, 1, 0), x, x), 0.0);
    // Only "from" is projected onto the plane of the axis.
    EXPECT_DOUBLE_EQ(SignedAngle(Vector(0, 0, 1, 0), Vector(1, 0, 5, 0), Vector(-1, 0, 7, 0)), kPi);
    // The axis has length 2, which must not change the angle. Going from y to x about +z is a
    // negative quarter turn.
    const FltArray table = SignedAngles(ArrayOfVectors({Vector(0, 0, 2, 0)}), ArrayOfVectors({y}),
                                        ArrayOfVectors({x}));
    EXPECT_DOUBLE_EQ(table[0], -kPi / 2);
}

TEST(VectorArray, IndicesOutsideTheArrayAreRefused)
{
    VectorArray array = ArrayOfVectors({Vector(1, 2, 3, 1), Vector(4, 5, 6, 1)});
    // Index 2 equals the count, the first one outside the array.
    EXPECT_TRUE(IsInvalidVector(Vector(array, 2)));
    EXPECT_TRUE(IsInvalidVector(Vector(array, -1)));
    EXPECT_EQ(array.GetVectors(2, 5).GetCount(), 0);
    // The last index is clamped to 1, leaving just one vector.
    EXPECT_EQ(array.GetVectors(1, 9).GetCount(), 1);
    // A full copy, so the comparison below also notices a stray write to w or to another vector.
    const VectorArray before(array);
    array.CopyVector(0, 7);
    array.SetVector(-1, Vector(9, 9, 9, 9));
    EXPECT_TRUE(array == before);
}

// One text with its expected outcome. result and failbit are separate because the empty text gives
// false without a stream failure; count matters only when result is true.
struct VectorReadCase {
    const char* name;
    const char* text;
    bool result;
    bool failbit;
    int count;
};

class VectorArrayReadTest : public testing::TestWithParam<VectorReadCase> {};

TEST_P(VectorArrayReadTest, AcceptsOnlyHomogeneousColumns)
{
    const VectorReadCase& c = GetParam();
    std::istringstream text(c.text);
    VectorArray array;
    EXPECT_EQ(array.Read(text), c.result);
    EXPECT_EQ(text.fail(), c.failbit);
    if (c.result) {
        EXPECT_EQ(array.GetCount(), c.count);
    }
}

// In the 4 x 4 text the bottom row 1, 0, 1, 1 supplies the w values. Taken row by row, the first w
// would be 4 and the read would fail. The lambda turns each name into part of the test name, for
// which GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, VectorArrayReadTest,
    testing::Values(
        VectorReadCase{"EmptyIsNoFaultOfTheStream", "[]", false, false, 0},
        VectorReadCase{"FiveRowsOfFourAreFiveVectors", "[1,2,3,1; 4,5,6,1; 7,8,9,1; 1,1,1,0; 2,2,2,1]", true, false, 5},
        VectorReadCase{"FourByFourIsTakenColumnWise", "[1,2,3,4; 5,6,7,8; 1,2,3,4; 1,0,1,1]", true, false, 4},
        VectorReadCase{"ThreeRowsFail", "[1,2,3,4; 5,6,7,8; 1,1,1,1]", false, true, 0},
        VectorReadCase{"HalfWFails", "[1; 2; 3; 0.5]", false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed read keeps what it read; nothing that walks the vectors may read past it then.
TEST(VectorArray, ArrayLeftByAFailedReadHasNoVectors)
{
    std::istringstream text("[1,2,3,4; 5,6,7,8; 1,1,1,1]");
    VectorArray threeRows;
    EXPECT_FALSE(threeRows.Read(text));
    EXPECT_EQ(threeRows.GetRows(), 3);
    EXPECT_EQ(threeRows.GetCount(), 0);
    EXPECT_EQ(Norms(threeRows).GetSize(), 0);
    // With a count of 0 the addition touches nothing, so Sum returns a plain copy of its left
    // operand.
    EXPECT_TRUE(threeRows.Sum(threeRows) == threeRows);
    EXPECT_TRUE(IsInvalidVector(Vector(threeRows, 0)));
}

TEST(VectorArray, ReadsAListOfPointsOnePerRow)
{
    std::istringstream text("[1,2,3,1; 4,5,6,1; 7,8,9,1; 1,1,1,0; 2,2,2,1]");
    VectorArray array;
    ASSERT_TRUE(array.Read(text));
    // Text row 3, counted from 0, has become column 3, the only direction in the list.
    ExpectVectorEqual(Vector(array, 3), 1, 1, 1, 0);
}

TEST(VectorArraySet, TransposesPointListsAndRefusesOtherShapes)
{
    // The first element is 5 x 4 and has to be turned; the second is 4 x 1 and is already a single
    // vector.
    std::istringstream good("[[1,2,3,1; 4,5,6,1; 7,8,9,1; 1,1,1,1; 0,0,0,1];\n [1; 2; 3; 1]]");
    VectorArraySet set;
    ASSERT_TRUE(set.Read(good));
    ASSERT_EQ(set.GetCount(), 2);
    EXPECT_EQ(set.GetVectorArray(0).GetCount(), 5);
    ExpectVectorEqual(Vector(set.GetVectorArray(0), 1), 4, 5, 6, 1);

    // 3 x 3 has neither 4 rows nor 4 columns.
    std::istringstream bad("[[1,2,3; 4,5,6; 7,8,9]]");
    EXPECT_FALSE(set.Read(bad));
    EXPECT_TRUE(bad.fail());
}

TEST(VectorArray, RandomPointsAddTheirPatternToNoise)
{
    const FltArray angles = [] {
        FltArray a(3);
        a[0] = 0.0;
        a[1] = kPi / 2;
        a[2] = kPi;
        return a;
    }();
    // With sigma = 0 the noise terms vanish and the bare circle remains.
    const VectorArray circle = RandomPointsOnCircle(10.0, angles, 0.0);
    ExpectVectorEqual(Vector(circle, 0), 10, 0, 0, 1);
    // kPi is a rounded value, so points away from angle 0 are compared with a tolerance.
    EXPECT_NEAR(circle(1, 1), 10.0, 1e-12);
    EXPECT_NEAR(circle(0, 2), -10.0, 1e-12);
    const VectorArray noisy = RandomVectorArray(200, 0.0);
    EXPECT_EQ(noisy.GetCount(), 200);
    EXPECT_EQ(noisy(3, 199), 0.0);
    const FltArray lengths = Norms(noisy);
    // Asks only that not every vector is zero, which does not depend on the state of the random
    // sequence.
    EXPECT_GT(lengths.Max(), 0.0);
}

}  // namespace
