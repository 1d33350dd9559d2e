/*
 * Checks the transform by its effect on points and by a round trip through SetMatrix and
 * GetMatrix, with quaternions built by FromAxisAngle as input and as expected values.
 */
#include "viewer_control/Trafo.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr double kTrafoTolerance = 1e-9;

// A point times the row-vector matrix.
Trafo::Vector3 Apply(const Trafo::Matrix4& m, const Trafo::Vector3& p)
{
    Trafo::Vector3 r{};
    for (int c = 0; c < 3; ++c) r[c] = p[0] * m[c] + p[1] * m[4 + c] + p[2] * m[8 + c] + m[12 + c];
    return r;
}

TEST(Trafo, QuaternionOfARotationKeepsTheAxisAsWritten)
{
    // This angle falls about 3.6e-9 short of pi, so w comes out near 1.8e-9; hence the tolerance
    // of 1e-7 instead of kTrafoTolerance.
    const Trafo::Quaternion half = Trafo::FromAxisAngle(0, 0, 1, 3.14159265);
    EXPECT_NEAR(half[2], 1.0, 1e-7);
    EXPECT_NEAR(half[3], 0.0, 1e-7);
    const Trafo::Quaternion unnormalised = Trafo::FromAxisAngle(0, 0, 2, M_PI);
    EXPECT_NEAR(unnormalised[2], 2.0, kTrafoTolerance);
}

TEST(Trafo, ScalesAboutTheCentreAlongTheScaleOrientation)
{
    Trafo trafo;
    trafo.scaling = {2, 1, 1};
    trafo.scaleOrientation = Trafo::FromAxisAngle(0, 0, 1, M_PI / 2);   // scale along y
    trafo.centre = {0, 10, 0};
    // The point lies 1 above the centre along the scaled axis; doubled, that distance puts it at
    // 10 + 2 = 12.
    const Trafo::Vector3 p = Apply(trafo.GetMatrix(), {0, 11, 0});
    EXPECT_NEAR(p[0], 0, kTrafoTolerance);
    EXPECT_NEAR(p[1], 12, kTrafoTolerance);
}

TEST(Trafo, TakesARotationMatrixApartKeepingTheCentre)
{
    Trafo trafo;
    trafo.centre = {0, 500, 0};
    trafo.translation = {100, 0, 0};
    trafo.orientation = Trafo::FromAxisAngle(1, 0, 0, 0.3);
    Trafo::Matrix4 m = trafo.GetMatrix();
    // A quarter turn about z replaces the rotation, as a 6D value does.
    const double turn[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};   // row-vector form
    // Row 3 still holds the offset of the old rotation, so SetMatrix has to find a new translation
    // for the unchanged centre.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r * 4 + c] = turn[r][c];
    }
    Trafo taken = trafo;
    taken.SetMatrix(m);
    EXPECT_EQ(taken.centre, trafo.centre);
    const Trafo::Quaternion expected = Trafo::FromAxisAngle(0, 0, 1, M_PI / 2);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(taken.orientation[i], expected[i], kTrafoTolerance) << i;
    // Equal matrices show that the new translation makes up for the changed centre offset.
    const Trafo::Matrix4 again = taken.GetMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(again[i], m[i], kTrafoTolerance) << i;
}

}  // namespace
