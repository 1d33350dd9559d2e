/*
 * Checks the stored text of each kind of value and its way back, then the reads that must be
 * refused, the program key's path, and copying, export and import. Every test builds its own
 * folder, store and key, in that order because the key borrows the store. The kinds share one
 * parameterized test: Case packs a value with its access and comparison into a ValueCase, so a new
 * kind needs only another entry in the list.
 */
#include "probe_calibration/CRegistry.h"

#include <cfloat>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"
#include "platform/KeyStore.h"

namespace {

// Writes a value of each kind, checks the stored text, reads it back and
// checks it came back equal.
struct ValueCase {
    // Names the value in the store and also the test, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<bool(CRegistry&, bool read)> access;   // reads into or writes from the case's value
    std::string stored;
    std::function<bool()> sameAfterRead;
};

// Compares just the six fields the text holds; mktime sets others, such as the weekday, that the
// written structure leaves at zero. It must stand before Case, whose template finds it by ordinary
// lookup.
bool operator==(const std::tm& a, const std::tm& b)
{
    return a.tm_mday == b.tm_mday && a.tm_mon == b.tm_mon && a.tm_year == b.tm_year && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec;
}

template <class T>
ValueCase Case(const char* name, T written, std::string stored)
{
    // Shared because both functions below must see the same object, and copying a ValueCase copies
    // the functions with what they captured.
    auto value = std::make_shared<T>(written);
    return ValueCase{name, [value, name](CRegistry& key, bool read) { return key.Value(name, *value, read); },
                     std::move(stored), [value, written] { return *value == written; }};
}

std::tm March5th2008()
{
    std::tm time{};
    time.tm_mday = 5;
    // Months count from 0 and years from 1900, so 2 and 108 mean March 2008.
    time.tm_mon = 2;
    time.tm_year = 108;
    time.tm_hour = 14;
    time.tm_min = 7;
    time.tm_sec = 9;
    return time;
}

class CRegistryValues : public testing::TestWithParam<ValueCase> {};

TEST_P(CRegistryValues, StoresTextAndReadsItBack)
{
    TempFolder folder;
    KeyStore store(folder / "keys.xml");
    // The leading backslash is deliberate: the key must open with it as well.
    CRegistry key(store, RegistryRoot::CurrentUser, "\\Software\\Halvec\\Ostrel");
    const ValueCase& c = GetParam();
    ASSERT_TRUE(c.access(key, false));
    std::string text;
    // Looks at the raw text between write and read, so that two conversions wrong in the same way
    // cannot hide each other.
    ASSERT_TRUE(key.GetValue(c.name, text));
    EXPECT_EQ(text, c.stored);
    ASSERT_TRUE(c.access(key, true));
    EXPECT_TRUE(c.sameAfterRead());
}

// The fractions are exact in binary and fit the decimals written, so a plain == holds after the
// read. Unsigned numbers appear in signed form: 4000000000 - 4294967296 is -294967296.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CRegistryValues,
    testing::Values(Case("UnsignedArray", std::vector<uint32_t>{1, 2, 4294967295u}, "1;2;-1;"),
                    Case("DoubleArray", std::vector<double>{1.5, -0.25}, "1.5000000000e+00;-2.5000000000e-01;"),
                    Case("FloatArray", std::vector<float>{0.5f, 3.0f}, "0.500000;3.000000;"),
                    Case("IntArray", std::vector<int32_t>{-3, 7}, "-3;7;"),
                    Case("TextArray", std::vector<std::string>{"a", "b c"}, "a\nb c\n"),
                    Case("DateAndTime", March5th2008(), "5/3/2008 14:7:9"),
                    Case("Text", std::string("Aerotip 3"), "Aerotip 3"),
                    Case("Double", 2.5, "2.500000"),
                    Case("Float", 0.125f, "0.125000"),
                    Case("FloatLargest", FLT_MAX, "340282346638528859811704183484516925440.000000"),
                    Case("Unsigned", uint32_t{4000000000u}, "-294967296"),
                    Case("Int", int32_t{-5}, "-5"),
                    Case("Short", int16_t{-7}, "-7"),
                    Case("Bool", true, "true")),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CRegistry, ReadsOnlyTextThatConverts)
{
    TempFolder folder;
    KeyStore store(folder / "keys.xml");
    CRegistry key(store, "Software\\Quarnfel");   // the local machine's root
    EXPECT_EQ(key.GetKeyPath(), "HKEY_LOCAL_MACHINE\\Software\\Quarnfel");
    // Put in through the store itself, since CRegistry converts a bool to "true" or "false" and
    // writes no type but "sz".
    ASSERT_EQ(store.SetValue(key.GetKeyPath(), "Capital", {"sz", "TRUE"}), 0);
    // The data would convert to 5; only the type makes the read fail.
    ASSERT_EQ(store.SetValue(key.GetKeyPath(), "Binary", {"dword", "5"}), 0);
    ASSERT_EQ(store.SetValue(key.GetKeyPath(), "Word", {"sz", "five"}), 0);
    ASSERT_EQ(store.SetValue(key.GetKeyPath(), "TwoSigns", {"sz", "+-5"}), 0);
    ASSERT_EQ(store.SetValue(key.GetKeyPath(), "Negative", {"sz", "-5"}), 0);
    // FLT_MAX as "%.9g" writes it, and a text past FLT_MAX plus half a unit in the last place.
    ASSERT_EQ(store.SetValue(key.GetKeyPath(), "FloatLargest", {"sz", "3.40282347e38"}), 0);
    ASSERT_EQ(store.SetValue(key.GetKeyPath(), "FloatPastLargest", {"sz", "3.4028236e38"}), 0);
    bool flag = false;
    EXPECT_TRUE(key.Value("Capital", flag, true));
    EXPECT_TRUE(flag);
    // A marker that none of the four refused reads below may change.
    int32_t number = 11;
    EXPECT_FALSE(key.Value("Binary", number, true));
    EXPECT_FALSE(key.Value("Word", number, true));
    EXPECT_FALSE(key.Value("Missing", number, true));
    EXPECT_FALSE(key.Value("TwoSigns", number, true));
    EXPECT_EQ(number, 11);
    EXPECT_TRUE(key.Value("Negative", number, true));
    EXPECT_EQ(number, -5);
    float real = 1.0f;
    EXPECT_TRUE(key.Value("FloatLargest", real, true));
    EXPECT_EQ(real, FLT_MAX);
    // Text that rounds past the largest float is refused, not turned into infinity.
    EXPECT_FALSE(key.Value("FloatPastLargest", real, true));
}

// A date is read as it is stored, any one character between its
// numbers; a number beyond an int, or a month or year whose structure field
// (month - 1, year - 1900) would leave an int, is refused and the value kept.
// No such number wraps, and the year's subtraction never overflows.
TEST(CRegistry, ReadsOnlyDatesWhoseNumbersFit)
{
    TempFolder folder;
    KeyStore store(folder / "keys.xml");
    CRegistry key(store, RegistryRoot::CurrentUser, "Software\\Halvec\\Ostrel");
    // The numbers sit just past a limit: -2147481749 - 1900 is -2147483649, one below an int, and
    // 4294967301 is 4294967296 + 5, which cut to 32 bits would pass for day 5.
    const struct {
        const char* name;
        const char* text;
        bool read;
    } kCases[] = {
        {"other separators", "5-3-2008T14.7.9", true},
        {"blanks and signs", " 5/ +3/2008 14:7:9", true},
        {"month one beyond an int", "5/2147483648/2008 14:7:9", false},
        {"month at an int's end", "5/-2147483648/2008 14:7:9", false},
        {"year one beyond an int", "5/3/2147483648 14:7:9", false},
        {"year at an int's end", "5/3/-2147483648 14:7:9", false},
        {"year whose field would leave an int", "5/3/-2147481749 14:7:9", false},
        {"day beyond an int, wrapping to 5", "4294967301/3/2008 14:7:9", false},
        {"second beyond a long", "5/3/2008 14:7:99999999999999999999", false},
        {"no second", "5/3/2008 14:7", false},
        {"no character after the minute", "5/3/2008 14:7:", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(key.SetValue("Date", c.text));
        std::tm value{};
        // No case has day 17, so a refused read that still wrote to the structure would show.
        value.tm_mday = 17;
        EXPECT_EQ(key.Value("Date", value, true), c.read);
        if (c.read) {
            EXPECT_TRUE(value == March5th2008());
        } else {
            EXPECT_EQ(value.tm_mday, 17);
        }
    }

    // A structure at the end of an int is written as it is, and refused
    // when read back.
    std::tm far{};
    far.tm_mday = 1;
    // Written as 2147483647 + 1 and, for the year, 2147483647 + 1900. Both need more than an int,
    // so the read below must refuse them.
    far.tm_mon = 2147483647;
    far.tm_year = 2147483647;
    ASSERT_TRUE(key.Value("Far", far, false));
    std::string text;
    ASSERT_TRUE(key.GetValue("Far", text));
    EXPECT_EQ(text, "1/2147483648/2147485547 0:0:0");
    EXPECT_FALSE(key.Value("Far", far, true));
}

TEST(CRegistry, ProgramKeyIsNamedAfterApplicationAndProgram)
{
    TempFolder folder;
    KeyStore store(folder / "keys.xml");
    EXPECT_EQ(CRegistry::ForProgram(store, "", "/opt/vorn/bin/Ostrel").GetKeyPath(),
              "HKEY_CURRENT_USER\\Software\\Halvec\\Ostrel");
    // Here the path has backslashes and an extension; the one above has neither.
    EXPECT_EQ(CRegistry::ForProgram(store, "Norvane", "C:\\Vorn\\bin\\Ostrel.exe").GetKeyPath(),
              "HKEY_CURRENT_USER\\Software\\Norvane\\Ostrel");
}

TEST(CRegistry, CopiesTreesAndMovesValuesThroughKeyFile)
{
    TempFolder folder;
    KeyStore store(folder / "keys.xml");
    CRegistry source(store, RegistryRoot::CurrentUser, "Software\\A");
    ASSERT_TRUE(source.SetValue("top", "1"));
    // No key is created beforehand: the test relies on the store making both levels. "Sub" holds
    // no value itself, so the copy must also pass through a level without values.
    ASSERT_EQ(store.SetValue(source.GetKeyPath() + "\\Sub\\Deeper", "inner", {"sz", "2"}), 0);
    ASSERT_TRUE(CRegistry::CopyRecursively(store, source.GetKeyPath(), "HKEY_CURRENT_USER\\Software\\B"));
    KeyStore::Value value;
    ASSERT_EQ(store.GetValue("HKEY_CURRENT_USER\\Software\\B\\Sub\\Deeper", "inner", value), 0);
    EXPECT_EQ(value.data, "2");
    // The target lies inside the source, where each copied level would add another to copy.
    EXPECT_FALSE(CRegistry::CopyRecursively(store, source.GetKeyPath(), source.GetKeyPath() + "\\Sub"));

    ASSERT_TRUE(source.Export(folder / "a.keys"));
    CRegistry target(store, RegistryRoot::CurrentUser, "Software\\C");
    ASSERT_TRUE(target.Import(folder / "a.keys"));
    // Export wrote the whole tree, but Import takes only the top values, so "inner" is not
    // counted.
    EXPECT_EQ(target.GetValueCount(), 1);
    std::string name;
    ASSERT_TRUE(target.GetValueName(0, name));
    EXPECT_EQ(name, "top");
    // With one value, 1 is the first index past the end.
    EXPECT_FALSE(target.GetValueName(1, name));
    EXPECT_TRUE(source.Delete());
    // The object still counts as open after Delete, so this refusal comes from the store, which no
    // longer has the key.
    EXPECT_FALSE(source.Export(folder / "b.keys"));
}

}  // namespace
