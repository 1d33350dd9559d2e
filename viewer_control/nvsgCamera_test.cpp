#include "viewer_control/nvsgCamera.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr double kCameraTolerance = 1e-9;

// A camera over a view that has one, as the scene graph makes it.
struct CameraOverView {
    SceneCamera view;
    // The lookup captures this and hands out the address of view, so the struct must stay where it
    // was made; the tests use it as a local.
    nvsgCamera camera{[this] { return &view; }, nullptr};
};

TEST(nvsgFakeCamera, LeavesOutValuesAsTheyWere)
{
    ICamera& camera = nvsgFakeCamera::GetInstance();
    camera.SetPosition(1, 2, 3);
    double x = 7, y = 8, z = 9, w = 10, distance = 11;
    camera.GetPosition(x, y, z);
    camera.GetOrientationQuaternion(x, y, z, w);
    camera.GetFocalDistance(distance);
    std::array<float, 16> matrix{};
    // A fill of 5 tells an untouched matrix from one that was zeroed or set to the identity.
    matrix.fill(5.0f);
    camera.GetViewToWorldMatrix(matrix);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    EXPECT_EQ(z, 9);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(distance, 11);
    EXPECT_EQ(matrix[15], 5.0f);
}

TEST(nvsgCamera, DoesNothingWhenTheViewHasNoCamera)
{
    // The lookup exists but answers null, which is a different case from an empty lookup.
    nvsgCamera camera([] { return static_cast<SceneCamera*>(nullptr); }, nullptr);
    camera.SetPosition(1, 2, 3);
    double x = 7, y = 8, z = 9;
    camera.GetPosition(x, y, z);
    EXPECT_EQ(x, 7);
}

TEST(nvsgCamera, NormalisesTheQuaternionOfAnUnnormalisedAxisAsAWhole)
{
    CameraOverView c;
    // In numbers, (0, 0, 0.9589, 0.8776) has length 1.2998 and becomes (0, 0, 0.7377, 0.6751), a
    // turn of about 1.66 instead of 1.0.
    c.camera.SetOrientation(0, 0, 2, 1.0);
    // (0, 0, 2 sin 0.5, cos 0.5) divided by its length: not the turn by 1.0 about z.
    const double s = 2 * std::sin(0.5), w = std::cos(0.5), length = std::sqrt(s * s + w * w);
    double x = -1, y = -1, z = -1, qw = -1;
    c.camera.GetOrientationQuaternion(x, y, z, qw);
    EXPECT_NEAR(x, 0, kCameraTolerance);
    EXPECT_NEAR(y, 0, kCameraTolerance);
    EXPECT_NEAR(z, s / length, kCameraTolerance);
    EXPECT_NEAR(qw, w / length, kCameraTolerance);
}

TEST(nvsgCamera, ReportsTheIdentityAsZeroAxisAndAngle)
{
    CameraOverView c;
    // Starting from -1 makes the test fail if a value is never written.
    double x = -1, y = -1, z = -1, angle = -1;
    // A new camera has w at 1, so the sine is 0 and the divisor falls back to 1; the zeros come
    // out exact and can be compared without a tolerance.
    c.camera.GetOrientation(x, y, z, angle);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
    EXPECT_EQ(angle, 0);
}

TEST(nvsgCamera, ReportsAxisAndAngleOfAQuarterTurn)
{
    CameraOverView c;
    // Here the sine is 0.7071, well above the threshold, so the division brings the y component
    // back to 1.
    c.camera.SetOrientation(0, 1, 0, M_PI / 2);
    double x = -1, y = -1, z = -1, angle = -1;
    c.camera.GetOrientation(x, y, z, angle);
    EXPECT_NEAR(x, 0, kCameraTolerance);
    EXPECT_NEAR(y, 1, kCameraTolerance);
    EXPECT_NEAR(z, 0, kCameraTolerance);
    EXPECT_NEAR(angle, M_PI / 2, kCameraTolerance);
}

TEST(nvsgCamera, ZoomsOntoThreeQuartersOfTheRadius)
{
    struct ZoomCase {
        float radius;
        bool moves;
    };
    for (const ZoomCase& zoom : {ZoomCase{0.0f, false}, ZoomCase{-4.0f, false}, ZoomCase{4.0f, true}}) {
        SCOPED_TRACE(zoom.radius);
        CameraOverView c;
        // The sphere touches the sides of the view when its centre is radius / sin(half opening)
        // away: 3 / sin 45 degrees is 4.2426, which puts the camera at z 34.2426.
        c.view.SetFieldOfView(M_PI / 2);   // tangent of the half opening 1
        c.camera.ZoomToSphere(10, 20, 30, zoom.radius);
        double x = 0, y = 0, z = 0, focus = 0;
        c.camera.GetPosition(x, y, z);
        c.camera.GetFocalDistance(focus);
        if (!zoom.moves) {
            EXPECT_EQ(z, 1.0);   // where a new camera stands
            continue;
        }
        // A sphere of radius 3 seen through a 90 degree opening: 3 sqrt 2 away.
        const double distance = 3.0 * std::sqrt(2.0);
        EXPECT_NEAR(x, 10, kCameraTolerance);
        EXPECT_NEAR(y, 20, kCameraTolerance);
        EXPECT_NEAR(z, 30 + distance, 1e-5);
        EXPECT_NEAR(focus, distance, 1e-5);
    }
}

TEST(nvsgCamera, TakesAspectRatioOneForAZeroHeight)
{
    CameraOverView c;
    c.camera.SetAspectRatio(640, 480);
    EXPECT_NEAR(c.view.GetAspectRatio(), 640.0 / 480.0, kCameraTolerance);
    // The ratio is 1.333 by now, so a result of 1.0 must come from this call and not from a
    // starting value.
    c.camera.SetAspectRatio(640, 0);
    EXPECT_EQ(c.view.GetAspectRatio(), 1.0);
}

TEST(nvsgCamera, GivesTheViewToWorldMatrixInRowVectorForm)
{
    CameraOverView c;
    c.camera.SetPosition(1, 2, 3);
    c.camera.SetOrientation(0, 0, 1, M_PI / 2);   // camera x turns to world y
    std::array<float, 16> m{};
    c.camera.GetViewToWorldMatrix(m);
    // The first three rows are the camera's axes in the world: x becomes (0, 1, 0), y becomes (-1,
    // 0, 0) and z stays. The last row holds the position, at indices 12 to 14.
    const std::array<float, 16> expected{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    for (size_t i = 0; i < m.size(); ++i) EXPECT_NEAR(m[i], expected[i], 1e-6) << i;
}

}  // namespace
