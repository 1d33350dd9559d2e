#pragma once
// Small kernels on raw x, y, z triples and column-major 3 x 3 and 4 x 4 blocks, shared by the
// matrix, vector, frame, axis and fitting code so that each rule (zero lengths, angle ranges,
// summation order) lives once.

#include <cmath>

namespace geometry {

constexpr double kPi = 3.14159265358979323846;

inline double Dot(const double* a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline void Cross(const double* a, const double* b, double* out)
{
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// Divides x, y, z by their length; a zero (or not-a-number) length leaves them and gives false.
inline bool NormalizeXyz(double* p)
{
    const double length = std::sqrt(Dot(p, p));
    if (!(length > 0.0)) return false;
    p[0] /= length;
    p[1] /= length;
    p[2] /= length;
    return true;
}

// Whether a matrix holds the 4 x 4 block every frame operation works on. Frames copied from
// other matrices, read as members of a set, or emptied by a move may hold another shape.
template <class Matrix>
bool IsFrameShaped(const Matrix& m)
{
    return m.GetRows() == 4 && m.GetColumns() == 4;
}

// out = a * b for 4 x 4 column-major blocks; out may be a or b. Every element comes out with
// the bits of the general matrix product, which sums its products for k = 0, 1, 2, 3 in order
// from 0.0. With rightIsPointFrame, b's bottom row must be (0, 0, 0, 1) (either zero's sign):
// a's column 3 scaled by b(3, j) and added to 0.0 is then a * 0.0 + 0.0 for each of the first
// three columns (+0.0, or not a number where a is not finite, whichever sign the zero has) and
// a + 0.0 for the last, the same bits formed once instead of per column.
template <bool rightIsPointFrame>
inline void Multiply4x4Columns(const double* a, const double* b, double* out)
{
    // Two rows at a time in one register: each column of out is four columns of a, each scaled
    // by one element of b. a is loaded once and each column of b read before its column of out
    // is written, so out may alias either.
    //
    // The sum from 0.0 is kept without its first addition on the chain: 0.0 + p equals p except
    // for p = -0.0, and a sum comes out -0.0 only when every product is -0.0. Adding 0.0 to the
    // last product instead (off the chain, while the others are summed) turns exactly that
    // case into +0.0, as the general product gives, and changes nothing else.
    using Pair = double __attribute__((vector_size(16)));
    using UnalignedPair = double __attribute__((vector_size(16), aligned(8), may_alias));
    const auto* left = reinterpret_cast<const UnalignedPair*>(a);
    const Pair a00 = left[0], a01 = left[1], a10 = left[2], a11 = left[3];
    const Pair a20 = left[4], a21 = left[5], a30 = left[6], a31 = left[7];
    const Pair zero = {0.0, 0.0};
    const Pair scaledTop = a30 * zero + zero, scaledBottom = a31 * zero + zero;
    const Pair originTop = a30 + zero, originBottom = a31 + zero;
    for (int j = 0; j < 4; ++j) {
        const double* bj = b + j * 4;
        const Pair b0 = {bj[0], bj[0]}, b1 = {bj[1], bj[1]}, b2 = {bj[2], bj[2]}, b3 = {bj[3], bj[3]};
        Pair top = a00 * b0 + a10 * b1 + a20 * b2;
        Pair bottom = a01 * b0 + a11 * b1 + a21 * b2;
        if constexpr (rightIsPointFrame) {
            top += j == 3 ? originTop : scaledTop;
            bottom += j == 3 ? originBottom : scaledBottom;
        } else {
            top += a30 * b3 + zero;
            bottom += a31 * b3 + zero;
        }
        auto* column = reinterpret_cast<UnalignedPair*>(out + j * 4);
        column[0] = top;
        column[1] = bottom;
    }
}

inline void Multiply4x4(const double* a, const double* b, double* out)
{
    Multiply4x4Columns<false>(a, b, out);
}

// Whether the 4 x 4 column-major block m has the bottom row (0, 0, 0, 1) of a frame that
// maps points (either zero's sign).
inline bool HasPointFrameBottomRow(const double* m)
{
    return m[3] == 0.0 && m[7] == 0.0 && m[11] == 0.0 && m[15] == 1.0;
}

// Multiply4x4 for a b that HasPointFrameBottomRow, with the same bits and aliasing.
inline void MultiplyByPointFrame4x4(const double* a, const double* b, double* out)
{
    Multiply4x4Columns<true>(a, b, out);
}

// Keeps the argument of asin and acos inside [-1, 1], where rounding may push it out.
inline double ClampUnit(double x)
{
    return x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x);
}

// The angle between two vectors in [0, pi]; 0 when either has length 0.
inline double UnsignedAngle(const double* a, const double* b)
{
    const double la = std::sqrt(Dot(a, a));
    const double lb = std::sqrt(Dot(b, b));
    if (!(la > 0.0) || !(lb > 0.0)) return 0.0;
    const double c = Dot(a, b) / la / lb;
    if (std::fabs(c) >= 1.0) return c < 1.0 ? kPi : 0.0;
    return std::acos(c);
}

// The angle about axis n that turns "from" towards "to", in [-pi, pi]. Only "from" is
// projected onto the plane normal to the axis.
inline double SignedAngle(const double* axis, const double* from, const double* to)
{
    double n[3] = {axis[0], axis[1], axis[2]};
    NormalizeXyz(n);
    const double along = Dot(from, n);
    double b[3] = {from[0] - along * n[0], from[1] - along * n[1], from[2] - along * n[2]};
    NormalizeXyz(b);
    double r[3];
    Cross(n, b, r);
    const double y = Dot(to, r);
    const double x = Dot(to, b);
    if (x == 0.0 && y == 0.0) return 0.0;
    return std::atan2(y, x);
}

}  // namespace geometry
