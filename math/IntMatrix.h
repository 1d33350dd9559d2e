#pragma once
// Integer matrices and index arrays: the 32-bit counterpart of FltMatrix.
//
// An IntMatrix owns a column-major buffer (element (i, j) at j * rows + i).
// Unlike FltMatrix a zero dimension does not collapse the other: a 0 x 5
// matrix keeps its 5 columns (and has no buffer). New elements are 0.
//
//   IntArray indices = IntRange(0, 2, 8);    // 0 2 4 6 8
//   IntMatrix m(FltMatrixValues);            // each element through floor
//
// Indices and operand sizes are not checked (the first operand's sizes
// govern). Sums and products wrap around at 32 bits as they always did; a
// floating-point value outside the 32-bit range (or not a number) converts to
// -2147483648, as the processor's own conversion does; a division by 0 leaves
// the elements as they are. Readers report by result and stream state.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "math/internal/OwnedMatrices.h"

class FltMatrix;

class IntMatrix {
public:
    IntMatrix() = default;
    IntMatrix(int rows, int columns);
    IntMatrix(const IntMatrix& other);
    IntMatrix(IntMatrix&& other) noexcept;
    explicit IntMatrix(const FltMatrix& other);          // floor of every element
    explicit IntMatrix(std::istream& stream);            // 0 x 0, then Read
    virtual ~IntMatrix();

    IntMatrix& operator=(const IntMatrix& other);        // reallocates only on other dimensions
    IntMatrix& operator=(IntMatrix&& other) noexcept;
    IntMatrix& operator=(const FltMatrix& other);

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int32_t& operator()(int row, int column) { return m_elements[Index(row, column)]; }
    int32_t operator()(int row, int column) const { return m_elements[Index(row, column)]; }

    bool operator==(const IntMatrix& other) const;
    bool operator!=(const IntMatrix& other) const { return !(*this == other); }

    // Copies source with its top-left corner at (row, column), clipped at the
    // bottom and right edges.
    void SetSubMatrix(int row, int column, const IntMatrix& source);
    // Last indices beyond the matrix are clamped; a matrix without rows or
    // columns gives a copy of itself.
    IntMatrix GetSubMatrix(int firstRow, int lastRow, int firstColumn, int lastColumn) const;
    void CopyRow(int from, int to);
    void CopyColumn(int from, int to);
    void SwapRows(int a, int b);
    void SwapColumns(int a, int b);

    IntMatrix Copied() const { return *this; }
    IntMatrix Negated() const;
    IntMatrix Sum(const IntMatrix& other) const;
    IntMatrix Difference(const IntMatrix& other) const;
    IntMatrix Product(const IntMatrix& other) const;     // inner length: columns of this
    IntMatrix& operator+=(const IntMatrix& other);
    IntMatrix& operator-=(const IntMatrix& other);
    IntMatrix& MultiplyBy(int factor);
    IntMatrix& DivideBy(int divisor);                    // truncating towards zero
    IntMatrix& operator*=(const IntMatrix& other);

    // Text form "[1,2;\n 3,4]", transposed "...]'" for wide matrices; the
    // stream's field width applies to every element.
    void Print(std::ostream& stream) const;
    // False (and 0 x 0) when the text does not parse or holds more than
    // 10 000 000 elements.
    [[nodiscard]] bool Read(std::istream& stream);
    // "[rows columns \n" then one element per line, row by row, then "]".
    [[nodiscard]] bool WriteRaw(std::ostream& stream) const;
    // Reads the raw dump; false (and 0 x 0) when it is damaged or too large.
    [[nodiscard]] bool ReadRaw(std::istream& stream);

    friend void Swap(IntMatrix& a, IntMatrix& b) noexcept;

protected:
    size_t Index(int row, int column) const
    {
        return static_cast<size_t>(column) * static_cast<size_t>(m_rows) + static_cast<size_t>(row);
    }
    size_t Count() const { return static_cast<size_t>(m_rows) * static_cast<size_t>(m_columns); }
    // Same dimensions: nothing happens. Otherwise new elements, all 0.
    void SetSize(int rows, int columns);
    // Elements given row by row (text order), or column by column when transposed.
    void TakeElements(int rows, int columns, const std::vector<int32_t>& values, bool columnByColumn);

private:
    int m_rows = 0;
    int m_columns = 0;
    std::unique_ptr<int32_t[]> m_elements;
};

std::ostream& operator<<(std::ostream& stream, const IntMatrix& matrix);
std::istream& operator>>(std::istream& stream, IntMatrix& matrix);

IntMatrix Transpose(const IntMatrix& a);
// A vector (one row or column, 1 x 1 included) gives the square matrix with it
// on the diagonal; any other matrix the column of its diagonal.
IntMatrix Diagonal(const IntMatrix& a);
IntMatrix Abs(const IntMatrix& a);
IntMatrix Square(const IntMatrix& a);
IntMatrix ElementProduct(const IntMatrix& a, const IntMatrix& b);
// 1 x columns rows of column sums, maxima and minima; 0 x 0 without rows.
IntMatrix ColumnSum(const IntMatrix& a);
IntMatrix ColumnMaximum(const IntMatrix& a);
IntMatrix ColumnMinimum(const IntMatrix& a);
IntMatrix Scaled(const IntMatrix& a, int factor);
IntMatrix Scaled(int factor, const IntMatrix& a);
IntMatrix Quotient(const IntMatrix& a, int divisor);    // truncating towards zero

// A one-column integer matrix: the index list of the library.
class IntArray : public IntMatrix {
public:
    explicit IntArray(int size = 0) : IntMatrix(size, 1) {}
    IntArray(const IntMatrix& source, int column);      // all rows of that column
    IntArray(const FltMatrix& source, int column);      // floor of each element

    int32_t& operator[](int index) { return (*this)(index, 0); }
    int32_t operator[](int index) const { return (*this)(index, 0); }
    int GetSize() const { return GetRows() * GetColumns(); }
    // Copies source's elements in from element index on, clipped at the end.
    void SetSubArray(int index, const IntMatrix& source);
    IntArray GetSubArray(int first, int last) const;    // last clamped
};

// first, first + step, ... while within last; empty for step 0.
IntArray IntRange(int first, int step, int last);

// Counted sets; a set owns its matrices.
class IntMatrixSet {
public:
    explicit IntMatrixSet(int count = 0);                // count 0 x 0 matrices
    IntMatrixSet(int count, int rows, int columns);
    explicit IntMatrixSet(std::istream& stream);         // empty, then Read
    // Copies keep the element type; assignment keeps this set's element type.

    int GetCount() const { return m_matrices.Count(); }
    IntMatrix& GetMatrix(int index) { return m_matrices.At(index); }
    const IntMatrix& GetMatrix(int index) const { return m_matrices.At(index); }

    void Print(std::ostream& stream) const;
    // False, with an empty set, when the text does not parse.
    [[nodiscard]] bool Read(std::istream& stream);

protected:
    using ElementMaker = std::unique_ptr<IntMatrix> (*)();
    IntMatrixSet(int count, ElementMaker makeElement);

private:
    OwnedMatrices<IntMatrix> m_matrices;
};

std::ostream& operator<<(std::ostream& stream, const IntMatrixSet& set);
std::istream& operator>>(std::istream& stream, IntMatrixSet& set);

class IntArraySet : public IntMatrixSet {
public:
    explicit IntArraySet(int count = 0);                 // count empty arrays
    IntArraySet(int count, int size);
    IntArray& GetArray(int index) { return static_cast<IntArray&>(GetMatrix(index)); }
    const IntArray& GetArray(int index) const { return static_cast<const IntArray&>(GetMatrix(index)); }
};
