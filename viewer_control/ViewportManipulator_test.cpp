/*
 * Drives cViewportManipulator with mouse, wheel, timer and key calls and checks what it did to a
 * camera held only in memory. The fake view hands its stored position and orientation back to the
 * manipulator, so successive steps build on each other, and it records zooms, turns and redraws
 * for comparison. Tests that need a camera build a Navigated, which joins the two before the first
 * input. A drag is fed as a press followed by moves; pixel y grows downwards, so an upward drag
 * has a falling y.
 */
#include "viewer_control/ViewportManipulator.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/DebugOutput.h"

namespace {

// A camera without a window: identity orientation until turned, the
// view-to-world matrix the identity with the position in its last row, a
// 100 x 100 panel. It records what the manipulator asked of it.
class NavigationViewFake final : public NavigationView {
public:
    void GetPosition(double& x, double& y, double& z) override { x = px, y = py, z = pz; }
    void SetPosition(double x, double y, double z) override { px = x, py = y, pz = z; }
    void GetOrientationQuaternion(double& x, double& y, double& z, double& w) override
    {
        x = qx, y = qy, z = qz, w = qw;
    }
    void SetOrientationQuaternion(double x, double y, double z, double w) override { qx = x, qy = y, qz = z, qw = w; }
    double GetFocalDistance() override { return focal; }
    void GetViewToWorldMatrix(float m[16]) override
    {
        // Elements 0, 5, 10 and 15 form the diagonal. The stored quaternion is not worked in, so
        // the matrix stays unrotated even after SetOrientationQuaternion.
        for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
        m[12] = static_cast<float>(px), m[13] = static_cast<float>(py), m[14] = static_cast<float>(pz);
    }
    void Zoom(float factor) override { zooms.push_back(factor); }
    void ZoomToSphere(float x, float y, float z, float radius) override { sphere = {x, y, z, radius}; }
    void RotateAboutX(float angle) override { turnsX.push_back(angle); }
    void RotateAboutY(float angle) override { turnsY.push_back(angle); }
    void GetViewportSize(int& width, int& height) override { width = w, height = h; }
    void GetBoundingSphere(float& x, float& y, float& z, float& radius) override
    {
        // Four different numbers, so that a swapped or dropped value on the way to ZoomToSphere
        // shows up in the comparison of the ViewAll step.
        x = 1, y = 2, z = 3, radius = 4;
    }
    void Redraw() override { ++redraws; }
    void ShowNavigationControls(bool show) override { layouts.push_back(show); }

    double px = 0, py = 0, pz = 0;
    double qx = 0, qy = 0, qz = 0, qw = 1;
    double focal = 0.5;  // depth 0: pixels unproject onto the plane z = 0
    int w = 100, h = 100;
    std::vector<float> zooms, turnsX, turnsY;
    std::vector<float> sphere;
    std::vector<bool> layouts;
    int redraws = 0;
};

// The manipulator is given the address of view, so view is declared first: it is built before the
// manipulator and destroyed after it.
struct Navigated {
    NavigationViewFake view;
    cViewportManipulator manipulator;
    Navigated() { manipulator.SetView(&view); }
};

TEST(cViewportManipulator, SelectsRotateForUnknownModes)
{
    struct { int asked, selected; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 1}, {-1, 1}, {5, 1}};
    cViewportManipulator manipulator;
    EXPECT_EQ(manipulator.GetMode(), kModeRotate);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // Starts each case from a known mode. Without it, -1 would follow a case that had already
        // selected 1, and a SetMode that ignored -1 would still pass.
        manipulator.SetMode(kModeDolly);
        manipulator.SetMode(c.asked);
        EXPECT_EQ(manipulator.GetMode(), c.selected);
    }
}

TEST(cViewportManipulator, MovesNothingWhileMouseNavigationIsDisabled)
{
    for (int mode = kModePan; mode <= kModeDolly; ++mode) {
        SCOPED_TRACE(mode);
        Navigated n;
        n.manipulator.SetMode(mode);
        n.manipulator.EnableMouseNavigation(false);
        // The calls below take each way in once or more: left press, plain move, move with Alt,
        // middle press, wheel and timer. The position can be compared exactly, because nothing may
        // have been computed into it.
        n.manipulator.OnLButtonDown(10, 10);
        n.manipulator.OnMouseMove(30, 40, {});
        n.manipulator.OnMouseMove(35, 45, {true, false});
        n.manipulator.OnMButtonDown(35, 45);
        n.manipulator.OnMouseMove(60, 70, {true, false});
        n.manipulator.OnMouseWheel(0, 0, 120);
        n.manipulator.OnTimer();
        EXPECT_EQ(n.view.px, 0.0);
        EXPECT_EQ(n.view.py, 0.0);
        EXPECT_EQ(n.view.pz, 0.0);
        EXPECT_EQ(n.view.qw, 1.0);
        EXPECT_TRUE(n.view.zooms.empty());
    }
}

TEST(cViewportManipulator, ZoomsOnlyOnVerticalMoves)
{
    Navigated n;
    n.manipulator.SetMode(kModeZoom);
    n.manipulator.OnLButtonDown(10, 10);
    n.manipulator.OnMouseMove(50, 10, {});   // horizontal: no zoom, position not stored
    EXPECT_TRUE(n.view.zooms.empty());
    n.manipulator.OnMouseMove(50, 20, {});   // down from the press
    // 15 is still below the press at 10 on the panel, yet the result is 0.95: the move is compared
    // with the last stored position, 20, and not with the press.
    n.manipulator.OnMouseMove(50, 15, {});   // up
    EXPECT_EQ(n.view.zooms, (std::vector<float>{1.05f, 0.95f}));
}

TEST(cViewportManipulator, PansOnWhenTheMiddleButtonIsReleased)
{
    Navigated n;
    n.manipulator.SetMode(kModePan);
    n.manipulator.OnLButtonDown(100, 100);
    n.manipulator.OnMButtonDown(100, 100);
    // Only the middle button goes up. The left one is still held, so the next move must go on
    // panning from (100, 100).
    n.manipulator.OnMButtonUp(100, 100);
    n.manipulator.OnMouseMove(103, 98, {});
    // The pixels, taken as world units on the focal plane, times ten against
    // the drag: x 10 * (100 - 103), y 10 * ((100 - 100) - (100 - 98)).
    EXPECT_DOUBLE_EQ(n.view.px, -30.0);
    EXPECT_DOUBLE_EQ(n.view.py, -20.0);
    EXPECT_DOUBLE_EQ(n.view.pz, 0.0);
}

// Each view has its own mode objects: a press in one view leaves the other
// view's mode alone.
TEST(cViewportManipulator, TwoViewsNeverShareADrag)
{
    Navigated first, second;
    first.manipulator.SetMode(kModeZoom);
    second.manipulator.SetMode(kModeZoom);
    first.manipulator.OnLButtonDown(10, 10);
    // This view had no press of its own. If the drag were shared, the move from 10 to 30 would
    // zoom here by 1.05, as it does in the first view below.
    second.manipulator.OnMouseMove(10, 30, {});
    EXPECT_TRUE(second.view.zooms.empty());
    first.manipulator.OnMouseMove(10, 30, {});
    EXPECT_EQ(first.view.zooms, (std::vector<float>{1.05f}));
}

TEST(cViewportManipulator, DollyMovesByThePixelsMovedSinceThePress)
{
    Navigated n;
    n.manipulator.SetMode(kModeDolly);
    n.manipulator.OnLButtonDown(50, 50);
    n.manipulator.OnMouseMove(50, 45, {});   // 5 pixels up: a tenth of (0, 0, 5), against the view
    EXPECT_DOUBLE_EQ(n.view.pz, -0.5);
    EXPECT_DOUBLE_EQ(n.view.px, 0.0);
}

TEST(cViewportManipulator, WheelZoomsInEveryModeButDolly)
{
    for (int mode = kModePan; mode <= kModeDolly; ++mode) {
        SCOPED_TRACE(mode);
        Navigated n;
        n.manipulator.SetMode(mode);
        // No button is pressed before the wheel turns. The two opposite notches check both
        // directions, and in dolly mode they do not cancel: the camera ends at 22.8, not back at
        // 0.
        n.manipulator.OnMouseWheel(5, 5, 120);
        n.manipulator.OnMouseWheel(5, 5, -120);
        if (mode == kModeDolly) {
            EXPECT_TRUE(n.view.zooms.empty());
            // +120: (0, 0, 120) / 10 = 12; then -120 from there: the step
            // carries a tenth of the position: -(0.1 * (12 - 120)) = 10.8.
            EXPECT_NEAR(n.view.pz, 12.0 + 10.8, 1e-9);
        } else {
            EXPECT_EQ(n.view.zooms, (std::vector<float>{1.05f, 0.95f}));
            EXPECT_EQ(n.view.pz, 0.0);
        }
    }
}

TEST(cViewportManipulator, GlidesThePressedPointToTheCentreWhileHeld)
{
    struct { const char* name; int x, y, moves; double endX, endY; } cases[] = {
        // 3 right and 4 up of the centre is 5 pixels: five steps of 10 * (3, 4) / 5.
        {"OffCentre", 53, 46, 5, 30.0, 40.0},
        {"AtCentre", 50, 50, 0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Navigated n;
        n.manipulator.SetMode(kModeSetRotCentre);
        n.manipulator.OnLButtonDown(c.x, c.y);
        // Seven ticks are more than the longest case needs: five moves of (6, 8), one tick that
        // ends the glide, and one at rest that must change nothing.
        for (int tick = 0; tick < 7; ++tick) n.manipulator.OnTimer();
        EXPECT_NEAR(n.view.px, c.endX, 1e-9);
        EXPECT_NEAR(n.view.py, c.endY, 1e-9);
        EXPECT_EQ(n.view.redraws, c.moves + 1);  // the glide's end redraws once more, then it rests
    }
}

TEST(cViewportManipulator, ReleaseEndsTheGlide)
{
    Navigated n;
    n.manipulator.SetMode(kModeSetRotCentre);
    n.manipulator.OnLButtonDown(53, 46);
    n.manipulator.OnTimer();
    n.manipulator.OnLButtonUp(53, 46);
    n.manipulator.OnTimer();
    // One step of 10 * 3 / 5 = 6. A glide that outlived the release would stand at 12 after the
    // second tick and have redrawn twice.
    EXPECT_NEAR(n.view.px, 6.0, 1e-9);
    EXPECT_EQ(n.view.redraws, 1);
}

TEST(cViewportManipulator, AltDragTurnsAboutTheCentrePoint)
{
    Navigated n;
    // No mode is set, so this runs in the mode a new manipulator starts with.
    n.manipulator.OnLButtonDown(50, 50);
    n.manipulator.OnMouseMove(50, 40, {true, false});
    // Up by 10 pixels at the centre point (50, 50, 0): a turn about +z through
    // it by 10 pixels at 3.14 / 360 radians each.
    const double angle = 10.0 * static_cast<double>(3.14f * 0.0027777778f);
    // The camera starts at (-50, -50) as seen from the centre point. Turning that offset by the
    // angle and adding (50, 50) back gives about (4.55, -4.17).
    EXPECT_NEAR(n.view.px, 50.0 - 50.0 * std::cos(angle) + 50.0 * std::sin(angle), 1e-4);
    EXPECT_NEAR(n.view.py, 50.0 - 50.0 * std::sin(angle) - 50.0 * std::cos(angle), 1e-4);
    // A unit quaternion holds the sine and cosine of half the angle; for a turn about z the sine
    // stands in its z part.
    EXPECT_NEAR(n.view.qz, std::sin(angle / 2), 1e-6);
    EXPECT_NEAR(n.view.qw, std::cos(angle / 2), 1e-6);
}

TEST(cViewportManipulator, AltDragTowardsTheCentreLeavesTheCamera)
{
    Navigated n;
    n.manipulator.SetMode(kModePan);
    n.manipulator.OnLButtonDown(10, 90);
    // The centre lies (40, -40) from the press, four times the move (10, -10), so the drag has no
    // part across that line to turn by.
    n.manipulator.OnMouseMove(20, 80, {true, false});   // along the line to (50, 50)
    EXPECT_EQ(n.view.px, 0.0);
    EXPECT_EQ(n.view.py, 0.0);
    EXPECT_EQ(n.view.qw, 1.0);
}

TEST(cViewportManipulator, AltMiddleDragPansInEveryMode)
{
    Navigated n;
    n.manipulator.SetMode(kModeZoom);
    n.manipulator.OnMButtonDown(100, 100);
    // The same pixels as in the pan test must give the same shift, although the mode is zoom; the
    // empty zoom list shows that the mode itself did not act as well.
    n.manipulator.OnMouseMove(103, 98, {true, false});
    EXPECT_DOUBLE_EQ(n.view.px, -30.0);
    EXPECT_DOUBLE_EQ(n.view.py, -20.0);
    EXPECT_TRUE(n.view.zooms.empty());
}

TEST(cViewportManipulator, OffersTheMenuOnlyWhenEnabled)
{
    cViewportManipulator manipulator;
    int shown = 0;
    // When disabled, the callback must not run at all. When enabled it runs once, and a choice of
    // 0 or a negative one comes back as 0.
    struct { bool enabled; int chosen, result, shown; } cases[] = {
        {false, 32771, 0, 0}, {true, 32771, 32771, 1}, {true, 0, 0, 1}, {true, -1, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        shown = 0;
        manipulator.EnableContextMenu(c.enabled);
        EXPECT_EQ(manipulator.TrackContextMenu([&] { ++shown; return c.chosen; }), c.result);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST(cViewportManipulator, DragButtonsTurnAndDollyTheCamera)
{
    Navigated n;
    n.view.h = 360;
    n.manipulator.RotateAboutX(-12);
    n.manipulator.RotateAboutY(90);
    EXPECT_EQ(n.view.turnsX, (std::vector<float>{-12 * 0.017444444f}));
    EXPECT_EQ(n.view.turnsY, (std::vector<float>{90 * 0.017444444f}));
    n.manipulator.Dolly(1);   // one pixel of the panel's height: a tenth of it, against the view
    EXPECT_DOUBLE_EQ(n.view.pz, -0.1);
    n.manipulator.ViewAll();
    EXPECT_EQ(n.view.sphere, (std::vector<float>{1, 2, 3, 4}));
    n.manipulator.ShowNavigationControls(false);
    EXPECT_FALSE(n.manipulator.AreNavigationControlsShown());
    EXPECT_EQ(n.view.layouts, (std::vector<bool>{false}));
}

// A plain function can capture nothing, so the text it receives is kept in a global, which the
// test clears before use.
std::string g_navigationTrace;
void KeepNavigationTrace(const std::string& line)
{
    g_navigationTrace += line;
}

TEST(cViewportManipulator, TracesModifierKeys)
{
    cViewportManipulator manipulator;
    // Keys are traced even with mouse navigation switched off.
    manipulator.EnableMouseNavigation(false);
    g_navigationTrace.clear();
    const DebugOutputFunction previous = SetDebugOutput(&KeepNavigationTrace);
    manipulator.OnKeyDown(true, false);
    manipulator.OnKeyDown(false, true);
    // Both flags in one call give two lines, Alt first; the call after it, with neither flag, adds
    // none.
    manipulator.OnKeyUp(true, true);
    manipulator.OnKeyDown(false, false);
    // Put back before the comparison, so that later output no longer runs into this trace.
    SetDebugOutput(previous);
    EXPECT_EQ(g_navigationTrace, "Alt key down\nCtrl key down\nAlt key up\nCtrl key up\n");
}

}  // namespace
