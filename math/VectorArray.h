#pragma once
// Arrays of homogeneous vectors: a 4-row matrix with one vector (x, y, z, w) per column,
// w = 1 for a point and w = 0 for a direction. Probe tips, LED positions, axes and frames
// are all built on it.
//
// Arithmetic acts on x, y and z only; a result keeps the w of its left (or only) operand, so
// the difference of two points still has w = 1. Operations that take two arrays walk the
// count of the first; the second must hold at least as many vectors.
//
//   VectorArray leds(3, 1.0);                // three points, coordinates 0
//   leds(0, 1) = 5.0;                        // x of vector 1
//   VectorArray moved = leds.Sum(offsets);   // handed over without copying the elements
//
// Values: one thread at a time per object.

#include <iosfwd>

#include "math/FltMatrix.h"
#include "math/FltMatrixSet.h"

class ReturnVectorArray;

class VectorArray : public FltMatrix {
public:
    VectorArray() = default;
    VectorArray(int count, double w);                  // x, y, z 0; below 1 gives the empty array
    explicit VectorArray(const FltMatrix& matrix) : FltMatrix(matrix) {}   // no shape check
    explicit VectorArray(std::istream& stream);        // empty, then Read
    VectorArray(const VectorArray& other) = default;
    VectorArray(VectorArray&& other) noexcept = default;
    VectorArray(ReturnVectorArray& temporary) noexcept;
    VectorArray(ReturnVectorArray&& temporary) noexcept;
    ~VectorArray() override = default;

    VectorArray& operator=(const VectorArray& other) = default;
    VectorArray& operator=(VectorArray&& other) noexcept = default;
    VectorArray& operator=(ReturnVectorArray& temporary) noexcept;
    VectorArray& operator=(ReturnVectorArray&& temporary) noexcept;

    // The number of vectors; 0 for a matrix of other than 4 rows (which a failed read or a
    // copy of another matrix can leave), so that no loop over the vectors reads past it.
    int GetCount() const { return GetRows() == 4 ? GetColumns() : 0; }
    // 4 x count (coordinates kept when the count is unchanged, else 0), then every w set.
    void SetSize(int count, double w);
    // Copies all rows of m with its first column at vector index, clipped at the right;
    // m's fourth row becomes the w of the stored vectors. An index outside the array does
    // nothing.
    void SetVector(int index, const FltMatrix& m);
    // Vectors first..last (last clamped); empty when first lies outside the array.
    ReturnVectorArray GetVectors(int first, int last) const;
    // All four components of vector from over vector to; nothing when either is outside.
    void CopyVector(int from, int to);

    ReturnVectorArray Sum(const VectorArray& b) const;
    ReturnVectorArray Difference(const VectorArray& b) const;
    VectorArray& Add(const VectorArray& b);
    VectorArray& Subtract(const VectorArray& b);
    VectorArray& Scale(double s);
    VectorArray& DivideBy(double s);
    ReturnVectorArray Negated() const;
    ReturnVectorArray Copied() const;

    // Divides x, y, z of every vector by its length. A vector of length 0 (or not a number)
    // stays as it is and makes the result false; the others are still normalised.
    bool Normalize();
    // 4 vectors, bottom row exactly (0, 0, 0, 1) and |det R - 1| < 0.1.
    bool IsFrame() const;

    // The matrix text form, one text row per component; wide arrays come transposed.
    void Print(std::ostream& stream) const { FltMatrix::Print(stream); }
    // Reads the matrix text form. A text of 4 columns and more rows is a list of vectors
    // and is transposed. False for the empty text, and with failbit for other than 4 rows
    // or a w other than 0 or 1; the elements read stay in the array.
    [[nodiscard]] bool Read(std::istream& stream);

protected:
    // 4 x count with the elements unwritten, for results that write every one.
    VectorArray(int count, ForOverwrite tag) : FltMatrix(4, count, tag) {}
};

std::istream& operator>>(std::istream& stream, VectorArray& array);

// The temporary through which array operations hand their result over by swapping.
class ReturnVectorArray : public VectorArray {
public:
    explicit ReturnVectorArray(FltMatrix& result) noexcept { TakeOver(result); }
    ReturnVectorArray(ReturnVectorArray&& other) noexcept { TakeOver(other); }
    ReturnVectorArray(const ReturnVectorArray&) = delete;
    ReturnVectorArray& operator=(const ReturnVectorArray&) = delete;
    ~ReturnVectorArray() override = default;

private:
    friend class Frame;
    // A result built in place: count vectors, every element unwritten.
    ReturnVectorArray(int count, ForOverwrite tag) : VectorArray(count, tag) {}
};

ReturnVectorArray Scaled(const VectorArray& a, double s);
ReturnVectorArray Scaled(double s, const VectorArray& a);
ReturnVectorArray Quotient(const VectorArray& a, double s);   // true division

// One value per vector of a; w is never read.
ReturnFltArray DotProducts(const VectorArray& a, const VectorArray& b);
ReturnFltArray Norms(const VectorArray& a);
ReturnVectorArray CrossProducts(const VectorArray& a, const VectorArray& b);   // w = 0
// Unsigned angles in [0, pi]; 0 when either vector has length 0.
ReturnFltArray Angles(const VectorArray& a, const VectorArray& b);
// Signed angles in [-pi, pi] about each axis from "from" towards "to"; the axis component of
// "to" is not removed.
ReturnFltArray SignedAngles(const VectorArray& axis, const VectorArray& from, const VectorArray& to);

// Test data from this thread's RandomNormal sequence, drawn point by point in x, y, z order.
ReturnVectorArray RandomVectorArray(int count, double w);
ReturnVectorArray RandomPointsOnZAxis(const FltArray& z, double sigma);
ReturnVectorArray RandomPointsOnCircle(double radius, const FltArray& angles, double sigma);

// Plain coordinate triples: out must already hold at least count vectors.
void PointsToVectorArray(const double (*points)[3], int count, VectorArray& out);
void VectorArrayToPoints(const VectorArray& in, int count, double (*points)[3]);

// A set of vector arrays; element access without a bounds check.
class VectorArraySet : public FltMatrixSet {
public:
    VectorArraySet();
    explicit VectorArraySet(int count);                 // count empty arrays
    VectorArraySet(int count, int vectors, double w);
    explicit VectorArraySet(std::istream& stream);      // empty, then Read
    VectorArray& GetVectorArray(int index) { return static_cast<VectorArray&>(GetMatrix(index)); }
    const VectorArray& GetVectorArray(int index) const
    {
        return static_cast<const VectorArray&>(GetMatrix(index));
    }
    // The set text form; every element must have 4 rows or 4 columns (or be empty), and an
    // element of 4 columns and more rows is transposed. Failbit and false otherwise.
    [[nodiscard]] bool Read(std::istream& stream);
};

std::ostream& operator<<(std::ostream& stream, const VectorArraySet& set);
std::istream& operator>>(std::istream& stream, VectorArraySet& set);
