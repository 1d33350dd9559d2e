/*
 * Does the camera's arithmetic on a position, a quaternion and a focus distance. The view
 * direction and the matrices are worked out from the orientation on every call, so nothing derived
 * can go stale. Rotated normalises its quaternion first, which lets the setter accept one of any
 * length. Rotate and ZoomToSphere both place the position by stepping back from a fixed point
 * along the view direction.
 */
#include "viewer_control/SceneCamera.h"

#include <algorithm>
#include <cmath>

namespace {

double SceneCameraLength(const SceneCamera::Vector3& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

SceneCamera::Quaternion SceneCamera::Normalised(const Quaternion& q)
{
    const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // The negated comparison also catches NaN, which a plain length <= 0.0 would let through; such
    // input becomes the identity.
    if (!(length > 0.0) || !std::isfinite(length)) return {0.0, 0.0, 0.0, 1.0};
    return {q[0] / length, q[1] / length, q[2] / length, q[3] / length};
}

// The order matters: used with Rotated, the product turns by b first and then by a.
SceneCamera::Quaternion SceneCamera::Multiply(const Quaternion& a, const Quaternion& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
            a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
            a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

SceneCamera::Vector3 SceneCamera::Rotated(const Quaternion& q, const Vector3& v)
{
    const Quaternion unit = Normalised(q);
    const Quaternion conjugate{-unit[0], -unit[1], -unit[2], unit[3]};
    // The vector goes in as a quaternion with w = 0, between the unit quaternion and its
    // conjugate, which for unit length is the inverse.
    const Quaternion result = Multiply(Multiply(unit, {v[0], v[1], v[2], 0.0}), conjugate);
    return {result[0], result[1], result[2]};
}

void SceneCamera::Zoom(double factor)
{
    if (!(factor > 0.0) || !std::isfinite(factor)) return;
    // Scaling the tangent scales the visible extent: 90 degrees with factor 0.5 gives 2 *
    // atan(0.5), about 53.1 degrees.
    const double half = std::atan(std::tan(m_fieldOfView / 2.0) * factor);
    m_fieldOfView = std::clamp(2.0 * half, kMinFieldOfView, kMaxFieldOfView);
}

void SceneCamera::ZoomToSphere(const Vector3& centre, double radius, double fovFactor)
{
    const double fitted = radius * fovFactor;
    if (!(fitted > 0.0) || !std::isfinite(fitted)) return;
    // The narrower of the two openings decides: the vertical one, or the
    // horizontal one of a window taller than wide.
    double halfTangent = std::tan(std::clamp(m_fieldOfView, kMinFieldOfView, kMaxFieldOfView) / 2.0);
    if (m_aspectRatio > 0.0 && m_aspectRatio < 1.0) halfTangent *= m_aspectRatio;
    // The root equals 1 / sin of the half-opening, where the edge rays touch the sphere. For
    // radius 100 at 45 degrees the distance is about 261.3, near 161.3 and far 361.3.
    const double distance = fitted * std::sqrt(1.0 + 1.0 / (halfTangent * halfTangent));
    const Vector3 direction = GetViewDirection();
    m_position = {centre[0] - direction[0] * distance, centre[1] - direction[1] * distance,
                  centre[2] - direction[2] * distance};
    m_focus = distance;
    // In a very wide opening the camera sits almost on the sphere; the floor keeps near above
    // zero.
    m_near = std::max(distance - fitted, distance * 1e-3);
    m_far = distance + fitted;
}

void SceneCamera::Rotate(const Vector3& axis, double angle, bool cameraRelative)
{
    const double length = SceneCameraLength(axis);
    if (!(length > 0.0) || !std::isfinite(angle)) return;
    const double s = std::sin(angle / 2.0) / length;
    const Quaternion turn{axis[0] * s, axis[1] * s, axis[2] * s, std::cos(angle / 2.0)};
    const Vector3 before = GetViewDirection();
    // Must be taken before the orientation changes, since the new position is measured back from
    // this point.
    const Vector3 focus{m_position[0] + before[0] * m_focus, m_position[1] + before[1] * m_focus,
                        m_position[2] + before[2] * m_focus};
    const Quaternion current = Normalised(m_orientation);
    // Multiplying on the right applies the turn in camera axes, on the left in world axes.
    m_orientation = Normalised(cameraRelative ? Multiply(current, turn) : Multiply(turn, current));
    const Vector3 after = GetViewDirection();
    m_position = {focus[0] - after[0] * m_focus, focus[1] - after[1] * m_focus, focus[2] - after[2] * m_focus};
}

SceneCamera::Vector3 SceneCamera::GetViewDirection() const
{
    return Rotated(m_orientation, {0.0, 0.0, -1.0});
}

SceneCamera::Vector3 SceneCamera::GetUpVector() const
{
    return Rotated(m_orientation, {0.0, 1.0, 0.0});
}

SceneCamera::Matrix4 SceneCamera::GetViewToWorldMatrix() const
{
    const Vector3 x = Rotated(m_orientation, {1.0, 0.0, 0.0});
    const Vector3 y = Rotated(m_orientation, {0.0, 1.0, 0.0});
    const Vector3 z = Rotated(m_orientation, {0.0, 0.0, 1.0});
    return {x[0], x[1], x[2], 0.0,  y[0], y[1], y[2], 0.0,  z[0], z[1], z[2], 0.0,
            m_position[0], m_position[1], m_position[2], 1.0};
}

SceneCamera::Matrix4 SceneCamera::GetWorldToViewMatrix() const
{
    const Matrix4 m = GetViewToWorldMatrix();
    // The rotation's inverse is its transpose; the position moves with it.
    Matrix4 inverse{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) inverse[r * 4 + c] = m[c * 4 + r];
    }
    for (int c = 0; c < 3; ++c) {
        // The negated position goes through the inverse rotation, so the camera's own position
        // maps to the origin.
        inverse[12 + c] = -(m[12] * inverse[c] + m[13] * inverse[4 + c] + m[14] * inverse[8 + c]);
    }
    inverse[15] = 1.0;
    return inverse;
}
