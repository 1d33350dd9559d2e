/*
 * Turns Qt events into calls of the viewport manipulator, which acts back on the camera and the
 * window through a Navigation object. Mouse and drag events reach the render panel and are passed
 * to the window's Panel functions; keys, the wheel and resizing are handled by the window itself.
 * Most handlers then ask the scene graph for a redraw. The scene graph can reach the panel through
 * the holder from MakeHolder, and the panel's paintGL leads back to the graph's Render. The
 * viewport pointer is null until SetViewport gives one, and sizing and repainting are skipped
 * until then.
 */
#include "viewer_control/gui/ViewerHolderWnd.h"

#include <array>

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>

#include "core/DebugOutput.h"
#include "core/Status.h"
#include "viewer_control/ICamera.h"
#include "viewer_control/ISceneGraphImplementor.h"
#include "viewer_control/NavigationMenu.h"
#include "viewer_control/ViewerLayout.h"
#include "viewer_control/gui/NavigationButtonsWnd.h"
#include "viewer_control/gui/RotatingButton.h"

namespace {

// Passes a width and a height, as QRect's right() lies one pixel inside the edge: a panel from 38
// to 790 becomes 752 wide, and its right() is 789.
QRect ToQRect(const LayoutRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// The scene graph's hold on the window: it forwards while the window lives
// and does nothing once the host has taken the window down with its own.
class ViewerWindowHolder final : public IViewportHolder {
public:
    explicit ViewerWindowHolder(cViewerHolderWnd* window) : m_window(window) {}
    bool HasRenderSurface() override { return m_window != nullptr && m_window->RenderPanel() != nullptr; }
    void SetViewport(IViewport* viewport) override
    {
        if (m_window != nullptr) m_window->SetViewport(viewport);
    }
    void Redraw(bool immediately) override
    {
        if (m_window != nullptr) m_window->Redraw(immediately);
    }
    void Close() override
    {
        // The window is hidden before its viewport is forgotten; from then on Redraw and
        // SizeViewport do nothing until another viewport is set.
        if (m_window == nullptr) return;
        m_window->Close();
        m_window->SetViewport(nullptr);
    }
    void ShowNavigationControls(bool show) override
    {
        if (m_window != nullptr) m_window->ShowNavigationControls(show);
    }

private:
    // Becomes null by itself when the window is destroyed, hence the test before each use. It does
    // not own the window.
    QPointer<cViewerHolderWnd> m_window;
};

}  // namespace

// What the navigation moves: the scene graph's camera (the stand-in, which
// does nothing, until a view exists) and this window's view.
class cViewerHolderWnd::Navigation final : public NavigationView {
public:
    Navigation(ISceneGraphImplementor& graph, cViewerHolderWnd& window) : m_graph(graph), m_window(window) {}

    void GetPosition(double& x, double& y, double& z) override { Camera().GetPosition(x, y, z); }
    void SetPosition(double x, double y, double z) override { Camera().SetPosition(x, y, z); }
    void GetOrientationQuaternion(double& x, double& y, double& z, double& w) override
    {
        Camera().GetOrientationQuaternion(x, y, z, w);
    }
    void SetOrientationQuaternion(double x, double y, double z, double w) override
    {
        Camera().SetOrientationQuaternion(x, y, z, w);
    }
    double GetFocalDistance() override
    {
        // Starts at 0 so that a camera which writes nothing still gives a defined result.
        double distance = 0.0;
        Camera().GetFocalDistance(distance);
        return distance;
    }
    void GetViewToWorldMatrix(float matrix[16]) override
    {
        std::array<float, 16> m{};
        Camera().GetViewToWorldMatrix(m);
        for (size_t i = 0; i < m.size(); ++i) matrix[i] = m[i];
    }
    void Zoom(float factor) override { Camera().Zoom(factor); }
    void ZoomToSphere(float x, float y, float z, float radius) override { Camera().ZoomToSphere(x, y, z, radius); }
    void RotateAboutX(float angle) override { Camera().RotateAboutX(angle); }
    void RotateAboutY(float angle) override { Camera().RotateAboutY(angle); }
    void GetViewportSize(int& width, int& height) override
    {
        // Without a viewport the size reported is 0 by 0, so a caller that divides by it must test
        // it first.
        width = height = 0;
        if (IViewport* viewport = m_window.GetViewport()) viewport->GetSize(width, height);
    }
    void GetBoundingSphere(float& x, float& y, float& z, float& radius) override
    {
        m_graph.GetBoundingSphere(x, y, z, radius);
    }
    void Redraw() override { m_graph.Redraw(false); }
    void ShowNavigationControls(bool show) override { m_window.ShowNavigationControls(show); }

private:
    ICamera& Camera() { return *m_graph.GetCamera(); }

    ISceneGraphImplementor& m_graph;
    cViewerHolderWnd& m_window;
};

cRenderAreaPanel::cRenderAreaPanel(cViewerHolderWnd& window) : QOpenGLWidget(&window), m_window(window)
{
    // Without tracking, Qt sends move events only while a button is held; with it the manipulator
    // also hears of plain moves.
    setMouseTracking(true);
    // The panel can hold the focus but handles no keys itself. QWidget ignores them, so Qt passes
    // them on to the parent, where keyPressEvent and keyReleaseEvent take them.
    setFocusPolicy(Qt::ClickFocus);
}

void cRenderAreaPanel::paintGL()
{
    m_window.PanelPaint();
}

void cRenderAreaPanel::mousePressEvent(QMouseEvent* event)
{
    m_window.PanelMousePress(event->button(), event->position().toPoint(), event->globalPosition().toPoint());
}

void cRenderAreaPanel::mouseReleaseEvent(QMouseEvent* event)
{
    m_window.PanelMouseRelease(event->button(), event->position().toPoint());
}

void cRenderAreaPanel::mouseMoveEvent(QMouseEvent* event)
{
    m_window.PanelMouseMove(event->position().toPoint(), event->modifiers());
}

bool cRenderAreaPanel::event(QEvent* event)
{
    if (event->type() == kVerticalDragEvent || event->type() == kHorizontalDragEvent) {
        // The cast relies on these two event types being used for NavigationDragEvent alone.
        // Returning true marks the event as handled.
        const auto* drag = static_cast<NavigationDragEvent*>(event);
        m_window.PanelDrag(event->type(), drag->Degrees(), drag->Identifier());
        return true;
    }
    return QOpenGLWidget::event(event);
}

cViewerHolderWnd::cViewerHolderWnd(cViewportManipulator& manipulator, ISceneGraphImplementor& graph, QWidget* parent)
    : QWidget(parent), m_manipulator(manipulator), m_graph(graph),
      m_navigation(std::make_unique<Navigation>(graph, *this))
{
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);   // the strips around the view show the window's colour
    m_buttons = new cNavigationButtonsWnd(manipulator, [this] { RedrawScene(); }, this);
    m_leftPanel = new QWidget(this);
    m_rightPanel = new QWidget(this);
    m_downPanel = new QWidget(this);
    m_rotateX = new cRotatingButton(RotatingDrag::Vertical, m_leftPanel);
    m_dolly = new cRotatingButton(RotatingDrag::Vertical, m_rightPanel);
    m_rotateY = new cRotatingButton(RotatingDrag::Horizontal, m_downPanel);
    m_rotateXCaption = new QLabel(QStringLiteral("Rotate X"), m_downPanel);
    m_rotateYCaption = new QLabel(QStringLiteral("Rotate Y"), m_downPanel);
    m_dollyCaption = new QLabel(QStringLiteral("Dolly "), m_downPanel);
    m_rotateXCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_rotateYCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_dollyCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Must exist before the three SetTarget calls below, which make it the receiver of the
    // buttons' drag events.
    m_renderPanel = new cRenderAreaPanel(*this);
    m_rotateX->SetTarget(m_renderPanel, kDragRotateAboutX);
    m_rotateY->SetTarget(m_renderPanel, kDragRotateAboutY);
    m_dolly->SetTarget(m_renderPanel, kDragDolly);
    m_holdTimer.setInterval(kHoldTimerMilliseconds);
    connect(&m_holdTimer, &QTimer::timeout, this, [this] { OnHoldTimer(); });
    m_manipulator.SetView(m_navigation.get());
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent has not
    // placed the children yet; SetNavigationLayout does it here.
    resize(ViewerWindowDesignedWidth(), ViewerWindowDesignedHeight());
    SetNavigationLayout(true);
}

cViewerHolderWnd::~cViewerHolderWnd()
{
    m_holdTimer.stop();
    // The manipulator outlives the window, and m_navigation is destroyed right after this body;
    // the manipulator would otherwise keep a dangling pointer.
    m_manipulator.SetView(nullptr);
}

std::unique_ptr<IViewportHolder> cViewerHolderWnd::MakeHolder()
{
    return std::make_unique<ViewerWindowHolder>(this);
}

void cViewerHolderWnd::Redraw(bool immediately)
{
    if (m_renderPanel == nullptr || m_viewport == nullptr) return;
    if (immediately) {
        // repaint() paints before it returns, while update() leaves the painting to the event
        // loop, where Qt merges several requests into one.
        m_renderPanel->repaint();
    } else {
        m_renderPanel->update();
    }
}

void cViewerHolderWnd::Close()
{
    // Stopped here as well, since a hidden panel may not receive the button release that normally
    // stops it.
    m_holdTimer.stop();
    hide();
}

void cViewerHolderWnd::ShowNavigationControls(bool show)
{
    // The layout comes first because SizeViewport reads the panel's new size. Hiding the controls
    // in a window of 826 x 547 takes the viewport from 752 x 506 to 826 x 545.
    SetNavigationLayout(show);
    SizeViewport();
    RedrawScene();
}

void cViewerHolderWnd::SetNavigationLayout(bool show)
{
    m_controlsShown = show;
    PlaceChildren();
}

// Works from the window's current size and m_controlsShown alone, so it can be called again at any
// time. It leaves the viewport's size alone; callers follow it with SizeViewport.
void cViewerHolderWnd::PlaceChildren()
{
    const ViewerWindowLayout layout = LayOutViewerWindow(width(), height(), m_controlsShown);
    m_renderPanel->setGeometry(ToQRect(layout.renderPanel));
    m_buttons->setGeometry(ToQRect(layout.navigationButtons));
    m_leftPanel->setGeometry(ToQRect(layout.leftPanel));
    m_rightPanel->setGeometry(ToQRect(layout.rightPanel));
    m_downPanel->setGeometry(ToQRect(layout.downPanel));
    // These rectangles are relative to the panel holding the button or caption, as setGeometry
    // takes the parent's coordinates.
    m_rotateX->setGeometry(ToQRect(layout.rotateXButton));
    m_dolly->setGeometry(ToQRect(layout.dollyButton));
    m_rotateY->setGeometry(ToQRect(layout.rotateYButton));
    m_rotateXCaption->setGeometry(ToQRect(layout.rotateXCaption));
    m_rotateYCaption->setGeometry(ToQRect(layout.rotateYCaption));
    m_dollyCaption->setGeometry(ToQRect(layout.dollyCaption));
    // The drag buttons and captions are children of these panels and vanish with them, so they
    // need no switching of their own.
    for (QWidget* part : {static_cast<QWidget*>(m_buttons), m_leftPanel, m_rightPanel, m_downPanel}) {
        part->setVisible(m_controlsShown);
    }
    m_renderPanel->raise();
    m_renderPanel->show();
}

void cViewerHolderWnd::SizeViewport()
{
    if (m_viewport != nullptr) m_viewport->SetSize(m_renderPanel->width(), m_renderPanel->height());
}

void cViewerHolderWnd::RedrawScene()
{
    m_graph.Redraw(false);
}

void cViewerHolderWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // With a width or height of 0 the children keep their last places and the viewport its last
    // size; only the redraw below is still asked for.
    if (width() != 0 && height() != 0) {
        PlaceChildren();
        if (m_viewport != nullptr) {
            SizeViewport();
            int w = 0, h = 0;
            // The camera gets the size the viewport reports, so the viewport must be sized first.
            // A window of 626 x 447 with controls gives a panel, and so an aspect ratio, of 552 x
            // 406.
            m_viewport->GetSize(w, h);
            m_graph.GetCamera()->SetAspectRatio(w, h);
        }
    }
    RedrawScene();
}

void cViewerHolderWnd::keyPressEvent(QKeyEvent* event)
{
    DebugLine("cViewerHolderWnd::OnKeyDown()\n");
    // Any other key arrives as two false flags, and still causes a redraw.
    m_manipulator.OnKeyDown(event->key() == Qt::Key_Alt, event->key() == Qt::Key_Control);
    RedrawScene();
}

void cViewerHolderWnd::keyReleaseEvent(QKeyEvent* event)
{
    DebugLine("cViewerHolderWnd::OnKeyUp()\n");
    m_manipulator.OnKeyUp(event->key() == Qt::Key_Alt, event->key() == Qt::Key_Control);
    RedrawScene();
}

void cViewerHolderWnd::wheelEvent(QWheelEvent* event)
{
    // A sideways wheel has no vertical turn and is ignored.
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        // Global coordinates, unlike the panel's mouse handlers, which pass panel pixels.
        const QPoint at = event->globalPosition().toPoint();
        m_manipulator.OnMouseWheel(at.x(), at.y(), delta);
        RedrawScene();
    }
    // Accepted even when nothing turned, so that Qt does not pass the event on to the host's
    // widget.
    event->accept();
}

void cViewerHolderWnd::PanelMousePress(Qt::MouseButton button, QPoint at, QPoint globalAt)
{
    switch (button) {
    case Qt::LeftButton:
        // Starting a running QTimer restarts its interval, so a repeated press would put off the
        // next tick. The second click of a double click also arrives here, by QWidget's default
        // handling.
        if (!m_holdTimer.isActive()) m_holdTimer.start();
        m_manipulator.OnLButtonDown(at.x(), at.y());
        RedrawScene();
        m_renderPanel->setFocus();
        break;
    case Qt::MiddleButton:
        m_manipulator.OnMButtonDown(at.x(), at.y());
        RedrawScene();
        m_renderPanel->setFocus();
        break;
    case Qt::RightButton:
        // The menu runs its own event loop, in which timers go on firing; left running, the glide
        // would continue behind the open menu.
        m_holdTimer.stop();
        PopupMenu(globalAt);
        RedrawScene();
        m_renderPanel->setFocus();
        break;
    default:
        break;
    }
}

void cViewerHolderWnd::PanelMouseRelease(Qt::MouseButton button, QPoint at)
{
    if (button == Qt::LeftButton) {
        m_holdTimer.stop();
        m_manipulator.OnLButtonUp(at.x(), at.y());
    } else if (button == Qt::MiddleButton) {
        m_manipulator.OnMButtonUp(at.x(), at.y());
    } else {
        // The right button did all its work on the press, so its release does not even redraw.
        return;
    }
    RedrawScene();
}

void cViewerHolderWnd::PanelMouseMove(QPoint at, Qt::KeyboardModifiers modifiers)
{
    m_manipulator.OnMouseMove(at.x(), at.y(),
                              {(modifiers & Qt::AltModifier) != 0, (modifiers & Qt::ControlModifier) != 0});
    RedrawScene();
}

void cViewerHolderWnd::PanelDrag(int type, int degrees, uint32_t identifier)
{
    // The X and dolly buttons share the vertical event type, so the identifier tells them apart.
    // Both must match: kDragRotateAboutY on a vertical event is dropped without a redraw.
    if (type == kVerticalDragEvent && identifier == kDragDolly) {
        m_manipulator.Dolly(degrees);
    } else if (type == kVerticalDragEvent && identifier == kDragRotateAboutX) {
        m_manipulator.RotateAboutX(degrees);
    } else if (type == kHorizontalDragEvent && identifier == kDragRotateAboutY) {
        m_manipulator.RotateAboutY(degrees);
    } else {
        return;
    }
    RedrawScene();
}

void cViewerHolderWnd::PanelPaint()
{
    m_graph.Render();
}

void cViewerHolderWnd::OnHoldTimer()
{
    // Unlike the mouse handlers this asks for no redraw itself; the manipulator has to do so
    // through its view, Navigation::Redraw.
    m_manipulator.OnTimer();
}

void cViewerHolderWnd::FillPopupMenu(QMenu& menu) const
{
    for (const NavigationMenuItem& item : NavigationMenuItems(m_manipulator)) {
        // Command 0 marks a separator here and "nothing chosen" in PopupMenu, so no real item may
        // use it.
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromLatin1(item.text));
        action->setData(item.command);
        action->setCheckable(true);
        action->setChecked(item.checked);
    }
}

void cViewerHolderWnd::PopupMenu(QPoint globalAt)
{
    // The menu is passed as a function, which leaves it to the manipulator whether to open it;
    // with the context menu disabled, a right press opens none.
    const int command = m_manipulator.TrackContextMenu([this, globalAt] {
        QMenu menu(this);
        FillPopupMenu(menu);
        // Blocks until the menu closes, and gives null when it is dismissed. The action belongs to
        // the menu, so its command is read before the menu goes out of scope.
        const QAction* chosen = menu.exec(globalAt);
        return chosen != nullptr ? chosen->data().toInt() : 0;
    });
    BestEffort(ApplyNavigationMenuCommand(m_manipulator, command));   // 0, the menu dismissed, does nothing
}
