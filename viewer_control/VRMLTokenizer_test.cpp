/*
 * Drives the word, number, boolean, vector, colour and list readers over short literal texts and
 * checks the value each gives together with where it leaves the cursor. Where reading resumes is
 * mostly shown by one more read on the same cursor, so that a reader which takes a word too many
 * or too few gives a wrong next word. A lost cursor is tested on its own, since a read can succeed
 * and still end the text. A cursor holds only a view, so the text behind it has to live as long as
 * the cursor does.
 */
#include "viewer_control/VRMLTokenizer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace {

using VRML::Cursor;

// One number word and what reading it should give. The value counts only when ok is true; the
// failing cases carry 0 there and it is not compared. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct FloatCase {
    const char* name;
    std::string text;
    bool ok;
    float value;
};

class ReadFloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(ReadFloatTest, ConvertsTheLeadingDecimalNumber)
{
    // The parameter is stored by the test framework for the whole run, so the view taken of its
    // text stays valid.
    Cursor cursor(GetParam().text);
    float value = -1.0f;
    EXPECT_EQ(VRML::ReadFloat(cursor, value), GetParam().ok);
    if (GetParam().ok) {
        EXPECT_FLOAT_EQ(value, GetParam().value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Words, ReadFloatTest,
    testing::Values(FloatCase{"Exponent", "1.5e2 ", true, 150.0f}, FloatCase{"TrailingLetters", "12abc ", true, 12.0f},
                    FloatCase{"Letters", "abc ", false, 0.0f}, FloatCase{"Negative", "-0.25,", true, -0.25f},
                    FloatCase{"PlusSign", "+3}", true, 3.0f}, FloatCase{"LeadingPoint", ".5 ", true, 0.5f},
                    FloatCase{"FourteenCharacters", "3.141592653589 ", true, 3.141592653589f},
                    FloatCase{"LongWordWhole", "1.000000000000e5 ", true, 1.0e5f},
                    FloatCase{"LongExponentWhole", "-4.3709481e-017 ", true, -4.3709481e-17f},
                    FloatCase{"NoInfinity", "inf ", false, 0.0f}, FloatCase{"NoNan", "nan ", false, 0.0f},
                    FloatCase{"HexIsZero", "0x10 ", true, 0.0f}, FloatCase{"TwoSigns", "+-1 ", false, 0.0f},
                    FloatCase{"BeyondFloatRange", "1e300 ", false, 0.0f},
                    FloatCase{"AtEndOfText", "42", true, 42.0f}, FloatCase{"NoWord", "  # comment", false, 0.0f},
                    FloatCase{"TrailingPoint", "5. ", true, 5.0f}, FloatCase{"NegativeLeadingPoint", "-.5 ", true, -0.5f},
                    FloatCase{"PlusLeadingPoint", "+.25]", true, 0.25f}, FloatCase{"PointAlone", ". ", false, 0.0f},
                    FloatCase{"PointAndLetter", ".e1 ", false, 0.0f}, FloatCase{"SignAlone", "- ", false, 0.0f},
                    FloatCase{"PlusAlone", "+", false, 0.0f}, FloatCase{"ExponentWithoutPoint", "1e5 ", true, 1.0e5f},
                    FloatCase{"CapitalNegativeExponent", "2.5E-3 ", true, 0.0025f},
                    FloatCase{"PlusExponent", "2e+2,", true, 200.0f},
                    FloatCase{"ExponentCutAtEndOfText", "1.5e", true, 1.5f},
                    FloatCase{"ExponentSignCutAtEndOfText", "1.5e-", true, 1.5f},
                    FloatCase{"ExponentWithoutDigits", "7e} ", true, 7.0f},
                    FloatCase{"NegativeAtEndOfText", "-1.25", true, -1.25f},
                    FloatCase{"LeadingPointAtEndOfText", ".5", true, 0.5f},
                    FloatCase{"PointCutAtEndOfText", "3.", true, 3.0f},
                    FloatCase{"FifteenDigits", "123456.789012345 ", true, 123456.789012345f},
                    FloatCase{"SixteenDigits", "1234567890.123456 ", true, 1234567890.123456f},
                    FloatCase{"ManyLeadingZeros", "0000000000000000000000.5 ", true, 0.5f},
                    FloatCase{"LargestFloat", "3.4028234e38 ", true, 3.4028234e38f},
                    // The largest float as exporters print it lies a little
                    // above it, and rounds to it.
                    FloatCase{"FloatMaximumAsExportersPrintIt", "3.4028235e38 ", true, 3.40282347e38f},
                    FloatCase{"FloatMaximumAsPrintfPrintsIt", "3.40282347e+38 ", true, 3.40282347e38f},
                    FloatCase{"NegativeFloatMaximum", "-3.4028235e38,", true, -3.40282347e38f},
                    FloatCase{"JustBelowHalfwayToInfinity", "3.40282356e38 ", true, 3.40282347e38f},
                    FloatCase{"JustBeyondFloatRange", "3.5e38 ", false, 0.0f},
                    FloatCase{"BeyondDoubleRange", "1e400 ", false, 0.0f},
                    FloatCase{"SecondPoint", "1.2.3 ", true, 1.2f}, FloatCase{"Quoted", "\"1\" ", false, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A value outside 32 bits fails instead of wrapping or stopping at the limit, so both limits are
// tried along with their neighbours one step beyond. Leading zeros do not count towards the size,
// and "1e5" gives 1 because an integer has no exponent. The lowest value is spelled -2147483647 -
// 1 because 2147483648 by itself does not fit an int.
TEST(VRMLTokenizer, ReadsIntegersAsScanfDoes)
{
    struct Case { std::string text; bool ok; int32_t value; };
    // The temporary vector lives until the loop ends, so the cursor's view of each text remains
    // valid.
    for (const Case& c : std::vector<Case>{{"0x1F ", true, 0}, {"7.9 ", true, 7}, {"-12 ", true, -12},
                                           {"+5 ", true, 5}, {"x1 ", false, 0}, {"99999999999 ", false, 0},
                                           {"000000000000000042 ", true, 42}, {"2147483647 ", true, 2147483647},
                                           {"-2147483648 ", true, -2147483647 - 1}, {"2147483648 ", false, 0},
                                           {"-2147483649 ", false, 0}, {"99999999999999999999999 ", false, 0},
                                           {"-0 ", true, 0}, {"- ", false, 0}, {"+", false, 0}, {"+-1 ", false, 0},
                                           {"-x ", false, 0}, {".5 ", false, 0}, {"1e5 ", true, 1},
                                           {"12", true, 12}, {"-3", true, -3}, {"8]", true, 8}}) {
        SCOPED_TRACE(c.text);
        Cursor cursor(c.text);
        int32_t value = -1;
        EXPECT_EQ(VRML::ReadInt32(cursor, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(VRMLTokenizer, ReadsPlainDecimalsAsFromCharsRoundsThem)
{
    // Decimals of one to twenty digits with the point anywhere, both signs:
    // the float of the correctly rounded double, whichever way it is read.
    uint64_t state = 12345;
    for (int i = 0; i < 4000; ++i) {
        // Unsigned arithmetic wraps at 2^64 by definition, and with the fixed seed every run
        // produces the same 4000 texts.
        state = state * 6364136223846793005u + 1442695040888963407u;
        const int digits = 1 + static_cast<int>((state >> 33) % 20);
        // The point may stand before digit 0, giving a text like ".57", up to position digits. The
        // digit loop never reaches that last position, so such a text is a whole number without a
        // point.
        const int point = static_cast<int>((state >> 40) % static_cast<uint64_t>(digits + 1));
        std::string text = (state >> 50) % 2 == 0 ? "-" : "";
        uint64_t digitSource = state;
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + (digitSource % 10));
            // Drops the digit just used and mixes in more of the state, so that the source does
            // not run down to zero. The sum cannot overflow: a tenth of a 64-bit number plus one
            // below 2^57.
            digitSource = digitSource / 10 + (state >> 7);
        }
        SCOPED_TRACE(text);
        double expected = 0.0;
        // The minus is skipped here and applied to the result afterwards. Rounding to nearest
        // treats both signs alike, so the expected value is the same as for the signed text.
        const char* const begin = text.data() + (text[0] == '-' ? 1 : 0);
        ASSERT_EQ(std::from_chars(begin, text.data() + text.size(), expected).ec, std::errc());
        if (text[0] == '-') expected = -expected;
        // The text needs a name of its own: a cursor made from the temporary text + " " would be
        // left viewing freed memory.
        const std::string word = text + " ";
        Cursor cursor(word);
        float value = 0.0f;
        ASSERT_TRUE(VRML::ReadFloat(cursor, value));
        // Compared exactly, not with the few units of tolerance of EXPECT_FLOAT_EQ, so a last-bit
        // rounding difference shows.
        EXPECT_EQ(value, static_cast<float>(expected));
    }

    // Nineteen digits just above the midpoint between 1 and the next float,
    // by less than the rounding of the digits to a double: the digits are
    // read exactly, and the float is the one above.
    const std::string nearMidpoint = "1.000000059604644887 ";
    Cursor cursor(nearMidpoint);
    float value = 0.0f;
    ASSERT_TRUE(VRML::ReadFloat(cursor, value));
    // The midpoint is 1 + 2^-24, or 1.000000059604644775..., and the text exceeds it by about
    // 1.116e-16, just over half the step of a double there (2.22e-16). Rounded once, the double
    // lands above the midpoint and the float goes up. A double that slipped onto the midpoint
    // itself would tie to even and give 1.
    EXPECT_EQ(value, 1.00000011920928955078125f);
}

// The read that reaches the end succeeds and loses the cursor at the same time. Success must
// therefore be taken from the return value, not from IsLost().
TEST(VRMLTokenizer, LosesTheCursorAfterAWordAtTheEndOfTheText)
{
    Cursor cursor("7");
    float value = 0.0f;
    EXPECT_TRUE(VRML::ReadFloat(cursor, value));
    EXPECT_TRUE(cursor.IsLost());
    EXPECT_FALSE(VRML::ReadFloat(cursor, value));
}

TEST(VRMLTokenizer, ReadsWordsBetweenSeparatorsAndComments)
{
    // A comment runs to the end of its line and also ends a word, so "i#j" gives only "i". Quotes
    // do not hold a word together here: "g h" in quotes comes out as two words, each with its
    // quote. The byte E9 is negative where char is signed and still has to count as part of a
    // word.
    Cursor cursor(" a,b;[c]{d}\t# e f\n\"g h\" i#j\nk\xE9 l");
    std::vector<std::string> words;
    std::string_view word;
    while (VRML::ReadWord(cursor, VRML::kBodyWordLimit, word)) words.emplace_back(word);
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c", "d", "\"g", "h\"", "i", "k\xE9", "l"}));
    EXPECT_TRUE(cursor.IsLost());
}

TEST(VRMLTokenizer, StopsAtTheFirstZeroByte)
{
    // The length is given because a string built from the bare literal would already end at the
    // zero byte, and the cursor's own cut would go untested.
    const std::string text("a\0b", 3);
    Cursor cursor(text);
    std::string_view word;
    EXPECT_TRUE(VRML::ReadWord(cursor, 10, word));
    EXPECT_EQ(word, "a");
    // The cut text is just "a", so the first read reached its end and lost the cursor.
    EXPECT_FALSE(VRML::ReadWord(cursor, 10, word));
}

TEST(VRMLTokenizer, CutsWordsToTheLimitAndPassesTheRest)
{
    Cursor cursor("abcdefgh next");
    std::string_view word;
    ASSERT_TRUE(VRML::ReadWord(cursor, 3, word));
    EXPECT_EQ(word, "abc");
    // Had the cut left the cursor inside the long word, this read would give "def".
    ASSERT_TRUE(VRML::ReadWord(cursor, 3, word));
    EXPECT_EQ(word, "nex");
}

// In the first case the depth goes to 1 at position 2, 2 at 6, back to 1 at 10 and to 0 at 14, so
// the end is 15, one past the closer. A closer met before any opener ends the search at once, as
// in "x } { }", which gives 3.
TEST(VRMLTokenizer, FindsTheEndOfABlock)
{
    struct Case { std::string text; size_t end; };
    for (const Case& c : std::vector<Case>{{"x { a { b } c } d", 15}, {"x } { }", 3}, {"x { ", VRML::kLost},
                                           {"no closer", VRML::kLost},
                                           {"x { { } { { } } } {", 17}, {"x { a } { b }", 7},
                                           {"x { { }", VRML::kLost}, {"x {{}}{", 6}}) {
        SCOPED_TRACE(c.text);
        // Cursor's constructor is explicit, so a std::string can only convert to a string_view
        // here. This is the overload that keeps no answers between calls.
        EXPECT_EQ(VRML::FindBlockEnd(c.text, 0, '{', '}'), c.end);
    }
}

// Comments and strings hide each other's marks: a # inside a string starts no comment, and a quote
// inside a comment opens no string. Whichever begins first decides, so both must be followed in
// one pass from the start.
TEST(VRMLTokenizer, FindsNoBracketInACommentOrString)
{
    struct Case { std::string text; size_t end; };
    for (const Case& c : std::vector<Case>{{"x { # } \n }", 11},
                                           {"x { \"}\" }", 9},
                                           {"x { \"{\" } y", 9},
                                           {"x # {\n{ }", 9},
                                           {"x { \"a\\\"}\" } }", 12},     // a quote after a backslash
                                           {"x { \"a\\\\\" } \"}\" }", 11},   // a backslash before the quote
                                           {"x { \"#\" } }", 9},             // no comment inside a string
                                           {"x { # \"\n } \"", 10},          // no string inside a comment
                                           {"x { \"} }", VRML::kLost},        // a string to the end of the text
                                           {"x { # } }", VRML::kLost}}) {     // a comment to the end of the text
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VRML::FindBlockEnd(c.text, 0, '{', '}'), c.end);
    }
}

TEST(VRMLTokenizer, BooleanWithDefaultLeavesAWordThatIsNoBoolean)
{
    Cursor cursor(" true height");
    // Only upper-case words are booleans, so "true" does not convert and the result comes from the
    // default. Reading the word again below shows that it was left in place.
    const auto value = VRML::ReadSFBool(cursor, true);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->value);
    std::string_view word;
    ASSERT_TRUE(VRML::ReadWord(cursor, VRML::kBodyWordLimit, word));
    EXPECT_EQ(word, "true");

    Cursor withoutDefault(" true height");
    EXPECT_EQ(VRML::ReadSFBool(withoutDefault), nullptr);
    EXPECT_TRUE(withoutDefault.IsLost());

    Cursor falseWord("FALSE ");
    const auto no = VRML::ReadSFBool(falseWord);
    ASSERT_NE(no, nullptr);
    EXPECT_FALSE(no->value);
    EXPECT_TRUE(no->set);
}

// Unlike a boolean, a number passes the word that did not convert: "abc" is used up and the next
// read gives 5.
TEST(VRMLTokenizer, FloatWithDefaultConsumesTheWordThatDoesNotConvert)
{
    Cursor cursor("abc 5 ");
    const auto value = VRML::ReadSFFloat(cursor, 1.0f);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->value, 1.0f);
    float next = 0.0f;
    EXPECT_TRUE(VRML::ReadFloat(cursor, next));
    EXPECT_EQ(next, 5.0f);

    Cursor empty("   ");
    // With no word at all the default still comes back, so a non-null result does not mean that
    // the cursor can be read further.
    const auto fallback = VRML::ReadSFInt32(empty, -1);
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->value, -1);
    EXPECT_TRUE(empty.IsLost());
}

TEST(VRMLTokenizer, VectorWithAWordThatDoesNotConvertIsAbsentAndReadingGoesOn)
{
    Cursor cursor("1 x 3 4 ");
    // All three words "1 x 3" are taken although the second fails, so the next number is 4.
    // Stopping at the failure would leave 3 to be read next.
    EXPECT_EQ(VRML::ReadSFVec3f(cursor), nullptr);
    EXPECT_FALSE(cursor.IsLost());
    float next = 0.0f;
    EXPECT_TRUE(VRML::ReadFloat(cursor, next));
    EXPECT_EQ(next, 4.0f);

    Cursor rotation("0 1 0 1.57 ");
    const auto turn = VRML::ReadSFRotation(rotation);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->value, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.57f}));

    Cursor shortVector("1 2");
    // The "2" reaches the end of the text and loses the cursor, so the third component finds no
    // word.
    EXPECT_EQ(VRML::ReadSFVec3f(shortVector), nullptr);
    EXPECT_TRUE(shortVector.IsLost());
}

TEST(VRMLTokenizer, ColourComponentsOutsideTheRangeBecomeOneHalf)
{
    Cursor cursor("1.5, -0.2, 0.3 ");
    const auto colour = VRML::ReadSFColor(cursor);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->value, (VRML::Float3{0.5f, 0.5f, 0.3f}));

    Cursor bad("1 x 0 ");
    // A colour is stricter than a vector: a word that does not convert loses the cursor instead of
    // letting reading go on.
    EXPECT_EQ(VRML::ReadSFColor(bad), nullptr);
    EXPECT_TRUE(bad.IsLost());
}

TEST(VRMLTokenizer, ReadsIntegerLists)
{
    // When ok is false, values and next are not looked at and the cursor must be lost. An empty
    // next in a successful case means that reading used up the text, as with "5".
    struct Case { std::string text; bool ok; std::vector<int32_t> values; std::string next; };
    // An empty result differs from a failure: "[ ]" gives a list without values, while "[1 2" and
    // the empty text give null. A quoted stretch counts as blank when a list is tested for
    // emptiness, so the list holding only "1 2" in quotes is empty too. In "} [4 5]" nothing is
    // consumed, and the next word is "4" because the brace and bracket are mere separators to
    // ReadWord.
    const std::vector<Case> cases = {
        {"[ ] after", true, {}, "after"},
        {"[ , ,] after", true, {}, "after"},
        {"[] after", true, {}, "after"},
        {"[ \"1 2\" ] after", true, {}, "after"},
        {"[1, 2, 3,] after", true, {1, 2, 3}, "after"},
        {"# a comment\n[4 5]after", true, {4, 5}, "after"},
        {"# a ] [ comment\n[4 5]after", true, {4, 5}, "after"},
        {"[1 2 # ] 7\n 3] x", true, {1, 2, 3}, "x"},
        {"[1 2 x 4] after", false, {}, ""},
        {"[1 2", false, {}, ""},
        // One value without brackets is a list of one; none is an empty list,
        // and a word that is no number is left to be read next.
        {"7 8 [9]", true, {7}, "8"},
        {"-4, after", true, {-4}, "after"},
        {"5", true, {5}, ""},
        {"} [4 5]", true, {}, "4"},
        {"] after", true, {}, "after"},
        {"solid FALSE [4 5]", true, {}, "solid"},
        {"", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Cursor cursor(c.text);
        const auto list = VRML::ReadMFInt32(cursor);
        // Fatal on purpose of the pointer: the lines below dereference the list, so a mismatch has
        // to leave the test here.
        ASSERT_EQ(list != nullptr, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(cursor.IsLost());
            continue;
        }
        EXPECT_EQ(list->values, c.values);
        EXPECT_EQ(list->GetCount(), c.values.size());
        if (c.next.empty()) {
            EXPECT_TRUE(cursor.IsLost());
            continue;
        }
        std::string_view word;
        ASSERT_TRUE(VRML::ReadWord(cursor, VRML::kBodyWordLimit, word));
        EXPECT_EQ(word, c.next);
    }
}

TEST(VRMLTokenizer, ReadsColourAndVectorLists)
{
    Cursor colours("[1 0 0, 0 2 1]");
    const auto colourList = VRML::ReadMFColor(colours);
    ASSERT_NE(colourList, nullptr);
    // Commas do not mark off elements; every three words make one. The component 2 lies above 1
    // and becomes 0.5, as in a single colour.
    EXPECT_EQ(colourList->values, (std::vector<VRML::Float3>{{1, 0, 0}, {0, 0.5f, 1}}));

    Cursor vectors("[1 2 3, 4 5 6]");
    const auto vectorList = VRML::ReadMFVec3f(vectors);
    ASSERT_NE(vectorList, nullptr);
    EXPECT_EQ(vectorList->values, (std::vector<VRML::Float3>{{1, 2, 3}, {4, 5, 6}}));

    Cursor broken("[1 2 3, 4 5 y]");
    // One bad word in the last element discards the whole list, including the elements already
    // read.
    EXPECT_EQ(VRML::ReadMFVec3f(broken), nullptr);
    EXPECT_TRUE(broken.IsLost());

    Cursor single("0 0.5 1 }");
    const auto singleColour = VRML::ReadMFColor(single);
    ASSERT_NE(singleColour, nullptr);
    EXPECT_EQ(singleColour->values, (std::vector<VRML::Float3>{{0, 0.5f, 1}}));

    Cursor shortSingle("1 2 } x");
    // The brace does not end a vector that has begun. It is passed as a separator, the third
    // component reads "x", and the conversion fails.
    EXPECT_EQ(VRML::ReadMFVec3f(shortSingle), nullptr);
    EXPECT_TRUE(shortSingle.IsLost());
}

TEST(VRMLTokenizer, GivesAListItsRoomAtOnce)
{
    // Grown element by element, a list of five held room for eight.
    Cursor integers("[1, 2, 3, 4, 5] after");
    const auto integerList = VRML::ReadMFInt32(integers);
    ASSERT_NE(integerList, nullptr);
    // Capacity equal to the element count shows that the room was set aside from a count of the
    // words before any was stored.
    EXPECT_EQ(integerList->values.capacity(), 5u);

    Cursor vectors("[1 2 3, 4 5 6, 7 8 9, 1 1 1, 2 2 2]");
    const auto vectorList = VRML::ReadMFVec3f(vectors);
    ASSERT_NE(vectorList, nullptr);
    // Fifteen words at three to an element give room for five.
    EXPECT_EQ(vectorList->values.capacity(), 5u);

    // Every separator counts, across the sixteen bytes counted at a time.
    std::string mixed = "[";
    // The last two entries are runs of separators, which must count as a single gap between words.
    const std::string separators[] = {" ", "\t", "\n", "\v", "\f", "\r", ",", ";", "{", "}", " ,\t", ";;"};
    // The numbers grow from one digit to four, which shifts the separators to varying places
    // within the blocks of sixteen bytes. A separator also stands before the closing bracket and
    // must not add an element.
    for (int i = 0; i < 100; ++i) mixed += std::to_string(i * 37) + separators[i % 12];
    mixed += "]";
    // Made only once the text is complete, since appending could move the characters the cursor
    // views.
    Cursor mixedCursor(mixed);
    const auto mixedList = VRML::ReadMFInt32(mixedCursor);
    ASSERT_NE(mixedList, nullptr);
    EXPECT_EQ(mixedList->values.size(), 100u);
    EXPECT_EQ(mixedList->values.capacity(), 100u);
    EXPECT_EQ(mixedList->values[99], 99 * 37);

    // A last element that reads on past the "]" still finds its room.
    Cursor across("[1 2 3, 4 5] 6");
    const auto acrossList = VRML::ReadMFVec3f(across);
    ASSERT_NE(acrossList, nullptr);
    // The brackets hold five words, which is no multiple of three. The second vector takes its
    // third component, 6, from behind the "]", so the list has two elements although the words
    // inside fill only one.
    EXPECT_EQ(acrossList->values, (std::vector<VRML::Float3>{{1, 2, 3}, {4, 5, 6}}));
}

}  // namespace
