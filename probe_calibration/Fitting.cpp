/*
 * Fits planes, lines and circles to points by least squares and measures points against such
 * shapes. The fits share one path: centroid, scatter matrix, principal axes; the circle fit then
 * solves for its centre in the fitted plane's own coordinates. Principal axes come with an
 * arbitrary sign, so the line and circle fits settle theirs by the order of the points, which must
 * therefore be the order of travel. The projecting and measuring routines take a frame, work in
 * its local coordinates and transform back where they return points.
 */
#include "probe_calibration/Fitting.h"

#include <cmath>

#include "core/Status.h"
#include "math/BestFitFrame.h"
#include "math/SingularValueDecomposition.h"
#include "math/Vector.h"

namespace {

constexpr double kFittingPi = 3.14159265358979323846;

// The z column is the direction in which the given matrix is smallest, so a caller picks its z
// axis by the matrix it passes. Singular values and rank are dropped.
Frame PrincipalFrame(const Vector& centre, const FltMatrix& scatter)
{
    Frame axes;
    FltArray singularValues;
    int rank = 0;
    PrincipalAxes(centre, scatter, axes, singularValues, &rank, 0.0);
    return axes;
}

// Callers negate y and z together: two sign changes keep the axes right-handed, one alone would
// make them a mirror image.
void NegateColumn(Frame& frame, int column)
{
    for (int row = 0; row < 3; ++row) frame(row, column) = -frame(row, column);
}

// The points in the frame's coordinates with local z set to 0.
VectorArray FlattenedLocal(const Frame& frame, const VectorArray& points)
{
    VectorArray local = frame.TransformInverse(points);
    for (int i = 0; i < local.GetCount(); ++i) local(2, i) = 0.0;
    return local;
}

}  // namespace

Frame FitPlane(const VectorArray& points)
{
    const Vector centre = Mean(points);
    FltMatrix scatter;
    ScatterMatrix(points, centre, scatter);
    return PrincipalFrame(centre, scatter);
}

Frame FitLineFrame(const VectorArray& points)
{
    const Vector centre = Mean(points);
    FltMatrix scatter;
    ScatterMatrix(points, centre, scatter);
    // t I - S: the direction of largest spread has the smallest value and
    // becomes the z axis.
    const double trace = scatter.Trace();
    // Spreads of 9, 1 and 0 have the trace 10 and become 1, 9 and 10, so the axis of spread 9 now
    // ranks smallest.
    for (int i = 0; i < 3; ++i) scatter(i, i) -= trace;
    scatter.Negate();
    return PrincipalFrame(centre, scatter);
}

Frame FitLine(const VectorArray& points, double& length)
{
    const int count = points.GetCount();
    if (count == 0) {
        length = 0.0;
        return Frame();
    }
    const Vector motion = Vector(points, count - 1).Difference(Vector(points, 0));
    Frame line;
    if (count < 3) {
        length = Norm(motion);
    } else {
        line = FitLineFrame(points);
        // The extent is signed here: negative when the fitted axis happens to point from the last
        // point towards the first.
        length = motion[0] * line(0, 2) + motion[1] * line(1, 2) + motion[2] * line(2, 2);
    }
    const Vector centre = Mean(points);
    for (int row = 0; row < 3; ++row) {
        line(row, 2) = motion[row] / length;
        line(row, 3) = centre[row];
        line(row, 0) = 0.0;
        line(row, 1) = 0.0;
    }
    line(3, 2) = 0.0;
    // Completes x and y perpendicular to the line; z stays as set.
    BestEffort(line.OrthonormalizeRotation());
    // Dividing by a negative length left z pointing backwards. For motion (-10, 0, 0) and a fitted
    // axis along +x, length is -10 and z is (1, 0, 0); the flip gives (-1, 0, 0) and length 10.
    if (length < 0.0) {
        NegateColumn(line, 1);
        NegateColumn(line, 2);
        length = -length;
    }
    return line;
}

Frame FitCircle(const VectorArray& points, double& angle, double& radius)
{
    Frame circle = FitPlane(points);
    VectorArray local = circle.TransformInverse(points);
    const int count = local.GetCount();
    angle = 0.0;
    radius = 0.0;
    if (count == 0) return circle;

    // |p|^2 = a x + b y + e with the centre (a/2, b/2) and radius^2 = |centre|^2 + e.
    FltMatrix rows(count, 3);
    FltMatrix squares(count, 1);
    for (int i = 0; i < count; ++i) {
        rows(i, 0) = local(0, i);
        rows(i, 1) = local(1, i);
        rows(i, 2) = 1.0;
        squares(i, 0) = local(0, i) * local(0, i) + local(1, i) * local(1, i);
    }
    FltMatrix solution;
    BestEffort(SolveLeftDivision(rows, squares, solution, 0.0));
    // A circle about (3, 4) of radius 13 solves to a = 6, b = 8, e = 144: the centre is (3, 4)
    // again and 9 + 16 + 144 = 169 gives the radius 13.
    const double cx = solution(0, 0) / 2.0;
    const double cy = solution(1, 0) / 2.0;
    const double radiusSquared = cx * cx + cy * cy + solution(2, 0);
    radius = radiusSquared > 0.0 ? std::sqrt(radiusSquared) : 0.0;

    for (int i = 0; i < count; ++i) {
        local(0, i) -= cx;
        local(1, i) -= cy;
    }
    // Moves the origin from the centroid to the centre. This must come before y is negated below,
    // as cy was measured along the present y axis.
    for (int row = 0; row < 3; ++row) circle(row, 3) += circle(row, 0) * cx + circle(row, 1) * cy;

    double sense = 0.0;
    // Cross products of neighbouring radius vectors add up to a positive sum for travel
    // counter-clockwise about z, to a negative one for clockwise.
    for (int i = 0; i + 1 < count; ++i) sense += local(0, i) * local(1, i + 1) - local(1, i) * local(0, i + 1);
    const int last = count - 1;
    const double cross = local(1, last) * local(0, 0) - local(0, last) * local(1, 0);
    const double dot = local(1, last) * local(1, 0) + local(0, last) * local(0, 0);
    angle = cross * cross + dot * dot > 0.0 ? std::atan2(cross, dot) : 0.0;
    if (sense * angle < 0.0) angle = -angle;
    // For clockwise travel z turns over, so the same travel is counter-clockwise about the new z
    // and the angle comes out positive: a quarter turn with -90 degrees becomes +90.
    if (sense < 0.0) {
        NegateColumn(circle, 1);
        NegateColumn(circle, 2);
        angle = -angle;
    }
    return circle;
}

void ProjectOntoPlane(const Frame& plane, const VectorArray& points, VectorArray& projected)
{
    projected = plane.Transform(FlattenedLocal(plane, points));
}

void PlaneDeviations(const Frame& plane, const VectorArray& points, VectorArray& deviations)
{
    VectorArray projected;
    ProjectOntoPlane(plane, points, projected);
    deviations = points.Difference(projected);
}

void ProjectOntoCircle(const Frame& circle, const VectorArray& points, VectorArray& projected, double& radius)
{
    VectorArray local = FlattenedLocal(circle, points);
    const int count = local.GetCount();
    double sum = 0.0;
    for (int i = 0; i < count; ++i) sum += std::hypot(local(0, i), local(1, i));
    radius = count > 0 ? sum / count : 0.0;
    for (int i = 0; i < count; ++i) {
        const double distance = std::hypot(local(0, i), local(1, i));
        // A point on the axis has no direction to move in and stays there, though its distance 0
        // counts in the mean radius.
        if (distance == 0.0) continue;
        local(0, i) *= radius / distance;
        local(1, i) *= radius / distance;
    }
    projected = circle.Transform(local);
}

void CircleDeviations(const Frame& circle, const VectorArray& points, VectorArray& deviations)
{
    VectorArray projected;
    double radius = 0.0;
    ProjectOntoCircle(circle, points, projected, radius);
    deviations = points.Difference(projected);
}

void LocalCoordinates(const VectorArray& points, const Frame& frame, FltArray& heights, FltArray& xs, FltArray& ys)
{
    const VectorArray local = frame.TransformInverse(points);
    const int count = local.GetCount();
    heights.SetSize(count);
    xs.SetSize(count);
    ys.SetSize(count);
    for (int i = 0; i < count; ++i) {
        heights[i] = local(2, i) - local(2, 0);
        xs[i] = local(0, i);
        ys[i] = local(1, i);
    }
}

void PolarCoordinates(const VectorArray& points, const Frame& frame, FltArray& angles, FltArray& radii,
                      FltArray& heights)
{
    const VectorArray local = frame.TransformInverse(points);
    const int count = local.GetCount();
    angles.SetSize(count);
    radii.SetSize(count);
    heights.SetSize(count);
    if (count == 0) return;
    const double start = std::atan2(local(1, 0), local(0, 0));
    for (int i = 0; i < count; ++i) {
        angles[i] = std::atan2(local(1, i), local(0, i)) - start;
        if (i > 0) {
            // A jump of more than three quarter turns is a crossing of the
            // atan2 cut: take whole turns off. (One turn alone would lose a
            // turn at each cut after the first.)
            const double step = angles[i] - angles[i - 1];
            // Compares with the angle before, itself already unwrapped. In steps of 45 degrees,
            // 180 is followed by a raw -135: the step -315 rounds to -1 turn, giving 225. At the
            // next cut 540 is followed by -135 again: -675 rounds to -2 turns, giving 585.
            if (std::fabs(step) > 1.5 * kFittingPi) angles[i] -= std::round(step / (2.0 * kFittingPi)) * 2.0 * kFittingPi;
        }
        radii[i] = std::hypot(local(0, i), local(1, i));
        heights[i] = local(2, i);
    }
    angles[0] = 0.0;
}
