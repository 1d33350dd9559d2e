/*
 * Checks the escaping, the number layouts and the value type words against texts written by hand,
 * and the numbers also against the C library's printf. The two number tests switch the whole
 * process to a decimal-comma locale and set "C" again at their end, because other tests share that
 * setting. On a machine without the German locale the switch has no effect; the tests still pass
 * there but do not show independence from the locale.
 */
#include "setup_model/internal/XmlText.h"

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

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
        // The leading "x" shows that the function appends and does not replace what is there.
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
        // The longest "%f" text of a double has 309 digits before the point and six after it, so
        // 400 characters hold any value.
        char reference[400];
        std::snprintf(reference, sizeof reference, "%f", c.value);
        // Here previous is the result of the switch above, null when the locale is missing. With a
        // comma in force printf gives "2,500000", so such a reference is passed over and only the
        // handwritten text counts.
        if (previous == nullptr || std::string(reference).find(',') == std::string::npos) {
            EXPECT_EQ(out, reference);
        }
    }
    std::string whole;
    // The smallest 32-bit value is written as a difference because 2147483648 does not fit an int.
    // The 7 follows without a separator, since AppendInt adds none.
    setup_text::AppendInt(whole, -2147483647 - 1);
    setup_text::AppendInt(whole, 7);
    EXPECT_EQ(whole, "-21474836487");
    if (previous != nullptr) std::setlocale(LC_ALL, "C");
}

TEST(SetupText, WritesWideGeneralNumbersAsTheCLibraryDoes)
{
    // The filter passband and its companions are written "%31g".
    EXPECT_EQ([] { std::string out; setup_text::AppendGeneral(out, 100.0, 31); return out; }(),
              std::string(28, ' ') + "100");
    EXPECT_EQ([] { std::string out; setup_text::AppendGeneral(out, 7.0, 31); return out; }(),
              std::string(30, ' ') + "7");
    // Several values sit where "%g" changes its form: 123456 stays plain while 1234567 becomes
    // "1.23457e+06", 999999.5 rounds up to "1e+06", and 0.0001 stays plain while 0.00001234
    // becomes "1.234e-05".
    const double values[] = {0.0,      -0.0,     7.0,       16.5,       -3.25,   0.1,      1e-5,     123456.0,
                             1234567., 1e15,     -2.5e-300, 1.0 / 3.0,  999999.5, 0.0001,  0.00001234, 1e300,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min()};
    // The references are all made under "C", with a decimal point, before the comma locale is set
    // for the comparison.
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> references;
    for (double value : values) {
        char reference[64];
        std::snprintf(reference, sizeof reference, "%31g", value);
        references.push_back(reference);
    }
    // Our text must not follow a decimal-comma locale.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (size_t i = 0; i < references.size(); ++i) {
        SCOPED_TRACE(references[i]);
        std::string out = "x";
        setup_text::AppendGeneral(out, values[i], 31);
        EXPECT_EQ(out, "x" + references[i]);
    }
    std::setlocale(LC_ALL, "C");
}

TEST(SetupText, NamesValueTypes)
{
    EXPECT_STREQ(setup_text::DataTypeWord(3, false), "6D");
    // Code 4 has a word only when the caller asks for the time word; 0 is no known code and stays
    // empty even then.
    EXPECT_STREQ(setup_text::DataTypeWord(4, true), "time");
    EXPECT_STREQ(setup_text::DataTypeWord(4, false), "");
    EXPECT_STREQ(setup_text::DataTypeWord(0, true), "");
}

}  // namespace
