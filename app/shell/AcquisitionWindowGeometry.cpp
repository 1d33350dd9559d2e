/*
 * Computes target frames, camera quarter turns and the viewer's camera texts from plain numbers.
 * Local helpers build direction vectors, normalise them and fill matrix columns. Directions carry
 * 0 as their fourth component and points carry 1. The viewpoint camera is found in steps: eye and
 * look-at point, view direction and up hint, a fitted rotation, its quaternion, and finally an
 * axis and angle as text.
 */
#include "app/shell/AcquisitionWindowGeometry.h"

#include <algorithm>
#include <cmath>

#include "core/NumberText.h"
#include "core/Status.h"
#include "math/BestFitFrame.h"
#include "settings/Oxd_Settings.h"

namespace {

// "%.3f" in the C locale.
std::string Fixed3(double value)
{
    return FixedText(value, 3);
}

Vector Normalised(const Vector& v)
{
    const double length = Norm(v);
    // A zero vector comes back unchanged, which avoids a division by zero.
    if (length == 0.0) return v;
    return Quotient(v, length);
}

Vector Direction(double x, double y, double z)
{
    return Vector(x, y, z, 0.0);
}

void SetColumn(VectorArray& array, int column, const Vector& v)
{
    for (int row = 0; row < 4; ++row) array(row, column) = v[row];
}

}  // namespace

int OxdTargetType(const std::string& id)
{
    // The order decides for an ID with both letters: "XD" gives 0. The search is case-sensitive,
    // so "x1" falls through to 2.
    if (id.find('X') != std::string::npos) return 0;
    if (id.find('D') != std::string::npos) return 1;
    return 2;
}

bool MakeOxdTargetFrame(const OxdTargetPositionID& position, Frame& frame)
{
    const Vector& axis = position.m_vecAxis;
    // Tested before frame is written, so a refused axis leaves the caller's frame as it was.
    if (axis[0] == 0.0 && axis[1] == 0.0 && axis[2] == 0.0) return false;
    const Vector a = Normalised(Direction(axis[0], axis[1], axis[2]));
    // Any vector not parallel to a; for a diagonal axis the rotated copy
    // below would be parallel, so that case gets its own.
    const Vector h = a[0] == a[1] && a[1] == a[2]
                         ? Normalised(Direction(a[0] + a[1] + 1.0, a[1] + a[2] - 1.0, a[0] + a[2]))
                         : Direction(a[2], a[0], a[1]);
    // h is generally not perpendicular to a, so the product is shorter than 1 and needs
    // normalising.
    const Vector u = Normalised(CrossProduct(a, h));
    // Taking a first and u second makes a, u, w right-handed.
    const Vector w = Normalised(CrossProduct(a, u));
    const Vector& c = position.m_vecCenter;
    frame = Frame(a, u, w, Vector(c[0] / 1000.0, c[1] / 1000.0, c[2] / 1000.0, 1.0));
    return true;
}

Frame CameraOrientationFrame(int index)
{
    Frame frame;
    // Returning here also keeps a negative remainder from indexing the tables below.
    if (index < 0) return frame;
    // Whole-number tables keep the quarter turns exact, where computed sines and cosines would
    // leave small residues.
    static constexpr double kCos[4] = {1, 0, -1, 0};
    static constexpr double kSin[4] = {0, 1, 0, -1};
    const int quarter = index % 4;
    frame(0, 0) = kCos[quarter];
    frame(0, 1) = -kSin[quarter];
    frame(1, 0) = kSin[quarter];
    frame(1, 1) = kCos[quarter];
    return frame;
}

ViewerCameraTexts ComputeViewpointCamera(int viewpoint, float x, float y, float z)
{
    const double big = std::max(x, y);
    const double small = std::min(x, y);
    const double side = viewpoint == 0 ? 1.0 : -1.0;
    // For x = 3, y = 2, z = 6 and viewpoint 0 the eye is (4.5, 4.5, -6) and the look-at point
    // (-4.5, -4.5, -1.2).
    const Vector eye(1.5 * big, side * 1.5 * big, -z, 1.0);
    const Vector lookAt(-1.5 * big, -side * 1.5 * big, -0.2 * z, 1.0);
    // Only a hint: in that example its dot product with the unscaled view direction is 9.6, so the
    // two are not perpendicular.
    const Vector up = Normalised(Direction(big, -side * big, small));
    const Vector d = Normalised(Direction(lookAt[0] - eye[0], lookAt[1] - eye[1], lookAt[2] - eye[2]));

    // The viewer's own camera looks along -z with y up.
    VectorArray from(3, 0.0);
    VectorArray to(3, 0.0);
    // Column by column, from and to must hold matching directions: view, up and side.
    SetColumn(from, 0, Direction(0, 0, -1));
    SetColumn(from, 1, Direction(0, 1, 0));
    SetColumn(from, 2, Direction(1, 0, 0));
    SetColumn(to, 0, d);
    SetColumn(to, 1, up);
    SetColumn(to, 2, CrossProduct(d, up));
    Frame rotation;
    // Because d and up need not be perpendicular, no rotation may map the three pairs exactly, so
    // the closest fit is taken.
    BestEffort(BestFitRotation(from, to, rotation, nullptr, 0.0));
    FltArray q;
    rotation.GetQuaternion(q);
    // Rounding can push the scalar part slightly past 1, which would make both the arc cosine and
    // the square root below NaN.
    const double w = std::clamp(q[3], -1.0, 1.0);
    const double angle = 2.0 * std::acos(w);
    const double s = std::sqrt(1.0 - w * w);
    // Near a zero angle s vanishes and the axis is undetermined; dividing by 1 keeps the numbers
    // finite.
    const double divisor = s <= 0.001 ? 1.0 : s;

    ViewerCameraTexts texts;
    texts.position = Fixed3(eye[0]) + " " + Fixed3(eye[1]) + " " + Fixed3(eye[2]);
    texts.orientation = Fixed3(q[0] / divisor) + " " + Fixed3(q[1] / divisor) + " " + Fixed3(q[2] / divisor) + " " +
                        Fixed3(angle);
    texts.nearDistance = Fixed3(1.0);
    // The far and focal distances depend on y alone: 2 gives "2.000" and "1.000".
    texts.farDistance = Fixed3(y);
    texts.focalDistance = Fixed3(y / 2.0);
    texts.zoomfactor = Fixed3(0.68);
    return texts;
}
