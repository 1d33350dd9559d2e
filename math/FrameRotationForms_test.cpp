#include "math/Frame.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "math/RandomNumbers.h"
#include "math/RotationRepresentation.h"
#include "math/Vector.h"
#include "math/testsupport/Angles.h"
#include "math/testsupport/MatrixBuilders.h"

namespace {

bool SameRotation(const Frame& a, const Frame& b, double tolerance)
{
    return a.GetRotation().IsEqual(b.GetRotation(), tolerance);
}

// Sets the frame's rotation from the given three angles with each family's own setter.
using AngleSetter = void (Frame::*)(double, double, double);

struct Family {
    const char* name;
    RotationRepresentation code;
    AngleSetter set;
    double lockedMiddle[2];   // middle angles at which the outer axes coincide
};

const Family kFamilies[] = {
    {"RollPitchYaw", kRotationRollPitchYaw, nullptr, {kPi / 2, -kPi / 2}},
    {"ZyzEuler", kRotationZyzEuler, &Frame::SetZyzEuler, {0.0, kPi}},
    {"ZxyEuler", kRotationZxyEuler, &Frame::SetZxyEuler, {kPi / 2, -kPi / 2}},
    {"AbcRcm", kRotationAbcRcm, &Frame::SetAbcRcm, {kPi / 2, -kPi / 2}},
    {"AbcKrc", kRotationAbcKrc, &Frame::SetAbcKrc, {kPi / 2, -kPi / 2}},
    {"AlphaBetaGamma", kRotationAlphaBetaGamma, &Frame::SetAlphaBetaGamma, {kPi / 2, -kPi / 2}},
    {"YzxEuler", kRotationYzxEuler, &Frame::SetYzxEuler, {kPi / 2, -kPi / 2}},
    {"SteerCamberSpin", kRotationSteerCamberSpin, &Frame::SetZxyEuler, {kPi / 2, -kPi / 2}},
};

// Rebuilds a frame's rotation from its own parameters of the given code.
Frame RoundTrip(const Frame& f, RotationRepresentation code)
{
    FltArray parameters;
    EXPECT_TRUE(f.GetRotationParameters(code, parameters));
    EXPECT_EQ(parameters.GetSize(), GetRotationParameterCount(code));
    for (int k = 0; k < parameters.GetSize(); ++k) EXPECT_FALSE(std::isnan(parameters[k]));
    Frame rebuilt;
    EXPECT_TRUE(rebuilt.SetRotationParameters(code, parameters));
    return rebuilt;
}

TEST(FrameRotationForms, IdentityGivesZerosExceptQuaternionAndMatrices)
{
    const Frame identity;
    for (int code = 1; code <= 12; ++code) {
        SCOPED_TRACE(GetRotationRepresentationName(code));
        FltArray p;
        ASSERT_TRUE(identity.GetRotationParameters(static_cast<RotationRepresentation>(code), p));
        for (int k = 0; k < p.GetSize(); ++k) {
            double expected = 0.0;
            if (code == kRotationQuaternion && k == 3) expected = 1.0;
            if ((code == kRotationMatrixColumnwise || code == kRotationMatrixRowwise) && k % 4 == 0) expected = 1.0;
            EXPECT_EQ(p[k], expected) << k;
        }
    }
}

TEST(FrameRotationForms, DispatchersRefuseUnknownCodesAndSizes)
{
    Frame f = FrameFromRollPitchYaw(0.1, 0.2, 0.3);
    const Frame before = f;
    FltArray out = ArrayOf({7, 8});
    EXPECT_FALSE(f.GetRotationParameters(static_cast<RotationRepresentation>(13), out));
    EXPECT_EQ(out.GetSize(), 2);
    EXPECT_FALSE(f.GetRotationParameters(kRotationNone, out));
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_FALSE(f.SetRotationParameters(kRotationQuaternion, ArrayOf({0, 0, 1})));
    EXPECT_FALSE(f.SetRotationParameters(kRotationNone, FltArray()));
    EXPECT_FALSE(f.SetRotationParameters(static_cast<RotationRepresentation>(13), ArrayOf({1, 2, 3})));
    EXPECT_TRUE(f == before);
}

TEST(FrameRotationForms, EveryCodeRoundTripsOnRandomFrames)
{
    SeedRandomInteger(7);
    for (int trial = 0; trial < 200; ++trial) {
        const Frame f = RandomFrame(100.0);
        for (int code = 1; code <= 12; ++code) {
            SCOPED_TRACE(GetRotationRepresentationName(code));
            EXPECT_TRUE(SameRotation(RoundTrip(f, static_cast<RotationRepresentation>(code)), f, 1e-13));
        }
    }
}

// Rotations at and next to each family's gimbal lock, built through a quaternion so that the
// element deciding the lock is rounding noise rather than an exact 0.
TEST(FrameRotationForms, LockedAnglesRebuildRotationsBuiltFromQuaternions)
{
    const double offsets[] = {0.0, 1e-17, 1e-13, 1e-11, 1e-9, 1e-6};
    const double outer[][2] = {{0.3, 1.2}, {-2.9, 2.5}, {0.0, 0.0}, {kPi, -kPi / 2}};
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        for (double middle : family.lockedMiddle) {
            for (double offset : offsets) {
                for (const auto& ends : outer) {
                    Frame exact;
                    if (family.set) {
                        (exact.*family.set)(ends[0], middle + offset, ends[1]);
                    } else {
                        exact.SetRollPitchYaw(ends[0], middle + offset, ends[1]);
                    }
                    FltArray q;
                    exact.GetQuaternion(q);
                    const Frame f = FrameFromQuaternion(q);
                    EXPECT_TRUE(SameRotation(RoundTrip(f, family.code), f, 1e-9))
                        << "middle " << middle << " offset " << offset << " ends " << ends[0] << ", " << ends[1];
                }
            }
        }
    }
}

TEST(FrameRotationForms, RollPitchYawAtLockPutsTheDifferenceIntoRoll)
{
    double roll, pitch, yaw;
    FrameFromRollPitchYaw(0.1, 0.2, 0.3).GetRollPitchYaw(roll, pitch, yaw);
    EXPECT_NEAR(roll, 0.1, 1e-15);
    EXPECT_NEAR(pitch, 0.2, 1e-15);
    EXPECT_NEAR(yaw, 0.3, 1e-15);
    FrameFromRollPitchYaw(0.4, kPi / 2, 0.1).GetRollPitchYaw(roll, pitch, yaw);
    EXPECT_NEAR(roll, 0.3, 1e-12);
    EXPECT_NEAR(pitch, kPi / 2, 1e-12);
    EXPECT_EQ(yaw, 0.0);
}

TEST(FrameRotationForms, HalfTurnAboutX)
{
    const Frame f(MatrixFromRows(4, 4, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));
    FltArray q;
    f.GetQuaternion(q);
    EXPECT_TRUE(q.IsEqual(ArrayOf({-1, 0, 0, 0}), 1e-15));
    const Vector screw = f.GetScrew();
    EXPECT_NEAR(screw[0], -kPi, 1e-15);
    EXPECT_EQ(screw[3], 0.0);
    // Rounding that pushes |(x, y, z)| of the quaternion past 1 must not give NaN.
    Frame inflated = f;
    for (int i = 0; i < 3; ++i) inflated(i, i) *= 1.0 + 4e-16;
    const Vector inflatedScrew = inflated.GetScrew();
    EXPECT_NEAR(inflatedScrew[0], -kPi, 1e-7);
}

TEST(FrameRotationForms, EulerFamiliesChooseTheDocumentedSolution)
{
    double a, b, c;
    Frame halfTurnY;
    halfTurnY.SetRollPitchYaw(0.0, kPi, 0.0);
    halfTurnY.GetZyzEuler(a, b, c);
    EXPECT_EQ(a, 0.0);
    EXPECT_NEAR(b, kPi, 1e-15);
    EXPECT_NEAR(c, 0.0, 1e-15);

    FrameFromAlphaBetaGamma(0.3, 0.2, 2.0).GetAlphaBetaGamma(a, b, c);
    EXPECT_NEAR(a, 0.3 - kPi, 1e-14);
    EXPECT_NEAR(b, kPi - 0.2, 1e-14);
    EXPECT_NEAR(c, 2.0 - kPi, 1e-14);

    const Frame quarterX(MatrixFromRows(4, 4, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    FltArray zxy, steer;
    EXPECT_TRUE(quarterX.GetRotationParameters(kRotationZxyEuler, zxy));
    EXPECT_TRUE(quarterX.GetRotationParameters(kRotationSteerCamberSpin, steer));
    EXPECT_TRUE(zxy.IsEqual(ArrayOf({0, kPi / 2, 0}), 1e-15));
    EXPECT_TRUE(zxy == steer);

    FltArray rcm, krc;
    const Frame f = FrameFromAbcRcm(0.5, 0.25, -0.75);
    EXPECT_TRUE(f.GetRotationParameters(kRotationAbcRcm, rcm));
    EXPECT_TRUE(rcm.IsEqual(ArrayOf({0.5, 0.25, -0.75}), 1e-14));
    EXPECT_TRUE(f.GetRotationParameters(kRotationAbcKrc, krc));
    EXPECT_TRUE(krc.IsEqual(ArrayOf({0.5, -0.25, -0.75}), 1e-14));
}

TEST(FrameRotationForms, QuaternionsAreNormalisedOnTheWayIn)
{
    const Frame unit = FrameFromQuaternion(ArrayOf({0.5, 0.5, 0.5, 0.5}));
    EXPECT_TRUE(SameRotation(FrameFromQuaternion(ArrayOf({1, 1, 1, 1})), unit, 1e-15));
    EXPECT_TRUE(FrameFromQuaternion(ArrayOf({0, 0, 0, 0})) == Frame());
    // (0.5, 0.5, 0.5, 0.5) turns x into y, y into z and z into x.
    EXPECT_TRUE(unit.GetRotation().IsEqual(MatrixFromRows(3, 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}), 1e-15));
}

TEST(FrameRotationForms, SettersLeaveTheOriginAlone)
{
    Frame f;
    f(0, 3) = 7.0;
    f.SetZyzEuler(0.1, 0.2, 0.3);
    EXPECT_TRUE(f.SetRotationParameters(kRotationMatrixRowwise, ArrayOf({1, 0, 0, 0, 1, 0, 0, 0, 1})));
    EXPECT_EQ(f(0, 3), 7.0);
    EXPECT_EQ(f(3, 3), 1.0);
}

// The rate of the quaternion from the rate of R, checked against a finite difference of
// quaternions of both signs: -q stands for the same rotation, and its rate is the negated one.
TEST(FrameRotationForms, QuaternionDerivativeMatchesAFiniteDifference)
{
    const double h = 1e-6;
    const FltArray rate = ArrayOf({0.3, -0.2, 0.5, 0.1});
    for (double sign : {1.0, -1.0}) {
        for (const FltArray& base : {ArrayOf({0.1, 0.2, 0.3, 0.9}), ArrayOf({0.8, 0.1, -0.3, 0.2}),
                                     ArrayOf({0.2, -0.9, 0.1, 0.3})}) {
            FltArray q(4);
            for (int i = 0; i < 4; ++i) q[i] = sign * base[i] / base.Norm();
            // Keep the rate tangent to the unit sphere so that q + h dq stays a unit quaternion.
            double along = 0.0;
            for (int i = 0; i < 4; ++i) along += q[i] * rate[i];
            FltArray dq(4);
            for (int i = 0; i < 4; ++i) dq[i] = rate[i] - along * q[i];
            FltArray qNext(4), qPrev(4);
            for (int i = 0; i < 4; ++i) {
                qNext[i] = q[i] + h * dq[i];
                qPrev[i] = q[i] - h * dq[i];
            }
            Frame dR(FrameFromQuaternion(qNext).FltMatrix::Difference(FrameFromQuaternion(qPrev)));
            dR.MultiplyBy(1.0 / (2 * h));
            const FltArray recovered = dR.QuaternionDerivative(q);
            EXPECT_TRUE(recovered.IsEqual(dq, 1e-6)) << "sign " << sign << " q " << q[0] << " " << q[3];
            const Frame analytic = RotationDerivative(q, dq);
            EXPECT_TRUE(analytic.GetRotation().IsEqual(dR.GetRotation(), 1e-6));
        }
    }
}

TEST(FrameRotationForms, OffsetsAndAngle)
{
    Frame f;
    f.SetFromOffsetsAndAngle(10.0, 5.0, 90.0);
    EXPECT_TRUE(f.IsEqual(Frame(MatrixFromRows(4, 4, {0, 1, 0, 0, -1, 0, 0, 10, 0, 0, 1, 5, 0, 0, 0, 1})), 1e-14));
    double x, z, angle;
    EXPECT_TRUE(f.GetOffsetsAndAngle(&x, &z, &angle, 1e-9, 1e-9));
    EXPECT_NEAR(x, 10.0, 1e-12);
    EXPECT_NEAR(z, 5.0, 1e-12);
    EXPECT_NEAR(angle, 90.0, 1e-12);
}

// ---- Every form against a rotation matrix worked out independently ----
// The round trips above pass when setter and getter share a wrong convention; these cases
// pin each form to a matrix built here from the elementary rotations as the set-up documents
// them (Rx rows (1, 0, 0), (0, c, -s), (0, s, c); Ry (c, 0, s), (0, 1, 0), (-s, 0, c);
// Rz (c, -s, 0), (s, c, 0), (0, 0, 1)), or written out by hand for quarter and third turns.

using Rows3 = std::array<std::array<double, 3>, 3>;

Rows3 Times(const Rows3& a, const Rows3& b)
{
    Rows3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
        }
    }
    return r;
}

Rows3 Rx(double t)
{
    return {{{1, 0, 0}, {0, std::cos(t), -std::sin(t)}, {0, std::sin(t), std::cos(t)}}};
}

Rows3 Ry(double t)
{
    return {{{std::cos(t), 0, std::sin(t)}, {0, 1, 0}, {-std::sin(t), 0, std::cos(t)}}};
}

Rows3 Rz(double t)
{
    return {{{std::cos(t), -std::sin(t), 0}, {std::sin(t), std::cos(t), 0}, {0, 0, 1}}};
}

// Three angles that are no special case of any family (middle angle away from its locks,
// outer angles inside the getters' ranges), so each getter must give them back.
constexpr double kA = 0.3, kB = 0.5, kC = -0.7;
const double kThird = 2 * kPi / 3 / std::sqrt(3.0);   // a third turn about (1, 1, 1), per axis

// The third turn about (1, 1, 1): x goes to y, y to z, z to x.
const Rows3 kCycle = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}};

struct HandCase {
    const char* name;
    RotationRepresentation code;
    std::vector<double> parameters;
    Rows3 rotation;
};

class FrameRotationFormsHandTest : public testing::TestWithParam<HandCase> {};

TEST_P(FrameRotationFormsHandTest, SetterAndGetterMatchTheWorkedMatrix)
{
    const HandCase& c = GetParam();
    FltArray parameters(static_cast<int>(c.parameters.size()));
    for (size_t k = 0; k < c.parameters.size(); ++k) parameters[static_cast<int>(k)] = c.parameters[k];

    Frame set;
    set(0, 3) = 4.0;
    ASSERT_TRUE(set.SetRotationParameters(c.code, parameters));
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(set(i, j), c.rotation[i][j], 1e-15) << i << ", " << j;
    }
    EXPECT_EQ(set(0, 3), 4.0);

    Frame given;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) given(i, j) = c.rotation[i][j];
    }
    FltArray read;
    ASSERT_TRUE(given.GetRotationParameters(c.code, read));
    ASSERT_EQ(read.GetSize(), parameters.GetSize());
    for (int k = 0; k < read.GetSize(); ++k) EXPECT_NEAR(read[k], parameters[k], 1e-14) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FrameRotationFormsHandTest,
    testing::Values(
        HandCase{"Quaternion", kRotationQuaternion, {0.5, 0.5, 0.5, 0.5}, kCycle},
        HandCase{"Screw", kRotationScrew, {kThird, kThird, kThird}, kCycle},
        HandCase{"MatrixColumnwise", kRotationMatrixColumnwise, {0, 1, 0, 0, 0, 1, 1, 0, 0}, kCycle},
        HandCase{"MatrixRowwise", kRotationMatrixRowwise, {0, 0, 1, 1, 0, 0, 0, 1, 0}, kCycle},
        // Rz(pi) Rx(pi/2): the quarter turn about x, then the half turn about z.
        HandCase{"RollPitchYawByHand", kRotationRollPitchYaw, {kPi / 2, 0, kPi}, {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}},
        // Rz(pi/2) Ry(pi/2).
        HandCase{"ZyzEulerByHand", kRotationZyzEuler, {kPi / 2, kPi / 2, 0}, {{{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}}}},
        HandCase{"RollPitchYaw", kRotationRollPitchYaw, {kA, kB, kC}, Times(Times(Rz(kC), Ry(kB)), Rx(kA))},
        HandCase{"ZyzEuler", kRotationZyzEuler, {kA, kB, kC}, Times(Times(Rz(kA), Ry(kB)), Rz(kC))},
        HandCase{"ZxyEuler", kRotationZxyEuler, {kA, kB, kC}, Times(Times(Rz(kA), Rx(kB)), Ry(kC))},
        HandCase{"SteerCamberSpin", kRotationSteerCamberSpin, {kA, kB, kC}, Times(Times(Rz(kA), Rx(kB)), Ry(kC))},
        HandCase{"AbcRcm", kRotationAbcRcm, {kA, kB, kC}, Times(Times(Rz(kA), Ry(-kB)), Rx(kC))},
        HandCase{"AbcKrc", kRotationAbcKrc, {kA, kB, kC}, Times(Times(Rz(kA), Ry(kB)), Rx(kC))},
        HandCase{"AlphaBetaGamma", kRotationAlphaBetaGamma, {kA, kB, kC}, Times(Times(Rx(kA), Ry(kB)), Rz(kC))},
        HandCase{"YzxEuler", kRotationYzxEuler, {kA, kB, kC}, Times(Times(Ry(kA), Rz(kB)), Rx(kC))}),
    [](const auto& info) { return std::string(info.param.name); });

// Twelve forms above; "none" carries no rotation.
TEST(FrameRotationForms, NoneCarriesNoRotation)
{
    Frame f;
    FltArray read = ArrayOf({1});
    EXPECT_FALSE(f.GetRotationParameters(kRotationNone, read));
    EXPECT_EQ(read.GetSize(), 0);
    EXPECT_FALSE(f.SetRotationParameters(kRotationNone, FltArray()));
}

}  // namespace
