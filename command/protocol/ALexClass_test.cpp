/*
 * Runs the script lexer over short texts and compares the tokens and messages it yields. A table
 * of cases feeds Lex, which flattens the token stream into strings, while a recorder collects the
 * reported errors. Two plain tests cover what the table leaves out: giving up on long junk, and
 * the token names the parser prints in its messages.
 */
#include "command/protocol/ALexClass.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/protocol/testsupport/ScriptRecorders.h"

namespace {

// "<token name>:<text>" of every token up to the end.
std::vector<std::string> Lex(const std::string& script)
{
    ALexClass lexer(script);
    std::vector<std::string> tokens;
    ScriptToken token;
    // Ends at the eof token or when Next returns false, so a lexer that gave up yields the tokens
    // read until then.
    while (lexer.Next(token) && token.id != kScriptTokenEof) {
        tokens.push_back(std::string(GetScriptTokenName(token.id)) + ":" + token.text);
    }
    return tokens;
}

struct LexCase {
    const char* name;
    std::string script;
    std::vector<std::string> tokens;
    // Lexing errors in the order reported; empty when the script lexes without one.
    std::vector<std::string> messages;
};

class ALexClassTest : public testing::TestWithParam<LexCase> {};

TEST_P(ALexClassTest, SplitsIntoTokens)
{
    ScriptMessageRecorder recorder;
    EXPECT_EQ(Lex(GetParam().script), GetParam().tokens);
    EXPECT_EQ(recorder.Messages(), GetParam().messages);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ALexClassTest,
    testing::Values(
        LexCase{"SecondPointIsALexingError", "1.2.3", {"NUMBER:1.2", "NUMBER:3"},
                {"Error lexing '.' at line 1 offset 3"}},
        LexCase{"KeywordsAreLowerCaseOnly", "Init END init end", {"identifier:Init", "identifier:END", "init:init", "end:end"}, {}},
        LexCase{"NumbersAgainstIdentifiers", "12ab 1e5 1e 5.3e 5.-3 -7 +2.5E+3",
                {"identifier:12ab", "NUMBER:1e5", "identifier:1e", "NUMBER:5.3", "identifier:e", "NUMBER:5.-3",
                 "NUMBER:-7", "NUMBER:+2.5E+3"},
                {}},
        LexCase{"SignWithoutDigits", "-x", {"identifier:x"}, {"Error lexing '-' at line 1 offset 0"}},
        LexCase{"DummyKeywordAndHashNames", "#dummy #dummyx #Button",
                {"#dummy:#dummy", "identifier:#dummyx", "identifier:#Button"}, {}},
        LexCase{"Marks", "a<=b!=c==d>=e<f>g!h=(i)[j],;",
                {"identifier:a", "<=:<=", "identifier:b", "!=:!=", "identifier:c", "==:==", "identifier:d",
                 ">=:>=", "identifier:e", "<:<", "identifier:f", ">:>", "identifier:g", "!:!", "identifier:h",
                 "=:=", "(:(", "identifier:i", "):)", "[:[", "identifier:j", "]:]", ",:,", ";:;"},
                {}},
        LexCase{"StringsKeepLineBreaksAndEmptyOnesVanish", "\"\" \"a\nb\" \"c", {"STRING:a\nb", "STRING:c"}, {}},
        LexCase{"CommentsAreSkipped", "/* x \n */ y // z\n w /* open", {"identifier:y", "identifier:w"}, {}},
        LexCase{"LinesAndOffsets", "a\n  $ b", {"identifier:a", "identifier:b"},
                {"Error lexing '$' at line 2 offset 2"}},
        LexCase{"EveryOtherByteIsAnError", "@\xA7", {}, {"Error lexing '@' at line 1 offset 0",
                                                          "Error lexing '\xA7' at line 1 offset 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ALexClass, GivesUpAfterTooManyLexingErrors)
{
    ScriptMessageRecorder recorder;
    const std::string junk(100000, '@');
    ALexClass lexer(junk);
    ScriptToken token;
    // One call is enough: bad bytes are skipped inside Next, so the limit is reached before a
    // token is found.
    EXPECT_FALSE(lexer.Next(token));
    EXPECT_TRUE(lexer.TooManyErrors());
    EXPECT_EQ(recorder.Messages().size(), static_cast<size_t>(kMaxScriptLexErrors));
}

TEST(ALexClass, NamesEveryToken)
{
    EXPECT_STREQ(GetScriptTokenName(kScriptTokenEof), "eof");
    EXPECT_STREQ(GetScriptTokenName(kScriptTokenError), "%error");
    EXPECT_STREQ(GetScriptTokenName(kScriptTokenSemicolon), ";");
    EXPECT_STREQ(GetScriptTokenName(kScriptTokenString), "STRING");
    // An id without a token gets this fallback text instead of a null pointer.
    EXPECT_STREQ(GetScriptTokenName(59), "SSLexTokenNotFound");
}

}  // namespace
