#include "viewer_control/VRMLTokenizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace VRML {
namespace {

bool IsSeparator(char c)
{
    switch (c) {
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
    case ',': case ';': case '[': case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters that end a word: the separators and "#".
constexpr std::string_view kWordEnds{" \t\n\v\f\r,;[]{}#"};

// The unsigned part of a number word after its optional sign, or empty when
// the word does not start with one (as scanf's %f and %d see it: decimal only,
// no "inf", "nan" or hexadecimal).
std::string_view AfterSign(std::string_view word, bool& negative)
{
    negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    return word;
}

// The longest leading decimal floating-point number of the word.
bool ConvertFloat(std::string_view word, float& value)
{
    bool negative = false;
    const std::string_view digits = AfterSign(word, negative);
    const bool startsNumber = !digits.empty() && (IsDigit(digits[0]) ||
                                                  (digits[0] == '.' && digits.size() > 1 && IsDigit(digits[1])));
    if (!startsNumber) return false;
    double parsed = 0.0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed,
                                        std::chars_format::general);
    // A value beyond the float range is refused rather than made infinite.
    if (result.ec != std::errc() || std::fabs(parsed) > std::numeric_limits<float>::max()) return false;
    value = static_cast<float>(negative ? -parsed : parsed);
    return true;
}

bool ConvertInt32(std::string_view word, int32_t& value)
{
    bool negative = false;
    const std::string_view digits = AfterSign(word, negative);
    if (digits.empty() || !IsDigit(digits[0])) return false;
    int64_t parsed = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (result.ec != std::errc()) return false;
    if (negative) parsed = -parsed;
    if (parsed < std::numeric_limits<int32_t>::min() || parsed > std::numeric_limits<int32_t>::max()) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

// Reads count number words; all are read while there are words. ok is false
// when one did not convert; the result is false when a word was missing.
bool ReadFloats(Cursor& cursor, float* values, int count, bool& ok)
{
    ok = true;
    for (int i = 0; i < count; ++i) {
        if (cursor.IsLost()) return false;
        std::string_view word;
        if (!ReadWord(cursor, kNumberWordLimit, word)) return false;
        if (!ConvertFloat(word, values[i])) ok = false;
    }
    return true;
}

float ColourComponent(float value) { return (value >= 0.0f && value <= 1.0f) ? value : 0.5f; }

bool ReadColour(Cursor& cursor, Float3& colour)
{
    bool ok = false;
    if (!ReadFloats(cursor, colour.data(), 3, ok) || !ok) {
        cursor.Lose();
        return false;
    }
    for (float& component : colour) component = ColourComponent(component);
    return true;
}

}  // namespace

size_t SkipBlanks(std::string_view text, size_t pos)
{
    if (pos == kLost) return kLost;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '#') {
            const size_t lineEnd = text.find('\n', pos);
            if (lineEnd == std::string_view::npos) return kLost;
            pos = lineEnd + 1;
        } else if (IsSeparator(c) && c != '[' && c != ']' && c != '{' && c != '}') {
            ++pos;
        } else {
            return pos;
        }
    }
    return kLost;
}

size_t SkipSeparators(std::string_view text, size_t pos, bool passQuotes)
{
    if (pos == kLost) return kLost;
    while (pos < text.size()) {
        const char c = text[pos];
        if (IsSeparator(c)) {
            ++pos;
        } else if (c == '#') {
            const size_t lineEnd = text.find('\n', pos);
            if (lineEnd == std::string_view::npos) return kLost;
            pos = lineEnd + 1;
        } else if (passQuotes && c == '"') {
            const size_t close = text.find('"', pos + 1);
            if (close == std::string_view::npos) return kLost;
            pos = close + 1;
        } else {
            return pos;
        }
    }
    return kLost;
}

bool ReadWord(Cursor& cursor, size_t limit, std::string_view& word)
{
    const size_t start = SkipSeparators(cursor.text, cursor.pos);
    if (start == kLost) {
        cursor.Lose();
        return false;
    }
    size_t end = start;
    while (end < cursor.text.size() && !IsSeparator(cursor.text[end]) && cursor.text[end] != '#') ++end;
    word = cursor.text.substr(start, std::min(end - start, limit));
    cursor.pos = end < cursor.text.size() ? end : kLost;
    return true;
}

size_t Cursor::Next(char c, size_t from) const
{
    if (from == kLost) return kLost;
    Found& found = m_found[c == '{' ? 0 : c == '}' ? 1 : c == '[' ? 2 : 3];
    // Nothing of c lies between the last start and its answer.
    if (found.from != kLost && from >= found.from && (found.at == kLost || from <= found.at)) return found.at;
    const size_t at = text.find(c, from);
    found = Found{from, at == std::string_view::npos ? kLost : at};
    return found.at;
}

namespace {
size_t MatchBlock(std::string_view text, size_t open, size_t close, char opener, char closer)
{
    if (close == kLost) return kLost;
    if (open == kLost || close < open) return close + 1;
    // The next opener and the next closer are looked for apart, each again
    // only once it is passed: a list of megabytes is crossed at the speed of
    // a byte search, not one comparison after another.
    const auto next = [text](char c, size_t from) {
        const size_t at = text.find(c, from);
        return at == std::string_view::npos ? kLost : at;
    };
    size_t depth = 1;
    size_t nextOpen = next(opener, open + 1);
    size_t nextClose = next(closer, open + 1);
    while (nextClose != kLost) {
        if (nextOpen < nextClose) {
            ++depth;
            nextOpen = next(opener, nextOpen + 1);
        } else {
            if (--depth == 0) return nextClose + 1;
            nextClose = next(closer, nextClose + 1);
        }
    }
    return kLost;
}
}  // namespace

size_t FindBlockEnd(std::string_view text, size_t pos, char opener, char closer)
{
    if (pos == kLost) return kLost;
    const size_t open = text.find(opener, pos);
    const size_t close = text.find(closer, pos);
    return MatchBlock(text, open == std::string_view::npos ? kLost : open,
                      close == std::string_view::npos ? kLost : close, opener, closer);
}

size_t FindBlockEnd(const Cursor& cursor, size_t pos, char opener, char closer)
{
    if (pos == kLost) return kLost;
    const size_t open = cursor.Next(opener, pos);
    const size_t close = cursor.Next(closer, pos);
    Cursor::Matched& matched = cursor.m_matched;
    if (matched.opener != opener || matched.closer != closer || matched.open != open || matched.close != close) {
        matched = Cursor::Matched{opener, closer, open, close, MatchBlock(cursor.text, open, close, opener, closer)};
    }
    return matched.end;
}

bool ReadFloat(Cursor& cursor, float& value)
{
    std::string_view word;
    if (cursor.IsLost() || !ReadWord(cursor, kNumberWordLimit, word)) return false;
    return ConvertFloat(word, value);
}

bool ReadInt32(Cursor& cursor, int32_t& value)
{
    std::string_view word;
    if (cursor.IsLost() || !ReadWord(cursor, kNumberWordLimit, word)) return false;
    return ConvertInt32(word, value);
}

std::unique_ptr<SFBool> ReadSFBool(Cursor& cursor, std::optional<bool> defaultValue)
{
    const size_t before = cursor.pos;
    std::string_view word;
    if (cursor.IsLost() || !ReadWord(cursor, kBoolWordLimit, word)) return nullptr;
    if (word == "TRUE") return std::make_unique<SFBool>(true);
    if (word == "FALSE") return std::make_unique<SFBool>(false);
    if (!defaultValue) {
        cursor.Lose();
        return nullptr;
    }
    // The word is left for the next field name: files that leave a boolean
    // out are read on.
    cursor.pos = before;
    return std::make_unique<SFBool>(*defaultValue);
}

namespace {
template <class TField, class T, class Convert>
std::unique_ptr<TField> ReadSingleNumber(Cursor& cursor, std::optional<T> defaultValue, Convert convert)
{
    std::string_view word;
    if (cursor.IsLost() || !ReadWord(cursor, kNumberWordLimit, word)) {
        cursor.Lose();
        return defaultValue ? std::make_unique<TField>(*defaultValue) : nullptr;
    }
    T value{};
    if (convert(word, value)) return std::make_unique<TField>(value);
    if (defaultValue) return std::make_unique<TField>(*defaultValue);
    cursor.Lose();
    return nullptr;
}
}  // namespace

std::unique_ptr<SFFloat> ReadSFFloat(Cursor& cursor, std::optional<float> defaultValue)
{
    return ReadSingleNumber<SFFloat>(cursor, defaultValue, ConvertFloat);
}

std::unique_ptr<SFInt32> ReadSFInt32(Cursor& cursor, std::optional<int32_t> defaultValue)
{
    return ReadSingleNumber<SFInt32>(cursor, defaultValue, ConvertInt32);
}

std::unique_ptr<SFVec3f> ReadSFVec3f(Cursor& cursor)
{
    Float3 values{};
    bool ok = false;
    if (!ReadFloats(cursor, values.data(), 3, ok)) {
        cursor.Lose();
        return nullptr;
    }
    return ok ? std::make_unique<SFVec3f>(values) : nullptr;
}

std::unique_ptr<SFRotation> ReadSFRotation(Cursor& cursor)
{
    std::array<float, 4> values{};
    bool ok = false;
    if (!ReadFloats(cursor, values.data(), 4, ok)) {
        cursor.Lose();
        return nullptr;
    }
    return ok ? std::make_unique<SFRotation>(values) : nullptr;
}

std::unique_ptr<SFColor> ReadSFColor(Cursor& cursor)
{
    Float3 colour{};
    if (!ReadColour(cursor, colour)) return nullptr;
    return std::make_unique<SFColor>(colour);
}

namespace {
// Where a list value starts from the cursor: the position of its "[" when
// the value is written in brackets; kLost otherwise.
size_t ListOpen(const Cursor& cursor)
{
    const size_t at = SkipBlanks(cursor.text, cursor.pos);
    return at != kLost && cursor.text[at] == '[' ? at : kLost;
}

// ReadList's walk, with the element's reader called directly: a list of
// millions of numbers reads them without a call through std::function each.
// startsElement(word) tells whether a value written without brackets starts
// with the word.
template <class ReadElement, class StartsElement>
bool ReadListWith(Cursor& cursor, ReadElement&& readElement, StartsElement&& startsElement)
{
    if (cursor.IsLost()) return false;
    const size_t at = SkipBlanks(cursor.text, cursor.pos);
    if (at == kLost) {
        cursor.Lose();
        return false;
    }
    if (cursor.text[at] == '}' || cursor.text[at] == ']') {
        // A field with no value before the end of its body: an empty list.
        cursor.pos = at;
        return true;
    }
    if (cursor.text[at] != '[') {
        // One value without brackets is a list of one. A word that cannot
        // start it is no value: the list is empty and the word is read next.
        const size_t first = SkipSeparators(cursor.text, at);
        if (first == kLost) {
            cursor.Lose();
            return false;
        }
        const size_t wordEnd = std::min(cursor.text.find_first_of(kWordEnds, first), cursor.text.size());
        cursor.pos = first;
        if (!startsElement(cursor.text.substr(first, wordEnd - first))) return true;
        if (!readElement(cursor)) {
            cursor.Lose();
            return false;
        }
        return true;
    }
    // Matched from its own "[": a bracket inside a comment before it is not
    // the list's.
    const size_t open = at;
    const size_t end = FindBlockEnd(cursor, open, '[', ']');
    if (end == kLost) {
        cursor.Lose();
        return false;
    }
    const size_t first = SkipSeparators(cursor.text, open + 1, true);
    if (first == kLost || first >= end) {
        cursor.pos = end;
        return true;
    }
    cursor.pos = open + 1;
    for (;;) {
        if (!readElement(cursor)) {
            cursor.Lose();
            return false;
        }
        const size_t next = SkipSeparators(cursor.text, cursor.pos);
        if (next == kLost || next >= end) break;
    }
    cursor.pos = end;
    return true;
}

bool StartsNumber(std::string_view word)
{
    float value = 0.0f;
    return ConvertFloat(word, value);
}
}  // namespace

bool ReadList(Cursor& cursor, const std::function<bool(Cursor&)>& readElement)
{
    return ReadListWith(cursor, readElement, [](std::string_view) { return true; });
}

namespace {
// The words between the list's "[" and its matching "]", which bound the
// list's elements (a last element may read on past the "]"); 0 for a value
// without brackets. Counted from the text's bytes, never from a number in it.
size_t CountListWords(const Cursor& cursor)
{
    if (cursor.IsLost()) return 0;
    const size_t open = ListOpen(cursor);
    const size_t end = open == kLost ? kLost : FindBlockEnd(cursor, open, '[', ']');
    if (end == kLost || end <= open) return 0;
    size_t words = 0;
    bool inWord = false;
    for (size_t i = open + 1; i < end; ++i) {
        const bool separator = IsSeparator(cursor.text[i]);
        words += !separator && !inWord ? 1 : 0;
        inWord = !separator;
    }
    return words;
}

// A list whose elements readElement(cursor, element) reads one at a time,
// each of wordsPerElement words. The list is given its room at once: growing
// it element by element copied it again and again.
template <class TList, class ReadElement>
std::unique_ptr<TList> ReadElements(Cursor& cursor, ReadElement readElement, size_t wordsPerElement)
{
    auto list = std::make_unique<TList>();
    list->values.reserve((CountListWords(cursor) + wordsPerElement - 1) / wordsPerElement);
    const bool read = ReadListWith(
        cursor,
        [&list, &readElement](Cursor& at) {
            typename decltype(list->values)::value_type element{};
            if (!readElement(at, element)) return false;
            list->values.push_back(element);
            return true;
        },
        StartsNumber);
    return read ? std::move(list) : nullptr;
}

bool ReadVector(Cursor& cursor, Float3& vector)
{
    bool ok = false;
    return ReadFloats(cursor, vector.data(), 3, ok) && ok;
}
}  // namespace

std::unique_ptr<MFInt32> ReadMFInt32(Cursor& cursor) { return ReadElements<MFInt32>(cursor, ReadInt32, 1); }

std::unique_ptr<MFColor> ReadMFColor(Cursor& cursor) { return ReadElements<MFColor>(cursor, ReadColour, 3); }

std::unique_ptr<MFVec3f> ReadMFVec3f(Cursor& cursor) { return ReadElements<MFVec3f>(cursor, ReadVector, 3); }

}  // namespace VRML
