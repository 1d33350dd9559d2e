/*
 * Checks the path rules, searches, copies, conversions, file numbering and error reports of
 * ZFileHandler, together with the free functions MakeAbsolutePath and GetDirectoryPart. The pure
 * path rules run over tables of strings. The other tests work on real files inside a
 * ScratchFolder, so each builds the names it needs, calls a handler, and then looks at the return
 * value as well as at what is left on disk. Failing calls matter as much as successful ones:
 * outputs, target files and directory listings are compared afterwards to show that a refusal
 * changed nothing. Inside a test the steps build on one another, so moving a line can change what
 * later lines find.
 */
#include "core/ZFileHandler.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZPathTokenList.h"
#include "core/testsupport/ScratchFolder.h"

namespace {

// Joins the entries in list order, so one string comparison checks count, content and order
// together. The separator goes before every entry but the first; an empty list gives an empty
// string.
std::string Tokens(const ZPathTokenList& list)
{
    std::string joined;
    for (int i = 0; i < list.GetCount(); ++i) joined.append(i == 0 ? "" : ";").append(list.GetAt(i));
    return joined;
}

// An ASSERT may only stand in a function returning void, and it leaves this helper alone: after a
// failed call the test itself runs on.
void SetModificationTime(const std::string& path, time_t seconds)
{
    // utimensat takes the access time first and the modification time second. Both get the same
    // whole second with zero nanoseconds, so two files given the same value compare as equally
    // old.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

// The rules for Windows paths, read on Linux: a
// path is absolute when it begins with a separator, so a drive letter is an
// ordinary first name and a leading "\\" or "/" keeps the root. Rows marked
// "here" read differently from Windows for that reason.
TEST(ZFileHandler, PathRulesFollowTheCaseTable)
{
    // The rule picks the function to call in the loop below. Only "join" and "absolutepath" read
    // the base. Functions that return a bool have their answer spelled as "true" or "false", so
    // one string column serves all rules.
    struct Case {
        const char* rule;
        const char* input;
        const char* base;
        std::string expected;
    };
    // Normalising cancels a name with the ".." after it: in "C:\a\.\b\..\c" the "." drops out, "b"
    // goes with "..", and "C:/a/c" remains. In "a\..\..\x" the first ".." uses up "a" and the
    // second finds nothing to cancel, so it stays in front. The "absolutepath" rows join the base
    // only when the input starts with a whole "." or ".." part; "settings\x.xml" merely gets its
    // separators turned, and "..x" is a plain name.
    const Case cases[] = {
        {"normalise", "C:\\a\\.\\b\\..\\c", "", "C:/a/c"},
        {"normalise", "a\\..\\..\\x", "", "../x"},
        {"normalise", "..\\..\\x", "", "../../x"},
        {"normalise", "/a/b/", "", "/a/b"},                 // here: keeps the root
        {"normalise", "\\\\srv\\share\\x", "", "/srv/share/x"},  // here
        {"normalise", "C:\\..", "", "C:\\.."},              // folds to nothing: unchanged
        {"normalise", "/a/../..", "", "/"},                 // here: no climbing above the root
        {"absolute", "C:\\x", "", "false"},                 // here: a drive is no root
        {"absolute", "C:x", "", "false"},                   // here
        {"absolute", "\\x", "", "true"},
        {"absolute", "/x", "", "true"},
        {"absolute", "x\\y", "", "false"},
        {"absolute", "..\\y", "", "false"},
        {"directory", "C:\\dir\\f.txt", "", "C:/dir"},
        {"directory", "C:\\f.txt", "", "C:"},
        {"directory", "f.txt", "", "false"},
        {"directory", "/f.txt", "", "/"},                  // here
        {"part", "C:\\dir\\f.txt", "", "C:/dir/"},
        {"part", "f.txt", "", "false"},
        {"name", "a?b", "", "false"},
        {"name", "a\nb", "", "false"},
        {"name", "..", "", "false"},
        {"name", "probe 1.xml", "", "true"},
        {"validpath", "C:\\dir\\f.txt", "", "true"},
        {"validpath", "C:\\di:r", "", "false"},
        {"validpath", "dir/f", "", "true"},                // here: "/" separates
        {"validpath", "C:", "", "true"},
        // A drive is one letter and a colon; no other first part takes a colon.
        {"validpath", "z:\\f", "", "true"},
        {"validpath", "A:/f", "", "true"},
        {"validpath", "1:\\f", "", "false"},
        {"validpath", ":a\\f", "", "false"},
        {"validpath", "::\\f", "", "false"},
        {"validpath", "?:\\f", "", "false"},
        {"validpath", "\xC4:\\f", "", "false"},
        {"validpath", "C:x\\f", "", "false"},
        {"join", "x/../y", "/data", "/data/y"},
        {"join", "\\abs\\y", "/data", "/abs/y"},
        {"absolutepath", "../settings/VORN_settings.xml", "/P/bin", "/P/settings/VORN_settings.xml"},
        {"absolutepath", ".\\data\\x.m", "/P/bin", "/P/bin/data/x.m"},
        {"absolutepath", "..\\..\\z", "/P/bin", "/z"},
        {"absolutepath", "settings\\x.xml", "/P/bin", "settings/x.xml"},
        {"absolutepath", "C:/a/b", "/P/bin", "C:/a/b"},
        {"absolutepath", ".\\.x", "/P/bin", "/P/bin/.x"},       // a dot name inside the folder
        {"absolutepath", "./..x", "/P/bin", "/P/bin/..x"},
        {"absolutepath", "../..data/x", "/P/bin", "/P/..data/x"},
        {"absolutepath", "./../.x", "/P/bin", "/P/.x"},
        {"absolutepath", "../../..x", "/P/bin", "/..x"},
        {"absolutepath", ".\\", "/P/bin", "/P/bin/"},
        {"absolutepath", "", "/P/bin", ""},
        {"absolutepath", ".\\f", "D:\\b\\", "D:/b/f"},
        {"absolutepath", "..\\f", "D:", "f"},
        {"absolutepath", "..", "/P/bin", "/P/"},
        {"absolutepath", "..x", "/P/bin", "..x"},           // a name, not a climb
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " [" + c.input + "] base [" + c.base + "]");
        const std::string rule = c.rule;
        // A marker that no function under test returns. It lets the rows with an output parameter
        // tell an output left alone from one overwritten.
        std::string result = "untouched";
        if (rule == "normalise") {
            // The path is rewritten in place. True is expected for each row, including "C:\..",
            // where the text stays as it was.
            result = c.input;
            EXPECT_TRUE(ZFileHandler::NormalisePath(result));
        } else if (rule == "absolute") {
            result = ZFileHandler::IsAbsolutePath(c.input) ? "true" : "false";
        } else if (rule == "directory") {
            // A refusal counts as "false" only if the output still holds the marker. A call that
            // fails after writing to it yields "?", which matches no row.
            if (!ZFileHandler::GetDirectoryOfPath(c.input, result)) result = result == "untouched" ? "false" : "?";
        } else if (rule == "part") {
            // Differs from the rule above in what it keeps: the directory part ends in its
            // separator, "C:/dir/", where the directory of the path is "C:/dir".
            if (!GetDirectoryPart(c.input, result)) result = result == "untouched" ? "false" : "?";
        } else if (rule == "name" || rule == "validpath") {
            // True as the second argument asks for a single name, false for a path that may hold
            // separators and a drive.
            result = ZFileHandler::IsValidFileName(c.input, rule == "name") ? "true" : "false";
        } else if (rule == "join") {
            // JoinPath takes the base first, MakeAbsolutePath below takes it second. An absolute
            // input replaces the base, so "\abs\y" on "/data" gives "/abs/y".
            result = ZFileHandler::JoinPath(c.base, c.input);
        } else {
            result = MakeAbsolutePath(c.input, c.base);
        }
        EXPECT_EQ(result, c.expected);
    }
}

// A zero byte ends the name for the system, so a name holding one would be
// stored under its first part ("sub/nul" for "sub/nul\0x.xml").
TEST(ZFileHandler, RefusesNamesWithAZeroByte)
{
    for (const bool nameOnly : {true, false}) {
        SCOPED_TRACE(nameOnly ? "name" : "path");
        // The length is given because a string built from the bare literal would end at the zero
        // byte and hold just "nul". The nine bytes are "nul", the zero and "x.xml".
        EXPECT_FALSE(ZFileHandler::IsValidFileName(std::string("nul\0x.xml", 9), nameOnly));
        // Here the zero is the last of eight bytes. In path mode the backslash is an allowed
        // separator, so this row shows that a zero at the very end is refused too.
        EXPECT_FALSE(ZFileHandler::IsValidFileName(std::string("sub\\nul\0", 8), nameOnly));
        // The counterpart: the same letters without a zero byte pass in both modes, so the
        // refusals above are not about the name "nul".
        EXPECT_TRUE(ZFileHandler::IsValidFileName("nul.xml", nameOnly));
    }
}

// Settings paths come from files and peers; a path of a great many "./" or
// "../" parts costs time and memory in proportion to its length, and never
// runs out of stack.
TEST(ZFileHandler, ResolvesLongRunsOfDotPartsInOnePass)
{
    // Gives inputs of 200000 bytes of "./" and 300000 bytes of "../", long enough that one nested
    // call per part would use up a usual stack.
    constexpr size_t kParts = 100000;
    std::string dots;
    for (size_t i = 0; i < kParts; ++i) dots += "./";
    EXPECT_EQ(MakeAbsolutePath(dots + "x.xml", "/P/bin"), "/P/bin/x.xml");
    // The last part uses a backslash after a run of forward slashes, so the two separators must
    // count alike within one path.
    EXPECT_EQ(MakeAbsolutePath(dots + ".\\x", "/P/bin"), "/P/bin/x");

    std::string climbs;
    for (size_t i = 0; i < kParts; ++i) climbs += "../";
    // Above the root every further ".." stays at the root.
    EXPECT_EQ(MakeAbsolutePath(climbs + "z", "/a/b/c"), "/z");
    // Three climbs take "/a/b/c" to the root, and the "./" after them must neither end the
    // climbing nor stay in the result.
    EXPECT_EQ(MakeAbsolutePath("../../.././z", "/a/b/c"), "/z");
    // One climb between two "./" parts: "/a/b/c" becomes "/a/b", then "z" is added.
    EXPECT_EQ(MakeAbsolutePath("./.././z", "/a/b/c"), "/a/b/z");
    // A directory without a separator left: the rest as it stands.
    EXPECT_EQ(MakeAbsolutePath("../../../z", "a/b"), "../z");
}

TEST(ZFileHandler, SettingsPathsResolveAgainstTheProgramFolder)
{
    // The link /proc/self/exe names the running program. The one-argument form must resolve
    // against that program's folder, whatever directory the tests were started from.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(MakeAbsolutePath("./x.xml"), program.parent_path().string() + "/x.xml");
    // The ".." leaves the program's folder, hence parent_path twice: once to drop the program's
    // name, once for the climb.
    EXPECT_EQ(MakeAbsolutePath("..\\settings\\x.xml"),
              program.parent_path().parent_path().string() + "/settings/x.xml");
    EXPECT_EQ(ZFileHandler().GetProgramDirectory(), program.parent_path().string());
}

TEST(ZFileHandler, MatchesWildcardsLikeOlderVersions)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // The pattern must cover the whole name and letter case does not count. A star takes any run
    // of characters, dots and the empty run included: "abc*" matches "abc", and in "a.b.txt" it
    // takes "a.b". A question mark stands for itself, so "a?c" matches only a name with a real
    // "?". An empty pattern does not match "x".
    const Case cases[] = {
        {"Report.TXT", "*.txt", true}, {"a.b.txt", "*.txt", true}, {"abc", "abc*", true},
        {"ab", "ab*x", false},         {"abc", "a*", true},        {"abc", "*", true},
        {"x", "", false},              {"", "*", true},            {"a?c", "a?c", true},
        {"abc", "a?c", false},         {"a.txtx", "*.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(ZFileHandler::MatchesWildcard(c.name, c.pattern), c.matches);
    }
}

TEST(ZFileHandler, FindsEntriesInNameOrder)
{
    ScratchFolder dir;
    // "a.txtx" catches a match that ignores the end of the name, "b.TXT" one that minds letter
    // case.
    for (const char* name : {"b.TXT", "a.txtx", "a.txt", "x.log"}) WriteWholeFile(dir / name, "");
    // A directory whose name fits "*.txt", so the searches below must tell the kinds apart by more
    // than the name.
    ASSERT_EQ(::mkdir((dir / "sub.txt").c_str(), 0755), 0);
    ZFileHandler files;
    ZPathTokenList list;
    EXPECT_EQ(files.FindFiles(dir.Path(), list, "*.txt"), 2);
    EXPECT_EQ(Tokens(list), dir / "a.txt" + ";" + dir / "b.TXT");
    // An empty pattern finds nothing; it does not stand for "*". The next call's pattern holds a
    // separator and is refused as well, since the directory has its own parameter.
    EXPECT_EQ(files.FindFiles(dir.Path(), list, ""), 0);
    EXPECT_EQ(files.FindFiles(dir.Path(), list, "a\\*"), 0);
    EXPECT_EQ(list.GetCount(), 2) << "a refused search leaves the list alone";
    ZPathTokenList directories;
    // The count of 1 also shows that the entries "." and ".." are not reported.
    EXPECT_EQ(files.FindDirectories(dir.Path(), directories, "*"), 1);
    EXPECT_EQ(Tokens(directories), dir / "sub.txt");

    // FindFirst gets a bare pattern and searches the handler's working directory, so the change
    // must come before it.
    ASSERT_TRUE(files.ChangeDirectory(dir.Path()));
    ASSERT_TRUE(files.FindFirst("*", kSearchAll));
    // FindFirst already stands on the first entry. Its name must be read before the first
    // FindNext, or "a.txt" would be missing from the list.
    std::string seen = files.GetFoundName();
    while (files.FindNext()) seen += ";" + files.GetFoundName();
    EXPECT_TRUE(files.FindClose());
    EXPECT_EQ(seen, "a.txt;a.txtx;b.TXT;sub.txt;x.log");
    // A search without a match returns false from FindFirst itself, so there is no entry to read.
    EXPECT_FALSE(files.FindFirst("*.csv", kSearchFiles));

    EXPECT_TRUE(files.FileExists("x.log"));
    // FileExists accepts a wildcard in the name and then asks whether at least one file fits.
    EXPECT_TRUE(files.FileExists(dir / "*.log"));
    EXPECT_FALSE(files.FileExists(dir / "*.csv"));
    EXPECT_FALSE(files.FileExists(dir / "sub.txt")) << "directories are no files";
    EXPECT_TRUE(files.DirectoryExists("sub.txt"));
}

TEST(ZFileHandler, FindsFixedNamesInAnyCaseExactOnesFirst)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "VORN_Settings.xml", "12345");
    // The two names differ in case alone, so this test needs a scratch folder on a file system
    // that keeps them apart.
    WriteWholeFile(dir / "a.txt", "lower");
    WriteWholeFile(dir / "A.txt", "upper");
    ZFileHandler files;
    EXPECT_EQ(files.FindExistingFile(dir / "VORN_settings.xml"), dir / "VORN_Settings.xml");
    // Both files fit when case is ignored; the exact spelling must win. The next line asks for a
    // spelling neither file has, and then "A.txt" comes first because "A" (65) sorts before "a"
    // (97).
    EXPECT_EQ(files.FindExistingFile(dir / "A.txt"), dir / "A.txt");
    EXPECT_EQ(files.FindExistingFile(dir / "a.TXT"), dir / "A.txt") << "the first in name order";
    EXPECT_EQ(files.FindExistingFile(dir / "b.txt"), "");
    EXPECT_EQ(files.FindExistingFile(dir.Path()), "") << "a directory is no file";
    EXPECT_TRUE(files.FileExists(dir / "vorn_settings.XML"));
    // Size, existence and renaming go through the same lenient lookup: the stored name is
    // "VORN_Settings.xml", its content five bytes.
    EXPECT_EQ(files.GetSize(dir / "vorn_settings.xml"), 5);
    // Only the source is looked up in any case; the new name is stored as given.
    EXPECT_TRUE(files.RenameFile(dir / "vorn_settings.xml", dir / "renamed.xml"));
    EXPECT_EQ(ReadWholeFile(dir / "renamed.xml"), "12345");
}

TEST(ZFileHandler, SearchesTreesDepthFirstWithoutFollowingLinks)
{
    ScratchFolder dir;
    std::filesystem::create_directories(dir / "a/c");
    std::filesystem::create_directories(dir / "b");
    for (const char* name : {"f.txt", "a/g.txt", "a/c/h.txt", "b/i.txt", "b/j.log"}) WriteWholeFile(dir / name, "");
    // The link leads back to the top folder. A search that followed it would list the same files
    // again through "b/loop".
    std::filesystem::create_directory_symlink(dir.Path(), dir / "b/loop");
    ZFileHandler files;
    ZPathTokenList list;
    EXPECT_EQ(files.FindFilesRecursive(dir.Path(), list, "*.txt"), 4);
    // A folder's own files come before its subfolders, and one subtree is finished before the next
    // begins: "a/c/h.txt" therefore stands before "b/i.txt". The file "b/j.log" does not fit the
    // pattern, which leaves four.
    EXPECT_EQ(Tokens(list), dir / "f.txt" + ";" + dir / "a/g.txt" + ";" + dir / "a/c/h.txt" + ";" + dir / "b/i.txt");
}

TEST(ZFileHandler, KeepsItsOwnWorkingDirectory)
{
    ScratchFolder dir;
    std::filesystem::create_directories(dir / "a/b");
    const std::string processDirectory = std::filesystem::current_path().string();
    ZFileHandler files;
    // A new handler starts in the directory of the process; from then on the two are independent.
    EXPECT_EQ(files.GetWorkingDirectory(), processDirectory);
    ASSERT_TRUE(files.ChangeDirectory(dir / "a"));
    // Resolved against the handler's directory "a" and not the process's. The failed change to
    // "missing" after it must leave the handler in "a/b".
    ASSERT_TRUE(files.ChangeDirectory("b"));
    EXPECT_FALSE(files.ChangeDirectory("missing"));
    EXPECT_EQ(files.GetWorkingDirectory(), dir / "a/b");
    EXPECT_EQ(std::filesystem::current_path().string(), processDirectory) << "the process's stays";

    // From "a/b" the climb leads to "a", so the full path is "a/x" below the scratch folder.
    std::string path = "..\\x";
    EXPECT_TRUE(files.MakeFullPath(path));
    EXPECT_EQ(path, dir / "a/x");
    // An empty path stands for the working directory itself, without a separator at its end.
    path.clear();
    EXPECT_TRUE(files.MakeFullPath(path));
    EXPECT_EQ(path, dir / "a/b");
    // Linux takes at most 4096 bytes for a path. On refusal the caller's string must come back
    // unchanged.
    path = std::string(5000, 'n');
    EXPECT_FALSE(files.MakeFullPath(path)) << "too long for the system: refused, not cut";
    EXPECT_EQ(path, std::string(5000, 'n'));
}

TEST(ZFileHandler, CreatesMissingDirectoryLevels)
{
    ScratchFolder dir;
    ZFileHandler files;
    // One call makes three missing levels, with both kinds of separator mixed in the argument.
    EXPECT_TRUE(files.CreateDirectoryPath(dir / "a\\b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    // A directory that is there already counts as success, so callers need not ask first.
    EXPECT_TRUE(files.CreateDirectoryPath(dir / "a/b"));
    WriteWholeFile(dir / "a/file", "");
    // "a/file" is a plain file, so no level can be made below it.
    EXPECT_FALSE(files.CreateDirectoryPath(dir / "a/file/d"));
}

TEST(ZFileHandler, CopiesOnlyWhatIsAskedAndWhole)
{
    ScratchFolder dir;
    const std::string source = dir / "source.bin";
    const std::string target = dir / "target.bin";
    std::string bytes;
    // The cast keeps the low eight bits. As 7 is odd, 256 steps run through each byte value once,
    // so zero bytes, CR and LF are all in the data and a copy that treats them specially would
    // show.
    for (int i = 0; i < 40000; ++i) bytes += static_cast<char>(i * 7);
    WriteWholeFile(source, bytes);
    ZFileHandler files;
    // The third argument false copies whatever the times are; true copies only when the source is
    // newer than the target.
    ASSERT_TRUE(files.Copy(source, target, false));
    EXPECT_EQ(ReadWholeFile(target), bytes);

    WriteWholeFile(target, "keep");
    SetModificationTime(source, 1000000000);
    SetModificationTime(target, 1000000000);
    EXPECT_FALSE(files.Copy(source, target, true)) << "same time: nothing copied";
    EXPECT_EQ(ReadWholeFile(target), "keep");
    // One second newer is enough to make the same call copy.
    SetModificationTime(source, 1000000001);
    EXPECT_TRUE(files.Copy(source, target, true));
    EXPECT_EQ(ReadWholeFile(target), bytes);

    // Neither a missing target folder nor, on the next line, a missing source is made up for: both
    // copies fail.
    EXPECT_FALSE(files.Copy(source, dir / "missing/target.bin", false));
    EXPECT_FALSE(files.Copy(dir / "missing.bin", target, false));

    // A short known content, so that one check after both failing copies can show the old target
    // survived them.
    WriteWholeFile(target, "keep");
    {
        // The source has 40000 bytes, twice this limit, so the write breaks off partway.
        FileSizeLimit limit(20000);
        EXPECT_FALSE(files.Copy(source, target, false)) << "a failed write";
    }
    // /proc/self/mem is a file whose first page cannot be read: a read error is
    // no end of file, and a short copy is never reported as done.
    EXPECT_FALSE(files.Copy("/proc/self/mem", target, false)) << "a failed read";
    EXPECT_EQ(ReadWholeFile(target), "keep");
    // Also shows that the failed copies left no partial file under another name.
    EXPECT_EQ(dir.ListNames(), "source.bin;target.bin");
}

TEST(ZFileHandler, RemovesFilesAndTreesWithAnyName)
{
    ScratchFolder dir;
    // Spaces, a semicolon, a command substitution and both kinds of quote: passed to a shell, this
    // name would fall apart into several commands.
    const std::string tree = dir / "my dir; rm -rf $(echo x) 'q\"";
    std::filesystem::create_directories(tree + "/sub");
    WriteWholeFile(tree + "/sub/f", "");
    // Carries the name that "$(echo x)" would yield. That it can still be renamed further down
    // shows the removal touched nothing beside the tree.
    WriteWholeFile(dir / "x", "sibling");
    ZFileHandler files;
    EXPECT_TRUE(files.RemovePath(tree));
    EXPECT_FALSE(std::filesystem::exists(tree));
    // The tree is gone by now, and removing what is missing is reported as a failure, as it is for
    // a file.
    EXPECT_FALSE(files.RemoveDirectoryTree(tree));
    EXPECT_FALSE(files.RemoveFile(dir / "missing"));
    EXPECT_TRUE(files.RenameFile(dir / "x", dir / "y"));
    EXPECT_FALSE(files.RenameFile(dir / "x", dir / "z"));
    // RemovePath takes a plain file as well as the tree given to it above.
    EXPECT_TRUE(files.RemovePath(dir / "y"));
    EXPECT_EQ(dir.ListNames(), "");
}

TEST(ZFileHandler, SizesAndTimesOfMissingFiles)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "f", "12345");
    SetModificationTime(dir / "f", 1234567890);
    ZFileHandler files;
    EXPECT_EQ(files.GetSize(dir / "f"), 5);
    EXPECT_EQ(files.GetModificationTime(dir / "f"), 1234567890);
    // A missing file has size 0, the same answer as an empty one, so the size alone cannot tell
    // whether a file exists. The time can: it is -1.
    EXPECT_EQ(files.GetSize(dir / "g"), 0);
    EXPECT_EQ(files.GetModificationTime(dir / "g"), -1);
    // Starts at a value other than zero, so the check below proves that a failed call sets the
    // output to 0.
    uint64_t bytes = 7;
    EXPECT_FALSE(files.GetFreeDiskSpace(dir / "g", bytes));
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(files.GetFreeDiskSpace(dir / "f", bytes));
    uint64_t total = 0;
    EXPECT_TRUE(files.GetDiskSize(dir.Path(), total));
    // Holds because both figures are for the file system under the scratch folder; "bytes" still
    // has the free space from the successful call.
    EXPECT_GE(total, bytes);
}

TEST(ZFileHandler, ConvertsLineEnds)
{
    ScratchFolder dir;
    const std::string path = dir / "text.txt";
    ZFileHandler files;
    // Holds one lone LF and one CR LF. Only the lone one may gain a CR; the existing pair must not
    // become CR CR LF.
    WriteWholeFile(path, "a\nb\r\nc");
    ASSERT_TRUE(files.ConvertToCrLf(path));
    EXPECT_EQ(ReadWholeFile(path), "a\r\nb\r\nc");
    // Only a CR directly before an LF is dropped: "c\r\r\nd" turns into "c\r\nd" with one CR left,
    // and the CRs after "b" and "d" have no LF behind them.
    WriteWholeFile(path, "a\r\nb\rc\r\r\nd\r");
    ASSERT_TRUE(files.ConvertToLf(path));
    EXPECT_EQ(ReadWholeFile(path), "a\nb\rc\r\nd\r") << "lone CRs stay";

    // A CR LF pair split between two read blocks is still one line end.
    const std::string head(15999, 'x');
    // After 15999 letters the CR is byte 16000 and the LF byte 16001, so a reader that takes 16000
    // bytes at a time gets them in separate blocks.
    WriteWholeFile(path, head + "\r\n" + "y\n");
    ASSERT_TRUE(files.ConvertToLf(path));
    EXPECT_EQ(ReadWholeFile(path), head + "\ny\n");
    // Converts the result back, which also puts a CR before the LF after "y" that had none at
    // first.
    ASSERT_TRUE(files.ConvertToCrLf(path));
    EXPECT_EQ(ReadWholeFile(path), head + "\r\ny\r\n");
    EXPECT_FALSE(files.ConvertToCrLf(dir / "missing.txt"));
    EXPECT_EQ(dir.ListNames(), "text.txt");
}

TEST(ZFileHandler, KeepsTheOriginalWhenConversionFailsMidway)
{
    ScratchFolder dir;
    const std::string path = dir / "text.txt";
    std::string original;
    // Gives 25000 bytes, which grow to 30000 with a CR on each of the 5000 lines. The original is
    // written before the limit of 20000 applies, so only the conversion runs into it.
    for (int i = 0; i < 5000; ++i) original += "line\n";
    WriteWholeFile(path, original);
    ZFileHandler files;
    {
        FileSizeLimit limit(20000);
        EXPECT_FALSE(files.ConvertToCrLf(path));
    }
    EXPECT_EQ(ReadWholeFile(path), original);
    EXPECT_EQ(dir.ListNames(), "text.txt") << "older versions left fhu2d.img behind";
}

TEST(ZFileHandler, NumbersFilesOfASeries)
{
    struct Case {
        const char* name;
        std::vector<std::string> present;
        int firstNumber;
        std::string expected;
    };
    // Gaps are not filled, and the result is not simply the highest number plus one: 01 and 02
    // lead to 03, but 05 alone leads to 07, and 01 with 03 leads to 05. A first number of 0 starts
    // the series at 01. Files with another stem or extension do not count.
    const Case cases[] = {
        {"Empty", {}, 0, "log01.txt"},
        {"NextAfterTwo", {"log01.txt", "log02.txt"}, 0, "log03.txt"},
        {"GapAfterHighest", {"log05.txt"}, 0, "log07.txt"},
        {"FirstNumber", {}, 10, "log10.txt"},
        {"OtherNamesIgnored", {"log01.csv", "other01.txt"}, 0, "log01.txt"},
        {"SkipsTakenName", {"log01.txt", "log03.txt"}, 0, "log05.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        for (const std::string& name : c.present) WriteWholeFile(dir / name, "");
        ZFileHandler files;
        std::string path = dir / "log.txt";
        // The 2 is the number of digits, padded with zeros. The path is replaced in place,
        // "log.txt" becoming "log01.txt".
        ASSERT_TRUE(files.MakeNumberedFileName(path, 2, c.firstNumber));
        EXPECT_EQ(path, dir / c.expected);
    }
    ScratchFolder dir;
    // With one digit, 9 is the last number there is, so the call must fail and leave the path as
    // given.
    WriteWholeFile(dir / "log9.txt", "");
    std::string path = dir / "log.txt";
    ZFileHandler files;
    EXPECT_FALSE(files.MakeNumberedFileName(path, 1, 0)) << "numbers of one digit ran out";
    EXPECT_EQ(path, dir / "log.txt");

    // A name the file system takes (255 bytes) must stay one with its number.
    for (const auto& [stemBytes, fits] : {std::pair<size_t, bool>{249, true}, std::pair<size_t, bool>{250, false}}) {
        SCOPED_TRACE(stemBytes);
        ScratchFolder empty;
        // With 249 letters, two digits and ".txt" the name has 249 + 2 + 4 = 255 bytes and fits;
        // with 250 it has 256 and is refused. The suffix form below reaches the same lengths with
        // 248 + 2 + 5 and 249 + 2 + 5.
        const std::string given = empty / (std::string(stemBytes, 'n') + ".txt");
        std::string numbered = given;
        std::string withSuffix;
        EXPECT_EQ(files.MakeNumberedFileName(numbered, 2, 0), fits);
        EXPECT_EQ(numbered, fits ? empty / (std::string(stemBytes, 'n') + "01.txt") : given);
        // The same length as prefix, number and suffix: "nnn" "01" "n.txt".
        EXPECT_EQ(files.MakeNumberedFileNameWithSuffix(empty / std::string(stemBytes - 1, 'n'), "n.txt", withSuffix,
                                                       2, nullptr, 1),
                  fits);
    }

    // The number goes before the last dot only: a name without a dot keeps
    // its name (not "01.log"), and the dots of a longer name never turn into
    // folders (not "run/2024_01.txt").
    for (const auto& [name, expected] : {std::pair<std::string, std::string>{"log", "log01"},
                                         std::pair<std::string, std::string>{"run.2024_.txt", "run.2024_01.txt"}}) {
        SCOPED_TRACE(name);
        ScratchFolder empty;
        std::string numbered = empty / name;
        ASSERT_TRUE(files.MakeNumberedFileName(numbered, 2, 0));
        EXPECT_EQ(numbered, empty / expected);
    }
}

TEST(ZFileHandler, NumbersFilesWithASuffix)
{
    struct Case {
        const char* name;
        std::vector<std::string> present;
        int firstNumber;
        std::string expected;
        int number;
    };
    // Here an empty folder gives exactly the first number, 0 included, and otherwise the highest
    // number plus one. Numbers count by value, not by width: "run2" is 2, below 9 and 10, so 11
    // follows. A name ending in "/" is made as a directory, which occupies its number just as a
    // file does.
    const Case cases[] = {
        {"Empty", {}, 1, "run001_result.xml", 1},
        {"AfterExisting", {"run004_result.xml"}, 1, "run005_result.xml", 5},
        {"FromZero", {}, 0, "run000_result.xml", 0},
        // The highest number counts, not the last name the directory lists.
        {"Highest", {"run010_result.xml", "run2_result.xml", "run009_result.xml"}, 1, "run011_result.xml", 11},
        {"NameInUse", {"run004_result.xml", "run005_result.xml/"}, 1, "run006_result.xml", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        for (const std::string& name : c.present) {
            if (name.back() == '/') std::filesystem::create_directory(dir / name);
            else WriteWholeFile(dir / name, "");
        }
        ZFileHandler files;
        std::string out;
        // Preset to a value that no row expects, so a call that leaves the number unset fails the
        // check.
        int number = -1;
        ASSERT_TRUE(files.MakeNumberedFileNameWithSuffix(dir / "run", "_result.xml", out, 3, &number, c.firstNumber));
        EXPECT_EQ(out, dir / c.expected);
        EXPECT_EQ(number, c.number);
    }
}

TEST(ZFileHandler, RaisesItsErrorsInTheThreadsTree)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "f", "");
    WriteWholeFile(dir / "readonly", "");
    ::chmod((dir / "readonly").c_str(), 0444);
    // Root passes the write check even on a file of mode 0444, so the expected code of that row
    // depends on who runs the tests.
    const bool mayWriteAnything = ::geteuid() == 0;
    ZFileHandler files;
    const std::string permissions = "ZFileHandler::CheckPermissions() Error \n\t Incorrect permissions on file. "
                                    "(ZFILEHANDLER_CHECKPERMISSIONS_FALSE)";
    const std::string rename = "ZFileHandler::Rename() Error \n\t Renaming resource failed. "
                               "(ZFILEHANDLER_RENAME_RENAMEFAILED)";
    const std::string remove = "ZFileHandler::DeleteFile() Error \n\t Removing the file failed. "
                               "(ZFILEHANDLER_DELETEFILE_REMOVEFAILED)";
    struct Case {
        const char* name;
        std::function<int()> call;
        int code;
        std::string text;
    };
    // The rows share one folder and run in order: "Rename" moves "f" to "g" and "Delete" removes
    // "g", so both must stay behind the rows that read "f". The second argument of
    // CheckPermissions follows access(): 0 asks for existence, 2 for writing, 4 for reading, 6 for
    // both.
    const Case cases[] = {
        {"MissingFileExists", [&] { return files.CheckPermissions(dir / "missing", 0); }, 1900, permissions},
        {"Readable", [&] { return files.CheckPermissions(dir / "f", 4); }, 0, ""},
        {"ReadWrite", [&] { return files.CheckPermissions(dir / "f", 6); }, 0, ""},
        {"ReadOnlyRead", [&] { return files.CheckPermissions(dir / "readonly", 4); }, 0, ""},
        {"ReadOnlyWrite", [&] { return files.CheckPermissions(dir / "readonly", 2); }, mayWriteAnything ? 0 : 1900,
         permissions},
        {"RenameMissing", [&] { return files.Rename(dir / "missing", dir / "g"); }, 1901, rename},
        {"DeleteMissing", [&] { return files.DeleteFile(dir / "missing"); }, 1902, remove},
        {"DeleteDirectory", [&] { return files.DeleteFile(dir.Path()); }, 1902, remove},
        {"Rename", [&] { return files.Rename(dir / "f", dir / "g"); }, 0, ""},
        {"Delete", [&] { return files.DeleteFile(dir / "g"); }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.call(), c.code);
        // A successful call is judged by its return value of 0; the error tree is read only after
        // a failure.
        if (c.code == 0) continue;
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.code);
        // Stays at 1 although several rows fail one after another on this thread: each failure
        // starts a new tree and does not add to the last one.
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
        EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(), c.text);
    }
    // "f" went by way of "g", while the refused DeleteFile on the folder itself left it and its
    // other file in place.
    EXPECT_EQ(dir.ListNames(), "readonly");
}
