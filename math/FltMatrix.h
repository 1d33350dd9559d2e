#pragma once
// Dense matrices of doubles: the base of every numeric type of the library.
//
// A FltMatrix owns one flat column-major buffer (element (i, j) at j * rows + i).
// Up to 16 elements (a frame, a vector, a 3 x 3 block) live inside the object
// itself, larger buffers on the heap, so that small matrices never allocate.
// A matrix whose requested rows x columns is 0 is the empty matrix, 0 x 0 without
// a buffer. New and resized matrices start with every element 0.0.
//
// Results travel without new buffers: an operation builds its result in a local
// matrix or straight in a ReturnFltMatrix (or ReturnFltArray), and the receiver
// takes it over when built from the temporary, or swaps with it when assigned.
// A heap buffer changes hands as it is; the elements of a small matrix are
// copied, so a pointer from GetElements does not survive a move or a swap.
//
//   FltMatrix a(2, 2);
//   a(0, 1) = 2.0;
//   FltMatrix t = Transpose(a);      // no buffer allocated on the way
//   t = a.Product(t);                // the old elements of t die with the temporary
//
// Nothing here checks indices or operand shapes; callers pass matching operands.
// Failures are reported by boolean results or stream states, never logged.
// Matrices are plain values: one thread at a time per object.

#include <cstdio>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>

#include "math/internal/GeometryKernels.h"

class IntMatrix;
class ReturnFltMatrix;
class ReturnFltArray;

class FltMatrix {
public:
    FltMatrix() noexcept {}                              // the inline room stays unwritten
    FltMatrix(int rows, int columns);
    FltMatrix(const FltMatrix& other);
    FltMatrix(FltMatrix&& other) noexcept { TakeOver(other); }
    FltMatrix(ReturnFltMatrix& temporary) noexcept;    // takes the buffer over
    FltMatrix(ReturnFltMatrix&& temporary) noexcept;
    explicit FltMatrix(const IntMatrix& other);
    explicit FltMatrix(std::istream& stream);            // the empty matrix, then Read
    virtual ~FltMatrix() = default;

    FltMatrix& operator=(const FltMatrix& other);        // reallocates only on other dimensions
    FltMatrix& operator=(FltMatrix&& other) noexcept;    // swaps
    FltMatrix& operator=(ReturnFltMatrix& temporary) noexcept;
    FltMatrix& operator=(ReturnFltMatrix&& temporary) noexcept;
    FltMatrix& operator=(const IntMatrix& other);

    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    double* GetElements() { return m_elements; }                     // null when empty
    const double* GetElements() const { return m_elements; }
    double& operator()(int row, int column) { return m_elements[Index(row, column)]; }
    double operator()(int row, int column) const { return m_elements[Index(row, column)]; }

    // Same dimensions: nothing happens and the elements stay. Otherwise the old
    // elements are gone and the new ones are 0.0; a zero product gives 0 x 0.
    void SetSize(int rows, int columns);
    void SetSizeAs(const FltMatrix& other) { SetSize(other.m_rows, other.m_columns); }
    void Swap(FltMatrix& other) noexcept;

    // Same dimensions and byte-identical buffers (0.0 and -0.0 differ).
    bool operator==(const FltMatrix& other) const;
    bool operator!=(const FltMatrix& other) const { return !(*this == other); }
    // Same dimensions and NearlyEqual for every element pair.
    bool IsEqual(const FltMatrix& other, double tolerance) const;

    // Rows firstRow..lastRow, columns firstColumn..lastColumn; last indices beyond
    // the matrix are clamped, first indices must lie inside it.
    ReturnFltMatrix GetSubMatrix(int firstRow, int lastRow, int firstColumn, int lastColumn) const;
    // Copies source with its (0, 0) at (row, column), clipped at the bottom and right.
    void SetSubMatrix(int row, int column, const FltMatrix& source);
    void CopyColumn(int from, int to);
    void SwapRows(int a, int b);
    void SwapColumns(int a, int b);
    void NegateRow(int row);
    void NegateColumn(int column);

    // Building and filling.
    void Fill(double value);
    void SetToZero() { Fill(0.0); }
    void SetToIdentity();
    void FillRandom();                                   // RandomNormal values, in buffer order
    void MakeZeros(int rows, int columns);
    void MakeOnes(int rows, int columns);
    void MakeIdentity(int rows, int columns);
    void MakeRandom(int rows, int columns);

    // Element-wise operations: in place, or from sources into this matrix (which
    // may be one of the sources). Operands have the first operand's dimensions.
    void Abs();
    void Abs(const FltMatrix& a);
    void Negate();
    void Negate(const FltMatrix& a);
    ReturnFltMatrix Negated() const;
    void Floor();
    void Floor(const FltMatrix& a);
    void Ceil();
    void Ceil(const FltMatrix& a);
    void Round();                                        // floor(x + 0.5): halves go up
    void Round(const FltMatrix& a);
    void Square();
    void Square(const FltMatrix& a);
    void SquareRoot();
    void SquareRoot(const FltMatrix& a);
    void ElementProduct(const FltMatrix& b);
    void ElementProduct(const FltMatrix& a, const FltMatrix& b);
    void ElementQuotient(const FltMatrix& b);
    void ElementQuotient(const FltMatrix& a, const FltMatrix& b);
    void Maximum(const FltMatrix& a, const FltMatrix& b);   // b where a < b or unordered
    void Minimum(const FltMatrix& a, const FltMatrix& b);   // a where a <= b or unordered
    void Add(const FltMatrix& b);
    void Add(const FltMatrix& a, const FltMatrix& b);
    FltMatrix& operator+=(const FltMatrix& b);
    ReturnFltMatrix Sum(const FltMatrix& b) const;
    void Subtract(const FltMatrix& b);
    void Subtract(const FltMatrix& a, const FltMatrix& b);
    FltMatrix& operator-=(const FltMatrix& b);
    ReturnFltMatrix Difference(const FltMatrix& b) const;
    FltMatrix& MultiplyBy(double s);
    void Scale(const FltMatrix& a, double s);
    FltMatrix& DivideBy(double s);
    ReturnFltMatrix Copied() const;

    // Matrix product; this matrix may be either operand.
    void Multiply(const FltMatrix& a, const FltMatrix& b);
    void Multiply(const FltMatrix& b);
    FltMatrix& operator*=(const FltMatrix& b);
    ReturnFltMatrix Product(const FltMatrix& b) const;

    // Shape operations.
    void Transpose();
    void Transpose(const FltMatrix& a);
    // A vector (one row or column) becomes the square matrix with it on the
    // diagonal; any other matrix gives the column of its diagonal elements.
    void Diagonal();
    void Diagonal(const FltMatrix& a);
    double Trace() const;

    // Column statistics of a data matrix (one observation per row): each gives
    // a 1 x columns row; the in-place forms replace the matrix by that row.
    void ColumnMaximum();
    void ColumnMaximum(const FltMatrix& a);
    void ColumnMinimum();
    void ColumnMinimum(const FltMatrix& a);
    void ColumnAbsMaximum();                             // largest magnitude, with its sign
    void ColumnAbsMaximum(const FltMatrix& a);
    void ColumnSum();
    void ColumnSum(const FltMatrix& a);
    void ColumnMean(const FltMatrix& a);
    void ColumnStandardDeviation();                      // divides by rows, not rows - 1
    void ColumnStandardDeviation(const FltMatrix& a);
    void ColumnRms();
    void ColumnRms(const FltMatrix& a);

    // Least-squares divisions through the singular value decomposition:
    // A \ B solves A X = B, A / B solves X B = A (minimum-norm solutions).
    ReturnFltMatrix LeftDivision(const FltMatrix& b) const;
    ReturnFltMatrix RightDivision(const FltMatrix& b) const;
    void LeftDivide(const FltMatrix& a, const FltMatrix& b);
    void LeftDivide(const FltMatrix& b);
    void RightDivide(const FltMatrix& a, const FltMatrix& b);
    void RightDivide(const FltMatrix& b);

    // Text form "[1, 2;\n 3, 4]", transposed "...]'" for wide matrices. Elements
    // follow the stream's flags, precision and field width, always with a '.'.
    void Print(std::ostream& stream) const;
    // Parses the text form. False on a parse failure (then also failbit); a
    // failure after the first row keeps the complete rows read.
    [[nodiscard]] bool Read(std::istream& stream);

    // One matrix record of a MATLAB level 4 file (little-endian doubles).
    bool WriteBinaryRecord(std::FILE* stream, const char* name) const;
    // Fails, leaving the matrix empty, when the header's dimensions are not
    // sane or the file holds fewer bytes than they announce. name receives the
    // record's name up to its zero byte; once the header is read it is emptied
    // first, so a record that fails later leaves no stale name behind.
    [[nodiscard]] bool ReadBinaryRecord(std::FILE* stream, std::string& name);

protected:
    // Marks constructors of results that write every element themselves.
    struct ForOverwrite {};
    // rows x columns with the elements left unwritten (SetSize without the zeros).
    FltMatrix(int rows, int columns, ForOverwrite) { SetSizeForOverwrite(rows, columns); }
    // Like SetSize, but new elements are left unwritten: only for callers that
    // write every element before anything reads one.
    void SetSizeForOverwrite(int rows, int columns)
    {
        if (rows == m_rows && columns == m_columns) return;
        if (!m_heap && FitsInline(rows, columns)) {
            m_rows = rows;
            m_columns = columns;
            m_elements = m_inline;
            return;
        }
        Resize(rows, columns);
    }
    // Takes other's dimensions and elements over into this empty matrix and
    // leaves other empty: a move without the swap.
    void TakeOver(FltMatrix& other) noexcept
    {
        m_rows = other.m_rows;
        m_columns = other.m_columns;
        if (other.m_heap) {
            m_heap = std::move(other.m_heap);
            m_elements = m_heap.get();
        } else if (other.m_elements) {
            // All of the inline room: a copy of fixed size is a few moves, and the
            // bytes beyond the element count are never read as numbers.
            std::memcpy(m_inline, other.m_inline, sizeof m_inline);
            m_elements = m_inline;
        }
        other.m_rows = other.m_columns = 0;
        other.m_elements = nullptr;
    }

    size_t Index(int row, int column) const
    {
        return static_cast<size_t>(column) * static_cast<size_t>(m_rows) + static_cast<size_t>(row);
    }
    size_t Count() const { return static_cast<size_t>(m_rows) * static_cast<size_t>(m_columns); }

private:
    static constexpr size_t kInlineElements = 16;

    static bool FitsInline(int rows, int columns)
    {
        return rows > 0 && columns > 0 &&
               static_cast<size_t>(rows) * static_cast<size_t>(columns) <= kInlineElements;
    }
    // SetSizeForOverwrite for the cases that free or allocate a heap buffer.
    void Resize(int rows, int columns);
    // Multiply for every shape but 4 x 4 times 4 x 4. Out of line, so that the frame-sized
    // product does not pay for this loop's registers.
    [[gnu::noinline]] void MultiplyGeneral(const FltMatrix& a, const FltMatrix& b);

    int m_rows = 0;
    int m_columns = 0;
    double* m_elements = nullptr;             // m_inline, m_heap or null when empty
    std::unique_ptr<double[]> m_heap;         // only for more than kInlineElements
    // Unwritten until a small size is set. Aligned so that no pair of elements that the
    // 4 x 4 kernels move together straddles a cache line, wherever the matrix lives.
    alignas(16) double m_inline[kInlineElements];
};

void Swap(FltMatrix& a, FltMatrix& b) noexcept;
std::ostream& operator<<(std::ostream& stream, const FltMatrix& matrix);
std::istream& operator>>(std::istream& stream, FltMatrix& matrix);

// The temporary through which operations hand a result over. Building it takes
// the source's buffer (the source is left empty); a receiver swaps it out again.
class ReturnFltMatrix : public FltMatrix {
public:
    explicit ReturnFltMatrix(FltMatrix& result) noexcept { TakeOver(result); }
    ReturnFltMatrix(ReturnFltMatrix&& other) noexcept { TakeOver(other); }
    ReturnFltMatrix(const ReturnFltMatrix&) = delete;
    ReturnFltMatrix& operator=(const ReturnFltMatrix&) = delete;
    ~ReturnFltMatrix() override = default;

private:
    friend class FltMatrix;
    // An empty result that an operation fills in place, saving the hand-over.
    ReturnFltMatrix() noexcept = default;
};

inline FltMatrix::FltMatrix(ReturnFltMatrix& temporary) noexcept
{
    TakeOver(temporary);
}

inline FltMatrix::FltMatrix(ReturnFltMatrix&& temporary) noexcept
{
    TakeOver(temporary);
}

inline ReturnFltMatrix FltMatrix::Product(const FltMatrix& b) const
{
    ReturnFltMatrix result;
    if (geometry::IsFrameShaped(*this) && geometry::IsFrameShaped(b)) {
        // Frames and other 4 x 4 blocks, in the caller: the new, empty result takes the
        // product into its inline room without Multiply's second call and size checks, and
        // the receiver's hand-over is a copy the compiler can see through.
        result.m_rows = 4;
        result.m_columns = 4;
        result.m_elements = result.m_inline;
        geometry::Multiply4x4(m_elements, b.m_elements, result.m_inline);
        return result;
    }
    result.MultiplyGeneral(*this, b);
    return result;
}

// An n x 1 array of doubles.
class FltArray : public FltMatrix {
public:
    explicit FltArray(int size = 0) : FltMatrix(size, 1) {}
    FltArray(const FltArray& other) = default;
    FltArray(FltArray&& other) noexcept = default;
    FltArray(ReturnFltArray& temporary) noexcept;
    FltArray(ReturnFltArray&& temporary) noexcept;
    FltArray(const FltMatrix& source, int column);       // the source's rows x 1
    FltArray(const IntMatrix& source, int column);
    ~FltArray() override = default;

    FltArray& operator=(const FltArray& other) = default;
    FltArray& operator=(FltArray&& other) noexcept = default;
    FltArray& operator=(ReturnFltArray& temporary) noexcept;
    FltArray& operator=(ReturnFltArray&& temporary) noexcept;

    double& operator[](int index) { return GetElements()[index]; }
    double operator[](int index) const { return GetElements()[index]; }
    int GetSize() const { return GetRows() * GetColumns(); }
    void SetSize(int size) { FltMatrix::SetSize(size, 1); }
    void SetSubArray(int index, const FltMatrix& source) { SetSubMatrix(index, 0, source); }
    // Elements first..last (last clamped): columns of row 0 for a row-shaped
    // array, else rows of column 0.
    ReturnFltArray GetSubArray(int first, int last) const;

    // Statistics over all elements in buffer order; ties keep the first element.
    // Max, Min and AbsMax of an empty array give 0.0 and index -1.
    double* FindMax();
    double* FindMin();
    double* FindAbsMax();
    const double* FindMax() const;
    const double* FindMin() const;
    const double* FindAbsMax() const;
    double Max() const;
    double Max(int& index) const;
    double Min() const;
    double Min(int& index) const;
    double AbsMax() const;
    double AbsMax(int& index) const;
    using FltMatrix::Sum;
    double Sum() const;                                  // 0.0 when empty
    double Mean() const;
    double StandardDeviation() const;                    // divides by the count, not count - 1
    double Norm() const;
};

class ReturnFltArray : public FltArray {
public:
    explicit ReturnFltArray(FltMatrix& result) noexcept { TakeOver(result); }
    ReturnFltArray(ReturnFltArray&& other) noexcept { TakeOver(other); }
    ReturnFltArray(const ReturnFltArray&) = delete;
    ReturnFltArray& operator=(const ReturnFltArray&) = delete;
    ~ReturnFltArray() override = default;
};

// Tolerant comparison: false only when |a - b| >= tolerance, so a difference
// that is not a number counts as equal.
bool NearlyEqual(double a, double b, double tolerance);

// Returning forms; the operands stay unchanged.
ReturnFltMatrix Zeros(int rows, int columns);
ReturnFltMatrix Ones(int rows, int columns);
ReturnFltMatrix Identity(int rows, int columns);
ReturnFltMatrix RandomMatrix(int rows, int columns);
ReturnFltMatrix Abs(const FltMatrix& a);
ReturnFltMatrix Floor(const FltMatrix& a);
ReturnFltMatrix Ceil(const FltMatrix& a);
ReturnFltMatrix Round(const FltMatrix& a);
ReturnFltMatrix Square(const FltMatrix& a);
ReturnFltMatrix SquareRoot(const FltMatrix& a);
ReturnFltMatrix ElementProduct(const FltMatrix& a, const FltMatrix& b);
ReturnFltMatrix ElementQuotient(const FltMatrix& a, const FltMatrix& b);
ReturnFltMatrix Scaled(const FltMatrix& a, double s);
ReturnFltMatrix Scaled(double s, const FltMatrix& a);
ReturnFltMatrix Quotient(const FltMatrix& a, double s);   // a * (1 / s)
ReturnFltMatrix Transpose(const FltMatrix& a);
ReturnFltMatrix Diagonal(const FltMatrix& a);
ReturnFltMatrix ColumnMaximum(const FltMatrix& a);
ReturnFltMatrix ColumnMinimum(const FltMatrix& a);
ReturnFltMatrix ColumnAbsMaximum(const FltMatrix& a);
ReturnFltMatrix ColumnSum(const FltMatrix& a);
ReturnFltMatrix ColumnMean(const FltMatrix& a);
ReturnFltMatrix ColumnStandardDeviation(const FltMatrix& a);
ReturnFltMatrix ColumnRms(const FltMatrix& a);

// Determinants of the top-left 2 x 2 and 3 x 3 blocks; the shape is not checked.
double Determinant2x2(const FltMatrix& a);
double Determinant3x3(const FltMatrix& a);

// first, first + step, ... up to last; empty when step is 0 or last is not reached.
ReturnFltArray Range(double first, double step, double last);
ReturnFltArray Sorted(const FltArray& a);                 // ascending
