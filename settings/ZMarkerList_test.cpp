/*
 * Checks the marker list alone and then as a value of the image mode settings. Tables of texts go
 * through the parser and are compared by count, total and the text written back. The limits on
 * entries and amounts are tried right at and just past their edge. The settings tests write a
 * document, alter the list's text in it and read it into an object that already holds a list, so
 * that a leftover would be noticed.
 */
#include "settings/ZMarkerList.h"

#include <sstream>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "settings/ZImageModeSettings.h"
#include "settings/testsupport/SettingsDocuments.h"

namespace {

ZMarkerList Parsed(const std::string& text)
{
    ZMarkerList list;
    EXPECT_TRUE(list.Add(9, 9));   // parsing replaces whatever was there
    std::istringstream stream(text);
    // The operator drops Parse's result, so callers of this helper see a refused text just as an
    // empty list.
    stream >> list;
    return list;
}

TEST(ZMarkerList, ParsesItsTextForm)
{
    struct Case {
        const char* text;
        int count;
        int total;
        const char* writtenBack;
    };
    // "(1:5, 3:" loses its complete first entry too, as a text is taken whole or not at all.
    // "(-2:3)" is written back as -1 because ToText adds 1 to an index that parsing left alone.
    const Case cases[] = {
        {"(1:5, 3:2)", 2, 7, "(1:5, 3:2)"},
        {"(2:1,2:4)", 2, 5, "(2:1, 2:4)"},
        {"()", 0, 0, ""},
        {"", 0, 0, ""},
        {"(1 5)", 0, 0, ""},
        {"7", 1, 7, "(1:7)"},
        {"(0:3)", 1, 3, "(1:3)"},
        {"(-2:3)", 1, 3, "(-1:3)"},
        {"(1:5, 3:", 0, 0, ""},
        {"x", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ZMarkerList list = Parsed(c.text);
        EXPECT_EQ(list.GetCount(), c.count);
        EXPECT_EQ(list.GetTotal(), c.total);
        EXPECT_EQ(list.ToText(), c.writtenBack);
    }
    // Both entries name index 1, so 1 + 4 add up.
    EXPECT_EQ(Parsed("(2:1,2:4)").GetAmount(1), 5);
}

TEST(ZMarkerList, RefusesMoreEntriesThanItHolds)
{
    // Before, a longer text wrote past the parser's scratch array.
    std::string text = "(";
    // Adds 254 entries; the next line's closing "1:1)" makes 255, the most allowed, and the line
    // after it makes 256.
    for (int i = 1; i < ZMarkerList::kMaxEntries; ++i) text += "1:1, ";
    EXPECT_EQ(Parsed(text + "1:1)").GetCount(), ZMarkerList::kMaxEntries);
    EXPECT_EQ(Parsed(text + "1:1, 2:1)").GetCount(), 0);
}

TEST(ZMarkerList, RefusesAmountsThatWouldOverflowTheTotal)
{
    // Before, these totals overflowed an int while parsing, or later in GetAmount
    // or in the total that Remove recomputes.
    struct Case {
        const char* text;
        bool refused;
        int total;
    };
    // The sizes count, not the total: 1073741824 + 1073741823 is exactly 2147483647 and passes
    // with a total of -1.
    const Case cases[] = {
        {"(1:2147483647, 2:1)", true, 0},
        {"(1:-2147483647, 2:-2)", true, 0},
        {"(1:2147483647, 2:-1)", true, 0},            // removing marker 2 would overflow
        {"(2:2147483647, 3:-1, 2:1)", true, 0},       // so would marker 1's amount
        {"-2147483648", true, 0},
        {"(1:2147483647)", false, 2147483647},
        {"(1:2147483646, 2:1)", false, 2147483647},
        {"(1:-1073741824, 2:1073741823)", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZMarkerList list;
        std::istringstream stream(c.text);
        EXPECT_EQ(list.Parse(stream), !c.refused);
        // The failbit tells a refused text from an accepted one for callers that use the stream
        // operator.
        EXPECT_EQ(stream.fail(), c.refused);
        EXPECT_EQ(list.GetCount() == 0, c.refused);
        EXPECT_EQ(list.GetTotal(), c.total);
    }

    ZMarkerList added;
    ASSERT_TRUE(added.Add(0, 2147483647));
    EXPECT_FALSE(added.Add(1, 1));
    // The total would drop to 2147483646, but the sizes would reach 2147483648.
    EXPECT_FALSE(added.Add(1, -1));
    EXPECT_EQ(added.GetCount(), 1);
    EXPECT_EQ(added.GetTotal(), 2147483647);
}

TEST(ZImageModeSettings, RefusesAStoredListThatWouldOverflowWithItsOwnError)
{
    ZImageModeSettings settings;
    ZMarkerList list;
    ASSERT_TRUE(list.Add(0, 5));
    settings.SetMarkerList(list);
    std::string document = settings_test::Write(settings, "ImageMode");
    // The 5 is the length of "(1:5)", the text being replaced.
    document.replace(document.find("(1:5)"), 5, "(1:2147483647, 2:1)");
    ZImageModeSettings read;
    // The target starts with an entry, so the count of 0 below shows that a refusal clears the old
    // list.
    read.SetMarkerList(list);
    EXPECT_NE(settings_test::Read(document, "ImageMode", read), 0);
    // The root error from ReadCustom comes first, followed by the object's own read error.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "90402:90400:1100");
    EXPECT_EQ(read.GetMarkerList()->GetCount(), 0);
}

TEST(ZMarkerList, EntriesAndRemoval)
{
    const int amounts[] = {3, 0, 4};
    // The position is the marker index, so the amount 0 still makes an entry for marker 1.
    ZMarkerList list(3, amounts);
    EXPECT_EQ(list.GetTotal(), 7);
    int marker = 9, amount = 9;
    EXPECT_FALSE(list.GetEntry(-1, &marker, &amount));
    EXPECT_EQ(marker, 0);
    EXPECT_EQ(amount, 0);
    EXPECT_FALSE(list.GetEntry(3, &marker, &amount));
    EXPECT_TRUE(list.GetEntry(2, &marker, &amount));
    EXPECT_EQ(marker, 2);
    EXPECT_EQ(amount, 4);
    // No entry names marker 7, so nothing changes.
    list.Remove(7);
    EXPECT_EQ(list.GetCount(), 3);
    list.Remove(0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetTotal(), 4);
    EXPECT_EQ(ZMarkerList(0, nullptr).GetCount(), 0);

    std::ostringstream out;
    const ZMarkerList* none = nullptr;
    // The null pointer writes nothing, so the output is the list's text alone.
    out << none << list;
    EXPECT_EQ(out.str(), "(2:0, 3:4)");
}

TEST(ZImageModeSettings, StoresTheListAsTextAndAnEmptyTotalAsNothing)
{
    ZImageModeSettings settings;
    ZMarkerList list;
    ASSERT_TRUE(list.Add(0, 5));
    ASSERT_TRUE(list.Add(2, 2));
    settings.SetMarkerList(list);
    const std::string document = settings_test::Write(settings, "ImageMode");
    EXPECT_NE(document.find("<MarkerList>(1:5, 3:2)</MarkerList>"), std::string::npos);
    ZImageModeSettings back;
    ASSERT_EQ(settings_test::Read(document, "ImageMode", back), 0);
    EXPECT_EQ(back.GetMarkerList()->GetAmount(2), 2);

    ZMarkerList zeros;
    ASSERT_TRUE(zeros.Add(1, 0));
    // The list has one entry but a total of 0, so WriteCustom stores the empty text.
    settings.SetMarkerList(zeros);
    EXPECT_NE(settings_test::Write(settings, "ImageMode").find("<MarkerList/>"), std::string::npos);

    // A list that does not parse reads as empty without failing the object.
    std::string bad = document;
    bad.replace(bad.find("(1:5, 3:2)"), 10, "(1 5)");
    ZImageModeSettings fromBad;
    // Filled beforehand, so that an empty list afterwards comes from the parse.
    fromBad.SetMarkerList(list);
    EXPECT_EQ(settings_test::Read(bad, "ImageMode", fromBad), 0);
    EXPECT_EQ(fromBad.GetMarkerList()->GetCount(), 0);
}

}  // namespace
