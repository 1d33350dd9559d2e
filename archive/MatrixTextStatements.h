#pragma once
// The statement text of the matrix text archive: "name = value;" lines, with arrays
// and matrices in square brackets ("[ " ... "]", ";" after each row, "]'" for a
// transposed column). ZArchiveM is a thin shell around this class; the measured
// values write and read themselves through it directly, without the archive
// interface's overloads.
//
//   std::ostringstream out;
//   MatrixTextStatements text;
//   text.SelectOutputStream(&out);
//   text.WriteInteger("n", MTextNumber::Int, 12);      // "n = 12;\n"
//   text.WriteReal("d", MTextNumber::Double, 2.5);      // "d = 2.5000;\n"
//
// Writes and reads go to the streams the owner selects; the object never owns them.
// Every operation returns 0 or the code it recorded in the calling thread's error
// tree (the ZArchiveM codes of module 10001). A named read scans the input from its
// start and finds the first statement whose text begins with the name.
// One thread at a time per object and per stream.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class FltMatrix;

// The kind of a value text found behind a statement's "=".
enum class ZArchiveMValueKind { Scalar, Text, Matrix };

// The number types of the statement text. INT and LONG (UINT and ULONG) are all
// 32 bits wide but are written and converted by rules of their own.
enum class MTextNumber { Char, UChar, Short, UShort, Int, UInt, Long, ULong, Float, Double };

class MatrixTextStatements {
public:
    MatrixTextStatements();

    void SelectInputStream(std::istream* stream) { m_input = stream; }
    // Also starts a new set of written names.
    void SelectOutputStream(std::ostream* stream);
    void SetPrecision(int precision) { m_precision = static_cast<uint16_t>(precision); }
    int GetPrecision() const { return m_precision; }

    // Writing. An empty name writes the bare value text (no " = ", ";" or line end).
    // A name already written to the selected stream is refused (1000122 for
    // scalars, texts and FltMatrix objects), and so is a write that leaves the
    // stream failed (1000135, the statement then incomplete).
    [[nodiscard]] int WriteInteger(const std::string& name, MTextNumber type, int64_t value);
    int WriteReal(const std::string& name, MTextNumber type, double value);
    // A text holding a single quote could not be read back; it is refused (1000134).
    [[nodiscard]] int WriteText(const std::string& name, const std::string& text);
    int WriteFltMatrix(const std::string& name, const FltMatrix& matrix);

    // Arrays and matrices of numbers; each element is converted to the integer
    // or real form its type is written from.
    template <typename T>
    [[nodiscard]] int WriteArray(const std::string& name, MTextNumber type, const T* values, int size)
    {
        return WriteElements(name, FormatAll(type, values, size), -1);
    }
    // Fails with 1000101 when size is not a multiple of columns (or columns < 1).
    template <typename T>
    [[nodiscard]] int WriteMatrix(const std::string& name, MTextNumber type, const T* values, int columns, int size)
    {
        return WriteElements(name, FormatAll(type, values, size), columns > 0 ? columns : 0);
    }
    // Texts padded with blanks to the longest one, a column closed by "]".
    [[nodiscard]] int WriteTextArray(const std::string& name, const std::string* texts, int size);

    // Reading.
    [[nodiscard]] int GetValueString(const std::string& name, std::string* valueText, ZArchiveMValueKind* kind);
    int ReadValueString(std::string* valueText, ZArchiveMValueKind* kind);
    // Converts a scalar value text; integers are cut to their type's width.
    template <typename T>
    [[nodiscard]] int GetValue(const std::string& valueText, MTextNumber type, T* value)
    {
        int64_t integer = 0;
        double real = 0.0;
        if (int status = ConvertNumber(valueText, type, integer, real)) return status;
        *value = IsReal(type) ? static_cast<T>(real) : static_cast<T>(integer);
        return 0;
    }
    [[nodiscard]] int GetValue(const std::string& valueText, FltMatrix* matrix);

    template <typename T>
    [[nodiscard]] int ReadNumber(const std::string& name, MTextNumber type, T* value)
    {
        int64_t integer = 0;
        double real = 0.0;
        if (int status = ReadScalar(name, type, integer, real)) return status;
        *value = IsReal(type) ? static_cast<T>(real) : static_cast<T>(integer);
        return 0;
    }
    [[nodiscard]] int ReadText(const std::string& name, std::string* text);
    int ReadFltMatrix(const std::string& name, FltMatrix* matrix);

    // Exactly size elements in reading order (rows and transposition play no part).
    template <typename T>
    [[nodiscard]] int ReadFixedArray(const std::string& name, MTextNumber type, T* values, int size)
    {
        return ReadElements(name, type, size, -1, [values, type](int index, int64_t integer, double real) {
            values[index] = IsReal(type) ? static_cast<T>(real) : static_cast<T>(integer);
        });
    }
    // Exactly size elements of a matrix with the given columns, left row by row.
    template <typename T>
    [[nodiscard]] int ReadMatrix(const std::string& name, MTextNumber type, T* values, int columns, int size)
    {
        return ReadElements(name, type, size, columns, [values, type](int index, int64_t integer, double real) {
            values[index] = IsReal(type) ? static_cast<T>(real) : static_cast<T>(integer);
        });
    }

    // Sequential reading: every statement of the stream in turn, as a matrix.
    [[nodiscard]] int ReadFirstFltMatrix(FltMatrix& matrix, std::string& name);
    int ReadNextFltMatrix(FltMatrix& matrix, std::string& name);

    static bool IsReal(MTextNumber type) { return type == MTextNumber::Float || type == MTextNumber::Double; }

private:
    using ElementSink = void (*)(void* context, int index, int64_t integer, double real);

    std::string FormatNumber(MTextNumber type, int64_t integer, double real) const;
    template <typename T>
    std::vector<std::string> FormatAll(MTextNumber type, const T* values, int size) const
    {
        std::vector<std::string> texts;
        texts.reserve(size > 0 ? static_cast<size_t>(size) : 0u);
        for (int i = 0; i < size; ++i) {
            texts.push_back(IsReal(type) ? FormatNumber(type, 0, static_cast<double>(values[i]))
                                         : FormatNumber(type, static_cast<int64_t>(values[i]), 0.0));
        }
        return texts;
    }
    // columns < 0: an array (one element per line, "]'"); else matrix rows.
    int WriteElements(const std::string& name, const std::vector<std::string>& texts, int columns);
    int WriteScalarText(const std::string& name, const std::string& valueText);
    int BeginStatement(const std::string& name, int alreadyWrittenCode);
    // Ends a named statement; fails with 1000135 when the stream has failed.
    int EndStatement(const std::string& name);

    int ConvertNumber(const std::string& valueText, MTextNumber type, int64_t& integer, double& real);
    int ReadScalar(const std::string& name, MTextNumber type, int64_t& integer, double& real);
    template <typename Store>
    int ReadElements(const std::string& name, MTextNumber type, int size, int columns, Store store)
    {
        return ReadElementsImpl(name, type, size, columns, &store,
                                [](void* context, int index, int64_t integer, double real) {
                                    (*static_cast<Store*>(context))(index, integer, real);
                                });
    }
    int ReadElementsImpl(const std::string& name, MTextNumber type, int size, int columns, void* context,
                              ElementSink sink);

    std::vector<std::string> m_namesWritten;
    uint16_t m_precision = 4;
    std::istream* m_input = nullptr;    // borrowed; the owner keeps it alive while selected
    std::ostream* m_output = nullptr;   // borrowed likewise
};
