/*
 * Converts quaternions to and from half-angle rotation vectors and interpolates along arcs between
 * them. Quaternion results go through one helper that gives the output four elements. The
 * quadratic curve is three calls of the two-point interpolation, so it inherits its renormalising
 * and small-angle handling.
 */
#include "math/ZQuaternion.h"

#include <cmath>

#include "math/Vector.h"
#include "math/internal/GeometryKernels.h"

namespace {

// The components arrive by value, so out may be an array they were computed from.
void SetQuaternion(FltArray& out, double x, double y, double z, double w)
{
    if (out.GetSize() != 4) out.SetSize(4);
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

}  // namespace

ZQuaternion::ZQuaternion(double x, double y, double z, double w) : FltArray(4)
{
    SetQuaternion(*this, x, y, z, w);
}

void QuaternionLog(const FltArray& q, Vector& out)
{
    const double s = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (s < 1e-10) {
        out[0] = out[1] = out[2] = 0.0;
        return;
    }
    const double f = std::atan2(s, q[3]) / s;
    for (int i = 0; i < 3; ++i) out[i] = f * q[i];
}

void QuaternionExp(const Vector& v, FltArray& out)
{
    const double theta = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Not !(theta >= 1e-10): a v that is not a number must come out as one, not as the identity.
    if (theta < 1e-10) {
        SetQuaternion(out, 0.0, 0.0, 0.0, 1.0);
        return;
    }
    const double f = std::sin(theta) / theta;
    SetQuaternion(out, f * v[0], f * v[1], f * v[2], std::cos(theta));
}

void Slerp(const FltArray& q0, const FltArray& q1, double t, FltArray& out)
{
    double c = 0.0;
    for (int i = 0; i < 4; ++i) c += q0[i] * q1[i];
    double a = 1.0 - t;
    double b = t;
    // Equal inputs give c = 1 and would divide 0 by 0, so above 0.95 the linear weights stay and
    // the division by n restores unit length.
    if (c <= 0.95) {
        const double theta = std::acos(geometry::ClampUnit(c));
        a = std::sin((1.0 - t) * theta) / std::sin(theta);
        b = std::sin(t * theta) / std::sin(theta);
    }
    double r[4];
    double squared = 0.0;
    for (int i = 0; i < 4; ++i) {
        r[i] = a * q0[i] + b * q1[i];
        squared += r[i] * r[i];
    }
    const double n = std::sqrt(squared);
    if (n >= 1e-10) {
        const double f = 1.0 / n;
        SetQuaternion(out, r[0] * f, r[1] * f, r[2] * f, r[3] * f);
    } else {
        SetQuaternion(out, 0.0, 0.0, 0.0, 1.0);
    }
}

void QuadraticSlerp(const FltArray& q0, const FltArray& q1, const FltArray& q2, double t,
                    FltArray& out)
{
    // The two intermediate quaternions belong to this call, so that interpolating threads
    // never share them.
    ZQuaternion a;
    ZQuaternion b;
    // At t = -1 a is q0 and the last weight is 0; at t = 0 a and b are both q1; at t = 1 b is q2
    // and the weight is 1.
    Slerp(q0, q1, t + 1.0, a);
    Slerp(q1, q2, t, b);
    Slerp(a, b, (t + 1.0) / 2.0, out);
}
