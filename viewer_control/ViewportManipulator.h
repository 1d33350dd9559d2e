#pragma once
// Navigation of the 3D view: the mouse, wheel, key and timer events of the
// render panel, the context menu's and buttons' mode choices and the drag
// buttons' rotations reach the camera through one manipulator. It decides
// whether navigation is allowed, handles the Alt gestures itself (Alt with
// the middle button pans, with the left button rotates about the view's
// centre point) and hands everything else to the current mode: Pan (0),
// Rotate (1, the start mode), SetRotCentre (2, glide a point to the centre),
// Zoom (3) and Dolly (4).
//
//   cViewportManipulator manipulator;          // one per viewer window
//   manipulator.SetView(&view);                // once the view can draw; view outlives it
//   manipulator.OnLButtonDown(x, y);
//   manipulator.OnMouseMove(x, y, keys);       // keys: Alt and Ctrl as the event saw them
//
// Each viewer window owns its manipulator and the manipulator its five mode
// objects, so two views never share a drag. Pixels are those of the render
// panel, y growing downwards; lengths are the scene's (millimetres), angles
// radians. Without a view every event changes only the button state. All
// calls on the window's thread.

#include <array>
#include <functional>
#include <memory>

// What navigation needs of the view it moves: the camera, the panel's size,
// the scene's extent and a redraw. The window implements it over its camera.
class NavigationView {
public:
    virtual ~NavigationView();
    virtual void GetPosition(double& x, double& y, double& z) = 0;
    virtual void SetPosition(double x, double y, double z) = 0;
    virtual void GetOrientationQuaternion(double& x, double& y, double& z, double& w) = 0;
    virtual void SetOrientationQuaternion(double x, double y, double z, double w) = 0;
    virtual double GetFocalDistance() = 0;
    // Row-vector form: a view-space point times the matrix gives the world
    // point; the last row holds the camera position.
    virtual void GetViewToWorldMatrix(float matrix[16]) = 0;
    virtual void Zoom(float factor) = 0;
    virtual void ZoomToSphere(float x, float y, float z, float radius) = 0;
    virtual void RotateAboutX(float angle) = 0;
    virtual void RotateAboutY(float angle) = 0;
    virtual void GetViewportSize(int& width, int& height) = 0;
    virtual void GetBoundingSphere(float& x, float& y, float& z, float& radius) = 0;
    virtual void Redraw() = 0;
    // The window's layout with or without the navigation controls.
    virtual void ShowNavigationControls(bool show) = 0;
};

// The modifier keys held during a mouse move.
struct ModifierKeys {
    bool alt = false;
    bool ctrl = false;
};

// Which buttons are held and where each was last seen, in panel pixels.
struct ButtonDrag {
    bool leftHeld = false;
    int lastLeftX = 0;
    int lastLeftY = 0;
    bool middleHeld = false;
    int lastMiddleX = 0;
    int lastMiddleY = 0;
};

// Navigation modes by their numbers, as the host and the menu give them.
enum ManipulatorModeId : int {
    kModePan = 0,
    kModeRotate = 1,
    kModeSetRotCentre = 2,
    kModeZoom = 3,
    kModeDolly = 4,
};

class IViewportManipulator {
public:
    virtual ~IViewportManipulator();
    virtual void OnLButtonDown(int x, int y) = 0;
    virtual void OnLButtonUp(int x, int y) = 0;
    virtual void OnMButtonDown(int x, int y) = 0;
    virtual void OnMButtonUp(int x, int y) = 0;
    // Runs show (which shows the menu and gives the chosen command, 0 when
    // dismissed) when the context menu is enabled; the command when it is
    // greater than 0, else 0.
    virtual int TrackContextMenu(const std::function<int()>& show) = 0;
    virtual void OnMouseWheel(int x, int y, int delta) = 0;
    virtual void OnMouseMove(int x, int y, ModifierKeys keys) = 0;
    // Alt and Ctrl write a trace line; nothing else.
    virtual void OnKeyDown(bool alt, bool ctrl) = 0;
    virtual void OnKeyUp(bool alt, bool ctrl) = 0;
    // 0 to 4 select that mode; any other number selects Rotate.
    virtual void SetMode(int mode) = 0;
    virtual int GetMode() const = 0;
    virtual void RotateAboutX(int degrees) = 0;
    virtual void RotateAboutY(int degrees) = 0;
    virtual void Dolly(int steps) = 0;
    virtual void ViewAll() = 0;
    virtual void OnTimer() = 0;
    virtual void EnableContextMenu(bool enable) = 0;
    virtual bool IsContextMenuEnabled() const = 0;
    // While disabled no mouse event reaches a mode and the Alt gestures do nothing.
    virtual void EnableMouseNavigation(bool enable) = 0;
    virtual bool IsMouseNavigationEnabled() const = 0;
    // Also has the view switch its layout.
    virtual void ShowNavigationControls(bool show) = 0;
    virtual bool AreNavigationControlsShown() const = 0;
};

class cViewportManipulator final : public IViewportManipulator {
public:
    cViewportManipulator();
    ~cViewportManipulator() override;
    cViewportManipulator(const cViewportManipulator&) = delete;
    cViewportManipulator& operator=(const cViewportManipulator&) = delete;

    // The view to move, or null when none can draw; borrowed, it outlives the
    // manipulator or is taken back with SetView(nullptr).
    void SetView(NavigationView* view);

    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void OnMButtonDown(int x, int y) override;
    void OnMButtonUp(int x, int y) override;
    int TrackContextMenu(const std::function<int()>& show) override;
    void OnMouseWheel(int x, int y, int delta) override;
    void OnMouseMove(int x, int y, ModifierKeys keys) override;
    void OnKeyDown(bool alt, bool ctrl) override;
    void OnKeyUp(bool alt, bool ctrl) override;
    void SetMode(int mode) override;
    int GetMode() const override;
    void RotateAboutX(int degrees) override;
    void RotateAboutY(int degrees) override;
    void Dolly(int steps) override;
    void ViewAll() override;
    void OnTimer() override;
    void EnableContextMenu(bool enable) override { m_contextMenuEnabled = enable; }
    bool IsContextMenuEnabled() const override { return m_contextMenuEnabled; }
    void EnableMouseNavigation(bool enable) override { m_mouseNavigationEnabled = enable; }
    bool IsMouseNavigationEnabled() const override { return m_mouseNavigationEnabled; }
    void ShowNavigationControls(bool show) override;
    bool AreNavigationControlsShown() const override { return m_navigationControlsShown; }

    class ManipulatorMode;

private:
    void AltPan(int x, int y);
    void AltRotate(int x, int y);

    NavigationView* m_view = nullptr;  // borrowed, see SetView
    bool m_contextMenuEnabled = true;
    bool m_mouseNavigationEnabled = true;
    bool m_navigationControlsShown = true;
    std::array<std::unique_ptr<ManipulatorMode>, 5> m_modes;  // by mode number
    ManipulatorMode* m_mode = nullptr;                       // points into m_modes
    ButtonDrag m_buttons;
};
