/*
 * Stores named values as text statements of the form "name = value;" on a selected stream and
 * reads them back by name or in sequence. A writer checks its input first, then BeginStatement
 * claims the name, the value follows, and EndStatement closes the line and checks the stream. A
 * read by name goes through GetValueString, which finds the name and the '=', then
 * ReadValueString, which sorts the raw text into scalar, text or matrix for the converters. The
 * sequential matrix reads share the same input stream position, so the order of calls matters
 * there. Failures come back as a nonzero status, with outer methods adding a cascaded error to the
 * root one.
 */
#include "archive/MatrixTextStatements.h"

#include <algorithm>
#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>

#include "math/FltMatrix.h"
#include "math/InputLiteral.h"
#include "archive/internal/ValueErrorTexts.h"
#include "core/LeadingNumber.h"
#include "core/NumberText.h"
#include "core/ZErrorReport.h"

namespace {

// These codes are the keys of kTexts below. A code passed to SetRootErrorFromMap or
// AddCascadedError needs an entry there, so add the constant and its text together.
constexpr int kWriteArray = 1000100;
constexpr int kWriteMatrixInvalidSize = 1000101;
constexpr int kGetValueStringFailed = 1000104;
constexpr int kGetValueStringSyntax = 1000106;
constexpr int kObjectNotFound = 1000107;
constexpr int kReadObject = 1000108;
constexpr int kReadObjectTypeMismatch = 1000109;
constexpr int kReadObjectSyntax = 1000110;
constexpr int kGetValueSyntax = 1000111;
constexpr int kGetValueNoMatrix = 1000112;
constexpr int kReadArray = 1000113;
constexpr int kReadArrayTypeMismatch = 1000114;
constexpr int kReadArrayInvalidSize = 1000115;
constexpr int kReadArraySyntax = 1000116;
constexpr int kReadMatrixInvalidSize = 1000119;
constexpr int kReadMatrixNoMatrix = 1000120;
constexpr int kReadMatrixInvalidColumns = 1000121;
constexpr int kObjectAlreadyWritten = 1000122;
constexpr int kArrayAlreadyWritten = 1000123;
constexpr int kMatrixAlreadyWritten = 1000124;
constexpr int kNoOutputStream = 1000125;
constexpr int kNoInputStream = 1000126;
constexpr int kFirstNoInputStream = 1000127;
constexpr int kEndOfFile = 1000128;
constexpr int kNextTypeMismatch = 1000129;
constexpr int kNextSyntax = 1000130;
constexpr int kReadFirst = 1000131;
constexpr int kNoMoreMatrices = 1000132;
constexpr int kStringArrayEmpty = 1000133;
constexpr int kQuoteInText = 1000134;
constexpr int kStreamFailed = 1000135;

// Entries 1000102, 1000103, 1000117 and 1000118 have no named constant above, so a search by
// constant name does not find them.
constexpr ErrorText kTexts[] = {
    {kWriteArray, false, "ZArchiveM::WriteArray() Error  \n\t (ZARCHIVEM_WRITEARRAY)"},
    {kWriteMatrixInvalidSize, true, "ZArchiveM::WriteMatrix(size,columns) Error \n\t size%columns != 0 \n\t (ZARCHIVEM_WRITEMATRIX_INVALID_SIZE)"},
    {1000102, false, "ZArchiveM::Open() Error  \n\t Could not open file for reading \n\t (ZARCHIVEM_OPEN)"},
    {1000103, false, "ZArchiveM::Close() Error  \n\t Could not open file for writing \n\t (ZARCHIVEM_CLOSE)"},
    {kGetValueStringFailed, false, "ZArchiveM::GetValueString() Error  \n\t (ZARCHIVEM_GETVALUESTRING)"},
    {kGetValueStringSyntax, true, "ZArchiveM::GetValueString() Error  \n\t Syntax error \n\t (ZARCHIVEM_GETVALUESTRING_SYNTAXERROR)"},
    {kObjectNotFound, true, "ZArchiveM::GetValueString() Error \n\t Object not found \n\t (ZARCHIVEM_GETVALUESTRING_OBJECTNOTFOUND)"},
    {kReadObject, false, "ZArchiveM::ReadObject() Error  \n\t (ZARCHIVEM_READOBJECT)"},
    {kReadObjectTypeMismatch, true, "ZArchiveM::ReadObject() Error  \n\t Type mismatch \n\t (ZARCHIVEM_READOBJECT_TYPEMISMATCH)"},
    {kReadObjectSyntax, false, "ZArchiveM::ReadObject() Error  \n\t Syntax error \n\t (ZARCHIVEM_READOBJECT_SYNTAXERROR)"},
    {kGetValueSyntax, true, "ZArchiveM::GetValue() Error  \n\t Could not convert string to value \n\t (ZARCHIVEM_GETVALUE_SYNTAXERROR)"},
    {kGetValueNoMatrix, false, "ZArchiveM::GetValue() Error  \n\t Invalid matrix dimensions \n\t (ZARCHIVEM_GETVALUE_NOMATRIX)"},
    {kReadArray, false, "ZArchiveM::ReadArray() Error  \n\t (ZARCHIVEM_READARRAY)"},
    {kReadArrayTypeMismatch, false, "ZArchiveM::ReadArray() Error  \n\t Type mismatch \n\t (ZARCHIVEM_READARRAY_TYPEMISMATCH)"},
    {kReadArrayInvalidSize, false, "ZArchiveM::ReadArray() Error  \n\t Size specified in ReadArray() doesn't match the size found in archive \n\t "
     "(ZARCHIVEM_READARRAY_INVALIDSIZE)"},
    {kReadArraySyntax, false, "ZArchiveM::ReadArray() Error  \n\t Syntax error while reading array element \n\t "
     "(ZARCHIVEM_READARRAY_SYNTAXERROR)"},
    {1000117, false, "ZArchiveM::ReadMatrix() Error  \n\t (ZARCHIVEM_READMATRIX)"},
    {1000118, false, "ZArchiveM::ReadMatrix() Error  \n\t Type mismatch \n\t (ZARCHIVEM_READMATRIX_TYPEMISMATCH)"},
    {kReadMatrixInvalidSize, true, "ZArchiveM::ReadMatrix() Error  \n\t Size specified in ReadMatrix() doesn't match the size found in archive \n\t "
     "(ZARCHIVEM_READMATRIX_INVALIDSIZE)"},
    {kReadMatrixNoMatrix, true, "ZArchiveM::ReadMatrix() Error  \n\t Invalid matrix dimensions \n\t (ZARCHIVEM_READMATRIX_NOMATRIX)"},
    {kReadMatrixInvalidColumns, true, "ZArchiveM::ReadMatrix() Error  \n\t Number of columns specified in ReadMatrix() doesn't match the number found "
     "in archive \n\t (ZARCHIVEM_READMATRIX_INVALIDNUMCOLUMNS)"},
    {kObjectAlreadyWritten, true, "ZArchiveM::WriteObject() Error \n\t Object with the same name already written \n\t "
     "(ZARCHIVEM_WRITEOBJECT_ALREADYWRITTEN)"},
    {kArrayAlreadyWritten, false, "ZArchiveM::WriteArray() Error \n\t Array with the same name already written \n\t "
     "(ZARCHIVEM_WRITEARRAY_ALREADYWRITTEN)"},
    {kMatrixAlreadyWritten, false, "ZArchiveM::WriteMatrix() Error \n\t Matrix with the same name already written \n\t "
     "(ZARCHIVEM_WRITEMATRIX_ALREADYWRITTEN)"},
    {kNoOutputStream, true, "ZArchiveM::WriteObject() Error \n\t Output stream is 0-pointer. Use SelectOutputStream() first \n\t "
     "(ZARCHIVEM_WRITEOBJECT_NOOUTPUTSTREAM)"},
    {kNoInputStream, false, "ZArchiveM::GetValueString() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t "
     "(ZARCHIVEM_READOBJECT_NOINPUTSTREAM)"},
    {kFirstNoInputStream, false, "ZArchiveM::ReadFirstFltMatrix() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t "
     "(ZARCHIVEM_READFIRSTFLTMATRIX_NOINPUTSTREAM)"},
    {kEndOfFile, true, "ZArchiveM::ReadValueString() Error  \n\t Unexpected end of file found \n\t (ZARCHIVEM_READVALUESTRING_ENDOFFILE)"},
    {kNextTypeMismatch, true, "ZArchiveM::ReadNextFltMatrix() Error  \n\t Type mismatch \n\t (ZARCHIVEM_READNEXTFLTMATRIX_TYPEMISMATCH)"},
    {kNextSyntax, false, "ZArchiveM::ReadNextFltMatrix() Error  \n\t Syntax error \n\t (ZARCHIVEM_READNEXTFLTMATRIX_SYNTAXERROR)"},
    {kReadFirst, false, "ZArchiveM::ReadFirstFltMatrix() Error  \n\t  (ZARCHIVEM_READFIRSTFLTMATRIX)"},
    {kNoMoreMatrices, true, "ZArchiveM::ReadNextFltMatrix() Error  \n\t No (more) matrices found \n\t (ZARCHIVEM_READNEXTFLTMATRIX_EOF)"},
    {kStringArrayEmpty, true, "ZArchiveM::WriteObject() Error  \n\t The string array is empty \n\t (ZARCHIVEM_WRITEOBJECT_STRINGARRAY_EMPTY)"},
    {kQuoteInText, true, "ZArchiveM::WriteObject() Error \n\t A text holding a single quote cannot be read back \n\t "
     "(ZARCHIVEM_WRITEOBJECT_QUOTEINTEXT)"},
    {kStreamFailed, true,
     "ZArchiveM::WriteObject() Error \n\t Could not write to the output stream \n\t (ZARCHIVEM_WRITEOBJECT_STREAMFAILED)"},
};

// The range '\t' to '\r' takes in tab, line feed, vertical tab, form feed and carriage return.
// Character code 26 counts as blank too.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 26; }

// An empty piece counts as blank, because all_of is true for an empty range. Pieces relies on this
// to drop what lies between two adjacent separators.
bool IsBlankPiece(std::string_view piece)
{
    return std::all_of(piece.begin(), piece.end(), IsBlank);
}

// The pieces of text between any of the separators, without the blank ones.
std::vector<std::string_view> Pieces(std::string_view text, std::string_view separators)
{
    // The views point into the caller's text, so that string must outlive the result.
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // The test is <= so that a text ending in a separator still runs a last round with an empty
    // piece. When no separator is left, end becomes text.size() and start moves one past it, which
    // ends the loop. "[1 2;3 4]" cut at the row separators gives "", "1 2", "3 4" and "", of which
    // the two middle ones stay.
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!IsBlankPiece(piece)) pieces.push_back(piece);
        start = end + 1;
    }
    return pieces;
}

// Line feed is not in this set. ReadValueString therefore puts a blank where it joins two lines of
// a matrix.
constexpr std::string_view kElementSeparators = "[],;' \t";
// Blanks and commas are left out here, so one piece is a whole row, and the number of pieces is
// the number of rows.
constexpr std::string_view kRowSeparators = "[];'";

// Looking at the last character is enough, because ReadValueString ends a matrix text at its ']'
// and adds one quote when the matrix is transposed.
bool IsTransposed(std::string_view valueText) { return !valueText.empty() && valueText.back() == '\''; }

// Leading white space, an optional sign and at least one digit, as "%d" and
// strtol read them. The value saturates at int64_t's limits; callers cut it to
// their width.
bool ParseDecimal(std::string_view text, int64_t& value)
{
    // Text after the number does not matter. A scalar arrives as the rest of its line, for example
    // "12;", with the semicolon still on it.
    return ReadLeadingNumber(text, value) != 0;
}

// A floating number as strtod reads it in the C locale, whatever the process locale.
bool ParseReal(std::string_view text, double& value)
{
    return ReadLeadingNumber(text, value) != 0;
}

int64_t Saturate(int64_t value, int64_t low, int64_t high) { return std::clamp(value, low, high); }

}  // namespace

std::span<const ErrorText> MatrixTextErrorTexts() { return kTexts; }

MatrixTextStatements::MatrixTextStatements() = default;

// Selecting a stream also forgets the names written so far, so duplicates are detected per
// selection, even when the same stream is selected again. The object keeps the bare pointer, so
// the stream must outlive its use here. A null pointer makes the writers return kNoOutputStream.
void MatrixTextStatements::SelectOutputStream(std::ostream* stream)
{
    m_output = stream;
    m_namesWritten.clear();
}

// Uses integer for the integer types and real for Float and Double; the other argument is ignored.
// Integers are cut to 32 bits before printing, so 4294967296 prints as 0. Char and Short are not
// narrowed further here.
std::string MatrixTextStatements::FormatNumber(MTextNumber type, int64_t integer, double real) const
{
    std::string text;
    switch (type) {
    case MTextNumber::Char:
    case MTextNumber::Short:
    case MTextNumber::Int:
    case MTextNumber::Long:
        text = std::to_string(static_cast<int32_t>(integer));
        break;
    case MTextNumber::UChar:
    case MTextNumber::UShort:
    case MTextNumber::UInt:
    case MTextNumber::ULong:
        text = std::to_string(static_cast<uint32_t>(integer));
        break;
    case MTextNumber::Float:
    case MTextNumber::Double:
        text = FixedText(real, static_cast<int>(m_precision));
        break;
    }
    // LONG and ULONG keep the old "%10ld" layout: right-aligned in at least ten places.
    if ((type == MTextNumber::Long || type == MTextNumber::ULong) && text.size() < 10) {
        // 42 gets eight blanks in front, while a number of ten or more characters stays as it is.
        // The readers skip the leading blanks.
        text.insert(0, 10 - text.size(), ' ');
    }
    return text;
}

// Claims the name and writes "name = ". An empty name writes nothing and skips the duplicate
// check, so the bare value goes out; EndStatement leaves out the semicolon to match. The caller
// must have checked m_output, which is used here without a test.
int MatrixTextStatements::BeginStatement(const std::string& name, int alreadyWrittenCode)
{
    if (name.empty()) return 0;
    if (std::find(m_namesWritten.begin(), m_namesWritten.end(), name) != m_namesWritten.end()) {
        return SetRootErrorFromMap(alreadyWrittenCode, this);
    }
    // The name is recorded before the value is written, so it stays taken even if EndStatement
    // later reports a failed stream. Checks that may refuse the value therefore belong before this
    // call.
    m_namesWritten.push_back(name);
    *m_output << name << " = ";
    return 0;
}

int MatrixTextStatements::EndStatement(const std::string& name)
{
    // std::endl flushes, which lets a write error held back by buffering show up in the state test
    // that follows. It also ends the line, which ReadValueString needs to read a matrix to its
    // end.
    if (!name.empty()) *m_output << ';' << std::endl;
    // A full disk or a closed file shows only in the stream state.
    if (!m_output->good()) return SetRootErrorFromMap(kStreamFailed, this);
    return 0;
}

// Common last step of WriteInteger, WriteReal and WriteText, which have already tested m_output.
int MatrixTextStatements::WriteScalarText(const std::string& name, const std::string& valueText)
{
    if (int status = BeginStatement(name, kObjectAlreadyWritten)) return status;
    *m_output << valueText;
    return EndStatement(name);
}

// The type must be an integer kind: Float or Double would print the 0.0 passed along here instead
// of the value. WriteReal has the mirrored rule.
int MatrixTextStatements::WriteInteger(const std::string& name, MTextNumber type, int64_t value)
{
    if (m_output == nullptr) return SetRootErrorFromMap(kNoOutputStream, this);
    return WriteScalarText(name, FormatNumber(type, value, 0.0));
}

int MatrixTextStatements::WriteReal(const std::string& name, MTextNumber type, double value)
{
    if (m_output == nullptr) return SetRootErrorFromMap(kNoOutputStream, this);
    return WriteScalarText(name, FormatNumber(type, 0, value));
}

// The quotes around the text are what make ReadValueString classify the line as Text. The refusal
// comes before the name is claimed, so the caller may write another text under the same name.
int MatrixTextStatements::WriteText(const std::string& name, const std::string& text)
{
    if (m_output == nullptr) return SetRootErrorFromMap(kNoOutputStream, this);
    // The reader would cut such a text at the quote; refusing it keeps a
    // stored text from coming back different.
    if (text.find('\'') != std::string::npos) return SetRootErrorFromMap(kQuoteInText, this);
    return WriteScalarText(name, "'" + text + "'");
}

// Writes one line per row, each closed by ';'. The semicolon after the last row adds no row on
// reading, since Pieces drops the blank piece behind it. A matrix without rows becomes an empty
// pair of brackets, which GetValue reads as 0 by 0.
int MatrixTextStatements::WriteFltMatrix(const std::string& name, const FltMatrix& matrix)
{
    if (m_output == nullptr) return SetRootErrorFromMap(kNoOutputStream, this);
    if (int status = BeginStatement(name, kObjectAlreadyWritten)) return status;
    *m_output << "[ " << std::endl;
    for (int r = 0; r < matrix.GetRows(); ++r) {
        for (int c = 0; c < matrix.GetColumns(); ++c) {
            *m_output << FormatNumber(MTextNumber::Double, 0, matrix(r, c)) << ' ';
        }
        *m_output << ';' << std::endl;
    }
    *m_output << ']';
    return EndStatement(name);
}

// A negative columns value means a plain array, otherwise the texts are a matrix listed row by
// row. ReadElementsImpl uses the same convention.
int MatrixTextStatements::WriteElements(const std::string& name, const std::vector<std::string>& texts,
                                             int columns)
{
    if (m_output == nullptr) return SetRootErrorFromMap(kNoOutputStream, this);
    const bool isMatrix = columns >= 0;
    // The test for 0 comes first because the remainder by zero would be undefined. Seven texts in
    // 3 columns are refused before anything is written or the name is claimed.
    if (isMatrix && (columns == 0 || texts.size() % static_cast<size_t>(columns) != 0)) {
        return SetRootErrorFromMap(kWriteMatrixInvalidSize, this);
    }
    if (int status = BeginStatement(name, isMatrix ? kMatrixAlreadyWritten : kArrayAlreadyWritten)) return status;
    *m_output << "[ " << std::endl;
    if (isMatrix) {
        for (size_t i = 0; i < texts.size(); ++i) {
            *m_output << texts[i] << ' ';
            // With 3 columns the row ends after i = 2, 5, 8 and so on.
            if ((i + 1) % static_cast<size_t>(columns) == 0) *m_output << ';' << std::endl;
        }
        *m_output << ']';
    } else {
        // No ';' is written between elements, so the reader sees a single row, and the closing
        // quote turns it into a column. Read with ReadFltMatrix, three elements give a 3 by 1
        // matrix.
        for (const std::string& text : texts) *m_output << text << std::endl;
        *m_output << "]'";
    }
    return EndStatement(name);
}

// Pads the texts with trailing blanks to the longest one, so the quoted rows have equal width:
// "ab" and "c" are stored as 'ab' and 'c '. The padding is part of the stored text.
int MatrixTextStatements::WriteTextArray(const std::string& name, const std::string* texts, int size)
{
    if (m_output == nullptr) return SetRootErrorFromMap(kNoOutputStream, this);
    size_t longest = 0;
    for (int i = 0; i < size; ++i) longest = std::max(longest, texts[i].size());
    // A size of zero or less is refused without touching texts. An array holding nothing but empty
    // strings is refused as well.
    if (size <= 0 || longest == 0) return SetRootErrorFromMap(kStringArrayEmpty, this);
    // One text with a quote refuses the whole array, before the name is claimed or any output is
    // made.
    for (int i = 0; i < size; ++i) {
        if (texts[i].find('\'') != std::string::npos) return SetRootErrorFromMap(kQuoteInText, this);
    }
    if (int status = BeginStatement(name, kArrayAlreadyWritten)) return status;
    *m_output << "[ " << std::endl;
    for (int i = 0; i < size; ++i) {
        *m_output << '\'' << texts[i] << std::string(longest - texts[i].size(), ' ') << '\'' << std::endl;
    }
    *m_output << ']';
    return EndStatement(name);
}

// Finds the name, moves past the '=' and hands over to ReadValueString. The search starts at the
// top of the stream, so it also changes the position from which ReadNextFltMatrix would go on.
int MatrixTextStatements::GetValueString(const std::string& name, std::string* valueText,
                                              ZArchiveMValueKind* kind)
{
    if (m_input == nullptr) return SetRootErrorFromMap(kNoInputStream, this);
    std::istream& in = *m_input;
    // Every lookup searches from the top, also after a read that ran into the
    // end of the text: on a failed stream seekg does nothing, and the next
    // name would read as not found.
    in.clear();
    in.seekg(0);
    const InputLiteral literal(name.c_str(), 1);
    bool found = false;
    while (in.good()) {
        in >> literal;
        if (in.good()) {
            found = true;
            break;
        }
        // The characters the failed match took stay consumed, so a line that
        // ends inside a partial match takes the next line with it.
        in.clear();
        // Gives up on the current line and tries again on the next. At the end of the text, ignore
        // sets eofbit, and that is what ends the loop.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    if (!found) {
        // The failed search leaves error bits behind; clearing them hands the stream back usable.
        in.clear();
        return SetRootErrorFromMap(kObjectNotFound, this);
    }
    in >> InputSkipTo('=');
    if (!in.good()) {
        in.clear();
        return SetRootErrorFromMap(kGetValueStringSyntax, this);
    }
    // The method below has recorded the root error, so this adds a cascaded one on top.
    if (ReadValueString(valueText, kind) != 0) return AddCascadedError(kGetValueStringFailed, this);
    return 0;
}

// Expects the stream just behind the '='. A leading '[' means a matrix, which may run over several
// lines. Anything else is taken as the rest of one line: Text if it holds a quote, Scalar if not.
// After a matrix or a line that ends in a line break, the stream stands at the start of the next
// line, where ReadNextFltMatrix can go on.
int MatrixTextStatements::ReadValueString(std::string* valueText, ZArchiveMValueKind* kind)
{
    if (m_input == nullptr) return SetRootErrorFromMap(kNoInputStream, this);
    std::istream& in = *m_input;
    SkipWhiteSpace(in);
    if (in.peek() != '[') {
        std::getline(in, *valueText);
        *kind = valueText->find('\'') != std::string::npos ? ZArchiveMValueKind::Text : ZArchiveMValueKind::Scalar;
        return 0;
    }
    in.get();
    std::string text = "[";
    std::string piece;
    std::string rest;
    for (;;) {
        std::getline(in, piece);
        // getline sets eofbit when it stops at the end of the text instead of at a line break. The
        // line with the closing ']' must therefore end in a line break to be accepted.
        if (!in.good()) {
            // The owner's stream is handed back in good order, at its end.
            in.clear();
            return SetRootErrorFromMap(kEndOfFile, this);
        }
        const size_t close = piece.find(']');
        if (close == std::string::npos) {
            text += piece;
            // Stands in for the line break. Without it, "1" and "2" on two lines would join to
            // "12".
            text += ' ';
            continue;
        }
        text.append(piece, 0, close + 1);
        rest = piece.substr(close + 1);
        break;
    }
    // Counts the quotes directly behind the ']'. find_first_not_of gives npos when the rest is
    // empty or all quotes, and min turns that into the length. "';" gives 1 and keeps a quote;
    // "'';" gives 2, and two transpositions cancel out.
    const size_t quotes = std::min(rest.find_first_not_of('\''), rest.size());
    if (quotes % 2 == 1) text += '\'';
    *valueText = std::move(text);
    *kind = ZArchiveMValueKind::Matrix;
    return 0;
}

// Integer types set integer; Float and Double set real. Text without a number is an error for the
// types whose case uses break to reach the end, but reads as 0 for Long, ULong and Double.
int MatrixTextStatements::ConvertNumber(const std::string& valueText, MTextNumber type, int64_t& integer,
                                             double& real)
{
    int64_t parsed = 0;
    switch (type) {
    case MTextNumber::Char:
    case MTextNumber::Short:
    case MTextNumber::Int:
        if (!ParseDecimal(valueText, parsed)) break;
        // Keeps the low 32 bits, so 4294967297 becomes 1. Char and Short are then cut further: 300
        // read as Char gives 44.
        integer = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(parsed)));
        if (type == MTextNumber::Char) integer = static_cast<int8_t>(integer);
        if (type == MTextNumber::Short) integer = static_cast<int16_t>(integer);
        return 0;
    case MTextNumber::UChar:
    case MTextNumber::UShort:
    case MTextNumber::UInt:
        // "%u" takes a minus sign too and wraps modulo 2^32.
        if (!ParseDecimal(valueText, parsed)) break;
        // -1 becomes 4294967295, and 255 once cut to UChar.
        integer = static_cast<uint32_t>(static_cast<uint64_t>(parsed));
        if (type == MTextNumber::UChar) integer = static_cast<uint8_t>(integer);
        if (type == MTextNumber::UShort) integer = static_cast<uint16_t>(integer);
        return 0;
    case MTextNumber::Long:
        // strtol of a 32-bit long: no number reads as 0, overflow saturates.
        integer = ParseDecimal(valueText, parsed)
                      ? Saturate(parsed, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())
                      : 0;
        return 0;
    case MTextNumber::ULong:
        if (!ParseDecimal(valueText, parsed)) {
            integer = 0;
        } else if (parsed < 0) {
            // A negative number wraps as long as its magnitude fits in 32 bits, so -2 gives
            // 4294967294. Beyond that it saturates at 0xFFFFFFFF, as large positive numbers do.
            integer = parsed < -int64_t{0xFFFFFFFF} ? 0xFFFFFFFF
                                                     : static_cast<uint32_t>(static_cast<uint64_t>(parsed));
        } else {
            integer = std::min<int64_t>(parsed, 0xFFFFFFFF);
        }
        return 0;
    case MTextNumber::Float:
        if (!ParseReal(valueText, real)) break;
        return 0;
    case MTextNumber::Double:
        if (!ParseReal(valueText, real)) real = 0.0;
        return 0;
    }
    return SetRootErrorFromMap(kGetValueSyntax, this);
}

// Derives the shape from the text: the row pieces give the rows, and the element count divided by
// them gives the columns. "[ 1 2 ; 3 4 ; ]" has 4 elements in 2 rows, so 2 columns. On a dimension
// error the matrix is left untouched.
int MatrixTextStatements::GetValue(const std::string& valueText, FltMatrix* matrix)
{
    const std::vector<std::string_view> elements = Pieces(valueText, kElementSeparators);
    // An empty matrix is valid and has to be handled before the row count, which would be 0 and
    // count as an error.
    if (elements.empty()) {
        matrix->SetSize(0, 0);
        return 0;
    }
    const size_t rows = Pieces(valueText, kRowSeparators).size();
    if (rows == 0 || elements.size() % rows != 0) return SetRootErrorFromMap(kGetValueNoMatrix, this);
    const size_t columns = elements.size() / rows;
    matrix->SetSize(static_cast<int>(rows), static_cast<int>(columns));
    for (size_t k = 0; k < elements.size(); ++k) {
        double value = 0.0;
        if (!ParseReal(elements[k], value)) value = 0.0;
        (*matrix)(static_cast<int>(k / columns), static_cast<int>(k % columns)) = value;
    }
    // The elements were stored in the order of the text, so the transposition comes last: "[1 2
    // 3]'" is filled as 1 by 3 and becomes 3 by 1.
    if (IsTransposed(valueText)) matrix->Transpose();
    return 0;
}

// Accepts nothing but a Scalar value. A number in brackets such as "[ 5 ]" is a Matrix and gives a
// type mismatch.
int MatrixTextStatements::ReadScalar(const std::string& name, MTextNumber type, int64_t& integer, double& real)
{
    std::string valueText;
    ZArchiveMValueKind kind{};
    if (GetValueString(name, &valueText, &kind) != 0) return AddCascadedError(kReadObject, this);
    if (kind != ZArchiveMValueKind::Scalar) return SetRootErrorFromMap(kReadObjectTypeMismatch, this);
    if (ConvertNumber(valueText, type, integer, real) != 0) {
        return AddCascadedError(kReadObjectSyntax, this);
    }
    return 0;
}

int MatrixTextStatements::ReadText(const std::string& name, std::string* text)
{
    std::string valueText;
    ZArchiveMValueKind kind{};
    if (GetValueString(name, &valueText, &kind) != 0) return AddCascadedError(kReadObject, this);
    if (kind != ZArchiveMValueKind::Text) return SetRootErrorFromMap(kReadObjectTypeMismatch, this);
    // The Text kind guarantees that a first quote exists, so open is a valid position. For "'ab';"
    // open is 0 and close is 3, which gives the two characters "ab". Without a second quote the
    // rest of the line is taken.
    const size_t open = valueText.find('\'');
    const size_t close = valueText.find('\'', open + 1);
    *text = valueText.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    return 0;
}

int MatrixTextStatements::ReadFltMatrix(const std::string& name, FltMatrix* matrix)
{
    std::string valueText;
    ZArchiveMValueKind kind{};
    if (GetValueString(name, &valueText, &kind) != 0) return AddCascadedError(kReadObject, this);
    switch (kind) {
    // A plain number is accepted as a 1 by 1 matrix, and a value without a number gives 0.
    case ZArchiveMValueKind::Scalar: {
        double value = 0.0;
        if (!ParseReal(valueText, value)) value = 0.0;
        matrix->SetSize(1, 1);
        (*matrix)(0, 0) = value;
        return 0;
    }
    case ZArchiveMValueKind::Text:
        return SetRootErrorFromMap(kReadObjectTypeMismatch, this);
    case ZArchiveMValueKind::Matrix:
        break;
    }
    if (GetValue(valueText, matrix) != 0) return AddCascadedError(kReadObjectSyntax, this);
    return 0;
}

// Reads an array or matrix of exactly size elements and passes them one by one to sink, with the
// row-by-row index of their target. Of integer and real, the one that fits type carries the value.
// If an element fails to convert, those before it have already been delivered.
int MatrixTextStatements::ReadElementsImpl(const std::string& name, MTextNumber type, int size, int columns,
                                                void* context, ElementSink sink)
{
    const bool isMatrix = columns >= 0;
    std::string valueText;
    ZArchiveMValueKind kind{};
    if (GetValueString(name, &valueText, &kind) != 0) return AddCascadedError(kReadArray, this);
    if (kind != ZArchiveMValueKind::Matrix) return SetRootErrorFromMap(kReadArrayTypeMismatch, this);
    const std::vector<std::string_view> elements = Pieces(valueText, kElementSeparators);
    const size_t count = elements.size();
    // The sign is tested first, because a negative size would turn into a huge number in the cast.
    if (size < 0 || count != static_cast<size_t>(size)) {
        return isMatrix ? SetRootErrorFromMap(kReadMatrixInvalidSize, this)
                        : AddCascadedError(kReadArrayInvalidSize, this);
    }
    size_t rows = 1;
    size_t rowLength = count;
    bool transposed = false;
    // An empty matrix skips the shape checks, so it is accepted for whatever columns value is
    // given, and the loop below does not run.
    if (isMatrix && count > 0) {
        rows = Pieces(valueText, kRowSeparators).size();
        if (rows == 0 || count % rows != 0) return SetRootErrorFromMap(kReadMatrixNoMatrix, this);
        rowLength = count / rows;
        transposed = IsTransposed(valueText);
        // In a transposed text the rows are the caller's columns. "[1 2 3;4 5 6]'" has 2 rows of
        // 3, so columns must be 2.
        if (static_cast<size_t>(columns) != (transposed ? rows : rowLength)) {
            return SetRootErrorFromMap(kReadMatrixInvalidColumns, this);
        }
    }
    for (size_t k = 0; k < count; ++k) {
        int64_t integer = 0;
        double real = 0.0;
        if (ConvertNumber(std::string(elements[k]), type, integer, real) != 0) {
            const int code = (!isMatrix && k == 0) ? kReadArraySyntax : kReadObjectSyntax;
            return AddCascadedError(code, this);
        }
        // A transposed text lists the matrix column by column; the caller gets rows.
        const size_t index = transposed ? (k % rowLength) * rows + k / rowLength : k;
        sink(context, static_cast<int>(index), integer, real);
    }
    return 0;
}

int MatrixTextStatements::ReadFirstFltMatrix(FltMatrix& matrix, std::string& name)
{
    if (m_input == nullptr) return SetRootErrorFromMap(kFirstNoInputStream, this);
    // The state is cleared before seekg, which has no effect on a failed stream. Without this, a
    // fresh start after a failed read would not rewind.
    m_input->clear();
    m_input->seekg(0);
    if (ReadNextFltMatrix(matrix, name) != 0) return AddCascadedError(kReadFirst, this);
    return 0;
}

// Goes on from the current stream position, so a read by name in between moves the place where the
// search resumes. Lines without '=' are skipped. A scalar counts as a 1 by 1 matrix.
int MatrixTextStatements::ReadNextFltMatrix(FltMatrix& matrix, std::string& name)
{
    if (m_input == nullptr) return SetRootErrorFromMap(kFirstNoInputStream, this);
    std::istream& in = *m_input;
    bool found = false;
    while (in.good()) {
        SkipWhiteSpace(in);
        SkipWhiteSpaceAndPercentComments(in);
        // Remembers where the line starts. getline takes the whole line, value included, so the
        // stream is later set back to just behind the '='.
        const std::streampos start = in.tellg();
        std::string line;
        if (!std::getline(in, line)) break;
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // getline may have set eofbit on a last line without a line break; the value still has to
        // be read from that line.
        in.clear();
        in.seekg(start + static_cast<std::streamoff>(equals + 1));
        const std::string before = line.substr(0, equals);
        const size_t wordStart = before.find_first_not_of(" \t\r\v\f");
        // Takes the first word before the '=', or an empty name if there is none. If the word
        // reaches the end of before, the count is huge and substr cuts it to the length. The name
        // is set before the value is read, so it is known even if the value is refused.
        name = wordStart == std::string::npos
                   ? std::string()
                   : before.substr(wordStart, before.find_first_of(" \t\r\v\f", wordStart) - wordStart);
        found = true;
        break;
    }
    if (!found) {
        in.clear();
        return SetRootErrorFromMap(kNoMoreMatrices, this);
    }
    std::string valueText;
    ZArchiveMValueKind kind{};
    // A value that cannot be read to its end has recorded its own root error.
    if (int status = ReadValueString(&valueText, &kind)) return status;
    switch (kind) {
    case ZArchiveMValueKind::Scalar: {
        double value = 0.0;
        if (!ParseReal(valueText, value)) value = 0.0;
        matrix.SetSize(1, 1);
        matrix(0, 0) = value;
        return 0;
    }
    case ZArchiveMValueKind::Text:
        // The text line has been consumed by now, so another call goes on with the statement after
        // it.
        return SetRootErrorFromMap(kNextTypeMismatch, this);
    case ZArchiveMValueKind::Matrix:
        break;
    }
    if (GetValue(valueText, &matrix) != 0) return AddCascadedError(kNextSyntax, this);
    return 0;
}
