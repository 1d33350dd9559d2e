/*
 * Checks that paths with a zero byte are refused at each listed entry point, and that the reader
 * takes only regular files within the cap of their kind. The tests work in scratch folders with
 * real files, FIFOs and links, and run tables of cases. The error tree is shared by the whole
 * thread, so it is cleared before each case whose code is checked.
 */
#include "core/RegularFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/AtomicFileWriter.h"
#include "core/ZErrorHandler.h"
#include "core/ZFileHandler.h"
#include "core/testsupport/LoadedFileCap.h"
#include "core/testsupport/ScratchFolder.h"
#include "core/testsupport/TempFolder.h"

namespace {

// Puts code 0 at the root, so that a case is not judged by the error the case before it left
// behind.
void ClearErrors()
{
    GetThreadErrorHandler()->SetRootError(0, "");
}

}  // namespace

// The system takes a path up to its first zero byte: "dir/keep\0evil.txt"
// would act on dir/keep and "dir\0/x" on the whole of dir.
TEST(FileEntryPoints, RefuseAPathWithAZeroByte)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "keep", "kept\n");
    WriteWholeFile(dir / "other", "other");
    ASSERT_TRUE(std::filesystem::create_directory(dir / "sub"));
    WriteWholeFile(dir / "sub/x", "x");
    // The length is given because a plain literal would end at the zero byte: 4 for "keep", 1 for
    // the zero byte and 8 for "evil.txt" make 13.
    const std::string keep = dir / std::string("keep\0evil.txt", 13);
    const std::string sub = dir / std::string("sub\0/x", 6);
    // Nothing named "fresh" exists, so a directory made from the cut path would show up in the
    // listing at the end.
    const std::string fresh = dir / std::string("fresh\0x", 7);
    ZFileHandler files;
    AtomicFileWriter writer;
    std::string bytes;
    // MakeNumberedFileName is handed this text to change; it starts as the refused path so that a
    // change made despite the refusal is seen.
    std::string numbered = keep;
    std::string output;
    struct Case {
        const char* name;
        std::function<bool()> call;   // true when the call says it did its work
        int cascaded;                 // the caller's own code above the zero byte's, 0 for none
    };
    // The calls report success in different ways, as 0, as true, as a size or as a time; each
    // lambda turns its own into true for work done. The last ones raise a code of their own on top
    // of the zero byte's.
    const Case cases[] = {
        {"WriteFileAtomically", [&] { return WriteFileAtomically(keep, "evil") == 0; }, 0},
        {"WriterOpen", [&] { return writer.Open(keep) == 0; }, 0},
        {"ReadRegularFile", [&] { return ReadRegularFile(keep, bytes) == 0; }, 0},
        {"RenameFileFrom", [&] { return files.RenameFile(keep, dir / "moved"); }, 0},
        {"RenameFileTo", [&] { return files.RenameFile(dir / "other", keep); }, 0},
        {"RemoveFile", [&] { return files.RemoveFile(keep); }, 0},
        {"RemoveDirectoryTree", [&] { return files.RemoveDirectoryTree(sub); }, 0},
        {"RemovePath", [&] { return files.RemovePath(sub); }, 0},
        {"CopyOver", [&] { return files.Copy(dir / "other", keep, false); }, 0},
        {"CopyFrom", [&] { return files.Copy(keep, dir / "copy", false); }, 0},
        {"ConvertToCrLf", [&] { return files.ConvertToCrLf(keep); }, 0},
        {"CreateDirectoryPath", [&] { return files.CreateDirectoryPath(fresh); }, 0},
        {"FileExists", [&] { return files.FileExists(keep); }, 0},
        {"DirectoryExists", [&] { return files.DirectoryExists(sub); }, 0},
        {"ChangeDirectory", [&] { return files.ChangeDirectory(sub); }, 0},
        {"GetSize", [&] { return files.GetSize(keep) != 0; }, 0},
        {"GetModificationTime", [&] { return files.GetModificationTime(keep) != -1; }, 0},
        {"MakeNumberedFileName", [&] { return files.MakeNumberedFileName(numbered, 2, 1); }, 0},
        {"MakeNumberedFileNameWithSuffix",
         [&] { return files.MakeNumberedFileNameWithSuffix(keep, "_r.txt", output, 2, nullptr, 1); }, 0},
        {"CheckPermissions", [&] { return files.CheckPermissions(keep, 0) == 0; },
         ZFILEHANDLER_CHECKPERMISSIONS_FALSE},
        {"RenameFrom", [&] { return files.Rename(keep, dir / "moved") == 0; }, ZFILEHANDLER_RENAME_RENAMEFAILED},
        {"RenameTo", [&] { return files.Rename(dir / "other", keep) == 0; }, ZFILEHANDLER_RENAME_RENAMEFAILED},
        {"DeleteFile", [&] { return files.DeleteFile(keep) == 0; }, ZFILEHANDLER_DELETEFILE_REMOVEFAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        EXPECT_FALSE(c.call());
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), ZFILEHANDLER_PATH_ZEROBYTE);
        // A cascaded code adds to the root and does not replace it: the zero byte's code stays the
        // one reported, the count is 2, and the caller's code stands at position 1.
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), c.cascaded == 0 ? 1 : 2);
        if (c.cascaded != 0) {
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeAt(1), c.cascaded);
        }
    }
    // The names before the zero bytes belong to real files, so a call that used the cut path would
    // have removed, renamed or overwritten one of these.
    EXPECT_EQ(ReadWholeFile(dir / "keep"), "kept\n");
    EXPECT_EQ(ReadWholeFile(dir / "sub/x"), "x");
    EXPECT_EQ(ReadWholeFile(dir / "other"), "other");
    // None of "moved", "copy" and "fresh" may appear, and none of the three first names may be
    // gone.
    EXPECT_EQ(dir.ListNames(), "keep;other;sub");
    EXPECT_EQ(numbered, keep);
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(output.empty());
    // ChangeDirectory was refused, so the handler must still agree with the process about the
    // working directory.
    EXPECT_EQ(files.GetWorkingDirectory(), std::filesystem::current_path().string());
}

// Loaders name files that users and peers chose: a FIFO must not stall them,
// a directory must not throw, and a huge file is refused before it is read.
TEST(ReadRegularFile, ReadsOnlyRegularFilesUpToTheCap)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "small", std::string(100, 's'));
    // One byte over the cap of 100 set below, while "small" fits it exactly.
    WriteWholeFile(dir / "large", std::string(101, 'l'));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // The targets are relative, and the system resolves them from the folder that holds the link.
    ASSERT_EQ(::symlink("small", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("fifo", (dir / "fifolink").c_str()), 0);
    ASSERT_EQ(::symlink("gone", (dir / "dangling").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(dir / "folder"));
    // Must stand before the reads: ReadRegularFile is called without maxBytes, and its default
    // argument asks for the cap at each call.
    const LoadedFileCap cap(100);
    struct Case {
        const char* name;
        int code;
    };
    // A link is judged by what it leads to. The dangling one and the missing name fail when
    // opened, so they give the read failure and not the one for a wrong type.
    const Case cases[] = {
        {"small", 0},
        {"link", 0},
        {"large", ZFILEHANDLER_READFILE_TOOLARGE},
        {"fifo", ZFILEHANDLER_NOTREGULARFILE},
        {"fifolink", ZFILEHANDLER_NOTREGULARFILE},
        {"folder", ZFILEHANDLER_NOTREGULARFILE},
        {"dangling", ZFILEHANDLER_READFILE_FAILED},
        {"missing", ZFILEHANDLER_READFILE_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        // Filled beforehand, so that a failing read that merely emptied the text would be noticed.
        std::string bytes = "untouched";
        EXPECT_EQ(ReadRegularFile(dir / c.name, bytes), c.code);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.code);
        EXPECT_EQ(bytes, c.code == 0 ? std::string(100, 's') : "untouched");
    }
    EXPECT_EQ(kDefaultMaxLoadedFileBytes, 64u << 20);
}

// Each kind of file has a cap of its own: lowering one leaves the other.
TEST(RegularFile, EachKindOfFileHasItsOwnCap)
{
    EXPECT_EQ(kDefaultMaxSettingsFileBytes, 8u << 20);
    ScratchFolder dir;
    WriteWholeFile(dir / "file", std::string(80, 'f'));
    // The file's 80 bytes lie between the two caps: within 100 as a document, beyond 50 as a
    // settings file.
    const LoadedFileCap documents(100, LoadedFileKind::kDocument);
    const LoadedFileCap settings(50, LoadedFileKind::kSettings);
    const struct {
        const char* name;
        LoadedFileKind kind;
        int code;
    } cases[] = {{"Document", LoadedFileKind::kDocument, 0},
                 {"Settings", LoadedFileKind::kSettings, ZFILEHANDLER_READFILE_TOOLARGE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        std::string bytes = "untouched";
        EXPECT_EQ(ReadRegularFile(dir / "file", bytes, GetMaxLoadedFileBytes(c.kind)), c.code);
        EXPECT_EQ(bytes, c.code == 0 ? std::string(80, 'f') : "untouched");
    }
    // The settings cap was lowered after this one and must not have changed it.
    EXPECT_EQ(GetMaxLoadedFileBytes(), 100u);
}

// The tests' own reader gives an empty text for a read that fails midway (a
// folder here; a process that ends while its /proc folder is read in the
// companion tests), rather than throwing out of the test.
TEST(TestFileReading, AReadThatFailsGivesAnEmptyText)
{
    TempFolder folder;
    EXPECT_EQ(ReadWholeFile(folder.Path()), "");
}
