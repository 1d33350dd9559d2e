/*
 * Runs the input routines on short string streams and compares the stream state and the text left
 * over with the expected ones. Tables of cases cover the skipping routines and the number
 * extraction, single streams the literals, the look-ahead and the search. Rest clears the state
 * and empties the stream, so each check of the state comes before it.
 */
#include "math/InputLiteral.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Clearing comes first because getline takes nothing from a failed stream. The null character as
// delimiter lets the text run across line feeds to the end.
std::string Rest(std::istream& in)
{
    in.clear();
    std::string rest;
    std::getline(in, rest, '\0');
    return rest;
}

TEST(InputSkipping, SkipsOnlyItsKindOfComment)
{
    struct SkipCase {
        const char* name;
        void (*skip)(std::istream&);
        const char* text;
        const char* rest;
        bool good;
    };
    const SkipCase cases[] = {
        {"Blanks", SkipWhiteSpace, " \t\x1a\n 5 ", "5 ", true},
        {"AllComments", SkipWhiteSpaceAndComments, " // c\n /* x\n y */ \x1a 5", "5", true},
        {"LoneSlash", SkipWhiteSpaceAndComments, " /5", "5", true},
        {"UnendedBlock", SkipWhiteSpaceAndComments, " /* open", "/* open", false},
        {"BlockOnly", SkipWhiteSpaceAndBlockComments, "/* a */ // b", "/ b", true},
        {"Percent", SkipWhiteSpaceAndPercentComments, " % note\n 7", "7", true},
        {"PercentLeavesSlashes", SkipWhiteSpaceAndPercentComments, " // x", "// x", true},
        {"ToEndOfLine", SkipToEndOfLine, "abc\ndef", "def", true},
        {"EndOfInput", SkipWhiteSpaceAndComments, "  ", "", false},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        c.skip(in);
        EXPECT_EQ(in.good(), c.good);
        EXPECT_EQ(Rest(in), c.rest);
    }
}

TEST(InputLiteral, MatchesBlanksAsAnyWhiteSpaceAndCaseWhenAsked)
{
    // The blanks around "=" in the literal match nothing here, as a run of blanks may stand for no
    // input at all.
    std::istringstream in("size=4");
    in >> InputLiteral("SIZE = ", 0);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(Rest(in), "4");

    std::istringstream exact("size=4");
    exact >> InputLiteral("SIZE", 1);
    EXPECT_TRUE(exact.fail());
    EXPECT_EQ(Rest(exact), "ize=4");  // taken characters stay consumed

    InputLiteral literal("Ab", 0);
    EXPECT_EQ(literal.SetCaseSensitive(1), 0);
    std::ostringstream out;
    out << literal;
    EXPECT_EQ(out.str(), "Ab");
}

TEST(InputLiteral, LooksAheadWithoutConsuming)
{
    // The blank in front is skipped during the look-ahead and has to be there again afterwards.
    std::istringstream in(" ]");
    EXPECT_TRUE(NextIs(in, InputLiteral(']')));
    EXPECT_FALSE(NextIsNot(in, InputLiteral(']')));
    EXPECT_TRUE(in.good());
    EXPECT_EQ(Rest(in), " ]");

    std::istringstream failed("]");
    failed.setstate(std::ios_base::failbit);
    // The bracket is there, but a stream that came in failed is not examined; it only leaves good
    // again.
    EXPECT_FALSE(NextIs(failed, InputLiteral(']')));
    EXPECT_TRUE(failed.good());
}

TEST(InputSkipTo, FindsTextOutsideComments)
{
    std::istringstream in("a b /* END */ c END x");
    in >> InputSkipTo("END");
    EXPECT_TRUE(in.good());
    EXPECT_EQ(Rest(in), " x");

    std::istringstream look("a END b");
    EXPECT_TRUE(NextContains(look, InputSkipTo("END")));
    // This search runs to the end of the input, so it also shows that the position and the good
    // state come back after a failed one.
    EXPECT_TRUE(NextContainsNot(look, InputSkipTo("FIN")));
    EXPECT_EQ(Rest(look), "a END b");

    std::istringstream missing("abc");
    missing >> InputSkipTo('x');
    EXPECT_TRUE(missing.fail());
}

TEST(ExtractDouble, TakesTheNumberAndNothingElse)
{
    struct NumberCase {
        const char* text;
        bool ok;
        double value;
        const char* rest;
    };
    // "x" is refused without being taken, while "-" and "1e999" are consumed before they prove to
    // be no usable number.
    const NumberCase cases[] = {{" -1.5,", true, -1.5, ","}, {"2e-005]", true, 2e-5, "]"},
                                {"+.25", true, 0.25, ""},     {"x", false, 0, "x"},
                                {"-", false, 0, ""},          {"1e999", false, 0, ""}};
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::istringstream in(c.text);
        // A start value other than 0 shows that a failed extraction writes 0.0 instead of leaving
        // the variable alone.
        double value = 7;
        ExtractDouble(in, value);
        // Only failure is checked, not good(), because "+.25" ends the input and sets eofbit
        // although the number is fine.
        EXPECT_EQ(!in.fail(), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(Rest(in), c.rest);
    }
}

}  // namespace
