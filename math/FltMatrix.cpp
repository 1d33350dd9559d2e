/*
 * Sizes, moves and rearranges the storage of FltMatrix and FltArray. SetSize and the copying
 * operations go through SetSizeForOverwrite, which turns to Resize unless the new size fits the
 * inline room and no heap buffer is held; elements are written after that. Assignment from a
 * temporary swaps storage, while the array constructors take it over. These paths share one rule:
 * m_heap is set exactly when there are more than 16 elements, and m_elements points into the same
 * object or its heap buffer, or is null. Block and column operations rely on each column being one
 * contiguous run.
 */
#include "math/FltMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "math/IntMatrix.h"

namespace {

// Both dimensions positive, or the empty matrix. A negative dimension is a
// caller's mistake; it gives the empty matrix rather than a wild allocation.
bool HasElements(int rows, int columns)
{
    return rows > 0 && columns > 0;
}

}  // namespace

FltMatrix::FltMatrix(int rows, int columns)
{
    SetSize(rows, columns);
}

FltMatrix::FltMatrix(const FltMatrix& other)
{
    SetSizeForOverwrite(other.m_rows, other.m_columns);
    // An empty matrix has a null m_elements, which memcpy must not be given even for zero bytes.
    if (Count() > 0) std::memcpy(m_elements, other.m_elements, Count() * sizeof(double));
}

FltMatrix::FltMatrix(std::istream& stream)
{
    // The stream state tells the caller.
    static_cast<void>(Read(stream));
}

FltMatrix& FltMatrix::operator=(const FltMatrix& other)
{
    if (this == &other) return *this;
    SetSizeForOverwrite(other.m_rows, other.m_columns);
    if (Count() > 0) std::memcpy(m_elements, other.m_elements, Count() * sizeof(double));
    return *this;
}

FltMatrix& FltMatrix::operator=(FltMatrix&& other) noexcept
{
    // The old elements of this matrix move into other and live until it is destroyed or
    // reassigned.
    Swap(other);
    return *this;
}

FltMatrix& FltMatrix::operator=(ReturnFltMatrix& temporary) noexcept
{
    Swap(temporary);
    return *this;
}

FltMatrix& FltMatrix::operator=(ReturnFltMatrix&& temporary) noexcept
{
    Swap(temporary);
    return *this;
}

void FltMatrix::SetSize(int rows, int columns)
{
    // Normalising before the comparison makes a 0 x 5 request on an empty matrix count as
    // unchanged.
    if (!HasElements(rows, columns)) rows = columns = 0;
    if (rows == m_rows && columns == m_columns) return;
    SetSizeForOverwrite(rows, columns);
    std::fill(m_elements, m_elements + Count(), 0.0);
}

void FltMatrix::Resize(int rows, int columns)
{
    if (!HasElements(rows, columns)) rows = columns = 0;
    // Repeated here because SetSizeForOverwrite compares the dimensions as requested, before they
    // are normalised.
    if (rows == m_rows && columns == m_columns) return;
    // Widened before multiplying: 50000 x 50000 does not fit a 32-bit int.
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    // Three outcomes: up to 16 elements go inline and free the heap buffer; an equal larger count,
    // such as 4 x 6 to 6 x 4, keeps the buffer with its old values; any other count gets a new,
    // unwritten one.
    if (count <= kInlineElements) {
        m_heap.reset();
        m_elements = count > 0 ? m_inline : nullptr;
    } else if (count != Count() || !m_heap) {
        // Reset first: the old buffer is not kept alive beside the new one.
        m_heap.reset();
        m_heap = std::make_unique_for_overwrite<double[]>(count);
        m_elements = m_heap.get();
    }
    m_rows = rows;
    m_columns = columns;
}

void FltMatrix::Swap(FltMatrix& other) noexcept
{
    if (this == &other) return;
    const bool inlineHere = m_elements == m_inline;
    const bool inlineThere = other.m_elements == other.m_inline;
    // Inline elements cannot change hands by pointer, so the whole rooms are exchanged. If one
    // side is on the heap, its inline bytes travel along unread.
    if (inlineHere || inlineThere) {
        double elements[kInlineElements];
        std::memcpy(elements, m_inline, sizeof elements);
        std::memcpy(m_inline, other.m_inline, sizeof m_inline);
        std::memcpy(other.m_inline, elements, sizeof elements);
    }
    std::swap(m_rows, other.m_rows);
    std::swap(m_columns, other.m_columns);
    std::swap(m_heap, other.m_heap);
    // Each side points at what it now holds: the heap buffer, else its own inline room.
    const auto point = [](FltMatrix& m) {
        // Swapping m_elements itself would leave a pointer into the other object's inline room.
        // Count() must already see the swapped dimensions.
        m.m_elements = m.m_heap ? m.m_heap.get() : (m.Count() > 0 ? m.m_inline : nullptr);
    };
    point(*this);
    point(other);
}

void Swap(FltMatrix& a, FltMatrix& b) noexcept
{
    a.Swap(b);
}

bool FltMatrix::operator==(const FltMatrix& other) const
{
    if (m_rows != other.m_rows || m_columns != other.m_columns) return false;
    return Count() == 0 ||
           std::memcmp(m_elements, other.m_elements, Count() * sizeof(double)) == 0;
}

bool NearlyEqual(double a, double b, double tolerance)
{
    // The bound is exclusive: with tolerance 0.0 even two identical finite values give false.
    return !(std::fabs(a - b) >= tolerance);
}

bool FltMatrix::IsEqual(const FltMatrix& other, double tolerance) const
{
    if (m_rows != other.m_rows || m_columns != other.m_columns) return false;
    for (size_t p = 0; p < Count(); ++p) {
        if (!NearlyEqual(m_elements[p], other.m_elements[p], tolerance)) return false;
    }
    return true;
}

ReturnFltMatrix FltMatrix::GetSubMatrix(int firstRow, int lastRow, int firstColumn, int lastColumn) const
{
    FltMatrix block;
    if (Count() > 0) {
        lastRow = std::min(lastRow, m_rows - 1);
        lastColumn = std::min(lastColumn, m_columns - 1);
        // With 5 rows, firstRow 3 and lastRow 9, the clamp gives 4 and the block has 2 rows. A
        // last index below the first yields the empty block, and the loop does not run.
        block.SetSize(lastRow - firstRow + 1, lastColumn - firstColumn + 1);
        for (int c = 0; c < block.m_columns; ++c) {
            const double* from = m_elements + Index(firstRow, firstColumn + c);
            std::copy(from, from + block.m_rows, block.m_elements + block.Index(0, c));
        }
    }
    return ReturnFltMatrix(block);
}

void FltMatrix::SetSubMatrix(int row, int column, const FltMatrix& source)
{
    // A 3-row source placed at row 4 of a 6-row matrix copies 2 rows. Only the far edges are
    // clipped, so row and column must not be negative.
    const int rows = std::min(source.m_rows, m_rows - row);
    const int columns = std::min(source.m_columns, m_columns - column);
    if (rows <= 0 || columns <= 0) return;
    for (int c = 0; c < columns; ++c) {
        const double* from = source.m_elements + source.Index(0, c);
        std::copy(from, from + rows, m_elements + Index(row, column + c));
    }
}

void FltMatrix::CopyColumn(int from, int to)
{
    if (from == to) return;
    const double* source = m_elements + Index(0, from);
    std::copy(source, source + m_rows, m_elements + Index(0, to));
}

void FltMatrix::SwapRows(int a, int b)
{
    // Neighbours in a row lie m_rows elements apart, so they are swapped singly; a equal to b
    // changes nothing.
    for (int c = 0; c < m_columns; ++c) std::swap(m_elements[Index(a, c)], m_elements[Index(b, c)]);
}

void FltMatrix::SwapColumns(int a, int b)
{
    // swap_ranges requires ranges that do not overlap.
    if (a == b) return;
    double* first = m_elements + Index(0, a);
    std::swap_ranges(first, first + m_rows, m_elements + Index(0, b));
}

void FltMatrix::NegateRow(int row)
{
    // Negation turns 0.0 into -0.0, which operator== tells apart.
    for (int c = 0; c < m_columns; ++c) m_elements[Index(row, c)] = -m_elements[Index(row, c)];
}

void FltMatrix::NegateColumn(int column)
{
    double* p = m_elements + Index(0, column);
    for (int r = 0; r < m_rows; ++r) p[r] = -p[r];
}

FltArray::FltArray(ReturnFltArray& temporary) noexcept
{
    // TakeOver needs an empty target; the default-constructed base provides it. The temporary's
    // shape is kept, so the array may be a row.
    TakeOver(temporary);
}

FltArray::FltArray(ReturnFltArray&& temporary) noexcept
{
    TakeOver(temporary);
}

FltArray::FltArray(const FltMatrix& source, int column) : FltMatrix(source.GetRows(), 1)
{
    if (GetSize() > 0) {
        // GetSize() equals the source's row count here, which makes this the offset of the
        // column's first element.
        const double* from = source.GetElements() + static_cast<size_t>(column) * GetSize();
        std::copy(from, from + GetSize(), GetElements());
    }
}

FltArray& FltArray::operator=(ReturnFltArray& temporary) noexcept
{
    Swap(temporary);
    return *this;
}

FltArray& FltArray::operator=(ReturnFltArray&& temporary) noexcept
{
    Swap(temporary);
    return *this;
}

ReturnFltArray FltArray::GetSubArray(int first, int last) const
{
    // The result needs a name because ReturnFltArray takes its source by non-const reference. A
    // single element takes the row branch, with the same outcome.
    FltMatrix part = GetRows() <= GetColumns() ? GetSubMatrix(0, 0, first, last)
                                               : GetSubMatrix(first, last, 0, 0);
    return ReturnFltArray(part);
}

// From integer matrices, element by element.
FltMatrix::FltMatrix(const IntMatrix& other)
{
    *this = other;
}

FltMatrix& FltMatrix::operator=(const IntMatrix& other)
{
    SetSize(other.GetRows(), other.GetColumns());
    // The bounds are this matrix's own, already normalised dimensions, so an empty source reads
    // nothing.
    for (int c = 0; c < m_columns; ++c) {
        for (int r = 0; r < m_rows; ++r) (*this)(r, c) = other(r, c);
    }
    return *this;
}

FltArray::FltArray(const IntMatrix& source, int column) : FltMatrix(source.GetRows(), 1)
{
    for (int r = 0; r < GetRows(); ++r) (*this)[r] = source(r, column);
}
