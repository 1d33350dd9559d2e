/*
 * Keeps values as child elements of an XML tree that one cursor, m_document, walks and edits. A
 * write turns the value into text, advances the running element number and replaces or adds a
 * child; a read finds the child with FindAccepted and parses its text. Arrays, matrices and
 * objects step into their element through InsideChild and use the same methods there, so nested
 * objects recurse through their own WriteObject and ReadObject. Open, OpenNew or SetContents must
 * fill the tree first, and Close stores it, subject to m_readOnly and m_loadFailed, which those
 * three set.
 */
#include "archive/ZArchiveXML.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <fstream>
#include <locale>
#include <sstream>
#include <utility>
#include <vector>

#include "archive/internal/ValueText.h"
#include "archive/internal/XmlCursor.h"
#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "math/FltMatrix.h"
#include "math/Frame.h"

using archive_internal::FormatGeneral;
using archive_internal::GeneralText;
using archive_internal::NumberText;
using archive_internal::SignedText;
using archive_internal::UnsignedText;
using archive_internal::ParseLeadingFloating;
using archive_internal::ParseLeadingInteger;

namespace {

constexpr char kRootTag[] = "ZArchiveXML";
constexpr char kObjectKeyword[] = "SETTINGS";
constexpr char kArrayKeyword[] = "ARRAY";
constexpr char kMatrixKeyword[] = "MATRIX";
constexpr char kContainerKeyword[] = "STLCONTAINER";
// Shorter cells are padded on the left to this width: a cell "2.5" gets 17 blanks before it.
// Longer cells are written in full.
constexpr int kMatrixFieldWidth = 20;
constexpr int kWriteAccess = 2;  // the file handler's permission mode bit for writing

// The keyword (tag of an unnamed value) and text form of each scalar type. LONG and ULONG
// are 32-bit in stored files whatever the platform's long is.
template <class T>
struct Scalar;

// Unlike a matrix cell, a scalar or array element of a byte type is stored as a number, so the
// value 65 becomes the text 65 and not the letter A.
template <>
struct Scalar<int8_t> {
    static constexpr const char* kKeyword = "CHAR";
    static NumberText Format(int8_t v) { return SignedText(v); }
    // The cast narrows without a range check: a stored 300 becomes 44, which is 300 - 256. The
    // other integer types narrow in the same way to their own width.
    static int8_t Parse(std::string_view t) { return static_cast<int8_t>(ParseLeadingInteger(t)); }
};
template <>
struct Scalar<uint8_t> {
    static constexpr const char* kKeyword = "UCHAR";
    static NumberText Format(uint8_t v) { return UnsignedText(v); }
    static uint8_t Parse(std::string_view t) { return static_cast<uint8_t>(ParseLeadingInteger(t)); }
};
template <>
struct Scalar<int16_t> {
    static constexpr const char* kKeyword = "SHORT";
    static NumberText Format(int16_t v) { return SignedText(v); }
    static int16_t Parse(std::string_view t) { return static_cast<int16_t>(ParseLeadingInteger(t)); }
};
template <>
struct Scalar<uint16_t> {
    static constexpr const char* kKeyword = "USHORT";
    static NumberText Format(uint16_t v) { return UnsignedText(v); }
    static uint16_t Parse(std::string_view t) { return static_cast<uint16_t>(ParseLeadingInteger(t)); }
};
template <>
struct Scalar<int32_t> {
    static constexpr const char* kKeyword = "INT";
    static NumberText Format(int32_t v) { return SignedText(v); }
    static int32_t Parse(std::string_view t) { return static_cast<int32_t>(ParseLeadingInteger(t)); }
};
template <>
struct Scalar<uint32_t> {
    static constexpr const char* kKeyword = "UINT";
    static NumberText Format(uint32_t v) { return UnsignedText(v); }
    static uint32_t Parse(std::string_view t) { return static_cast<uint32_t>(ParseLeadingInteger(t)); }
};
template <>
struct Scalar<long> {
    static constexpr const char* kKeyword = "LONG";
    // Where long has 64 bits, only the low 32 are stored: 4294967297 is written as 1.
    static NumberText Format(long v) { return SignedText(static_cast<int32_t>(v)); }
    // Narrowing to int32_t and then widening extends the sign, so a stored 4294967295 reads as -1
    // on a 64-bit long as well as on a 32-bit one.
    static long Parse(std::string_view t) { return static_cast<int32_t>(ParseLeadingInteger(t)); }
};
template <>
struct Scalar<unsigned long> {
    static constexpr const char* kKeyword = "ULONG";
    static NumberText Format(unsigned long v) { return UnsignedText(static_cast<uint32_t>(v)); }
    // Going through uint32_t keeps the upper half of a 64-bit value zero: a stored -1 reads as
    // 4294967295 on either width.
    static unsigned long Parse(std::string_view t) { return static_cast<uint32_t>(ParseLeadingInteger(t)); }
};
template <>
struct Scalar<float> {
    static constexpr const char* kKeyword = "FLOAT";
    // Six significant digits are kept, so 1.2345678f is stored as 1.23457 and reads back as that.
    static NumberText Format(float v) { return GeneralText(v, 6); }
    static float Parse(std::string_view t) { return static_cast<float>(ParseLeadingFloating(t)); }
};
template <>
struct Scalar<double> {
    static constexpr const char* kKeyword = "DOUBLE";
    // Fifteen digits here, against sixteen for a double in a matrix row; the same value can thus
    // have two different texts in one file.
    static NumberText Format(double v) { return GeneralText(v, 15); }
    static double Parse(std::string_view t) { return ParseLeadingFloating(t); }
};
template <>
struct Scalar<bool> {
    static constexpr const char* kKeyword = "BOOL";
    static std::string_view Format(bool v) { return v ? "true" : "false"; }
    static bool Parse(std::string_view t) { return archive_internal::ParseBool(t); }
};
template <>
struct Scalar<std::string> {
    static constexpr const char* kKeyword = "TEXT";
    // Returns the argument itself to spare a copy, so the result is valid only as long as the
    // string passed in.
    static const std::string& Format(const std::string& v) { return v; }
    static std::string Parse(std::string_view t) { return std::string(t); }
};

// Two overloads let the same calling code take numbers, whose text sits in a NumberText, and
// bools, whose text is a literal.
std::string_view TextOf(const NumberText& text) { return text.View(); }
std::string_view TextOf(std::string_view text) { return text; }

// The text of one value in a row of a matrix: as a text stream writes the type with
// precision 6 (bytes as characters), doubles with 16 significant digits.
template <class T>
std::string MatrixValueText(const T& value)
{
    if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t>) {
        return std::string(1, static_cast<char>(value));
    } else if constexpr (std::is_same_v<T, double>) {
        return FormatGeneral(value, 16);
    } else if constexpr (std::is_same_v<T, float>) {
        return FormatGeneral(value, 6);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else {
        return std::string(TextOf(Scalar<T>::Format(value)));
    }
}

// One cell of a matrix row into its element; a cell that holds no number of the element's
// kind leaves the element as it was (a byte element then takes the cell's first character).
template <class T>
void ConvertMatrixCell(std::string_view cell, T& element)
{
    if constexpr (std::is_same_v<T, std::string>) {
        // Leading blanks are the padding WriteMatrixOf put in front of the text. A cell of blanks
        // only, or one missing at the end of a row, becomes an empty string.
        const size_t first = cell.find_first_not_of(' ');
        element.assign(first == std::string_view::npos ? std::string_view() : cell.substr(first));
    } else {
        // An empty cell comes from a row with too few cells or from two separators in a row.
        // Leaving here keeps the element's value and also makes cell[0] further down valid.
        if (cell.empty()) return;
        bool found = false;
        if constexpr (std::is_floating_point_v<T>) {
            const double value = ParseLeadingFloating(cell, &found);
            if (found) element = static_cast<T>(value);
        } else {
            const int64_t value = ParseLeadingInteger(cell, &found);
            if (found) {
                // long and unsigned long are cut to 32 bits as in Scalar: 4294967295 gives -1 for
                // long and stays 4294967295 for unsigned long. The branches share the type
                // int64_t, so neither result changes before the outer cast.
                element = static_cast<T>(std::is_same_v<T, long> ? static_cast<int32_t>(value)
                                         : std::is_same_v<T, unsigned long> ? static_cast<uint32_t>(value)
                                                                           : value);
            } else if constexpr (sizeof(T) == 1) {
                element = static_cast<T>(cell[0]);
            }
        }
    }
}

// The tag of a value: its name, or for an unnamed value the keyword of its kind.
std::string_view TagOf(const std::string& settingName, std::string_view keyword)
{
    // The result views settingName or a literal and owns nothing; the caller's string must outlive
    // it.
    return settingName.empty() ? keyword : std::string_view(settingName);
}

// The tags that unnamed values are stored under, and so the only ones whose last accepted
// "ref" a read ever looks up.
constexpr std::array<std::string_view, 16> kKeywords = {
    "SETTINGS", "ARRAY", "MATRIX", "STLCONTAINER", "CHAR", "UCHAR",  "SHORT", "USHORT",
    "INT",      "UINT",  "LONG",   "ULONG",        "FLOAT", "DOUBLE", "BOOL",  "TEXT"};

// The keyword's place in kKeywords; -1 for other tags.
int KeywordSlot(std::string_view tag)
{
    // Most names fail on their first two characters.
    if (tag.size() < 3 || tag.size() > 12 || tag[0] < 'A' || tag[0] > 'Z' || tag[1] < 'A' || tag[1] > 'Z') return -1;
    // Only tags of 3 (INT) to 12 (STLCONTAINER) characters that begin with two capitals get this
    // far. The index found is also the index into m_lastReference, so both arrays must keep the
    // same size and order.
    for (size_t i = 0; i < kKeywords.size(); ++i) {
        if (kKeywords[i] == tag) return int(i);
    }
    return -1;
}

// Puts the dollar sign in front of the name, so "filepath" goes to ErrorParameter as "$filepath",
// the form StoreFile spells out itself for its two sizes.
std::string Quoted(const std::string& name, const std::string& value) { return ErrorParameter("$" + name, value); }

}  // namespace

// Records the settings and creates an empty cursor without loading anything. The tree has no root
// element until Open, OpenNew or SetContents has run.
ZArchiveXML::ZArchiveXML(std::string filePath, int placementOption, bool encipher, std::string key)
    : ZArchive(encipher, std::move(key)),
      m_filePath(std::move(filePath)),
      m_placementOption(placementOption),
      m_document(std::make_unique<archive_internal::XmlCursor>())
{
}

// Defaulted here, where XmlCursor is a complete type, as the unique_ptr needs to delete it. It
// does not call Close, so changes must be stored before the archive goes away.
ZArchiveXML::~ZArchiveXML() = default;

const std::string& ZArchiveXML::GetArchiveType() const
{
    // One string serves all instances, so the returned reference stays valid after the archive it
    // came from is gone.
    static const std::string type = "XML";
    return type;
}

int ZArchiveXML::CascadeError(int code) { return AddCascadedError(code); }

// ---- Navigation ----

void ZArchiveXML::StartSearch()
{
    // m_depth counts the elements entered. Inside one, only the child position goes back to the
    // start, which keeps the search among the children of that element; at the top level there is
    // nothing to stay inside.
    if (m_depth == 0) {
        m_document->ResetPos();
    } else {
        m_document->ResetChildPos();
    }
}

// Decides whether the child just found under tag is the value wanted. Unnamed values share a
// keyword as tag, so they are told apart by "ref", which must exceed the last one accepted. With
// INT elements of ref 3 and 7, the first read takes 3 and stores it, the second rejects 3 and
// takes 7.
bool ZArchiveXML::CheckElementReference(std::string_view settingName, std::string_view tag)
{
    static_assert(std::tuple_size_v<decltype(m_lastReference)> == kKeywords.size());
    const int slot = KeywordSlot(tag);
    int32_t ref = 0;
    if (settingName.empty()) {
        assert(slot >= 0);  // unnamed values are stored under keywords only
        ref = static_cast<int32_t>(m_document->GetChildAttribNumber("ref"));
        ReferenceSlot& last = m_lastReference[size_t(slot)];
        last.present = true;  // the first test of a keyword creates its entry, at 0
        if (ref <= last.ref) return false;
    } else {
        if (tag == kObjectKeyword && m_document->GetChildAttrib("name") != settingName) return false;
        if (slot < 0) return true;  // no read looks the tag's number up
        ref = static_cast<int32_t>(m_document->GetChildAttribNumber("ref"));
    }
    // A named value gets here only if its name is itself a keyword, such as INT. Its number then
    // replaces the entry without the comparison that unnamed values go through.
    m_lastReference[size_t(slot)] = {ref, true};
    return true;
}

// Searches forward from the present child position, so the caller has to reset that first, by
// StartSearch or ResetChildPos. On success the accepted element is the current child, ready to be
// read or entered. An unnamed value counts as consumed from then on, even if the caller fails
// afterwards.
bool ZArchiveXML::FindAccepted(std::string_view settingName, std::string_view tag)
{
    const int slot = KeywordSlot(tag);
    // A name that is no keyword carries no number to check: the first child with it is the one.
    if (slot < 0) return m_document->FindChildElem(tag);
    if (settingName.empty()) {
        // Reading many unnamed values of one keyword in order stays linear.
        const ReferenceSlot& last = m_lastReference[size_t(slot)];
        if (last.present) m_document->ResumeAfterAccepted(tag, last.ref);
    }
    // Children of the right tag that are not accepted are stepped over, for example unnamed values
    // read earlier.
    while (m_document->FindChildElem(tag)) {
        if (CheckElementReference(settingName, tag)) {
            if (settingName.empty()) m_document->RememberAccepted(tag, m_lastReference[size_t(slot)].ref);
            return true;
        }
    }
    return false;
}

// Counts one level below the current child, so it has to be called while the array is the found
// child and before anything steps into it.
int ZArchiveXML::CountChildElements() { return m_document->CountChildChildren(); }

// Only tests whether tag can serve as an element name and creates nothing. "Speed_1" passes; an
// empty name, "1st" and "a b" do not.
bool ZArchiveXML::CreateXmlTag(std::string_view tag)
{
    // Built at compile time: every tag written is checked.
    static constexpr std::array<uint8_t, 256> kAllowed = [] {
        // With 256 entries any byte is a valid index. Bytes from 128 up stay 0, so a name with
        // letters outside ASCII is refused.
        std::array<uint8_t, 256> allowed{};
        for (unsigned char c : std::string_view("0123456789abcdefghijklmnopqrstuvwxyz._-ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
            allowed[c] = 1;
        }
        return allowed;
    }();
    if (tag.empty()) return false;
    const char first = tag[0];
    // The first character follows a narrower rule than the table: digits, the dot and the hyphen
    // are allowed only after it.
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_')) return false;
    // Four characters a step, one test each: the check runs for every value written.
    const auto* bytes = reinterpret_cast<const unsigned char*>(tag.data());
    const size_t size = tag.size();
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        // Entries are 0 or 1, so the combined value is 0 as soon as one of the four is. A tag of
        // ten characters takes two of these steps, and the loop below checks the last two.
        if ((kAllowed[bytes[i]] & kAllowed[bytes[i + 1]] & kAllowed[bytes[i + 2]] & kAllowed[bytes[i + 3]]) == 0) {
            return false;
        }
    }
    for (; i < size; ++i) {
        if (kAllowed[bytes[i]] == 0) return false;
    }
    return true;
}

void ZArchiveXML::PositionForAppend()
{
    // Runs after a search that found nothing to replace. Option 0 moves to the last child before
    // the caller adds its element; other options leave the position where the search ended.
    if (m_placementOption == 0) m_document->MoveToLastChild();
}

// True means an element was found and now holds value, so the caller is done. False means nothing
// was replaced and the position is set for adding, so the caller must follow with AddChildElem.
bool ZArchiveXML::FindReplacePos(std::string_view tag, std::string_view value)
{
    if (m_document->FindReplaceable(tag, m_elementNumber)) {
        m_document->ResetChildContent(value);
        return true;
    }
    PositionForAppend();
    return false;
}

// Unlike FindReplacePos, this leaves the content of a found element alone, since the object's own
// WriteObject then updates the fields inside one by one. The class attributes are renewed because
// the object may be of another class than the one stored before.
bool ZArchiveXML::FindObjectElement(std::string_view tag, const ZAnyObject& object)
{
    if (m_document->FindReplaceable(tag, m_elementNumber)) {
        m_document->SetChildAttrib("classID", static_cast<long>(object.GetClassID()));
        m_document->SetChildAttrib("type", std::string_view(object.GetClassName()));
        return true;
    }
    PositionForAppend();
    return false;
}

void ZArchiveXML::AddObjectElement(std::string_view tag, const ZAnyObject& object)
{
    m_document->AddChildElem(tag, {});
    m_document->SetChildAttrib("type", std::string_view(object.GetClassName()));
    // The id is stored in 16 bits with a sign, so 40000 would be written as -25536. ReadIntoObject
    // narrows the object's id in the same way before it compares.
    m_document->SetChildAttrib("classID", static_cast<long>(static_cast<int16_t>(object.GetClassID())));
}

// An unnamed element carries the running number as "ref", also when it replaced an earlier
// element: without it the updated value could not be read back in order.
void ZArchiveXML::MarkUnnamed(const std::string& settingName)
{
    // Acts on the current child, so it must run right after the element was replaced or added and
    // before anything steps inside.
    if (settingName.empty()) m_document->SetChildAttrib("ref", static_cast<long>(m_elementNumber));
}

// Gives the object the present element number unless it already has a lower one. At number 5, an
// object with 0 or 7 gets 5, and one with 3 keeps 3. The counter advances only afterwards, so a
// "ref" that MarkUnnamed then writes is later than the number given here.
void ZArchiveXML::AssignReferenceNumber(ZAnyObject& object)
{
    const int current = object.ReferenceNumber(0);
    if (current == 0 || current >= m_elementNumber) object.ReferenceNumber(m_elementNumber);
    NextElementNumber();
}

// Drops whatever the tree held and leaves a document with nothing but the root. The final reset
// puts the cursor at the start, where the first write or read expects it.
void ZArchiveXML::WriteRootElement()
{
    m_document->Clear();
    m_document->AddElem(kRootTag);
    m_document->SetAttrib("version", "2.0");
    m_document->ResetPos();
}

// Enters the current child, runs body there and puts position and depth back whatever body
// returned, so the caller stands on the same child as before. If the child cannot be entered, body
// does not run and the result is 0; a caller that must tell this apart has to test for it, as
// InsideCells does.
template <class Body>
int ZArchiveXML::InsideChild(Body&& body)
{
    const archive_internal::XmlCursor::Position saved = m_document->SavePos();
    const int32_t depth = m_depth;
    int status = 0;
    if (m_document->IntoElem()) {
        ++m_depth;
        status = body();
    }
    m_document->RestorePos(saved);
    // Restored from the saved value rather than counted down, so that a container body entered and
    // did not leave cannot shift the depth for the caller.
    m_depth = depth;
    return status;
}

// A read-only archive refuses an array's or matrix's first cell. Without a
// document (never opened, or a read-only Open that failed) there is no element
// to step into and no cell is tried, so the refusal is made here: such an
// archive never answers a write with success.
template <class Body>
int ZArchiveXML::InsideCells(int count, Body&& cells)
{
    const archive_internal::XmlCursor::Position saved = m_document->SavePos();
    // A trial step, undone at once, just to learn whether there is an element to enter.
    // InsideChild makes the real one.
    const bool enterable = m_document->IntoElem();
    m_document->RestorePos(saved);
    if (!enterable && count > 0 && m_readOnly) {
        return SetRootErrorFromMap(ZARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE, this);
    }
    return InsideChild(std::forward<Body>(cells));
}

// ---- Writing ----

int ZArchiveXML::CheckWritable(std::string_view tag)
{
    // The read-only test comes first, so a read-only archive reports that even when the name is
    // invalid too.
    if (m_readOnly) return SetRootErrorFromMap(ZARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE, this);
    if (!CreateXmlTag(tag)) return SetRootErrorFromMap(ZARCHIVEXML_INVALID_TAGNAME, this);
    return 0;
}

// The common path of the scalar writes. The value goes in by the first step that works: append to
// a new document, replace an existing element, or add one. The text is only viewed, so it must
// stay alive during the call, as the temporaries in the overloads below do until their full
// expression ends.
int ZArchiveXML::WriteScalar(const std::string& settingName, std::string_view keyword, std::string_view text,
                             bool mayHoldZero)
{
    const std::string_view tag = TagOf(settingName, keyword);
    if (int status = CheckWritable(tag)) return status;
    // The document keeps texts as C strings; a zero byte would silently cut the value.
    if (mayHoldZero && text.find('\0') != std::string::npos) {
        return SetRootErrorFromMap(ZARCHIVEXML_WRITEOBJECT_ZEROCHARACTER, this);
    }
    // Counted only once the value has passed its checks, so a refused value uses up no number. It
    // has to come before the search, which is given m_elementNumber.
    NextElementNumber();
    // A new document written field by field takes the short way.
    if (!m_document->AppendNewChild(tag, text) && !FindReplacePos(tag, text)) m_document->AddChildElem(tag, text);
    MarkUnnamed(settingName);
    return 0;
}

int ZArchiveXML::WriteObject(std::string n, unsigned long v) { return WriteScalar(n, "ULONG", TextOf(Scalar<unsigned long>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, uint32_t v) { return WriteScalar(n, "UINT", TextOf(Scalar<uint32_t>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, uint16_t v) { return WriteScalar(n, "USHORT", TextOf(Scalar<uint16_t>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, uint8_t v) { return WriteScalar(n, "UCHAR", TextOf(Scalar<uint8_t>::Format(v))); }
// The one overload that asks for the zero byte scan, because its text comes from the caller; the
// others pass digits or a literal.
int ZArchiveXML::WriteObject(std::string n, std::string v) { return WriteScalar(n, "TEXT", v, true); }
int ZArchiveXML::WriteObject(std::string n, bool v) { return WriteScalar(n, "BOOL", TextOf(Scalar<bool>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, double v) { return WriteScalar(n, "DOUBLE", TextOf(Scalar<double>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, float v) { return WriteScalar(n, "FLOAT", TextOf(Scalar<float>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, long v) { return WriteScalar(n, "LONG", TextOf(Scalar<long>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, int32_t v) { return WriteScalar(n, "INT", TextOf(Scalar<int32_t>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, int16_t v) { return WriteScalar(n, "SHORT", TextOf(Scalar<int16_t>::Format(v))); }
int ZArchiveXML::WriteObject(std::string n, int8_t v) { return WriteScalar(n, "CHAR", TextOf(Scalar<int8_t>::Format(v))); }

int ZArchiveXML::WriteObject(std::string settingName, const FltMatrix& matrix)
{
    std::ostringstream stream;
    // The classic locale fixes the decimal point. Under a global locale with a decimal comma the
    // text would otherwise differ, and ReadObject, which also uses the classic locale, could not
    // parse it.
    stream.imbue(std::locale::classic());
    matrix.Print(stream);
    return WriteObject(std::move(settingName), stream.str());
}

int ZArchiveXML::WriteObject(std::string settingName, ZAnyObject** object)
{
    // Either a null argument or a pointer to null arrives as null and is reported by
    // WriteAnyObject.
    return WriteAnyObject(settingName, object == nullptr ? nullptr : *object);
}

int ZArchiveXML::WriteObject(std::string settingName, ZAnyObject& object) { return WriteAnyObject(settingName, &object); }

int ZArchiveXML::WriteObject(std::string settingName, ZAnyObject* object) { return WriteAnyObject(settingName, object); }

int ZArchiveXML::WriteAnyObject(const std::string& settingName, ZAnyObject* object)
{
    const std::string_view tag = TagOf(settingName, kObjectKeyword);
    if (int status = CheckWritable(tag)) return status;
    if (object == nullptr) return SetRootErrorFromMap(ZARCHIVEXML_WRITEOBJECT_ANYOBJECT, this);
    // Has to come before the search, because it advances the number that FindReplaceable is given.
    AssignReferenceNumber(*object);
    if (!FindObjectElement(tag, *object)) {
        AddObjectElement(tag, *object);
        MarkUnnamed(settingName);
    } else if (settingName.empty() && !m_document->HasChildAttrib("ref")) {
        // A replaced unnamed element that already has a "ref" keeps it, unlike replaced scalars
        // and arrays, which are marked anew. Only one without the attribute gets the present
        // number.
        MarkUnnamed(settingName);
    }
    // The object writes its fields into the element just found or added. If one fails, the element
    // and the fields written before it stay in the tree.
    const int status = InsideChild([&] { return object->WriteObject(*this); });
    return status == 0 ? 0 : AddCascadedError(ZARCHIVEXML_WRITEOBJECT_ANYOBJECT, this);
}

int ZArchiveXML::WriteObject(std::string settingName, ZAnyObject** objects, int count)
{
    return WriteObjectCells(settingName, nullptr, objects, count, 0);
}

// Takes objects lying side by side in memory, with objectSize as the distance in bytes from one to
// the next.
int ZArchiveXML::WriteObject(std::string settingName, ZAnyObject* first, int count, int objectSize)
{
    return WriteObjectCells(settingName, first, nullptr, count, objectSize);
}

// Both array forms: `objects` for the pointer form, else `first` with its stride.
int ZArchiveXML::WriteObjectCells(const std::string& settingName, ZAnyObject* first, ZAnyObject** objects,
                                  int count, int objectSize)
{
    const std::string_view tag = TagOf(settingName, kArrayKeyword);
    if (int status = CheckWritable(tag)) return status;
    if ((objects == nullptr && first == nullptr) || count < 0) {
        return SetRootErrorFromMap(ZARCHIVEXML_WRITEOBJECT_ZANYOBJECTARRAY, this);
    }
    // Object cells are named after the setting: "axis" gives axis0, axis1 and so on. Arrays of
    // scalars use cell0, cell1 whatever their name, so the two forms cannot be read for one
    // another.
    const std::string cellName = settingName.empty() ? "cell" : settingName;
    auto objectAt = [&](int i) -> ZAnyObject* {
        if (objects != nullptr) return objects[i];
        // Steps by the stride in bytes, because the objects may be of a derived class larger than
        // ZAnyObject, where plain indexing would land inside an object. The index is widened
        // before the multiplication so that the product does not overflow int.
        return reinterpret_cast<ZAnyObject*>(reinterpret_cast<char*>(first) + static_cast<ptrdiff_t>(i) * objectSize);
    };
    if (!FindReplacePos(tag, {})) {
        // The block form labels the array element with the class of its first object. The pointer
        // form and an empty block get a plain element, as their first object may be null or
        // absent.
        if (objects == nullptr && count > 0) {
            AddObjectElement(tag, *first);
        } else {
            m_document->AddChildElem(tag, {});
        }
    }
    MarkUnnamed(settingName);
    bool failed = false;
    InsideChild([&] {
        for (int i = 0; i < count; ++i) {
            ZAnyObject* object = objectAt(i);
            if (object == nullptr) {
                // A null entry makes the whole write fail in the end, but the objects after it are
                // still written under their own index: with a null at 1, axis0 and axis2 are
                // stored.
                failed = true;
                (void)SetRootErrorFromMap(ZARCHIVEXML_WRITEOBJECT_ANYOBJECT, this);
                continue;
            }
            AssignReferenceNumber(*object);
            const std::string cellTag = cellName + std::to_string(i);
            // A cell carries no class attributes, so whoever reads the array must supply objects
            // of the right class.
            if (!FindReplacePos(cellTag, {})) m_document->AddChildElem(cellTag, {});
            if (InsideChild([&] { return object->WriteObject(*this); }) != 0) failed = true;
        }
        // The outcome travels in failed, not in this result, because one bad object must not end
        // the loop.
        return 0;
    });
    return failed ? AddCascadedError(ZARCHIVEXML_WRITEOBJECT_ZANYOBJECTARRAY, this) : 0;
}

// Writes an element with the children cell0, cell1 and so on, each through the scalar WriteObject.
// A cell advances the element number as well, so an array of three takes four numbers.
template <class T>
int ZArchiveXML::WriteArrayOf(const std::string& settingName, const T* values, int size)
{
    const std::string_view tag = TagOf(settingName, kArrayKeyword);
    // A null pointer is accepted together with size 0, which stores an element without cells.
    if (size > 0 && values == nullptr) return SetRootErrorFromMap(ZARCHIVEXML_WRITEARRAY, this);
    NextElementNumber();
    if (!FindReplacePos(tag, {})) m_document->AddChildElem(tag, {});
    MarkUnnamed(settingName);
    const int status = InsideCells(size, [&] {
        for (int i = 0; i < size; ++i) {
            // Stops at the first cell that fails; the cells written before it remain in the tree.
            if (int cell = WriteObject("cell" + std::to_string(i), values[i])) return cell;
        }
        return 0;
    });
    return status == 0 ? 0 : AddCascadedError(ZARCHIVEXML_WRITEARRAY, this);
}

// Stores each finished row as a text element, row0, row1 and so on. rowTexts must hold at least
// rowCount strings.
int ZArchiveXML::WriteMatrixRows(std::string settingName, int rowCount, const std::string* rowTexts)
{
    const std::string_view tag = TagOf(settingName, kMatrixKeyword);
    NextElementNumber();
    if (!FindReplacePos(tag, {})) m_document->AddChildElem(tag, {});
    MarkUnnamed(settingName);
    const int status = InsideCells(rowCount, [&] {
        for (int r = 0; r < rowCount; ++r) {
            if (int row = WriteObject("row" + std::to_string(r), rowTexts[r])) return row;
        }
        return 0;
    });
    return status == 0 ? 0 : AddCascadedError(ZARCHIVEXML_WRITEMATRIX, this);
}

// size is the number of elements, not of rows: with 2 columns, size 6 gives 3 rows, and size 5 is
// refused. Size 0 is valid and stores a matrix without rows.
template <class T>
int ZArchiveXML::WriteMatrixOf(const std::string& settingName, const T* values, int columns, int size)
{
    if (columns <= 0 || size < 0 || size % columns != 0 || (size > 0 && values == nullptr)) {
        return SetRootErrorFromMap(ZARCHIVEXML_WRITEMATRIX_INVALID_SIZE, this);
    }
    const int rows = size / columns;
    // The row texts are complete before the tree is touched, so a rejected size leaves the
    // document as it was.
    std::vector<std::string> rowTexts(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        std::string& row = rowTexts[static_cast<size_t>(r)];
        for (int c = 0; c < columns; ++c) {
            const std::string text = MatrixValueText(values[r * columns + c]);
            // Two int columns holding 1 and 2 make a row of 42 characters: 19 blanks and 1, a
            // semicolon and a blank, 19 blanks and 2.
            if (text.size() < kMatrixFieldWidth) row.append(kMatrixFieldWidth - text.size(), ' ');
            row += text;
            if (c + 1 < columns) row += "; ";
        }
    }
    if (WriteMatrixRows(settingName, rows, rowTexts.data()) != 0) {
        return AddCascadedError(ZARCHIVEXML_WRITEMATRIX, this);
    }
    return 0;
}

// Defines WriteArray and WriteMatrix for one element type, each handing over to its template. An
// added type also needs a scalar WriteObject overload for its cells. bool is not in the list
// below, so it has scalar forms only.
#define VORN_ARCHIVEXML_WRITE_FAMILIES(T)                                                      \
    int ZArchiveXML::WriteArray(std::string n, const T* values, int size)                      \
    {                                                                                          \
        return WriteArrayOf(n, values, size);                                                  \
    }                                                                                          \
    int ZArchiveXML::WriteMatrix(std::string n, const T* values, int columns, int size)        \
    {                                                                                          \
        return WriteMatrixOf(n, values, columns, size);                                        \
    }
VORN_ARCHIVEXML_WRITE_FAMILIES(unsigned long)
VORN_ARCHIVEXML_WRITE_FAMILIES(uint32_t)
VORN_ARCHIVEXML_WRITE_FAMILIES(uint16_t)
VORN_ARCHIVEXML_WRITE_FAMILIES(uint8_t)
VORN_ARCHIVEXML_WRITE_FAMILIES(std::string)
VORN_ARCHIVEXML_WRITE_FAMILIES(double)
VORN_ARCHIVEXML_WRITE_FAMILIES(float)
VORN_ARCHIVEXML_WRITE_FAMILIES(long)
VORN_ARCHIVEXML_WRITE_FAMILIES(int32_t)
VORN_ARCHIVEXML_WRITE_FAMILIES(int16_t)
VORN_ARCHIVEXML_WRITE_FAMILIES(int8_t)
#undef VORN_ARCHIVEXML_WRITE_FAMILIES

int ZArchiveXML::BeginContainerWrite(const std::string& settingName)
{
    // Leaves the cursor inside the container, where InsideChild would step out again. The caller
    // writes its entries next and then has to call EndContainer.
    const std::string_view tag = TagOf(settingName, kContainerKeyword);
    NextElementNumber();
    if (!FindReplacePos(tag, {})) m_document->AddChildElem(tag, {});
    MarkUnnamed(settingName);
    if (!m_document->IntoElem()) return 0;
    ++m_depth;
    return 0;
}

void ZArchiveXML::EndContainer()
{
    // The counterpart of both Begin methods, needed once for each container entered; without it
    // later searches would stay among the container's entries.
    m_document->OutOfElem();
    --m_depth;
}

// ---- Reading ----

template <class T>
void ZArchiveXML::ParseChildData(T& value)
{
    // The view may rest on scratch, so the text has to be used up before this function returns.
    std::string scratch;
    const std::string_view text = m_document->GetChildDataView(scratch);
    if constexpr (std::is_same_v<T, std::string>) {
        value.assign(text);
    } else {
        value = Scalar<T>::Parse(text);
    }
}

// Searches the present level from its first child, so named values can be read in any order. If
// nothing is found, *value keeps what it held, which lets a caller set a default beforehand.
template <class T>
int ZArchiveXML::ReadScalar(const std::string& settingName, T* value)
{
    const std::string_view tag = TagOf(settingName, Scalar<T>::kKeyword);
    m_document->ResetChildPos();
    if (!FindAccepted(settingName, tag)) return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_T_OBJECTNOTFOUND, this);
    // Tested after the search, so a missing value is reported as not found even when value is
    // null, and an unnamed element that was found counts as consumed.
    if (value == nullptr) return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_T_NOMEMORYALLOCATED, this);
    ParseChildData(*value);
    return 0;
}

// The pointer's type picks the keyword and the parser through Scalar, so an unnamed value must be
// read with the same type it was written with.
int ZArchiveXML::ReadObject(std::string n, unsigned long* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, uint32_t* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, uint16_t* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, uint8_t* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, std::string* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, bool* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, double* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, float* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, long* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, int32_t* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, int16_t* v) { return ReadScalar(n, v); }
int ZArchiveXML::ReadObject(std::string n, int8_t* v) { return ReadScalar(n, v); }

int ZArchiveXML::ReadObject(std::string settingName, FltMatrix* matrix)
{
    std::string text;
    // The matrix is stored as a text value, so an unnamed one lies under the TEXT keyword and
    // takes its turn among other unnamed strings.
    if (int status = ReadObject(settingName, &text)) return status;
    if (matrix == nullptr) return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_T_NOMEMORYALLOCATED, this);
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    // Parsed into a local matrix first, so a text that cannot be read leaves the caller's matrix
    // unchanged.
    FltMatrix read;
    if (!read.Read(stream)) return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_NOFLTMATRIX, this);
    // A frame is a 4 x 4 pose; a damaged text of another shape must not replace it.
    const bool isFrame = dynamic_cast<Frame*>(matrix) != nullptr;
    // A text that parses well as a 3 x 4 matrix is still refused for a frame, while a plain
    // FltMatrix accepts it.
    if (isFrame && (read.GetRows() != 4 || read.GetColumns() != 4))
        return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_NOFLTMATRIX, this);
    *matrix = read;
    return 0;
}

// Reads cell0 .. cell<count-1> of the entered array element into values. Cells that stand
// in order (as the archive writes them) are taken one after the other; otherwise each is
// searched from the first child, with the same result, as files edited by hand may need.
template <class T>
int ZArchiveXML::ReadCells(int count, T* values, int cellError)
{
    // The first pass only compares tags and parses nothing. With a count of 0 both passes do
    // nothing and the read succeeds.
    bool inOrder = true;
    m_document->ResetChildPos();
    for (int i = 0; i < count && inOrder; ++i) {
        inOrder = i == 0 ? m_document->FindChildElem() && m_document->GetChildTag() == "cell0"
                         : m_document->NextChildIs("cell" + std::to_string(i));
    }
    if (inOrder) {
        // The tags are known to be right by now, so each step takes the next child without
        // comparing its name again.
        m_document->ResetChildPos();
        for (int i = 0; i < count; ++i) {
            m_document->FindChildElem();
            ParseChildData(values[i]);
        }
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        // Reached when the children stand as cell1, cell0, for example. Each lookup starts again
        // at the first child, so the time grows with the square of the count.
        if (ReadObject("cell" + std::to_string(i), &values[i]) != 0) return AddCascadedError(cellError, this);
    }
    return 0;
}

// On success the caller's pointer takes over a new array and the one it held is freed. On failure
// both values and size stay as they were.
template <class T>
int ZArchiveXML::ReadArrayOf(const std::string& settingName, std::unique_ptr<T[]>& values, int& size)
{
    const std::string_view tag = TagOf(settingName, kArrayKeyword);
    StartSearch();
    if (!FindAccepted(settingName, tag)) return SetRootErrorFromMap(ZARCHIVEXML_READARRAY_OBJECTNOTFOUND, this);
    const int count = CountChildElements();
    // An element without cells changes neither argument: it is a success if the caller already
    // holds an array and an error if it holds none.
    if (count == 0) return values ? 0 : SetRootErrorFromMap(ZARCHIVEXML_READARRAY_NOMEMORY, this);
    // The count is that of elements present in the parsed document, so it is bounded by it.
    auto read = std::make_unique<T[]>(static_cast<size_t>(count));
    const int status = InsideChild([&] { return ReadCells(count, read.get(), ZARCHIVEXML_READARRAY); });
    if (status != 0) return status;
    values = std::move(read);
    size = count;
    return 0;
}

template <class T>
int ZArchiveXML::ReadFixedArrayOf(const std::string& settingName, T* values, int size)
{
    const std::string_view tag = TagOf(settingName, kArrayKeyword);
    StartSearch();
    if (!FindAccepted(settingName, tag)) {
        return SetRootErrorFromMap(ZARCHIVEXML_READFIXEDARRAY_OBJECTNOTFOUND, this);
    }
    // The stored count must match exactly; three cells do not fill the start of an array of four.
    if (CountChildElements() != size) return SetRootErrorFromMap(ZARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH, this);
    if (values == nullptr) return SetRootErrorFromMap(ZARCHIVEXML_READFIXEDARRAY_NOMEMORY, this);
    // Read into a copy: a failed read leaves the caller's values as they were, and the
    // archive steps out of the array again so later reads search the caller's level.
    std::vector<T> read(values, values + size);
    const int status = InsideChild([&] { return ReadCells(size, read.data(), ZARCHIVEXML_READFIXEDARRAY); });
    if (status != 0) return status;
    // Moves the elements over, which for strings hands on their buffers instead of copying the
    // text.
    std::move(read.begin(), read.end(), values);
    return 0;
}

template <class T>
int ZArchiveXML::ReadMatrixOf(const std::string& settingName, T* values, int columns, int size)
{
    if (columns <= 0 || size < 0 || size % columns != 0) {
        return SetRootErrorFromMap(ZARCHIVEXML_READMATRIX_INVALID_SIZE, this);
    }
    const std::string_view tag = TagOf(settingName, kMatrixKeyword);
    StartSearch();
    if (!FindAccepted(settingName, tag)) return SetRootErrorFromMap(ZARCHIVEXML_READMATRIX_OBJECTNOTFOUND, this);
    if (values == nullptr) return SetRootErrorFromMap(ZARCHIVEXML_READMATRIX_NOMEMORY, this);
    // Starts from the caller's values because ConvertMatrixCell leaves a numeric element alone
    // when its cell is empty or unreadable; such elements end up as they were before the call.
    std::vector<T> read(values, values + size);
    const int rows = size / columns;
    const int status = InsideChild([&] {
        std::string row;
        for (int r = 0; r < rows; ++r) {
            // A missing row fails the whole read, unlike a missing cell within a row.
            if (ReadObject("row" + std::to_string(r), &row) != 0) {
                return AddCascadedError(ZARCHIVEXML_READMATRIX, this);
            }
            // Numbers lose all blanks at once, padding and separator blank alike, so a row of 1
            // and 2 becomes "1;2". Strings may contain blanks of their own and have only the
            // leading ones removed per cell.
            if constexpr (!std::is_same_v<T, std::string>) std::erase(row, ' ');
            std::string_view rest = row;
            bool ended = false;
            for (int c = 0; c < columns; ++c) {
                // With the row "1;2" and three columns, the first pass takes "1" and cuts it off
                // with its separator, the second finds no separator, takes "2" and sets ended, and
                // the third gets an empty cell. Cells beyond the last column are ignored.
                const size_t separator = rest.find(';');
                const std::string_view cell = ended ? std::string_view() : rest.substr(0, separator);
                ConvertMatrixCell(cell, read[static_cast<size_t>(r * columns + c)]);
                if (separator == std::string_view::npos) {
                    ended = true;
                } else {
                    rest.remove_prefix(separator + 1);
                }
            }
        }
        return 0;
    });
    if (status != 0) return status;
    std::move(read.begin(), read.end(), values);
    return 0;
}

// Defines the three array reads for one element type. The type list has to match that of the write
// macro, or arrays of some type could be stored but not read.
#define VORN_ARCHIVEXML_READ_FAMILIES(T)                                                      \
    int ZArchiveXML::ReadMatrix(std::string n, T* values, int columns, int size)              \
    {                                                                                         \
        return ReadMatrixOf(n, values, columns, size);                                        \
    }                                                                                         \
    int ZArchiveXML::ReadFixedArray(std::string n, T* values, int size)                       \
    {                                                                                         \
        return ReadFixedArrayOf(n, values, size);                                             \
    }                                                                                         \
    int ZArchiveXML::ReadArray(std::string n, std::unique_ptr<T[]>& values, int& size)        \
    {                                                                                         \
        return ReadArrayOf(n, values, size);                                                  \
    }
VORN_ARCHIVEXML_READ_FAMILIES(unsigned long)
VORN_ARCHIVEXML_READ_FAMILIES(uint32_t)
VORN_ARCHIVEXML_READ_FAMILIES(uint16_t)
VORN_ARCHIVEXML_READ_FAMILIES(uint8_t)
VORN_ARCHIVEXML_READ_FAMILIES(std::string)
VORN_ARCHIVEXML_READ_FAMILIES(double)
VORN_ARCHIVEXML_READ_FAMILIES(float)
VORN_ARCHIVEXML_READ_FAMILIES(long)
VORN_ARCHIVEXML_READ_FAMILIES(int32_t)
VORN_ARCHIVEXML_READ_FAMILIES(int16_t)
VORN_ARCHIVEXML_READ_FAMILIES(int8_t)
#undef VORN_ARCHIVEXML_READ_FAMILIES

// Finds the object's element, checks its stored class id and reads the fields.
int ZArchiveXML::ReadIntoObject(const std::string& settingName, ZAnyObject* object)
{
    // Tested before the search, so a null object does not use up an unnamed element.
    if (object == nullptr) return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_NOMEMORYALLOCATED, this);
    const std::string_view tag = TagOf(settingName, kObjectKeyword);
    StartSearch();
    if (!FindAccepted(settingName, tag)) {
        return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND, this);
    }
    // The class must be the same one; an element stored for a derived class is refused even if the
    // object is of its base class.
    if (m_document->GetChildAttribNumber("classID") != static_cast<int16_t>(object->GetClassID())) {
        return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID, this);
    }
    // Reads straight into the caller's object, so fields read before a failure keep their new
    // values.
    const int status = InsideChild([&] { return object->ReadObject(*this); });
    return status == 0 ? 0 : AddCascadedError(ZARCHIVEXML_READOBJECT_ANYOBJECT, this);
}

int ZArchiveXML::ReadObject(std::string settingName, ZAnyObject& object) { return ReadIntoObject(settingName, &object); }

int ZArchiveXML::ReadObject(std::string settingName, std::unique_ptr<ZAnyObject>* object)
{
    if (object == nullptr) return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_NOMEMORYALLOCATED, this);
    return ReadObjectOfKind(std::move(settingName), *object, nullptr);
}

int ZArchiveXML::ReadObject(std::string settingName, std::unique_ptr<ZAnyObject>& object)
{
    return ReadObjectOfKind(std::move(settingName), object, nullptr);
}

int ZArchiveXML::ReadObjectOfKind(std::string settingName, std::unique_ptr<ZAnyObject>& object,
                                  ObjectKindTest acceptsCreated)
{
    // An object the caller already holds is read in place and never replaced, and acceptsCreated
    // is not asked. Only an empty pointer leads to a new object of the stored class; a null test
    // then means that whatever class could be created is accepted.
    if (object) return ReadIntoObject(settingName, object.get());
    const std::string_view tag = TagOf(settingName, kObjectKeyword);
    StartSearch();
    if (!FindAccepted(settingName, tag)) {
        return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND, this);
    }
    std::unique_ptr<ZAnyObject> created =
        ZAnyObject::CreateObject(static_cast<int>(m_document->GetChildAttribNumber("classID")));
    if (!created) return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_RUNTIMEINSTANTIATIONFAILED, this);
    // A file names the class to create; it must be one the caller can use before its fields
    // are read into it.
    if (acceptsCreated != nullptr && !acceptsCreated(*created)) {
        return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID, this);
    }
    // A created object whose fields fail to read is dropped and the caller's
    // pointer stays null: a failed read leaves the caller as it was, and no
    // half-read object passes for a read one.
    const int status = InsideChild([&] { return created->ReadObject(*this); });
    if (status != 0) return AddCascadedError(ZARCHIVEXML_READOBJECT_ANYOBJECT, this);
    object = std::move(created);
    return 0;
}

int ZArchiveXML::ReadPolymorfObject(std::unique_ptr<ZAnyObject>& object, int baseClassId)
{
    // Goes through the children of the present level in document order and reads the first one
    // whose class fits, whatever its tag. Children without a class id, of an unknown class or of
    // an unrelated one are passed over.
    StartSearch();
    while (m_document->FindChildElem()) {
        if (m_document->GetChildAttrib("classID").empty()) continue;
        const int classId = static_cast<int>(m_document->GetChildAttribNumber("classID"));
        ZAnyObject* target = object.get();
        std::unique_ptr<ZAnyObject> created;
        // A child of exactly the target's class is read in place. Otherwise a new object is made,
        // and its class must derive from baseClassId and, when the caller already has an object,
        // from that object's class as well.
        if (target == nullptr || classId != target->GetClassID()) {
            const ZClassInfo* info = ZAnyObject::FindClassInfo(classId);
            if (info == nullptr) continue;
            if (target != nullptr && !info->IsKindOf(target->GetClassID())) continue;
            if (!info->IsKindOf(baseClassId)) continue;
            created = info->CreateObject();
            if (!created) return SetRootErrorFromMap(ZARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT_INSTANCE, this);
            target = created.get();
        }
        const int status = InsideChild([&] { return target->ReadObject(*this); });
        // A fitting child whose fields fail ends the search; no later child is tried in its place.
        if (status != 0) return AddCascadedError(ZARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT, this);
        // Ownership changes only after a full read, so a failure never costs the caller the object
        // it had.
        if (created) object = std::move(created);
        return 0;
    }
    return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND, this);
}

int ZArchiveXML::ReadObject(std::string settingName, ZAnyObject** objects, int count)
{
    return ReadObjectCells(settingName, nullptr, objects, count, 0);
}

int ZArchiveXML::ReadObject(std::string settingName, ZAnyObject* first, int count, int objectSize)
{
    return ReadObjectCells(settingName, first, nullptr, count, objectSize);
}

int ZArchiveXML::ReadObjectCells(const std::string& settingName, ZAnyObject* first, ZAnyObject** objects,
                                 int count, int objectSize)
{
    const std::string_view tag = TagOf(settingName, kArrayKeyword);
    // Must build the same names as WriteObjectCells, or no cell would be found.
    const std::string cellName = settingName.empty() ? "cell" : settingName;
    StartSearch();
    if (!FindAccepted(settingName, tag)) {
        return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_OBJECTNOTFOUND, this);
    }
    if (objects == nullptr && first == nullptr) {
        return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY_NOMEMORY, this);
    }
    bool failed = false;
    InsideChild([&] {
        for (int i = 0; i < count; ++i) {
            ZAnyObject* object = objects != nullptr
                                     ? objects[i]
                                     : reinterpret_cast<ZAnyObject*>(reinterpret_cast<char*>(first) +
                                                                     static_cast<ptrdiff_t>(i) * objectSize);
            const std::string cellTag = cellName + std::to_string(i);
            // Cells stand in index order; a missing one is passed over.
            const archive_internal::XmlCursor::Position before = m_document->SavePos();
            // The search runs forward from the last cell found. If axis1 is missing between axis0
            // and axis2, looking for it runs to the end, so the position goes back to axis0 and
            // axis2 can still be found. A missing cell is no error, and its object keeps its
            // values.
            if (!m_document->FindChildElem(cellTag)) {
                m_document->RestorePos(before);
                continue;
            }
            CheckElementReference(cellTag, cellTag);
            // The search has already moved to this cell, so a null entry skips it and the next
            // index continues behind it.
            if (object == nullptr) continue;
            // One object that fails does not keep the remaining ones from being read; the failure
            // is reported after the loop.
            if (InsideChild([&] { return object->ReadObject(*this); }) != 0) failed = true;
        }
        return 0;
    });
    return failed ? AddCascadedError(ZARCHIVEXML_READOBJECT_ANYOBJECTARRAY, this) : 0;
}

int ZArchiveXML::BeginContainerRead(const std::string& settingName, int notFoundError)
{
    const std::string_view tag = TagOf(settingName, kContainerKeyword);
    StartSearch();
    // The error code comes from the caller. Nothing has been entered at this point, so
    // EndContainer must not follow a failed call.
    if (!FindAccepted(settingName, tag)) return SetRootErrorFromMap(notFoundError, this);
    // The container stays entered, with m_depth raised so that searches for its entries do not
    // start from the root. EndContainer undoes both.
    m_document->IntoElem();
    ++m_depth;
    return 0;
}

bool ZArchiveXML::FindContainerEntry(const std::string& tag)
{
    // Each lookup begins at the first entry, so entries may be asked for in any order. A hit
    // becomes the current child, which the two read methods below rely on.
    m_document->ResetChildPos();
    return m_document->FindChildElem(tag) && CheckElementReference(tag, tag);
}

int ZArchiveXML::ReadContainerEntry(ZAnyObject& object)
{
    // Works on the current child, so FindContainerEntry must have returned true just before.
    const int status = InsideChild([&] { return object.ReadObject(*this); });
    return status == 0 ? 0 : AddCascadedError(ZARCHIVEXML_READOBJECTCONTAINER, this);
}

int ZArchiveXML::ReadCreatedContainerEntry(std::unique_ptr<ZAnyObject>& object, ObjectKindTest accepts)
{
    std::unique_ptr<ZAnyObject> created =
        ZAnyObject::CreateObject(static_cast<int>(m_document->GetChildAttribNumber("classID")));
    // accepts must be set here, unlike the test in ReadObjectOfKind, which may be null. A class
    // that cannot be created and one the caller rejects give the same error.
    if (!created || !accepts(*created)) {
        (void)SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_RUNTIMEINSTANTIATIONFAILED, this);
        return AddCascadedError(ZARCHIVEXML_READOBJECTCONTAINER, this);
    }
    const int status = InsideChild([&] { return created->ReadObject(*this); });
    if (status != 0) return AddCascadedError(ZARCHIVEXML_READOBJECTCONTAINER, this);
    // Handed over only after the fields were read, so after a failure the caller's pointer still
    // holds what it held before.
    object = std::move(created);
    return 0;
}

// ---- Files and contents ----

int ZArchiveXML::Open(bool readOnly)
{
    m_readOnly = readOnly;
    m_depth = 0;
    m_elementNumber = 0;
    // Set ahead of the checks, so each early return leaves an archive whose Close refuses to
    // store. It stays cleared only once a document has been loaded.
    m_loadFailed = true;
    m_document->Clear();
    if (m_filePath.empty()) return SetRootErrorFromMap(ZARCHIVEXML_OPEN_NOFILENAME, this);
    if (RefuseZeroByte(m_filePath, this) != 0) return AddCascadedError(ZARCHIVEXML_OPEN, this);
    const std::string pathParameter = Quoted("filepath", m_filePath);
    // A FIFO, a device or a dangling link under the name is neither read nor replaced by a new file.
    if (IsNonRegularFile(m_filePath)) {
        (void)SetRootErrorFromMap(ZFILEHANDLER_NOTREGULARFILE, this, pathParameter);
        return AddCascadedError(ZARCHIVEXML_OPEN, this);
    }

    // Whether the file is there is asked of the file system, not by opening it: a file that
    // exists but cannot be read is not "missing" and must never be replaced by a new one.
    if (!RegularFileExists(m_filePath)) {
        if (readOnly) return SetRootErrorFromMap(ZARCHIVEXML_OPEN_NOFILEFORREADING, this, pathParameter);
        // For a missing file, a document with only the root is stored through Close, and the flag
        // must be down for that or Close would refuse. Control then goes on below and loads the
        // new file like one that was there before.
        WriteRootElement();
        m_loadFailed = false;
        if (Close() != 0) {
            m_loadFailed = true;
            m_document->Clear();
            return AddCascadedError(ZARCHIVEXML_OPEN_FILECREATIONFAILED, this);
        }
    }
    // Write permission is asked for before loading, so that a file that cannot be stored is
    // reported now and not at Close.
    if (!readOnly) {
        ZFileHandler files;
        if (files.CheckPermissions(m_filePath, kWriteAccess) != 0) {
            return AddCascadedError(ZARCHIVEXML_OPEN_NOWRITEPERMISSION, this);
        }
    }
    std::string bytes;
    // Settings archives are kilobytes; the cap keeps a huge file from growing a huge tree.
    if (ReadRegularFile(m_filePath, bytes, GetMaxLoadedFileBytes(LoadedFileKind::kSettings)) != 0) {
        // it raised why: not regular, too large, unreadable
        m_document->Clear();
        return AddCascadedError(ZARCHIVEXML_OPEN, this);
    }
    std::string parseError;
    if (LoadFile(std::move(bytes)) != 0) {
        // Copied out before Clear, because the error text belongs to the cursor being emptied.
        parseError = m_document->GetError();
        m_document->Clear();
        (void)SetRootErrorFromMap(ZARCHIVEXML_XMLPARSER, this, pathParameter + Quoted("xmlError", parseError));
        return AddCascadedError(ZARCHIVEXML_OPEN, this);
    }
    m_loadFailed = false;
    m_document->ResetPos();
    return 0;
}

// Deciphers the file's bytes when the flag is set, and parses them; non-zero on any
// failure, with the reason in the cursor's error text.
int ZArchiveXML::LoadFile(std::string bytes)
{
    if (Encipher()) {
        // Cuts the text at its first zero byte: with one at index 5, twelve bytes become five.
        // Without one, find gives npos, the largest size_t, and min keeps the full length.
        bytes.resize(std::min(bytes.size(), bytes.find('\0')));
        if (bytes.empty() || !DecipherContents(bytes)) {
            m_document->Parse("");  // records "no document element" as the reason
            return 1;
        }
    }
    return m_document->Parse(bytes) ? 0 : 1;
}

int ZArchiveXML::OpenNew()
{
    // Starts an empty document in memory without looking at the disk. A file already under that
    // path stays as it is until Close replaces it.
    m_readOnly = false;
    m_depth = 0;
    m_elementNumber = 0;
    if (m_filePath.empty()) {
        // Left set on both error paths, so that a Close after a failed OpenNew stores nothing.
        m_loadFailed = true;
        m_document->Clear();
        return SetRootErrorFromMap(ZARCHIVEXML_OPEN_NOFILENAME, this);
    }
    if (RefuseZeroByte(m_filePath, this) != 0) {
        m_loadFailed = true;
        m_document->Clear();
        return AddCascadedError(ZARCHIVEXML_OPEN, this);
    }
    m_loadFailed = false;
    WriteRootElement();
    return 0;
}

int ZArchiveXML::Close()
{
    // An archive without a path or opened for reading has nothing to store, and closing it counts
    // as success.
    if (m_filePath.empty() || m_readOnly) return 0;
    // The numbering starts over, but the document stays in memory, so values can still be read or
    // written and Close called again.
    m_elementNumber = 0;
    // After a failed load the document is empty; storing it would destroy the file.
    const int stored = m_loadFailed ? SetRootErrorFromMap(ZARCHIVEXML_CLOSE_SAVE_FAILED, this) : StoreFile();
    return stored == 0 ? 0 : AddCascadedError(ZARCHIVEXML_CLOSE, this);
}

int ZArchiveXML::StoreFile()
{
    // A copy of the document's text, so enciphering it in place does not touch the tree. The size
    // test comes after that step because the limit applies to the bytes that reach the disk.
    std::string text = m_document->Text();
    if (Encipher() && !EncipherContents(text)) return SetRootErrorFromMap(ZARCHIVEXML_CLOSE_SAVE_FAILED, this);
    // A file past the cap that Open reads with would be refused at the next start, which then
    // falls back to defaults: refuse it here, while the good file is still there.
    const uint64_t maxBytes = GetMaxLoadedFileBytes(LoadedFileKind::kSettings);
    if (text.size() > maxBytes) {
        return SetRootErrorFromMap(ZARCHIVEXML_CLOSE_TOOLARGE, this,
                                   ErrorParameter("$bytes", std::to_string(text.size())) + "," +
                                       ErrorParameter("$maxBytes", std::to_string(maxBytes)));
    }
    // The file is first touched here, so each refusal above leaves the stored one as it was.
    if (WriteFileAtomically(m_filePath, text) != 0) return SetRootErrorFromMap(ZARCHIVEXML_CLOSE_SAVE_FAILED, this);
    return 0;
}

// Replaces the document with the given text, which is parsed as plain XML even when the archive
// enciphers its files. An empty text gives a document with only the root.
int ZArchiveXML::SetContents(const std::string& text, bool readOnly)
{
    if (text.empty()) {
        WriteRootElement();
    } else if (!m_document->Parse(text)) {
        m_loadFailed = true;  // the document is gone; a Close now must not store it
        return SetRootErrorFromMap(ZARCHIVEXML_SETCONTENTS_MALFORMEDXML, this);
    }
    // The new text now counts as a loaded document: unless readOnly is set, the next Close stores
    // it under the archive's path, even if an earlier Open had failed.
    m_loadFailed = false;
    m_depth = 0;
    m_elementNumber = 0;
    m_readOnly = readOnly;
    return 0;
}

// Gives the whole document as plain text, not enciphered and regardless of the element entered at
// the moment.
std::string ZArchiveXML::GetContents() { return m_document->Text(); }
