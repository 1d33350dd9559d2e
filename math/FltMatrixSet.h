#pragma once
// Counted sets of matrices. A set owns its matrices; references from GetMatrix
// live until the set is destroyed or reassigned.
//
// Derived sets (arrays here; vector arrays, frames and axes elsewhere) pass an
// element maker to the protected constructor so that every element is an
// object of the element type, also after a copy or a read, and then shape the
// elements. They add no fields.

#include <iosfwd>
#include <memory>

#include "math/FltMatrix.h"
#include "math/internal/OwnedMatrices.h"

class FltMatrixSet {
public:
    explicit FltMatrixSet(int count = 0);                 // count empty matrices
    FltMatrixSet(int count, int rows, int columns);       // elements 0.0
    explicit FltMatrixSet(std::istream& stream);          // empty, then Read
    // Copies keep the element type; assignment keeps this set's element type.

    int GetCount() const { return m_matrices.Count(); }
    FltMatrix& GetMatrix(int index) { return m_matrices.At(index); }
    const FltMatrix& GetMatrix(int index) const { return m_matrices.At(index); }

    // Copies A over matrix elemIndex. An index outside the set or a matrix of
    // other dimensions writes an error line to the standard error stream and
    // gives false; the set is unchanged then.
    [[nodiscard]] bool SetMatrix(const FltMatrix& A, int elemIndex);
    // Copies column i of source into the given column of matrix i, for every
    // matrix in order. False at the first mismatch; earlier matrices stay changed.
    [[nodiscard]] bool DistributeColumns(const FltMatrix& source, int column);

    // "[" matrices separated by ";\n " "]"; the field width applies to each matrix.
    void Print(std::ostream& stream) const;
    // False on a separator error or an oversized set; a matrix that does not
    // parse or a missing bracket leaves failbit and an empty set.
    [[nodiscard]] bool Read(std::istream& stream);

protected:
    using ElementMaker = std::unique_ptr<FltMatrix> (*)();
    FltMatrixSet(int count, ElementMaker makeElement);    // count empty elements of the maker's type

private:
    OwnedMatrices<FltMatrix> m_matrices;
};

std::ostream& operator<<(std::ostream& stream, const FltMatrixSet& set);
std::istream& operator>>(std::istream& stream, FltMatrixSet& set);

// A set of n x 1 arrays.
class FltArraySet : public FltMatrixSet {
public:
    explicit FltArraySet(int count = 0);                  // count empty arrays
    FltArraySet(int count, int size);                     // elements 0.0
    FltArray& GetArray(int index) { return static_cast<FltArray&>(GetMatrix(index)); }
    const FltArray& GetArray(int index) const { return static_cast<const FltArray&>(GetMatrix(index)); }
};
