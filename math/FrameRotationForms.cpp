// The members of Frame that turn its rotation block into each rotation representation and
// back, the derivative conversions, the constructions built on them and the factories of pure
// rotation frames. The representations themselves (codes, names, angle continuity) live in
// RotationRepresentation.cpp.
#include "math/Frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/RandomNumbers.h"
#include "math/RotationRepresentation.h"
#include "math/Vector.h"
#include "math/internal/GeometryKernels.h"

using geometry::kPi;

namespace {

bool IsRotationCode(int code)
{
    return code >= kRotationNone && code <= kRotationSteerCamberSpin;
}

// Below this the cosine of an Euler family's middle angle counts as 0: the first and third
// axes then coincide and only their combined angle is known. With a larger threshold the
// angles would rebuild R less exactly; with an exact test, a lock reached through rounding
// (a rotation built from a quaternion, say) would give two angles made of noise.
constexpr double kGimbalLockCosine = 1e-10;

// Row-major 3 x 3 rotation block for the getters and setters.
struct Rotation3 {
    double m[3][3];
};

Rotation3 Product3(const Rotation3& a, const Rotation3& b)
{
    Rotation3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    return r;
}

Rotation3 Transposed(const Rotation3& a)
{
    Rotation3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[j][i];
    }
    return r;
}

// The right-handed rotation by angle about parent axis 0 (x), 1 (y) or 2 (z).
Rotation3 AxisRotation(int axis, double angle)
{
    Rotation3 r{};
    const int i = (axis + 1) % 3;
    const int j = (i + 1) % 3;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    r.m[axis][axis] = 1.0;
    r.m[i][i] = c;
    r.m[j][j] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    return r;
}

Rotation3 AxisProduct(int first, double a, int second, double b, int third, double c)
{
    return Product3(Product3(AxisRotation(first, a), AxisRotation(second, b)), AxisRotation(third, c));
}

constexpr double kNoAngle = std::numeric_limits<double>::quiet_NaN();

// A frame without its 4 x 4 block reads as a rotation of not-a-numbers, so every getter
// answers not-a-number instead of reading past the elements; writes to it do nothing.
Rotation3 ReadRotation(const Frame& f)
{
    Rotation3 r{};
    if (!geometry::IsFrameShaped(f)) {
        for (auto& row : r.m) std::fill(row, row + 3, kNoAngle);
        return r;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.m[i][j] = f(i, j);
    }
    return r;
}

void WriteRotation(Frame& f, const Rotation3& r)
{
    if (!geometry::IsFrameShaped(f)) return;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) f(i, j) = r.m[i][j];
    }
}

// The part of R left after taking the outer rotation by angle about axis away: R_axis^T R.
Rotation3 WithoutOuter(const Rotation3& r, int axis, double angle)
{
    return Product3(Transposed(AxisRotation(axis, angle)), r);
}

// Every Euler getter first fixes one outer angle (by the family's rule, or at gimbal lock so
// that the free angle is 0) and reads the other two from what remains of R. The remainder is
// computed from the outer angle actually chosen, so the three angles rebuild R to rounding even
// where the outer angle itself is poorly determined near a lock.

// R = R_i(a) R_j(b) R_k(c) about three different axes. The middle angle locks at +-pi/2;
// there the combined outer angle goes into a, or into c for lockIntoInner (roll-pitch-yaw
// keeps yaw 0 at the lock, as stored angles do).
struct TaitBryan {
    int i, j, k;
    bool lockIntoInner;
};

constexpr TaitBryan kRollPitchYaw = {2, 1, 0, true};   // Rz(yaw) Ry(pitch) Rx(roll)
constexpr TaitBryan kZxy = {2, 0, 1, false};
constexpr TaitBryan kYzx = {1, 2, 0, false};

void SetTaitBryan(Frame& f, TaitBryan axes, double a, double b, double c)
{
    WriteRotation(f, AxisProduct(axes.i, a, axes.j, b, axes.k, c));
}

void GetTaitBryan(const Frame& f, TaitBryan axes, double& a, double& b, double& c)
{
    const int i = axes.i, j = axes.j, k = axes.k;
    const double s = (j == (i + 1) % 3) ? 1.0 : -1.0;   // +1 for a cyclic axis order
    const Rotation3 r = ReadRotation(f);
    const double cosB = std::hypot(r.m[j][k], r.m[k][k]);
    if (cosB > kGimbalLockCosine) {
        a = std::atan2(-s * r.m[j][k], r.m[k][k]);
    } else {
        a = axes.lockIntoInner ? 0.0 : std::atan2(s * r.m[k][j], r.m[j][j]);
    }
    const Rotation3 m = WithoutOuter(r, i, a);   // R_j(b) R_k(c)
    b = std::atan2(s * m.m[i][k], m.m[k][k]);
    c = std::atan2(s * m.m[j][i], m.m[j][j]);
}

}  // namespace

void Frame::SetRotationFromQuaternion(const FltArray& q)
{
    if (!geometry::IsFrameShaped(*this)) return;
    double x = q[0], y = q[1], z = q[2], w = q[3];
    double xx = x * x, yy = y * y, zz = z * z;
    const double n = w * w + zz + yy + xx;
    if (n == 0.0) {
        x = y = z = 0.0;
        w = 1.0;
        xx = yy = zz = 0.0;
    } else if (std::fabs(n - 1.0) > 1e-10) {
        const double f = std::sqrt(1.0 / n);
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        xx /= n;
        yy /= n;
        zz /= n;
    }
    Frame& r = *this;
    r(0, 0) = 1.0 - 2.0 * (zz + yy);
    r(1, 0) = 2.0 * (w * z + x * y);
    r(2, 0) = 2.0 * (x * z - w * y);
    r(0, 1) = 2.0 * (x * y - w * z);
    r(1, 1) = 1.0 - 2.0 * (zz + xx);
    r(2, 1) = 2.0 * (y * z + w * x);
    r(0, 2) = 2.0 * (w * y + x * z);
    r(1, 2) = 2.0 * (y * z - w * x);
    r(2, 2) = 1.0 - 2.0 * (yy + xx);
}

void Frame::GetQuaternion(FltArray& q) const
{
    if (q.GetSize() != 4) q.SetSize(4);
    if (!geometry::IsFrameShaped(*this)) {
        q.Fill(kNoAngle);
        return;
    }
    const Frame& r = *this;
    int d = 0;
    for (int k = 1; k < 3; ++k) {
        if (r(k, k) >= r(d, d)) d = k;
    }
    const double t = r(2, 2) + r(1, 1) + r(0, 0);
    if (t >= r(d, d)) {
        const double w = 0.5 * std::sqrt(std::fabs(t + 1.0));
        q[0] = (r(2, 1) - r(1, 2)) * 0.25 / w;
        q[1] = (r(0, 2) - r(2, 0)) * 0.25 / w;
        q[2] = (r(1, 0) - r(0, 1)) * 0.25 / w;
        q[3] = w;
        return;
    }
    const int i = d, j = (i + 1) % 3, k = (i + 2) % 3;
    const double s = std::sqrt(std::fabs(r(i, i) + 1.0 - r(j, j) - r(k, k)));
    const double qi = r(k, j) - r(j, k) <= 0.0 ? -s / 2.0 : s / 2.0;
    q[i] = qi;
    q[j] = (r(i, j) + r(j, i)) * 0.25 / qi;
    q[k] = (r(i, k) + r(k, i)) * 0.25 / qi;
    q[3] = (r(k, j) - r(j, k)) * 0.25 / qi;
}

void Frame::SetRotationFromScrew(const Vector& v)
{
    const double theta = std::sqrt(v[2] * v[2] + v[1] * v[1] + v[0] * v[0]);
    const double f = std::fabs(theta) <= 1e-5 ? 0.5 : std::sin(theta / 2.0) / theta;
    FltArray q(4);
    q[0] = f * v[0];
    q[1] = f * v[1];
    q[2] = f * v[2];
    q[3] = std::cos(theta / 2.0);
    SetRotationFromQuaternion(q);
}

void Frame::GetScrew(Vector& v) const
{
    FltArray q(4);
    GetQuaternion(q);
    const double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    // Half the angle is asin(n); with w never negative atan2(n, w) is the same angle, but
    // keeps its accuracy near a half turn, where asin loses half the digits (and rounding may
    // push n past 1).
    const double f = n > 1e-5 ? 2.0 * std::atan2(n, q[3]) / n : n * n / 3.0 + 2.0;
    v = Vector(f * q[0], f * q[1], f * q[2], 0.0);
}

Vector Frame::GetScrew() const
{
    Vector v;
    GetScrew(v);
    return v;
}

void Frame::SetRollPitchYaw(double roll, double pitch, double yaw)
{
    SetTaitBryan(*this, kRollPitchYaw, yaw, pitch, roll);
}

void Frame::GetRollPitchYaw(double& roll, double& pitch, double& yaw) const
{
    GetTaitBryan(*this, kRollPitchYaw, yaw, pitch, roll);
}

void Frame::SetZyzEuler(double a, double b, double c)
{
    WriteRotation(*this, AxisProduct(2, a, 1, b, 2, c));
}

void Frame::GetZyzEuler(double& a, double& b, double& c) const
{
    const Rotation3 r = ReadRotation(*this);
    b = std::atan2(std::hypot(r.m[2][0], r.m[2][1]), r.m[2][2]);
    const bool locked = std::fabs(b) < 1e-10 || std::fabs(std::fabs(b) - kPi) < 1e-10;
    a = locked ? 0.0 : std::atan2(r.m[1][2], r.m[0][2]);
    const Rotation3 m = WithoutOuter(r, 2, a);   // Ry(b) Rz(c)
    c = std::atan2(m.m[1][0], m.m[1][1]);
}

void Frame::SetZxyEuler(double a, double b, double c)
{
    SetTaitBryan(*this, kZxy, a, b, c);
}

void Frame::GetZxyEuler(double& a, double& b, double& c) const
{
    GetTaitBryan(*this, kZxy, a, b, c);
}

void Frame::SetYzxEuler(double a, double b, double c)
{
    SetTaitBryan(*this, kYzx, a, b, c);
}

void Frame::GetYzxEuler(double& a, double& b, double& c) const
{
    GetTaitBryan(*this, kYzx, a, b, c);
}

void Frame::SetAlphaBetaGamma(double alpha, double beta, double gamma)
{
    WriteRotation(*this, AxisProduct(0, alpha, 1, beta, 2, gamma));
}

void Frame::GetAlphaBetaGamma(double& alpha, double& beta, double& gamma) const
{
    const Rotation3 r = ReadRotation(*this);
    const double c0 = std::hypot(r.m[0][0], r.m[0][1]);
    if (c0 <= kGimbalLockCosine) {
        alpha = 0.0;
        const Rotation3& m = r;   // Ry(beta) Rz(gamma)
        beta = std::atan2(m.m[0][2], m.m[2][2]);
        gamma = std::atan2(m.m[1][0], m.m[1][1]);
        return;
    }
    // Of the two solutions, the one with gamma in [-pi/2, pi/2].
    gamma = std::atan2(-r.m[0][1], r.m[0][0]);
    if (gamma < -kPi / 2.0 || gamma > kPi / 2.0) gamma = std::atan2(r.m[0][1], -r.m[0][0]);
    const Rotation3 m = Product3(r, Transposed(AxisRotation(2, gamma)));   // Rx(alpha) Ry(beta)
    alpha = std::atan2(m.m[2][1], m.m[1][1]);
    beta = std::atan2(m.m[0][2], m.m[0][0]);
}

void Frame::SetAbcRcm(double a, double b, double c)
{
    SetRollPitchYaw(c, -b, a);
}

void Frame::GetAbcRcm(double& a, double& b, double& c) const
{
    GetRollPitchYaw(c, b, a);
    b = -b;
}

void Frame::SetAbcKrc(double a, double b, double c)
{
    SetRollPitchYaw(c, b, a);
}

void Frame::GetAbcKrc(double& a, double& b, double& c) const
{
    GetRollPitchYaw(c, b, a);
}

bool Frame::GetRotationParameters(RotationRepresentation code, FltArray& out) const
{
    if (!IsRotationCode(code)) return false;
    const int count = GetRotationParameterCount(code);
    if (out.GetSize() != count) out.SetSize(count);
    if (code == kRotationNone) return false;
    double* p = out.GetElements();
    const Rotation3 r = ReadRotation(*this);
    switch (code) {
    case kRotationQuaternion: GetQuaternion(out); break;
    case kRotationScrew: {
        const Vector v = GetScrew();
        p[0] = v[0];
        p[1] = v[1];
        p[2] = v[2];
        break;
    }
    case kRotationRollPitchYaw: GetRollPitchYaw(p[0], p[1], p[2]); break;
    case kRotationZyzEuler: GetZyzEuler(p[0], p[1], p[2]); break;
    case kRotationZxyEuler:
    case kRotationSteerCamberSpin: GetZxyEuler(p[0], p[1], p[2]); break;
    case kRotationAbcRcm: GetAbcRcm(p[0], p[1], p[2]); break;
    case kRotationAbcKrc: GetAbcKrc(p[0], p[1], p[2]); break;
    case kRotationAlphaBetaGamma: GetAlphaBetaGamma(p[0], p[1], p[2]); break;
    case kRotationMatrixColumnwise:
        for (int k = 0; k < 9; ++k) p[k] = r.m[k % 3][k / 3];
        break;
    case kRotationMatrixRowwise:
        for (int k = 0; k < 9; ++k) p[k] = r.m[k / 3][k % 3];
        break;
    case kRotationYzxEuler: GetYzxEuler(p[0], p[1], p[2]); break;
    default: break;
    }
    return true;
}

bool Frame::SetRotationParameters(RotationRepresentation code, FltArray parameters)
{
    if (!IsRotationCode(code) || code == kRotationNone) return false;
    if (parameters.GetSize() != GetRotationParameterCount(code)) return false;
    const double* p = parameters.GetElements();
    Rotation3 r{};
    switch (code) {
    case kRotationQuaternion: SetRotationFromQuaternion(parameters); break;
    case kRotationScrew: SetRotationFromScrew(Vector(p[0], p[1], p[2], 0.0)); break;
    case kRotationRollPitchYaw: SetRollPitchYaw(p[0], p[1], p[2]); break;
    case kRotationZyzEuler: SetZyzEuler(p[0], p[1], p[2]); break;
    case kRotationZxyEuler:
    case kRotationSteerCamberSpin: SetZxyEuler(p[0], p[1], p[2]); break;
    case kRotationAbcRcm: SetAbcRcm(p[0], p[1], p[2]); break;
    case kRotationAbcKrc: SetAbcKrc(p[0], p[1], p[2]); break;
    case kRotationAlphaBetaGamma: SetAlphaBetaGamma(p[0], p[1], p[2]); break;
    case kRotationMatrixColumnwise:
        for (int k = 0; k < 9; ++k) r.m[k % 3][k / 3] = p[k];
        WriteRotation(*this, r);
        break;
    case kRotationMatrixRowwise:
        for (int k = 0; k < 9; ++k) r.m[k / 3][k % 3] = p[k];
        WriteRotation(*this, r);
        break;
    case kRotationYzxEuler: SetYzxEuler(p[0], p[1], p[2]); break;
    default: break;
    }
    return true;
}

void Frame::SetRotationDerivative(const FltArray& q, const FltArray& dq)
{
    if (!geometry::IsFrameShaped(*this)) return;
    double p[4] = {q[0], q[1], q[2], q[3]};
    const double squared = p[0] * p[0] + p[1] * p[1] + p[2] * p[2] + p[3] * p[3];
    if (squared == 0.0) {
        p[0] = p[1] = p[2] = 0.0;
        p[3] = 1.0;
    } else if (std::fabs(squared - 1.0) > 1e-10) {
        const double length = std::sqrt(squared);
        for (double& e : p) e /= length;
    }
    const double r[4] = {dq[0], dq[1], dq[2], dq[3]};
    Frame& m = *this;
    m(0, 0) = 2.0 * (p[3] * r[3] + p[0] * r[0] - p[1] * r[1] - p[2] * r[2]);
    m(1, 1) = 2.0 * (p[3] * r[3] - p[0] * r[0] + p[1] * r[1] - p[2] * r[2]);
    m(2, 2) = 2.0 * (p[3] * r[3] - p[0] * r[0] - p[1] * r[1] + p[2] * r[2]);
    m(1, 0) = 2.0 * (p[3] * r[2] + r[3] * p[2] + r[1] * p[0] + r[0] * p[1]);
    m(0, 1) = 2.0 * (r[1] * p[0] + r[0] * p[1] - p[3] * r[2] - r[3] * p[2]);
    m(2, 0) = 2.0 * (r[0] * p[2] + r[2] * p[0] - r[3] * p[1] - p[3] * r[1]);
    m(0, 2) = 2.0 * (r[3] * p[1] + p[3] * r[1] + r[0] * p[2] + r[2] * p[0]);
    m(2, 1) = 2.0 * (r[1] * p[2] + r[2] * p[1] + p[0] * r[3] + p[3] * r[0]);
    m(1, 2) = 2.0 * (r[1] * p[2] + r[2] * p[1] - p[0] * r[3] - p[3] * r[0]);
    for (int i = 0; i < 4; ++i) m(i, 3) = 0.0;
}

ReturnFrame RotationDerivative(const FltArray& q, const FltArray& dq)
{
    Frame result;
    result.SetRotationDerivative(q, dq);
    return ReturnFrame(result);
}

void Frame::QuaternionDerivative(const FltArray& q, FltArray& dq) const
{
    if (dq.GetSize() != 4) dq.SetSize(4);
    if (!geometry::IsFrameShaped(*this)) {
        dq.Fill(kNoAngle);
        return;
    }
    int m = 0;
    for (int k = 1; k < 4; ++k) {
        if (std::fabs(q[k]) >= std::fabs(q[m])) m = k;
    }
    // Divide by the element itself, not its magnitude: with a negative element the rate
    // would otherwise come out for -q, with the wrong sign on every term.
    const double g = q[m];
    const Frame& d = *this;
    if (m == 3) {
        dq[3] = (d(2, 2) + d(1, 1) + d(0, 0)) * 0.125 / g;
        dq[0] = ((d(2, 1) - d(1, 2)) * 0.25 - dq[3] * q[0]) / g;
        dq[1] = ((d(0, 2) - d(2, 0)) * 0.25 - dq[3] * q[1]) / g;
        dq[2] = ((d(1, 0) - d(0, 1)) * 0.25 - dq[3] * q[2]) / g;
        return;
    }
    const int i = m, j = (i + 1) % 3, k = (i + 2) % 3;
    dq[i] = (d(i, i) - d(j, j) - d(k, k)) * 0.125 / g;
    dq[j] = ((d(i, j) + d(j, i)) * 0.25 - q[j] * dq[i]) / g;
    dq[k] = ((d(i, k) + d(k, i)) * 0.25 - q[k] * dq[i]) / g;
    dq[3] = ((d(k, j) - d(j, k)) * 0.25 - dq[i] * q[3]) / g;
}

ReturnFltArray Frame::QuaternionDerivative(const FltArray& q) const
{
    FltArray dq(4);
    QuaternionDerivative(q, dq);
    return ReturnFltArray(dq);
}

void Frame::SetFromOffsetsAndAngle(double x, double z, double angleDegrees)
{
    if (!geometry::IsFrameShaped(*this)) return;
    SetRotationFromScrew(Vector(0.0, 0.0, -angleDegrees * kPi / 180.0, 0.0));
    Frame& f = *this;
    f(0, 3) = f(1, 3) = f(2, 3) = 0.0;
    const VectorArray moved = Transform(Vector(-x, 0.0, z, 1.0));
    for (int i = 0; i < 4; ++i) f(i, 3) = moved(i, 0);
}

bool Frame::GetOffsetsAndAngle(double* x, double* z, double* angleDegrees, double tolerance1,
                               double tolerance2) const
{
    if (!geometry::IsFrameShaped(*this)) {
        *x = *z = *angleDegrees = kNoAngle;
        return false;
    }
    const Frame& f = *this;
    const double tx = f(0, 3), ty = f(1, 3);
    const double phi0 = std::fabs(tx) + std::fabs(ty) == 0.0 ? 0.0 : std::atan2(ty, tx);
    const Vector b = GetScrew();
    const double c = std::sqrt(tx * tx + ty * ty) < 10.0
                         ? b[2]
                         : phi0 + kPi * std::floor((b[2] - phi0) / kPi + 0.5);
    Frame turn;
    turn.SetRotationFromScrew(Vector(0.0, 0.0, c, 0.0));
    const Frame g = turn.InverseCompose(f);
    *x = -g(0, 3);
    if (std::fabs(c - b[2]) >= kPi / 2.0) *x = -*x;
    *z = g(2, 3);
    *angleDegrees = c * (-180.0 / kPi);
    // Offsets and an angle about z hold no y offset of the frame turned back: what is left
    // there is the part of the origin the representation loses.
    const double residual1 = std::fabs(g(1, 3));
    const Vector rest = b.Difference(Vector(0.0, 0.0, c, 0.0));
    return residual1 < tolerance1 && Norm(rest) < tolerance2;
}

void Frame::SetRandomRotation()
{
    const double factor = 3.051850947599719e-05;   // 1 / 32767
    const double u1 = RandomInteger() * factor;
    const double u2 = RandomInteger() * factor;
    const double u3 = RandomInteger() * factor;
    const double phi = 2.0 * kPi * u2;
    const double theta = kPi * u3;
    const double rho = std::sqrt(1.0 - u1 * u1);
    FltArray q(4);
    q[0] = std::cos(theta);
    q[1] = std::cos(phi) * std::sin(theta) * rho;
    q[2] = std::sin(phi) * std::sin(theta) * rho;
    q[3] = std::sqrt(std::fabs(1.0 - q[0] * q[0] - q[1] * q[1] - q[2] * q[2]));
    SetRotationFromQuaternion(q);
}

void Frame::SetRandom(double scale)
{
    if (!geometry::IsFrameShaped(*this)) return;
    SetRandomRotation();
    Frame& f = *this;
    f(0, 3) = RandomNormal() * scale;
    f(1, 3) = RandomNormal() * scale;
    f(2, 3) = RandomNormal() * scale;
}

ReturnFrame RandomFrame(double scale)
{
    Frame result;
    result.SetRandom(scale);
    return ReturnFrame(result);
}

namespace {

template <class Setter>
ReturnFrame PureRotation(Setter set)
{
    Frame result;
    set(result);
    return ReturnFrame(result);
}

}  // namespace

ReturnFrame FrameFromQuaternion(const FltArray& q)
{
    return PureRotation([&](Frame& f) { f.SetRotationFromQuaternion(q); });
}

ReturnFrame FrameFromScrew(const Vector& v)
{
    return PureRotation([&](Frame& f) { f.SetRotationFromScrew(v); });
}

ReturnFrame FrameFromRollPitchYaw(double roll, double pitch, double yaw)
{
    return PureRotation([&](Frame& f) { f.SetRollPitchYaw(roll, pitch, yaw); });
}

ReturnFrame FrameFromZyzEuler(double a, double b, double c)
{
    return PureRotation([&](Frame& f) { f.SetZyzEuler(a, b, c); });
}

ReturnFrame FrameFromZxyEuler(double a, double b, double c)
{
    return PureRotation([&](Frame& f) { f.SetZxyEuler(a, b, c); });
}

ReturnFrame FrameFromYzxEuler(double a, double b, double c)
{
    return PureRotation([&](Frame& f) { f.SetYzxEuler(a, b, c); });
}

ReturnFrame FrameFromAlphaBetaGamma(double alpha, double beta, double gamma)
{
    return PureRotation([&](Frame& f) { f.SetAlphaBetaGamma(alpha, beta, gamma); });
}

ReturnFrame FrameFromAbcRcm(double a, double b, double c)
{
    return PureRotation([&](Frame& f) { f.SetAbcRcm(a, b, c); });
}

ReturnFrame FrameFromAbcKrc(double a, double b, double c)
{
    return PureRotation([&](Frame& f) { f.SetAbcKrc(a, b, c); });
}
