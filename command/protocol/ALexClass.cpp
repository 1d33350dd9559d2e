/*
 * Splits a script into tokens by moving one read position forward through borrowed text. Each call
 * of Next skips blanks and comments, notes line and offset, then tries a string, a number or word,
 * and a punctuation mark in that order. The matchers only measure from the current position;
 * Advance alone moves it, so line counting stays in one place. Bytes that fit nothing are reported
 * and counted, and that count, which is never reset, ends the lexing for good.
 */
#include "command/protocol/ALexClass.h"

#include <array>
#include <cstring>

#include "command/protocol/ScriptMessages.h"
#include "command/protocol/internal/ScriptTexts.h"

namespace {

// The tables are read both ways: Next and MatchPunctuation go from text to id, GetScriptTokenName
// from id to text.
struct ScriptWord {
    const char* text;
    int id;
};

constexpr std::array<ScriptWord, 26> kScriptKeywords = {{
    {"initialise", kScriptTokenInitialise}, {"error", kScriptTokenErrorEvent},
    {"idle", kScriptTokenIdle},             {"button", kScriptTokenButton},
    {"time", kScriptTokenTime},             {"trigger", kScriptTokenTrigger},
    {"receive", kScriptTokenReceive},       {"end", kScriptTokenEnd},
    {"init", kScriptTokenInit},             {"send", kScriptTokenSend},
    {"set", kScriptTokenSet},               {"echo", kScriptTokenEcho},
    {"log", kScriptTokenLog},               {"wait", kScriptTokenWait},
    {"clearbuffer", kScriptTokenClearBuffer}, {"getbuffer", kScriptTokenGetBuffer},
    {"add", kScriptTokenAdd},               {"multiply", kScriptTokenMultiply},
    {"#dummy", kScriptTokenDummy},          {"true", kScriptTokenTrue},
    {"false", kScriptTokenFalse},           {"if", kScriptTokenIf},
    {"then", kScriptTokenThen},             {"else", kScriptTokenElse},
    {"and", kScriptTokenAnd},               {"or", kScriptTokenOr},
}};

// Two-character marks first, so that the longer match wins.
constexpr std::array<ScriptWord, 14> kScriptPunctuation = {{
    {"<=", kScriptTokenLessEqual}, {">=", kScriptTokenGreaterEqual}, {"==", kScriptTokenEqual},
    {"!=", kScriptTokenNotEqual},  {"(", kScriptTokenOpen},          {")", kScriptTokenClose},
    {"[", kScriptTokenOpenBracket}, {"]", kScriptTokenCloseBracket}, {",", kScriptTokenComma},
    {";", kScriptTokenSemicolon},  {"=", kScriptTokenAssign},        {"<", kScriptTokenLess},
    {">", kScriptTokenGreater},    {"!", kScriptTokenNot},
}};

bool IsScriptDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The '#' is a word character so that "#dummy" is matched as one word. Digits may also start a
// word, which is why Next has to weigh words against numbers.
bool IsScriptWordChar(char c)
{
    return IsScriptDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#';
}

}  // namespace

const char* GetScriptTokenName(int id)
{
    switch (id) {
    case kScriptTokenEof: return "eof";
    case kScriptTokenError: return "%error";
    case kScriptTokenIdentifier: return "identifier";
    case kScriptTokenNumber: return "NUMBER";
    case kScriptTokenString: return "STRING";
    default: break;
    }
    for (const ScriptWord& word : kScriptKeywords) {
        if (word.id == id) return word.text;
    }
    for (const ScriptWord& word : kScriptPunctuation) {
        if (word.id == id) return word.text;
    }
    return "SSLexTokenNotFound";
}

ALexClass::ALexClass(std::string_view text) : m_text(text) {}

// Steps byte by byte because a string or comment may hold line feeds, and each one must move
// m_line and m_lineStart. A count beyond the end stops at the end.
void ALexClass::Advance(size_t count)
{
    for (size_t i = 0; i < count && m_position < m_text.size(); ++i) {
        if (m_text[m_position] == '\n') {
            ++m_line;
            m_lineStart = m_position + 1;
        }
        ++m_position;
    }
}

bool ALexClass::SkipIgnored()
{
    const std::string_view rest = m_text.substr(m_position);
    if (rest.empty()) return false;
    const char c = rest[0];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        Advance(1);
        return true;
    }
    if (rest.starts_with("/*")) {
        const size_t close = rest.find("*/", 2);
        Advance(close == std::string_view::npos ? rest.size() : close + 2);
        return true;
    }
    if (rest.starts_with("//")) {
        const size_t lineFeed = rest.find('\n', 2);
        Advance(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
        return true;
    }
    return false;
}

size_t ALexClass::MatchNumber() const
{
    const std::string_view rest = m_text.substr(m_position);
    size_t i = 0;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    const size_t digitsStart = i;
    while (i < rest.size() && IsScriptDigit(rest[i])) ++i;
    // Without a leading digit there is no number: ".5" and a lone "+" give 0, and Next then
    // reports the "." or "+" as an error.
    if (i == digitsStart) return 0;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
        while (i < rest.size() && IsScriptDigit(rest[i])) ++i;
    }
    // The exponent is measured with j and taken only if it has digits. "2e+" therefore gives
    // length 1, and the longer word "2e" wins in Next.
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        size_t j = i + 1;
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
        const size_t exponentDigits = j;
        while (j < rest.size() && IsScriptDigit(rest[j])) ++j;
        if (j > exponentDigits) i = j;
    }
    return i;
}

size_t ALexClass::MatchIdentifier() const
{
    size_t i = m_position;
    while (i < m_text.size() && IsScriptWordChar(m_text[i])) ++i;
    return i - m_position;
}

int ALexClass::MatchPunctuation(size_t& length) const
{
    const std::string_view rest = m_text.substr(m_position);
    // The first hit in table order is returned, so "<=" must stay ahead of "<". The length is set
    // only on a hit.
    for (const ScriptWord& mark : kScriptPunctuation) {
        if (rest.starts_with(mark.text)) {
            length = std::strlen(mark.text);
            return mark.id;
        }
    }
    return kScriptTokenError;
}

bool ALexClass::Next(ScriptToken& token)
{
    for (;;) {
        if (TooManyErrors()) return false;
        while (SkipIgnored()) {
        }
        token.line = m_line;
        token.offset = static_cast<int>(m_position - m_lineStart);
        if (m_position >= m_text.size()) {
            token.id = kScriptTokenEof;
            token.text.clear();
            return true;
        }
        if (m_text[m_position] == '"') {
            Advance(1);
            const size_t close = m_text.find('"', m_position);
            const size_t length = (close == std::string_view::npos ? m_text.size() : close) - m_position;
            // Taken again behind the opening quote, so a string's position is that of its first
            // character.
            token.line = m_line;
            token.offset = static_cast<int>(m_position - m_lineStart);
            token.text.assign(m_text.substr(m_position, length));
            Advance(length + (close == std::string_view::npos ? 0 : 1));
            if (length == 0) continue;  // "" holds no STRING token
            token.id = kScriptTokenString;
            return true;
        }
        const size_t numberLength = MatchNumber();
        const size_t wordLength = MatchIdentifier();
        // "12ab" measures 2 as a number and 4 as a word, so it becomes a word; "1e5" is 3 both
        // ways and stays a number. "1.5" is 3 against 1, as the point ends a word.
        if (numberLength > 0 && numberLength >= wordLength) {
            token.id = kScriptTokenNumber;
            token.text.assign(m_text.substr(m_position, numberLength));
            Advance(numberLength);
            return true;
        }
        if (wordLength > 0) {
            token.text.assign(m_text.substr(m_position, wordLength));
            token.id = kScriptTokenIdentifier;
            // The whole word is compared, so "ending" does not match "end".
            for (const ScriptWord& keyword : kScriptKeywords) {
                if (token.text == keyword.text) token.id = keyword.id;
            }
            Advance(wordLength);
            return true;
        }
        size_t markLength = 0;
        const int mark = MatchPunctuation(markLength);
        if (mark != kScriptTokenError) {
            token.id = mark;
            token.text.assign(m_text.substr(m_position, markLength));
            Advance(markLength);
            return true;
        }
        ++m_errors;
        // Checked before the message is pushed: errors 1 to 100 are reported, while the 101st is
        // only counted and ends the call. The check at the top of the loop makes later calls fail
        // too.
        if (TooManyErrors()) return false;
        const std::string lexeme(1, m_text[m_position]);
        PushScriptMessage(script_texts::Format(script_texts::kLexError, lexeme.c_str(), token.line, token.offset));
        // Only one byte is skipped, so a character of two bytes in UTF-8 outside strings and
        // comments counts as two errors.
        Advance(1);
    }
}
