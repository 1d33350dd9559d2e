/*
 * Holds the number readers to the C library's results: how many characters a text takes, which
 * value it gives and what a refusal leaves behind. Two tables cover double and int64_t, with one
 * test per row; the tests after them cover the bounded, whole-text and float forms, the
 * out-of-range flag and the locale. The tables start the output at a value that no accepted row
 * expects, so a refusal that wrote to it would show. Only the locale test changes the state of the
 * process, and it puts the old locale back.
 */
#include "core/LeadingNumber.h"

#include <cfloat>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

// Expected values are what the C library's strtod and strtoll give in the C locale.
struct FloatingCase {
    const char* name;
    std::string text;
    // Counted from the start of the text, blanks and sign included: four blanks and one digit make
    // 5.
    size_t taken;  // 0: no number
    double value;
};

class LeadingFloatingTest : public testing::TestWithParam<FloatingCase> {};

TEST_P(LeadingFloatingTest, ReadsAsTheCLibrary)
{
    const FloatingCase& c = GetParam();
    double value = 12345.0;
    EXPECT_EQ(ReadLeadingNumber(c.text, value), c.taken);
    // A refused row's own value is not looked at. NaN is unequal to itself, so a "nan" row would
    // need another check than EXPECT_EQ.
    EXPECT_EQ(value, c.taken == 0 ? 12345.0 : c.value);
}

const double kInf = std::numeric_limits<double>::infinity();

// "1e400" is matched whole but does not fit, so its value comes from the strtod_l fallback:
// infinity, with all 5 characters taken. The sign is put on afterwards, which gives -infinity for
// "-1e400". In "- 1" the digits would have to start at the blank, so nothing is read.
INSTANTIATE_TEST_SUITE_P(Texts, LeadingFloatingTest, testing::Values(
    FloatingCase{"Plain", "1.5", 3, 1.5},
    FloatingCase{"Minus", "-2", 2, -2.0},
    FloatingCase{"Plus", "+2.5", 4, 2.5},
    FloatingCase{"BlanksFirst", " \t\r\n1", 5, 1.0},
    FloatingCase{"TrailingTextIgnored", "3.25mm", 4, 3.25},
    FloatingCase{"OldExponent", "1e-005", 6, 1e-5},
    FloatingCase{"GlibcExponent", "1e-05", 5, 1e-5},
    FloatingCase{"PointFirst", ".5", 2, 0.5},
    FloatingCase{"MinusMinus", "--1", 0, 0.0},
    FloatingCase{"PlusMinus", "+-1", 0, 0.0},
    FloatingCase{"PlusPlus", "++1", 0, 0.0},
    FloatingCase{"MinusPlus", "-+1", 0, 0.0},
    FloatingCase{"BlankAfterSign", "- 1", 0, 0.0},
    FloatingCase{"SignAlone", "-", 0, 0.0},
    FloatingCase{"Empty", "", 0, 0.0},
    FloatingCase{"Letters", "abc", 0, 0.0},
    FloatingCase{"DecimalCommaStopsThere", "1,5", 1, 1.0},
    FloatingCase{"HexReadsItsZero", "0x10", 1, 0.0},
    FloatingCase{"Infinity", "-inf", 4, -kInf},
    FloatingCase{"TooLarge", "1e400", 5, kInf},
    FloatingCase{"TooLargeNegative", "-1e400", 6, -kInf},
    FloatingCase{"TooSmall", "1e-400", 6, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntegerCase {
    const char* name;
    std::string text;
    size_t taken;
    int64_t value;
};

class LeadingIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(LeadingIntegerTest, ReadsAsTheCLibrary)
{
    const IntegerCase& c = GetParam();
    int64_t value = 777;
    EXPECT_EQ(ReadLeadingNumber(c.text, value), c.taken);
    EXPECT_EQ(value, c.taken == 0 ? 777 : c.value);
}

// The rows around 2^63 test the cap. For "9223372036854775808" the magnitude before the last digit
// is 922337203685477580, just equal to (2^63 - 8) / 10, so it grows to 2^63 and reads as the
// largest value. A last 9 exceeds its bound and sets the cap directly. Digits after the cap are
// still counted, so 23 nines take 23. "-18446744073709551616" is -2^64, whose magnitude would wrap
// to 0 in 64 bits without the cap.
INSTANTIATE_TEST_SUITE_P(Texts, LeadingIntegerTest, testing::Values(
    IntegerCase{"Plain", "42", 2, 42},
    IntegerCase{"Minus", " -42x", 4, -42},
    IntegerCase{"Plus", "+7", 2, 7},
    IntegerCase{"PointStops", "3.9", 1, 3},
    IntegerCase{"MinusMinus", "--1", 0, 0},
    IntegerCase{"PlusMinus", "+-1", 0, 0},
    IntegerCase{"PlusPlus", "++1", 0, 0},
    IntegerCase{"MinusPlus", "-+1", 0, 0},
    IntegerCase{"SignAlone", "+", 0, 0},
    IntegerCase{"Largest", "9223372036854775807", 19, std::numeric_limits<int64_t>::max()},
    IntegerCase{"Smallest", "-9223372036854775808", 20, std::numeric_limits<int64_t>::min()},
    IntegerCase{"NextToSmallest", "-9223372036854775807", 20, -std::numeric_limits<int64_t>::max()},
    IntegerCase{"OnePastLargest", "9223372036854775808", 19, std::numeric_limits<int64_t>::max()},
    IntegerCase{"OnePastSmallest", "-9223372036854775809", 20, std::numeric_limits<int64_t>::min()},
    IntegerCase{"TenPastLargest", "9223372036854775817", 19, std::numeric_limits<int64_t>::max()},
    IntegerCase{"TwentyDigits", "10000000000000000000", 20, std::numeric_limits<int64_t>::max()},
    IntegerCase{"TwentyDigitsNegative", "-10000000000000000000", 21, std::numeric_limits<int64_t>::min()},
    IntegerCase{"UnsignedLargest", "18446744073709551615", 20, std::numeric_limits<int64_t>::max()},
    IntegerCase{"UnsignedLargestPlusOneNegative", "-18446744073709551616", 21, std::numeric_limits<int64_t>::min()},
    IntegerCase{"LargestWithADigitMore", "92233720368547758070", 20, std::numeric_limits<int64_t>::max()},
    IntegerCase{"SmallestWithADigitMore", "-92233720368547758080", 21, std::numeric_limits<int64_t>::min()},
    IntegerCase{"SaturatesHigh", "99999999999999999999999", 23, std::numeric_limits<int64_t>::max()},
    IntegerCase{"SaturatesLow", "-99999999999999999999999", 24, std::numeric_limits<int64_t>::min()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LeadingNumber, BoundedIntegerRefusesValuesOutsideItsRange)
{
    int32_t value = 5;
    EXPECT_EQ(ReadLeadingNumber("12", 0, 100, value), 2u);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(ReadLeadingNumber("101", 0, 100, value), 0u);
    EXPECT_EQ(ReadLeadingNumber("-1", 0, 100, value), 0u);
    // The range would admit both 1 and -1, so this refusal can only come from the second sign.
    EXPECT_EQ(ReadLeadingNumber("+-1", -100, 100, value), 0u);
    // 2^32 passes the widest low and high, so the int32_t limits must refuse it; a bare cast would
    // store 0.
    EXPECT_EQ(ReadLeadingNumber("4294967296", INT64_MIN, INT64_MAX, value), 0u);
    EXPECT_EQ(value, 12);
}

TEST(LeadingNumber, WholeNumberRefusesTextAfterIt)
{
    double real = 1.0;
    int64_t integer = 1;
    EXPECT_TRUE(ReadWholeNumber(" 2.5", real));
    EXPECT_EQ(real, 2.5);
    // The number takes 3 of the 4 characters; a blank is allowed before it but not after it.
    EXPECT_FALSE(ReadWholeNumber("2.5 ", real));
    EXPECT_FALSE(ReadWholeNumber("+-2.5", real));
    EXPECT_EQ(real, 2.5);
    EXPECT_TRUE(ReadWholeNumber("-3", integer));
    EXPECT_EQ(integer, -3);
    // The integer reader stops at the point with 1 of 3 characters taken, so even a zero fraction
    // is refused.
    EXPECT_FALSE(ReadWholeNumber("3.0", integer));
    EXPECT_FALSE(ReadWholeNumber("--3", integer));
    EXPECT_EQ(integer, -3);
}

TEST(LeadingNumber, OutOfRangeIsTold)
{
    double value = 0.0;
    bool outOfRange = false;
    EXPECT_EQ(ReadLeadingNumber("1e999", value, &outOfRange), 5u);
    EXPECT_TRUE(outOfRange);
    // A successful read assigns the flag either way, so the reused variable goes back to false. A
    // refused text leaves it as it was.
    EXPECT_EQ(ReadLeadingNumber("1e9", value, &outOfRange), 3u);
    EXPECT_FALSE(outOfRange);
}

TEST(LeadingNumber, FloatTellsWhatLiesBeyondItsRange)
{
    // 1e-40 lies below the smallest normal float but still fits as a denormal, so it is not out of
    // range; 1e-50 is too small even for that and reads as 0 with the flag set.
    const struct {
        const char* text;
        size_t taken;
        float value;
        bool outOfRange;
    } cases[] = {{"2.5", 3, 2.5f, false},
                 {"-1e39", 5, -std::numeric_limits<float>::infinity(), true},
                 {"1e-50", 5, 0.0f, true},
                 {"3e38", 4, 3e38f, false},
                 // Up to FLT_MAX plus half a unit in the last place (3.40282357e38
                 // rounded), strtof gives FLT_MAX: "%.9g" writes FLT_MAX as the first.
                 {"3.40282347e38", 13, FLT_MAX, false},
                 {"3.4028235e38", 12, FLT_MAX, false},
                 {"-3.40282356e38", 14, -FLT_MAX, false},
                 {"3.4028236e38", 12, std::numeric_limits<float>::infinity(), true},
                 // Rounded once: through a double this text lies exactly halfway
                 // between 1 and the next float and would round to even, 1.
                 {"1.0000000596046448", 18, 1.00000011920928955078125f, false},
                 {"1e-40", 5, 1e-40f, false},
                 {"+-1", 0, 9.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The refused row expects this same 9, which shows that the value was left alone.
        float value = 9.0f;
        bool outOfRange = false;
        EXPECT_EQ(ReadLeadingNumber(c.text, value, &outOfRange), c.taken);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(outOfRange, c.outOfRange);
        // For a refused text strtof returns 0, not the untouched 9, so only accepted rows can be
        // compared.
        if (c.taken > 0) {
            EXPECT_EQ(value, std::strtof(c.text, nullptr));   // the test runs in the C locale
        }
    }
}

// A user's decimal comma must not change what a file's "1.5" reads as.
TEST(LeadingNumber, IgnoresTheLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text the pointer
    // refers to.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no decimal-comma locale installed";
    double point = 0.0;
    double large = 0.0;
    const size_t pointTaken = ReadLeadingNumber("1.5", point);
    // Too large for a double, so this takes the strtod_l path. A plain strtod would stop at the
    // point under this locale and give 1 instead of infinity.
    const size_t largeTaken = ReadLeadingNumber("1.5e999", large);
    // Restored before the checks, so that they and later tests run under the old locale.
    std::setlocale(LC_ALL, oldLocale.c_str());
    EXPECT_EQ(pointTaken, 3u);
    EXPECT_EQ(point, 1.5);
    EXPECT_EQ(largeTaken, 7u);
    EXPECT_EQ(large, std::numeric_limits<double>::infinity());
}

}  // namespace
