/*
 * Looks up the names and parameters of the rotation codes in constant tables, and moves angles,
 * quaternions and rotation vectors to the equivalent value nearest a reference. The angle triples
 * go through three steps in a fixed order: flip to the other solution if that is closer, share out
 * the free angle at gimbal lock, then remove whole turns. The conventions differ in the rule for
 * the middle angle and in where the lock lies, and the reversed ones reorder or negate their
 * arguments and reuse the mirrored routine.
 */
#include "math/RotationRepresentation.h"

#include <cmath>
#include <cstring>

#include "math/FltMatrix.h"
#include "math/Vector.h"
#include "math/internal/GeometryKernels.h"

using geometry::kPi;

namespace {

constexpr int kLastCode = 12;

// Indexed by code, so the order must follow the enum values.
constexpr const char* kNames[kLastCode + 1] = {
    "none",         "quaternion", "screw",     "roll-pitch-yaw",    "zyz-euler",
    "zxy-euler",    "abc-rcm",    "abc-krc",   "alpha-beta-gamma",  "matrix-columnwise",
    "matrix-rowwise", "yzx-euler", "steer-camber-spin"};

// The parameter names of codes 1 to 12, one after the other.
constexpr const char* kParameterNames[] = {
    "q1", "q2", "q3", "q4",                                        // quaternion
    "rx", "ry", "rz",                                              // screw
    "roll", "pitch", "yaw",                                        // roll-pitch-yaw
    "Z", "Y", "Zdot",                                              // zyz-euler
    "Z", "X", "Y",                                                 // zxy-euler
    "A", "B", "C",                                                 // abc-rcm
    "A", "B", "C",                                                 // abc-krc
    "alpha", "beta", "gamma",                                      // alpha-beta-gamma
    "r11", "r21", "r31", "r12", "r22", "r32", "r13", "r23", "r33",  // matrix-columnwise
    "r11", "r12", "r13", "r21", "r22", "r23", "r31", "r32", "r33",  // matrix-rowwise
    "Y", "Z", "X",                                                 // yzx-euler
    "steer", "camber", "spin"};                                    // steer-camber-spin

// Also the step widths into kParameterNames: each count must match the number of names listed
// there for its code, or the names of the later codes shift.
constexpr int kParameterCounts[kLastCode + 1] = {0, 4, 3, 3, 3, 3, 3, 3, 3, 9, 9, 3, 3};

bool IsCode(int code)
{
    return code >= 0 && code <= kLastCode;
}

// Parity of the integer part of x + 0.5, without converting a possibly huge x to int.
bool RoundsToOdd(double x)
{
    return std::fmod(std::floor(x + 0.5), 2.0) == 1.0;
}

// The flip step shared by both angle families; flipMiddle supplies the family's rule for the
// middle angle. It adds pi and leaves whole turns in place, so a1 = pi against reference 0 becomes
// 2 pi until WrapAll brings it to 0.
void FlipStep(double r1, double& a1, double& a2, double& a3, double (*flipMiddle)(double))
{
    if (!RoundsToOdd(std::fabs(r1 - a1) / kPi)) return;
    a1 += kPi;
    a2 = flipMiddle(a2);
    a3 += kPi;
}

double FlipTaitBryan(double a2)
{
    return kPi - a2;
}

double FlipProper(double a2)
{
    return -a2;
}

void WrapAll(double r1, double r2, double r3, double& a1, double& a2, double& a3)
{
    MakeAngleClose(r1, &a1, 2.0 * kPi);
    MakeAngleClose(r2, &a2, 2.0 * kPi);
    MakeAngleClose(r3, &a3, 2.0 * kPi);
}

}  // namespace

const char* GetRotationRepresentationName(int code)
{
    return IsCode(code) ? kNames[code] : kNames[0];
}

int RotationRepresentationFromName(const char* name)
{
    if (name == nullptr) return 0;
    // The loop ends before code 0 because "none" and an unknown name give the same result.
    for (int code = kLastCode; code >= 1; --code) {
        if (std::strcmp(name, kNames[code]) == 0) return code;
    }
    return 0;
}

int GetRotationParameterCount(int code)
{
    return IsCode(code) ? kParameterCounts[code] : 0;
}

const char* const* GetRotationParameterNames(int code)
{
    if (code < 1 || code > kLastCode) return kParameterNames;
    int offset = 0;
    // For code 4 the offset is 4 + 3 + 3 = 10, the position of the first "Z".
    for (int k = 1; k < code; ++k) offset += kParameterCounts[k];
    return kParameterNames + offset;
}

// Rounds the distance to whole periods. With reference 0, angle 7 and period 2 pi, floor(-1.11 +
// 0.5) is -1, so the angle becomes 7 - 2 pi, about 0.717.
void MakeAngleClose(double reference, double* angle, double period)
{
    *angle += std::floor((reference - *angle) / period + 0.5) * period;
}

void AlignQuaternionSign(const FltArray& reference, FltArray& q)
{
    double dot = 0.0;
    for (int i = 0; i < 4; ++i) dot += reference[i] * q[i];
    // q and -q describe the same rotation, so the sign can be chosen freely.
    if (dot < 0.0) q.MultiplyBy(-1.0);
}

void MakeRotationVectorClose(const Vector& reference, Vector& v)
{
    Vector u(v);
    // A vector that cannot be normalised has no direction to add turns along and stays as it is.
    if (!u.Normalize()) return;
    const Vector d = reference.Difference(v);
    // The distance to the reference along u, rounded to whole turns: from 0.5 to 6.5 it is 6 /
    // 6.28, which rounds to 1, and v becomes about 6.78.
    const double k = std::floor(DotProduct(d, u) / (2.0 * kPi) + 0.5);
    for (int i = 0; i < 3; ++i) v[i] += k * 2.0 * kPi * u[i];
}

void FlipEulerAnglesIfCloser(double reference1, double* a1, double* a2, double* a3)
{
    FlipStep(reference1, *a1, *a2, *a3, &FlipTaitBryan);
}

void FlipProperEulerAngles(double r1, double& a1, double& a2, double& a3)
{
    FlipStep(r1, a1, a2, a3, &FlipProper);
}

void AdjustAnglesAtGimbalLock(double lockAngle, double reference1, double reference3, double* a1,
                              double* a3)
{
    if (!(std::fmod(std::fabs(lockAngle), kPi) < 0.001)) return;
    // s is 1 at even multiples of pi and -1 at odd ones.
    const double s = std::round(std::cos(lockAngle));
    const double c = reference1 - s * reference3;
    double e = *a1 - s * *a3;
    MakeAngleClose(c, &e, 2.0 * kPi);
    // Splitting the difference equally keeps a1 + s a3. With references 0.5 and 0.1, angles 0.9
    // and 0.3 and s = 1, c is 0.4, e is 0.6 and h is -0.1, giving 0.8 and 0.4.
    const double h = (c - e) * 0.5;
    *a1 += h;
    *a3 -= s * h;
}

void MakeEulerAnglesClose(double r1, double r2, double r3, double* a1, double* a2, double* a3)
{
    FlipEulerAnglesIfCloser(r1, a1, a2, a3);
    // Reads a2 after the flip, which may have changed it. The lock angle is 0 at a2 = -pi/2 and pi
    // at a2 = pi/2.
    AdjustAnglesAtGimbalLock(*a2 + kPi / 2.0, r1, r3, a1, a3);
    WrapAll(r1, r2, r3, *a1, *a2, *a3);
}

void MakeAnglesContinuousProperEuler(double r1, double r2, double r3, double& a1, double& a2,
                                     double& a3)
{
    FlipProperEulerAngles(r1, a1, a2, a3);
    // Proper Euler triples lock where the middle angle itself is a multiple of pi.
    AdjustAnglesAtGimbalLock(a2, r1, r3, &a1, &a3);
    WrapAll(r1, r2, r3, a1, a2, a3);
}

void MakeAnglesContinuousTaitBryan(double r1, double r2, double r3, double& a1, double& a2,
                                   double& a3)
{
    FlipEulerAnglesIfCloser(r1, &a1, &a2, &a3);
    // Here a2 = pi/2 gives lock angle 0, so s has the opposite sign to the mirrored rule at the
    // same a2.
    AdjustAnglesAtGimbalLock(kPi / 2.0 - a2, r1, r3, &a1, &a3);
    WrapAll(r1, r2, r3, a1, a2, a3);
}

void MakeAnglesContinuousTaitBryanMirrored(double r1, double r2, double r3, double& a1, double& a2,
                                           double& a3)
{
    MakeEulerAnglesClose(r1, r2, r3, &a1, &a2, &a3);
}

void MakeAnglesContinuousReversed(double r1, double r2, double r3, double& a1, double& a2,
                                  double& a3)
{
    MakeAnglesContinuousTaitBryanMirrored(r3, r2, r1, a3, a2, a1);
}

void MakeAnglesContinuousReversedNegated(double r1, double r2, double r3, double& a1, double& a2,
                                         double& a3)
{
    a2 = -a2;
    // The reference's middle angle is negated as well, so that both triples are compared in the
    // same convention.
    MakeAnglesContinuousReversed(r1, -r2, r3, a1, a2, a3);
    a2 = -a2;
}
