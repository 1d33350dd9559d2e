#include "math/TAxis.h"

#include <cmath>
#include <vector>

#include "math/InvalidPoint.h"
#include "math/SingularValueDecomposition.h"
#include "math/internal/GeometryKernels.h"

namespace {

std::unique_ptr<FltMatrix> MakeAxis()
{
    return std::make_unique<TAxis>();
}

// An axis that is not two 4-component columns (one copied from another array, or read from
// a damaged set) counts as an axis without direction through an unusable point.
const double* ColumnOf(const TAxis& axis, int column)
{
    static constexpr double kMissing[4] = {0.0, 0.0, 0.0, 0.0};
    return axis.GetCount() == 2 ? axis.GetElements() + 4 * column : kMissing;
}

const double* DirectionOf(const TAxis& axis)
{
    return ColumnOf(axis, 0);
}

const double* PointOf(const TAxis& axis)
{
    return ColumnOf(axis, 1);
}

// u = e - (d . e) d, the part of e normal to the unit direction d.
void NormalPart(const double* e, const double* d, double* u)
{
    const double along = geometry::Dot(d, e);
    for (int i = 0; i < 3; ++i) u[i] = e[i] - along * d[i];
}

// Moves every vector p of points by s((p - P) . D) D, s = -1 towards the axis (the plane
// projection) or the foot itself for s = 0; w comes from the point or from P.
ReturnVectorArray Project(const TAxis& axis, const VectorArray& points, bool ontoAxis)
{
    VectorArray result(points);
    const double* d = DirectionOf(axis);
    const double* origin = PointOf(axis);
    double* p = result.GetElements();
    for (int k = 0; k < result.GetCount(); ++k, p += 4) {
        const double rel[3] = {p[0] - origin[0], p[1] - origin[1], p[2] - origin[2]};
        const double along = geometry::Dot(rel, d);
        for (int i = 0; i < 3; ++i) p[i] = ontoAxis ? origin[i] + along * d[i] : p[i] - along * d[i];
        if (ontoAxis) p[3] = origin[3];
    }
    return ReturnVectorArray(result);
}

}  // namespace

TAxis::TAxis() : VectorArray(2, 0.0)
{
    (*this)(3, 1) = 1.0;
}

TAxis::TAxis(const Vector& direction, const Vector& point) : VectorArray(2, 0.0)
{
    Vector unit(direction);
    unit.Normalize();
    SetSubMatrix(0, 0, unit);
    SetSubMatrix(0, 1, point);
}

TAxis::TAxis(const VectorArray& array) : VectorArray(array) {}

ReturnVectorArray TAxis::GetFrame() const
{
    Frame frame;
    frame.SetToZero();
    frame.SetSubMatrix(0, 2, GetDirection());
    frame.SetSubMatrix(0, 3, GetPoint());
    // A unit direction can always be completed; a zero one leaves the columns as they are.
    static_cast<void>(frame.OrthonormalizeRotation());
    const double* d = DirectionOf(*this);
    if (geometry::Dot(frame.GetElements() + 8, d) < 0.0) {
        frame.NegateColumn(2);
        frame.SwapColumns(0, 1);
    }
    return ReturnVectorArray(frame);
}

TAxis GetZAxis(const Frame& frame)
{
    TAxis axis;
    axis.SetSubMatrix(0, 0, frame.GetSubMatrix(0, 3, 2, 2));
    axis.SetSubMatrix(0, 1, frame.GetSubMatrix(0, 3, 3, 3));
    return axis;
}

TAxis CommonNormal(const TAxis& a, const TAxis& b, double tolerance)
{
    const double* da = DirectionOf(a);
    const double* db = DirectionOf(b);
    const double* pa = PointOf(a);
    const double* pb = PointOf(b);
    double n[3];
    geometry::Cross(da, db, n);
    const double d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    const double nu = std::sqrt(geometry::Dot(n, n));
    double t = 0.0;
    double u[3];
    if (nu <= tolerance) {
        NormalPart(d, da, u);
        if (geometry::Dot(u, u) == 0.0) {
            // Coincident axes: any normal will do; take it towards x, or y for an axis along x.
            const double ex[3] = {1.0, 0.0, 0.0};
            NormalPart(ex, da, u);
            if (geometry::Dot(u, u) == 0.0) {
                const double ey[3] = {0.0, 1.0, 0.0};
                NormalPart(ey, da, u);
            }
        }
    } else {
        const double dbdb = geometry::Dot(db, db);
        const double dadb = geometry::Dot(da, db);
        const double m[3] = {dbdb * da[0] - dadb * db[0], dbdb * da[1] - dadb * db[1],
                             dbdb * da[2] - dadb * db[2]};
        t = geometry::Dot(d, m) / (nu * nu);
        const double sign = geometry::Dot(d, n) >= 0.0 ? 1.0 : -1.0;
        for (int i = 0; i < 3; ++i) u[i] = sign * n[i] / nu;
    }
    return TAxis(Vector(u[0], u[1], u[2], 0.0),
                 Vector(pa[0] + t * da[0], pa[1] + t * da[1], pa[2] + t * da[2], 1.0));
}

double Distance(const TAxis& a, const TAxis& b, double tolerance)
{
    const double* da = DirectionOf(a);
    const double* pa = PointOf(a);
    const double* pb = PointOf(b);
    double n[3];
    geometry::Cross(da, DirectionOf(b), n);
    const double d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    const double nu = std::sqrt(geometry::Dot(n, n));
    if (nu <= tolerance) {
        double u[3];
        NormalPart(d, da, u);
        return std::sqrt(geometry::Dot(u, u));
    }
    return std::fabs(geometry::Dot(d, n)) / nu;
}

ReturnVectorArray ProjectOntoAxis(const TAxis& axis, const VectorArray& points)
{
    return Project(axis, points, true);
}

ReturnVectorArray ProjectOntoPlane(const TAxis& axis, const VectorArray& points)
{
    return Project(axis, points, false);
}

Vector IntersectTwoAxes(const TAxis& a, const TAxis& b)
{
    Vector result(0.0, 0.0, 0.0, 1.0);
    // A damaged axis (not two columns) has no point to offer.
    if (a.GetCount() != 2 || b.GetCount() != 2) {
        SetVectorInvalid(result);
        return result;
    }
    // x - t1 D1 = P1 and x - t2 D2 = P2 in the unknowns (t1, t2, x, y, z). An axis without
    // direction leaves its parameter free and pins x to its point; the minimum-norm solution
    // takes that parameter as 0.
    FltMatrix system(6, 5);
    FltMatrix rightSide(6, 1);
    const TAxis* axes[2] = {&a, &b};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) {
            system(3 * k + i, k) = -DirectionOf(*axes[k])[i];
            system(3 * k + i, 2 + i) = 1.0;
            rightSide(3 * k + i, 0) = PointOf(*axes[k])[i];
        }
    }
    FltMatrix solution;
    // A decomposition of this size always settles; the point is the answer either way.
    static_cast<void>(SolveLeftDivision(system, rightSide, solution, 0.0));
    for (int i = 0; i < 3; ++i) result[i] = solution(2 + i, 0);
    return result;
}

bool IntersectAxes(const TAxisSet& axes, Vector& out)
{
    out = Vector(0.0, 0.0, 0.0, 1.0);
    std::vector<const TAxis*> usable;
    for (int k = 0; k < axes.GetCount(); ++k) {
        const TAxis& axis = axes.GetAxis(k);
        // An axis without direction still counts: it pulls the solution towards its point.
        if (PointOf(axis)[3] == 0.0) continue;
        usable.push_back(&axis);
    }
    const int m = static_cast<int>(usable.size());
    if (m == 0) return false;
    FltMatrix system(3 * m, m + 3);
    FltMatrix rightSide(3 * m, 1);
    for (int k = 0; k < m; ++k) {
        for (int i = 0; i < 3; ++i) {
            system(3 * k + i, i) = 1.0;
            system(3 * k + i, 3 + k) = -DirectionOf(*usable[k])[i];
            rightSide(3 * k + i, 0) = PointOf(*usable[k])[i];
        }
    }
    FltMatrix solution;
    const bool converged = SolveLeftDivision(system, rightSide, solution, 0.0);
    for (int i = 0; i < 3; ++i) out[i] = solution(i, 0);
    return converged;
}

TAxis MeanAxis(const TAxisSet& axes)
{
    Vector point;
    // Without usable axes the mean axis runs through (0, 0, 0, 1).
    static_cast<void>(IntersectAxes(axes, point));
    Vector direction(0.0, 0.0, 0.0, 0.0);
    for (int k = 0; k < axes.GetCount(); ++k) {
        for (int i = 0; i < 3; ++i) direction[i] += DirectionOf(axes.GetAxis(k))[i];
    }
    return TAxis(direction, point);
}

double Angle(const TAxis& a, const TAxis& b)
{
    return geometry::UnsignedAngle(DirectionOf(a), DirectionOf(b));
}

double SignedAngle(const TAxis& axis, const TAxis& from, const TAxis& to)
{
    return geometry::SignedAngle(DirectionOf(axis), DirectionOf(from), DirectionOf(to));
}

TAxisSet::TAxisSet() : FltMatrixSet(0, &MakeAxis) {}

TAxisSet::TAxisSet(int count) : FltMatrixSet(count, &MakeAxis) {}
