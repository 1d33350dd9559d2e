// The text form and the binary record of FltMatrix, and the text form of
// FltMatrixSet.
#include <cstdint>
#include <cstring>
#include <istream>
#include <locale>
#include <ostream>
#include <string>
#include <vector>

#include "math/FltMatrix.h"
#include "math/FltMatrixSet.h"
#include "math/InputLiteral.h"
#include "math/internal/MatrixTextLayout.h"
#include "math/internal/MatrixTextReader.h"

namespace {

// The sizes of the block tables the files were written with; no file holds
// more, and these caps keep a damaged text from exhausting memory.
constexpr size_t kMaxFirstRowElements = 128u * ((1u << 13) - 1u);
constexpr size_t kMaxSetMatrices = 14 * 128;
// A binary record larger than this is taken as damaged.
constexpr uint64_t kMaxRecordElements = uint64_t{1} << 27;
constexpr uint32_t kMaxRecordNameLength = 1u << 16;
constexpr size_t kRecordHeaderBytes = 20;

// Several rows: (128 / columns + 1) blocks of whole rows, 16383 times over.
size_t MaxElementsOfRows(int columns)
{
    return static_cast<size_t>(128 / columns + 1) * static_cast<size_t>(columns) * 16383u;
}

// Elements are always written with a "." and without digit grouping, whatever
// locale the caller's stream carries.
class ClassicLocaleScope {
public:
    explicit ClassicLocaleScope(std::ostream& stream) : m_stream(stream)
    {
        if (stream.getloc() != std::locale::classic()) {
            m_old = stream.imbue(std::locale::classic());
            m_changed = true;
        }
    }
    ~ClassicLocaleScope()
    {
        if (m_changed) m_stream.imbue(m_old);
    }
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    std::ostream& m_stream;
    std::locale m_old;
    bool m_changed = false;
};

void PutUint32(std::FILE* file, uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    std::fwrite(bytes, 1, sizeof bytes, file);
}

uint32_t GetUint32(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The bytes left in a file from the current position, or -1 when it cannot seek.
long BytesLeft(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0) return -1;
    return end < here ? -1 : end - here;
}

}  // namespace

void FltMatrix::Print(std::ostream& stream) const
{
    ClassicLocaleScope classic(stream);
    PrintMatrixLines(stream, *this, ", ", [&stream](double value) { stream << value; });
}

std::ostream& operator<<(std::ostream& stream, const FltMatrix& matrix)
{
    matrix.Print(stream);
    return stream;
}

bool FltMatrix::Read(std::istream& stream)
{
    if (!stream.good()) return false;
    SetSize(0, 0);
    std::vector<double> elements;
    const matrixtext::Limits limits{kMaxFirstRowElements, &MaxElementsOfRows, false};
    const matrixtext::Shape shape = matrixtext::Read(stream, limits, [&elements](std::istream& in) {
        double value = 0.0;
        ExtractDouble(in, value);
        if (!in.good()) return false;
        elements.push_back(value);
        return true;
    });
    // A failure after the first row keeps the complete rows read before it.
    if (shape.transposed) {
        // The text lists rows; read transposed, the same order is already the
        // column-major order of the transposed matrix.
        SetSize(shape.columns, shape.rows);
        if (Count() > 0) std::copy(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(Count()), m_elements);
    } else {
        SetSize(shape.rows, shape.columns);
        for (int r = 0; r < shape.rows; ++r) {
            for (int c = 0; c < shape.columns; ++c) {
                (*this)(r, c) = elements[static_cast<size_t>(r) * shape.columns + c];
            }
        }
    }
    return !shape.failed;
}

std::istream& operator>>(std::istream& stream, FltMatrix& matrix)
{
    // The stream state carries the result.
    static_cast<void>(matrix.Read(stream));
    return stream;
}

bool FltMatrix::WriteBinaryRecord(std::FILE* stream, const char* name) const
{
    if (name == nullptr) name = "";
    const uint32_t nameLength = static_cast<uint32_t>(std::strlen(name) + 1);
    PutUint32(stream, 0);
    PutUint32(stream, static_cast<uint32_t>(m_rows));
    PutUint32(stream, static_cast<uint32_t>(m_columns));
    PutUint32(stream, 0);
    PutUint32(stream, nameLength);
    std::fwrite(name, 1, nameLength, stream);
    for (size_t p = 0; p < Count(); ++p) {
        uint64_t bits = 0;
        std::memcpy(&bits, &m_elements[p], sizeof bits);
        PutUint32(stream, static_cast<uint32_t>(bits));
        PutUint32(stream, static_cast<uint32_t>(bits >> 32));
    }
    return true;
}

bool FltMatrix::ReadBinaryRecord(std::FILE* stream, std::string& name)
{
    if (stream == nullptr) return false;
    unsigned char header[kRecordHeaderBytes];
    if (std::fread(header, 1, sizeof header, stream) != sizeof header) return false;
    SetSize(0, 0);
    name.clear();
    // The type and the imaginary flag are not looked at; the dimensions and the
    // name length come from the file and are checked before anything is allocated.
    const int32_t rows = static_cast<int32_t>(GetUint32(header + 4));
    const int32_t columns = static_cast<int32_t>(GetUint32(header + 8));
    const uint32_t nameLength = GetUint32(header + 16);
    if (rows < 0 || columns < 0 || nameLength > kMaxRecordNameLength) return false;
    const uint64_t count = static_cast<uint64_t>(rows) * static_cast<uint64_t>(columns);
    if (count > kMaxRecordElements) return false;
    const long left = BytesLeft(stream);
    if (left >= 0 && static_cast<uint64_t>(left) < nameLength + count * sizeof(double)) return false;

    // The stored length counts the name's zero byte; older writers may have
    // left bytes after it, which are not part of the name.
    std::string stored(nameLength, '\0');
    if (std::fread(stored.data(), 1, nameLength, stream) != nameLength) return false;
    name.assign(stored.c_str());

    // Read before sizing the matrix, so that a stream that cannot tell its
    // length never makes us allocate more than it delivers.
    std::vector<double> values;
    unsigned char bytes[8];
    for (uint64_t k = 0; k < count; ++k) {
        if (std::fread(bytes, 1, sizeof bytes, stream) != sizeof bytes) return false;
        const uint64_t bits = GetUint32(bytes) | static_cast<uint64_t>(GetUint32(bytes + 4)) << 32;
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        values.push_back(value);
    }
    SetSize(rows, columns);
    if (Count() > 0) std::copy(values.begin(), values.end(), m_elements);
    return true;
}

void FltMatrixSet::Print(std::ostream& stream) const
{
    m_matrices.Print(stream, true);
}

std::ostream& operator<<(std::ostream& stream, const FltMatrixSet& set)
{
    set.Print(stream);
    return stream;
}

bool FltMatrixSet::Read(std::istream& stream)
{
    if (!stream.good()) return false;
    m_matrices.Resize(0);
    std::vector<std::unique_ptr<FltMatrix>> read;
    // A bad separator is reported by the result while the set is still read; a matrix
    // that does not parse or a missing bracket shows in the stream state alone.
    const matrixtext::SetResult result = matrixtext::ReadSet(
        stream, kMaxSetMatrices, matrixtext::BadSeparator::ReadOn, [this]() { return m_matrices.Make(); }, read);
    if (result.tooMany) return false;
    if (stream.good()) m_matrices.Take(read);
    return !result.separatorError;
}

std::istream& operator>>(std::istream& stream, FltMatrixSet& set)
{
    // The stream state carries the result.
    static_cast<void>(set.Read(stream));
    return stream;
}
