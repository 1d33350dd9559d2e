#pragma once
// The lowest layer of the viewer's VRML97 reader: separators and comments,
// words and their limits, matching braces and brackets, numbers, booleans,
// and the readers of the single and list field values.
//
// The reader has no token stream: it scans the text with a cursor, finds the
// extent of a node body or list by matching braces or brackets, and reads
// words from it. A brace or bracket inside a comment or a quoted string is
// text, never structure: exporters write them in URLs, scripts and remarks.
// Braces, brackets, commas and semicolons are separators like white space.
// Words are slices of the text, cut to the limit of the place where they are
// read.
//
//   VRML::Cursor cursor("1.5e2 12abc");
//   float value = 0;
//   VRML::ReadFloat(cursor, value);   // true, 150
//   VRML::ReadFloat(cursor, value);   // true, 12; the cursor is lost (end of text)
//
// A cursor is lost when reading has ended (end of text or a failure); every
// operation given a lost cursor fails at once. The readers report nothing
// else: a failure shows as a missing value. No state beyond the cursor.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "viewer_control/VRMLField.h"

namespace VRML {

inline constexpr size_t kLost = std::string_view::npos;

// Word limits of the places where words are read. A number word is read
// whole: "-4.3709481e-017" is one number, however long its word.
inline constexpr size_t kNumberWordLimit = std::string_view::npos;
inline constexpr size_t kBoolWordLimit = 6;
inline constexpr size_t kBodyWordLimit = 254;
inline constexpr size_t kTopWordLimit = 1022;

// A position in a text that ends at its first zero byte.
struct Cursor {
    explicit Cursor(std::string_view whole) : text(whole.substr(0, whole.find('\0'))) {}

    bool IsLost() const { return pos == kLost; }
    void Lose() { pos = kLost; }
    // The first c ("{", "}", "[" or "]") at or after from that lies outside
    // every comment and quoted string, or kLost. The last answer for each is
    // kept: a text of many short blocks and one brace far behind them would
    // otherwise be searched to that brace once a block.
    size_t Next(char c, size_t from) const;

    std::string_view text;
    size_t pos = 0;
    // Where comments and quoted strings are first told apart for matching
    // braces and brackets (a scene's content starts on the line after its
    // header). Set before the first match.
    size_t structureFrom = 0;

private:
    friend size_t FindBlockEnd(const Cursor& cursor, size_t pos, char opener, char closer);
    // The text as braces and brackets are matched in it: the text itself, or
    // a copy with those inside comments and strings made blanks.
    std::string_view Structure() const;
    struct Found {
        size_t from = kLost;
        size_t at = kLost;
    };
    // The last block matched: a list is matched by its reader and again to
    // count its words, and a list of megabytes is scanned once.
    struct Matched {
        char opener = 0;
        char closer = 0;
        size_t open = kLost;
        size_t close = kLost;
        size_t end = kLost;
    };
    mutable Found m_found[4];
    mutable Matched m_matched;
    mutable bool m_structureKnown = false;
    mutable std::string m_structure;   // empty: no comment or string holds a brace or bracket
};

// The position just after the double quote that closes the string opened at
// quote (a quote after a backslash is the string's own, "\\" is a backslash),
// or kLost when the string runs to the end of the text.
size_t QuotedEnd(std::string_view text, size_t quote);
// The position of the next word's first character from pos, or kLost. With
// passQuotes a double-quoted stretch counts as a separator too.
size_t SkipSeparators(std::string_view text, size_t pos, bool passQuotes = false);
// The position of the first character from pos that is neither white space,
// a comma, a semicolon nor a comment: braces and brackets stop it. kLost at
// the end of the text.
size_t SkipBlanks(std::string_view text, size_t pos);
// The next word, cut to limit (the rest is still passed over); the cursor
// moves after it, and is lost when the word reaches the end of the text.
// false with the cursor lost when no word is left.
bool ReadWord(Cursor& cursor, size_t limit, std::string_view& word);
// The position just after the closer that matches the first opener from pos
// (or just after a closer that comes first); kLost when there is none.
// Comments and strings from pos on hold no opener or closer.
size_t FindBlockEnd(std::string_view text, size_t pos, char opener, char closer);
// The same on the cursor's text, with its kept answers.
size_t FindBlockEnd(const Cursor& cursor, size_t pos, char opener, char closer);

// A number word's longest leading decimal number ("1.5e2" 150, "12abc" 12);
// false when it has none (the word is passed) or when no word is left (lost).
bool ReadFloat(Cursor& cursor, float& value);
// The same for a decimal integer ("7.9" 7, "0x1F" 0).
bool ReadInt32(Cursor& cursor, int32_t& value);

// Single values. A word that does not convert gives the default when there is
// one (a boolean's word is then left to be read again), otherwise null with
// the cursor lost; see each for a missing word.
std::unique_ptr<SFBool> ReadSFBool(Cursor& cursor, std::optional<bool> defaultValue = std::nullopt);
// A missing word gives the default too, with the cursor lost.
std::unique_ptr<SFFloat> ReadSFFloat(Cursor& cursor, std::optional<float> defaultValue = std::nullopt);
std::unique_ptr<SFInt32> ReadSFInt32(Cursor& cursor, std::optional<int32_t> defaultValue = std::nullopt);
// Three (four) words are always read; one that does not convert gives null
// and reading goes on; a missing word gives null with the cursor lost.
std::unique_ptr<SFVec3f> ReadSFVec3f(Cursor& cursor);
std::unique_ptr<SFRotation> ReadSFRotation(Cursor& cursor);
// A component below 0, above 1 or not a number becomes 0.5. Any failure gives
// null with the cursor lost.
std::unique_ptr<SFColor> ReadSFColor(Cursor& cursor);

// Lists between the "[" that follows and its matching "]"; reading resumes
// after the "]". A value written without brackets is a list of one element;
// a field with no value (the body or list closes next, or the next word
// cannot start an element) is an empty list, and reading resumes there. An
// element that fails gives null with the cursor lost.
std::unique_ptr<MFInt32> ReadMFInt32(Cursor& cursor);
std::unique_ptr<MFColor> ReadMFColor(Cursor& cursor);
std::unique_ptr<MFVec3f> ReadMFVec3f(Cursor& cursor);

// The frame of every list: finds it, tests it for emptiness and calls
// readElement(cursor) -> bool for each element. true with the cursor after
// the "]" (after the one element of a value without brackets) when the list
// was read; false with the cursor lost otherwise.
bool ReadList(Cursor& cursor, const std::function<bool(Cursor&)>& readElement);

}  // namespace VRML
