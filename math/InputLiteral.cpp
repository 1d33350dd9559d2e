/*
 * Skips, matches, searches and reads numbers on an input stream by working on its buffer directly,
 * so formatting flags and locale have no part in it. The skipping routines share one loop that
 * takes blanks and leaves comments to a callback. Literals and searches call them through
 * LibrarySkipHook, then compare character by character. Look-ahead runs such a match or search,
 * reads the answer from the stream state, and then restores state and position. Searching and
 * looking ahead rely on a buffer that can seek.
 */
#include "math/InputLiteral.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <streambuf>

namespace {

using Traits = std::char_traits<char>;
constexpr int kCtrlZ = 26;
// A number that fills the buffer is refused, because its end may have been cut off; the longest
// one accepted has 399 characters.
constexpr size_t kMaxNumberLength = 400;

bool IsSpace(int c)
{
    // The C library's white space in the "C" locale.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Applied to the input and to the text of a literal alike, so a Ctrl-Z inside a literal also
// stands for any run of blanks.
bool IsBlank(int c)
{
    return IsSpace(c) || c == kCtrlZ;
}

// The next character without taking it; eofbit at the end of input.
int Peek(std::istream& stream)
{
    const int c = stream.rdbuf()->sgetc();
    if (c == Traits::eof()) stream.setstate(std::ios_base::eofbit);
    return c;
}

// Taking the last character leaves the stream good; eofbit appears only when a further one is
// asked for.
int Take(std::istream& stream)
{
    const int c = stream.rdbuf()->sbumpc();
    if (c == Traits::eof()) stream.setstate(std::ios_base::eofbit);
    return c;
}

// Gives -1 when the buffer cannot seek. The buffer must not be null.
std::streampos Position(std::istream& stream)
{
    return stream.rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
}

// Moves the buffer only and leaves the state flags alone, so an eofbit set earlier has to be
// cleared separately.
void SeekTo(std::istream& stream, std::streampos position)
{
    if (position != std::streampos(-1)) stream.rdbuf()->pubseekpos(position, std::ios_base::in);
}

// The state a look-ahead leaves: good, or bad when the stream has no buffer.
void ResetState(std::istream& stream)
{
    stream.clear(stream.rdbuf() != nullptr ? std::ios_base::goodbit : std::ios_base::badbit);
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Shared body of the skipping routines; `comment` handles a character that may
// open a comment and returns false when skipping ends there.
template <typename Comment>
void SkipBlanksAnd(std::istream& stream, Comment comment)
{
    if (!stream.good() || stream.rdbuf() == nullptr) return;
    for (;;) {
        const int c = Peek(stream);
        if (c == Traits::eof()) return;
        if (IsBlank(c)) {
            stream.rdbuf()->sbumpc();
        } else if (!comment(c)) {
            return;
        }
        // The comment just skipped may have met the end of input or had no end of its own; going
        // on would hide that state.
        if (!stream.good()) return;
    }
}

// A "/" was seen: consume it and the comment it opens; false when it opens none.
bool SkipSlashComment(std::istream& stream, bool lineComments)
{
    // The slash has to be taken before the character behind it can be seen, and it is not put
    // back: "/5" leaves "5".
    stream.rdbuf()->sbumpc();
    const int next = Peek(stream);
    if (lineComments && next == '/') {
        SkipToEndOfLine(stream);
        return true;
    }
    if (next == '*') {
        // SkipBlockComment counts on both characters being consumed, as it goes back by two when
        // the comment has no end.
        stream.rdbuf()->sbumpc();
        SkipBlockComment(stream);
        return true;
    }
    return false;
}

}  // namespace

void SkipWhiteSpace(std::istream& stream)
{
    SkipBlanksAnd(stream, [](int) { return false; });
}

void SkipWhiteSpaceAndComments(std::istream& stream)
{
    SkipBlanksAnd(stream, [&](int c) { return c == '/' && SkipSlashComment(stream, true); });
}

void SkipWhiteSpaceAndBlockComments(std::istream& stream)
{
    SkipBlanksAnd(stream, [&](int c) { return c == '/' && SkipSlashComment(stream, false); });
}

void SkipWhiteSpaceAndPercentComments(std::istream& stream)
{
    SkipBlanksAnd(stream, [&](int c) {
        if (c != '%') return false;
        SkipToEndOfLine(stream);
        return true;
    });
}

void SkipToEndOfLine(std::istream& stream)
{
    if (!stream.good() || stream.rdbuf() == nullptr) return;
    for (int c = Take(stream); c != Traits::eof() && c != '\n'; c = Take(stream)) {
    }
}

void SkipBlockComment(std::istream& stream)
{
    if (!stream.good() || stream.rdbuf() == nullptr) return;
    std::streampos opening = Position(stream);
    // The -1 of a buffer that cannot seek must stay as it is, since -3 would pass the check in
    // SeekTo.
    if (opening != std::streampos(-1)) opening -= 2;
    for (int c = Take(stream); c != Traits::eof(); c = Take(stream)) {
        if (c == '*' && stream.rdbuf()->sgetc() == '/') {
            stream.rdbuf()->sbumpc();
            return;
        }
    }
    SeekTo(stream, opening);
    // Replaces the eofbit set by the last Take, so that failbit alone tells of the missing end.
    stream.clear(std::ios_base::failbit);
}

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be local to this file.
void (*const LibrarySkipHook)(std::istream& stream) = SkipWhiteSpaceAndComments;

std::istream& ExtractDouble(std::istream& stream, double& value)
{
    value = 0.0;
    // A stream that arrives with only eofbit set leaves failed as well, so a loop reading numbers
    // ends after the last one.
    if (!stream.good() || stream.rdbuf() == nullptr) {
        stream.setstate(std::ios_base::failbit);
        return stream;
    }
    SkipWhiteSpace(stream);
    // Take what the stream's own extraction would take: sign, digits, point,
    // digits, exponent mark, sign, digits.
    char text[kMaxNumberLength + 1];
    size_t length = 0;
    std::streambuf* buffer = stream.rdbuf();
    // Takes one character if it is accepted and there is room. A refused one stays on the input,
    // as the comma does after "-1.5".
    auto takeIf = [&](auto accept) {
        const int c = buffer->sgetc();
        if (c == Traits::eof()) {
            stream.setstate(std::ios_base::eofbit);
            return false;
        }
        if (!accept(c) || length == kMaxNumberLength) return false;
        text[length++] = static_cast<char>(buffer->sbumpc());
        return true;
    };
    auto isDigit = [](int c) { return c >= '0' && c <= '9'; };
    auto isSign = [](int c) { return c == '+' || c == '-'; };
    takeIf(isSign);
    while (takeIf(isDigit)) {
    }
    if (takeIf([](int c) { return c == '.'; })) {
        while (takeIf(isDigit)) {
        }
    }
    // The mark is taken before it is known whether digits follow. For "2e]" the text becomes "2e",
    // the parser stops behind the 2, and the extraction fails with both characters consumed.
    if (takeIf([](int c) { return c == 'e' || c == 'E'; })) {
        takeIf(isSign);
        while (takeIf(isDigit)) {
        }
    }
    const char* begin = text;
    // std::from_chars takes a leading minus but no leading plus.
    if (length > 0 && text[0] == '+') ++begin;
    const char* end = text + length;
    double parsed = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, parsed);
    // The parser must use up the whole text. A value out of range, such as 1e999, arrives here as
    // an error and leaves value at 0.0.
    if (length == kMaxNumberLength || begin == end || error != std::errc() || stop != end) {
        stream.setstate(std::ios_base::failbit);
        return stream;
    }
    value = parsed;
    return stream;
}

// The text must not be null, since a std::string is built from it.
InputLiteral::InputLiteral(const char* text, int caseSensitive) : m_text(text), m_caseSensitive(caseSensitive) {}

InputLiteral::InputLiteral(char c) : m_text(1, c), m_caseSensitive(1) {}

int InputLiteral::SetCaseSensitive(int caseSensitive)
{
    const int previous = m_caseSensitive;
    m_caseSensitive = caseSensitive;
    return previous;
}

void InputLiteral::Print(std::ostream& stream) const
{
    stream << m_text;
}

// Compares from the current position without skipping first. Match stops as soon as the stream is
// not good; Search passes false and goes on regardless of the state until a mismatch or the end of
// input.
bool InputLiteral::MatchText(std::istream& stream, bool stopWhenNotGood) const
{
    size_t k = 0;
    while (k < m_text.size()) {
        if (stopWhenNotGood && !stream.good()) return false;
        if (IsBlank(static_cast<unsigned char>(m_text[k]))) {
            while (k < m_text.size() && IsBlank(static_cast<unsigned char>(m_text[k]))) ++k;
            LibrarySkipHook(stream);
            continue;
        }
        const int c = Take(stream);
        if (c == Traits::eof()) return false;
        const char expected = m_text[k];
        const char got = static_cast<char>(c);
        // The character that differs has been taken already: "SIZE" against "size=4" leaves
        // "ize=4".
        if (m_caseSensitive ? got != expected : Upper(got) != Upper(expected)) return false;
        ++k;
    }
    return true;
}

void InputLiteral::Match(std::istream& stream) const
{
    LibrarySkipHook(stream);
    const std::ios_base::iostate afterSkip = stream.rdstate();
    if (stream.rdbuf() == nullptr) {
        stream.setstate(std::ios_base::failbit | std::ios_base::badbit);
        return;
    }
    // Goes back to the flags the skipping left and adds failbit, so an eofbit raised during the
    // comparison itself is dropped.
    if (!MatchText(stream, true)) stream.clear(afterSkip | std::ios_base::failbit);
}

std::ostream& operator<<(std::ostream& stream, const InputLiteral& literal)
{
    literal.Print(stream);
    return stream;
}

std::istream& operator>>(std::istream& stream, const InputLiteral& literal)
{
    if (stream.good()) literal.Match(stream);
    return stream;
}

InputSkipTo::InputSkipTo(const char* text) : m_literal(text, 1) {}

InputSkipTo::InputSkipTo(char c) : m_literal(c) {}

void InputSkipTo::Search(std::istream& stream) const
{
    if (stream.rdbuf() == nullptr) {
        stream.setstate(std::ios_base::failbit | std::ios_base::badbit);
        return;
    }
    for (;;) {
        // Skipping before each attempt keeps text inside comments from being a starting point.
        LibrarySkipHook(stream);
        const std::streampos start = Position(stream);
        if (m_literal.MatchText(stream, false)) return;
        // When the input ends during an attempt, a later start would have even fewer characters. A
        // buffer that cannot seek gets a single attempt, as there is no way back to the next
        // start.
        if (stream.eof() || Peek(stream) == Traits::eof() || start == std::streampos(-1)) {
            stream.setstate(std::ios_base::failbit);
            return;
        }
        // Trying again one character further on finds overlapping starts: for "END" in "EEND" the
        // first attempt takes both E, the second begins at the second E.
        SeekTo(stream, start + std::streamoff(1));
        if (!stream.good()) return;
    }
}

std::istream& operator>>(std::istream& stream, const InputSkipTo& target)
{
    if (stream.good()) target.Search(stream);
    return stream;
}

namespace {

template <typename Look>
bool LookAhead(std::istream& stream, Look look)
{
    const bool canReturn = !stream.fail() && stream.rdbuf() != nullptr;
    const std::streampos start = canReturn ? Position(stream) : std::streampos(-1);
    if (stream.good()) look();
    // Read before ResetState wipes the flags. A literal that ends the input still counts, because
    // taking its last character does not set eofbit.
    const bool found = stream.good();
    ResetState(stream);
    if (canReturn) SeekTo(stream, start);
    return found;
}

}  // namespace

bool NextIs(std::istream& stream, const InputLiteral& literal)
{
    return LookAhead(stream, [&] { literal.Match(stream); });
}

// Also true on a stream that came in failed, since NextIs answers false there.
bool NextIsNot(std::istream& stream, const InputLiteral& literal)
{
    return !NextIs(stream, literal);
}

bool NextContains(std::istream& stream, const InputSkipTo& target)
{
    return LookAhead(stream, [&] { target.Search(stream); });
}

bool NextContainsNot(std::istream& stream, const InputSkipTo& target)
{
    return !NextContains(stream, target);
}
