/*
 * Checks the quaternion routines against values known in closed form: a quarter turn through
 * exponential and logarithm, arc midpoints, and the three points the quadratic curve must meet.
 * Inputs that are not a number have their own test. The last test compares results from two
 * threads with ones computed beforehand on a single thread.
 */
#include "math/ZQuaternion.h"

#include <cmath>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "math/Vector.h"
#include "math/testsupport/Angles.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

const double kHalfRoot = std::sqrt(0.5);

TEST(ZQuaternion, ExpAndLogOfAQuarterTurn)
{
    FltArray q;
    QuaternionExp(Vector(0, 0, kPi / 4, 0), q);
    EXPECT_TRUE(q.IsEqual(ArrayOf({0, 0, std::sin(kPi / 4), std::cos(kPi / 4)}), 1e-15));
    // The 7 is a marker: the logarithm writes three elements and must leave the fourth alone.
    Vector v(9, 9, 9, 7);
    QuaternionLog(q, v);
    EXPECT_NEAR(v[2], kPi / 4, 1e-15);
    EXPECT_EQ(v[3], 7.0);
    QuaternionExp(Vector(0, 0, 0, 0), q);
    EXPECT_TRUE(q == ArrayOf({0, 0, 0, 1}));
    // v still holds pi/4 in its third element, so the zeros below show that the small-angle branch
    // writes its result.
    QuaternionLog(ZQuaternion(0, 0, 0, 1), v);
    EXPECT_EQ(v[0], 0.0);
    EXPECT_EQ(v[2], 0.0);
}

// A rotation vector that is not a number must not turn into the identity, a valid rotation.
TEST(ZQuaternion, ExpOfNotANumberStaysNotANumber)
{
    const double nan = std::nan("");
    for (const Vector& v : {Vector(nan, 0, 0, 0), Vector(0, 0, nan, 0)}) {
        // Starting from the identity makes an exponential that leaves its output untouched fail
        // here.
        FltArray q = ArrayOf({0, 0, 0, 1});
        QuaternionExp(v, q);
        ASSERT_EQ(q.GetSize(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(q[i])) << i;
    }
}

TEST(ZQuaternion, SlerpFollowsTheArcWithoutSignCorrection)
{
    const ZQuaternion identity(0, 0, 0, 1);
    ZQuaternion out;
    // The dot product is 0, so theta is pi/2 and both weights are sin(pi/4) / 1, the root of 0.5.
    Slerp(identity, ZQuaternion(0, 0, 1, 0), 0.5, out);
    EXPECT_TRUE(out.IsEqual(ArrayOf({0, 0, kHalfRoot, kHalfRoot}), 1e-15));
    Slerp(identity, ZQuaternion(0, 0, -1, 0), 0.5, out);
    EXPECT_TRUE(out.IsEqual(ArrayOf({0, 0, -kHalfRoot, kHalfRoot}), 1e-15));
    const ZQuaternion q(0.1, 0.2, 0.3, std::sqrt(1 - 0.14));
    // Equal inputs have a dot product of about 1 and so take the linear weights.
    for (double t : {0.0, 0.3, 1.0}) {
        Slerp(q, q, t, out);
        EXPECT_TRUE(out.IsEqual(q, 1e-15));
    }
}

TEST(ZQuaternion, QuadraticSlerpPassesThroughItsThreeQuaternions)
{
    const ZQuaternion q0(0, 0, 0, 1);
    const ZQuaternion q1(0, 0, std::sin(0.2), std::cos(0.2));
    // q0 and q1 have the dot product cos(0.2), about 0.98, and use linear weights; q1 and q2 have
    // about 0.94 and use the sine weights.
    const ZQuaternion q2(std::sin(0.3), 0, 0, std::cos(0.3));
    ZQuaternion out;
    QuadraticSlerp(q0, q1, q2, -1.0, out);
    EXPECT_TRUE(out.IsEqual(q0, 1e-15));
    QuadraticSlerp(q0, q1, q2, 0.0, out);
    EXPECT_TRUE(out.IsEqual(q1, 1e-15));
    QuadraticSlerp(q0, q1, q2, 1.0, out);
    EXPECT_TRUE(out.IsEqual(q2, 1e-15));
}

// The two intermediate quaternions are each call's own, never shared by all callers.
TEST(ZQuaternion, QuadraticSlerpRunsOnSeveralThreadsAtOnce)
{
    const ZQuaternion q0(0, 0, 0, 1);
    const ZQuaternion q1(0, 0, std::sin(0.2), std::cos(0.2));
    const ZQuaternion q2(std::sin(0.3), 0, 0, std::cos(0.3));
    const ZQuaternion p0(0, std::sin(0.5), 0, std::cos(0.5));
    ZQuaternion expectedQ, expectedP;
    QuadraticSlerp(q0, q1, q2, 0.4, expectedQ);
    QuadraticSlerp(p0, q2, q1, -0.7, expectedP);
    // Each thread counts in its own element, read only after both joins.
    int mismatches[2] = {0, 0};
    auto run = [](const FltArray& a, const FltArray& b, const FltArray& c, double t, const FltArray& expected,
                  int& mismatch) {
        ZQuaternion out;
        for (int k = 0; k < 20000; ++k) {
            // The same inputs repeat the same arithmetic, so the comparison can be exact.
            QuadraticSlerp(a, b, c, t, out);
            if (out != expected) ++mismatch;
        }
    };
    std::thread first(run, std::cref(q0), std::cref(q1), std::cref(q2), 0.4, std::cref(expectedQ),
                      std::ref(mismatches[0]));
    std::thread second(run, std::cref(p0), std::cref(q2), std::cref(q1), -0.7, std::cref(expectedP),
                       std::ref(mismatches[1]));
    first.join();
    second.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

}  // namespace
