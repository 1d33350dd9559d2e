/*
 * Checks how an error tree grows, fills up, is listed, encoded, decoded, saved and put back, and
 * how a message for the user is made from it. Tests build their own handler on the stack, except
 * those about threads, which go through GetThreadErrorHandler; what they leave in the main
 * thread's tree stays there for later tests. The user-message tests write a table into a scratch
 * program folder, load it with LoadUserMessages, raise errors and compare the whole text. The
 * error map and the logger are shared by the process, so a code registered by one test stays
 * registered for the later ones.
 */
#include "core/ZErrorHandler.h"

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/RegularFile.h"
#include "core/ZErrorMap.h"
#include "core/ZLogger.h"
#include "core/testsupport/LoggedRecords.h"
#include "core/testsupport/ScratchFolder.h"
#include "core/testsupport/UnreadableFiles.h"

namespace {

// Counts back from the newest record of the process-wide logger: 0 is the newest, 1 the one before
// it. A record logged in between shifts the count, so read right after the call under test.
ZLogRecord RecordFromEnd(uint32_t back)
{
    return NewestLoggedRecord(*ZLogger::GetInstance(), back);
}

TEST(ZErrorHandler, FullTreeKeepsMarkerAsLastEntry)
{
    ZErrorHandler handler;
    handler.SetRootError(100, "root");
    // The root and 99 cascaded errors fill the tree exactly: entry i has code 100 + i, so entry 99
    // has code 199 and nothing has been dropped yet.
    for (int i = 1; i <= 99; ++i) handler.SetError(100 + i, "cascade");
    EXPECT_EQ(handler.GetErrorCount(), 100);
    EXPECT_EQ(handler.GetErrorCodeAt(99), 199);

    // The first error too many turns entry 99 into the marker, which costs the tree code 199 as
    // well as code 500. The second one must find the marker in place and change nothing more;
    // entry 98 still has code 198.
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
    // Code 3 stood in the third entry of the old tree. A search must stop at the last entry of the
    // new one, whatever the slots after it still hold.
    EXPECT_FALSE(handler.ContainsErrorCode(3));
}

// The setters that take the text from the map put the map's text (or its
// default for a code without one) in place of a longer text the entry held,
// start a new tree or append as the setters given a text do, and keep a full
// tree's marker.
TEST(ZErrorHandler, TakesTheMapsTextIntoItsEntries)
{
    // The result is ignored because the map outlives the test: when the test runs again in the
    // same process, AddEntry finds the text already there and returns false. The same text and
    // root flag record no duplicate.
    static_cast<void>(ZErrorMap::GetInstance().AddEntry(96917, "short", true));
    // Code 96918 is left unregistered here, so the map answers with its default text. Taking that
    // text from the map keeps the check below independent of its wording.
    const std::string undocumented = ZErrorMap::GetInstance().GetErrorText(96918);
    ZErrorHandler handler;
    handler.SetRootError(1, std::string(200, 'x'));
    handler.SetError(2, std::string(200, 'y'));
    // Starts a new tree in entry 0, so that the next call lands in entry 1. Both slots held 200
    // characters, none of which may remain behind the shorter text.
    handler.SetRootErrorWithMapText(96917);
    handler.SetErrorWithMapText(96918);
    EXPECT_EQ(handler.GetErrorCodeList(), "96917:96918");
    EXPECT_EQ(handler.GetErrorTextAt(0), "short");
    EXPECT_EQ(handler.GetErrorTextAt(1), undocumented);
    // The tree already has two entries, so 98 of these 100 calls fit and the last two meet a full
    // tree.
    for (int i = 0; i < ZErrorHandler::kMaxEntries; ++i) handler.SetErrorWithMapText(96917);
    EXPECT_EQ(handler.GetErrorCount(), ZErrorHandler::kMaxEntries);
    EXPECT_EQ(handler.GetErrorCodeAt(ZErrorHandler::kMaxEntries - 1), 2);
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
    // The module is the code divided by 100 without the remainder: 3503 gives 35, 120010 gives
    // 1200 and 1001 gives 10. Module 1201 would need a code from 120100 to 120199.
    EXPECT_TRUE(handler.ContainsModule(35));
    EXPECT_TRUE(handler.ContainsModule(1200));
    EXPECT_TRUE(handler.ContainsModule(10));
    EXPECT_FALSE(handler.ContainsModule(36));
    EXPECT_FALSE(handler.ContainsModule(1201));
    // The code slots of a new handler are all 0, which would count as module 0 if the search
    // looked at slots beyond the last entry.
    EXPECT_FALSE(ZErrorHandler().ContainsModule(0));
}

TEST(ZErrorHandler, ListsAndEncodesATreeOfTwo)
{
    ZErrorHandler handler;
    handler.SetRootError(1122501, "first");
    handler.SetError(1122502, "second");
    EXPECT_EQ(handler.GetErrorCodeList(), "1122501:1122502");
    EXPECT_EQ(handler.GetWrappedErrorCodeList(-1), "1122502:1122501");
    // The literals are split because a hex escape takes every hex digit that follows it: in one
    // piece, the "f" of "first" or the "1" of the next code would become part of the escape.
    EXPECT_EQ(handler.EncodeToString(), "1122501\xA7" "first\xA7" "1122502\xA7" "second");
}

// Work done ahead of its turn puts the tree back as it found it, an empty
// one included, whatever it raised meanwhile.
TEST(ZErrorHandler, PutsASavedTreeBackAsItWas)
{
    ZErrorHandler handler;
    // Taken before any error was raised, so putting it back must bring the count to 0 and not
    // leave a root entry with code 0.
    const ZErrorHandler::SavedTree empty = handler.SaveTree();
    handler.SetRootError(96929, "no leds");
    handler.SetError(96916, "create");
    handler.RestoreTree(empty);
    EXPECT_EQ(handler.GetErrorCount(), 0);
    EXPECT_EQ(handler.GetErrorCode(), 0);

    handler.SetRootError(1122501, "first");
    handler.SetError(1122502, "second");
    const ZErrorHandler::SavedTree two = handler.SaveTree();
    handler.SetRootError(96929, "no leds");
    // Overfills the tree on purpose: 99 of the 105 errors fit after the root and the other six
    // meet the full tree. Putting the saved tree back must undo the marker and shrink the count
    // from 100 to 2.
    for (int i = 0; i < ZErrorHandler::kMaxEntries + 5; ++i) handler.SetError(96916, "create");
    handler.RestoreTree(two);
    EXPECT_EQ(handler.EncodeToString(), "1122501\xA7" "first\xA7" "1122502\xA7" "second");
}

// For 15:14:13:12:11 and a line length of 6, the last ":" up to position 6 is the one after 14, so
// the first line feed goes there; the limit moves on to 12 and the next one goes after "12:".
// Positions count from 0, so with length 7 the ":" behind a seven-digit code, at position 7, still
// belongs to the line.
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
        {1, 3, 1, "3:\n2:\n1"},          // once per ":", and the split ends
        {1, 3, 0, "3:2:1"},
        // Codes as long as the line: the limit finds a ":" that already has
        // its line feed; one is enough, and no line is left empty.
        {1122501, 1122503, 7, "1122503:\n1122502:\n1122501"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstCode << ".." << c.lastCode << " / " << c.lineLength);
        ZErrorHandler handler;
        handler.SetRootError(c.firstCode, "");
        // Codes are raised in ascending order, while the expected lists descend, since the wrapped
        // list runs from the last entry back to the root.
        for (int code = c.firstCode + 1; code <= c.lastCode; ++code) handler.SetError(code, "");
        EXPECT_EQ(handler.GetWrappedErrorCodeList(c.lineLength), c.expected);
    }
}

TEST(ZErrorHandler, DecodesOnAnotherThreadAndLogsEachEntry)
{
    const std::string encoded = "1122501\xA7" "first\xA7" "1122502\xA7" "second";
    // The results are copied out of the thread because its handler ends with it: a pointer to the
    // handler would dangle after the join.
    std::string codes, root, second;
    ZLogRecord rootRecord{}, cascadeRecord{};
    std::thread other([&] {
        ZErrorHandler* handler = GetThreadErrorHandler();
        EXPECT_EQ(handler->GetErrorCount(), 0) << "a new thread starts with an empty tree";
        handler->DecodeFromString(encoded);
        codes = handler->GetErrorCodeList();
        root = handler->GetErrorTextAt(0);
        second = handler->GetErrorTextAt(1);
        // Decoding two entries logs two records, the root's first, so the root's record is one
        // back and the cascaded one is the newest. They are read at once, before the thread does
        // anything else that could log.
        rootRecord = RecordFromEnd(1);
        cascadeRecord = RecordFromEnd(0);
    });
    other.join();
    EXPECT_EQ(codes, "1122501:1122502");
    EXPECT_EQ(root, "first");
    EXPECT_EQ(second, "second");
    EXPECT_EQ(rootRecord.eventType, kLogRootError);
    EXPECT_EQ(rootRecord.code, 1122501);
    // The class number is the code without its last two digits: 1122501 / 100 = 11225.
    EXPECT_EQ(rootRecord.classNumber, 11225);
    EXPECT_EQ(cascadeRecord.eventType, kLogCascadeError);
    EXPECT_EQ(cascadeRecord.code, 1122502);
    // The encoded text carries only codes and texts, so a decoded entry has no point or object to
    // log and both are 0.
    EXPECT_EQ(cascadeRecord.point, 0);
    EXPECT_EQ(cascadeRecord.object, 0u);
}

TEST(ZErrorHandler, DecodesMalformedTextsSafely)
{
    // A code field may have leading blanks and one sign; a field that is no number, has two signs
    // or does not fit the code's type gives code 0, yet its entry is still added with its text. A
    // separator at the very end opens no further entry, while a code at the end without a text
    // does.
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
        {"PlusSign", " +12\xA7t", "12", 1},
        {"TwoSigns", "+-12\xA7t\xA7--34\xA7u", "0:0", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZErrorHandler handler;
        // Code 77 shows whether the old tree was replaced: it survives only the text without a
        // separator, and no part of it is left in front of decoded entries.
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
    // Starts at -1 so that a thread body that never ran cannot pass for an empty tree, whose code
    // is 0. The join comes before the read, so the two threads do not race on it.
    int otherCode = -1;
    std::thread([&otherCode] {
        otherCode = GetThreadErrorHandler()->GetErrorCode();
        GetThreadErrorHandler()->SetRootError(43, "other");
    }).join();
    EXPECT_EQ(otherCode, 0);
    EXPECT_EQ(mine->GetErrorCode(), 42);
}

// At program exit the application frees the handlers. Those of other threads
// went with their threads (a thread still running keeps its own: freeing it
// under its feet would be a use after free); the caller's is emptied rather
// than freed, since destructors that run later may still raise errors.
TEST(ZErrorHandler, FreeingLeavesTheCallerAnEmptyUsableHandler)
{
    std::thread([] { GetThreadErrorHandler()->SetRootError(43, "ended"); }).join();
    GetThreadErrorHandler()->SetRootError(42, "main");
    FreeThreadErrorHandlers();
    ZErrorHandler* handler = GetThreadErrorHandler();
    EXPECT_EQ(handler->GetErrorCount(), 0);
    EXPECT_EQ(handler->GetErrorCode(), 0);
    handler->SetRootError(44, "later");
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 44);
    int next = -1;
    std::thread([&next] { next = GetThreadErrorHandler()->GetErrorCount(); }).join();
    EXPECT_EQ(next, 0) << "a new thread never finds an ended thread's tree";
}

// ---- User messages ----

// A program folder "bin" with its user-message table beside it.
struct UserMessageFolder {
    // Must stay declared before bin: members are initialised in the order of declaration, and bin
    // is built from this path. Only bin is created; a test that needs the settings folder beside
    // it makes it itself.
    ScratchFolder root;
    std::string bin = root / "bin";
    UserMessageFolder() { ::mkdir(bin.c_str(), 0700); }
};

struct Tree {
    std::vector<std::pair<int, std::string>> entries;  // root first
};

// Raises the entries as failing code would, the first as the root and the others as cascaded
// errors. With no entries the handler is left as it was.
void Fill(ZErrorHandler& handler, const Tree& tree)
{
    for (size_t i = 0; i < tree.entries.size(); ++i) {
        if (i == 0)
            handler.SetRootError(tree.entries[i].first, tree.entries[i].second);
        else
            handler.SetError(tree.entries[i].first, tree.entries[i].second);
    }
}

TEST(ZErrorHandler, ChoosesTheUserMessageThatFitsTheTree)
{
    UserMessageFolder folder;
    // The blank line is skipped, so the records for 777 and 900 are still read. The "x" in place
    // of a detail code ends the reading there, which keeps the record for 56 out, but the load
    // still counts as successful and keeps what came before.
    WriteWholeFile(folder.bin + "/ErrorMap.csv",
                   "1122501;0;Index ${index} out of range\r\n"
                   "1122501;1122502;Detail of 1122502 at ${index}\r\n"
                   "3503;0;First default\r\n"
                   "3503;0;Second default\r\n"
                   "3503;3504;Cascade ${x}\r\n"
                   "\r\n"
                   "777;0;\r\n"
                   "900;4711;Found by the detail\xA7on two lines\r\n"
                   "55;x;numbers end the table\r\n"
                   "56;0;never read\r\n");
    // A record for the root whose detail code is in the tree beats the root's default. Root 12345
    // has no record at all, so code 4711 is looked up among the details of the whole table and
    // finds the record kept under 900. Parameters are taken from a cascaded text before the
    // root's: x is "cascaded", while index comes from the root because the text of 1122502 has
    // none.
    const struct {
        const char* name;
        Tree tree;
        const char* expected;
    } cases[] = {
        {"DefaultFilledFromRoot", {{{1122501, "t($index=\"5\",$maxIndex=\"3\")"}}}, "Index 5 out of range\nError Codes: 1122501"},
        {"DetailRecordWinsOverDefault",
         {{{1122501, "t($index=\"5\")"}, {1122502, "no parameters"}}},
         "Detail of 1122502 at 5\nError Codes: 1122502:1122501"},
        {"LaterDefaultReplacesEarlier", {{{3503, "t"}}}, "Second default\nError Codes: 3503"},
        {"CascadedTextFillsFirst",
         {{{3503, "t($x=\"root\")"}, {3504, "t($x=\"cascaded\")"}}},
         "Cascade cascaded\nError Codes: 3504:3503"},
        {"DetailFoundInWholeTable",
         {{{12345, "t"}, {4711, "t"}}},
         "Found by the detail\non two lines\nError Codes: 4711:12345"},
        {"EmptyMessageNotStored", {{{777, "t"}}}, "Error Codes: 777"},
        {"UnreadableLineEndsTable", {{{56, "t"}}}, "Error Codes: 56"},
        {"NoRecord", {{{1, "t"}, {2, "t"}}}, "Error Codes: 2:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZErrorHandler handler;
        // Loading by hand makes GetUserMessage use this table; otherwise its first call would load
        // one from the program's own folder.
        EXPECT_TRUE(handler.LoadUserMessages(folder.bin));
        Fill(handler, c.tree);
        EXPECT_EQ(handler.GetUserMessage(-1), c.expected);
    }
}

// A value counts only in the form $name="value", quotes included, and the first one of a name
// wins. Whatever cannot be filled stays in the message as written: a placeholder without a value,
// a "${" without its brace, a lone "$". An empty value is still a value, so "[${e}]" becomes "[]".
TEST(ZErrorHandler, FillsPlaceholdersFromRecordedParameters)
{
    const struct {
        const char* name;
        const char* message;
        const char* recorded;
        const char* expected;
    } cases[] = {
        {"TwoValues", "Index ${index} is larger than ${maxIndex}", "t($index=\"5\",$maxIndex=\"3\")",
         "Index 5 is larger than 3"},
        {"NoValueKeepsPlaceholder", "Index ${index} of ${count}", "t($index=\"5\")", "Index 5 of ${count}"},
        {"DollarAndDigitStay", "Costs $5 for ${index}", "t($index=\"1\")", "Costs $5 for 1"},
        {"NoClosingBrace", "a ${index", "t($index=\"1\")", "a ${index"},
        {"DollarAtEnd", "costs $", "t($index=\"1\")", "costs $"},
        {"FirstValueCounts", "${a}", "t($a=\"1\",$a=\"2\")", "1"},
        {"UnquotedValueIgnored", "${a}", "t($a=1)", "${a}"},
        {"EmptyValue", "[${e}]", "t($e=\"\")", "[]"},
        {"PlaceholderInRecordedTextSkipped", "${index}", "Index ${index} bad ($index=\"7\")", "7"},
    };
    UserMessageFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round overwrites the table with one default record for root 5. The handler must be
        // new each time too, since it keeps the table it has loaded.
        WriteWholeFile(folder.bin + "/ErrorMap.csv", std::string("5;0;") + c.message + "\r\n");
        ZErrorHandler handler;
        ASSERT_TRUE(handler.LoadUserMessages(folder.bin));
        handler.SetRootError(5, c.recorded);
        EXPECT_EQ(handler.GetUserMessage(-1), std::string(c.expected) + "\nError Codes: 5");
    }
}

TEST(ZErrorHandler, LoadsTheTableThatTheConfigurationNames)
{
    UserMessageFolder folder;
    ::mkdir((folder.root / "settings").c_str(), 0700);
    // The path is relative to bin and written with backslashes and a line end, as on Windows; the
    // loader has to turn it into settings/Errormap German.csv. Both tables exist, so "Deutsch"
    // proves that the configuration wins over the table in bin.
    WriteWholeFile(folder.root / "settings/VORN_errormap.cfg", "..\\settings\\Errormap German.csv\r\n");
    WriteWholeFile(folder.bin + "/ErrorMap.csv", "5;0;English\r\n");
    WriteWholeFile(folder.root / "settings/Errormap German.csv", "5;0;Deutsch\r\n");
    ZErrorHandler handler;
    EXPECT_TRUE(handler.LoadUserMessages(folder.bin));
    handler.SetRootError(5, "t");
    EXPECT_EQ(handler.GetUserMessage(-1), "Deutsch\nError Codes: 5");

    // The shell names the English table "Errormap.csv"; the export writes
    // "ErrorMap.csv", which must still be found.
    WriteWholeFile(folder.root / "settings/VORN_errormap.cfg", "..\\settings\\Errormap.csv\r\n");
    // The table in bin still says "English", so the different text here shows which of the two
    // files was read.
    WriteWholeFile(folder.root / "settings/ErrorMap.csv", "5;0;English template\r\n");
    ZErrorHandler english;
    EXPECT_TRUE(english.LoadUserMessages(folder.bin));
    english.SetRootError(5, "t");
    EXPECT_EQ(english.GetUserMessage(-1), "English template\nError Codes: 5");

    // A named table that is missing leaves only the codes, and is not looked for again.
    WriteWholeFile(folder.root / "settings/VORN_errormap.cfg", "..\\settings\\Errormap Dansk.csv\r\n");
    ZErrorHandler missing;
    // The table in bin is still there, but it does not stand in for a named table that cannot be
    // found.
    EXPECT_FALSE(missing.LoadUserMessages(folder.bin));
    missing.SetRootError(5, "t");
    EXPECT_EQ(missing.GetUserMessage(-1), "Error Codes: 5");
}

// The table and its configuration lie in the settings folder, where anything
// can stand under their names: a FIFO must not hold the thread that builds
// its first message, and an endless or huge file must not fill the memory.
// The message falls back to the codes and the refusal is logged.
TEST(ZErrorHandler, ReadsItsTablesOnlyFromRegularFilesOfASaneSize)
{
    UserMessageFolder folder;
    ::mkdir((folder.root / "settings").c_str(), 0700);
    const std::vector<UnreadableFile> files = MakeUnreadableFiles(folder.root.Path());
    // Keyed by the names that MakeUnreadableFiles gives its files. A further kind of file needs
    // its code here, or the lookup with at() below throws.
    const std::map<std::string, int> refusals = {{"Fifo", ZFILEHANDLER_NOTREGULARFILE},
                                                 {"LinkToDevZero", ZFILEHANDLER_NOTREGULARFILE},
                                                 {"SparseHugeFile", ZFILEHANDLER_READFILE_TOOLARGE}};
    const struct {
        const char* name;
        std::string path;
    } places[] = {
        {"Table", folder.bin + "/ErrorMap.csv"},
        {"Configuration", folder.root / "settings/VORN_errormap.cfg"},
    };
    for (const auto& place : places) {
        for (const UnreadableFile& file : files) {
            SCOPED_TRACE(std::string(place.name) + " " + file.name);
            // The file is put in place through a link, which the loader follows to the FIFO,
            // device or huge file behind it. The link is removed at the end of each round, since
            // symlink fails on a name that exists.
            ASSERT_EQ(::symlink(file.path.c_str(), place.path.c_str()), 0);
            const auto [loaded, message] = CallReleasingFifo(folder.root / "fifo", [&] {
                ZErrorHandler handler;
                const bool read = handler.LoadUserMessages(folder.bin);
                handler.SetRootError(5, "t");
                return std::make_pair(read, handler.GetUserMessage(-1));
            });
            EXPECT_FALSE(loaded);
            EXPECT_EQ(message, "Error Codes: 5");
            // Read after the error was raised and the message built, so the refusal must still be
            // the newest record: neither of those two steps may log anything after it.
            EXPECT_EQ(RecordFromEnd(0).eventType, kLogDismissedError);
            EXPECT_EQ(RecordFromEnd(0).code, refusals.at(file.name));
            ASSERT_EQ(::unlink(place.path.c_str()), 0);
        }
    }
}

TEST(ZErrorHandler, UserMessageWithoutTableIsTheWrappedCodeList)
{
    UserMessageFolder folder;
    ZErrorHandler handler;
    EXPECT_FALSE(handler.LoadUserMessages(folder.bin));
    handler.SetRootError(1122501, "t");
    for (int code = 1122502; code <= 1122512; ++code) handler.SetError(code, "t");
    // Each code takes eight characters with its ":", so nine of them make 72 and a tenth would
    // pass 75. The length applies to the list alone: with "Error Codes: " in front, the first line
    // has 85 characters.
    EXPECT_EQ(handler.GetUserMessage(75),
              "Error Codes: 1122512:1122511:1122510:1122509:1122508:1122507:1122506:1122505:1122504:\n"
              "1122503:1122502:1122501");
}

TEST(ZErrorHandler, WritesTheTableTemplateFromTheErrorMap)
{
    UserMessageFolder folder;
    ZErrorHandler handler;
    // Takes every root code registered in the process so far, including any that other tests
    // added, so the checks below look for single records and not for the whole file.
    handler.ResetUserMessagesFromErrorMap();
    ASSERT_TRUE(handler.WriteUserMessageFile(folder.bin + "/ErrorMap.csv"));
    const std::string written = ReadWholeFile(folder.bin + "/ErrorMap.csv");
    // Records are kept sorted by root code, so the file starts with 0 and 1, both registered as
    // roots by the error map itself.
    EXPECT_TRUE(written.starts_with("0;0;No Error (Z740_SUCCESS)\r\n"
                                    "1;0;Not (yet) Implemented (Z740_NOT_IMPLEMENTED)\r\n"))
        << written.substr(0, 100);
    // A record has to stay on one line, so a line feed inside a text is written as 0xA7 and turned
    // back when the table is read; a tab is written as it is. The line end in front of the code
    // makes sure that it starts a record.
    EXPECT_NE(written.find("\r\n120010;0;ZLogger::WriteFormatted() Error  \xA7\t Empty LogFile Name. "
                           "(ZLOGGER_WRITEFORMATTED_EMPTYNAME)\r\n"),
              std::string::npos);
    // With the line feed in front, only a record that begins with 4 matches, not one whose code
    // merely ends in 4.
    EXPECT_EQ(written.find("\n4;"), std::string::npos) << "code 4 is no root error";

    // What was written reads back as the registered texts.
    ZErrorHandler reader;
    ASSERT_TRUE(reader.LoadUserMessages(folder.bin));
    reader.SetRootError(ZLOGGER_WRITEFORMATTED_EMPTYNAME, "t");
    EXPECT_EQ(reader.GetUserMessage(-1), ZErrorMap::GetInstance().GetErrorText(ZLOGGER_WRITEFORMATTED_EMPTYNAME) +
                                             "\nError Codes: 120010");

    // The folder "missing" does not exist, so there is nowhere to write the file, and the failure
    // comes back as false.
    EXPECT_FALSE(handler.WriteUserMessageFile(folder.root / "missing/ErrorMap.csv"));
}

}  // namespace
