#pragma once
// One homogeneous vector (x, y, z, w): a point (w = 1) or a direction (w = 0), the
// one-column case of VectorArray. Arithmetic acts on x, y, z and keeps the left operand's w.
//
//   Vector tip(10.0, 0.0, 5.0, 1.0);
//   Vector axis = CrossProduct(a, b);        // always a direction, w = 0
//   double length = Norm(tip.Difference(origin));

#include "math/VectorArray.h"

class Vector : public VectorArray {
public:
    Vector();                                           // (0, 0, 0, 1)
    Vector(double x, double y, double z, double w);
    // Column index of a 4-row array. An index outside the array gives the invalid-point
    // marker (99999, 99999, 99999, 1) rather than a read past the array.
    Vector(const VectorArray& array, int index);
    Vector(const Vector& other) = default;
    Vector(Vector&& other) noexcept = default;
    ~Vector() override = default;
    Vector& operator=(const Vector& other) = default;
    Vector& operator=(Vector&& other) noexcept = default;

    double& operator[](int i) { return GetElements()[i]; }           // 0 x, 1 y, 2 z, 3 w
    double operator[](int i) const { return GetElements()[i]; }

    Vector Sum(const Vector& b) const;
    Vector Difference(const Vector& b) const;
    Vector& Add(const Vector& b);
    Vector& Subtract(const Vector& b);
    Vector& Scale(double s);
    Vector& DivideBy(double s);
    Vector Negated() const;
    Vector Copied() const { return *this; }
};

Vector Scaled(const Vector& a, double s);
Vector Scaled(double s, const Vector& a);
Vector Quotient(const Vector& a, double s);

// Products, lengths and angles over x, y, z; w is never read.
double DotProduct(const Vector& a, const Vector& b);
double Norm(const Vector& a);
Vector CrossProduct(const Vector& a, const Vector& b);                // w = 0
double Angle(const Vector& a, const Vector& b);                       // 0 to pi
double SignedAngle(const Vector& axis, const Vector& from, const Vector& to);   // -pi to pi

// The centroid of x, y, z with the w of the first vector; (0, 0, 0, 1) for an empty array.
Vector Mean(const VectorArray& array);

// A set of single vectors; element access without a bounds check.
class VectorSet : public FltMatrixSet {
public:
    explicit VectorSet(int count);                      // count empty elements
    VectorSet(int count, double w);
    Vector& GetVector(int index) { return static_cast<Vector&>(GetMatrix(index)); }
    const Vector& GetVector(int index) const { return static_cast<const Vector&>(GetMatrix(index)); }
};
