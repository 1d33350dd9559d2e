#pragma once
// The lexer of the output-protocol script language: turns a script's bytes
// into tokens for AYaccClass.
//
//   ALexClass lexer(scriptText);
//   ScriptToken token;
//   while (lexer.Next(token) && token.id != kScriptTokenEof) { ... }
//
// Words are matched longest first; at equal length a keyword beats an
// identifier and a NUMBER beats an identifier ("1e5" is a NUMBER, "1e" and
// "12ab" are identifiers). Keywords are lower case only. White space and
// the comments /* ... */ and // ... line feed are skipped. A double quote
// starts a STRING that runs to the next double quote (line breaks included,
// no escape for the quote; "" gives no token at all, and a string that is
// never closed runs to the end of the script).
//
// A byte that starts no token is reported to the script's pending messages
// as "Error lexing '<byte>' at line <l> offset <o>" and skipped. Lines count
// from 1, the offset is the byte's distance from the start of its line
// (from 0). After more than kMaxScriptLexErrors such bytes the lexer gives
// up (Next returns false, TooManyErrors is true): a script of binary junk
// must not flood the main window.

#include <cstddef>
#include <string>
#include <string_view>

// Token numbers in the parser tables' established numbering; the
// parser's "Expected" lists show their names (GetScriptTokenName).
enum ScriptTokenId : int {
    kScriptTokenError = -2,
    kScriptTokenEof = -1,
    kScriptTokenIdentifier = 52,
    kScriptTokenNumber = 53,
    kScriptTokenComma = 54,
    kScriptTokenOpen = 55,
    kScriptTokenClose = 56,
    kScriptTokenOpenBracket = 57,
    kScriptTokenCloseBracket = 58,
    kScriptTokenInitialise = 62,
    kScriptTokenErrorEvent = 63,
    kScriptTokenIdle = 64,
    kScriptTokenButton = 65,
    kScriptTokenTime = 66,
    kScriptTokenTrigger = 67,
    kScriptTokenReceive = 68,
    kScriptTokenEnd = 69,
    kScriptTokenInit = 70,
    kScriptTokenSend = 71,
    kScriptTokenSet = 72,
    kScriptTokenAssign = 73,
    kScriptTokenEcho = 74,
    kScriptTokenLog = 75,
    kScriptTokenWait = 76,
    kScriptTokenClearBuffer = 77,
    kScriptTokenGetBuffer = 78,
    kScriptTokenAdd = 79,
    kScriptTokenMultiply = 80,
    kScriptTokenSemicolon = 81,
    kScriptTokenDummy = 82,
    kScriptTokenTrue = 83,
    kScriptTokenFalse = 84,
    kScriptTokenIf = 85,
    kScriptTokenThen = 86,
    kScriptTokenElse = 87,
    kScriptTokenLess = 88,
    kScriptTokenLessEqual = 89,
    kScriptTokenGreater = 90,
    kScriptTokenGreaterEqual = 91,
    kScriptTokenEqual = 92,
    kScriptTokenNotEqual = 93,
    kScriptTokenNot = 94,
    kScriptTokenAnd = 95,
    kScriptTokenOr = 96,
    kScriptTokenString = 97,
};

// The display name of a token number ("identifier", ";", "eof" ...);
// "SSLexTokenNotFound" for a number that names no token.
const char* GetScriptTokenName(int id);

struct ScriptToken {
    int id = kScriptTokenEof;
    std::string text;  // the lexeme; a STRING's without its quotes; "" at the end
    int line = 1;
    int offset = 0;
};

// Lexing errors after which the lexer gives up.
constexpr int kMaxScriptLexErrors = 100;

class ALexClass {
public:
    // Borrows the text, which outlives the lexer.
    explicit ALexClass(std::string_view text);

    // The next token; at the end kScriptTokenEof, again and again. False when
    // the lexer gave up (TooManyErrors).
    [[nodiscard]] bool Next(ScriptToken& token);
    bool TooManyErrors() const { return m_errors > kMaxScriptLexErrors; }
    int GetErrorCount() const { return m_errors; }

private:
    void Advance(size_t count);
    bool SkipIgnored();
    size_t MatchNumber() const;
    size_t MatchIdentifier() const;
    int MatchPunctuation(size_t& length) const;

    std::string_view m_text;
    size_t m_position = 0;
    int m_line = 1;
    size_t m_lineStart = 0;
    int m_errors = 0;
};
