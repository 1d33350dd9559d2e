#pragma once
// The camera of the 3D view as plain numbers: a perspective camera with its
// position, orientation, clip distances, focus distance, field of view and
// aspect ratio, and the head light that moves with it. The render area keeps
// one and hands it to the drawing code, which only reads it; the navigation
// works on it through ICamera (ICamera.h). Keeping the camera out of the
// scene-graph library lets its arithmetic be checked without a window.
//
// Conventions: the camera looks along its own -z axis with +y up (OpenGL);
// the orientation quaternion (x, y, z, w) turns camera axes into world axes;
// lengths are millimetres, angles radians; matrices are in row-vector form
// (a point times the matrix), sixteen numbers row after row.
//
//   SceneCamera camera;
//   camera.ZoomToSphere({0, 0, 0}, 100.0, 1.0);   // the whole sphere in view
//   camera.Rotate({0, 1, 0}, 0.1, true);          // orbit the focus point
//
// One thread (the GUI thread) only.

#include <array>

class SceneCamera {
public:
    using Vector3 = std::array<double, 3>;
    using Quaternion = std::array<double, 4>;   // x, y, z, w
    using Matrix4 = std::array<double, 16>;     // row after row, row-vector form

    struct HeadLight {
        std::array<float, 3> ambient{1.0f, 1.0f, 1.0f};
        std::array<float, 3> diffuse{1.0f, 1.0f, 1.0f};
        std::array<float, 3> specular{1.0f, 1.0f, 1.0f};
        std::array<float, 3> attenuation{1.0f, 0.0f, 0.0f};   // constant, linear, quadratic
        float intensity = 1.0f;
        std::array<float, 3> position{0.0f, 0.0f, 0.0f};      // in camera coordinates
    };

    // The narrowest and widest field of view a zoom may reach.
    static constexpr double kMinFieldOfView = 1e-4;
    static constexpr double kMaxFieldOfView = 3.1;

    void SetPosition(const Vector3& position) { m_position = position; }
    const Vector3& GetPosition() const { return m_position; }
    // Taken as given; a quaternion of length 0 is kept but draws as identity.
    void SetOrientation(const Quaternion& orientation) { m_orientation = orientation; }
    const Quaternion& GetOrientation() const { return m_orientation; }
    void SetNearDistance(double distance) { m_near = distance; }
    double GetNearDistance() const { return m_near; }
    void SetFarDistance(double distance) { m_far = distance; }
    double GetFarDistance() const { return m_far; }
    // The distance in front of the camera of the point it turns about.
    void SetFocusDistance(double distance) { m_focus = distance; }
    double GetFocusDistance() const { return m_focus; }
    // The vertical opening angle.
    void SetFieldOfView(double angle) { m_fieldOfView = angle; }
    double GetFieldOfView() const { return m_fieldOfView; }
    // Width over height.
    void SetAspectRatio(double ratio) { m_aspectRatio = ratio; }
    double GetAspectRatio() const { return m_aspectRatio; }
    // On: the drawing code fits near and far to the scene each frame.
    void SetAutoClipPlanes(bool on) { m_autoClipPlanes = on; }
    bool GetAutoClipPlanes() const { return m_autoClipPlanes; }

    void AddHeadLight(const HeadLight& light) { m_headLight = light; m_hasHeadLight = true; }
    bool HasHeadLight() const { return m_hasHeadLight; }
    const HeadLight& GetHeadLight() const { return m_headLight; }

    // Widens (factor above 1) or narrows (below 1) the field of view so that
    // the half-opening's tangent scales by the factor; kept within
    // kMinFieldOfView..kMaxFieldOfView. A factor that is not above 0 or not a
    // number changes nothing.
    void Zoom(double factor);
    // Moves the camera back along its line of sight until the sphere (radius
    // times fovFactor) fills the narrower opening, the focus on its centre,
    // and near and far around it. A radius that is not above 0 changes nothing.
    void ZoomToSphere(const Vector3& centre, double radius, double fovFactor);
    // Turns by the angle about the axis through the focus point: the axis in
    // camera coordinates when cameraRelative, else in world coordinates. The
    // focus point stays where it is. A zero axis changes nothing.
    void Rotate(const Vector3& axis, double angle, bool cameraRelative);

    // The camera's own axes in world coordinates.
    Vector3 GetViewDirection() const;   // camera -z
    Vector3 GetUpVector() const;        // camera +y
    // Rows 0 to 2 hold the camera's x, y and z axes, row 3 the position.
    Matrix4 GetViewToWorldMatrix() const;
    // The inverse: a world point times it gives the view point.
    Matrix4 GetWorldToViewMatrix() const;

    // Helpers on plain quaternions, shared with the camera's callers.
    static Quaternion Normalised(const Quaternion& q);
    static Quaternion Multiply(const Quaternion& a, const Quaternion& b);
    static Vector3 Rotated(const Quaternion& q, const Vector3& v);

private:
    Vector3 m_position{0.0, 0.0, 1.0};
    Quaternion m_orientation{0.0, 0.0, 0.0, 1.0};
    double m_near = 0.1;
    double m_far = 10.0;
    double m_focus = 1.0;
    double m_fieldOfView = 0.78539816339744828;   // 45 degrees
    double m_aspectRatio = 1.0;
    bool m_autoClipPlanes = false;
    bool m_hasHeadLight = false;
    HeadLight m_headLight;
};
