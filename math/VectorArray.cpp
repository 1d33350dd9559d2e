/*
 * Keeps homogeneous vectors as the columns of a 4-row matrix and walks them with a pointer that
 * advances by 4, which relies on the elements lying column after column. Operations that return an
 * array work on a local copy or a new array and pass its elements on through ReturnVectorArray.
 * Loops are bounded by GetCount, which is 0 for any other number of rows, so a matrix of the wrong
 * shape is skipped rather than misread. Reading parses a plain matrix first, then settles its
 * orientation and checks its shape and w.
 */
#include "math/VectorArray.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "math/RandomNumbers.h"
#include "math/Vector.h"
#include "math/internal/GeometryKernels.h"
#include "math/internal/MatrixTextReader.h"

using geometry::kPi;

namespace {

// Applies op to x, y, z of every vector of a with the matching vector of b; w of a stays.
template <class Op>
void CombineXyz(double* a, const double* b, int count, Op op)
{
    // Each element is read before it is written, so a and b may be the same array: adding an array
    // to itself doubles it.
    for (int k = 0; k < count; ++k, a += 4, b += 4) {
        a[0] = op(a[0], b[0]);
        a[1] = op(a[1], b[1]);
        a[2] = op(a[2], b[2]);
    }
}

template <class Op>
void MapXyz(double* a, int count, Op op)
{
    for (int k = 0; k < count; ++k, a += 4) {
        a[0] = op(a[0]);
        a[1] = op(a[1]);
        a[2] = op(a[2]);
    }
}

ReturnVectorArray ScaledCopy(const VectorArray& a, double s)
{
    VectorArray result(a);
    result.Scale(s);
    // The returned object takes the elements of the local result, which is not used again.
    return ReturnVectorArray(result);
}

// VectorArraySet::GetVectorArray casts its elements to VectorArray without a check, so the set
// must be filled with exactly this type.
std::unique_ptr<FltMatrix> MakeVectorArray()
{
    return std::make_unique<VectorArray>();
}

// Random noise for count points, drawn point by point in x, y, z order, times sigma.
VectorArray RandomPoints(int count, double sigma, double w)
{
    VectorArray points(count, w);
    double* p = points.GetElements();
    // Three separate statements fix the order of the draws. They are made even for sigma = 0, so
    // the state of the random sequence afterwards depends on count and not on sigma.
    for (int k = 0; k < points.GetCount(); ++k, p += 4) {
        p[0] = RandomNormal() * sigma;
        p[1] = RandomNormal() * sigma;
        p[2] = RandomNormal() * sigma;
    }
    return points;
}

}  // namespace

VectorArray::VectorArray(int count, double w) : FltMatrix(4, count > 0 ? count : 0)
{
    // The base constructor has set the shape but knows nothing of w. As the count is unchanged
    // here, SetSize keeps the zero coordinates and fills in w.
    SetSize(count, w);
}

VectorArray::VectorArray(std::istream& stream)
{
    // The stream state tells the caller.
    static_cast<void>(Read(stream));
}

// Takes the elements instead of copying them, so the argument must not be relied on for its value
// afterwards.
VectorArray::VectorArray(ReturnVectorArray& temporary) noexcept
{
    TakeOver(temporary);
}

VectorArray::VectorArray(ReturnVectorArray&& temporary) noexcept
{
    TakeOver(temporary);
}

// The previous elements pass to the temporary and are released with it.
VectorArray& VectorArray::operator=(ReturnVectorArray& temporary) noexcept
{
    Swap(temporary);
    return *this;
}

VectorArray& VectorArray::operator=(ReturnVectorArray&& temporary) noexcept
{
    Swap(temporary);
    return *this;
}

void VectorArray::SetSize(int count, double w)
{
    FltMatrix::SetSize(4, count > 0 ? count : 0);
    double* p = GetElements();
    // w is the fourth element of each column, at k * 4 + 3. x, y, z are not touched, so resizing
    // to the same count changes only w.
    for (int k = 0; k < GetCount(); ++k) p[k * 4 + 3] = w;
}

void VectorArray::SetVector(int index, const FltMatrix& m)
{
    if (index < 0 || index >= GetCount()) return;
    SetSubMatrix(0, index, m);
}

ReturnVectorArray VectorArray::GetVectors(int first, int last) const
{
    VectorArray result;
    // Only first has to be inside the array, because last is clamped: vectors 1 to 9 of an array
    // of two give one vector. A last before first gives the empty array.
    if (first >= 0 && first < GetCount() && last >= first) {
        result = VectorArray(GetSubMatrix(0, 3, first, last));
    }
    return ReturnVectorArray(result);
}

void VectorArray::CopyVector(int from, int to)
{
    if (from < 0 || to < 0 || from >= GetCount() || to >= GetCount()) return;
    CopyColumn(from, to);
}

ReturnVectorArray VectorArray::Sum(const VectorArray& b) const
{
    // Starting from a copy of the left operand is what gives the result its w.
    VectorArray result(*this);
    result.Add(b);
    return ReturnVectorArray(result);
}

ReturnVectorArray VectorArray::Difference(const VectorArray& b) const
{
    VectorArray result(*this);
    result.Subtract(b);
    return ReturnVectorArray(result);
}

VectorArray& VectorArray::Add(const VectorArray& b)
{
    CombineXyz(GetElements(), b.GetElements(), GetCount(), [](double x, double y) { return x + y; });
    return *this;
}

VectorArray& VectorArray::Subtract(const VectorArray& b)
{
    CombineXyz(GetElements(), b.GetElements(), GetCount(), [](double x, double y) { return x - y; });
    return *this;
}

VectorArray& VectorArray::Scale(double s)
{
    MapXyz(GetElements(), GetCount(), [s](double x) { return x * s; });
    return *this;
}

VectorArray& VectorArray::DivideBy(double s)
{
    // Dividing each element rounds once; multiplying by 1 / s would round twice and could differ
    // in the last digit.
    MapXyz(GetElements(), GetCount(), [s](double x) { return x / s; });
    return *this;
}

ReturnVectorArray VectorArray::Negated() const
{
    return ScaledCopy(*this, -1.0);
}

ReturnVectorArray VectorArray::Copied() const
{
    VectorArray result(*this);
    return ReturnVectorArray(result);
}

bool VectorArray::Normalize()
{
    bool all = true;
    double* p = GetElements();
    // NormalizeXyz stands left of && so that it runs for every vector. The other way round, the
    // first failure would leave all later vectors unnormalised. An empty array gives true.
    for (int k = 0; k < GetCount(); ++k, p += 4) all = geometry::NormalizeXyz(p) && all;
    return all;
}

bool VectorArray::IsFrame() const
{
    if (GetRows() != 4 || GetCount() != 4) return false;
    const VectorArray& f = *this;
    if (f(3, 0) != 0.0 || f(3, 1) != 0.0 || f(3, 2) != 0.0 || f(3, 3) != 1.0) return false;
    // A reflection has determinant -1 and fails here, as does a matrix with NaN in the
    // determinant, since the comparison is then false.
    return std::fabs(Determinant3x3(f) - 1.0) < 0.1;
}

bool VectorArray::Read(std::istream& stream)
{
    if (!FltMatrix::Read(stream)) return false;
    // good() is stricter than !fail(): it is false at eofbit too.
    if (!stream.good()) return false;
    // "[]": no vectors, and no fault of the stream. The array stays 0 x 0,
    // the one shape of an empty matrix here (a zero dimension always
    // collapses); no caller can tell it from a 4 x 0 array, as the read
    // answers false and an empty array has no vector to look at.
    if (GetRows() == 0) return false;
    // Five rows of four become five vectors. A 4 x 4 text fits both readings and is taken column
    // by column, and 3 x 4 is not turned, so it fails the test below.
    if (GetColumns() == 4 && GetRows() > 4) Transpose();
    if (GetRows() != 4) {
        // The failbit has to be set here because operator>> and the stream constructor drop the
        // returned bool.
        matrixtext::SetReadFailure(stream);
        return false;
    }
    for (int k = 0; k < GetCount(); ++k) {
        const double w = (*this)(3, k);
        // Exact comparison: a w of 0.5 is refused rather than rounded to a point or a direction.
        if (w != 1.0 && w != 0.0) {
            matrixtext::SetReadFailure(stream);
            return false;
        }
    }
    return true;
}

std::istream& operator>>(std::istream& stream, VectorArray& array)
{
    // The stream state carries the result.
    static_cast<void>(array.Read(stream));
    return stream;
}

ReturnVectorArray Scaled(const VectorArray& a, double s)
{
    return ScaledCopy(a, s);
}

ReturnVectorArray Scaled(double s, const VectorArray& a)
{
    return ScaledCopy(a, s);
}

ReturnVectorArray Quotient(const VectorArray& a, double s)
{
    VectorArray result(a);
    result.DivideBy(s);
    return ReturnVectorArray(result);
}

ReturnFltArray DotProducts(const VectorArray& a, const VectorArray& b)
{
    FltArray result(a.GetCount());
    const double* p = a.GetElements();
    const double* q = b.GetElements();
    for (int k = 0; k < a.GetCount(); ++k, p += 4, q += 4) result[k] = geometry::Dot(p, q);
    return ReturnFltArray(result);
}

ReturnFltArray Norms(const VectorArray& a)
{
    FltArray result(a.GetCount());
    const double* p = a.GetElements();
    for (int k = 0; k < a.GetCount(); ++k, p += 4) result[k] = std::sqrt(geometry::Dot(p, p));
    return ReturnFltArray(result);
}

ReturnVectorArray CrossProducts(const VectorArray& a, const VectorArray& b)
{
    // Created with w = 0, so each result is a direction whatever w the operands carry.
    VectorArray result(a.GetCount(), 0.0);
    const double* p = a.GetElements();
    const double* q = b.GetElements();
    double* r = result.GetElements();
    for (int k = 0; k < a.GetCount(); ++k, p += 4, q += 4, r += 4) geometry::Cross(p, q, r);
    return ReturnVectorArray(result);
}

ReturnFltArray Angles(const VectorArray& a, const VectorArray& b)
{
    FltArray result(a.GetCount());
    const double* p = a.GetElements();
    const double* q = b.GetElements();
    for (int k = 0; k < a.GetCount(); ++k, p += 4, q += 4) result[k] = geometry::UnsignedAngle(p, q);
    return ReturnFltArray(result);
}

ReturnFltArray SignedAngles(const VectorArray& axis, const VectorArray& from, const VectorArray& to)
{
    FltArray result(axis.GetCount());
    const double* n = axis.GetElements();
    const double* b = from.GetElements();
    const double* c = to.GetElements();
    // The axis array sets the count; from and to advance with it and need at least as many
    // vectors.
    for (int k = 0; k < axis.GetCount(); ++k, n += 4, b += 4, c += 4) {
        result[k] = geometry::SignedAngle(n, b, c);
    }
    return ReturnFltArray(result);
}

ReturnVectorArray RandomVectorArray(int count, double w)
{
    VectorArray result = RandomPoints(count, 1.0, w);
    return ReturnVectorArray(result);
}

ReturnVectorArray RandomPointsOnZAxis(const FltArray& z, double sigma)
{
    VectorArray result = RandomPoints(z.GetSize(), sigma, 1.0);
    // Adds the position to noise already drawn, so x and y hold noise alone and sigma = 0 gives
    // points exactly on the axis.
    for (int k = 0; k < result.GetCount(); ++k) result(2, k) += z[k];
    return ReturnVectorArray(result);
}

ReturnVectorArray RandomPointsOnCircle(double radius, const FltArray& angles, double sigma)
{
    VectorArray result = RandomPoints(angles.GetSize(), sigma, 1.0);
    // Angles are in radians. The circle lies in the plane z = 0 around the origin, with noise in
    // all three coordinates: radius 10 at angle pi / 2 gives (0, 10, 0) plus noise, up to
    // rounding.
    for (int k = 0; k < result.GetCount(); ++k) {
        result(0, k) += radius * std::cos(angles[k]);
        result(1, k) += radius * std::sin(angles[k]);
    }
    return ReturnVectorArray(result);
}

void PointsToVectorArray(const double (*points)[3], int count, VectorArray& out)
{
    // out is never resized. The smaller of the two counts decides, and vectors of out beyond it
    // keep their values.
    for (int k = 0; k < count && k < out.GetCount(); ++k) {
        out(0, k) = points[k][0];
        out(1, k) = points[k][1];
        out(2, k) = points[k][2];
        out(3, k) = 1.0;
    }
}

void VectorArrayToPoints(const VectorArray& in, int count, double (*points)[3])
{
    // Triples past the end of in are left unwritten, and w is dropped.
    for (int k = 0; k < count && k < in.GetCount(); ++k) {
        points[k][0] = in(0, k);
        points[k][1] = in(1, k);
        points[k][2] = in(2, k);
    }
}

VectorArraySet::VectorArraySet() : FltMatrixSet(0, &MakeVectorArray) {}

VectorArraySet::VectorArraySet(int count) : FltMatrixSet(count, &MakeVectorArray) {}

VectorArraySet::VectorArraySet(int count, int vectors, double w) : FltMatrixSet(count, &MakeVectorArray)
{
    // The factory delivers empty arrays; this gives each one its vectors, at the origin and with
    // the wanted w.
    for (int k = 0; k < GetCount(); ++k) GetVectorArray(k).SetSize(vectors, w);
}

VectorArraySet::VectorArraySet(std::istream& stream) : FltMatrixSet(0, &MakeVectorArray)
{
    // The stream state tells the caller.
    static_cast<void>(Read(stream));
}

bool VectorArraySet::Read(std::istream& stream)
{
    if (!FltMatrixSet::Read(stream)) return false;
    for (int k = 0; k < GetCount(); ++k) {
        VectorArray& element = GetVectorArray(k);
        const int rows = element.GetRows();
        const int columns = element.GetColumns();
        // Refuses shapes such as 3 x 3, where neither side is 4; an empty element passes. Below, 5
        // x 4 is turned into 4 x 5, while 4 x 4 stays column by column as in VectorArray::Read.
        if (rows != 4 && columns != 4 && rows != 0 && columns != 0) {
            matrixtext::SetReadFailure(stream);
            return false;
        }
        if (columns == 4 && rows > 4) element.Transpose();
    }
    return true;
}

std::ostream& operator<<(std::ostream& stream, const VectorArraySet& set)
{
    set.Print(stream);
    return stream;
}

std::istream& operator>>(std::istream& stream, VectorArraySet& set)
{
    // The stream state carries the result.
    static_cast<void>(set.Read(stream));
    return stream;
}
