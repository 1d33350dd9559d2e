#include "archive/internal/XmlCursor.h"

#include <string>

#include <gtest/gtest.h>

namespace archive_internal {
namespace {

struct EscapeCase {
    const char* name;
    std::string in, text, attribute;
};

class XmlEscapeTest : public testing::TestWithParam<EscapeCase> {};

TEST_P(XmlEscapeTest, EscapesPredefinedEntitiesOnly)
{
    std::string text, attribute;
    AppendEscapedText(text, GetParam().in);
    AppendEscapedAttribute(attribute, GetParam().in);
    EXPECT_EQ(text, GetParam().text);
    EXPECT_EQ(attribute, GetParam().attribute);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, XmlEscapeTest,
    testing::Values(EscapeCase{"Plain", "probe 1", "probe 1", "probe 1"},
                    EscapeCase{"Ampersand", "a&b", "a&amp;b", "a&amp;b"},
                    EscapeCase{"Angles", "<t>", "&lt;t&gt;", "&lt;t&gt;"},
                    EscapeCase{"Quotes", "\"x'", "\"x'", "&quot;x&apos;"},
                    EscapeCase{"HighByteKept", "\xA7", "\xA7", "\xA7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlCursor, WritesOneElementPerLineWithCrLf)
{
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse("<root a=\"1\">\n  <x>1 &lt; 2</x>\n  <empty></empty>\n  <!-- note -->\n"
                             "  <o>\n    <blank> </blank>\n  </o>\n</root>\n"));
    EXPECT_EQ(cursor.Text(), "<root a=\"1\">\r\n<x>1 &lt; 2</x>\r\n<empty/>\r\n<!-- note -->\r\n<o>\r\n"
                             "<blank> </blank>\r\n</o>\r\n</root>\r\n");
}

TEST(XmlCursor, KeepsItsOwnLayoutByteForByte)
{
    const std::string text = "<ZArchiveXML version=\"2.0\">\r\n<M>[1 2;\n3 4]</M>\r\n<T>a&amp;b\xA7</T>\r\n</ZArchiveXML>\r\n";
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse(text));
    EXPECT_EQ(cursor.Text(), text);
}

TEST(XmlCursor, ReportsWhereParsingFailed)
{
    XmlCursor cursor;
    for (const char* bad : {"", "<a><b></a>", "0A1B2C3D4E5F6071", "<a>"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(cursor.Parse(bad));
        EXPECT_FALSE(cursor.GetError().empty());
        EXPECT_TRUE(cursor.IsEmpty());
    }
}

TEST(XmlCursor, WritesDeeplyNestedDocumentsWithoutRecursion)
{
    std::string text;
    const int depth = 100000;
    for (int i = 0; i < depth; ++i) text += "<a>";
    for (int i = 0; i < depth; ++i) text += "</a>";
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse(text));
    EXPECT_EQ(cursor.Text().size(), size_t(depth - 1) * (5 + 6) + 6);  // "<a/>" innermost
}

TEST(XmlCursor, NavigatesParentCurrentAndChild)
{
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse("<r><a ref=\" 7\"/><b>x</b><a>y</a></r>"));
    ASSERT_TRUE(cursor.FindChildElem("a"));
    EXPECT_EQ(cursor.GetChildAttribNumber("ref"), 7);
    ASSERT_TRUE(cursor.FindChildElem("a"));
    EXPECT_EQ(cursor.GetChildData(), "y");
    EXPECT_FALSE(cursor.FindChildElem("a"));
    cursor.ResetChildPos();
    ASSERT_TRUE(cursor.FindChildElem("b"));
    EXPECT_TRUE(cursor.NextChildIs("a"));
    cursor.MoveToLastChild();
    cursor.AddChildElem("c", "z");
    ASSERT_TRUE(cursor.IntoElem());
    EXPECT_FALSE(cursor.FindChildElem());
    ASSERT_TRUE(cursor.OutOfElem());
    EXPECT_EQ(cursor.GetChildTag(), "c");
    EXPECT_EQ(cursor.Text(), "<r>\r\n<a ref=\" 7\"/>\r\n<b>x</b>\r\n<a>y</a>\r\n<c>z</c>\r\n</r>\r\n");
}

}  // namespace
}  // namespace archive_internal
