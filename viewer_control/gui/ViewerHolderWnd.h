#pragma once
// The 3D viewer's window inside the host's: the render panel in which the
// scene is drawn, with the navigation controls around it (a drag button that
// turns the view about X on the left, one that dollies on the right, one that
// turns about Y below with its captions, and the column of mode buttons at
// the top right). It turns the panel's mouse, wheel, key and timer events
// into calls of the navigation, offers the popup menu, keeps its parts laid
// out when resized, and is the view's holder for the scene graph.
//
//   auto* window = new cViewerHolderWnd(manipulator, *GetSceneGraph(), hostWidget);
//   GetSceneGraph()->CreateViewport(window->MakeHolder());
//
// The host's widget owns the window; the scene graph holds only a holder
// that forwards to it while it lives. The manipulator and the scene graph
// outlive the window. GUI thread.

#include <memory>

#include <QOpenGLWidget>
#include <QTimer>
#include <QWidget>

#include "viewer_control/ViewportManipulator.h"

class ICamera;
class IViewport;
class IViewportHolder;
class ISceneGraphImplementor;
class QLabel;
class QMenu;
class cNavigationButtonsWnd;
class cRotatingButton;
class cViewerHolderWnd;

// The panel the scene is drawn in; its mouse events go to the navigation.
// Keys are left to the window.
class cRenderAreaPanel final : public QOpenGLWidget {
public:
    explicit cRenderAreaPanel(cViewerHolderWnd& window);

protected:
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    cViewerHolderWnd& m_window;   // the parent
};

class cViewerHolderWnd final : public QWidget {
public:
    // The hold timer's interval: one glide step each tick while the left button is held.
    static constexpr int kHoldTimerMilliseconds = 100;

    cViewerHolderWnd(cViewportManipulator& manipulator, ISceneGraphImplementor& graph, QWidget* parent);
    ~cViewerHolderWnd() override;

    // The holder the scene graph keeps for this window's view.
    std::unique_ptr<IViewportHolder> MakeHolder();

    // The holder's operations.
    void SetViewport(IViewport* viewport) { m_viewport = viewport; }
    IViewport* GetViewport() const { return m_viewport; }
    // Repaints the render panel when a view exists; at once when asked.
    void Redraw(bool immediately);
    // Stops the hold timer; the window itself goes with its parent.
    void Close();
    // Switches between the layout with the navigation controls and the one
    // without; the view takes the panel's new size.
    void ShowNavigationControls(bool show);
    bool AreNavigationControlsShown() const { return m_controlsShown; }

    // The panel's events, in panel pixels.
    void PanelMousePress(Qt::MouseButton button, QPoint at, QPoint globalAt);
    void PanelMouseRelease(Qt::MouseButton button, QPoint at);
    void PanelMouseMove(QPoint at, Qt::KeyboardModifiers modifiers);
    void PanelDrag(int type, int degrees, uint32_t identifier);
    void PanelPaint();

    // The hold timer's tick: the navigation's glide.
    void OnHoldTimer();
    // The timer running while the left button is held in the panel.
    const QTimer& HoldTimer() const { return m_holdTimer; }
    // Fills menu with the navigation commands as they stand now.
    void FillPopupMenu(QMenu& menu) const;

    cRenderAreaPanel* RenderPanel() const { return m_renderPanel; }
    cNavigationButtonsWnd* NavigationButtons() const { return m_buttons; }
    cRotatingButton* RotateXButton() const { return m_rotateX; }
    cRotatingButton* DollyButton() const { return m_dolly; }
    cRotatingButton* RotateYButton() const { return m_rotateY; }
    QWidget* LeftPanel() const { return m_leftPanel; }
    QWidget* RightPanel() const { return m_rightPanel; }
    QWidget* DownPanel() const { return m_downPanel; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class Navigation;
    void SetNavigationLayout(bool show);
    void PlaceChildren();
    void SizeViewport();
    void RedrawScene();
    void PopupMenu(QPoint globalAt);

    cViewportManipulator& m_manipulator;   // the control's; outlives the window
    ISceneGraphImplementor& m_graph;       // the process's; outlives the window
    std::unique_ptr<Navigation> m_navigation;
    cNavigationButtonsWnd* m_buttons = nullptr;   // children from here on
    QWidget* m_leftPanel = nullptr;
    QWidget* m_rightPanel = nullptr;
    QWidget* m_downPanel = nullptr;
    cRotatingButton* m_rotateX = nullptr;
    cRotatingButton* m_dolly = nullptr;
    cRotatingButton* m_rotateY = nullptr;
    QLabel* m_rotateXCaption = nullptr;
    QLabel* m_rotateYCaption = nullptr;
    QLabel* m_dollyCaption = nullptr;
    cRenderAreaPanel* m_renderPanel = nullptr;
    IViewport* m_viewport = nullptr;   // the scene graph's, until it destroys the view
    QTimer m_holdTimer;
    bool m_controlsShown = true;
};
