// Number texts that grow to their value: the widest doubles, every digit,
// checked against the C library's printf in the C locale.

#include "core/NumberText.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string CPrintf(const char* layout, double value, int decimals)
{
    std::vector<char> text(2000);
    const int length = std::snprintf(text.data(), text.size(), layout, decimals, value);
    EXPECT_GT(length, 0);
    EXPECT_LT(length, static_cast<int>(text.size()));
    return std::string(text.data(), static_cast<size_t>(length));
}

TEST(FixedText, WritesEveryDigitOfTheWidestValues)
{
    const double values[] = {0.0, -0.0, 1.5, -2.25, 1e57, -1e57, 1e300, -DBL_MAX, DBL_MAX, DBL_MIN,
                             std::numeric_limits<double>::denorm_min()};
    for (const int decimals : {0, 1, 3, 6, 20}) {
        for (const double value : values) {
            SCOPED_TRACE(testing::Message() << value << " with " << decimals);
            EXPECT_EQ(FixedText(value, decimals), CPrintf("%.*f", value, decimals));
        }
    }
    EXPECT_EQ(FixedText(-DBL_MAX, 6).size(), 1u + 309u + 1u + 6u);
}

TEST(FixedText, ReadsANegativeDecimalsAsNone)
{
    EXPECT_EQ(FixedText(2.5, -4), "2");
    EXPECT_EQ(FixedText(3.5, -1), "4");
}

// Ordinary numbers are formatted on a 64-character line on the stack and the
// rest at the widest room: texts either side of that line, appended after
// what the output already holds.
TEST(FixedText, AppendsTextsEitherSideOfTheStackLine)
{
    for (const size_t length : {1u, 62u, 63u, 64u, 65u, 66u, 400u}) {
        // 12345 and a point: six characters before the decimals.
        const int decimals = length < 6 ? 0 : static_cast<int>(length) - 6;
        const double value = length < 6 ? 7.0 : 12345.0;
        SCOPED_TRACE(testing::Message() << "length " << length);
        std::string out = "<Parameter>";
        AppendFixedText(out, value, decimals);
        EXPECT_EQ(out, "<Parameter>" + CPrintf("%.*f", value, decimals));
        EXPECT_EQ(out.size(), 11u + length);
    }
    std::string out = "x";
    AppendFixedText(out, -DBL_MAX, 6);
    EXPECT_EQ(out, "x" + CPrintf("%.*f", -DBL_MAX, 6));
}

TEST(PrintfText, KeepsTheWholeText)
{
    const std::string expected = CPrintf("%.*f", DBL_MAX, 6) + ", " + CPrintf("%.*f", -DBL_MAX, 6);
    EXPECT_EQ(PrintfText("%f, %f", DBL_MAX, -DBL_MAX), expected);
    EXPECT_EQ(PrintfText("%s-%03d", std::string(5000, 'a').c_str(), 7), std::string(5000, 'a') + "-007");
    EXPECT_EQ(PrintfText("%s", ""), "");
    // Either side of the length that is formatted once on the stack.
    for (const size_t length : {254u, 255u, 256u, 257u}) {
        EXPECT_EQ(PrintfText("%s%d", std::string(length - 1, 'b').c_str(), 9), std::string(length - 1, 'b') + "9")
            << length;
    }
}

}  // namespace
