/*
 * Gives the one-column case of VectorArray its own value type. Arithmetic is forwarded to the base
 * class, which changes x, y, z and leaves w, while products and angles go to the geometry kernels
 * on the raw elements. The set class at the end creates its elements through MakeVector.
 */
#include "math/Vector.h"

#include <cmath>

#include "math/InvalidPoint.h"
#include "math/internal/GeometryKernels.h"

namespace {

// Elements must really be of type Vector, because VectorSet::GetVector casts to it without a
// check.
std::unique_ptr<FltMatrix> MakeVector()
{
    return std::make_unique<Vector>();
}

}  // namespace

Vector::Vector() : VectorArray(1, 1.0) {}

Vector::Vector(double x, double y, double z, double w) : VectorArray(1, w)
{
    double* p = GetElements();
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

Vector::Vector(const VectorArray& array, int index) : VectorArray(1, 1.0)
{
    double* p = GetElements();
    // GetCount is 0 for other than 4 rows, so the index test already refuses such arrays. The
    // marker's w = 1 comes from the base constructor.
    if (index < 0 || index >= array.GetCount() || array.GetRows() != 4) {
        p[0] = p[1] = p[2] = kInvalidPointValue;
        return;
    }
    // Widened before the multiplication, so that the offset is not computed in int.
    const double* q = array.GetElements() + static_cast<size_t>(index) * 4;
    for (int i = 0; i < 4; ++i) p[i] = q[i];
}

Vector Vector::Sum(const Vector& b) const
{
    Vector result(*this);
    return result.Add(b);
}

Vector Vector::Difference(const Vector& b) const
{
    Vector result(*this);
    return result.Subtract(b);
}

Vector& Vector::Add(const Vector& b)
{
    // The base version returns VectorArray&; returning *this here keeps the type Vector, which
    // lets Sum return the result of Add directly.
    VectorArray::Add(b);
    return *this;
}

Vector& Vector::Subtract(const Vector& b)
{
    VectorArray::Subtract(b);
    return *this;
}

Vector& Vector::Scale(double s)
{
    VectorArray::Scale(s);
    return *this;
}

Vector& Vector::DivideBy(double s)
{
    VectorArray::DivideBy(s);
    return *this;
}

Vector Vector::Negated() const
{
    return Scaled(*this, -1.0);
}

Vector Scaled(const Vector& a, double s)
{
    Vector result(a);
    return result.Scale(s);
}

Vector Scaled(double s, const Vector& a)
{
    return Scaled(a, s);
}

Vector Quotient(const Vector& a, double s)
{
    Vector result(a);
    return result.DivideBy(s);
}

double DotProduct(const Vector& a, const Vector& b)
{
    return geometry::Dot(a.GetElements(), b.GetElements());
}

double Norm(const Vector& a)
{
    return std::sqrt(DotProduct(a, a));
}

Vector CrossProduct(const Vector& a, const Vector& b)
{
    Vector result(0.0, 0.0, 0.0, 0.0);
    geometry::Cross(a.GetElements(), b.GetElements(), result.GetElements());
    return result;
}

double Angle(const Vector& a, const Vector& b)
{
    return geometry::UnsignedAngle(a.GetElements(), b.GetElements());
}

double SignedAngle(const Vector& axis, const Vector& from, const Vector& to)
{
    return geometry::SignedAngle(axis.GetElements(), from.GetElements(), to.GetElements());
}

Vector Mean(const VectorArray& array)
{
    Vector result(0.0, 0.0, 0.0, 1.0);
    const int count = array.GetCount();
    // Leaves before the division by count and before the read of the first vector's w below.
    if (count == 0) return result;
    const double* p = array.GetElements();
    double sum[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < count; ++k, p += 4) {
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
    }
    for (int i = 0; i < 3; ++i) result[i] = sum[i] / count;
    // w is taken from the first vector and not averaged: (2, 0, 0, 0) and (0, 4, 0, 1) give (1, 2,
    // 0, 0).
    result[3] = array(3, 0);
    return result;
}

VectorSet::VectorSet(int count) : FltMatrixSet(count, &MakeVector)
{
    // MakeVector delivers vectors that already hold one column, so they are emptied here. An
    // element has nothing to index until it is given a size.
    for (int k = 0; k < GetCount(); ++k) GetMatrix(k).SetSize(0, 0);
}

VectorSet::VectorSet(int count, double w) : FltMatrixSet(count, &MakeVector)
{
    for (int k = 0; k < GetCount(); ++k) GetVector(k).SetSize(1, w);
}
