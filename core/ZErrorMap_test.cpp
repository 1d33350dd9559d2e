/*
 * Pins down how the error map keeps, looks up, walks and exports its texts. Tests that register
 * codes of their own build a separate ZErrorMap, so nothing they add stays in the process-wide
 * instance. The tests on the shared instance rely on core's own texts being there from its first
 * use. The last one also reads the calling thread's error tree, where a refused export leaves its
 * code.
 */
#include "core/ZErrorMap.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/testsupport/ScratchFolder.h"

namespace {

TEST(ZErrorMap, ReadsRegisteredTextsAndTheDefault)
{
    const ZErrorMap& map = ZErrorMap::GetInstance();
    EXPECT_EQ(map.GetErrorText(1001), "ZAnyObject::Notify() Error \n\t (ZANYOBJECT_ERROR_NOTIFY)");
    EXPECT_EQ(map.GetErrorText(987654), "Undocumented error code");
    EXPECT_FALSE(map.IsRegistered(987654));
    EXPECT_EQ(map.GetErrorTextWithParameters(987654, "$index=\"5\",$maxIndex=\"3\""),
              "Undocumented error code($index=\"5\",$maxIndex=\"3\")");
    EXPECT_EQ(map.GetErrorTextWithParameters(0, "$a=\"1\""), "No Error (Z740_SUCCESS)($a=\"1\")");
}

TEST(ZErrorMap, FirstRegistrationWinsUnlessItWasEmpty)
{
    ZErrorMap map;
    EXPECT_TRUE(map.AddEntry(4242, "first", true));
    EXPECT_FALSE(map.AddEntry(4242, "second", true));
    EXPECT_EQ(map.GetErrorText(4242), "first");

    EXPECT_TRUE(map.AddEntry(4243, "", false));
    // An empty text is accepted but leaves the code unregistered, so the default is still returned
    // and a later text can take its place.
    EXPECT_FALSE(map.IsRegistered(4243));
    EXPECT_EQ(map.GetErrorText(4243), "Undocumented error code");
    EXPECT_TRUE(map.AddEntry(4243, "later", false));
    EXPECT_EQ(map.GetErrorText(4243), "later");

    // Only the clashes are listed: not the same text and flag again.
    EXPECT_FALSE(map.AddEntry(4242, "first", true));
    // The same text with another root flag counts as a clash. Together with "second" above it
    // makes two entries, while the exact repeat of "first" as a root error adds none.
    EXPECT_FALSE(map.AddEntry(4242, "first", false));
    const std::vector<ZErrorMap::Duplicate> duplicates = map.GetDuplicates();
    ASSERT_EQ(duplicates.size(), 2u);
    EXPECT_EQ(duplicates[0].code, 4242);
    EXPECT_EQ(duplicates[0].keptText, "first");
    EXPECT_EQ(duplicates[0].refusedText, "second");
    EXPECT_EQ(duplicates[1].refusedText, "first");
    EXPECT_FALSE(duplicates[1].refusedRoot);
}

TEST(ZErrorMap, WalksRootCodesInOrderAndEndsWithFour)
{
    ZErrorMap map;
    EXPECT_EQ(map.GetFirstRootEntry(), 4);
    EXPECT_EQ(map.GetNextRootEntry(), 4);

    const ErrorText table[] = {
        {3500, true, "c"}, {0, true, "a"}, {4, false, "end"}, {1, true, "b"}, {1001, false, "cascaded"}};
    // The rows are unsorted, and 4 and 1001 are not root errors, so the walk gives 0, 1, 3500. The
    // 4 after that is the end mark, not the row with code 4.
    map.AddEntries(table);
    EXPECT_EQ(map.GetFirstRootEntry(), 0);
    EXPECT_EQ(map.GetNextRootEntry(), 1);
    EXPECT_EQ(map.GetNextRootEntry(), 3500);
    EXPECT_EQ(map.GetNextRootEntry(), 4);
    EXPECT_EQ(map.GetNextRootEntry(), 4);
    EXPECT_EQ(map.GetFirstRootEntry(), 0);
}

TEST(ZErrorMap, ProcessMapStartsItsRootWalkAtSuccess)
{
    ZErrorMap& map = ZErrorMap::GetInstance();
    EXPECT_EQ(map.GetFirstRootEntry(), 0);
    EXPECT_EQ(map.GetNextRootEntry(), 1);
    int code = 1;
    while (code != 4) {
        code = map.GetNextRootEntry();
        ASSERT_NE(code, 1001) << "a cascaded error in the root walk";
    }
}

TEST(ZErrorMap, WritesCodesAndUnescapedTextsAsHtmlPage)
{
    ZErrorMap map;
    map.AddEntry(1122501, "a < b & c", false);
    map.AddEntry(1001, "ZAnyObject::Notify() Error \n\t (ZANYOBJECT_ERROR_NOTIFY)", false);
    map.AddEntry(0, "No Error (Z740_SUCCESS)", true);
    ScratchFolder folder;
    ASSERT_TRUE(map.WriteHtml(folder / "codes.html"));
    EXPECT_EQ(ReadWholeFile(folder / "codes.html"), ReadWholeFile(VORN_TESTDATA_DIR "/ErrorCodes.html"));
    EXPECT_FALSE(map.WriteHtml(folder / "missing/codes.html"));
}

// A program that links core alone has no archive to export with.
TEST(ZErrorMap, ExportWithoutTheArchiveLibraryIsAnError)
{
    ScratchFolder folder;
    // Holds only as long as nothing in this test program has installed an XML writer, for instance
    // through RegisterArchiveLibrary.
    EXPECT_EQ(ZErrorMap::GetInstance().WriteXml(folder / "VORNErrorCodes.lmx"), Z740_NOT_IMPLEMENTED);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1");
    EXPECT_EQ(folder.ListNames(), "");
}

}  // namespace
