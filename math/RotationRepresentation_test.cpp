/*
 * Checks the rotation names and the continuity routines. The first tests compare single results
 * with values worked out by hand. The last one runs the routine of each listed convention on
 * shifted angles and compares the rotation matrices before and after, using the frame setter that
 * belongs to that convention.
 */
#include "math/RotationRepresentation.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "math/Frame.h"
#include "math/RandomNumbers.h"
#include "math/testsupport/Angles.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

// Compares matrices because different angle triples can describe the same rotation.
bool SameRotationMatrix(const Frame& a, const Frame& b, double tolerance)
{
    return a.GetRotation().IsEqual(b.GetRotation(), tolerance);
}

// Sets the frame's rotation from the given three angles with each family's own setter.
using AngleSetter = void (Frame::*)(double, double, double);

TEST(RotationRepresentation, NamesAndParameterNames)
{
    EXPECT_STREQ(GetRotationRepresentationName(3), "roll-pitch-yaw");
    EXPECT_STREQ(GetRotationRepresentationName(12), "steer-camber-spin");
    EXPECT_STREQ(GetRotationRepresentationName(13), "none");
    EXPECT_STREQ(GetRotationRepresentationName(-1), "none");
    EXPECT_EQ(RotationRepresentationFromName("zyz-euler"), 4);
    EXPECT_EQ(RotationRepresentationFromName("none"), 0);
    EXPECT_EQ(RotationRepresentationFromName("Quaternion"), 0);
    EXPECT_EQ(RotationRepresentationFromName(nullptr), 0);
    // Going from code to name and back must return the same code, which also shows that no two
    // names are equal.
    for (int code = 0; code <= 12; ++code) {
        EXPECT_EQ(RotationRepresentationFromName(GetRotationRepresentationName(code)), code);
    }
    // Codes 9 and 10 share their nine names in different orders; the second name tells them apart,
    // r21 down the column and r12 along the row.
    const char* const* matrix = GetRotationParameterNames(9);
    EXPECT_STREQ(matrix[0], "r11");
    EXPECT_STREQ(matrix[1], "r21");
    EXPECT_STREQ(matrix[8], "r33");
    EXPECT_STREQ(GetRotationParameterNames(10)[1], "r12");
    EXPECT_STREQ(GetRotationParameterNames(4)[2], "Zdot");
    EXPECT_STREQ(GetRotationParameterNames(12)[2], "spin");
    // Codes without parameters still give a readable pointer, the start of the list.
    EXPECT_STREQ(GetRotationParameterNames(0)[0], "q1");
    EXPECT_STREQ(GetRotationParameterNames(13)[0], "q1");
}

TEST(RotationRepresentation, NearestEquivalentAngles)
{
    double angle = 7.0;
    MakeAngleClose(0.0, &angle, 2 * kPi);
    EXPECT_DOUBLE_EQ(angle, 7.0 - 2 * kPi);

    // a1 is exactly pi from its reference, so the flip applies. The whole turns remain, as this
    // routine does not wrap.
    double a1 = kPi, a2 = 0.5, a3 = kPi;
    FlipEulerAnglesIfCloser(0.0, &a1, &a2, &a3);
    EXPECT_DOUBLE_EQ(a1, 2 * kPi);
    EXPECT_DOUBLE_EQ(a2, kPi - 0.5);
    EXPECT_DOUBLE_EQ(a3, 2 * kPi);

    // Two half turns away is an even count, so there is no flip here and only the wrapping changes
    // a1 and a3.
    a1 = 2 * kPi, a2 = 0.2, a3 = -2 * kPi;
    MakeEulerAnglesClose(0.0, 0.2, 0.0, &a1, &a2, &a3);
    EXPECT_NEAR(a1, 0.0, 1e-15);
    EXPECT_NEAR(a2, 0.2, 1e-15);
    EXPECT_NEAR(a3, 0.0, 1e-15);

    // Gimbal lock: a1 + a3 must stay 1.2 while a1 - a3 moves from 0.6 to the reference's 0.4.
    a1 = 0.9, a2 = -kPi / 2, a3 = 0.3;
    MakeEulerAnglesClose(0.5, -kPi / 2, 0.1, &a1, &a2, &a3);
    EXPECT_NEAR(a1, 0.8, 1e-15);
    EXPECT_DOUBLE_EQ(a2, -kPi / 2);
    EXPECT_NEAR(a3, 0.4, 1e-15);

    // The dot product is -0.9, so the sign of q must change.
    FltArray q = ArrayOf({0, 0, -1, 0});
    AlignQuaternionSign(ArrayOf({0, 0.1, 0.9, 0.1}), q);
    EXPECT_TRUE(q.IsEqual(ArrayOf({0, 0, 1, 0}), 1e-15));

    Vector v(0, 0, 0.5, 0);
    MakeRotationVectorClose(Vector(0, 0, 6.5, 0), v);
    EXPECT_NEAR(v[2], 0.5 + 2 * kPi, 1e-15);
    // Without a direction the vector must stay zero, although the reference is more than a turn
    // away.
    Vector zero(0, 0, 0, 0);
    MakeRotationVectorClose(Vector(0, 0, 6.5, 0), zero);
    EXPECT_EQ(zero[2], 0.0);
}

TEST(RotationRepresentation, ContinuityOfProperEulerAngles)
{
    // The flip gives (2 pi, 0.5, 2 pi) and the wrap then takes away both full turns.
    double a1 = kPi, a2 = -0.5, a3 = kPi;
    MakeAnglesContinuousProperEuler(0.0, 0.5, 0.0, a1, a2, a3);
    EXPECT_NEAR(a1, 0.0, 1e-15);
    EXPECT_NEAR(a2, 0.5, 1e-15);
    EXPECT_NEAR(a3, 0.0, 1e-15);

    // 2 pi + 0.1 is nearest to two half turns, so the middle angle keeps its sign; 0.2 is also too
    // far from 0 to count as gimbal lock.
    a1 = 2 * kPi + 0.1, a2 = 0.2, a3 = 0.0;
    MakeAnglesContinuousProperEuler(0.0, 0.0, 0.0, a1, a2, a3);
    EXPECT_NEAR(a1, 0.1, 1e-15);
    EXPECT_NEAR(a2, 0.2, 1e-15);
    EXPECT_NEAR(a3, 0.0, 1e-15);
}

// Each continuity routine keeps the rotation its convention describes, whatever it changes.
TEST(RotationRepresentation, ContinuityKeepsTheRotation)
{
    using Continuity = void (*)(double, double, double, double&, double&, double&);
    // Pairs a routine with the setter of the same convention; with another setter the matrices
    // could differ although the routine is right.
    struct Case {
        const char* name;
        Continuity adjust;
        AngleSetter set;
    };
    const Case cases[] = {
        {"ProperEulerZyz", &MakeAnglesContinuousProperEuler, &Frame::SetZyzEuler},
        {"TaitBryanZxy", &MakeAnglesContinuousTaitBryan, &Frame::SetZxyEuler},
        {"MirroredRollPitchYaw", &MakeAnglesContinuousTaitBryanMirrored, &Frame::SetAbcKrc},
        {"ReversedAlphaBetaGamma", &MakeAnglesContinuousReversed, &Frame::SetAlphaBetaGamma},
        {"ReversedNegatedYzx", &MakeAnglesContinuousReversedNegated, &Frame::SetYzxEuler},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole turns in both directions leave the start rotation the same but make the wrap do
        // more work.
        for (double shift : {0.0, 2 * kPi, -4 * kPi}) {
            // The added pi puts both outer angles about an odd number of half turns from their
            // references, so the flip happens in every case, whichever end a convention starts
            // from.
            double a1 = 0.4 + kPi + shift, a2 = 0.3, a3 = -1.0 + kPi;
            Frame before;
            (before.*c.set)(a1, a2, a3);
            c.adjust(0.35, 0.25, -0.9, a1, a2, a3);
            Frame after;
            (after.*c.set)(a1, a2, a3);
            // The tolerance leaves room for rounding in the sines and cosines of the shifted
            // angles.
            EXPECT_TRUE(SameRotationMatrix(before, after, 1e-13));
            // A matrix comparison alone would also accept a routine that changes nothing; this
            // bound shows that a1 really came close, to about 0.4.
            EXPECT_LT(std::fabs(a1 - 0.35), kPi / 2);
        }
    }
}

}  // namespace
