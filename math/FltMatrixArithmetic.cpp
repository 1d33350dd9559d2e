// Arithmetic and statistics of FltMatrix and FltArray.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "math/FltMatrix.h"
#include "math/RandomNumbers.h"
#include "math/internal/GeometryKernels.h"

namespace {

// Element-wise forms treat the buffers as flat sequences. The target is resized
// to the first operand only when it is neither operand, so that m.Add(m, b) and
// m.Add(a, m) work in place.
template <typename Op>
void ApplyUnary(FltMatrix& target, const FltMatrix& a, Op op)
{
    // Without the guard, an in-place call would resize the very matrix whose elements op still has
    // to read.
    if (&target != &a) target.SetSizeAs(a);
    const double* x = a.GetElements();
    double* out = target.GetElements();
    // The product is taken in size_t, so a large matrix cannot overflow int on the way to its
    // element count.
    const size_t n = static_cast<size_t>(a.GetRows()) * static_cast<size_t>(a.GetColumns());
    for (size_t p = 0; p < n; ++p) out[p] = op(x[p]);
}

// Same scheme with two operands. The loop runs over the element count of a and reads b at the same
// positions without checking it, so the caller must pass operands of equal shape. When the target
// is b it keeps b's own shape.
template <typename Op>
void ApplyBinary(FltMatrix& target, const FltMatrix& a, const FltMatrix& b, Op op)
{
    if (&target != &a && &target != &b) target.SetSizeAs(a);
    const double* x = a.GetElements();
    const double* y = b.GetElements();
    double* out = target.GetElements();
    const size_t n = static_cast<size_t>(a.GetRows()) * static_cast<size_t>(a.GetColumns());
    for (size_t p = 0; p < n; ++p) out[p] = op(x[p], y[p]);
}

double RoundHalfUp(double x)
{
    return std::floor(x + 0.5);
}

// Column statistics fold each column of a into one value; the result is built
// apart and swapped in, so the target may be the source.
template <typename Fold>
void FoldColumns(FltMatrix& target, const FltMatrix& a, Fold fold)
{
    FltMatrix row(1, a.GetColumns());
    const int rows = a.GetRows();
    // Storage is column-major, so column c is the run of rows consecutive elements starting at c *
    // rows, and a fold needs only a pointer and a length. A matrix without columns never calls
    // fold.
    for (int c = 0; c < a.GetColumns(); ++c) row(0, c) = fold(a.GetElements() + static_cast<size_t>(c) * rows, rows);
    target.Swap(row);
}

// Needs n >= 1, because x[0] is read before the loop. The negated comparison is also true when
// either side is not a number, so such an element replaces m and is itself replaced by the next
// one; x > m would behave differently.
double ColumnMaximumOf(const double* x, int n)
{
    double m = x[0];
    for (int k = 1; k < n; ++k) {
        if (!(m >= x[k])) m = x[k];
    }
    return m;
}

double ColumnMinimumOf(const double* x, int n)
{
    double m = x[0];
    for (int k = 1; k < n; ++k) {
        // Both negations together mean "x[k] is smaller, or the two are unordered". Equal values
        // keep the earlier element, which matters only for 0.0 against -0.0.
        if (!(m < x[k]) && !(m == x[k])) m = x[k];
    }
    return m;
}

// Compares magnitudes but returns the element with its sign: {-2, -7, 0} gives -7. Of equal
// magnitudes the first stays, so {-5, 5} gives -5.
double ColumnAbsMaximumOf(const double* x, int n)
{
    double m = x[0];
    for (int k = 1; k < n; ++k) {
        if (!(std::fabs(m) >= std::fabs(x[k]))) m = x[k];
    }
    return m;
}

// Adds strictly from the first element to the last, starting at 0.0, so n = 0 gives 0.0.
// FltArray::Sum and the column mean rely on it as well.
double ColumnSumOf(const double* x, int n)
{
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += x[k];
    return s;
}

// Divides by n before taking the root, so this is a mean and not a norm: {3, 4} gives sqrt(25 / 2)
// = sqrt(12.5).
double ColumnRmsOf(const double* x, int n)
{
    double s = 0.0;
    for (int k = 0; k < n; ++k) s += x[k] * x[k];
    return std::sqrt(s / n);
}

// The position of the first element that `better` prefers to every earlier one.
template <typename Better>
const double* FindFirst(const FltArray& a, Better better)
{
    const double* x = a.GetElements();
    const int n = a.GetSize();
    // Null stands for "no element"; ValueAt turns it into a value and an index.
    if (n == 0) return nullptr;
    const double* found = x;
    for (int k = 1; k < n; ++k) {
        // The predicates are strict, so ties keep the earliest position. A comparison with a
        // not-a-number is false, so such an element is never chosen over another, but one in first
        // place is never displaced; the column folds above treat it differently.
        if (better(x[k], *found)) found = x + k;
    }
    return found;
}

bool Larger(double x, double best)
{
    return x > best;
}

bool Smaller(double x, double best)
{
    return x < best;
}

bool LargerMagnitude(double x, double best)
{
    return std::fabs(x) > std::fabs(best);
}

// Turns a position from FindFirst into a value and an index. The pointer must be null or point
// into a's own elements, since the index is the distance from their start. An empty array gives
// 0.0 with index -1, and the index tells that apart from a real 0.0.
double ValueAt(const FltArray& a, const double* found, int& index)
{
    if (found == nullptr) {
        index = -1;
        return 0.0;
    }
    index = static_cast<int>(found - a.GetElements());
    return *found;
}

// Shared body of the functions that return a matrix: build fills a fresh local matrix. As that
// matrix is never one of the operands, the element-wise forms resize it and the product writes
// straight into it. Build runs before this returns, so the callers' lambdas may capture their
// arguments by reference.
template <typename Build>
ReturnFltMatrix Returned(Build build)
{
    FltMatrix result;
    build(result);
    return ReturnFltMatrix(result);
}

// kCount neighbouring columns of out = a * b: a of rows x inner and aRows apart (column-major),
// the columns' first column of b at bColumn with its columns bRows apart, out's at column, aliasing
// neither. Every element sums its products for k = 0, 1, ... in order from 0.0; four columns of a
// at a time, and each element of a loaded once for all kCount columns, only save loads and
// stores.
template <int kCount>
void MultiplyColumnBlock(const double* a, int rows, int inner, const double* bColumn, size_t bRows,
                         double* __restrict column)
{
    const size_t aRows = static_cast<size_t>(rows);
    // With four or more inner products the first block below starts every element itself, so
    // clearing would be wasted. With fewer, only the remainder loop runs, and it adds to what is
    // there; with inner = 0 the zeros are the result.
    if (inner < 4) std::fill(column, column + kCount * aRows, 0.0);
    int k = 0;
    for (; k + 4 <= inner; k += 4) {
        const double* a0 = a + static_cast<size_t>(k) * aRows;
        const double* a1 = a0 + aRows;
        const double* a2 = a1 + aRows;
        const double* a3 = a2 + aRows;
        // The coefficients are copied to a local array once per block, so the row loop needs no
        // reads from b. bk[c][q] is element k + q of column c of the block.
        double bk[kCount][4];
        for (int c = 0; c < kCount; ++c) {
            for (int q = 0; q < 4; ++q) bk[c][q] = bColumn[static_cast<size_t>(c) * bRows + static_cast<size_t>(k + q)];
        }
        // True for the first block alone; later blocks continue the sums already stored in the
        // target. For inner = 6, the block k = 0..3 starts the sums and the loop below adds k = 4
        // and 5.
        const bool first = k == 0;
        for (int i = 0; i < rows; ++i) {
            const double x0 = a0[i], x1 = a1[i], x2 = a2[i], x3 = a3[i];
            for (int c = 0; c < kCount; ++c) {
                double& element = column[static_cast<size_t>(c) * aRows + static_cast<size_t>(i)];
                // Starting from 0.0 and not from the first product is part of the result: a sum of
                // nothing but -0.0 products comes out as +0.0, as in the remainder path.
                double t = first ? 0.0 : element;
                // Four separate additions keep the order k, k + 1, k + 2, k + 3. Grouping them as
                // a sum of pairs would round differently and change the last bits.
                t += x0 * bk[c][0];
                t += x1 * bk[c][1];
                t += x2 * bk[c][2];
                t += x3 * bk[c][3];
                element = t;
            }
        }
    }
    // Takes the zero to three inner products left over, one column of a at a time, in the same
    // order of k.
    for (; k < inner; ++k) {
        const double* ak = a + static_cast<size_t>(k) * aRows;
        for (int c = 0; c < kCount; ++c) {
            const double bk = bColumn[static_cast<size_t>(c) * bRows + static_cast<size_t>(k)];
            double* element = column + static_cast<size_t>(c) * aRows;
            for (int i = 0; i < rows; ++i) element[i] += ak[i] * bk;
        }
    }
}

// out = a * b, column-major, with a of rows x inner, b of columns columns spaced bRows apart,
// and out of rows x columns aliasing neither: two columns at a time, the last odd one alone.
void MultiplyColumns(const double* a, int rows, int inner, const double* b, int bRows,
                                       double* __restrict out, int columns)
{
    const size_t aRows = static_cast<size_t>(rows);
    const size_t bStride = static_cast<size_t>(bRows);
    int j = 0;
    // Five columns go as 0-1, 2-3 and then 4 alone. Both block sizes sum in the same order, so a
    // column's value does not depend on whether it had a partner.
    for (; j + 2 <= columns; j += 2) {
        MultiplyColumnBlock<2>(a, rows, inner, b + static_cast<size_t>(j) * bStride, bStride,
                               out + static_cast<size_t>(j) * aRows);
    }
    if (j < columns) {
        MultiplyColumnBlock<1>(a, rows, inner, b + static_cast<size_t>(j) * bStride, bStride,
                               out + static_cast<size_t>(j) * aRows);
    }
}

}  // namespace

void FltMatrix::Fill(double value)
{
    std::fill(GetElements(), GetElements() + Count(), value);
}

// Works for any shape and keeps the current size: the ones stop at the shorter side, so a 2 x 3
// matrix becomes {1, 0, 0; 0, 1, 0}.
void FltMatrix::SetToIdentity()
{
    Fill(0.0);
    for (int k = 0; k < std::min(m_rows, m_columns); ++k) (*this)(k, k) = 1.0;
}

// Draws one normal value per element in storage order, that is down each column, so the same
// generator state and shape give the same matrix.
void FltMatrix::FillRandom()
{
    for (size_t p = 0; p < Count(); ++p) m_elements[p] = RandomNormal();
}

// Sizes first and fills afterwards, so the elements do not depend on what SetSize leaves in the
// buffer. The other Make functions keep the same order.
void FltMatrix::MakeZeros(int rows, int columns)
{
    SetSize(rows, columns);
    Fill(0.0);
}

void FltMatrix::MakeOnes(int rows, int columns)
{
    SetSize(rows, columns);
    Fill(1.0);
}

void FltMatrix::MakeIdentity(int rows, int columns)
{
    SetSize(rows, columns);
    SetToIdentity();
}

void FltMatrix::MakeRandom(int rows, int columns)
{
    SetSize(rows, columns);
    FillRandom();
}

// The forms without an argument pass this matrix as its own source; ApplyUnary then skips the
// resize and overwrites each element after reading it.
void FltMatrix::Abs() { Abs(*this); }
void FltMatrix::Abs(const FltMatrix& a) { ApplyUnary(*this, a, [](double x) { return std::fabs(x); }); }
void FltMatrix::Negate() { Negate(*this); }
void FltMatrix::Negate(const FltMatrix& a) { ApplyUnary(*this, a, [](double x) { return -x; }); }
void FltMatrix::Floor() { Floor(*this); }
void FltMatrix::Floor(const FltMatrix& a) { ApplyUnary(*this, a, [](double x) { return std::floor(x); }); }
void FltMatrix::Ceil() { Ceil(*this); }
void FltMatrix::Ceil(const FltMatrix& a) { ApplyUnary(*this, a, [](double x) { return std::ceil(x); }); }
void FltMatrix::Round() { Round(*this); }
void FltMatrix::Round(const FltMatrix& a) { ApplyUnary(*this, a, RoundHalfUp); }
void FltMatrix::Square() { Square(*this); }
void FltMatrix::Square(const FltMatrix& a) { ApplyUnary(*this, a, [](double x) { return x * x; }); }
void FltMatrix::SquareRoot() { SquareRoot(*this); }
// A negative element gives not-a-number, as std::sqrt does.
void FltMatrix::SquareRoot(const FltMatrix& a) { ApplyUnary(*this, a, [](double x) { return std::sqrt(x); }); }

void FltMatrix::ElementProduct(const FltMatrix& b) { ElementProduct(*this, b); }
void FltMatrix::ElementProduct(const FltMatrix& a, const FltMatrix& b)
{
    ApplyBinary(*this, a, b, [](double x, double y) { return x * y; });
}

void FltMatrix::ElementQuotient(const FltMatrix& b) { ElementQuotient(*this, b); }
void FltMatrix::ElementQuotient(const FltMatrix& a, const FltMatrix& b)
{
    ApplyBinary(*this, a, b, [](double x, double y) { return x / y; });
}

// For an unordered pair the second operand wins: (NaN, 7) gives 7, but (2, NaN) gives NaN. The
// result therefore depends on the order of the operands. Equal values take the first.
void FltMatrix::Maximum(const FltMatrix& a, const FltMatrix& b)
{
    ApplyBinary(*this, a, b, [](double x, double y) { return (x < y || std::isunordered(x, y)) ? y : x; });
}

// For an unordered pair the first operand wins, the opposite of Maximum: (NaN, 7) gives NaN and
// (2, NaN) gives 2.
void FltMatrix::Minimum(const FltMatrix& a, const FltMatrix& b)
{
    ApplyBinary(*this, a, b, [](double x, double y) { return (x <= y || std::isunordered(x, y)) ? x : y; });
}

void FltMatrix::Add(const FltMatrix& b) { Add(*this, b); }
void FltMatrix::Add(const FltMatrix& a, const FltMatrix& b)
{
    ApplyBinary(*this, a, b, [](double x, double y) { return x + y; });
}

// Goes through the in-place Add, so b must have this matrix's shape; m += m is fine, as each pair
// is read before its sum is written.
FltMatrix& FltMatrix::operator+=(const FltMatrix& b)
{
    Add(b);
    return *this;
}

ReturnFltMatrix FltMatrix::Sum(const FltMatrix& b) const
{
    return Returned([&](FltMatrix& r) { r.Add(*this, b); });
}

// This matrix is the left operand: the result is this - b. For a - this, call Subtract(a, *this),
// which also works in place.
void FltMatrix::Subtract(const FltMatrix& b) { Subtract(*this, b); }
void FltMatrix::Subtract(const FltMatrix& a, const FltMatrix& b)
{
    ApplyBinary(*this, a, b, [](double x, double y) { return x - y; });
}

FltMatrix& FltMatrix::operator-=(const FltMatrix& b)
{
    Subtract(b);
    return *this;
}

ReturnFltMatrix FltMatrix::Difference(const FltMatrix& b) const
{
    return Returned([&](FltMatrix& r) { r.Subtract(*this, b); });
}

// Returns this matrix so that calls can be chained, as in m.MultiplyBy(2).DivideBy(4).
FltMatrix& FltMatrix::MultiplyBy(double s)
{
    Scale(*this, s);
    return *this;
}

void FltMatrix::Scale(const FltMatrix& a, double s)
{
    ApplyUnary(*this, a, [s](double x) { return s * x; });
}

// Divides each element directly, unlike the free Quotient, which multiplies by 1 / s; the two can
// differ in the last bit.
FltMatrix& FltMatrix::DivideBy(double s)
{
    ApplyUnary(*this, *this, [s](double x) { return x / s; });
    return *this;
}

ReturnFltMatrix FltMatrix::Copied() const
{
    FltMatrix copy(*this);
    return ReturnFltMatrix(copy);
}

ReturnFltMatrix FltMatrix::Negated() const
{
    return Returned([&](FltMatrix& r) { r.Negate(*this); });
}

// Chooses between the fixed-size kernel and the general product. Both must give the same bits, or
// a result would depend on the shape that happened to be passed. The target may be either operand
// on both paths.
void FltMatrix::Multiply(const FltMatrix& a, const FltMatrix& b)
{
    if (geometry::IsFrameShaped(a) && geometry::IsFrameShaped(b)) {
        // Frames and other 4 x 4 blocks: sizes the compiler knows, the same sums, and the
        // kernel reads its operands before it writes.
        SetSizeForOverwrite(4, 4);
        geometry::Multiply4x4(a.m_elements, b.m_elements, m_elements);
        return;
    }
    MultiplyGeneral(a, b);
}

// The number of columns of a must equal the number of rows of b; it is not checked here, and the
// inner length is taken from a. A 2 x 3 by a 3 x 2 matrix gives 2 x 2.
void FltMatrix::MultiplyGeneral(const FltMatrix& a, const FltMatrix& b)
{
    // Written straight into this matrix when it is neither operand (no new
    // buffer when it already has the result's size), else built apart and
    // swapped in.
    if (this != &a && this != &b) {
        // The old elements need not be cleared: MultiplyColumnBlock sets each target element, by
        // its fill or its first block, before it adds to it.
        SetSizeForOverwrite(a.m_rows, b.m_columns);
        MultiplyColumns(a.m_elements, a.m_rows, a.m_columns, b.m_elements, b.m_rows, m_elements, m_columns);
        return;
    }
    // The target is an operand here, and MultiplyColumns needs an output that overlaps neither
    // input: it goes on reading a and b after its first writes.
    FltMatrix separate(a.m_rows, b.m_columns, ForOverwrite{});
    MultiplyColumns(a.m_elements, a.m_rows, a.m_columns, b.m_elements, b.m_rows, separate.m_elements,
                    separate.m_columns);
    Swap(separate);
}

void FltMatrix::Multiply(const FltMatrix& b)
{
    Multiply(*this, b);
}

FltMatrix& FltMatrix::operator*=(const FltMatrix& b)
{
    Multiply(*this, b);
    return *this;
}

void FltMatrix::Transpose()
{
    // A single row and a single column hold their elements in the same storage order, so
    // exchanging the dimensions is the whole transposition and no buffer is needed.
    if (m_rows == 1 || m_columns == 1) {
        std::swap(m_rows, m_columns);
        return;
    }
    Transpose(*this);
}

void FltMatrix::Transpose(const FltMatrix& a)
{
    // Built apart, so a may be this matrix; writing in place would overwrite elements not yet
    // read. Element (r, c) goes to (c, r), so {1, 2, 3; 4, 5, 6} becomes {1, 4; 2, 5; 3, 6}.
    FltMatrix t(a.m_columns, a.m_rows);
    for (int c = 0; c < a.m_columns; ++c) {
        for (int r = 0; r < a.m_rows; ++r) t(c, r) = a(r, c);
    }
    Swap(t);
}

void FltMatrix::Diagonal()
{
    Diagonal(*this);
}

// Works in two directions. A row or column of n elements becomes an n x n matrix with them on the
// diagonal; any other matrix gives its diagonal as a column, as long as its shorter side. A 1 x 1
// matrix counts as a vector and gives itself.
void FltMatrix::Diagonal(const FltMatrix& a)
{
    FltMatrix d;
    if (a.m_rows == 1 || a.m_columns == 1) {
        const int n = a.m_rows > 1 ? a.m_rows : a.m_columns;
        d.SetSize(n, n);
        // Only the diagonal is written, so the zeros around it depend on what SetSize gives a
        // fresh matrix.
        for (int k = 0; k < n; ++k) d(k, k) = a.m_elements[static_cast<size_t>(k)];
    } else {
        const int n = std::min(a.m_rows, a.m_columns);
        d.SetSize(n, 1);
        for (int k = 0; k < n; ++k) d(k, 0) = a(k, k);
    }
    Swap(d);
}

// Sums as far as the shorter side reaches, so the matrix need not be square, and an empty one
// gives 0.0.
double FltMatrix::Trace() const
{
    double sum = 0.0;
    for (int k = 0; k < std::min(m_rows, m_columns); ++k) sum += (*this)(k, k);
    return sum;
}

// Reads just the four upper left elements; the size is not checked. For {3, 8; 4, 6} it gives 18 -
// 32 = -14.
double Determinant2x2(const FltMatrix& a)
{
    return a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
}

double Determinant3x3(const FltMatrix& a)
{
    // The three products along the falling diagonals, wrapped round, less the three along the
    // rising ones. The order of the terms fixes the rounding, so regrouping them can change the
    // last bits.
    return a(0, 0) * a(1, 1) * a(2, 2) + a(0, 1) * a(1, 2) * a(2, 0) + a(0, 2) * a(1, 0) * a(2, 1) -
           a(0, 2) * a(1, 1) * a(2, 0) - a(0, 0) * a(1, 2) * a(2, 1) - a(0, 1) * a(1, 0) * a(2, 2);
}

// The column statistics each give one row with as many columns as the source. The in-place forms
// work because FoldColumns swaps its result in after the last read.
void FltMatrix::ColumnMaximum() { ColumnMaximum(*this); }
void FltMatrix::ColumnMaximum(const FltMatrix& a) { FoldColumns(*this, a, ColumnMaximumOf); }
void FltMatrix::ColumnMinimum() { ColumnMinimum(*this); }
void FltMatrix::ColumnMinimum(const FltMatrix& a) { FoldColumns(*this, a, ColumnMinimumOf); }
void FltMatrix::ColumnAbsMaximum() { ColumnAbsMaximum(*this); }
void FltMatrix::ColumnAbsMaximum(const FltMatrix& a) { FoldColumns(*this, a, ColumnAbsMaximumOf); }
void FltMatrix::ColumnSum() { ColumnSum(*this); }
void FltMatrix::ColumnSum(const FltMatrix& a) { FoldColumns(*this, a, ColumnSumOf); }
void FltMatrix::ColumnRms() { ColumnRms(*this); }
void FltMatrix::ColumnRms(const FltMatrix& a) { FoldColumns(*this, a, ColumnRmsOf); }

void FltMatrix::ColumnMean(const FltMatrix& a)
{
    FoldColumns(*this, a, [](const double* x, int n) { return ColumnSumOf(x, n) / n; });
}

void FltMatrix::ColumnStandardDeviation()
{
    ColumnStandardDeviation(*this);
}

// Two passes: the means first, then the squared deviations from them. It divides by the number of
// rows, not by one less: {1, 3} has mean 2 and gives sqrt(2 / 2) = 1, and a single row gives 0.
// The row is swapped in at the end, so a may be this matrix.
void FltMatrix::ColumnStandardDeviation(const FltMatrix& a)
{
    FltMatrix mean;
    mean.ColumnMean(a);
    FltMatrix row(1, a.m_columns);
    for (int c = 0; c < a.m_columns; ++c) {
        double s = 0.0;
        for (int r = 0; r < a.m_rows; ++r) s += (a(r, c) - mean(0, c)) * (a(r, c) - mean(0, c));
        row(0, c) = std::sqrt(s / a.m_rows);
    }
    Swap(row);
}

// std::as_const selects the const overload; without it the function would call itself for ever.
// Casting the const away again is allowed because this array is not const here.
double* FltArray::FindMax() { return const_cast<double*>(std::as_const(*this).FindMax()); }
double* FltArray::FindMin() { return const_cast<double*>(std::as_const(*this).FindMin()); }
double* FltArray::FindAbsMax() { return const_cast<double*>(std::as_const(*this).FindAbsMax()); }
const double* FltArray::FindMax() const { return FindFirst(*this, Larger); }
const double* FltArray::FindMin() const { return FindFirst(*this, Smaller); }
const double* FltArray::FindAbsMax() const { return FindFirst(*this, LargerMagnitude); }

// The index is required by the other overload and dropped here, so a caller of this form cannot
// tell an empty array from a maximum of 0.0.
double FltArray::Max() const
{
    int index = 0;
    return Max(index);
}

// With several equal maxima the index is that of the first: {1, 4, 4} gives 4 at index 1.
double FltArray::Max(int& index) const { return ValueAt(*this, FindMax(), index); }

double FltArray::Min() const
{
    int index = 0;
    return Min(index);
}

double FltArray::Min(int& index) const { return ValueAt(*this, FindMin(), index); }

double FltArray::AbsMax() const
{
    int index = 0;
    return AbsMax(index);
}

// Returns the element with its sign, not its magnitude, so the result can be negative.
double FltArray::AbsMax(int& index) const { return ValueAt(*this, FindAbsMax(), index); }

double FltArray::Sum() const
{
    return ColumnSumOf(GetElements(), GetSize());
}

// Needs at least one element: for an empty array 0.0 is divided by 0, which is not a number.
double FltArray::Mean() const
{
    return Sum() / GetSize();
}

// Divides by the count, as the column form does. For {2, 4, 4, 4, 5, 5, 7, 9} the mean is 5, the
// squared deviations sum to 32, and sqrt(32 / 8) = 2.
double FltArray::StandardDeviation() const
{
    const double mean = Mean();
    double s = 0.0;
    for (int k = 0; k < GetSize(); ++k) s += ((*this)[k] - mean) * ((*this)[k] - mean);
    return std::sqrt(s / GetSize());
}

double FltArray::Norm() const
{
    double s = 0.0;
    for (int k = 0; k < GetSize(); ++k) s += (*this)[k] * (*this)[k];
    return std::sqrt(s);
}

ReturnFltMatrix Zeros(int rows, int columns) { return Returned([&](FltMatrix& r) { r.MakeZeros(rows, columns); }); }
ReturnFltMatrix Ones(int rows, int columns) { return Returned([&](FltMatrix& r) { r.MakeOnes(rows, columns); }); }
ReturnFltMatrix Identity(int rows, int columns)
{
    return Returned([&](FltMatrix& r) { r.MakeIdentity(rows, columns); });
}
ReturnFltMatrix RandomMatrix(int rows, int columns)
{
    return Returned([&](FltMatrix& r) { r.MakeRandom(rows, columns); });
}
ReturnFltMatrix Abs(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.Abs(a); }); }
ReturnFltMatrix Floor(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.Floor(a); }); }
ReturnFltMatrix Ceil(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.Ceil(a); }); }
ReturnFltMatrix Round(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.Round(a); }); }
ReturnFltMatrix Square(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.Square(a); }); }
ReturnFltMatrix SquareRoot(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.SquareRoot(a); }); }
ReturnFltMatrix ElementProduct(const FltMatrix& a, const FltMatrix& b)
{
    return Returned([&](FltMatrix& r) { r.ElementProduct(a, b); });
}
ReturnFltMatrix ElementQuotient(const FltMatrix& a, const FltMatrix& b)
{
    return Returned([&](FltMatrix& r) { r.ElementQuotient(a, b); });
}
ReturnFltMatrix Scaled(const FltMatrix& a, double s) { return Returned([&](FltMatrix& r) { r.Scale(a, s); }); }
ReturnFltMatrix Scaled(double s, const FltMatrix& a) { return Scaled(a, s); }
// Takes one reciprocal and multiplies by it, which rounds twice: 49 by 49 comes out just below 1.
ReturnFltMatrix Quotient(const FltMatrix& a, double s) { return Scaled(a, 1.0 / s); }
ReturnFltMatrix Transpose(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.Transpose(a); }); }
ReturnFltMatrix Diagonal(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.Diagonal(a); }); }
ReturnFltMatrix ColumnMaximum(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.ColumnMaximum(a); }); }
ReturnFltMatrix ColumnMinimum(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.ColumnMinimum(a); }); }
ReturnFltMatrix ColumnAbsMaximum(const FltMatrix& a)
{
    return Returned([&](FltMatrix& r) { r.ColumnAbsMaximum(a); });
}
ReturnFltMatrix ColumnSum(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.ColumnSum(a); }); }
ReturnFltMatrix ColumnMean(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.ColumnMean(a); }); }
ReturnFltMatrix ColumnStandardDeviation(const FltMatrix& a)
{
    return Returned([&](FltMatrix& r) { r.ColumnStandardDeviation(a); });
}
ReturnFltMatrix ColumnRms(const FltMatrix& a) { return Returned([&](FltMatrix& r) { r.ColumnRms(a); }); }

// Gives first, first + step and so on as far as last, with either sign of step. A zero or
// not-a-number step fails the test below and gives the empty array, as does a step leading away
// from last.
ReturnFltArray Range(double first, double step, double last)
{
    FltArray range;
    if (std::fabs(step) > 0.0) {
        // Counts the whole steps that fit, plus the start: 0 to 2.9 by 1 gives floor(2.9) + 1 = 3
        // elements, and 2 to 0 by 1 gives -2 + 1 = -1, hence none. It stays a double until the
        // range check, because converting an out-of-range value to int is undefined.
        const double count = std::floor((last - first) / step) + 1.0;
        // A count that is not a number or beyond the int range is a caller's
        // mistake; it gives the empty array instead of a wild allocation.
        if (count > 0.0 && count <= static_cast<double>(std::numeric_limits<int>::max())) {
            range.SetSize(static_cast<int>(count));
            // Each element is worked out from k, so rounding errors do not build up as they would
            // by adding step again and again.
            for (int k = 0; k < range.GetSize(); ++k) range[k] = k * step + first;
        }
    }
    return ReturnFltArray(range);
}

// Sorts a copy in ascending order and leaves a as it was. The elements must be ordered by <, which
// rules out not-a-number elements.
ReturnFltArray Sorted(const FltArray& a)
{
    FltArray sorted(a);
    if (sorted.GetSize() >= 2) {
        double* begin = sorted.GetElements();
        double* end = begin + sorted.GetSize();
        // sort_heap requires the heap that make_heap sets up, so the two calls belong together in
        // this order. They work within the array's own buffer.
        std::make_heap(begin, end);
        std::sort_heap(begin, end);
    }
    return ReturnFltArray(sorted);
}
