#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/testsupport/ScratchFolder.h"

TEST(AtomicFileWriter, CreatesAndReplacesWholeFiles)
{
    ScratchFolder dir;
    const std::string path = dir / "settings.xml";
    ASSERT_EQ(WriteFileAtomically(path, "first"), 0);
    EXPECT_EQ(ReadWholeFile(path), "first");
    ::chmod(path.c_str(), 0640);
    ASSERT_EQ(WriteFileAtomically(path, std::string("sec\0ond", 7)), 0);
    EXPECT_EQ(ReadWholeFile(path), std::string("sec\0ond", 7));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "the replaced file keeps its permissions";
    EXPECT_EQ(dir.ListNames(), "settings.xml") << "no temporary file stays behind";
}

TEST(AtomicFileWriter, KeepsOldFileWhenWriteFailsMidway)
{
    ScratchFolder dir;
    const std::string path = dir / "probe.xml";
    const std::string old(3000, 'o');
    WriteWholeFile(path, old);
    int err = 0;
    {
        FileSizeLimit limit(1000);
        err = WriteFileAtomically(path, std::string(5000, 'n'));
    }
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(ReadWholeFile(path), old);
    EXPECT_EQ(dir.ListNames(), "probe.xml");
}

TEST(AtomicFileWriter, ReportsMissingFolderAndUnusedWriter)
{
    ScratchFolder dir;
    EXPECT_EQ(WriteFileAtomically(dir / "missing/f.txt", "x"), ENOENT);
    EXPECT_EQ(WriteFileAtomically("", "x"), ENOENT);
    EXPECT_EQ(WriteFileAtomically(dir.Path() + "/" + std::string(5000, 'a'), "x"), ENAMETOOLONG);
    AtomicFileWriter unused;
    EXPECT_EQ(unused.Write("x", 1), EBADF);
    EXPECT_EQ(unused.Commit(), EBADF);
}

TEST(AtomicFileWriter, DiscardLeavesTargetAlone)
{
    ScratchFolder dir;
    const std::string path = dir / "result.txt";
    WriteWholeFile(path, "old");
    {
        AtomicFileWriter writer;
        ASSERT_EQ(writer.Open(path), 0);
        ASSERT_EQ(writer.Write("new", 3), 0);
    }
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(dir.ListNames(), "result.txt");
}

TEST(AtomicFileWriter, RegularFileExistsOnlyForFiles)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "f", "");
    EXPECT_TRUE(RegularFileExists(dir / "f"));
    EXPECT_FALSE(RegularFileExists(dir.Path()));
    EXPECT_FALSE(RegularFileExists(dir / "g"));
    EXPECT_FALSE(RegularFileExists(""));
}
