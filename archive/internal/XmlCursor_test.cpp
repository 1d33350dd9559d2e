/*
 * Tests the XML cursor from outside: a document is parsed or built element by element, the cursor
 * moves over it, and the result is read through GetChildData or as the whole Text. The cursor
 * keeps a current element and a position among its children. FindChildElem searches forward from
 * that position and AddChildElem inserts right after it, hence the calls of ResetChildPos to start
 * over and of MoveToLastChild to append. Several tests search, change the document and search
 * again, as an answer remembered from before the change would be wrong.
 */
#include "archive/internal/XmlCursor.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace archive_internal {
namespace {

// A tag name with a number: "t7". Built by appending, as `"t" + std::to_string(n)` makes
// GCC 12 at -O3 see an overlapping copy inside the string's insert.
std::string Numbered(char prefix, int number)
{
    std::string name(1, prefix);
    name += std::to_string(number);
    return name;
}

// An input and what each of the two functions must make of it. The name becomes part of the test's
// name, where googletest takes only letters, digits and underscores, and it must be unique in the
// suite.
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

// Text and attribute differ only for the quotes, which could end an attribute's value but not a
// text. The byte A7 alone is not valid UTF-8 and must still pass through unchanged.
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
    // The indentation between elements is dropped, while the single blank inside the blank element
    // stays, as it is content. The element without content shrinks to its short form.
    EXPECT_EQ(cursor.Text(), "<root a=\"1\">\r\n<x>1 &lt; 2</x>\r\n<empty/>\r\n<!-- note -->\r\n<o>\r\n"
                             "<blank> </blank>\r\n</o>\r\n</root>\r\n");
}

TEST(XmlCursor, KeepsItsOwnLayoutByteForByte)
{
    // The line break inside M is a bare \n and must stay one: only the breaks that the layout puts
    // between elements are \r\n.
    const std::string text = "<ZArchiveXML version=\"2.0\">\r\n<M>[1 2;\n3 4]</M>\r\n<T>a&amp;b\xA7</T>\r\n</ZArchiveXML>\r\n";
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse(text));
    EXPECT_EQ(cursor.Text(), text);
}

// The text is sized from what was parsed or added before it is laid out; a layout longer than
// that (line ends added, characters escaped) grows it in the middle of a line.
TEST(XmlCursor, LaysOutTextLongerThanItsEstimate)
{
    // The 16007 characters parsed grow to 20011, as each of the 2002 lines gains a line end of two
    // characters.
    std::string compact = "<r>";
    std::string expected = "<r>\r\n";
    for (int i = 0; i < 2000; ++i) {
        compact += "<v>1</v>";
        expected += "<v>1</v>\r\n";
    }
    compact += "</r>";
    expected += "</r>\r\n";
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse(compact));
    EXPECT_EQ(cursor.Text(), expected);

    cursor.Clear();
    cursor.AddElem("r");
    expected = "<r>\r\n";
    for (int i = 0; i < 500; ++i) {
        const std::string tag = Numbered('t', i);
        cursor.AddChildElem(tag, "<&&&&&&>");
        expected += "<" + tag + ">&lt;&amp;&amp;&amp;&amp;&amp;&amp;&gt;</" + tag + ">\r\n";
    }
    expected += "</r>\r\n";
    EXPECT_EQ(cursor.Text(), expected);
}

TEST(XmlCursor, ReportsWhereParsingFailed)
{
    XmlCursor cursor;
    // In turn: no text, a closing tag that does not match, text without an element, and a root
    // left open. One cursor takes them all, so each failure must leave it empty and with an error
    // text.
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
    // Each of the 99999 outer levels takes 5 characters for its opening line and 6 for its closing
    // one, line ends included. The innermost pair shrinks to one line of 6, which makes 1099995 in
    // all.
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
    // The search only goes forward, and b stands before the second a, where the child position
    // still is.
    cursor.ResetChildPos();
    ASSERT_TRUE(cursor.FindChildElem("b"));
    EXPECT_TRUE(cursor.NextChildIs("a"));
    cursor.MoveToLastChild();
    cursor.AddChildElem("c", "z");
    // IntoElem makes c the current element; it holds only text, so there is no child to find.
    // OutOfElem must come back with the child position on c, not before the first child.
    ASSERT_TRUE(cursor.IntoElem());
    EXPECT_FALSE(cursor.FindChildElem());
    ASSERT_TRUE(cursor.OutOfElem());
    EXPECT_EQ(cursor.GetChildTag(), "c");
    EXPECT_EQ(cursor.Text(), "<r>\r\n<a ref=\" 7\"/>\r\n<b>x</b>\r\n<a>y</a>\r\n<c>z</c>\r\n</r>\r\n");
}

// Forty children, enough for the cursor to index them: tags "t0" .. "t9" in turn, so that
// each tag stands four times, and each child's text its position.
std::string RepeatedTags()
{
    std::string text = "<r>";
    for (int i = 0; i < 40; ++i) {
        text += "<t" + std::to_string(i % 10) + ">" + std::to_string(i) + "</t" + std::to_string(i % 10) + ">";
    }
    return text + "</r>";
}

TEST(XmlCursor, FindsEveryChildOfATagInDocumentOrderAmongMany)
{
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse(RepeatedTags()));
    for (int tag : {7, 0, 9, 7}) {  // out of order, and one tag twice
        SCOPED_TRACE(tag);
        cursor.ResetChildPos();
        for (int k = 0; k < 4; ++k) {
            ASSERT_TRUE(cursor.FindChildElem(Numbered('t', tag)));
            // Tag 7 stands at positions 7, 17, 27 and 37, so for k = 2 the text must be 27.
            EXPECT_EQ(cursor.GetChildData(), std::to_string(tag + 10 * k));
        }
        EXPECT_FALSE(cursor.FindChildElem(Numbered('t', tag)));
        EXPECT_EQ(cursor.GetChildData(), std::to_string(tag + 30));  // nothing moved
    }
    cursor.ResetChildPos();
    EXPECT_FALSE(cursor.FindChildElem("t10"));
}

TEST(XmlCursor, ReadingFieldsInOrderStillFindsTheFirstOfARepeatedTag)
{
    // Searches from the first child, in the order the children stand, then a tag again.
    const struct { const char* name; const char* text; std::vector<std::pair<const char*, const char*>> reads; } cases[] = {
        {"RepeatAfterOthers", "<r><a>1</a><b>2</b><a>3</a><c>4</c></r>", {{"a", "1"}, {"b", "2"}, {"a", "1"}, {"c", "4"}}},
        {"SameTagTwiceInARow", "<r><a>1</a><b>2</b><b>3</b></r>", {{"a", "1"}, {"b", "2"}, {"b", "2"}}},
        {"OutOfOrderFirst", "<r><a>1</a><b>2</b><c>3</c></r>", {{"b", "2"}, {"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"CommentsBetween", "<r><!--x--><a>1</a><!--y--><a>2</a></r>", {{"a", "1"}, {"a", "1"}}},
    };
    // Taking the child after the last one read is not enough: in RepeatAfterOthers the child after
    // b is the a with 3, yet a search from the start must give the a with 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlCursor cursor;
        ASSERT_TRUE(cursor.Parse(c.text));
        for (const auto& [tag, text] : c.reads) {
            SCOPED_TRACE(tag);
            cursor.ResetChildPos();
            ASSERT_TRUE(cursor.FindChildElem(tag));
            EXPECT_EQ(cursor.GetChildData(), text);
        }
    }
}

TEST(XmlCursor, ReadingInOrderSeesAnElementAddedBetweenReads)
{
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse("<r><a>1</a><b>2</b></r>"));
    ASSERT_TRUE(cursor.FindChildElem("a"));
    cursor.AddChildElem("b", "new");  // after a, before the old b
    cursor.ResetChildPos();
    ASSERT_TRUE(cursor.FindChildElem("b"));
    EXPECT_EQ(cursor.GetChildData(), "new");
}

TEST(XmlCursor, FindsWhatItAddedToANewElementForReplacing)
{
    XmlCursor cursor;
    cursor.AddElem("r");
    cursor.AddChildElem("o", "");
    ASSERT_TRUE(cursor.IntoElem());
    for (int i = 0; i < 40; ++i) cursor.AddChildElem(Numbered('f', i), std::to_string(i));
    for (int i : {0, 17, 39}) {
        SCOPED_TRACE(i);
        // The search does not depend on the child position: that is on f39 after the loop, and f0
        // is still found. The children have no ref, and the number 0 finds them by their tag.
        ASSERT_TRUE(cursor.FindReplaceable(Numbered('f', i), 0));
        EXPECT_EQ(cursor.GetChildData(), std::to_string(i));
    }
    EXPECT_FALSE(cursor.FindReplaceable("f40", 0));
    // When no child has the tag, the search leaves no child position, so HasChild is false
    // although o has forty children.
    EXPECT_FALSE(cursor.HasChild());
    // A child added inside another element, then one more here.
    ASSERT_TRUE(cursor.FindReplaceable("f3", 0));
    // The addition inside f3 comes between two additions to o. The searches after it must find
    // both the new child and f3 among the children of o, not of f3.
    ASSERT_TRUE(cursor.IntoElem());
    cursor.AddChildElem("inner", "x");
    ASSERT_TRUE(cursor.OutOfElem());
    cursor.MoveToLastChild();
    cursor.AddChildElem("late", "y");
    ASSERT_TRUE(cursor.FindReplaceable("late", 0));
    EXPECT_EQ(cursor.GetChildData(), "y");
    ASSERT_TRUE(cursor.FindReplaceable("f3", 0));
    EXPECT_EQ(cursor.GetChildData(), "3");
    EXPECT_EQ(cursor.CountChildChildren(), 1);
}

TEST(XmlCursor, ReadingInOrderFindsTheFirstChildOfATagAddedAgain)
{
    std::string text = "<r>";
    for (int i = 0; i < 20; ++i) text += "<f" + std::to_string(i) + ">" + std::to_string(i) + "</f" + std::to_string(i) + ">";
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse(text + "</r>"));
    for (int i = 0; i < 20; ++i) {
        cursor.ResetChildPos();
        ASSERT_TRUE(cursor.FindChildElem(Numbered('f', i)));
        EXPECT_EQ(cursor.GetChildData(), std::to_string(i));
    }
    cursor.MoveToLastChild();
    cursor.AddChildElem("f3", "again");
    cursor.AddChildElem("f21", "new");
    for (int i = 0; i < 22; ++i) {
        SCOPED_TRACE(i);
        cursor.ResetChildPos();
        // f20 was never added, so that search alone must fail. For f3 the text must still be 3,
        // from the first child with the tag, and not "again".
        ASSERT_EQ(cursor.FindChildElem(Numbered('f', i)), i != 20);
        if (i != 20) {
            EXPECT_EQ(cursor.GetChildData(), i == 21 ? "new" : std::to_string(i));
        }
    }
    cursor.ResetChildPos();
    ASSERT_TRUE(cursor.FindChildElem("f3"));
    ASSERT_TRUE(cursor.FindChildElem("f3"));
    EXPECT_EQ(cursor.GetChildData(), "again");
}

// Thirty children <a ref="1"> .. <a ref="30">, then what a replacing search for the number
// 31 finds after one change to the document.
struct ReplaceCase {
    const char* name;
    void (*change)(XmlCursor&);  // with the child position on the fifth child
    bool found;
    std::string data;  // of the child found, or of the child position when none
};

// googletest finds this function by the type of its argument, so it has to stay in the namespace
// of ReplaceCase. Failures then show the case's name instead of the bytes of the struct.
void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

class XmlReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(XmlReplaceTest, FindsWhatAWriteReplacesAfterAChange)
{
    std::string text = "<r>";
    for (int i = 1; i <= 30; ++i) text += "<a ref=\"" + std::to_string(i) + "\">" + std::to_string(i) + "</a>";
    XmlCursor cursor;
    ASSERT_TRUE(cursor.Parse(text + "</r>"));
    ASSERT_FALSE(cursor.FindReplaceable("a", 31));
    EXPECT_EQ(cursor.GetChildData(), "30");  // on the last child with the tag
    ASSERT_TRUE(cursor.FindReplaceable("a", 12));
    EXPECT_EQ(cursor.GetChildData(), "12");
    cursor.ResetChildPos();
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(cursor.FindChildElem("a"));
    GetParam().change(cursor);
    EXPECT_EQ(cursor.FindReplaceable("a", 31), GetParam().found);
    EXPECT_EQ(cursor.GetChildData(), GetParam().data);
}

// A child can be replaced when its ref is the number sought, or when it has no usable one:
// missing, 0 or not a number. Otherwise the search fails and leaves the child position on the last
// child with the tag.
INSTANTIATE_TEST_SUITE_P(
    XmlCursor, XmlReplaceTest,
    testing::Values(ReplaceCase{"Nothing", [](XmlCursor&) {}, false, "30"},
                    ReplaceCase{"RefCleared", [](XmlCursor& c) { c.SetChildAttrib("ref", std::string_view("0")); },
                                true, "5"},
                    ReplaceCase{"RefNotANumber", [](XmlCursor& c) { c.SetChildAttrib("ref", std::string_view("x")); },
                                true, "5"},
                    ReplaceCase{"RefSetToTheNumber", [](XmlCursor& c) { c.SetChildAttrib("ref", 31L); }, true, "5"},
                    ReplaceCase{"ContentReset", [](XmlCursor& c) { c.ResetChildContent("new"); }, true, "new"},
                    ReplaceCase{"InsertedWithoutRef", [](XmlCursor& c) { c.AddChildElem("a", "inserted"); }, true,
                                "inserted"},
                    ReplaceCase{"AppendedWithRef",
                                [](XmlCursor& c) {
                                    // With ref 40 the new child cannot stand for 31, but it is now
                                    // the last one with the tag, so the failed search must end on
                                    // it and not on the child with 30.
                                    c.MoveToLastChild();
                                    c.AddChildElem("a", "appended");
                                    c.SetChildAttrib("ref", 40L);
                                },
                                false, "appended"},
                    ReplaceCase{"OtherTagSearched",
                                [](XmlCursor& c) {
                                    c.ResetChildPos();
                                    (void)c.FindReplaceable("b", 31);
                                },
                                false, "30"}),
    [](const testing::TestParamInfo<ReplaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace archive_internal
