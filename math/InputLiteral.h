#pragma once
// The input routines every text reader of the library is built on: skipping
// white space and comments, expecting literal text, searching for text and
// looking ahead without consuming.
//
//   stream >> InputLiteral("SIZE = ", 0);         // any case, any blanks around "="
//   if (NextIs(stream, InputLiteral(']'))) ...    // leaves the stream where it was
//
// Failures show in the stream state (failbit). Every routine does nothing on a
// stream that is not good on entry, and sets eofbit when it meets the end of
// input. No routine keeps state; a stream is used by one thread at a time.

#include <iosfwd>
#include <string>

// Each skips, from the current position: white space and Ctrl-Z (code 26)...
void SkipWhiteSpace(std::istream& stream);
// ... and "//" comments to the end of the line and "/* */" comments. A "/"
// that starts no comment is consumed and ends the skipping.
void SkipWhiteSpaceAndComments(std::istream& stream);
// ... and "/* */" comments only.
void SkipWhiteSpaceAndBlockComments(std::istream& stream);
// ... and comments from "%" to the end of the line.
void SkipWhiteSpaceAndPercentComments(std::istream& stream);
// Consumes everything up to and including the next line feed.
void SkipToEndOfLine(std::istream& stream);
// Called after "/*" was consumed: consumes up to and including "*/". A comment
// without end sets failbit and, where the stream can seek, goes back to its "/*".
void SkipBlockComment(std::istream& stream);

// What the library's readers skip between items: SkipWhiteSpaceAndComments.
extern void (*const LibrarySkipHook)(std::istream& stream);

// Extracts a number in the text form of a double ("-1.5", "2e-05", "1e-005",
// ".5"), independent of any locale: failbit and 0.0 when no number stands at
// the current position, eofbit when the number ends the input. Blanks before
// the number are skipped, as for the stream's own extraction.
std::istream& ExtractDouble(std::istream& stream, double& value);

// A text expected on the input. A run of blanks in the text matches any
// amount of white space and comments, none included.
class InputLiteral {
public:
    InputLiteral(const char* text, int caseSensitive);
    InputLiteral(char c);                                // case-sensitive
    int SetCaseSensitive(int caseSensitive);             // returns the previous flag
    void Print(std::ostream& stream) const;
    // Skips, then takes characters while they match. A mismatch or the end of
    // input sets failbit; the characters taken so far stay consumed.
    void Match(std::istream& stream) const;

private:
    friend class InputSkipTo;
    // Matches the text from the current position; false on a mismatch.
    bool MatchText(std::istream& stream, bool stopWhenNotGood) const;

    std::string m_text;
    int m_caseSensitive;
};

std::ostream& operator<<(std::ostream& stream, const InputLiteral& literal);
std::istream& operator>>(std::istream& stream, const InputLiteral& literal);

// A text searched for further on (case-sensitive): after a successful search
// the input stands right behind it; when the input ends first, failbit is set.
// White space and comments are never searched.
class InputSkipTo {
public:
    InputSkipTo(const char* text);
    InputSkipTo(char c);
    void Search(std::istream& stream) const;

private:
    InputLiteral m_literal;
};

std::istream& operator>>(std::istream& stream, const InputSkipTo& target);

// Whether the literal follows (or, for NextContains, occurs further on). The
// stream always leaves good and at its old position, even when it came in failed.
bool NextIs(std::istream& stream, const InputLiteral& literal);
bool NextIsNot(std::istream& stream, const InputLiteral& literal);
bool NextContains(std::istream& stream, const InputSkipTo& target);
bool NextContainsNot(std::istream& stream, const InputSkipTo& target);
