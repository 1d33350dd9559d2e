/*
 * Rigid motions are fitted by reducing the paired data to a small cross-covariance matrix H = sum
 * target source^T, decomposing it into U W V^T and taking U V^T, sign-corrected to determinant +1.
 * The 3 x 3 fits meet in SolveRigid, which fills a local RigidSolution; WriteFrame copies it to
 * the caller's frame after the solve has succeeded, so a refused fit leaves the old value. The
 * planar fits follow the same path through SolvePlanar with 2 x 2 blocks. Fits that find the
 * origin in a second step work on a copy of the frame and assign it last.
 */
#include "math/BestFitFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "math/internal/GeometryKernels.h"
#include "math/internal/SmallSvd.h"

namespace {

// Laid out like a Vector, x, y, z, w. Passed as a centre it switches centring off in
// CrossCovarianceXyz and makes the translation in SolveRigid come out as 0.
constexpr double kZero[4] = {0.0, 0.0, 0.0, 1.0};

// The rotation, translation, singular values and rank of one rigid solution.
struct RigidSolution {
    // r and t have no initial value and hold a solution only after SolveRigid returned true.
    double r[9];   // column-major
    double t[3];
    double w[3];
    int rank = 0;
};

// Partners share an index, so the surplus vectors of the longer array have to stay out of the
// centroids as well as the sums.
int CommonCount(const VectorArray& a, const VectorArray& b)
{
    return std::min(a.GetCount(), b.GetCount());
}

using geometry::IsFrameShaped;

// An exact comparison is enough: the answer only decides whether Centred subtracts, and
// subtracting a zero centre would give the same values. A centre that is not a number counts as no
// origin, so it spreads into the sums and the fit is refused.
bool IsOrigin(const double* c)
{
    return c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0;
}

// The centroid of x, y, z over the first count vectors; 0 for none.
void MeanXyz(const VectorArray& points, int count, double* out)
{
    out[0] = out[1] = out[2] = 0.0;
    const double* p = points.GetElements();
    for (int k = 0; k < count; ++k, p += 4) {
        // w is not looked at here; BestFitFrameMixed forms its own means from the points alone.
        out[0] += p[0];
        out[1] += p[1];
        out[2] += p[2];
    }
    // Without vectors the centroid stays at the origin instead of becoming 0 / 0, which lets a fit
    // of empty arrays end in the identity.
    if (count == 0) return;
    for (int i = 0; i < 3; ++i) out[i] /= count;
}

// x, y, z of vector p less the centre, which only moves vectors with w not 0 (directions
// have no position to centre).
void Centred(const double* p, const double* centre, bool centring, double* out)
{
    // With the centre (2, 0, 0) the point (3, 0, 0, 1) gives (1, 0, 0), while the direction (1, 0,
    // 0, 0) keeps its value.
    const bool move = centring && p[3] != 0.0;
    for (int i = 0; i < 3; ++i) out[i] = move ? p[i] - centre[i] : p[i];
}

// h(r, c) = sum a_i[r] b_i[c] over the centred common vectors; h column-major 3 x 3.
void CrossCovarianceXyz(const VectorArray& a, const double* ca, const VectorArray& b, const double* cb,
                        double* h)
{
    std::fill(h, h + 9, 0.0);
    const bool centreA = !IsOrigin(ca);
    const bool centreB = !IsOrigin(cb);
    const double* p = a.GetElements();
    const double* q = b.GetElements();
    const int count = CommonCount(a, b);
    for (int k = 0; k < count; ++k, p += 4, q += 4) {
        double x[3];
        double y[3];
        Centred(p, ca, centreA, x);
        Centred(q, cb, centreB, y);
        for (int c = 0; c < 3; ++c) {
            // The row comes from a and the column from b. The fits pass the target as a and the
            // source as b, so that U V^T maps source onto target; with the two swapped the result
            // would be the transposed, that is the inverse, rotation.
            for (int r = 0; r < 3; ++r) h[c * 3 + r] += x[r] * y[c];
        }
    }
}

// Leading singular values above the tolerance (0 selects rows x largest x 1e-10).
int CountAbove(const double* w, int n, double tolerance)
{
    // w must be sorted from the largest down, since w[0] sets the default and the count stops at
    // the first value that is too small. For w = (4, 1e-8, 1e-11) the default is 3 x 4 x 1e-10 =
    // 1.2e-9 and the rank 2. All zeros give a tolerance of 0, and 0 > 0 fails, so the rank is 0.
    if (tolerance == 0.0) tolerance = n * w[0] * 1e-10;
    int rank = 0;
    while (rank < n && w[rank] > tolerance) ++rank;
    return rank;
}

// Negating one column of an orthogonal matrix keeps it orthogonal and flips the sign of its
// determinant. The callers choose the last column, which belongs to the smallest singular value,
// so the fit loses the least.
void NegateColumn(double* m, int rows, int column)
{
    for (int r = 0; r < rows; ++r) m[column * rows + r] = -m[column * rows + r];
}

// out = u v^T for n x n column-major blocks.
void ProductWithTranspose(const double* u, const double* v, int n, double* out)
{
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            double s = 0.0;
            for (int k = 0; k < n; ++k) s += u[k * n + i] * v[k * n + j];
            out[j * n + i] = s;
        }
    }
}

// Column-major, so m[2] is row 0 of column 1.
double Determinant2(const double* m)
{
    return m[0] * m[3] - m[2] * m[1];
}

// Determinants whose sign decides the reflection correction, of matrices whose products may
// overflow (coordinates far from the origin): taken on a copy scaled by a power of two.
double ScaledDeterminant3(const double* h)
{
    double scaled[9];
    std::copy(h, h + 9, scaled);
    smallsvd::ScaleToUnit(scaled, 9);
    // This is the determinant of the scaled copy: its sign is that of det h, its size is not.
    return smallsvd::Determinant3(scaled);
}

// For SolvePlanar; here too only the sign may be used.
double ScaledDeterminant2(const double* h)
{
    double scaled[4];
    std::copy(h, h + 4, scaled);
    smallsvd::ScaleToUnit(scaled, 4);
    return Determinant2(scaled);
}

// Solves for the R that best turns the centred source onto the centred target, then places the
// translation so that cs lands on ct. h has to be column-major with the target along its rows and
// the source along its columns.
bool SolveRigid(const double* h, const double* ct, const double* cs, double tolerance, RigidSolution& out)
{
    double u[9];
    // Decompose works in place: u goes in as H and comes out as U. h itself is still needed below
    // for the sign of its determinant.
    std::copy(h, h + 9, u);
    double v[9];
    const bool converged = smallsvd::Decompose(u, 3, out.w, v);
    // Counted before the convergence test, so that SolveBestFitFrame can report a rank for a
    // refused fit too.
    out.rank = CountAbove(out.w, 3, tolerance);
    if (!converged) return false;
    // A reflection (det H < 0), or degenerate data whose missing direction the decomposition
    // chose freely: turn the weakest direction so that the rotation is proper.
    if (out.rank < 3 || ScaledDeterminant3(h) < 0.0) {
        // Each factor is made proper on its own, so their product has determinant +1. For H =
        // diag(3, 2, -1) the uncorrected product is diag(1, 1, -1); exactly one factor has a
        // negative determinant, and turning its last column gives the identity. With full rank and
        // det H > 0 the two signs already agree and nothing has to be turned.
        if (smallsvd::Determinant3(u) < 0.0) NegateColumn(u, 3, 2);
        if (smallsvd::Determinant3(v) < 0.0) NegateColumn(v, 3, 2);
    }
    ProductWithTranspose(u, v, 3, out.r);
    // Also refuses a rotation that is not a number.
    if (!(std::fabs(smallsvd::Determinant3(out.r) - 1.0) <= 1e-5)) return false;
    for (int i = 0; i < 3; ++i) {
        // Row i of R lies at r[i], r[3 + i] and r[6 + i]. For the single pair (1, 1, 1) and (2, 3,
        // 4) R is the identity and t = (1, 2, 3).
        out.t[i] = ct[i] - (out.r[i] * cs[0] + out.r[3 + i] * cs[1] + out.r[6 + i] * cs[2]);
    }
    return true;
}

void WriteFrame(const RigidSolution& s, Frame& result)
{
    // The qualified name calls the base class's SetSize whatever Frame itself declares. All 16
    // elements are written below, so nothing depends on what the resize leaves in them.
    result.FltMatrix::SetSize(4, 4);
    double* f = result.GetElements();
    for (int j = 0; j < 3; ++j) {
        // Columns are 3 apart in r but 4 apart in the frame: r[5], row 2 of column 1, goes to
        // f[6]. The origin follows at f[12] to f[14].
        for (int i = 0; i < 3; ++i) f[j * 4 + i] = s.r[j * 3 + i];
        f[j * 4 + 3] = 0.0;
    }
    for (int i = 0; i < 3; ++i) f[12 + i] = s.t[i];
    f[15] = 1.0;
}

void WriteSingularValues(const double* w, int n, FltArray& out)
{
    if (out.GetSize() != n) out.SetSize(n);
    for (int k = 0; k < n; ++k) out[k] = w[k];
}

// The top-left 3 x 3 block; false for a smaller matrix.
bool ToColumnMajor(const FltMatrix& m, double* out)
{
    if (m.GetRows() < 3 || m.GetColumns() < 3) return false;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) out[j * 3 + i] = m(i, j);
    }
    return true;
}

// Fits a rotation about the origin; on success writes the frame (origin 0), the singular
// values and the rank and returns true, else returns false and changes nothing. The rank
// travels apart from the verdict: rank 0 (a single centred point pair, no data at all) is a
// valid fit with the identity rotation.
bool FitRotation(const VectorArray& source, const VectorArray& target, Frame& result,
                 FltArray* singularValues, double tolerance, int& rank)
{
    double h[9];
    // Zero centres on both sides mean that no vector is moved, whatever its w; callers that need
    // centring do it beforehand.
    CrossCovarianceXyz(target, kZero, source, kZero, h);
    RigidSolution s;
    if (!SolveRigid(h, kZero, kZero, tolerance, s)) return false;
    WriteFrame(s, result);
    if (singularValues) WriteSingularValues(s.w, 3, *singularValues);
    rank = s.rank;
    return true;
}

// Sets the origin of a fitted rotation to ct - R cs.
void SetOriginAfterRotation(Frame& result, const double* ct, const double* cs)
{
    for (int i = 0; i < 3; ++i) {
        // Only column 3 is written and only columns 0 to 2 are read, so this works in place, but
        // the rotation has to be there first. For a quarter turn about z with cs = (5, 6, 7) and
        // ct = (-5, 7, 10), R cs is (-6, 5, 7) and the origin (1, 2, 3).
        result(i, 3) = ct[i] - (result(i, 0) * cs[0] + result(i, 1) * cs[1] + result(i, 2) * cs[2]);
    }
    result(3, 3) = 1.0;
}

// Vectors of a come first, then those of b. Partner arrays have to be joined in the same order, or
// vector i of one would no longer belong to vector i of the other.
VectorArray Concatenated(const VectorArray& a, const VectorArray& b)
{
    if (b.GetCount() == 0) return a;
    if (a.GetCount() == 0) return b;
    VectorArray result(a.GetCount() + b.GetCount(), 0.0);
    result.SetSubMatrix(0, 0, a);
    result.SetSubMatrix(0, a.GetCount(), b);
    return result;
}

// out = H for the planar fits from the 2 x 2 products, then the rotation into result.
int SolvePlanar(const double* h, Frame& result, double tolerance)
{
    double u[4] = {h[0], h[1], h[2], h[3]};
    double w[2];
    double v[4];
    // Data that is not a number (or whose products overflow) gives no rotation: refused like
    // the other fits, the frame keeps its value.
    if (!smallsvd::Decompose(u, 2, w, v)) return 0;
    // The default of CountAbove for two rows: w = (5, 3) gives 2 x 5 x 1e-10 = 1e-9.
    if (tolerance == 0.0) tolerance = 2 * w[0] * 1e-10;
    const int rank = (w[0] > tolerance ? 1 : 0) + (w[1] > tolerance ? 1 : 0);
    if (rank < 2 || ScaledDeterminant2(h) < 0.0) {
        // The same correction as in SolveRigid, with column 1 as the weakest direction.
        if (Determinant2(u) < 0.0) NegateColumn(u, 2, 1);
        if (Determinant2(v) < 0.0) NegateColumn(v, 2, 1);
    }
    double r[4];
    ProductWithTranspose(u, v, 2, r);
    result.FltMatrix::SetSize(4, 4);
    // Clears the z row and column and the origin, so that only the xy block is left to write. r is
    // column-major: r[1] is row 1 of column 0.
    result.SetToIdentity();
    result(0, 0) = r[0];
    result(1, 0) = r[1];
    result(0, 1) = r[2];
    result(1, 1) = r[3];
    // All-zero products also end here, with rank 0 but with result written, unlike the 0 for
    // refused data above.
    return rank;
}

}  // namespace

void ScatterMatrix(const VectorArray& points, const Vector& centre, FltMatrix& out)
{
    out.MakeZeros(3, 3);
    const int count = points.GetCount();
    if (count == 0) return;
    const double* c = centre.GetElements();
    const bool centring = !IsOrigin(c);
    const double* p = points.GetElements();
    for (int k = 0; k < count; ++k, p += 4) {
        double x[3];
        Centred(p, c, centring, x);
        for (int i = 0; i < 3; ++i) {
            // The product is symmetric, so only the elements with row >= column are summed; the
            // loop after the sums mirrors them.
            for (int j = i; j < 3; ++j) out(j, i) += x[i] * x[j];
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) out(i, j) = out(j, i);
    }
    // The count includes directions. With the centre (2, 0, 0), the point (4, 0, 0) and the
    // direction (1, 0, 0) give (4 + 1) / 2 = 2.5 at (0, 0).
    out.DivideBy(count);
}

void CrossCovariance(const VectorArray& a, const Vector& ca, const VectorArray& b, const Vector& cb,
                     FltMatrix& out)
{
    double h[9];
    // A positive factor on H scales the singular values but not the rotation, so the sum can stay
    // undivided. A tolerance other than 0 given to SolveBestFitFrame has to suit the size of this
    // sum.
    CrossCovarianceXyz(a, ca.GetElements(), b, cb.GetElements(), h);
    out.FltMatrix::SetSize(3, 3);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) out(i, j) = h[j * 3 + i];
    }
}

void PrincipalAxes(const Vector& origin, const FltMatrix& scatter, Frame& axes,
                   FltArray& singularValues, int* rank, double tolerance)
{
    double u[9];
    if (!ToColumnMajor(scatter, u)) {
        if (rank) *rank = 0;
        return;
    }
    double w[3];
    double v[9];
    if (!smallsvd::Decompose(u, 3, w, v)) {
        if (rank) *rank = 0;
        return;
    }
    if (rank) *rank = CountAbove(w, 3, tolerance);
    // The columns of u are the axes in order of falling spread. Reversing z makes a left-handed
    // set right-handed and still leaves z along the same line.
    if (smallsvd::Determinant3(u) < 0.0) NegateColumn(u, 3, 2);
    FltMatrix rotation(3, 3);
    std::copy(u, u + 9, rotation.GetElements());
    axes = Frame(rotation, origin);
    WriteSingularValues(w, 3, singularValues);
}

bool SolveBestFitFrame(const Vector& centreTarget, const Vector& centreSource,
                       const FltMatrix& crossCovariance, Frame& result, FltArray& singularValues,
                       int* rank, double tolerance)
{
    double h[9];
    if (!ToColumnMajor(crossCovariance, h)) {
        if (rank) *rank = 0;
        return false;
    }
    RigidSolution s;
    const bool ok = SolveRigid(h, centreTarget.GetElements(), centreSource.GetElements(), tolerance, s);
    // Written before the verdict is looked at: after a refusal it is whatever SolveRigid counted,
    // so success shows in the return value and not in the rank.
    if (rank) *rank = s.rank;
    if (!ok) return false;
    WriteFrame(s, result);
    WriteSingularValues(s.w, 3, singularValues);
    return true;
}

int BestFitRotation(const VectorArray& source, const VectorArray& target, Frame& result,
                    FltArray* singularValues, double tolerance)
{
    int rank = 0;
    // A 0 can be a refusal, with result untouched, or a valid rank 0, with result overwritten.
    return FitRotation(source, target, result, singularValues, tolerance, rank) ? rank : 0;
}

int BestFitFrame(const VectorArray& source, const VectorArray& target, Frame& result,
                 FltArray* singularValues, double tolerance)
{
    double ms[3];
    double mt[3];
    const int count = CommonCount(source, target);
    MeanXyz(source, count, ms);
    MeanXyz(target, count, mt);
    double h[9];
    // Taking out both centroids separates the rotation from the translation, which SolveRigid then
    // derives from the same centroids.
    CrossCovarianceXyz(target, mt, source, ms, h);
    RigidSolution s;
    if (!SolveRigid(h, mt, ms, tolerance, s)) return 0;
    WriteFrame(s, result);
    if (singularValues) WriteSingularValues(s.w, 3, *singularValues);
    return s.rank + 3;
}

int BestFitFrameMixed(const VectorArray& source, const VectorArray& target, Frame& result,
                      FltArray* singularValues, double tolerance)
{
    const int count = CommonCount(source, target);
    // Copies, because the centring below overwrites coordinates and w.
    VectorArray s = source.GetVectors(0, count - 1);
    VectorArray t = target.GetVectors(0, count - 1);
    double ms[3] = {0.0, 0.0, 0.0};
    double mt[3] = {0.0, 0.0, 0.0};
    int points = 0;
    for (int k = 0; k < count; ++k) {
        // The source's w alone decides; the partner in the target is taken as a point without a
        // look at its own w.
        if (s(3, k) != 1.0) continue;
        ++points;
        for (int i = 0; i < 3; ++i) {
            ms[i] += s(i, k);
            mt[i] += t(i, k);
        }
    }
    // With directions only both means stay 0, and so does the origin set below.
    if (points > 0) {
        for (int i = 0; i < 3; ++i) {
            ms[i] /= points;
            mt[i] /= points;
        }
        // Centred points become directions, so the rotation fit sees them like the others.
        for (int k = 0; k < count; ++k) {
            if (source(3, k) != 1.0) continue;
            for (int i = 0; i < 3; ++i) {
                s(i, k) -= ms[i];
                t(i, k) -= mt[i];
            }
            s(3, k) = 0.0;
            t(3, k) = 0.0;
        }
    }
    Frame fitted(result);
    int rank = 0;
    if (!FitRotation(s, t, fitted, singularValues, tolerance, rank)) return 0;
    SetOriginAfterRotation(fitted, mt, ms);
    // The only write to result, made once rotation and origin are both in place.
    result = fitted;
    return points > 0 ? rank + 3 : rank;
}

ReturnFltArray FitResiduals(const VectorArray& source, const VectorArray& target, const Frame& frame)
{
    const VectorArray moved = frame.Transform(source);
    // One entry for each source vector, so that index k means the same in both. A missing partner
    // gives not a number rather than 0, which would read as a perfect match.
    FltArray result(source.GetCount());
    for (int k = 0; k < source.GetCount(); ++k) {
        if (k >= target.GetCount()) {
            result[k] = std::numeric_limits<double>::quiet_NaN();
            continue;
        }
        double d[3];
        for (int i = 0; i < 3; ++i) d[i] = moved(i, k) - target(i, k);
        result[k] = std::sqrt(geometry::Dot(d, d));
    }
    return ReturnFltArray(result);
}

int BestFitFrameFromAxes(const TAxisSet& source, const TAxisSet& target, Frame& result,
                         double tolerance)
{
    Vector cs;
    Vector ct;
    // The centre found here serves as the reference point for the arms, and later as the point
    // that the origin has to carry over.
    const bool sourceIntersects = IntersectAxes(source, cs);
    // Only the source side decides the result; a target without intersection still has (0, 0, 0, 1).
    static_cast<void>(IntersectAxes(target, ct));
    const int n = std::min(source.GetCount(), target.GetCount());
    // Each axis gives two vectors: its direction at 2k and the unit arm from the centre to its
    // point at 2k + 1. Normalizing the arm keeps the distance of that point from weighing in the
    // fit.
    VectorArray sourceVectors(2 * n, 0.0);
    VectorArray targetVectors(2 * n, 0.0);
    const TAxisSet* sets[2] = {&source, &target};
    const Vector* centres[2] = {&cs, &ct};
    VectorArray* vectors[2] = {&sourceVectors, &targetVectors};
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < n; ++k) {
            const TAxis& axis = sets[side]->GetAxis(k);
            const Vector direction = axis.GetDirection();
            Vector arm = axis.GetPoint().Difference(*centres[side]);
            arm.Normalize();
            for (int i = 0; i < 3; ++i) {
                (*vectors[side])(i, 2 * k) = direction[i];
                (*vectors[side])(i, 2 * k + 1) = arm[i];
            }
        }
    }
    Frame fitted(result);
    int rank = 0;
    if (!FitRotation(sourceVectors, targetVectors, fitted, nullptr, tolerance, rank)) return 0;
    SetOriginAfterRotation(fitted, ct.GetElements(), cs.GetElements());
    result = fitted;
    return sourceIntersects ? rank + 1 : rank;
}

int BestFitFrameFromFrames(const FrameSet& source, const FrameSet& target, Frame& result,
                           double tolerance)
{
    const int n = std::min(source.GetCount(), target.GetCount());
    for (int k = 0; k < n; ++k) {
        // Every pair is checked before the first element is read, so one misshapen frame refuses
        // the whole fit.
        if (!IsFrameShaped(source.GetFrame(k)) || !IsFrameShaped(target.GetFrame(k))) return 0;
    }
    // The three axes of frame k become vectors 3k to 3k + 2; the origins play no part in the
    // rotation.
    VectorArray sourceAxes(3 * n, 0.0);
    VectorArray targetAxes(3 * n, 0.0);
    for (int k = 0; k < n; ++k) {
        for (int axis = 0; axis < 3; ++axis) {
            for (int i = 0; i < 3; ++i) {
                sourceAxes(i, 3 * k + axis) = source.GetFrame(k)(i, axis);
                targetAxes(i, 3 * k + axis) = target.GetFrame(k)(i, axis);
            }
        }
    }
    Frame fitted(result);
    int rank = 0;
    if (!FitRotation(sourceAxes, targetAxes, fitted, nullptr, tolerance, rank)) return 0;
    double origin[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < n; ++k) {
        const Frame& s = source.GetFrame(k);
        const Frame& t = target.GetFrame(k);
        for (int i = 0; i < 3; ++i) {
            // For a fixed rotation the best origin is the mean of t - R s over the pairs, so the
            // fitted rotation has to be complete before this sum.
            origin[i] += t(i, 3) - (fitted(i, 0) * s(0, 3) + fitted(i, 1) * s(1, 3) + fitted(i, 2) * s(2, 3));
        }
    }
    // No pairs give the origin 0 instead of 0 / 0.
    for (int i = 0; i < 3; ++i) fitted(i, 3) = n > 0 ? origin[i] / n : 0.0;
    fitted(3, 3) = 1.0;
    result = fitted;
    return rank + 3;
}

int BestFitPlanarRotation(const VectorArray& source, const VectorArray& target, Frame& result,
                          double tolerance)
{
    double h[4] = {0.0, 0.0, 0.0, 0.0};
    const int count = CommonCount(source, target);
    for (int k = 0; k < count; ++k) {
        for (int c = 0; c < 2; ++c) {
            // Only x and y are read, and nothing is centred: this is a turn about the z axis
            // through the origin.
            for (int r = 0; r < 2; ++r) h[c * 2 + r] += target(r, k) * source(c, k);
        }
    }
    return SolvePlanar(h, result, tolerance);
}

int BestFitPlanarRotationOfFrames(const Frame& source, const Frame& target, Frame& result,
                                  double tolerance)
{
    if (source.GetRows() < 2 || source.GetColumns() < 2 || target.GetRows() < 2 || target.GetColumns() < 2) {
        return 0;
    }
    double h[4];
    for (int c = 0; c < 2; ++c) {
        // H is S^T T of the two blocks, so the turn stands on the right, T ~ S R, and is expressed
        // in the source's own axes. With S the identity H is T itself.
        for (int r = 0; r < 2; ++r) h[c * 2 + r] = source(0, r) * target(0, c) + source(1, r) * target(1, c);
    }
    return SolvePlanar(h, result, tolerance);
}

void NearestIndices(const VectorArray& reference, const VectorArray& queries, FltArray& out)
{
    if (reference.GetCount() == 0) {
        out.SetSize(0);
        return;
    }
    out.SetSize(queries.GetCount());
    for (int q = 0; q < queries.GetCount(); ++q) {
        int best = 0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int k = 0; k < reference.GetCount(); ++k) {
            double d[3];
            for (int i = 0; i < 3; ++i) d[i] = queries(i, q) - reference(i, k);
            const double distance = geometry::Dot(d, d);
            // Squared distances order like distances, so no root is needed. The strict comparison
            // keeps the lower index on a tie, and a query with a coordinate that is not a number
            // never passes it and keeps index 0.
            if (distance < bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        out[q] = best;
    }
}

bool MatchInOrder(const VectorArray& points, const VectorArray& queries, FltArray& out, double tolerance)
{
    if (points.GetCount() == 0 || queries.GetCount() == 0) {
        out.SetSize(0);
        return false;
    }
    std::vector<double> matched;
    // Both the index of the query now sought and the number matched so far.
    int q = 0;
    for (int k = 0; k < points.GetCount(); ++k) {
        double d[3];
        for (int i = 0; i < 3; ++i) d[i] = queries(i, q) - points(i, k);
        // The distance must be strictly below the tolerance; the negated form also skips distances
        // that are not a number. A point passed over is not looked at again: points at x = 5, 0
        // against queries at x = 0, 5 match only point 1.
        if (!(std::sqrt(geometry::Dot(d, d)) < tolerance)) continue;
        matched.push_back(k);
        // Leaving here keeps q from indexing past the last query.
        if (++q == queries.GetCount()) break;
    }
    out.SetSize(static_cast<int>(matched.size()));
    for (size_t k = 0; k < matched.size(); ++k) out[static_cast<int>(k)] = matched[k];
    return q == queries.GetCount();
}

int RegisterViews(VectorArray* pointsA, VectorArray* pointsB, int views, Frame* frames)
{
    // Unusable arguments return the same 1 as a full run, so the value carries no verdict.
    if (pointsA == nullptr || pointsB == nullptr || frames == nullptr || views <= 0) return 1;
    auto at = [views](int a, int b) { return a * views + b; };
    for (int a = 0; a < views; ++a) {
        for (int b = a + 1; b < views; ++b) {
            // Pair (b, a) is filed with its roles swapped: pointsB[b, a] was seen in view a and so
            // joins pointsA[a, b]. Emptying the lower half afterwards keeps a second call from
            // adding the same points again.
            pointsA[at(a, b)] = Concatenated(pointsA[at(a, b)], pointsB[at(b, a)]);
            pointsB[at(a, b)] = Concatenated(pointsB[at(a, b)], pointsA[at(b, a)]);
            pointsA[at(b, a)] = VectorArray();
            pointsB[at(b, a)] = VectorArray();
        }
    }
    std::vector<Frame> moves(static_cast<size_t>(views));
    for (int pass = 0; pass < 20; ++pass) {
        for (int k = 0; k < views; ++k) {
            // p collects what view k saw and q the partners in the other views. With three views
            // and k = 1, p is B[0, 1] then A[1, 2], and q is A[0, 1] then B[1, 2].
            VectorArray p;
            VectorArray q;
            for (int m = 0; m < views; ++m) {
                if (m > k) {
                    p = Concatenated(p, pointsA[at(k, m)]);
                    q = Concatenated(q, pointsB[at(k, m)]);
                } else if (m < k) {
                    p = Concatenated(p, pointsB[at(m, k)]);
                    q = Concatenated(q, pointsA[at(m, k)]);
                }
            }
            moves[static_cast<size_t>(k)] = Frame();
            // A fit that is refused leaves the identity: this view does not move in this pass.
            static_cast<void>(BestFitFrame(p, q, moves[static_cast<size_t>(k)], nullptr, 0.0));
        }
        // All moves of a pass are found before the first is applied, so each view is fitted
        // against the same positions. The move found for view 0 is dropped, which holds that view
        // fixed.
        for (int k = 1; k < views; ++k) {
            const Frame& move = moves[static_cast<size_t>(k)];
            // The new move goes on the left because it was fitted to points that the earlier moves
            // had already shifted.
            frames[k] = move.Compose(frames[k]);
            // The stored points seen in view k follow its move, so the next pass finds only the
            // motion that remains.
            for (int m = k; m < views; ++m) pointsA[at(k, m)] = move.Transform(pointsA[at(k, m)]);
            for (int m = 0; m < k; ++m) pointsB[at(m, k)] = move.Transform(pointsB[at(m, k)]);
        }
    }
    return 1;
}
