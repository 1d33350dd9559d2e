/*
 * Turns mouse, wheel, timer and button input into camera moves on a NavigationView. The
 * manipulator records each button event in its own state, then passes it to the current mode
 * object, which keeps a second, separate record for its drags. Mouse moves with Alt but without
 * Ctrl are handled by the manipulator from its own record; other moves go to the mode. The free
 * helper functions do the geometry: pixels become world-space directions through the view-to-world
 * matrix, and the camera is then moved or turned. A drag is worked off move by move, each measured
 * from the last pixel stored, so a press must come before the moves.
 */
#include "viewer_control/ViewportManipulator.h"

#include <cmath>

#include "core/DebugOutput.h"

NavigationView::~NavigationView() = default;
IViewportManipulator::~IViewportManipulator() = default;

namespace {

struct NavVec {
    double x = 0, y = 0, z = 0;
};

NavVec operator-(const NavVec& a, const NavVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
NavVec operator+(const NavVec& a, const NavVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
NavVec operator*(double s, const NavVec& a) { return {s * a.x, s * a.y, s * a.z}; }
double NavDot(const NavVec& a, const NavVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double NavLength(const NavVec& a) { return std::sqrt(NavDot(a, a)); }
NavVec NavCross(const NavVec& a, const NavVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The navigation's constants are single-precision, so the turns they give
// stay the ones users know.
constexpr float kNavPi = 3.14f;
constexpr float kNavPerHalfTurn = 0.0027777778f;   // 1 / 360
constexpr float kNavDegree = 0.017444444f;         // 3.14 / 180
// Twice the 3.14 above, so that wrapping and reversing angles agree with the pixel turns.
constexpr double kNavFullTurn = 6.28;
constexpr double kNavQuarterTurn = 1.57;
// Multiplies pixel differences in world space for panning and for the glide to the centre.
constexpr double kNavMoveGain = 10.0;

// The row vector (x, y, z, w) times the view-to-world matrix, first three components.
NavVec NavTimesViewToWorld(NavigationView& view, float x, float y, float z, float w)
{
    // With w = 1 the matrix's last row, the camera position, is added; it cancels when two such
    // results are subtracted.
    float m[16];
    view.GetViewToWorldMatrix(m);
    NavVec r;
    r.x = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    r.y = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    r.z = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    return r;
}

// A panel pixel at the given view depth in world space. The pixel numbers are
// taken as view-space units; only differences of such points are used, so they
// act as directions.
NavVec NavUnprojectPixel(NavigationView& view, int x, int y, int depth)
{
    int w = 0, h = 0;
    view.GetViewportSize(w, h);
    // Panel y grows downwards and view y upwards, hence h - y.
    return NavTimesViewToWorld(view, static_cast<float>(x), static_cast<float>(h - y), static_cast<float>(depth), 1.0f);
}

int NavFocalDepth(NavigationView& view)
{
    // The cast drops the fraction towards zero, so a focal distance of 250.7 gives a depth of
    // -250.
    return static_cast<int>(-view.GetFocalDistance());
}

NavVec NavCameraPosition(NavigationView& view)
{
    NavVec p;
    view.GetPosition(p.x, p.y, p.z);
    return p;
}

void NavMoveCamera(NavigationView& view, const NavVec& d)
{
    const NavVec p = NavCameraPosition(view) + d;
    view.SetPosition(p.x, p.y, p.z);
}

using NavMatrix = double[3][3];

// Gives the matrix for column vectors, the same form as the turn matrix in
// NavRotateCameraAboutLine, so the two can be multiplied directly. The view-to-world matrix uses
// row vectors instead and must not be mixed with it.
void NavQuaternionToMatrix(double x, double y, double z, double w, NavMatrix q)
{
    const double n = x * x + y * y + z * z + w * w;
    // Only a quaternion that is noticeably off unit length is scaled. One of almost zero length is
    // left alone, which avoids a division by zero and yields practically the identity matrix.
    if (std::fabs(n - 1.0) > 1.1920929e-7 && n > 2.220446e-16) {
        const double s = 1.0 / std::sqrt(n);
        x *= s, y *= s, z *= s, w *= s;
    }
    q[0][0] = 1 - 2 * (y * y + z * z), q[0][1] = 2 * (x * y - z * w), q[0][2] = 2 * (x * z + y * w);
    q[1][0] = 2 * (x * y + z * w), q[1][1] = 1 - 2 * (x * x + z * z), q[1][2] = 2 * (y * z - x * w);
    q[2][0] = 2 * (x * z - y * w), q[2][1] = 2 * (y * z + x * w), q[2][2] = 1 - 2 * (x * x + y * y);
}

// Chooses by the trace's sign, else by the largest diagonal element, so that
// the square root is taken of the largest of the four.
void NavMatrixToQuaternion(const NavMatrix m, double& x, double& y, double& z, double& w)
{
    // For a unit quaternion the trace is 4w² - 1. The identity has trace 3, so s = 0.5 / 2 = 0.25
    // and w = 1. A half turn about x has the diagonal (1, -1, -1) and trace -1; the next branch
    // then gives s = 4, x = 1 and w = 0, where dividing by w would fail.
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        w = 0.25 / s, x = (m[2][1] - m[1][2]) * s, y = (m[0][2] - m[2][0]) * s, z = (m[1][0] - m[0][1]) * s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s, x = 0.25 * s, y = (m[0][1] + m[1][0]) / s, z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s, x = (m[0][1] + m[1][0]) / s, y = 0.25 * s, z = (m[1][2] + m[2][1]) / s;
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s, x = (m[0][2] + m[2][0]) / s, y = (m[1][2] + m[2][1]) / s, z = 0.25 * s;
    }
}

// Turns the camera (its position and orientation) by angle about the line
// through point with the unit direction axis.
void NavRotateCameraAboutLine(NavigationView& view, const NavVec& a, const NavVec& point, double angle)
{
    // Rodrigues' formula, which holds only for an axis of length 1. For the axis (0, 0, 1) and a
    // quarter turn, c = 0 and s = 1, and the matrix takes (1, 0, 0) to (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const NavMatrix r = {
        {c + t * a.x * a.x, t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y},
        {t * a.x * a.y + s * a.z, c + t * a.y * a.y, t * a.y * a.z - s * a.x},
        {t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, c + t * a.z * a.z},
    };
    double qx = 0, qy = 0, qz = 0, qw = 1;
    view.GetOrientationQuaternion(qx, qy, qz, qw);
    NavMatrix q;
    NavQuaternionToMatrix(qx, qy, qz, qw, q);
    // The turn stands on the left, so it acts in world axes after the present orientation. The
    // other order would turn about the camera's own axes.
    NavMatrix rq;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) rq[i][j] = r[i][0] * q[0][j] + r[i][1] * q[1][j] + r[i][2] * q[2][j];
    }
    // The position is turned relative to the point by the same matrix, so the camera keeps its
    // distance to the point. When the point is the camera position itself, rel is zero and only
    // the orientation changes.
    const NavVec rel = NavCameraPosition(view) - point;
    const NavVec turned = {r[0][0] * rel.x + r[0][1] * rel.y + r[0][2] * rel.z,
                           r[1][0] * rel.x + r[1][1] * rel.y + r[1][2] * rel.z,
                           r[2][0] * rel.x + r[2][1] * rel.y + r[2][2] * rel.z};
    NavMatrixToQuaternion(rq, qx, qy, qz, qw);
    view.SetOrientationQuaternion(qx, qy, qz, qw);
    const NavVec p = turned + point;
    view.SetPosition(p.x, p.y, p.z);
}

// The unsigned angle, from 0 to half a turn. Vectors shorter than 1e-5 have no usable direction
// and give 0.
double NavAngleBetween(const NavVec& u, const NavVec& v)
{
    const double lu = NavLength(u), lv = NavLength(v);
    double angle = 0.0;
    if (lu >= 1e-5 && lv >= 1e-5) {
        double cosine = NavDot(u, v) / (lu * lv);
        // Rounding can push the cosine of parallel vectors just past 1, for which acos would
        // return NaN.
        cosine = cosine < -1.0 ? -1.0 : (cosine > 1.0 ? 1.0 : cosine);
        angle = std::acos(cosine);
    }
    angle = std::fmod(angle, kNavFullTurn);
    return angle < 0 ? angle + kNavFullTurn : angle;
}

// The angle from u to v counted one way round the reference, from 0 up to a full turn. With the
// reference along z, going from x to y gives 1.57; going from y to x makes the cross product point
// away from the reference, so the angle becomes 6.28 - 1.57 = 4.71. Parallel vectors have a zero
// cross product, which counts as angle 0 to the reference, so their angle is not reversed.
double NavSignedAngle(const NavVec& u, const NavVec& v, const NavVec& reference)
{
    double angle = NavAngleBetween(u, v);
    if (NavAngleBetween(NavCross(u, v), reference) > kNavQuarterTurn) {
        angle = std::fmod(-angle, kNavFullTurn);
        if (angle < 0) angle += kNavFullTurn;
    }
    return angle;
}

// A drag of 360 pixels makes half a turn. Moving by (30, 40) is 50 pixels, so 50 * 3.14 / 360 =
// 0.436 radians. The result has no sign; the direction of the turn comes from the axis the caller
// builds.
double NavPixelAngle(int dx, int dy)
{
    const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    return distance * kNavPi * kNavPerHalfTurn;
}

// The turn of a drag from (lastX, lastY) to (x, y) about the line through the
// view's centre point, perpendicular to the drag and to the line of sight.
void NavRotateAboutCentre(NavigationView& view, int lastX, int lastY, int x, int y)
{
    int w = 0, h = 0;
    view.GetViewportSize(w, h);
    const int depth = NavFocalDepth(view);
    const NavVec c = NavUnprojectPixel(view, w / 2, h / 2, depth);
    // Both pixels are taken at the same depth, so depth and camera position cancel and only the
    // drag's direction in world space remains.
    const NavVec a = NavUnprojectPixel(view, x, y, depth) - NavUnprojectPixel(view, lastX, lastY, depth);
    const NavVec b = c - NavCameraPosition(view);
    // The order of the operands sets the sense of the turn; swapping them would reverse it.
    const NavVec axis = NavCross(b, a);
    const double length = NavLength(axis);
    // A drag of no length gives no axis, and normalising it would divide by zero.
    if (length == 0.0) return;
    NavRotateCameraAboutLine(view, (1.0 / length) * axis, c, NavPixelAngle(x - lastX, y - lastY));
}

// Alt and Ctrl with the left button in Rotate mode: a roll about the line of sight.
void NavRollAboutLineOfSight(NavigationView& view, int lastX, int lastY, int x, int y)
{
    int w = 0, h = 0;
    view.GetViewportSize(w, h);
    const NavVec position = NavCameraPosition(view);
    const NavVec b = NavUnprojectPixel(view, w / 2, h / 2, NavFocalDepth(view)) - position;
    const double length = NavLength(b);
    if (length == 0.0) return;
    // The roll is measured in panel pixels around the panel's centre, not in world space, so the
    // distance from the centre does not matter, only the direction.
    const NavVec u = {static_cast<double>(lastX - w / 2), static_cast<double>(lastY - h / 2), 0.0};
    const NavVec v = {static_cast<double>(x - w / 2), static_cast<double>(y - h / 2), 0.0};
    // Subtracting from a full turn reverses the sense. A drag from 100 pixels right of the centre
    // to 100 below it measures 1.57 and is passed on as 4.71. Using the camera position as the
    // point leaves the camera where it is.
    NavRotateCameraAboutLine(view, (1.0 / length) * b, position, kNavFullTurn - NavSignedAngle(u, v, {0, 0, 1}));
}

// A dolly step of s view units along the line of sight. The matrix's last row
// takes part, so a step also carries a tenth of the camera position, as the
// users know it.
NavVec NavDollyStep(NavigationView& view, float s)
{
    // With an unturned camera at (0, 0, 100), s = 20 gives 0.1 * (20 + 100) = 12 along z.
    return 0.1 * NavTimesViewToWorld(view, 0.0f, 0.0f, s, 1.0f);
}

}  // namespace

// One navigation mode with its own button state. The mouse operations get the
// view, null when none can draw.
class cViewportManipulator::ManipulatorMode {
public:
    virtual ~ManipulatorMode() = default;
    // The result tells the manipulator whether to redraw; modes without an animation keep this
    // false.
    virtual bool OnTimer(NavigationView*) { return false; }
    // An override that does not call this must itself record the held flag and pixel, since the
    // drag code relies on both.
    virtual void OnLButtonDown(int x, int y, NavigationView*)
    {
        m_buttons.leftHeld = true;
        m_buttons.lastLeftX = x, m_buttons.lastLeftY = y;
    }
    virtual void OnLButtonUp(int x, int y, NavigationView*)
    {
        m_buttons.leftHeld = false;
        m_buttons.lastLeftX = x, m_buttons.lastLeftY = y;
    }
    virtual void OnMButtonDown(int, int, NavigationView*) {}
    virtual void OnMButtonUp(int, int, NavigationView*) {}
    virtual void OnMouseMove(int, int, ModifierKeys, NavigationView*) {}
    // False means the wheel was not used, and the manipulator then zooms instead.
    virtual bool OnMouseWheel(int, int, int, NavigationView*) { return false; }
    virtual int GetMode() const = 0;

protected:
    void StoreLeft(int x, int y) { m_buttons.lastLeftX = x, m_buttons.lastLeftY = y; }

    // The mode's own record, filled only from events that the manipulator passes on while
    // navigation is enabled.
    ButtonDrag m_buttons;
};

namespace {

using ManipulatorMode = cViewportManipulator::ManipulatorMode;

class ManipulatorModePan final : public ManipulatorMode {
public:
    void OnMButtonDown(int x, int y, NavigationView*) override
    {
        m_buttons.middleHeld = true;
        m_buttons.lastMiddleX = x, m_buttons.lastMiddleY = y;
    }
    void OnMButtonUp(int x, int y, NavigationView*) override
    {
        m_buttons.middleHeld = false;
        m_buttons.lastMiddleX = x, m_buttons.lastMiddleY = y;
    }
    void OnMouseMove(int x, int y, ModifierKeys, NavigationView* view) override
    {
        if (view == nullptr || !m_buttons.leftHeld) return;
        const int depth = NavFocalDepth(*view);
        const NavVec prev = NavUnprojectPixel(*view, m_buttons.lastLeftX, m_buttons.lastLeftY, depth);
        // Previous minus current moves the camera against the drag, so the scene follows the
        // pointer. With an unturned camera, 5 pixels to the right move it by -50 in x.
        NavMoveCamera(*view, kNavMoveGain * (prev - NavUnprojectPixel(*view, x, y, depth)));
        // The next move must start from this pixel, or the distance already covered would be
        // applied again.
        StoreLeft(x, y);
    }
    int GetMode() const override { return kModePan; }
};

class ManipulatorModeRotate final : public ManipulatorMode {
public:
    void OnMouseMove(int x, int y, ModifierKeys keys, NavigationView* view) override
    {
        if (view == nullptr || !m_buttons.leftHeld) return;
        // Alt alone never arrives here, because the manipulator handles it; Ctrl alone rotates as
        // usual.
        if (keys.alt && keys.ctrl) {
            NavRollAboutLineOfSight(*view, m_buttons.lastLeftX, m_buttons.lastLeftY, x, y);
        } else {
            NavRotateAboutCentre(*view, m_buttons.lastLeftX, m_buttons.lastLeftY, x, y);
        }
        StoreLeft(x, y);
    }
    int GetMode() const override { return kModeRotate; }
};

// The point pressed glides towards the view's centre, one step per timer
// tick while the button is held, at most one step per pixel of distance.
class ManipulatorModeSetRotCentre final : public ManipulatorMode {
public:
    void OnLButtonDown(int x, int y, NavigationView* view) override
    {
        StoreLeft(x, y);
        // Without a view the step count stays 0, and the first tick ends the glide.
        ResetGlide();
        if (view != nullptr) {
            int w = 0, h = 0;
            view->GetViewportSize(w, h);
            const double dx = x - w / 2, dy = y - h / 2;
            // One step per whole pixel of distance: a press 30 right and 40 below the centre gives
            // 50 steps. A press exactly on the centre gives 0, which the next check keeps out of
            // the division.
            m_steps = static_cast<int>(std::sqrt(dx * dx + dy * dy));
            if (m_steps != 0) {
                const int depth = NavFocalDepth(*view);
                const NavVec c = NavUnprojectPixel(*view, w / 2, h / 2, depth);
                // Each of the 50 steps covers 10 / 50 of the offset, so a full glide adds up to
                // the same gain as a pan. The step can be fixed at the press because the glide
                // only shifts the camera and never turns it.
                m_step = (kNavMoveGain / m_steps) * (NavUnprojectPixel(*view, x, y, depth) - c);
            }
        }
        m_buttons.leftHeld = true;
    }
    // Releasing early stops the glide where it is; the steps already made are kept.
    void OnLButtonUp(int x, int y, NavigationView*) override
    {
        ResetGlide();
        StoreLeft(x, y);
        m_buttons.leftHeld = false;
    }
    // Ticks 1 to 50 of a 50-step glide move the camera. Tick 51 clears the held flag and still
    // returns true, and later ticks return false, so redraws stop even while the button stays
    // down.
    bool OnTimer(NavigationView* view) override
    {
        if (!m_buttons.leftHeld) return false;
        if (m_stepsDone >= 0 && m_stepsDone < m_steps && view != nullptr) {
            ++m_stepsDone;
            NavMoveCamera(*view, m_step);
        } else {
            ResetGlide();
            m_buttons.leftHeld = false;
        }
        return true;
    }
    int GetMode() const override { return kModeSetRotCentre; }

private:
    void ResetGlide()
    {
        m_steps = 0;
        m_stepsDone = 0;
        m_step = {};
    }

    int m_steps = 0;
    int m_stepsDone = 0;
    NavVec m_step;
};

class ManipulatorModeZoom final : public ManipulatorMode {
public:
    void OnMouseMove(int x, int y, ModifierKeys, NavigationView* view) override
    {
        if (view == nullptr || !m_buttons.leftHeld) return;
        const int dy = y - m_buttons.lastLeftY;
        if (dy == 0) return;
        // Only the direction counts: each move event applies one fixed factor, however many pixels
        // it covers.
        view->Zoom(dy > 0 ? 1.05f : 0.95f);
        StoreLeft(x, y);
    }
    int GetMode() const override { return kModeZoom; }
};

class ManipulatorModeDolly final : public ManipulatorMode {
public:
    void OnMouseMove(int x, int y, ModifierKeys, NavigationView* view) override
    {
        if (view == nullptr || !m_buttons.leftHeld) return;
        const int dy = m_buttons.lastLeftY - y;
        const NavVec d = NavDollyStep(*view, static_cast<float>(dy));
        NavMoveCamera(*view, dy > 0 ? -1.0 * d : d);
        StoreLeft(x, y);
    }
    bool OnMouseWheel(int, int, int delta, NavigationView* view) override
    {
        // True even without a view, so that the wheel in this mode never falls through to the
        // manipulator's zoom.
        if (view == nullptr) return true;
        const NavVec d = NavDollyStep(*view, static_cast<float>(delta));
        NavMoveCamera(*view, delta < 0 ? -1.0 * d : d);
        return true;
    }
    int GetMode() const override { return kModeDolly; }
};

}  // namespace

// Each object sits at the index that its GetMode returns. All five live as long as the
// manipulator, so m_mode can be a plain pointer, and a mode keeps its state while another is
// current.
cViewportManipulator::cViewportManipulator()
{
    m_modes[kModePan] = std::make_unique<ManipulatorModePan>();
    m_modes[kModeRotate] = std::make_unique<ManipulatorModeRotate>();
    m_modes[kModeSetRotCentre] = std::make_unique<ManipulatorModeSetRotCentre>();
    m_modes[kModeZoom] = std::make_unique<ManipulatorModeZoom>();
    m_modes[kModeDolly] = std::make_unique<ManipulatorModeDolly>();
    m_mode = m_modes[kModeRotate].get();
}

// Defined here because destroying the unique_ptr elements needs the complete ManipulatorMode,
// which the header only declares.
cViewportManipulator::~cViewportManipulator() = default;

void cViewportManipulator::SetView(NavigationView* view)
{
    // Modes receive the view with each call and never store it, so replacing this pointer is
    // enough.
    m_view = view;
}

void cViewportManipulator::OnLButtonDown(int x, int y)
{
    // Recorded before the check, so the manipulator's own button state stays right even while
    // navigation is disabled; the mode then sees nothing.
    m_buttons.leftHeld = true;
    m_buttons.lastLeftX = x, m_buttons.lastLeftY = y;
    if (m_mouseNavigationEnabled) m_mode->OnLButtonDown(x, y, m_view);
}

void cViewportManipulator::OnLButtonUp(int x, int y)
{
    m_buttons.leftHeld = false;
    m_buttons.lastLeftX = x, m_buttons.lastLeftY = y;
    if (m_mouseNavigationEnabled) m_mode->OnLButtonUp(x, y, m_view);
}

void cViewportManipulator::OnMButtonDown(int x, int y)
{
    m_buttons.middleHeld = true;
    m_buttons.lastMiddleX = x, m_buttons.lastMiddleY = y;
    if (m_mouseNavigationEnabled) m_mode->OnMButtonDown(x, y, m_view);
}

void cViewportManipulator::OnMButtonUp(int x, int y)
{
    m_buttons.middleHeld = false;
    m_buttons.lastMiddleX = x, m_buttons.lastMiddleY = y;
    if (m_mouseNavigationEnabled) m_mode->OnMButtonUp(x, y, m_view);
}

int cViewportManipulator::TrackContextMenu(const std::function<int()>& show)
{
    // Calling an empty std::function would throw, so a missing show counts as dismissed.
    if (!m_contextMenuEnabled || !show) return 0;
    const int command = show();
    return command > 0 ? command : 0;
}

void cViewportManipulator::OnMouseWheel(int x, int y, int delta)
{
    if (!m_mouseNavigationEnabled) return;
    // The mode is asked first, and only an unused wheel event zooms. The size of delta does not
    // matter: 120 and 240 both give one step of 1.05.
    if (m_mode->OnMouseWheel(x, y, delta, m_view) || delta == 0 || m_view == nullptr) return;
    m_view->Zoom(delta > 0 ? 1.05f : 0.95f);
}

void cViewportManipulator::OnMouseMove(int x, int y, ModifierKeys keys)
{
    if (!m_mouseNavigationEnabled) return;
    // Alt together with Ctrl goes on to the mode, where Rotate uses it for the roll.
    if (keys.alt && !keys.ctrl) {
        // With both buttons held, panning wins.
        if (m_buttons.middleHeld) {
            AltPan(x, y);
        } else if (m_buttons.leftHeld) {
            AltRotate(x, y);
        }
        // Returns even when no button is held, so a mode never sees a move with Alt alone.
        return;
    }
    m_mode->OnMouseMove(x, y, keys, m_view);
}

void cViewportManipulator::AltPan(int x, int y)
{
    if (m_view != nullptr) {
        const int depth = NavFocalDepth(*m_view);
        const NavVec prev = NavUnprojectPixel(*m_view, m_buttons.lastMiddleX, m_buttons.lastMiddleY, depth);
        NavMoveCamera(*m_view, kNavMoveGain * (prev - NavUnprojectPixel(*m_view, x, y, depth)));
    }
    // Stored without a view as well, so the first move after one is set does not cover the whole
    // distance since the press.
    m_buttons.lastMiddleX = x, m_buttons.lastMiddleY = y;
}

void cViewportManipulator::AltRotate(int x, int y)
{
    if (m_view != nullptr) NavRotateAboutCentre(*m_view, m_buttons.lastLeftX, m_buttons.lastLeftY, x, y);
    m_buttons.lastLeftX = x, m_buttons.lastLeftY = y;
}

void cViewportManipulator::OnKeyDown(bool alt, bool ctrl)
{
    if (alt) DebugLine("Alt key down\n");
    if (ctrl) DebugLine("Ctrl key down\n");
}

void cViewportManipulator::OnKeyUp(bool alt, bool ctrl)
{
    if (alt) DebugLine("Alt key up\n");
    if (ctrl) DebugLine("Ctrl key up\n");
}

void cViewportManipulator::SetMode(int mode)
{
    // The range check also protects the array index. Only the pointer changes; no mode is created
    // or reset.
    m_mode = (mode >= kModePan && mode <= kModeDolly) ? m_modes[mode].get() : m_modes[kModeRotate].get();
}

int cViewportManipulator::GetMode() const
{
    return m_mode->GetMode();
}

void cViewportManipulator::RotateAboutX(int degrees)
{
    // The view expects radians: 90 degrees become 90 * 0.017444444 = 1.57.
    if (m_view != nullptr) m_view->RotateAboutX(static_cast<float>(degrees) * kNavDegree);
}

void cViewportManipulator::RotateAboutY(int degrees)
{
    if (m_view != nullptr) m_view->RotateAboutY(static_cast<float>(degrees) * kNavDegree);
}

void cViewportManipulator::Dolly(int steps)
{
    if (m_view == nullptr) return;
    int w = 0, h = 0;
    m_view->GetViewportSize(w, h);
    // Multiplying before the integer division matters, as steps / 360 alone would be 0 for small
    // steps. A panel 400 high and 10 steps give 4000 / 360 = 11, and 360 steps give the full panel
    // height.
    const NavVec d = NavDollyStep(*m_view, static_cast<float>(h * steps / 360));
    NavMoveCamera(*m_view, steps > 0 ? -1.0 * d : d);
}

void cViewportManipulator::ViewAll()
{
    if (m_view == nullptr) return;
    float x = 0, y = 0, z = 0, radius = 0;
    m_view->GetBoundingSphere(x, y, z, radius);
    m_view->ZoomToSphere(x, y, z, radius);
}

void cViewportManipulator::OnTimer()
{
    // The mode runs first so that the redraw shows its step. This does not depend on whether mouse
    // navigation is enabled.
    if (m_mode->OnTimer(m_view) && m_view != nullptr) m_view->Redraw();
}

void cViewportManipulator::ShowNavigationControls(bool show)
{
    // Kept even without a view, so AreNavigationControlsShown always gives the last request.
    m_navigationControlsShown = show;
    if (m_view != nullptr) m_view->ShowNavigationControls(show);
}
