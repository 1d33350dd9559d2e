/*
 * Composes a scene matrix from centre, rotation, oriented scaling and translation, and splits such
 * a matrix back into those parts. The 3x3 work is done in column form; only the copying into or
 * out of the 16-element array transposes to row-vector form. Both directions use the same centre
 * term, so the centre must already be set when a matrix is taken apart.
 */
#include "viewer_control/Trafo.h"

#include <cmath>

#include "viewer_control/SceneCamera.h"

namespace {

using TrafoMatrix3 = std::array<std::array<double, 3>, 3>;

// Column form: rotated = R * v.
TrafoMatrix3 TrafoRotationOf(const Trafo::Quaternion& q)
{
    // The formula below holds only for a unit quaternion: (0, 0, 2, 0) put in directly would give
    // 1 - 2 * 4 = -7 as the first element.
    const SceneCamera::Quaternion u = SceneCamera::Normalised(q);
    const double x = u[0], y = u[1], z = u[2], w = u[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
             {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
             {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}}};
}

TrafoMatrix3 TrafoProduct(const TrafoMatrix3& a, const TrafoMatrix3& b)
{
    TrafoMatrix3 result{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) result[r][c] += a[r][k] * b[k][c];
        }
    }
    return result;
}

// For a rotation the transpose is the inverse, which is how GetMatrix obtains SR^-1.
TrafoMatrix3 TrafoTransposed(const TrafoMatrix3& a)
{
    TrafoMatrix3 result{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) result[r][c] = a[c][r];
    }
    return result;
}

}  // namespace

// An axis whose length is not 1 can change the angle once the quaternion is normalised: (0, 0, 2)
// with 90 degrees then turns by about 127 degrees.
Trafo::Quaternion Trafo::FromAxisAngle(double x, double y, double z, double angle)
{
    const double s = std::sin(angle / 2.0);
    return {x * s, y * s, z * s, std::cos(angle / 2.0)};
}

Trafo::Quaternion Trafo::FromRotationMatrix(const std::array<std::array<double, 3>, 3>& m)
{
    const double trace = m[0][0] + m[1][1] + m[2][2];
    // The trace is 4w² - 1, so here w is above one half and safe to divide by. A quarter turn
    // about z has trace 1, s = 0.354, and gives z = w = 0.707.
    if (trace > 0.0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        return {(m[2][1] - m[1][2]) * s, (m[0][2] - m[2][0]) * s, (m[1][0] - m[0][1]) * s, 0.25 / s};
    }
    // With w small, the largest diagonal element picks the largest of x, y and z. For a rotation
    // that component is at least one half, so s, four times its size, is at least 2 and the
    // divisions stay accurate.
    if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
        return {0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    }
    if (m[1][1] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
        return {(m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    }
    const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
    return {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s, (m[1][0] - m[0][1]) / s};
}

Trafo::Matrix4 Trafo::GetMatrix(Vector3* centreOffset) const
{
    const TrafoMatrix3 scaleOrientationMatrix = TrafoRotationOf(scaleOrientation);
    TrafoMatrix3 scale{};
    for (int i = 0; i < 3; ++i) scale[i][i] = scaling[i];
    // Column form: linear part L = R * SR * S * SR^-1, offset = T + C - L * C.
    const TrafoMatrix3 linear = TrafoProduct(
        TrafoProduct(TrafoRotationOf(orientation), scaleOrientationMatrix),
        TrafoProduct(scale, TrafoTransposed(scaleOrientationMatrix)));
    Matrix4 m{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[c * 4 + r] = linear[r][c];   // transposed: row-vector form
        // With centre x = 10 and a scaling of 2 along x the offset is 10 - 20 = -10, which leaves
        // the centre itself in place.
        const double offset =
            centre[r] - (linear[r][0] * centre[0] + linear[r][1] * centre[1] + linear[r][2] * centre[2]);
        m[12 + r] = translation[r] + offset;
        if (centreOffset != nullptr) (*centreOffset)[r] = offset;
    }
    m[15] = 1.0;
    return m;
}

void Trafo::SetMatrix(const Matrix4& m)
{
    TrafoMatrix3 rotation{};   // column form
    for (int row = 0; row < 3; ++row) {
        const double length = std::sqrt(m[row * 4] * m[row * 4] + m[row * 4 + 1] * m[row * 4 + 1] +
                                        m[row * 4 + 2] * m[row * 4 + 2]);
        scaling[row] = length;
        // A row of length zero cannot be divided, so the matching identity row stands in while the
        // scaling keeps the zero.
        for (int c = 0; c < 3; ++c) rotation[c][row] = length > 0.0 ? m[row * 4 + c] / length : (c == row ? 1.0 : 0.0);
    }
    orientation = FromRotationMatrix(rotation);
    // The scaling was measured along the matrix rows, so an earlier scale orientation would make
    // GetMatrix apply it along other axes.
    scaleOrientation = {0.0, 0.0, 0.0, 1.0};
    TrafoMatrix3 linear{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) linear[r][c] = m[c * 4 + r];
    }
    // Subtracts the offset that GetMatrix adds, using the linear part as given in m.
    for (int r = 0; r < 3; ++r) {
        translation[r] = m[12 + r] - centre[r] +
                         (linear[r][0] * centre[0] + linear[r][1] * centre[1] + linear[r][2] * centre[2]);
    }
}
