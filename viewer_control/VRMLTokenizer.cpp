#include "viewer_control/VRMLTokenizer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace VRML {
namespace {

// The pages of a list's room are made at once from this size on.
constexpr size_t kPreparedRoomBytes = size_t{64} << 10;
constexpr uintptr_t kPageBytes = 4096;

// The class of each byte of a scene text, looked up once a byte: a word's
// byte (0), a separator (white space, ",", ";", braces and brackets), the "#"
// that starts a comment, or the '"' of a quoted stretch (a word's byte where
// words are read).
constexpr uint8_t kSeparatorByte = 1;
constexpr uint8_t kCommentByte = 2;
constexpr uint8_t kQuoteByte = 4;

constexpr std::array<uint8_t, 256> MakeByteClasses()
{
    std::array<uint8_t, 256> classes{};
    for (const char c : std::string_view(" \t\n\v\f\r,;[]{}")) classes[static_cast<unsigned char>(c)] = kSeparatorByte;
    classes[static_cast<unsigned char>('#')] = kCommentByte;
    classes[static_cast<unsigned char>('"')] = kQuoteByte;
    return classes;
}

constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

uint8_t ClassOf(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }

bool IsSeparator(char c) { return ClassOf(c) == kSeparatorByte; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the word that starts at start: the first separator or "#", or
// the end of the text.
[[gnu::always_inline]] inline size_t WordEnd(std::string_view text, size_t start)
{
    size_t end = start;
    while (end < text.size() && (ClassOf(text[end]) & (kSeparatorByte | kCommentByte)) == 0) ++end;
    return end;
}

// SkipSeparators without quotes: the separators are passed here, a comment
// by SkipSeparators.
[[gnu::always_inline]] inline size_t NextWordStart(std::string_view text, size_t pos)
{
    if (pos == kLost) return kLost;
    while (pos < text.size() && ClassOf(text[pos]) == kSeparatorByte) ++pos;
    if (pos >= text.size()) return kLost;
    return ClassOf(text[pos]) == kCommentByte ? SkipSeparators(text, pos) : pos;
}

// The longest leading decimal number of the text from at (before end), as
// scanf's %f and %d see it: an optional sign, then decimal digits only (no
// "inf", "nan" or hexadecimal; a float may start with ".5"). true with the
// value when there is one; stop is where its characters end (at when there is
// none). The characters that end a word are never part of a number, so the
// number of a word is the same read from the word or from the whole text.
bool ParseFloat(const char* at, const char* end, float& value, const char*& stop)
{
    stop = at;
    const char* digits = at;
    const bool negative = digits < end && *digits == '-';
    if (digits < end && (*digits == '+' || *digits == '-')) ++digits;
    const bool startsNumber =
        digits < end && (IsDigit(*digits) || (*digits == '.' && digits + 1 < end && IsDigit(digits[1])));
    if (!startsNumber) return false;
    // Most numbers of a scene are plain decimals of a few digits ("0.560000"):
    // below 10^15 and without exponent, digits over a power of ten are both
    // exact doubles, and their quotient is the correctly rounded value that
    // from_chars gives too. Every other number is read by from_chars.
    static constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int kPlainDigits = 15;
    uint64_t mantissa = 0;
    int digitCount = 0;
    int fractionDigits = 0;
    const auto digitsFrom = [&](const char* from) {
        const char* to = from;
        for (; to < end && IsDigit(*to); ++to) mantissa = mantissa * 10 + static_cast<uint64_t>(*to - '0');
        digitCount += static_cast<int>(to - from);
        return to;
    };
    const char* scan = digitsFrom(digits);
    if (scan < end && *scan == '.') {
        const char* const fraction = scan + 1;
        scan = digitsFrom(fraction);
        fractionDigits = static_cast<int>(scan - fraction);
    }
    double parsed = 0.0;
    if (digitCount <= kPlainDigits && (scan == end || (*scan != 'e' && *scan != 'E'))) {
        parsed = static_cast<double>(mantissa) / kPowersOfTen[fractionDigits];
        stop = scan;
    } else {
        const auto result = std::from_chars(digits, end, parsed, std::chars_format::general);
        stop = result.ptr;
        if (result.ec != std::errc()) return false;
    }
    // A value that rounds beyond the float range is refused rather than made
    // infinite; exporters print the largest float itself as 3.4028235e38,
    // a little above it before rounding.
    const float rounded = static_cast<float>(negative ? -parsed : parsed);
    if (std::isinf(rounded)) return false;
    value = rounded;
    return true;
}

[[gnu::always_inline]] inline bool ParseInt32(const char* at, const char* end, int32_t& value, const char*& stop)
{
    stop = at;
    const char* digit = at;
    const bool negative = digit < end && *digit == '-';
    if (digit < end && (*digit == '+' || *digit == '-')) ++digit;
    if (digit >= end || !IsDigit(*digit)) return false;
    // All digits are read; once the magnitude passes 2^31 no int32 holds it.
    constexpr uint64_t kBeyond = uint64_t{1} << 31;
    uint64_t magnitude = 0;
    for (; digit < end && IsDigit(*digit); ++digit) {
        if (magnitude <= kBeyond) magnitude = magnitude * 10 + static_cast<uint64_t>(*digit - '0');
    }
    stop = digit;
    if (magnitude > (negative ? kBeyond : kBeyond - 1)) return false;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return true;
}

bool ConvertFloat(std::string_view word, float& value)
{
    const char* stop = nullptr;
    return ParseFloat(word.data(), word.data() + word.size(), value, stop);
}

bool ConvertInt32(std::string_view word, int32_t& value)
{
    const char* stop = nullptr;
    return ParseInt32(word.data(), word.data() + word.size(), value, stop);
}

// Reads the next word as a number with parse (ParseFloat, ParseInt32), the
// digits straight from the text: false with the cursor lost when no word is
// left; otherwise true, with converted telling whether the word starts with
// a number. The cursor moves after the word, as ReadWord moves it.
template <class T, class Parse>
[[gnu::always_inline]] inline bool ReadNumberWord(Cursor& cursor, T& value, bool& converted, Parse parse)
{
    const std::string_view text = cursor.text;
    const size_t start = NextWordStart(text, cursor.pos);
    if (start == kLost) {
        cursor.Lose();
        return false;
    }
    const char* stop = nullptr;
    converted = parse(text.data() + start, text.data() + text.size(), value, stop);
    const size_t end = WordEnd(text, static_cast<size_t>(stop - text.data()));
    cursor.pos = end < text.size() ? end : kLost;
    return true;
}

// Reads count number words; all are read while there are words. ok is false
// when one did not convert; the result is false when a word was missing.
bool ReadFloats(Cursor& cursor, float* values, int count, bool& ok)
{
    ok = true;
    for (int i = 0; i < count; ++i) {
        bool converted = false;
        if (!ReadNumberWord(cursor, values[i], converted, ParseFloat)) return false;
        ok = ok && converted;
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

size_t QuotedEnd(std::string_view text, size_t quote)
{
    for (size_t at = text.find('"', quote + 1); at != std::string_view::npos; at = text.find('"', at + 1)) {
        // The backslashes right before a quote, within the string: an odd
        // count escapes it. Each run is counted for one quote only.
        size_t backslashes = 0;
        while (at - backslashes > quote + 1 && text[at - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return at + 1;
    }
    return kLost;
}

size_t SkipSeparators(std::string_view text, size_t pos, bool passQuotes)
{
    if (pos == kLost) return kLost;
    while (pos < text.size()) {
        const uint8_t byteClass = ClassOf(text[pos]);
        if (byteClass == kSeparatorByte) {
            ++pos;
        } else if (byteClass == kCommentByte) {
            const size_t lineEnd = text.find('\n', pos);
            if (lineEnd == std::string_view::npos) return kLost;
            pos = lineEnd + 1;
        } else if (passQuotes && byteClass == kQuoteByte) {
            pos = QuotedEnd(text, pos);
            if (pos == kLost) return kLost;
        } else {
            return pos;
        }
    }
    return kLost;
}

bool ReadWord(Cursor& cursor, size_t limit, std::string_view& word)
{
    const size_t start = NextWordStart(cursor.text, cursor.pos);
    if (start == kLost) {
        cursor.Lose();
        return false;
    }
    const size_t end = WordEnd(cursor.text, start);
    word = cursor.text.substr(start, std::min(end - start, limit));
    cursor.pos = end < cursor.text.size() ? end : kLost;
    return true;
}

namespace {
bool IsBlockByte(char c) { return c == '{' || c == '}' || c == '[' || c == ']'; }

// The text with every brace and bracket inside a comment or a quoted string
// from `from` on made a blank; empty when no comment or string holds one.
// Comments and strings are told apart in one pass from `from`, as the words
// are read: a "#" inside a string starts no comment, a quote inside a comment
// no string.
std::string BlankedStructure(std::string_view text, size_t from)
{
    std::string blanked;
    const auto blank = [text, &blanked](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (!IsBlockByte(text[i])) continue;
            if (blanked.empty()) blanked.assign(text);
            blanked[i] = ' ';
        }
    };
    constexpr size_t kNone = std::string_view::npos;
    size_t hash = text.find('#', from);
    size_t quote = text.find('"', from);
    while (hash != kNone || quote != kNone) {
        const size_t start = std::min(hash, quote);
        size_t end = kLost;
        if (start == hash) {
            const size_t lineEnd = text.find('\n', start);
            end = lineEnd == kNone ? kLost : lineEnd + 1;
        } else {
            end = QuotedEnd(text, start);
        }
        if (end == kLost) end = text.size();   // runs to the end of the text
        blank(start, end);
        if (hash != kNone && hash < end) hash = text.find('#', end);
        if (quote != kNone && quote < end) quote = text.find('"', end);
    }
    return blanked;
}
}  // namespace

std::string_view Cursor::Structure() const
{
    if (!m_structureKnown) {
        m_structure = BlankedStructure(text, structureFrom);
        m_structureKnown = true;
    }
    return m_structure.empty() ? text : std::string_view(m_structure);
}

size_t Cursor::Next(char c, size_t from) const
{
    if (from == kLost) return kLost;
    Found& found = m_found[c == '{' ? 0 : c == '}' ? 1 : c == '[' ? 2 : 3];
    // Nothing of c lies between the last start and its answer.
    if (found.from != kLost && from >= found.from && (found.at == kLost || from <= found.at)) return found.at;
    const size_t at = Structure().find(c, from);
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
    Cursor cursor(text);
    cursor.structureFrom = pos;
    return FindBlockEnd(cursor, pos, opener, closer);
}

size_t FindBlockEnd(const Cursor& cursor, size_t pos, char opener, char closer)
{
    if (pos == kLost) return kLost;
    const size_t open = cursor.Next(opener, pos);
    const size_t close = cursor.Next(closer, pos);
    Cursor::Matched& matched = cursor.m_matched;
    if (matched.opener != opener || matched.closer != closer || matched.open != open || matched.close != close) {
        matched =
            Cursor::Matched{opener, closer, open, close, MatchBlock(cursor.Structure(), open, close, opener, closer)};
    }
    return matched.end;
}

bool ReadFloat(Cursor& cursor, float& value)
{
    bool converted = false;
    return ReadNumberWord(cursor, value, converted, ParseFloat) && converted;
}

bool ReadInt32(Cursor& cursor, int32_t& value)
{
    bool converted = false;
    return ReadNumberWord(cursor, value, converted, ParseInt32) && converted;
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
        const size_t wordEnd = WordEnd(cursor.text, first);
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
        const size_t next = NextWordStart(cursor.text, cursor.pos);
        if (next == kLost || next >= end) break;
        cursor.pos = next;   // the next element's first word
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
#if defined(__SSE2__)
// The set bits of a 16-bit value, without the library call that a processor
// without its own instruction for it makes of std::popcount.
size_t BitCount16(unsigned bits)
{
    bits = bits - ((bits >> 1) & 0x5555u);
    bits = (bits & 0x3333u) + ((bits >> 2) & 0x3333u);
    bits = (bits + (bits >> 4)) & 0x0F0Fu;
    return (bits + (bits >> 8)) & 0x1Fu;
}

// Bit i set where byte i of the sixteen at bytes is a separator.
unsigned SeparatorBits(const char* bytes)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    // Tab to carriage return (9 to 13); bytes from 128 on compare as negative.
    __m128i separators =
        _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(8)), _mm_cmplt_epi8(block, _mm_set1_epi8(14)));
    for (const char c : {' ', ',', ';', '[', ']', '{', '}'}) {
        separators = _mm_or_si128(separators, _mm_cmpeq_epi8(block, _mm_set1_epi8(c)));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(separators));
}
#endif

// The words of the text: the runs of bytes that are no separators. Sixteen
// bytes at a time where the processor offers it: a list of megabytes is
// counted before it is read.
size_t CountWords(std::string_view text)
{
    size_t words = 0;
    size_t i = 0;
    bool afterSeparator = true;   // the text starts a word with its first byte
#if defined(__SSE2__)
    for (; i + 16 <= text.size(); i += 16) {
        const unsigned separators = SeparatorBits(text.data() + i);
        // A word starts at a byte that is no separator and follows one.
        const unsigned follows = ((separators << 1) | (afterSeparator ? 1u : 0u)) & 0xFFFFu;
        words += BitCount16(~separators & follows & 0xFFFFu);
        afterSeparator = (separators & 0x8000u) != 0;
    }
#endif
    for (; i < text.size(); ++i) {
        const bool separator = IsSeparator(text[i]);
        words += !separator && afterSeparator ? 1 : 0;
        afterSeparator = separator;
    }
    return words;
}

// The words between the list's "[" and its matching "]", which bound the
// list's elements (a last element may read on past the "]"); 0 for a value
// without brackets. Counted from the text's bytes, never from a number in it.
size_t CountListWords(const Cursor& cursor)
{
    if (cursor.IsLost()) return 0;
    const size_t open = ListOpen(cursor);
    const size_t end = open == kLost ? kLost : FindBlockEnd(cursor, open, '[', ']');
    if (end == kLost || end <= open) return 0;
    return CountWords(cursor.text.substr(open + 1, end - open - 1));
}

// Makes the pages of a large list's room at once, before its elements are
// written: one call for all of them costs far less than a page fault for
// each 4 KiB, where a scene of tens of megabytes would spend most of its
// reading. The room is written whole right after; a hint only.
void PrepareRoom(void* room, size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    if (bytes < kPreparedRoomBytes) return;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(room) + kPageBytes - 1) & ~(kPageBytes - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(room) + bytes) & ~(kPageBytes - 1);
    if (last > first) {
        static_cast<void>(::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE));
    }
#else
    static_cast<void>(room);
    static_cast<void>(bytes);
#endif
}

// A list whose elements readElement(cursor, element) reads one at a time,
// each of wordsPerElement words. The list is given its room at once: growing
// it element by element copied it again and again.
template <class TList, class ReadElement>
std::unique_ptr<TList> ReadElements(Cursor& cursor, ReadElement readElement, size_t wordsPerElement)
{
    auto list = std::make_unique<TList>();
    list->values.reserve((CountListWords(cursor) + wordsPerElement - 1) / wordsPerElement);
    PrepareRoom(list->values.data(), list->values.capacity() * sizeof(list->values[0]));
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

std::unique_ptr<MFInt32> ReadMFInt32(Cursor& cursor)
{
    return ReadElements<MFInt32>(
        cursor,
        [](Cursor& at, int32_t& value) {
            bool converted = false;
            return ReadNumberWord(at, value, converted, ParseInt32) && converted;
        },
        1);
}

std::unique_ptr<MFColor> ReadMFColor(Cursor& cursor)
{
    return ReadElements<MFColor>(cursor, [](Cursor& at, Float3& colour) { return ReadColour(at, colour); }, 3);
}

std::unique_ptr<MFVec3f> ReadMFVec3f(Cursor& cursor)
{
    return ReadElements<MFVec3f>(cursor, [](Cursor& at, Float3& vector) { return ReadVector(at, vector); }, 3);
}

}  // namespace VRML
