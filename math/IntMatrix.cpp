/*
 * Implements 32-bit integer matrices, one-column index arrays and sets of matrices, with text and
 * raw input and output. SetSize owns shape and buffer: sizing, copying and reading go through it,
 * while moves exchange buffers with Swap. Most element-wise functions are built from the templates
 * Mapped, Combined and FoldColumns, fed with wrapping helpers such as Plus and Times. Both matrix
 * readers empty the matrix, gather values in a vector through ExtractInteger, and pass them to
 * TakeElements once the input has proved whole. Sets create their elements through a maker
 * function, which fixes the elements' dynamic type.
 */
#include "math/IntMatrix.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>

#include "math/FltMatrix.h"
#include "math/InputLiteral.h"
#include "math/internal/MatrixTextLayout.h"
#include "math/internal/MatrixTextReader.h"

namespace {

// Texts and dumps never hold more than 10000 blocks of 1000 elements; the cap
// keeps a damaged one from exhausting memory.
constexpr size_t kMaxElements = 10000u * 1000u;
// Caps the number of matrices accepted in one set; the elements within each matrix are not what it
// counts.
constexpr size_t kMaxIntSetMatrices = 10000u * 1000u;

// What the processor's conversion gives: floor, and the "integer indefinite"
// -2147483648 for values outside the 32-bit range or not a number.
int32_t FloorToInt(double x)
{
    const double floored = std::floor(x);
    // Written as a negated range test so that NaN, which fails both comparisons, also takes this
    // branch. Casting such a value to int32_t would be undefined.
    if (!(floored >= -2147483648.0 && floored <= 2147483647.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(floored);
}

// 32-bit arithmetic that wraps around as it always did, without undefined behaviour.
int32_t Wrap(int64_t value)
{
    // The unsigned conversions keep the low 32 bits: 2147483647 + 1 = 2147483648 comes back as
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The first operand is widened before the operation, so the exact 64-bit result exists before Wrap
// cuts it down. Even the largest product, 2^62, fits.
int32_t Plus(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) + b); }
int32_t Minus(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) - b); }
int32_t Times(int32_t a, int32_t b) { return Wrap(static_cast<int64_t>(a) * b); }

int32_t Divided(int32_t a, int32_t divisor)
{
    return Wrap(static_cast<int64_t>(a) / divisor);  // truncates towards zero; -2^31 / -1 wraps
}

// Reads an integer the way the stream would, without its locale.
bool ExtractInteger(std::istream& stream, int32_t& value)
{
    // Works on the stream buffer directly, so failbit and eofbit must be set by hand for callers
    // that look only at the stream.
    SkipWhiteSpace(stream);
    if (!stream.good()) {
        stream.setstate(std::ios_base::failbit);
        return false;
    }
    std::string text;
    std::streambuf* buffer = stream.rdbuf();
    int c = buffer->sgetc();
    if (c == '+' || c == '-') {
        text += static_cast<char>(buffer->sbumpc());
        c = buffer->sgetc();
    }
    // Stops at the first character that is not a digit and leaves it in the buffer for the caller:
    // "2.5" yields 2 with ".5" still to come. The size limit bounds the string on endless digits.
    while (c >= '0' && c <= '9' && text.size() < 16) {
        text += static_cast<char>(buffer->sbumpc());
        c = buffer->sgetc();
    }
    // Reaching the end sets eofbit even if the number itself is valid, so the function can return
    // true while good() is already false.
    if (c == std::char_traits<char>::eof()) stream.setstate(std::ios_base::eofbit);
    // std::from_chars accepts a minus sign but no plus sign, so a leading '+' is stepped over.
    const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Fails on no digits, on a lone sign, and on values beyond 32 bits such as 2147483648. In
    // these cases from_chars leaves value unchanged.
    if (begin == end || error != std::errc() || stop != end) {
        stream.setstate(std::ios_base::failbit);
        return false;
    }
    return true;
}

// Applies op to each element. The loops go down the columns, which is the order of the buffer.
template <typename Op>
IntMatrix Mapped(const IntMatrix& a, Op op)
{
    IntMatrix result(a.GetRows(), a.GetColumns());
    for (int c = 0; c < a.GetColumns(); ++c) {
        for (int r = 0; r < a.GetRows(); ++r) result(r, c) = op(a(r, c));
    }
    return result;
}

// Element-wise with the first operand's sizes.
template <typename Op>
IntMatrix Combined(const IntMatrix& a, const IntMatrix& b, Op op)
{
    IntMatrix result(a.GetRows(), a.GetColumns());
    for (int c = 0; c < a.GetColumns(); ++c) {
        for (int r = 0; r < a.GetRows(); ++r) result(r, c) = op(a(r, c), b(r, c));
    }
    return result;
}

// Reduces each column to one value. The fold starts from the element in row 0, so maximum and
// minimum need no artificial start value; that is why a matrix without rows must return first.
template <typename Fold>
IntMatrix FoldColumns(const IntMatrix& a, Fold fold)
{
    if (a.GetRows() == 0) return IntMatrix();
    IntMatrix row(1, a.GetColumns());
    for (int c = 0; c < a.GetColumns(); ++c) {
        int32_t value = a(0, c);
        for (int r = 1; r < a.GetRows(); ++r) value = fold(value, a(r, c));
        row(0, c) = value;
    }
    return row;
}

}  // namespace

// The member initialisers have already made this a 0 x 0 matrix without a buffer, the state
// SetSize compares the new dimensions with.
IntMatrix::IntMatrix(int rows, int columns)
{
    SetSize(rows, columns);
}

IntMatrix::IntMatrix(const IntMatrix& other)
{
    *this = other;
}

// Swapping with the freshly initialised members leaves other as a valid 0 x 0 matrix.
IntMatrix::IntMatrix(IntMatrix&& other) noexcept
{
    Swap(*this, other);
}

IntMatrix::IntMatrix(const FltMatrix& other)
{
    *this = other;
}

IntMatrix::IntMatrix(std::istream& stream)
{
    // The stream state tells the caller.
    static_cast<void>(Read(stream));
}

IntMatrix::~IntMatrix() = default;

// With unchanged dimensions the old values stay, not zeros, so callers that keep the buffer must
// overwrite every element. Otherwise the contents are lost.
void IntMatrix::SetSize(int rows, int columns)
{
    // Negative sizes count as 0. GetSubMatrix relies on this when its first index lies past its
    // last.
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    if (rows == m_rows && columns == m_columns) return;
    m_elements.reset();
    m_rows = rows;
    m_columns = columns;
    // make_unique value-initialises the array, which is where the zeros of new elements come from.
    // A shape such as 0 x 5 keeps a null pointer.
    if (Count() > 0) m_elements = std::make_unique<int32_t[]>(Count());
}

IntMatrix& IntMatrix::operator=(const IntMatrix& other)
{
    if (this == &other) return *this;
    SetSize(other.m_rows, other.m_columns);
    // Without elements both pointers are null, and memcpy must not be given null pointers even for
    // zero bytes.
    if (Count() > 0) std::memcpy(m_elements.get(), other.m_elements.get(), Count() * sizeof(int32_t));
    return *this;
}

// other receives this matrix's former contents rather than becoming empty; they are freed when
// other is destroyed or reassigned.
IntMatrix& IntMatrix::operator=(IntMatrix&& other) noexcept
{
    Swap(*this, other);
    return *this;
}

IntMatrix& IntMatrix::operator=(const FltMatrix& other)
{
    SetSize(other.GetRows(), other.GetColumns());
    // Copies by buffer position, not by row and column, so it depends on both classes storing
    // their elements in the same order.
    for (size_t p = 0; p < Count(); ++p) m_elements[p] = FloorToInt(other.GetElements()[p]);
    return *this;
}

void Swap(IntMatrix& a, IntMatrix& b) noexcept
{
    std::swap(a.m_rows, b.m_rows);
    std::swap(a.m_columns, b.m_columns);
    std::swap(a.m_elements, b.m_elements);
}

bool IntMatrix::operator==(const IntMatrix& other) const
{
    // Shape counts even without elements: 0 x 5 differs from 0 x 4.
    if (m_rows != other.m_rows || m_columns != other.m_columns) return false;
    return Count() == 0 || std::equal(m_elements.get(), m_elements.get() + Count(), other.m_elements.get());
}

void IntMatrix::SetSubMatrix(int row, int column, const IntMatrix& source)
{
    // Placing a 3 x 3 source at (1, 1) of a 3 x 3 matrix gives min(3, 3 - 1) = 2 rows and likewise
    // 2 columns. A corner past the edge gives a count of 0 or less, and nothing is copied.
    const int rows = std::min(source.m_rows, m_rows - row);
    const int columns = std::min(source.m_columns, m_columns - column);
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) (*this)(row + r, column + c) = source(r, c);
    }
}

IntMatrix IntMatrix::GetSubMatrix(int firstRow, int lastRow, int firstColumn, int lastColumn) const
{
    if (m_rows == 0 || m_columns == 0) return *this;
    lastRow = std::min(lastRow, m_rows - 1);
    lastColumn = std::min(lastColumn, m_columns - 1);
    // For a 3 x 3 matrix, rows 1 to 9 and columns 2 to 9 are clamped to last index 2, giving a 2 x
    // 1 block. If firstRow is 5, the row count is 2 - 5 + 1 = -2, which becomes 0.
    IntMatrix block(lastRow - firstRow + 1, lastColumn - firstColumn + 1);
    for (int c = 0; c < block.m_columns; ++c) {
        for (int r = 0; r < block.m_rows; ++r) block(r, c) = (*this)(firstRow + r, firstColumn + c);
    }
    return block;
}

void IntMatrix::CopyRow(int from, int to)
{
    for (int c = 0; c < m_columns; ++c) (*this)(to, c) = (*this)(from, c);
}

void IntMatrix::CopyColumn(int from, int to)
{
    for (int r = 0; r < m_rows; ++r) (*this)(r, to) = (*this)(r, from);
}

void IntMatrix::SwapRows(int a, int b)
{
    for (int c = 0; c < m_columns; ++c) std::swap((*this)(a, c), (*this)(b, c));
}

void IntMatrix::SwapColumns(int a, int b)
{
    for (int r = 0; r < m_rows; ++r) std::swap((*this)(r, a), (*this)(r, b));
}

IntMatrix IntMatrix::Negated() const
{
    // Subtracting from 0 through Minus lets -2147483648 wrap to itself, where a plain minus sign
    // would overflow.
    return Mapped(*this, [](int32_t x) { return Minus(0, x); });
}

IntMatrix IntMatrix::Sum(const IntMatrix& other) const
{
    return Combined(*this, other, Plus);
}

IntMatrix IntMatrix::Difference(const IntMatrix& other) const
{
    return Combined(*this, other, Minus);
}

IntMatrix IntMatrix::Product(const IntMatrix& other) const
{
    IntMatrix result(m_rows, other.m_columns);
    for (int c = 0; c < other.m_columns; ++c) {
        for (int r = 0; r < m_rows; ++r) {
            int32_t s = 0;
            // Wrapping after each step gives the same result as wrapping the exact total once,
            // since both are arithmetic modulo 2^32.
            for (int k = 0; k < m_columns; ++k) s = Plus(s, Times((*this)(r, k), other(k, c)));
            result(r, c) = s;
        }
    }
    return result;
}

// Each element is read before it is written and depends on no other position, so adding a matrix
// to itself works.
IntMatrix& IntMatrix::operator+=(const IntMatrix& other)
{
    for (int c = 0; c < m_columns; ++c) {
        for (int r = 0; r < m_rows; ++r) (*this)(r, c) = Plus((*this)(r, c), other(r, c));
    }
    return *this;
}

IntMatrix& IntMatrix::operator-=(const IntMatrix& other)
{
    for (int c = 0; c < m_columns; ++c) {
        for (int r = 0; r < m_rows; ++r) (*this)(r, c) = Minus((*this)(r, c), other(r, c));
    }
    return *this;
}

IntMatrix& IntMatrix::MultiplyBy(int factor)
{
    for (size_t p = 0; p < Count(); ++p) m_elements[p] = Times(m_elements[p], factor);
    return *this;
}

IntMatrix& IntMatrix::DivideBy(int divisor)
{
    // Returns before the loop because an integer division by 0 is undefined.
    if (divisor == 0) return *this;
    for (size_t p = 0; p < Count(); ++p) m_elements[p] = Divided(m_elements[p], divisor);
    return *this;
}

// Product builds a separate matrix that is then moved in, so other may be this same matrix. The
// column count becomes that of other.
IntMatrix& IntMatrix::operator*=(const IntMatrix& other)
{
    *this = Product(other);
    return *this;
}

IntMatrix Transpose(const IntMatrix& a)
{
    IntMatrix t(a.GetColumns(), a.GetRows());
    for (int c = 0; c < a.GetColumns(); ++c) {
        for (int r = 0; r < a.GetRows(); ++r) t(c, r) = a(r, c);
    }
    return t;
}

IntMatrix Diagonal(const IntMatrix& a)
{
    if (a.GetRows() == 1 || a.GetColumns() == 1) {
        // The length is the dimension that need not be 1; a 1 x 0 matrix therefore gives 0 x 0.
        // The elements off the diagonal are the zeros of the new matrix.
        const int n = a.GetRows() == 1 ? a.GetColumns() : a.GetRows();
        IntMatrix d(n, n);
        for (int k = 0; k < n; ++k) d(k, k) = a.GetRows() == 1 ? a(0, k) : a(k, 0);
        return d;
    }
    // A 2 x 3 matrix has min(2, 3) = 2 diagonal elements and gives a 2 x 1 column.
    const int n = std::min(a.GetRows(), a.GetColumns());
    IntMatrix d(n, 1);
    for (int k = 0; k < n; ++k) d(k, 0) = a(k, k);
    return d;
}

// The lowest value, -2147483648, has no positive counterpart in 32 bits and stays negative.
IntMatrix Abs(const IntMatrix& a)
{
    return Mapped(a, [](int32_t x) { return x < 0 ? Minus(0, x) : x; });
}

IntMatrix Square(const IntMatrix& a)
{
    // Goes through double, so a square that is too large becomes -2147483648 instead of wrapping:
    // 65536 gives -2147483648 here but 0 from ElementProduct. Squares that fit in 32 bits are
    // exact in a double.
    return Mapped(a, [](int32_t x) { return FloorToInt(static_cast<double>(x) * x); });
}

IntMatrix ElementProduct(const IntMatrix& a, const IntMatrix& b)
{
    return Combined(a, b, Times);
}

IntMatrix ColumnSum(const IntMatrix& a)
{
    return FoldColumns(a, Plus);
}

IntMatrix ColumnMaximum(const IntMatrix& a)
{
    return FoldColumns(a, [](int32_t m, int32_t x) { return std::max(m, x); });
}

IntMatrix ColumnMinimum(const IntMatrix& a)
{
    return FoldColumns(a, [](int32_t m, int32_t x) { return std::min(m, x); });
}

IntMatrix Scaled(const IntMatrix& a, int factor)
{
    return Mapped(a, [factor](int32_t x) { return Times(x, factor); });
}

IntMatrix Scaled(int factor, const IntMatrix& a)
{
    return Scaled(a, factor);
}

// Works on a copy and inherits DivideBy's rule: divisor 0 returns the elements of a unchanged.
IntMatrix Quotient(const IntMatrix& a, int divisor)
{
    IntMatrix q(a);
    q.DivideBy(divisor);
    return q;
}

void IntMatrix::Print(std::ostream& stream) const
{
    // Digits without the stream's locale.
    PrintMatrixLines(stream, *this, ",", [&stream](int32_t value) { stream << std::to_string(value); });
}

std::ostream& operator<<(std::ostream& stream, const IntMatrix& matrix)
{
    matrix.Print(stream);
    return stream;
}

// values must hold at least rows * columns entries, which both readers ensure before calling.
void IntMatrix::TakeElements(int rows, int columns, const std::vector<int32_t>& values, bool columnByColumn)
{
    SetSize(rows, columns);
    // A matrix without elements costs nothing, however many rows or columns it names.
    if (Count() == 0) return;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // For the text "[1,2,3;4,5,6]'" the call has rows 3 and columns 2: element (0, 1) is
            // at 1 * 3 + 0 = 3, the value 4. The casts come first so that the multiplication is
            // done in size_t.
            const size_t at = columnByColumn ? static_cast<size_t>(c) * rows + r : static_cast<size_t>(r) * columns + c;
            (*this)(r, c) = values[at];
        }
    }
}

bool IntMatrix::Read(std::istream& stream)
{
    // A stream that is already bad leaves the matrix untouched; after the next line, any failure
    // leaves it 0 x 0.
    if (!stream.good()) return false;
    SetSize(0, 0);
    std::vector<int32_t> values;
    const matrixtext::Limits limits{kMaxElements, [](int) { return kMaxElements; }, true};
    // The shape is known only when the text ends, so the callback collects the elements in text
    // order first.
    const matrixtext::Shape shape = matrixtext::Read(stream, limits, [&values](std::istream& in) {
        int32_t value = 0;
        if (!ExtractInteger(in, value)) return false;
        values.push_back(value);
        return true;
    });
    // Unlike a double matrix, an integer matrix keeps nothing of a text that fails.
    if (shape.failed) return false;
    if (shape.transposed) {
        // The rows of a transposed text become the columns of the matrix, hence the exchanged
        // dimensions.
        TakeElements(shape.columns, shape.rows, values, true);
    } else {
        TakeElements(shape.rows, shape.columns, values, false);
    }
    return true;
}

std::istream& operator>>(std::istream& stream, IntMatrix& matrix)
{
    // The stream state carries the result.
    static_cast<void>(matrix.Read(stream));
    return stream;
}

// Writes row by row although the buffer is column-major; ReadRaw expects this order.
bool IntMatrix::WriteRaw(std::ostream& stream) const
{
    stream << '[' << m_rows << ' ' << m_columns << " \n";
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) stream << (*this)(r, c) << '\n';
    }
    stream << ']';
    return stream.good();
}

bool IntMatrix::ReadRaw(std::istream& stream)
{
    SetSize(0, 0);
    stream >> InputLiteral('[');
    int32_t rows = 0;
    int32_t columns = 0;
    // The results can be ignored: a failed extraction sets failbit, which the good() test below
    // catches.
    ExtractInteger(stream, rows);
    ExtractInteger(stream, columns);
    // The dimensions come from outside: check them before anything is kept, and
    // let the buffer grow only with elements actually read. Each dimension is
    // capped on its own, since a count times zero is still a count that later
    // loops over rows or columns would walk.
    const auto tooLarge = [](int32_t n) { return n < 0 || static_cast<uint64_t>(n) > kMaxElements; };
    // The order matters: negative and oversized dimensions are rejected first, so the 64-bit
    // product cannot exceed 10^14 and cannot overflow.
    if (!stream.good() || tooLarge(rows) || tooLarge(columns) ||
        static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns) > kMaxElements) {
        stream.setstate(std::ios_base::failbit);
        return false;
    }
    std::vector<int32_t> values;
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    for (size_t k = 0; k < count && stream.good(); ++k) {
        int32_t value = 0;
        if (ExtractInteger(stream, value)) values.push_back(value);
    }
    stream >> InputLiteral(']');
    // A good stream here means that no extraction failed, so values holds exactly count entries,
    // as TakeElements needs.
    if (!stream.good()) return false;
    TakeElements(rows, columns, values, false);
    return true;
}

IntArray::IntArray(const IntMatrix& source, int column) : IntMatrix(source.GetRows(), 1)
{
    for (int r = 0; r < GetRows(); ++r) (*this)[r] = source(r, column);
}

IntArray::IntArray(const FltMatrix& source, int column) : IntMatrix(source.GetRows(), 1)
{
    for (int r = 0; r < GetRows(); ++r) (*this)[r] = FloorToInt(source(r, column));
}

void IntArray::SetSubArray(int index, const IntMatrix& source)
{
    // An empty source makes count 0 or less, so the loop does not reach the division by its row
    // count.
    const int count = std::min(source.GetRows() * source.GetColumns(), GetSize() - index);
    // Walks the source column by column: with 2 rows, k = 2 is element (0, 1).
    for (int k = 0; k < count; ++k) (*this)[index + k] = source(k % source.GetRows(), k / source.GetRows());
}

IntArray IntArray::GetSubArray(int first, int last) const
{
    last = std::min(last, GetSize() - 1);
    IntArray part(std::max(last - first + 1, 0));
    for (int k = 0; k < part.GetSize(); ++k) part[k] = (*this)[first + k];
    return part;
}

IntArray IntRange(int first, int step, int last)
{
    if (step == 0) return IntArray();
    // The difference is taken in 64 bits because it may exceed 32. Division truncates: 5, -2, 0
    // gives -5 / -2 + 1 = 3 elements (5, 3, 1). For 0, 2, -1 it gives 0 + 1 = 1, so first is still
    // included when last misses it by less than one step.
    const int64_t count = (static_cast<int64_t>(last) - first) / step + 1;
    if (count <= 0) return IntArray();
    IntArray range(static_cast<int>(count));
    for (int k = 0; k < range.GetSize(); ++k) range[k] = Wrap(first + static_cast<int64_t>(k) * step);
    return range;
}

namespace {

std::unique_ptr<IntMatrix> MakeIntMatrix()
{
    return std::make_unique<IntMatrix>();
}

// Creates real IntArray objects behind the base pointer, which makes the static_cast in
// IntArraySet::GetArray valid.
std::unique_ptr<IntMatrix> MakeIntArray()
{
    return std::make_unique<IntArray>();
}

}  // namespace

IntMatrixSet::IntMatrixSet(int count) : IntMatrixSet(count, MakeIntMatrix) {}

IntMatrixSet::IntMatrixSet(int count, int rows, int columns) : IntMatrixSet(count)
{
    // Assigns into the existing element objects, so their type stays as the maker created it.
    for (int k = 0; k < count; ++k) GetMatrix(k) = IntMatrix(rows, columns);
}

IntMatrixSet::IntMatrixSet(int count, ElementMaker makeElement) : m_matrices(count, makeElement) {}

IntMatrixSet::IntMatrixSet(std::istream& stream) : IntMatrixSet(0)
{
    // The stream state tells the caller.
    static_cast<void>(Read(stream));
}

void IntMatrixSet::Print(std::ostream& stream) const
{
    m_matrices.Print(stream, false);
}

std::ostream& operator<<(std::ostream& stream, const IntMatrixSet& set)
{
    set.Print(stream);
    return stream;
}

bool IntMatrixSet::Read(std::istream& stream)
{
    if (!stream.good()) return false;
    m_matrices.Resize(0);
    std::vector<std::unique_ptr<IntMatrix>> read;
    // Reads into a local list with elements made by this set's own maker, so an array set gets
    // arrays. Take hands them over only if the stream is still good; otherwise the set stays empty
    // from the Resize above.
    matrixtext::ReadSet(stream, kMaxIntSetMatrices, matrixtext::BadSeparator::Fail,
                        [this]() { return m_matrices.Make(); }, read);
    if (!stream.good()) return false;
    m_matrices.Take(read);
    return true;
}

std::istream& operator>>(std::istream& stream, IntMatrixSet& set)
{
    // The stream state carries the result.
    static_cast<void>(set.Read(stream));
    return stream;
}

IntArraySet::IntArraySet(int count) : IntMatrixSet(count, MakeIntArray) {}

IntArraySet::IntArraySet(int count, int size) : IntArraySet(count)
{
    for (int k = 0; k < count; ++k) GetArray(k) = IntArray(size);
}
