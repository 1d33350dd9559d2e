/*
 * Reads and writes objects as text: a class keyword followed by the members the class itself
 * handles. Write goes through the family's prototype for the keyword and then calls WriteMembers;
 * ReadCompleteObject lets ReadNew clone the prototype that the keyword names and then has the
 * clone read its members, which may read further objects in turn. Lookups walk the registered
 * TClassInfo records, which are compared by address. Failures travel as the stream's failbit, and
 * thread-local state shared by nested reads keeps one failed read from raising several errors.
 */
#include "probe_calibration/TObject.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <istream>
#include <ostream>

#include "core/AtomicFileWriter.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "math/InputLiteral.h"
#include "probe_calibration/LibraryFiles.h"
#include "probe_calibration/LibraryMessages.h"
#include "probe_calibration/ProbeCalibrationErrors.h"

namespace {

// How deep the calling thread is inside ReadObject, and whether the failure of
// the read it is in has been raised already (one root error per failed read).
thread_local int tObjectReadDepth = 0;
thread_local bool tObjectReadErrorRaised = false;
// The error tree as the outermost read found it: a reader below that raised
// its own root (a refused count, a missing file) gets the read's error on top.
thread_local std::string tObjectTreeBeforeRead;

// c is an unsigned character value or EOF, as PeekChar returns it; std::isalnum is undefined for
// other negative values.
bool IsIdentifierCharacter(int c)
{
    return std::isalnum(c) != 0 || c == '_';
}

// The walk starts at the parent, so a class does not derive from itself; IsKindOf adds that case.
bool DerivesFrom(const TClassInfo* info, const TClassInfo* ancestor)
{
    for (const TClassInfo* parent = info->parent; parent != nullptr; parent = parent->parent) {
        if (parent == ancestor) return true;
    }
    return false;
}

// The next character without consuming it, or EOF, read from the buffer so
// that looking at the end of the input changes no stream state: the readers
// below treat the end of the input as the end of their token.
int PeekChar(std::istream& stream)
{
    std::streambuf* buffer = stream.rdbuf();
    return buffer != nullptr ? buffer->sgetc() : std::char_traits<char>::eof();
}

// Call only after PeekChar has shown a character: at the end of the input, EOF would be appended
// as if it were one.
void TakeChar(std::istream& stream, std::string& into)
{
    into.push_back(static_cast<char>(stream.rdbuf()->sbumpc()));
}

// Takes characters while accept says so, up to size - 1 of them; a longer
// token is reported under its kind and fails the stream.
int ReadToken(std::istream& stream, std::string& buffer, int size, const char* kind, bool (*accept)(int))
{
    buffer.clear();
    // size is counted like a C buffer with its terminator: 80 allows 79 characters, and the 80th
    // accepted one fails the stream.
    const size_t limit = size > 1 ? static_cast<size_t>(size - 1) : 0;
    for (;;) {
        const int c = PeekChar(stream);
        if (c == std::char_traits<char>::eof() || !accept(c)) break;
        if (buffer.size() >= limit) {
            GetReportStream() << kind << " exceeds " << limit << " characters" << '\n';
            stream.setstate(std::ios::failbit);
            return 0;
        }
        TakeChar(stream, buffer);
    }
    // An empty token is a success. ReadIdentifier in front of "(" returns 1 with an empty buffer,
    // so callers must check the content themselves.
    return stream.good() ? 1 : 0;
}

// Skips white space and comments; meeting the end of the input there is no
// failure of the token reader that follows.
bool SkipToToken(std::istream& stream)
{
    SkipWhiteSpaceAndComments(stream);
    // Only a lone eofbit is cleared; if failbit or badbit is set as well, the stream stays failed.
    if (stream.rdstate() == std::ios::eofbit) stream.clear();
    return stream.good();
}

// Raises the error of a failed read once, from the innermost level that notices it; the enclosing
// levels find the flag set and return. If the error tree has changed since the outermost read
// began, a reader has already raised the cause, and this error is stacked on it instead of
// replacing it.
void RaiseReadError(const TObject& prototype, std::istream& stream)
{
    if (tObjectReadErrorRaised) return;
    tObjectReadErrorRaised = true;
    if (GetThreadErrorHandler()->EncodeToString() != tObjectTreeBeforeRead) {
        AddCascadedError(PROBELIB_READOBJECT, &prototype);
        return;
    }
    const std::ios::iostate state = stream.rdstate();
    // tellg gives -1 on a failed stream, so the state is cleared for the query and then restored.
    // The added failbit makes enclosing reads fail too, even where the stream had only reached its
    // end.
    stream.clear();
    const std::streamoff offset = stream.tellg();
    stream.setstate(state | std::ios::failbit);
    SetRootErrorFromMap(PROBELIB_READOBJECT, &prototype,
                        ErrorParameter("$CLASS", prototype.GetClassInfo().className) + "," +
                            ErrorParameter("$OFFSET", std::to_string(offset)));
}

}  // namespace

const TClassInfo& TObject::ClassInfo()
{
    // A local static is built on first use, so other static initializers may call this in any
    // order. The prototype is given as a function and is not constructed along with the record.
    static const TClassInfo info{"TObject", "", []() -> const TObject& { return TObject::Prototype(); }, nullptr, nullptr};
    return info;
}

const TObject& TObject::Prototype()
{
    static TObject prototype;
    return prototype;
}

int TObject::GetDescendantCount() const
{
    int count = 0;
    for (const TClassInfo* info : GetRegisteredClasses()) {
        if (DerivesFrom(info, &GetClassInfo())) ++count;
    }
    return count;
}

const TObject* TObject::GetDescendant(int index) const
{
    // index counts down over the matching classes in register order. With index 1 the first match
    // compares 1 and the second 0, so the second is returned; a negative or too large index gives
    // null.
    for (const TClassInfo* info : GetRegisteredClasses()) {
        if (!DerivesFrom(info, &GetClassInfo())) continue;
        if (index-- == 0) return &info->prototype();
    }
    return nullptr;
}

std::ostream& TObject::WriteKeyword(std::ostream& stream, const TObject& object) const
{
    // Write calls this on the family's prototype, so the keyword must come from object; this one's
    // own would name the family root.
    return stream << object.GetKeyword();
}

void TObject::WriteMembers(std::ostream&) const
{
}

void TObject::ReadMembers(std::istream&)
{
}

// Returns a clone whose members are still unread. With expected set, only this class's own keyword
// is accepted; without it, the keyword may name any class whose family root is this one. A wrong
// keyword is reported and fails the stream.
std::unique_ptr<TObject> TObject::ReadNew(std::istream& stream, const TObject* expected) const
{
    if (!stream.good()) return nullptr;
    std::string identifier;
    if (!ReadIdentifier(stream, identifier, 80)) return nullptr;
    const std::string keyword = GetKeyword();
    if (expected != nullptr) {
        if (identifier == keyword) return expected->Clone();
        GetReportStream() << keyword << " expected";
        stream.setstate(std::ios::failbit);
        return nullptr;
    }
    if (const TObject* prototype = FindPrototype(identifier)) return prototype->Clone();
    if (keyword.empty()) {
        GetReportStream() << "classid of descendent of " << GetClassInfo().className << " expected" << '\n';
    } else {
        GetReportStream() << keyword << " or classid of descendent expected" << '\n';
    }
    stream.setstate(std::ios::failbit);
    return nullptr;
}

std::ostream& TObject::Write(std::ostream& stream) const
{
    const TObject* family = GetFamilyPrototype();
    (family != nullptr ? *family : *this).WriteKeyword(stream, *this);
    WriteMembers(stream);
    return stream;
}

const TObject* TObject::GetFamilyPrototype() const
{
    const TClassInfo* root = GetClassInfo().familyRoot;
    return root != nullptr ? &root->prototype() : nullptr;
}

const TObject* TObject::FindPrototype(const std::string& keyword) const
{
    for (const TClassInfo* info : GetRegisteredClasses()) {
        // Only the family root itself finds anything here, because familyRoot is compared with
        // this object's own class. The first registered class with the keyword wins.
        if (info->familyRoot == &GetClassInfo() && keyword == info->keyword) return &info->prototype();
    }
    return nullptr;
}

int TObject::IsSameClass(const TObject& other) const
{
    return &GetClassInfo() == &other.GetClassInfo() ? 1 : 0;
}

int TObject::IsDerivedFrom(const TObject& other) const
{
    return DerivesFrom(&GetClassInfo(), &other.GetClassInfo()) ? 1 : 0;
}

int TObject::IsKindOf(const TObject& other) const
{
    return IsSameClass(other) || IsDerivedFrom(other) ? 1 : 0;
}

int TObject::WriteToFile(const std::string& fileName, int askOverwrite) const
{
    std::ostringstream text;
    // The classic locale keeps grouping and decimal commas of the global locale out of the file.
    // The text is complete before the file is opened.
    text.imbue(std::locale::classic());
    Write(text);
    AtomicFileWriter writer;
    if (OpenForWriting(fileName, writer, askOverwrite, 1) && CloseFile(fileName, writer, text.str(), 1)) return 1;
    if (askOverwrite == 0) GetReportStream() << "Error opening" << ' ' << fileName << '\n';
    return 0;
}

int ReadIdentifier(std::istream& stream, std::string& buffer, int size)
{
    buffer.clear();
    if (!SkipToToken(stream)) return 0;
    return ReadToken(stream, buffer, size, "Identifier", [](int c) { return IsIdentifierCharacter(c); });
}

int ReadName(std::istream& stream, std::string& buffer, int size)
{
    buffer.clear();
    if (!SkipToToken(stream)) return 0;
    const int first = PeekChar(stream);
    // Unlike ReadIdentifier, this refuses an empty name or one starting with a digit. It does so
    // without taking the character or failing the stream, so the caller can try another kind of
    // token.
    if (first == std::char_traits<char>::eof() || (std::isalpha(first) == 0 && first != '_')) return 0;
    return ReadToken(stream, buffer, size, "Identifier", [](int c) { return IsIdentifierCharacter(c) || c == '.'; });
}

int ReadQuotedString(std::istream& stream, std::string& buffer, int size)
{
    buffer.clear();
    stream >> InputLiteral('"');
    if (!stream.good()) return 0;
    if (ReadToken(stream, buffer, size, "String", [](int c) { return c != '"'; }) == 0) return 0;
    // ReadToken stops at a quote or at the end of the input, so a string that the input's end cuts
    // off is accepted without its closing quote.
    if (PeekChar(stream) == '"') stream.rdbuf()->sbumpc();
    return stream.good() ? 1 : 0;
}

std::ostream& WriteQuotedString(std::ostream& stream, const std::string& text)
{
    // Nothing is escaped, and ReadQuotedString ends at the first quote, so a text containing a
    // quote does not read back whole.
    return stream << '"' << text << '"';
}

std::ostream& WriteTextNumber(std::ostream& stream, double value)
{
    char text[64];   // 40 significant digits, a sign, a point and an exponent, or the point's zeros
    const int precision = stream.precision() > 0 ? static_cast<int>(std::min<std::streamsize>(stream.precision(), 40)) : 6;
    // to_chars ignores the locale, so the decimal sign is always a point. With precision 6,
    // 1234567.0 becomes 1.23457e+06.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    if (result.ec != std::errc()) {
        stream.setstate(std::ios::failbit);
        return stream;
    }
    return stream.write(text, result.ptr - text);
}

std::ostream& WriteTextNumber(std::ostream& stream, int value)
{
    // Inserting the int directly could add the stream locale's digit grouping.
    return stream << std::to_string(value);
}

std::istream& ReadTextNumber(std::istream& stream, double& value)
{
    SkipWhiteSpaceAndComments(stream);
    return ExtractDouble(stream, value);
}

std::istream& ReadTextNumber(std::istream& stream, int& value)
{
    SkipWhiteSpaceAndComments(stream);
    if (!stream.good()) {
        stream.setstate(std::ios::failbit);
        return stream;
    }
    std::string digits;
    if (PeekChar(stream) == '-' || PeekChar(stream) == '+') TakeChar(stream, digits);
    // Twelve characters are more than any int needs; a longer run fails below.
    while (digits.size() < 12 && std::isdigit(PeekChar(stream)) != 0) TakeChar(stream, digits);
    int32_t parsed = 0;
    // from_chars accepts a leading minus but no plus, so "+5" is parsed from its second character.
    const char* begin = digits.data() + (!digits.empty() && digits[0] == '+' ? 1 : 0);
    const char* end = digits.data() + digits.size();
    const auto result = std::from_chars(begin, end, parsed);
    // Catches a lone sign, a value beyond int32_t, and digits left over: twelve zeros followed by
    // a 1 parse as 0, but the waiting 1 fails the read. value is left unchanged on failure.
    if (result.ec != std::errc() || result.ptr != end || std::isdigit(PeekChar(stream)) != 0) {
        stream.setstate(std::ios::failbit);
        return stream;
    }
    value = parsed;
    return stream;
}

namespace tobject_detail {

std::unique_ptr<TObject> ReadCompleteObject(std::istream& stream, const TObject& prototype, int anyOfFamily)
{
    // Only the outermost read resets the shared state; a nested one doing so would forget an error
    // already raised.
    if (tObjectReadDepth == 0) {
        tObjectReadErrorRaised = false;
        tObjectTreeBeforeRead = GetThreadErrorHandler()->EncodeToString();
    }
    // This return comes before the depth is incremented, so the count stays balanced. The flag set
    // here keeps the enclosing reads from raising a second error.
    if (tObjectReadDepth >= kMaxObjectNesting) {
        GetReportStream() << "Objects nested deeper than " << kMaxObjectNesting << '\n';
        stream.setstate(std::ios::failbit);
        if (!tObjectReadErrorRaised) {
            tObjectReadErrorRaised = true;
            SetRootErrorFromMap(PROBELIB_READOBJECT_TOODEEP, &prototype);
        }
        return nullptr;
    }
    ++tObjectReadDepth;
    std::unique_ptr<TObject> object;
    if (anyOfFamily != 0) {
        // The search must start at the family's root, since FindPrototype finds nothing from any
        // other class.
        const TObject* family = prototype.GetFamilyPrototype();
        object = (family != nullptr ? *family : prototype).ReadNew(stream, nullptr);
    } else {
        object = prototype.ReadNew(stream, &prototype);
    }
    if (object != nullptr && !object->IsKindOf(prototype)) {
        // A class of the family that is no kind of the member's class (a plain
        // probe where a 6D probe belongs) would break its owner.
        GetReportStream() << prototype.GetKeyword() << " expected" << '\n';
        stream.setstate(std::ios::failbit);
        object.reset();
    }
    if (object != nullptr) object->ReadMembers(stream);
    --tObjectReadDepth;
    if (object != nullptr && !stream.fail() && !stream.bad()) {
        // An object may end exactly where its text ends. Without clearing eofbit the stream would
        // no longer be good, and the next reader would refuse it.
        stream.clear(stream.rdstate() & ~std::ios::eofbit);
        return object;
    }
    RaiseReadError(prototype, stream);
    return nullptr;
}

int LoadObjectFile(std::string& fileName, const TObject& prototype, const std::string& directory, std::string& text)
{
    const std::string folder = directory.empty() ? prototype.GetDefaultDirectory() : directory;
    // An empty folder or "." checks the name as given; any other folder is searched.
    const int found = (!folder.empty() && folder != ".") ? FindInSearchPath(fileName, folder, 1) : FileExists(fileName, 1);
    if (found == 0 || OpenForReading(fileName, text, 1) == 0) {
        if (found == 0 && folder == ".") {
            SetRootErrorFromMap(PROBELIB_OPENFORREADING, &prototype, ErrorParameter("$FILE_PATH", fileName));
        }
        return 0;
    }
    return 1;
}

void ReportFailedFileRead(const std::string& fileName, const std::string& text, std::istream* stream,
                          std::istream* outer)
{
    // The read has already failed, so the result of closing is deliberately dropped; stream is
    // null when there is nothing to close.
    if (stream != nullptr) BestEffort(CloseFile(fileName, text, *stream, 1));
    AddCascadedError(PROBELIB_READOBJECTFROMFILE);
    // Failing the outer stream makes the object that named this file fail as well. std::cin is
    // spared, so console input stays usable.
    if (outer != nullptr && outer->good() && outer != &std::cin) {
        GetReportStream() << "While reading" << ' ' << '\n';
        outer->setstate(std::ios::failbit);
    }
}

}  // namespace tobject_detail
