/*
 * Checks cutting, clamping, joining and dumping of the token list against literal results.
 * TokenText flattens a list into one text, so that a single comparison covers the number, the
 * order and the content of the tokens.
 */
#include "core/ZPathTokenList.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The ";" is put before every token but the first, so an empty token still shows: an empty one
// followed by "cfg" reads ";cfg".
std::string TokenText(const ZPathTokenList& list)
{
    std::string joined;
    for (int i = 0; i < list.GetCount(); ++i) {
        joined += (i == 0 ? "" : ";");
        joined += list.GetAt(i);
    }
    return joined;
}

}  // namespace

TEST(ZPathTokenList, SplitsPathsAsTheTableSays)
{
    struct Case {
        const char* what;
        const char* input;
        std::string tokens;
    };
    // The first column selects the method under test. In the file rows, ".cfg" is one path token
    // that is then split at its dot into an empty token and "cfg", while "name." leaves an empty
    // remainder, which is dropped.
    const Case cases[] = {
        {"path", "C:\\dir/sub\\\\file.txt", "C:;dir;sub;file.txt"},
        {"path", "\\\\srv\\share\\", "srv;share"},
        {"file", "dir\\name.ext", "dir;name;ext"},
        {"file", "dir\\a.b.c", "dir;a;b;c"},
        {"file", "name.", "name"},
        {"file", ".cfg", ";cfg"},
        {"split", "a..b", "a;;b"},
        {"split", "a.", "a"},
        {"split", "abc", "abc"},
        {"split", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.input);
        ZPathTokenList list;
        // The stale token shows that Split clears the list; the tokenizing functions append, so
        // their branches have to empty it first.
        list.Add("stale");
        if (std::string(c.what) == "path") {
            list.RemoveAll();
            list.TokenizePath(c.input);
        } else if (std::string(c.what) == "file") {
            list.RemoveAll();
            list.TokenizeFilePath(c.input);
        } else {
            list.Split(c.input, '.');  // clears the list first
        }
        EXPECT_EQ(TokenText(list), c.tokens);
    }
}

TEST(ZPathTokenList, TokenizeAppendsWithoutEmptyTokens)
{
    ZPathTokenList list;
    list.Add("first");
    list.Tokenize(";;a;b;;c;", ";");
    EXPECT_EQ(TokenText(list), "first;a;b;c");
    list.Split(nullptr, '.');
    EXPECT_EQ(list.GetCount(), 4) << "a null text leaves the list untouched";
}

TEST(ZPathTokenList, ClampsIndicesAndSurvivesEmptying)
{
    ZPathTokenList list;
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_FALSE(list.RemoveLast());
    EXPECT_FALSE(list.Contains("a"));
    EXPECT_FALSE(list.Add(nullptr));
    list.TokenizePath("a/b/c");
    EXPECT_STREQ(list.GetAt(-1), "a");
    // With three tokens this asks for index 8, which is clamped to 2.
    EXPECT_STREQ(list.GetAt(list.GetCount() + 5), "c");
    EXPECT_TRUE(list.Contains("b"));
    EXPECT_FALSE(list.Contains("B"));
    EXPECT_FALSE(list.Contains(nullptr));
    EXPECT_TRUE(list.RemoveLast());
    EXPECT_EQ(TokenText(list), "a;b");
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    list.Add("x");
    EXPECT_EQ(TokenText(list), "x");
}

TEST(ZPathTokenList, JoinsRangesWithSlashes)
{
    ZPathTokenList list;
    list.TokenizePath("C:\\a\\b");
    std::string out = "unchanged";
    // Three tokens end at index 2, so the count itself is already out of range as the last index.
    EXPECT_FALSE(list.Join(out, 0, list.GetCount()));
    EXPECT_FALSE(list.Join(out, -1, 1));
    EXPECT_FALSE(list.Join(out, 2, 1));
    EXPECT_EQ(out, "unchanged");
    ASSERT_TRUE(list.Join(out, 1, 1));
    EXPECT_EQ(out, "a");
    ASSERT_TRUE(list.Join(out, 0, 2));
    EXPECT_EQ(out, "C:/a/b");
}

TEST(ZPathTokenList, DumpsOneLinePerToken)
{
    ZPathTokenList list;
    testing::internal::CaptureStdout();
    // The list is still empty here, so the indent of 1 puts no tab in front of the message.
    list.Dump(1);
    list.TokenizePath("a/b");
    list.Dump(2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No entries.\n\t\t#0 = \"a\"\n\t\t#1 = \"b\"\n");
}
