/*
 * Checks the camera's turning, zooming and matrices against values that can be worked out by hand.
 * The turning tests start at (0, 0, 10) with a focus distance of 10, so the focus point is the
 * origin and must remain there after every turn.
 */
#include "viewer_control/SceneCamera.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr double kSceneCameraTolerance = 1e-9;

void ExpectNear(const SceneCamera::Vector3& actual, const SceneCamera::Vector3& expected)
{
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], kSceneCameraTolerance) << i;
}

// Recomputes the focus point from the public getters, as the camera stores only its distance.
SceneCamera::Vector3 FocusPoint(const SceneCamera& camera)
{
    const SceneCamera::Vector3 d = camera.GetViewDirection();
    const SceneCamera::Vector3& p = camera.GetPosition();
    return {p[0] + d[0] * camera.GetFocusDistance(), p[1] + d[1] * camera.GetFocusDistance(),
            p[2] + d[2] * camera.GetFocusDistance()};
}

TEST(SceneCamera, RotatesAboutItsOwnAxesAroundTheFocusPoint)
{
    struct RotateCase {
        const char* name;
        SceneCamera::Vector3 axis;
        SceneCamera::Vector3 position;    // after a quarter turn from (0, 0, 10) looking at the origin
        SceneCamera::Vector3 direction;
    };
    // A positive quarter turn about y carries +z to +x, so the camera ends at (10, 0, 0) looking
    // back along -x. About z it only rolls, and neither position nor direction changes.
    const RotateCase cases[] = {
        {"AboutY", {0, 1, 0}, {10, 0, 0}, {-1, 0, 0}},
        {"AboutX", {1, 0, 0}, {0, -10, 0}, {0, 1, 0}},
        {"AboutZ", {0, 0, 1}, {0, 0, 10}, {0, 0, -1}},
    };
    for (const RotateCase& c : cases) {
        SCOPED_TRACE(c.name);
        SceneCamera camera;
        camera.SetPosition({0, 0, 10});
        camera.SetFocusDistance(10);
        camera.Rotate(c.axis, M_PI / 2, true);
        ExpectNear(camera.GetPosition(), c.position);
        ExpectNear(camera.GetViewDirection(), c.direction);
        ExpectNear(FocusPoint(camera), {0, 0, 0});
    }
}

TEST(SceneCamera, TurnsAboutCameraAxesOnceTurned)
{
    SceneCamera camera;
    camera.SetPosition({0, 0, 10});
    camera.SetFocusDistance(10);
    camera.Rotate({0, 1, 0}, M_PI / 2, true);   // now at +x, looking along -x
    // Turning about the world's x axis instead would leave the camera at (10, 0, 0), so the
    // expected position tells the two orders of multiplication apart.
    camera.Rotate({1, 0, 0}, M_PI / 2, true);   // the camera's x is world -z now
    ExpectNear(camera.GetPosition(), {0, -10, 0});
    ExpectNear(FocusPoint(camera), {0, 0, 0});
}

TEST(SceneCamera, IgnoresAZeroAxisAndBadZoomFactors)
{
    SceneCamera camera;
    camera.Rotate({0, 0, 0}, 1.0, true);
    ExpectNear(camera.GetPosition(), {0, 0, 1});
    const double before = camera.GetFieldOfView();
    // None of these passes the check for factors above 0, so the field of view must stay exactly
    // equal.
    for (double factor : {0.0, -1.0, std::nan("")}) camera.Zoom(factor);
    EXPECT_EQ(camera.GetFieldOfView(), before);
}

TEST(SceneCamera, ZoomScalesTheTangentOfTheHalfOpening)
{
    SceneCamera camera;
    camera.SetFieldOfView(M_PI / 2);
    camera.Zoom(0.5);
    EXPECT_NEAR(std::tan(camera.GetFieldOfView() / 2), 0.5, kSceneCameraTolerance);
    // The tangent starts at 0.5 and would pass that of the widest half-opening, about 48, at the
    // twelfth step; the remaining steps push against the limit.
    for (int i = 0; i < 200; ++i) camera.Zoom(1.5);
    EXPECT_LE(camera.GetFieldOfView(), SceneCamera::kMaxFieldOfView);
}

TEST(SceneCamera, WorldToViewUndoesViewToWorld)
{
    SceneCamera camera;
    camera.SetPosition({5, -3, 2});
    // A tilted orientation and a position off the axes make a missing transpose or a wrong sign in
    // the translation visible.
    camera.SetOrientation(SceneCamera::Normalised({0.3, -0.2, 0.5, 0.8}));
    const SceneCamera::Matrix4 a = camera.GetViewToWorldMatrix();
    const SceneCamera::Matrix4 b = camera.GetWorldToViewMatrix();
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            // Row r of one matrix times column c of the other; the product must be the identity, 1
            // on the diagonal and 0 elsewhere.
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, kSceneCameraTolerance) << r << c;
        }
    }
}

}  // namespace
