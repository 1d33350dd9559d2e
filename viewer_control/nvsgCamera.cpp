/*
 * Turns camera calls made in plain numbers into calls on the SceneCamera the view draws with at
 * that moment. An operation wraps its work in a lambda and gives it to WithSceneCamera, directly
 * or through another method; the lookup runs afresh and the work runs at once if a camera came
 * back. Conversions between axis with angle and quaternion, the narrowing of the matrix to float,
 * and the handling of a bad radius or a zero height are done here, around the forwarded call.
 */
#include "viewer_control/nvsgCamera.h"

#include <cmath>
#include <utility>

IViewport::~IViewport() = default;
ICamera::~ICamera() = default;

nvsgFakeCamera& nvsgFakeCamera::GetInstance()
{
    // Built on the first call and shared by later ones; callers borrow it and must not delete it.
    static nvsgFakeCamera camera;
    return camera;
}

nvsgCamera::nvsgCamera(std::function<SceneCamera*()> cameraLookup, std::unique_ptr<IViewport> viewport)
    : m_cameraLookup(std::move(cameraLookup)), m_viewport(std::move(viewport))
{
}

nvsgCamera::~nvsgCamera() = default;

namespace {

// Runs work on the camera when the view has one; otherwise nothing happens.
template <class Work>
void WithSceneCamera(const std::function<SceneCamera*()>& lookup, Work work)
{
    // Calling an empty std::function would throw, so an empty lookup counts as no camera too. The
    // getters assign only inside their work, so without a camera the caller's out values keep what
    // they held before.
    SceneCamera* camera = lookup ? lookup() : nullptr;
    if (camera != nullptr) work(*camera);
}

}  // namespace

void nvsgCamera::SetPosition(double x, double y, double z)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.SetPosition({x, y, z}); });
}

void nvsgCamera::SetOrientationQuaternion(double x, double y, double z, double w)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.SetOrientation(SceneCamera::Normalised({x, y, z, w})); });
}

void nvsgCamera::SetOrientation(double axisX, double axisY, double axisZ, double angle)
{
    // A quaternion holds half the angle: the axis (0, 1, 0) with pi/2 gives (0, 0.7071, 0,
    // 0.7071). The axis is expected to have length 1; with another length, normalising the whole
    // quaternion afterwards changes the angle as well.
    const double s = std::sin(angle / 2.0);
    SetOrientationQuaternion(axisX * s, axisY * s, axisZ * s, std::cos(angle / 2.0));
}

void nvsgCamera::SetNearDistance(double distance)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.SetNearDistance(distance); });
}

void nvsgCamera::SetFarDistance(double distance)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.SetFarDistance(distance); });
}

void nvsgCamera::SetFocalDistance(double distance)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.SetFocusDistance(distance); });
}

void nvsgCamera::SetFieldOfView(double angle)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.SetFieldOfView(angle); });
}

void nvsgCamera::GetPosition(double& x, double& y, double& z)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) {
        x = c.GetPosition()[0];
        y = c.GetPosition()[1];
        z = c.GetPosition()[2];
    });
}

void nvsgCamera::GetOrientationQuaternion(double& x, double& y, double& z, double& w)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) {
        const SceneCamera::Quaternion& q = c.GetOrientation();
        x = q[0];
        y = q[1];
        z = q[2];
        w = q[3];
    });
}

void nvsgCamera::GetOrientation(double& axisX, double& axisY, double& axisZ, double& angle)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) {
        const SceneCamera::Quaternion& q = c.GetOrientation();
        // A w a hair above 1 from rounding must not give a NaN angle.
        const double w = std::fmax(-1.0, std::fmin(1.0, q[3]));
        // acos answers between 0 and pi, so the angle lies between 0 and 2 pi: a w of 0.7071 gives
        // pi/2.
        angle = 2.0 * std::acos(w);
        const double s = std::sqrt(1.0 - w * w);
        // For a unit quaternion, s is the length of its vector part, and dividing by it restores
        // the unit axis. Close to no turn or a full turn s nears zero, so at 0.001 or less the
        // components go out undivided and the axis is not of unit length.
        const double divisor = s > 0.001 ? s : 1.0;
        axisX = q[0] / divisor;
        axisY = q[1] / divisor;
        axisZ = q[2] / divisor;
    });
}

void nvsgCamera::GetNearDistance(double& distance)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { distance = c.GetNearDistance(); });
}

void nvsgCamera::GetFarDistance(double& distance)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { distance = c.GetFarDistance(); });
}

void nvsgCamera::GetFocalDistance(double& distance)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { distance = c.GetFocusDistance(); });
}

void nvsgCamera::GetFieldOfView(double& angle)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { angle = c.GetFieldOfView(); });
}

void nvsgCamera::GetViewToWorldMatrix(std::array<float, 16>& matrix)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) {
        const SceneCamera::Matrix4 m = c.GetViewToWorldMatrix();
        for (size_t i = 0; i < m.size(); ++i) matrix[i] = static_cast<float>(m[i]);
    });
}

void nvsgCamera::Zoom(float factor)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.Zoom(factor); });
}

void nvsgCamera::ZoomToSphere(float centreX, float centreY, float centreZ, float radius)
{
    // Three quarters of the bounding radius fills the view: the scene's
    // bounding spheres are generous and the parts sit well inside them.
    const float fitted = 0.75f * radius;
    // Written as negated comparisons so that a NaN radius is turned away together with zero and
    // negative ones.
    if (!(radius > 0.0f) || !(fitted > 0.0f)) return;
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.ZoomToSphere({centreX, centreY, centreZ}, fitted, 1.0); });
}

void nvsgCamera::RotateAboutX(float angle)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.Rotate({1.0, 0.0, 0.0}, angle, true); });
}

void nvsgCamera::RotateAboutY(float angle)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.Rotate({0.0, 1.0, 0.0}, angle, true); });
}

void nvsgCamera::RotateAboutZ(float angle)
{
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.Rotate({0.0, 0.0, 1.0}, angle, true); });
}

void nvsgCamera::SetAspectRatio(int width, int height)
{
    // The cast comes before the division, so 640 by 480 gives 1.333 rather than the integer 1.
    const double ratio = height == 0 ? 1.0 : static_cast<double>(width) / height;
    WithSceneCamera(m_cameraLookup, [&](SceneCamera& c) { c.SetAspectRatio(ratio); });
}
