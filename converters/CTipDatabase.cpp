/*
 * Turns the text of a tip database into CTipStruct records and stops at the first damaged or
 * cut-off one. Load reads the file's bytes and hands them to LoadText, which asks one
 * TipDatabaseReader for a record at a time and stores it only once its ten sections are complete.
 * The reader moves a single cursor, m_position: FindHeader takes it past the next wanted header,
 * ReadSection past that section's values. A false from ReadRecord means either the end or a
 * failure, so Failed() has to be asked before the result counts as success.
 */
#include "converters/CTipDatabase.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "converters/ConvertersRegistration.h"
#include "core/LeadingNumber.h"
#include "core/RegularFile.h"
#include "core/ZErrorReport.h"

namespace {

// The sections of a record, in file order.
constexpr std::array<const char*, 10> kTipSectionNames = {"TIP NR",      "CALIBRATED", "NAME",        "CONFIGURATION",
                                                         "POSITIONS",   "CONDITIONS", "SERIAL NR",   "TEMPERATURE",
                                                         "DIAMETER",    "LAMBDAS"};

// Folds A to Z by arithmetic, so the locale has no say in which headers match. The sizes are
// compared first because std::equal would otherwise run past the end of a shorter b.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// A number at the start of a line, as "%d" and "%f" took it: blanks first, at
// most one sign, then the number; the rest of the line is not looked at. A
// number beyond its field's range is none.
[[nodiscard]] bool ReadLineNumber(std::string_view line, int32_t& value)
{
    return ReadLeadingNumber(line, INT32_MIN, INT32_MAX, value) != 0;
}

[[nodiscard]] bool ReadLineNumber(std::string_view line, float& value)
{
    bool outOfRange = false;
    return ReadLeadingNumber(line, value, &outOfRange) != 0 && !outOfRange;
}

// Reads the records of one database text, line by line, through a bounded
// cursor; a failure records its code and a description.
class TipDatabaseReader {
public:
    // m_text only refers to the caller's bytes, which must outlive the reader; m_stream holds its
    // own copy. An offset means the same place in both, which lets Positions carry m_position to
    // the stream and back.
    explicit TipDatabaseReader(std::string_view text) : m_text(text), m_stream(std::string(text)) {}

    // One record; false at the end of the text (no header of a record left)
    // or on a failure (Failed() then tells).
    [[nodiscard]] bool ReadRecord(CTipStruct& record)
    {
        // The index picks the header here and the target field in ReadSection, so a new order of
        // kTipSectionNames needs the same change in that switch.
        for (size_t section = 0; section < kTipSectionNames.size(); ++section) {
            if (!FindHeader(kTipSectionNames[section])) {
                // Asked first, because an over-long line met while looking for [TIP NR] also gives
                // false and must not pass for a clean end.
                if (m_failed) return false;
                if (section == 0) return false;   // the clean end of the database
                return Fail(CONVERTER_RECORD_INCOMPLETE, std::string("the record ends before its section [") +
                                                             kTipSectionNames[section] + "]");
            }
            if (!ReadSection(section, record)) return false;
        }
        return true;
    }

    bool Failed() const { return m_failed; }
    int Code() const { return m_code; }
    const std::string& Problem() const { return m_problem; }

private:
    enum class LineRead { kLine, kEnd, kTooLong };

    bool Fail(int code, const std::string& what)
    {
        m_failed = true;
        m_code = code;
        m_problem = "line " + std::to_string(m_lineNumber) + ": " + what;
        return false;
    }

    // Hands out a line with its '\r', if it has one. For "ab\r\ncd" the first call gives "ab\r"
    // and moves the cursor to 4, the second gives "cd" and moves it to 6, the size, so the third
    // returns kEnd. A line that is too long is counted, but the cursor stays before it.
    LineRead NextLine(std::string_view& line)
    {
        if (m_position >= m_text.size()) return LineRead::kEnd;
        const size_t end = std::min(m_text.find('\n', m_position), m_text.size());
        ++m_lineNumber;
        // "\r\n" is one line end, as text mode wrote the files.
        size_t length = end - m_position;
        if (length > 0 && m_text[end - 1] == '\r') --length;
        if (length > CTipDatabase::kMaxLineLength) return LineRead::kTooLong;
        line = m_text.substr(m_position, end - m_position);
        m_position = end < m_text.size() ? end + 1 : end;   // never beyond the text
        return LineRead::kLine;
    }

    // A line of the section's value; false (and failed) when the text ends
    // or the line is too long.
    [[nodiscard]] bool ValueLine(std::string_view& line, const char* section)
    {
        switch (NextLine(line)) {
        case LineRead::kLine: return true;
        case LineRead::kTooLong: return Fail(CONVERTER_LINE_TOO_LONG, "a line longer than 1999 characters");
        case LineRead::kEnd: break;
        }
        return Fail(CONVERTER_RECORD_INCOMPLETE, std::string("the text ends inside the section [") + section + "]");
    }

    [[nodiscard]] bool FindHeader(const char* name)
    {
        std::string_view line;
        for (;;) {
            switch (NextLine(line)) {
            case LineRead::kEnd: return false;
            case LineRead::kTooLong: return Fail(CONVERTER_LINE_TOO_LONG, "a line longer than 1999 characters");
            case LineRead::kLine: break;
            }
            // Pairs the first '[' with the last ']': "--[NAME]--" gives NAME, while "[NAME] [x]"
            // gives "NAME] [x" and is skipped. Testing open < close keeps the length below from
            // wrapping around.
            const size_t open = line.find('[');
            const size_t close = line.rfind(']');
            if (open != std::string_view::npos && close != std::string_view::npos && open < close &&
                EqualsIgnoringCase(line.substr(open + 1, close - open - 1), name)) {
                return true;
            }
        }
    }

    [[nodiscard]] bool TextValue(std::string& value, const char* section)
    {
        std::string_view line;
        if (!ValueLine(line, section)) return false;
        value = std::string(line.substr(0, line.find('\r')));
        return true;
    }

    // The type of values picks the ReadLineNumber overload. Each value takes exactly one line, and
    // a blank line is a bad value, not skipped.
    template <class Number>
    [[nodiscard]] bool NumberValues(Number* values, size_t count, const char* section)
    {
        for (size_t i = 0; i < count; ++i) {
            std::string_view line;
            if (!ValueLine(line, section)) return false;
            if (!ReadLineNumber(line, values[i])) {
                return Fail(CONVERTER_BAD_VALUE, std::string("no number in the section [") + section + "]");
            }
        }
        return true;
    }

    [[nodiscard]] bool Positions(VectorArray& positions)
    {
        m_stream.clear();
        m_stream.seekg(static_cast<std::streamoff>(m_position));
        VectorArray read;
        const bool accepted = read.Read(m_stream);
        // Reading to the end of the text can leave failbit set, and tellg answers -1 while it is;
        // the flags are cleared to learn where the matrix reader stopped.
        m_stream.clear();
        const std::streamoff after = m_stream.tellg();
        const size_t end =
            after < 0 ? m_text.size() : std::clamp(static_cast<size_t>(after), m_position, m_text.size());
        const int lineEnds = static_cast<int>(std::count(m_text.begin() + static_cast<std::ptrdiff_t>(m_position),
                                                         m_text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        if (!accepted) {
            m_lineNumber += lineEnds + 1;
            return Fail(CONVERTER_INPUT_REFUSED,
                        "the section [POSITIONS] holds no point list (4 rows, or 4 columns and 5 rows or more, "
                        "w 1 or 0)");
        }
        m_lineNumber += lineEnds;
        m_position = end;
        positions = read;
        return true;
    }

    [[nodiscard]] bool ReadSection(size_t section, CTipStruct& record)
    {
        const char* name = kTipSectionNames[section];
        switch (section) {
        case 0: return NumberValues(&record.m_tipNumber, 1, name);
        case 1: return TextValue(record.m_calibrated, name);
        case 2: return TextValue(record.m_name, name);
        case 3: return TextValue(record.m_configuration, name);
        case 4: return Positions(record.m_positions);
        case 5: return NumberValues(record.m_conditions.data(), record.m_conditions.size(), name);
        case 6: return NumberValues(&record.m_serialNumber, 1, name);
        case 7: return NumberValues(&record.m_temperature, 1, name);
        case 8: return NumberValues(&record.m_diameter, 1, name);
        default: return NumberValues(record.m_lambdas.data(), record.m_lambdas.size(), name);
        }
    }

    std::string_view m_text;
    std::istringstream m_stream;   // the same text, for the matrix reader
    size_t m_position = 0;
    int m_lineNumber = 0;
    bool m_failed = false;
    int m_code = 0;
    std::string m_problem;
};

}  // namespace

int CTipDatabase::Load(const std::string& path)
{
    // Done before the file is opened, so a file that cannot be read leaves no records of an
    // earlier load.
    RemoveAll();
    std::string bytes;
    if (ReadRegularFile(path, bytes) != 0) {
        m_problem = "cannot be read";
        return AddCascadedError(CONVERTER_OPEN_INPUT, this);
    }
    return LoadText(bytes);
}

int CTipDatabase::LoadText(std::string_view text)
{
    RemoveAll();
    m_problem.clear();
    TipDatabaseReader reader(text);
    for (;;) {
        // A new record each turn starts from the default values; one that fails halfway is dropped
        // here.
        CTipStruct record;
        if (!reader.ReadRecord(record)) break;
        m_records.push_back(std::move(record));
    }
    if (!reader.Failed()) return 0;
    m_problem = reader.Problem();
    return SetRootErrorFromMap(reader.Code(), this, ErrorParameter("$problem", m_problem));
}

const CTipStruct* CTipDatabase::GetAt(int index) const
{
    // The pointer refers into m_records, so the next load or RemoveAll makes it invalid.
    if (index < 0 || index >= GetCount()) return nullptr;
    return &m_records[static_cast<size_t>(index)];
}
