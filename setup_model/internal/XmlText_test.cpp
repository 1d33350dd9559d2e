#include "setup_model/internal/XmlText.h"

#include <clocale>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(SetupText, EscapesMarkupOnlyAndKeepsOtherBytes)
{
    struct Case {
        const char* in;
        const char* text;
        const char* attribute;
    };
    const Case cases[] = {
        {"probe 1", "probe 1", "probe 1"},
        {"a&b", "a&amp;b", "a&amp;b"},
        {"<t>", "&lt;t&gt;", "&lt;t&gt;"},
        {"say \"hi\"", "say \"hi\"", "say &quot;hi&quot;"},
        {"\xA7\xE4", "\xA7\xE4", "\xA7\xE4"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string text = "x";
        setup_text::AppendText(text, c.in);
        EXPECT_EQ(text, std::string("x") + c.text);
        std::string attribute;
        setup_text::AppendAttribute(attribute, c.in);
        EXPECT_EQ(attribute, c.attribute);
    }
}

TEST(SetupText, WritesNumbersAsTheCLibraryDoesWhateverTheLocale)
{
    // A decimal-comma locale must not reach the document.
    const char* previous = std::setlocale(LC_ALL, "de_DE.UTF-8");
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.000000"},
        {-1.0, "-1.000000"},
        {101.0, "101.000000"},
        {2.5, "2.500000"},
        {0.0000005, "0.000000"},   // the binary value lies just below the half: rounds down, as printf does
        {1e24, "999999999999999983222784.000000"},   // longer than the original's 31 characters: written whole
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "-nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        setup_text::AppendFixed(out, c.value);
        EXPECT_EQ(out, c.text);
        char reference[400];
        std::snprintf(reference, sizeof reference, "%f", c.value);
        if (previous == nullptr || std::string(reference).find(',') == std::string::npos) {
            EXPECT_EQ(out, reference);
        }
    }
    std::string whole;
    setup_text::AppendInt(whole, -2147483647 - 1);
    setup_text::AppendInt(whole, 7);
    EXPECT_EQ(whole, "-21474836487");
    if (previous != nullptr) std::setlocale(LC_ALL, "C");
}

}  // namespace
