#include "core/ZErrorHandler.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/ZLogger.h"

namespace {

ZLogRecord RecordFromEnd(uint32_t back)
{
    const ZLogger* logger = ZLogger::GetInstance();
    return logger->GetRecord((logger->GetWriteCounter() - back) & (logger->GetCapacity() - 1));
}

TEST(ZErrorHandler, FullTreeKeepsMarkerAsLastEntry)
{
    ZErrorHandler handler;
    handler.SetRootError(100, "root");
    for (int i = 1; i <= 99; ++i) handler.SetError(100 + i, "cascade");
    EXPECT_EQ(handler.GetErrorCount(), 100);
    EXPECT_EQ(handler.GetErrorCodeAt(99), 199);

    handler.SetError(500, "dropped");
    handler.SetError(501, "dropped too");
    EXPECT_EQ(handler.GetErrorCount(), 100);
    EXPECT_EQ(handler.GetErrorCodeAt(99), 2);
    EXPECT_EQ(handler.GetErrorTextAt(99), "Maximum Number of Error Messages exceeded. (ERRORTREE_MAX_REACHED)");
    EXPECT_EQ(handler.GetErrorCodeAt(98), 198);
    EXPECT_FALSE(handler.ContainsErrorCode(500));
}

TEST(ZErrorHandler, FirstCascadedErrorOfEmptyTreeBecomesRoot)
{
    ZErrorHandler handler;
    EXPECT_EQ(handler.GetErrorCode(), 0);
    EXPECT_EQ(handler.GetErrorCodeList(), "");
    EXPECT_EQ(handler.EncodeToString(), "");
    handler.SetError(3503, "text");
    EXPECT_EQ(handler.GetErrorCode(), 3503);
    EXPECT_EQ(handler.GetRootErrorText(), "text");
}

TEST(ZErrorHandler, RootErrorStartsANewTree)
{
    ZErrorHandler handler;
    handler.SetRootError(1, "a");
    for (int i = 2; i <= 5; ++i) handler.SetError(i, "b");
    handler.SetRootError(7, "new");
    EXPECT_EQ(handler.GetErrorCount(), 1);
    EXPECT_EQ(handler.GetErrorCodeList(), "7");
    EXPECT_FALSE(handler.ContainsErrorCode(3));
}

TEST(ZErrorHandler, ReadsEntriesAndModules)
{
    ZErrorHandler handler;
    handler.SetRootError(3503, "root");
    handler.SetError(120010, "mid");
    handler.SetError(1001, "last");
    EXPECT_EQ(handler.GetErrorCodeAt(-1), 3503);
    EXPECT_EQ(handler.GetErrorCodeAt(7), 1001);
    EXPECT_EQ(handler.GetErrorTextAt(1), "mid");
    EXPECT_TRUE(handler.ContainsModule(35));
    EXPECT_TRUE(handler.ContainsModule(1200));
    EXPECT_TRUE(handler.ContainsModule(10));
    EXPECT_FALSE(handler.ContainsModule(36));
    EXPECT_FALSE(handler.ContainsModule(1201));
    EXPECT_FALSE(ZErrorHandler().ContainsModule(0));
}

TEST(ZErrorHandler, ListsAndEncodesATreeOfTwo)
{
    ZErrorHandler handler;
    handler.SetRootError(1122501, "first");
    handler.SetError(1122502, "second");
    EXPECT_EQ(handler.GetErrorCodeList(), "1122501:1122502");
    EXPECT_EQ(handler.GetWrappedErrorCodeList(-1), "1122502:1122501");
    EXPECT_EQ(handler.EncodeToString(), "1122501\xA7" "first\xA7" "1122502\xA7" "second");
}

TEST(ZErrorHandler, WrapsCodeListAfterColons)
{
    struct Case {
        int firstCode, lastCode, lineLength;
        const char* expected;
    };
    // Worked by hand from the rule: after the last ":" at or before the limit,
    // the limit growing by the line length; the ":" that was last before any
    // line feed went in gets none.
    const Case cases[] = {
        {11, 15, -1, "15:14:13:12:11"},
        {11, 15, 100, "15:14:13:12:11"},
        {11, 15, 6, "15:14:\n13:12:\n11"},
        {11, 15, 3, "15:\n14:\n13:\n12:\n11"},
        {11, 15, 1, "15:14:13:12:11"},   // no ":" within the first character
        {1, 3, 1, "3:\n2:\n1"},          // once per ":", where earlier versions never ended
        {1, 3, 0, "3:2:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstCode << ".." << c.lastCode << " / " << c.lineLength);
        ZErrorHandler handler;
        handler.SetRootError(c.firstCode, "");
        for (int code = c.firstCode + 1; code <= c.lastCode; ++code) handler.SetError(code, "");
        EXPECT_EQ(handler.GetWrappedErrorCodeList(c.lineLength), c.expected);
    }
}

TEST(ZErrorHandler, DecodesOnAnotherThreadAndLogsEachEntry)
{
    const std::string encoded = "1122501\xA7" "first\xA7" "1122502\xA7" "second";
    std::string codes, root, second;
    ZLogRecord rootRecord{}, cascadeRecord{};
    std::thread other([&] {
        ZErrorHandler* handler = GetThreadErrorHandler();
        EXPECT_EQ(handler->GetErrorCount(), 0) << "a new thread starts with an empty tree";
        handler->DecodeFromString(encoded);
        codes = handler->GetErrorCodeList();
        root = handler->GetErrorTextAt(0);
        second = handler->GetErrorTextAt(1);
        rootRecord = RecordFromEnd(1);
        cascadeRecord = RecordFromEnd(0);
    });
    other.join();
    EXPECT_EQ(codes, "1122501:1122502");
    EXPECT_EQ(root, "first");
    EXPECT_EQ(second, "second");
    EXPECT_EQ(rootRecord.eventType, kLogRootError);
    EXPECT_EQ(rootRecord.code, 1122501);
    EXPECT_EQ(rootRecord.classNumber, 11225);
    EXPECT_EQ(cascadeRecord.eventType, kLogCascadeError);
    EXPECT_EQ(cascadeRecord.code, 1122502);
    EXPECT_EQ(cascadeRecord.point, 0);
    EXPECT_EQ(cascadeRecord.object, 0u);
}

TEST(ZErrorHandler, DecodesMalformedTextsSafely)
{
    struct Case {
        const char* name;
        std::string encoded;
        const char* codes;
        int count;
    };
    const Case cases[] = {
        {"NoSeparatorKeepsTree", "1234 text", "77", 1},
        {"RootOnly", "12\xA7only", "12", 1},
        {"EmptyRootText", "12\xA7", "12", 1},
        {"TrailingCodeWithoutText", "12\xA7t\xA7" "34", "12:34", 2},
        {"TrailingSeparator", "12\xA7t\xA7", "12", 1},
        {"NotANumber", "x\xA7t\xA7y\xA7u", "0:0", 2},
        {"TooLarge", "99999999999\xA7t", "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZErrorHandler handler;
        handler.SetRootError(77, "before");
        handler.DecodeFromString(c.encoded);
        EXPECT_EQ(handler.GetErrorCodeList(), c.codes);
        EXPECT_EQ(handler.GetErrorCount(), c.count);
    }
}

TEST(ZErrorHandler, EachThreadHasItsOwnHandler)
{
    ZErrorHandler* mine = GetThreadErrorHandler();
    EXPECT_EQ(GetThreadErrorHandler(), mine);
    mine->SetRootError(42, "main");
    int otherCode = -1;
    std::thread([&otherCode] {
        otherCode = GetThreadErrorHandler()->GetErrorCode();
        GetThreadErrorHandler()->SetRootError(43, "other");
    }).join();
    EXPECT_EQ(otherCode, 0);
    EXPECT_EQ(mine->GetErrorCode(), 42);
}

}  // namespace
