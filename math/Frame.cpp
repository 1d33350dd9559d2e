/*
 * Implements a rigid transform as a 4 x 4 matrix stored column by column: composing, inverting,
 * mapping vectors, reading text, turning about an axis and converting to cylindrical parameters. A
 * frame can also hold a matrix of another shape, so the operations on raw elements test the shape
 * first and otherwise return an empty result, a not-a-number or do nothing. Inversion relies on R
 * being orthonormal, which Read and OrthonormalizeRotation establish and the other operations take
 * for granted. Results travel in a ReturnFrame, which takes over the elements by swapping and
 * leaves an identity behind.
 */
#include "math/Frame.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>

#include "math/internal/GeometryKernels.h"
#include "math/internal/MatrixTextReader.h"
#include "math/internal/SmallSvd.h"

namespace {

// Reports a bad argument from functions for which 0 is a valid displacement or angle.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// A frame whose (3, 3) element is 0 (or not a number) maps directions only.
bool MapsPoints(double corner)
{
    // The isnan test is needed because a not-a-number compares unequal to 0 and would otherwise
    // pass as a point-mapping corner.
    return corner != 0.0 && !std::isnan(corner);
}

std::unique_ptr<FltMatrix> MakeFrame()
{
    return std::make_unique<Frame>();
}

using geometry::IsFrameShaped;
using geometry::Multiply4x4;

// out = the inverse of the 4 x 4 block f by transposing R, as Frame::Invert computes it, with
// the bottom row (0, 0, 0, 1); a frame that maps directions only gets a zero column 3.
// out may be f.
void InvertFrame(const double* f, double* out)
{
    // Everything read before anything is written, and nothing read back from out: a wide load
    // of elements just stored one by one would wait for the stores.
    double m[16];
    std::copy(f, f + 16, m);
    const bool mapsPoints = MapsPoints(m[15]);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) out[j * 4 + i] = m[i * 4 + j];
        out[j * 4 + 3] = 0.0;
    }
    // Row i of R^T is column i of R.
    for (int i = 0; i < 3; ++i) {
        // This is -R^T t. For a quarter turn about z, with columns (0, 1, 0) and (-1, 0, 0), and t
        // = (1, 2, 0), it gives (-2, 1, 0).
        out[12 + i] = mapsPoints ? -(m[i * 4] * m[12]) - m[i * 4 + 1] * m[13] - m[i * 4 + 2] * m[14] : 0.0;
    }
    out[15] = mapsPoints ? 1.0 : 0.0;
}

bool IsAxisNumber(int axis)
{
    return axis >= 0 && axis <= 2;
}

// Must hold before a caller steps index * 4 through the raw elements, which is only right for
// arrays with four rows.
bool HoldsVector(const VectorArray& array, int index)
{
    return array.GetRows() == 4 && index >= 0 && index < array.GetCount();
}

}  // namespace

Frame::Frame() : Frame(ForOverwrite{})
{
    double* f = GetElements();
    // In column order the diagonal sits at 0, 5, 10 and 15, the multiples of 5. The loop has to
    // write all sixteen elements because the delegated constructor leaves them unwritten.
    for (int k = 0; k < 16; ++k) f[k] = k % 5 == 0 ? 1.0 : 0.0;
}

// The shape is taken over unchecked, which is why later operations cannot assume a 4 x 4 block.
Frame::Frame(const FltMatrix& matrix) : VectorArray(matrix) {}

Frame::Frame(const Vector& x, const Vector& y, const Vector& z, const Vector& origin) : Frame()
{
    SetSubMatrix(0, 0, x);
    SetSubMatrix(0, 1, y);
    SetSubMatrix(0, 2, z);
    SetSubMatrix(0, 3, origin);
    Frame& f = *this;
    // The vectors bring their own w components into row 3, so the bottom row has to be set after
    // the columns.
    f(3, 0) = f(3, 1) = f(3, 2) = 0.0;
    f(3, 3) = 1.0;
}

Frame::Frame(const FltMatrix& rotation, const Vector& origin) : Frame()
{
    Frame& f = *this;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) f(i, j) = rotation(i, j);
    }
    SetSubMatrix(0, 3, origin);
    // Element (3, 3) is left out on purpose of this reset: it keeps the w of origin, so an origin
    // with w = 0 makes a frame that maps directions only.
    f(3, 0) = f(3, 1) = f(3, 2) = 0.0;
}

Frame::Frame(ReturnFrame& temporary) noexcept
{
    TakeOver(temporary);
}

Frame& Frame::operator=(const FltMatrix& matrix)
{
    FltMatrix::operator=(matrix);
    return *this;
}

// Swapping avoids a copy; the temporary is left with the former value of this frame.
Frame& Frame::operator=(ReturnFrame& temporary) noexcept
{
    Swap(temporary);
    return *this;
}

Frame& Frame::operator=(ReturnFrame&& temporary) noexcept
{
    Swap(temporary);
    return *this;
}

ReturnFrame::ReturnFrame(Frame& result) noexcept : Frame(ForOverwrite{})
{
    // The swap hands result the unwritten elements of this new object, so the reset to identity
    // must come after it.
    Swap(result);
    result.SetToIdentity();
}

ReturnFrame::ReturnFrame(ReturnFrame&& other) noexcept : Frame(ForOverwrite{})
{
    Swap(other);
    other.SetToIdentity();
}

Vector Frame::GetOrigin() const
{
    return Vector(*this, 3);
}

ReturnFltMatrix Frame::GetRotation() const
{
    return GetSubMatrix(0, 2, 0, 2);
}

bool Frame::HasProperRotation(double tolerance) const
{
    if (!IsFrameShaped(*this)) return false;
    // The comparison is false for a not-a-number determinant, so Read rejects such a block too.
    return std::fabs(1.0 - Determinant3x3(*this)) < tolerance;
}

bool Frame::OrthonormalizeRotation()
{
    // The leading :: is needed because the member of the same name hides the free function.
    return ::OrthonormalizeRotation(*this);
}

bool Frame::IsNearIdentity(double translationTolerance, double rotationTolerance) const
{
    if (!IsFrameShaped(*this)) return false;
    const Frame& f = *this;
    // For a small rotation the elements above the diagonal are about plus or minus the angles in
    // radians: a turn of 0.001 about z gives f(0, 1) = -0.001. rotationTolerance can therefore be
    // read as an angle.
    return std::fabs(f(0, 3)) < translationTolerance && std::fabs(f(1, 3)) < translationTolerance &&
           std::fabs(f(2, 3)) < translationTolerance && std::fabs(f(0, 1)) < rotationTolerance &&
           std::fabs(f(0, 2)) < rotationTolerance && std::fabs(f(1, 2)) < rotationTolerance;
}

ReturnFrame Frame::ComposeInverse(const Frame& other) const
{
    ReturnFrame result(ForOverwrite{});
    // The result still has unwritten elements here, so a wrong shape must shrink it to 0 x 0
    // before it is returned.
    if (!IsFrameShaped(*this) || !IsFrameShaped(other)) {
        result.FltMatrix::SetSize(0, 0);
        return result;
    }
    double inverse[16];
    InvertFrame(other.GetElements(), inverse);
    Multiply4x4(GetElements(), inverse, result.GetElements());
    return result;
}

ReturnFrame Frame::InverseCompose(const Frame& other) const
{
    ReturnFrame result(ForOverwrite{});
    if (!IsFrameShaped(*this) || !IsFrameShaped(other)) {
        result.FltMatrix::SetSize(0, 0);
        return result;
    }
    double inverse[16];
    InvertFrame(GetElements(), inverse);
    Multiply4x4(inverse, other.GetElements(), result.GetElements());
    return result;
}

Frame& Frame::operator*=(const Frame& other)
{
    // A wrong shape leaves this frame unchanged, whereas Compose answers with an empty result.
    if (!IsFrameShaped(*this) || !IsFrameShaped(other)) return *this;
    // The product is built aside because both factors are still being read; other may be this very
    // frame.
    double product[16];
    Multiply4x4(GetElements(), other.GetElements(), product);
    std::copy(product, product + 16, GetElements());
    return *this;
}

ReturnFrame Inverse(const Frame& frame)
{
    ReturnFrame result(Frame::ForOverwrite{});
    if (!IsFrameShaped(frame)) {
        // Another shape is handed back as it is.
        result.FltMatrix::operator=(frame);
        return result;
    }
    InvertFrame(frame.GetElements(), result.GetElements());
    return result;
}

void Frame::Invert()
{
    if (!IsFrameShaped(*this)) return;
    Frame& f = *this;
    std::swap(f(0, 1), f(1, 0));
    std::swap(f(0, 2), f(2, 0));
    std::swap(f(1, 2), f(2, 1));
    // t is saved first because the loop below overwrites column 3 while it still needs all three
    // old values. By then the swaps have made row i of the block row i of R^T.
    const double t[3] = {f(0, 3), f(1, 3), f(2, 3)};
    if (!MapsPoints(f(3, 3))) {
        f(0, 3) = f(1, 3) = f(2, 3) = 0.0;
        return;
    }
    for (int i = 0; i < 3; ++i) f(i, 3) = -(f(i, 0) * t[0]) - f(i, 1) * t[1] - f(i, 2) * t[2];
    f(3, 3) = 1.0;
}

ReturnVectorArray Frame::Transform(const VectorArray& vectors) const
{
    // Every component of every vector is written below.
    ReturnVectorArray result(IsFrameShaped(*this) ? vectors.GetCount() : 0, ForOverwrite{});
    if (result.GetCount() == 0) return result;
    // The frame's elements in locals: the result could alias them as far as the compiler
    // knows, and reloading them for every point halves the speed of large arrays.
    double f[16];
    std::copy(GetElements(), GetElements() + 16, f);
    const double* p = vectors.GetElements();
    double* r = result.GetElements();
    for (int k = 0; k < vectors.GetCount(); ++k, p += 4, r += 4) {
        const double x = p[0], y = p[1], z = p[2], w = p[3];
        // No branch on w is needed: w = 0 cancels the translation for a direction and w = 1 adds
        // it once for a point.
        for (int i = 0; i < 3; ++i) r[i] = f[12 + i] * w + f[8 + i] * z + f[4 + i] * y + x * f[i];
        r[3] = w * f[15];
    }
    return result;
}

ReturnVectorArray Frame::TransformInverse(const VectorArray& vectors) const
{
    // Every component of every vector is written below.
    ReturnVectorArray result(IsFrameShaped(*this) ? vectors.GetCount() : 0, ForOverwrite{});
    if (result.GetCount() == 0) return result;
    const Frame& f = *this;
    const bool mapsPoints = MapsPoints(f(3, 3));
    const double* p = vectors.GetElements();
    double* r = result.GetElements();
    for (int k = 0; k < vectors.GetCount(); ++k, p += 4, r += 4) {
        // Any nonzero w counts as a point, and t is then subtracted once, not scaled by w.
        const bool isPoint = mapsPoints && p[3] != 0.0;
        const double x = isPoint ? p[0] - f(0, 3) : p[0];
        const double y = isPoint ? p[1] - f(1, 3) : p[1];
        const double z = isPoint ? p[2] - f(2, 3) : p[2];
        // Sums down column i of R, which is row i of R^T, so no inverse has to be formed.
        for (int i = 0; i < 3; ++i) r[i] = z * f(2, i) + y * f(1, i) + x * f(0, i);
        r[3] = mapsPoints ? p[3] : 0.0;
    }
    return result;
}

bool Frame::Read(std::istream& stream)
{
    // A text of another shape never becomes the frame: every frame operation (the rotation
    // getters among them) works on the 4 x 4 block, so a damaged file keeps the old value.
    VectorArray read;
    bool result = read.Read(stream);
    const bool frameShaped = IsFrameShaped(read);
    // A 4 x 4 text replaces the frame before the stream state, bottom row and determinant are
    // tested, so a false result does not imply that the old value was kept.
    if (frameShaped) Swap(read);
    if (!stream.good()) return false;
    if (!frameShaped) {
        matrixtext::SetReadFailure(stream);
        return false;
    }
    const Frame& f = *this;
    // The wide tolerance of 0.1 lets rounded text through, since the block is orthonormalised
    // afterwards. The failure is also put on the stream because operator>> drops the returned
    // bool.
    if (f(3, 0) != 0.0 || f(3, 1) != 0.0 || f(3, 2) != 0.0 || !HasProperRotation(0.1)) {
        matrixtext::SetReadFailure(stream);
        result = false;
    }
    // A block with no nearest rotation keeps its values; the result already says whether the
    // text held a frame.
    static_cast<void>(OrthonormalizeRotation());
    return result;
}

std::ostream& operator<<(std::ostream& stream, const Frame& frame)
{
    frame.Print(stream);
    return stream;
}

std::istream& operator>>(std::istream& stream, Frame& frame)
{
    // The stream state carries the result.
    static_cast<void>(frame.Read(stream));
    return stream;
}

double OriginDisplacementAlong(const Frame& from, const Frame& to, const VectorArray& directions,
                               int index)
{
    if (!HoldsVector(directions, index) || !IsFrameShaped(from) || !IsFrameShaped(to)) return kNotANumber;
    double d = 0.0;
    // The direction is not normalised: a move of 3 along z against the vector (0, 0, 2) gives 6.
    for (int i = 0; i < 3; ++i) d += (to(i, 3) - from(i, 3)) * directions(i, index);
    return d;
}

void Frame::TranslateAlong(const VectorArray& directions, int index, double distance)
{
    if (!HoldsVector(directions, index) || !IsFrameShaped(*this)) return;
    // distance counts in lengths of the vector. As a frame is itself a vector array, passing this
    // frame with index 2 moves it along its own z axis.
    for (int i = 0; i < 3; ++i) (*this)(i, 3) += distance * directions(i, index);
}

double AngleAboutFrameAxis(const VectorArray& a, int ia, const VectorArray& b, int ib,
                           const Frame& frame, int axis)
{
    if (!HoldsVector(a, ia) || !HoldsVector(b, ib) || !IsAxisNumber(axis) || !IsFrameShaped(frame)) {
        return kNotANumber;
    }
    // The cyclic order gives the pairs (1, 2), (2, 0) and (0, 1) for axes 0, 1 and 2, so that i, j
    // and the axis are right-handed and the angle has the usual sign.
    const int i = (axis + 1) % 3;
    const int j = (i + 1) % 3;
    const double* ei = frame.GetElements() + i * 4;
    const double* ej = frame.GetElements() + j * 4;
    const double* u = a.GetElements() + ia * 4;
    const double* v = b.GetElements() + ib * 4;
    const double ai = geometry::Dot(u, ei);
    const double aj = geometry::Dot(u, ej);
    const double bi = geometry::Dot(v, ei);
    const double bj = geometry::Dot(v, ej);
    const double n = std::sqrt(aj * aj + ai * ai);
    if (n == 0.0 || std::sqrt(bj * bj + bi * bi) == 0.0) return 0.0;
    const double c = ai / n;
    const double s = aj / n;
    // Turns b's projection back by the angle of a's, then takes its angle. About axis 2 with a
    // along x and b along y, c = 1 and s = 0 give atan2(1, 0), a quarter turn. The length of b's
    // projection cancels, so only a's is divided out.
    return std::atan2(bj * c - bi * s, bj * s + bi * c);
}

void Frame::RotateAboutFrameAxis(const VectorArray& originSource, const VectorArray& axesSource,
                                 int axis, double angle)
{
    if (!IsAxisNumber(axis) || !HoldsVector(originSource, 3) || !HoldsVector(axesSource, 2)) return;
    // The pivot is copied out before this frame changes, so either source may be this frame
    // itself. The frame is then expressed in pivot coordinates, turned there and mapped back:
    // pivot * turn * inverse(pivot) * frame.
    Frame pivot;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) pivot(i, j) = axesSource(i, j);
    }
    for (int i = 0; i < 3; ++i) pivot(i, 3) = originSource(i, 3);
    Frame turn;
    const int i = (axis + 1) % 3;
    const int j = (i + 1) % 3;
    // Axis 1 gives i = 2 and j = 0, which puts +sin at (0, 2) and -sin at (2, 0), as a rotation
    // about y requires.
    turn(i, i) = turn(j, j) = std::cos(angle);
    turn(i, j) = -std::sin(angle);
    turn(j, i) = std::sin(angle);
    *this = pivot.InverseCompose(*this);
    *this = pivot.Compose(turn).Compose(*this);
}

void Frame::SetCylindrical(double phi, double z, double tilt, double radius, double spin)
{
    if (!IsFrameShaped(*this)) return;
    const double cp = std::cos(phi), sp = std::sin(phi);
    const double ct = std::cos(tilt), st = std::sin(tilt);
    const double cs = std::cos(spin), ss = std::sin(spin);
    Frame& f = *this;
    // The bottom row is not written. With phi a quarter turn, tilt and spin 0, radius 2 and z 5,
    // the x axis becomes (0, 1, 0) and t becomes (0, 2, 5).
    f(0, 0) = cs * cp - ss * st * sp;
    f(1, 0) = ss * st * cp + cs * sp;
    f(2, 0) = -ss * ct;
    f(0, 1) = -ct * sp;
    f(1, 1) = ct * cp;
    f(2, 1) = st;
    f(0, 2) = st * cs * sp + ss * cp;
    f(1, 2) = ss * sp - st * cs * cp;
    f(2, 2) = cs * ct;
    f(0, 3) = radius * cp;
    f(1, 3) = radius * sp;
    f(2, 3) = z;
}

bool Frame::GetCylindrical(double* phi, double* z, double* tilt, double* radius, double* spin,
                           double radiusTolerance, double limitAngle) const
{
    if (!IsFrameShaped(*this)) {
        *phi = *z = *tilt = *radius = *spin = kNotANumber;
        return false;
    }
    const Frame& f = *this;
    // Only the z axis and the origin are read. They describe a line, which has four degrees of
    // freedom, so one of the five outputs is fixed: spin at 0 away from the vertical, z at 0 near
    // it.
    const double a0 = f(0, 2), a1 = f(1, 2), a2 = f(2, 2);
    const double tx = f(0, 3), ty = f(1, 3), tz = f(2, 3);
    if (std::cos(limitAngle) >= std::fabs(a2)) {
        *spin = 0.0;
        *tilt = std::atan2(std::sqrt(a0 * a0 + a1 * a1), a2);
        *phi = std::atan2(a0, -a1);
        // For a = (0, -1, 0) and t = (3, 4, 5), phi is 0 and lambda is 4, which gives the point
        // (3, 0, 5), so z = 5 and radius = 3. The radius is divided by the larger of sine and
        // cosine to stay clear of 0, and may come out negative.
        const double c = std::cos(*phi), s = std::sin(*phi);
        // The point t + lambda a of the z axis in the vertical plane at azimuth phi.
        const double lambda = (c * ty - s * tx) / (s * a0 - c * a1);
        *z = lambda * a2 + tz;
        *radius = std::fabs(s) >= std::fabs(c) ? (lambda * a1 + ty) / s : (lambda * a0 + tx) / c;
    } else {
        *z = 0.0;
        // Follows the axis to the plane z = 0; near the vertical a2 is close to 1 or -1, so the
        // division is well conditioned. Within radiusTolerance the direction of (px, py) means
        // nothing, and phi is set to 0.
        const double lambda = -tz / a2;
        const double px = lambda * a0 + tx;
        const double py = lambda * a1 + ty;
        *radius = std::sqrt(px * px + py * py);
        *phi = *radius <= radiusTolerance ? 0.0 : std::atan2(py, px);
        // By SetCylindrical, s * a0 - c * a1 is sin(tilt) cos(spin), a2 is cos(tilt) cos(spin) and
        // s * a1 + c * a0 is sin(spin). The common factor cancels in atan2, and the clamp keeps
        // rounding from pushing asin out of its domain.
        const double c = std::cos(*phi), s = std::sin(*phi);
        *tilt = std::atan2(s * a0 - c * a1, a2);
        *spin = std::asin(geometry::ClampUnit(s * a1 + c * a0));
    }
    return true;
}

ReturnFrame FrameFromCylindrical(double phi, double z, double tilt, double radius, double spin)
{
    // Starts as the identity because SetCylindrical relies on an existing bottom row.
    Frame result;
    result.SetCylindrical(phi, z, tilt, radius, spin);
    return ReturnFrame(result);
}

bool OrthonormalizeRotation(FltMatrix& matrix)
{
    if (matrix.GetRows() < 3 || matrix.GetColumns() < 3) return false;
    double a[9];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) a[j * 3 + i] = matrix(i, j);
    }
    // Rejects a reflection but lets a nearly singular block through, whose determinant may be
    // slightly negative from rounding.
    if (smallsvd::Determinant3(a) < -1e-5) return false;
    // The decomposition works in place on u, and a is still needed for the sign test below.
    double u[9] = {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]};
    double w[3];
    double v[9];
    if (!smallsvd::Decompose(u, 3, w, v)) return false;
    double r[9];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // R = U V^T drops the singular values w and with them any stretch: a rotation scaled
            // by 1.01 gives back the rotation itself.
            r[j * 3 + i] = u[i] * v[j] + u[3 + i] * v[3 + j] + u[6 + i] * v[6 + j];
        }
    }
    double d = smallsvd::Determinant3(r);
    // P = R^T A; a negative diagonal element marks a column of R that points against A.
    double p[3];
    for (int i = 0; i < 3; ++i) p[i] = r[i * 3] * a[i * 3] + r[i * 3 + 1] * a[i * 3 + 1] + r[i * 3 + 2] * a[i * 3 + 2];
    auto negateColumn = [&r](int i) {
        for (int k = 0; k < 3; ++k) r[i * 3 + k] = -r[i * 3 + k];
    };
    for (int i = 0; i < 3; ++i) {
        if (p[i] < 0.0 && std::fabs(p[i]) > 1e-5) {
            negateColumn(i);
            // Negating one column flips the sign of the determinant, so d follows without being
            // computed again.
            d = -d;
        }
    }
    // If A = diag(1, 1, 0) yields R = diag(1, 1, -1), then p = (1, 1, 0) and column 2 is turned,
    // giving the identity. With no such free column the block is refused.
    if (d < 0.0) {
        // A degenerate direction of A may take either sign; turn it to make R proper.
        int degenerate = -1;
        for (int i = 0; i < 3 && degenerate < 0; ++i) {
            if (std::fabs(p[i]) <= 1e-5) degenerate = i;
        }
        if (degenerate < 0) return false;
        negateColumn(degenerate);
    }
    if (std::fabs(smallsvd::Determinant3(r) - 1.0) > 0.001) return false;
    // The matrix is first written here, after the last test, which keeps it unchanged on every
    // false return.
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) matrix(i, j) = r[j * 3 + i];
    }
    return true;
}

// The factory makes the elements real Frame objects, which the unchecked static_cast in GetFrame
// depends on.
FrameSet::FrameSet() : FltMatrixSet(0, &MakeFrame) {}

FrameSet::FrameSet(int count) : FltMatrixSet(count, &MakeFrame) {}
