/*
 * Drives a real cViewerHolderWnd and a real manipulator against a scene graph, camera and viewport
 * that merely record. The fixture shows the window at 826 x 547, and each test sends events or
 * calls the window directly, then compares geometry, redraw counts or the camera's list of calls.
 * Events are sent synchronously, so their effects can be checked on the next line. Showing the
 * window already records an aspect ratio, which is why tests that compare the whole list clear it
 * first.
 */
#include "viewer_control/gui/ViewerHolderWnd.h"

#include <array>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/gui/testsupport/TestApplication.h"
#include "core/DebugOutput.h"
#include "viewer_control/ICamera.h"
#include "viewer_control/ISceneGraphImplementor.h"
#include "viewer_control/gui/NavigationButtonsWnd.h"
#include "viewer_control/gui/RotatingButton.h"

namespace {

// A camera that records the turns, zooms and fits asked of it.
class RecordingCamera final : public ICamera {
public:
    void SetPosition(double, double, double) override {}
    void SetOrientationQuaternion(double, double, double, double) override {}
    void SetOrientation(double, double, double, double) override {}
    void SetNearDistance(double) override {}
    void SetFarDistance(double) override {}
    void SetFocalDistance(double) override {}
    void SetFieldOfView(double) override {}
    void GetPosition(double&, double&, double&) override {}
    void GetOrientationQuaternion(double&, double&, double&, double&) override {}
    void GetOrientation(double&, double&, double&, double&) override {}
    void GetNearDistance(double&) override {}
    void GetFarDistance(double&) override {}
    // Leaves the caller's variable untouched, so Navigation::GetFocalDistance returns its own
    // starting value of 0 in these tests.
    void GetFocalDistance(double&) override {}
    void GetFieldOfView(double&) override {}
    void GetViewToWorldMatrix(std::array<float, 16>&) override {}
    // std::to_string writes six decimals, so factors and angles are compared as text to that
    // precision: 1.05 becomes "Zoom 1.050000".
    void Zoom(float factor) override { calls.push_back("Zoom " + std::to_string(factor)); }
    void ZoomToSphere(float, float, float, float radius) override
    {
        calls.push_back("ZoomToSphere " + std::to_string(radius));
    }
    void RotateAboutX(float angle) override { calls.push_back("RotateAboutX " + std::to_string(angle)); }
    void RotateAboutY(float angle) override { calls.push_back("RotateAboutY " + std::to_string(angle)); }
    void RotateAboutZ(float) override {}
    void SetAspectRatio(int width, int height) override
    {
        calls.push_back("SetAspectRatio " + std::to_string(width) + " " + std::to_string(height));
    }

    // In the order made, so a comparison checks the sequence too and shows up any extra call.
    std::vector<std::string> calls;
};

// Gives back the size last set, which closes the loop in resizeEvent: the panel's size goes in
// through SizeViewport and comes out again as the camera's aspect ratio.
class RecordingViewport final : public IViewport {
public:
    void SetSize(int width, int height) override { w = width, h = height; }
    void GetSize(int& width, int& height) override { width = w, height = h; }
    int w = 0, h = 0;
};

// The scene graph as far as the window reaches it: redraws counted, the
// recording camera, a sphere of radius 4.
class RecordingSceneGraph final : public ISceneGraphImplementor {
public:
    void Initialize() override {}
    void Terminate() override {}
    ICamera* GetCamera() override { return &camera; }
    ISGBuilder* GetSceneGraphBuilder() override { return nullptr; }
    ISceneMappingBuilder* GetSceneMappingBuilder() override { return nullptr; }
    void CreateViewport(std::unique_ptr<IViewportHolder> h) override { holder = std::move(h); }
    void DestroyViewport() override { holder.reset(); }
    void SetBackgroundColour(float, float, float, float, float, float) override {}
    void ReleaseSceneData() override {}
    // Counts the request and does not pass it to the window, so the count shows how often a redraw
    // was asked for, not how often the panel painted.
    void Redraw(bool) override { ++redraws; }
    void Render() override {}
    void GetBoundingSphere(float& x, float& y, float& z, float& radius) override { x = y = z = 0, radius = 4; }

    RecordingCamera camera;
    std::unique_ptr<IViewportHolder> holder;
    int redraws = 0;
};

// Must format as RecordingCamera does, or expected and recorded texts would differ.
std::string Float(float value)
{
    return std::to_string(value);
}

// Takes edges with right and bottom exclusive, as the layout does: Rect(38, 0, 790, 506) is 752
// wide and 506 high.
QRect Rect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

struct ViewerWindowTest : testing::Test {
    ViewerWindowTest()
    {
        // Qt needs its application object before the first widget is made.
        TestApplication();
        window = std::make_unique<cViewerHolderWnd>(manipulator, graph, nullptr);
        // Set before the window is shown, so that the resize event delivered on showing already
        // sizes this viewport.
        window->SetViewport(&viewport);
        window->resize(826, 547);
        window->show();
    }
    // The window's destructor still calls the manipulator, so the window has to go first; the
    // order of the members below ensures the same.
    ~ViewerWindowTest() override { window.reset(); }

    // The position is in the widget's own pixels. For button, give the one that changed, or
    // NoButton for a move; held is the state after the event, so a release leaves its own button
    // out.
    void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }

    cViewportManipulator manipulator;
    RecordingSceneGraph graph;
    RecordingViewport viewport;
    std::unique_ptr<cViewerHolderWnd> window;
};

TEST_F(ViewerWindowTest, SwitchesBetweenTheTwoLayouts)
{
    // The anchors' arithmetic for a window of 826 x 547 (see ViewerLayout).
    EXPECT_EQ(window->RenderPanel()->geometry(), Rect(38, 0, 790, 506));
    // The strip below takes 547 - 506 = 41 pixels of height across the full width; the side strips
    // take 38 on the left and 826 - 790 = 36 on the right.
    EXPECT_EQ(window->DownPanel()->geometry(), Rect(0, 506, 826, 547));
    window->ShowNavigationControls(false);
    EXPECT_EQ(window->RenderPanel()->geometry(), Rect(0, 0, 826, 545));
    for (QWidget* part : {static_cast<QWidget*>(window->NavigationButtons()), window->LeftPanel(),
                          window->RightPanel(), window->DownPanel()}) {
        // isHidden() reports whether the part itself was hidden, whereas isVisible() would depend
        // on its parents as well.
        EXPECT_TRUE(part->isHidden());
    }
    EXPECT_EQ(viewport.w, 826);
    EXPECT_EQ(viewport.h, 545);
    window->ShowNavigationControls(true);
    EXPECT_EQ(window->RenderPanel()->geometry(), Rect(38, 0, 790, 506));
    EXPECT_FALSE(window->DownPanel()->isHidden());
    // 790 - 38 = 752: the viewport has followed the panel back to its smaller width.
    EXPECT_EQ(viewport.w, 752);
}

TEST_F(ViewerWindowTest, MinimisingKeepsThePlacesButRedraws)
{
    const int before = graph.redraws;
    // A height of 0 makes resizeEvent skip the placing, so the panel keeps its rectangle while the
    // redraw count still rises.
    window->resize(826, 0);
    EXPECT_EQ(window->RenderPanel()->geometry(), Rect(38, 0, 790, 506));
    EXPECT_GT(graph.redraws, before);
    window->resize(626, 447);
    // The window is 200 narrower and 100 lower than at the start, and the panel's right and bottom
    // edges move by as much: 790 to 590 and 506 to 406. Its width of 590 - 38 = 552 then reaches
    // the camera.
    EXPECT_EQ(window->RenderPanel()->geometry(), Rect(38, 0, 590, 406));
    EXPECT_EQ(graph.camera.calls.back(), "SetAspectRatio 552 406");
}

TEST_F(ViewerWindowTest, HoldTimerRunsFromLeftPressToReleaseOrRightPress)
{
    manipulator.EnableContextMenu(false);   // a right press must not open a menu here
    QWidget* panel = window->RenderPanel();
    EXPECT_FALSE(window->HoldTimer().isActive());
    SendMouse(panel, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    // Fatal on failure, as the timer's interval and id read below mean little unless it runs.
    ASSERT_TRUE(window->HoldTimer().isActive());
    EXPECT_EQ(window->HoldTimer().interval(), 100);
    const int first = window->HoldTimer().timerId();
    SendMouse(panel, QEvent::MouseButtonPress, {12, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(window->HoldTimer().timerId(), first);   // not started again
    // The left button is still held here, so it is the right press alone that stops the timer.
    SendMouse(panel, QEvent::MouseButtonPress, {12, 10}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_FALSE(window->HoldTimer().isActive());
    SendMouse(panel, QEvent::MouseButtonPress, {12, 10}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(panel, QEvent::MouseButtonRelease, {12, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(window->HoldTimer().isActive());
}

TEST_F(ViewerWindowTest, TimerTicksGlideThePressedPoint)
{
    manipulator.SetMode(kModeSetRotCentre);
    // Replaces the size the window had set, so Navigation::GetViewportSize reports 100 x 100 and
    // the press at 53, 46 lies 3 right of the middle and 4 above it.
    viewport.w = viewport.h = 100;
    SendMouse(window->RenderPanel(), QEvent::MouseButtonPress, {53, 46}, Qt::LeftButton, Qt::LeftButton);
    // Read after the press, which asks for a redraw of its own.
    const int before = graph.redraws;
    // Ticks are called by hand, so the test need not wait for the real timer. OnHoldTimer requests
    // no redraw itself; the two counted come from the manipulator through its view.
    window->OnHoldTimer();
    window->OnHoldTimer();
    EXPECT_EQ(graph.redraws, before + 2);
}

TEST_F(ViewerWindowTest, PopupMenuShowsTheModeAndSwitches)
{
    manipulator.SetMode(kModeZoom);
    manipulator.EnableMouseNavigation(false);
    QMenu menu;
    window->FillPopupMenu(menu);
    std::vector<std::string> lines;
    for (const QAction* action : menu.actions()) {
        // The count makes the mark: one '*' when checked, an empty string when not. Text and
        // command number follow, as in "*&Zoom 32771".
        std::string line = action->isSeparator() ? "-" : std::string(action->isChecked() ? 1 : 0, '*');
        if (!action->isSeparator()) line += action->text().toStdString() + " " + std::to_string(action->data().toInt());
        lines.push_back(line);
    }
    // Zoom is the one mode marked, and the mouse navigation item has no mark because it was
    // switched off above. The list fixes the order, the separators and the command numbers as
    // well.
    EXPECT_EQ(lines, (std::vector<std::string>{"&Pan 32768", "&Rotate 32769", "&Set rotation point 32770",
                                               "*&Zoom 32771", "&Dolly 32772", "-", "View &All 32773", "-",
                                               "*Show &navigation controls 32774",
                                               "Enable &mouse navigation 32775"}));
}

TEST_F(ViewerWindowTest, DragEventsTurnAndDollyByTheirButton)
{
    // Each row pairs an event type with an identifier. Where they belong together, -12 degrees
    // arrives at the camera as -12 * 0.017444444, about -0.209333, with its sign kept; the
    // mismatched and unknown rows expect no call.
    struct { const char* name; int type; uint32_t identifier; std::vector<std::string> calls; } cases[] = {
        {"RotateX", kVerticalDragEvent, kDragRotateAboutX, {"RotateAboutX " + Float(-12 * 0.017444444f)}},
        {"RotateYOnTheVerticalEvent", kVerticalDragEvent, kDragRotateAboutY, {}},
        {"RotateY", kHorizontalDragEvent, kDragRotateAboutY, {"RotateAboutY " + Float(-12 * 0.017444444f)}},
        {"DollyOnTheHorizontalEvent", kHorizontalDragEvent, kDragDolly, {}},
        {"Unknown", kVerticalDragEvent, 0x11111111, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        graph.camera.calls.clear();
        NavigationDragEvent drag(c.type, -12, c.identifier);
        // sendEvent does not take ownership, so the event may live on the stack; postEvent would
        // need one made with new.
        QCoreApplication::sendEvent(window->RenderPanel(), &drag);
        EXPECT_EQ(graph.camera.calls, c.calls);
    }
}

TEST_F(ViewerWindowTest, DragButtonsSendWholeDegrees)
{
    cRotatingButton* button = window->RotateXButton();
    // At a height of 100 the first move of 25 pixels gives 90 degrees, or 3.6 a pixel. The one
    // pixel after it sends 3, as fractions of a degree are dropped.
    button->resize(15, 100);
    graph.camera.calls.clear();
    SendMouse(button, QEvent::MouseButtonPress, {5, 0}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(button, QEvent::MouseMove, {5, 25}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(button->ShownFrame(), RotatingDrag::Frame2);
    SendMouse(button, QEvent::MouseMove, {5, 26}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(button->ShownFrame(), RotatingDrag::Frame1);
    // The release puts the normal frame back and sends no turn, so the list below holds just the
    // two moves.
    SendMouse(button, QEvent::MouseButtonRelease, {5, 26}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(button->ShownFrame(), RotatingDrag::FrameNormal);
    EXPECT_EQ(graph.camera.calls, (std::vector<std::string>{"RotateAboutX " + Float(90 * 0.017444444f),
                                                            "RotateAboutX " + Float(3 * 0.017444444f)}));
}

TEST_F(ViewerWindowTest, ModeButtonsFollowOnlyTheirOwnClicks)
{
    cNavigationButtonsWnd* column = window->NavigationButtons();
    EXPECT_EQ(manipulator.GetMode(), kModeRotate);
    // Button 205 stands for the rotate mode and 207 for zoom, as the checks against GetMode show.
    EXPECT_TRUE(column->Button(205)->isChecked());
    QTest::mouseClick(column->Button(207), Qt::LeftButton);
    EXPECT_EQ(manipulator.GetMode(), kModeZoom);
    EXPECT_FALSE(column->Button(205)->isChecked());
    EXPECT_TRUE(column->Button(207)->isChecked());
    graph.camera.calls.clear();
    // Button 209 acts once and is no mode: the camera is fitted to the graph's sphere of radius 4,
    // and 207 stays pressed.
    QTest::mouseClick(column->Button(209), Qt::LeftButton);
    EXPECT_TRUE(column->Button(207)->isChecked());
    EXPECT_EQ(graph.camera.calls, (std::vector<std::string>{"ZoomToSphere " + Float(4)}));
    QTest::mouseClick(column->Button(207), Qt::LeftButton);   // a second click keeps it pressed
    EXPECT_TRUE(column->Button(207)->isChecked());
}

// Kept outside the fixture because KeepWindowTrace is a plain function with no object to write to.
std::string g_windowTrace;
void KeepWindowTrace(const std::string& line)
{
    g_windowTrace += line;
}

TEST_F(ViewerWindowTest, KeysAndWheelReachTheNavigation)
{
    manipulator.EnableMouseNavigation(false);
    g_windowTrace.clear();
    const DebugOutputFunction previous = SetDebugOutput(&KeepWindowTrace);
    QTest::keyPress(window.get(), Qt::Key_Alt);
    QTest::keyRelease(window.get(), Qt::Key_Alt);
    // The earlier output is put back before the comparison, so nothing later in the run lands in
    // the trace.
    SetDebugOutput(previous);
    // For each key the window's own line comes first and the manipulator's second, which shows
    // that the event was passed on.
    EXPECT_EQ(g_windowTrace, "cViewerHolderWnd::OnKeyDown()\nAlt key down\ncViewerHolderWnd::OnKeyUp()\nAlt key up\n");
    manipulator.EnableMouseNavigation(true);
    graph.camera.calls.clear();
    // An angle delta of 120 is one notch of a usual wheel, and the camera is asked for a zoom of
    // 1.05. The horizontal part is 0, as wheelEvent reads the vertical turn alone.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.get(), &wheel);
    EXPECT_EQ(graph.camera.calls, (std::vector<std::string>{"Zoom " + Float(1.05f)}));
}

}  // namespace
