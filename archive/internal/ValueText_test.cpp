/*
 * Pins down the number texts of stored values from both sides: what the lenient readers make of
 * blanks, signs, trailing characters and numbers out of range, and what the writers produce. Most
 * tests walk a table of texts with the expected results. Reader and writer meet where the largest
 * double must survive a round trip, and under a locale with a decimal comma.
 */
#include "archive/internal/ValueText.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace archive_internal {
namespace {

TEST(ValueText, ReadsLeadingIntegersAsTheCLibraryDoes)
{
    const struct { const char* text; int64_t value; bool found; } cases[] = {
        {"7", 7, true},           {"  -12", -12, true}, {"+5", 5, true},  {"12abc", 12, true},
        {"abc", 0, false},        {"", 0, false},       {"-", 0, false},  {"\t 1", 1, true},
        {"4294967295", 4294967295LL, true}, {"2.5", 2, true},
        // Past 64 bits the nearest limit, as strtoll gives it.
        {"99999999999999999999", INT64_MAX, true}, {"-99999999999999999999", INT64_MIN, true},
        {"+-1", 0, false},
        // Digits alone, as most stored values are: 18 of them never overflow, 19 may.
        {"0", 0, true}, {"007", 7, true}, {"999999999999999999", 999999999999999999LL, true},
        {"9999999999999999999", INT64_MAX, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of what is expected, so a call that never sets it fails the test.
        bool found = !c.found;
        EXPECT_EQ(ParseLeadingInteger(c.text, &found), c.value);
        EXPECT_EQ(found, c.found);
    }
    // Low bits of the value give the 32-bit and 8-bit readings.
    EXPECT_EQ(static_cast<uint32_t>(ParseLeadingInteger("-1")), 4294967295u);
    // 300 is 256 + 44, and 70000 below is 65536 + 4464; the casts keep the remainders.
    EXPECT_EQ(static_cast<uint8_t>(ParseLeadingInteger("300")), 44);
    EXPECT_EQ(static_cast<uint16_t>(ParseLeadingInteger("70000")), 4464);
}

TEST(ValueText, ReadsFloatingNumbersInBothExponentForms)
{
    const struct { const char* text; double value; } cases[] = {
        {"0.1", 0.1}, {"1e-005", 1e-5}, {"1e-05", 1e-5}, {" -3", -3.0}, {"+2.5x", 2.5}, {"abc", 0.0}, {"", 0.0},
        {"1", 1.0},   {".5", 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLeadingFloating(c.text), c.value);
    }
}

TEST(ValueText, ReadsOneOptionalSignOnly)
{
    // strtod reads no number from a text with two signs; neither may we.
    const struct { const char* text; double value; bool found; } cases[] = {
        {"--1", 0.0, false}, {"+-1", 0.0, false}, {"-+1", 0.0, false}, {"++1", 0.0, false},
        {" - 1", 0.0, false}, {"-1", -1.0, true}, {"+1", 1.0, true}, {"-.5", -0.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool found = !c.found;
        EXPECT_EQ(ParseLeadingFloating(c.text, &found), c.value);
        EXPECT_EQ(found, c.found);
    }
}

TEST(ValueText, ReadsNumbersBeyondDoubleRangeAsTheCLibraryDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double max = std::numeric_limits<double>::max();
    // The border to infinity lies in the fifteenth digit: a mantissa ending in 232 still reads as
    // the largest double, one ending in 233 does not.
    const struct { const char* text; double value; } cases[] = {
        {"1e400", inf},         {"-1e400", -inf},         {"1e99999", inf},   {"1.8e308", inf},
        {"1e-400", 0.0},        {"-1e-400", -0.0},        {"4.9e-324", 4.9e-324},
        {"1e-320", 1e-320},     {"1.7976931348623157e+308", max},
        // DBL_MAX as "%.15g" and "%.16g" write it: both round above DBL_MAX.
        {"1.79769313486232e+308", max}, {"-1.79769313486232e+308", -max}, {"1.797693134862316e+308", max},
        {"1.79769313486233e+308", inf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        bool found = false;
        const double value = ParseLeadingFloating(c.text, &found);
        EXPECT_TRUE(found);
        EXPECT_EQ(value, c.value);
        // 0.0 and -0.0 compare equal, so only the sign bit shows that "-1e-400" kept its minus.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
    // 17 digits give the largest double exactly, while 15 and 16 round above it and need the
    // reader to bring them back.
    for (int precision : {15, 16, 17}) {
        SCOPED_TRACE(precision);
        EXPECT_EQ(ParseLeadingFloating(FormatGeneral(max, precision)), max);
        EXPECT_EQ(ParseLeadingFloating(FormatGeneral(-max, precision)), -max);
    }
}

TEST(ValueText, FormatsLikePrintfGeneral)
{
    EXPECT_EQ(FormatGeneral(0.1, 15), "0.1");
    EXPECT_EQ(FormatGeneral(1.0, 6), "1");
    EXPECT_EQ(FormatGeneral(1e-5, 15), "1e-05");
    EXPECT_EQ(FormatGeneral(1.0 / 3.0, 15), "0.333333333333333");
    EXPECT_EQ(FormatGeneral(1.0 / 3.0, 16), "0.3333333333333333");
    // A float third widened to double is about 0.33333334; six digits hide the difference.
    EXPECT_EQ(FormatGeneral(static_cast<double>(1.0f / 3.0f), 6), "0.333333");
    // Seven digits before the point are more than the precision of 6, so the exponent form is
    // chosen.
    EXPECT_EQ(FormatGeneral(1234567.0, 6), "1.23457e+06");
    EXPECT_EQ(FormatSigned(-128), "-128");
    EXPECT_EQ(FormatUnsigned(4294967295u), "4294967295");
}

TEST(ValueText, IgnoresTheDecimalCommaLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // A later setlocale call may overwrite the text behind the returned pointer, so the name is
    // copied first.
    const std::string saved = old ? old : "C";
    // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no decimal-comma locale";
    // EXPECT rather than ASSERT, so that a failure still reaches the line that restores the locale
    // for later tests.
    EXPECT_EQ(FormatGeneral(0.5, 15), "0.5");
    EXPECT_EQ(ParseLeadingFloating("0.5"), 0.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace archive_internal
