#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <gtest/gtest.h>

#include "core/RegularFile.h"
#include "core/UniqueFd.h"
#include "core/ZErrorHandler.h"
#include "core/testsupport/ScratchFolder.h"

namespace {

// A writer in a child process that has opened its temporary file and written
// part of the new contents, then waits to be killed: a store cut off midway.
class ChildStore {
public:
    ChildStore(const std::string& path, const std::string& partial)
    {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            AtomicFileWriter writer;
            const bool ok = writer.Open(path) == 0 && writer.Write(partial.data(), partial.size()) == 0;
            const char state = ok ? 'y' : 'n';
            if (::write(ready[1], &state, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char state = 'n';
        m_started = m_pid > 0 && ::read(ready[0], &state, 1) == 1 && state == 'y';
        ::close(ready[0]);
    }
    ~ChildStore() { Kill(); }
    ChildStore(const ChildStore&) = delete;
    ChildStore& operator=(const ChildStore&) = delete;

    bool Started() const { return m_started; }
    void Kill()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    bool m_started = false;
};

// The names in the folder other than the given one.
std::string OtherNames(const ScratchFolder& dir, const std::string& name)
{
    std::string names = dir.ListNames();
    const size_t at = names.find(name);
    if (at != std::string::npos) names.erase(at, name.size() + (at + name.size() < names.size() ? 1 : 0));
    if (!names.empty() && names.back() == ';') names.pop_back();
    return names;
}

}  // namespace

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

// A name of 255 bytes is the longest the file system takes; the temporary
// file beside it must not need a longer one.
TEST(AtomicFileWriter, StoresNamesUpToTheSystemsLimit)
{
    ScratchFolder dir;
    for (const size_t length : {size_t{1}, size_t{200}, size_t{246}, size_t{255}}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        ASSERT_EQ(WriteFileAtomically(dir / name, "first"), 0);
        ASSERT_EQ(WriteFileAtomically(dir / name, "second"), 0);
        EXPECT_EQ(ReadWholeFile(dir / name), "second");
        ASSERT_EQ(::unlink((dir / name).c_str()), 0);
    }
    EXPECT_EQ(WriteFileAtomically(dir / std::string(256, 'n'), "x"), ENAMETOOLONG);
    EXPECT_EQ(dir.ListNames(), "");
}

// A store killed midway leaves its temporary file; the next store in the
// folder removes it, but never one whose writer still runs.
TEST(AtomicFileWriter, NextStoreRemovesWhatAKilledStoreLeft)
{
    ScratchFolder dir;
    const std::string path = dir / "probe.xml";
    WriteWholeFile(path, "old");

    ChildStore killed(path, "half of the new");
    ASSERT_TRUE(killed.Started());
    killed.Kill();
    const std::string leftOver = OtherNames(dir, "probe.xml");
    ASSERT_FALSE(leftOver.empty()) << "the killed store left no temporary file";
    EXPECT_EQ(leftOver.find(';'), std::string::npos) << leftOver;
    EXPECT_EQ(ReadWholeFile(path), "old");

    {
        // Still running: its file stays through other stores.
        ChildStore alive(path, "other");
        ASSERT_TRUE(alive.Started());
        ASSERT_EQ(WriteFileAtomically(path, "new"), 0);
        EXPECT_EQ(ReadWholeFile(path), "new");
        const std::string others = OtherNames(dir, "probe.xml");
        EXPECT_EQ(others.find(leftOver), std::string::npos) << "the killed store's file stays: " << others;
        EXPECT_NE(others, "") << "the live store's file went";
    }
    // The second child is gone now too; the next store clears the folder.
    ASSERT_EQ(WriteFileAtomically(dir / "other.xml", "x"), 0);
    EXPECT_EQ(dir.ListNames(), "other.xml;probe.xml");
}

// A writer whose pid cannot be seen here (another pid namespace sharing the
// folder) still holds its file's lock: the file stays.
TEST(AtomicFileWriter, KeepsATemporaryFileWhoseLockIsHeld)
{
    ScratchFolder dir;
    const std::string path = dir / "result.txt";
    {
        ChildStore killed(path, "partial");
        ASSERT_TRUE(killed.Started());
    }
    const std::string leftOver = OtherNames(dir, "result.txt");
    ASSERT_FALSE(leftOver.empty());
    {
        const UniqueFd held(::open((dir / leftOver).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(held);
        ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
        ASSERT_EQ(WriteFileAtomically(path, "new"), 0);
        EXPECT_EQ(OtherNames(dir, "result.txt"), leftOver);
    }
    ASSERT_EQ(WriteFileAtomically(path, "newer"), 0);
    EXPECT_EQ(dir.ListNames(), "result.txt");
}

// Renaming over a FIFO, a device or a dangling link would put a regular file
// in its place; a link to a regular file is stored through, and stays a link.
TEST(AtomicFileWriter, NeverReplacesWhatIsNoRegularFile)
{
    ScratchFolder dir;
    WriteWholeFile(dir / "target", "old");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("gone", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(::symlink("fifo", (dir / "fifolink").c_str()), 0);
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(dir / "folder"));
    struct Case {
        const char* name;
        mode_t type;  // what stays under the name
        bool stored;
    };
    const Case cases[] = {
        {"fifo", S_IFIFO, false},    {"dangling", S_IFLNK, false}, {"fifolink", S_IFLNK, false},
        {"folder", S_IFDIR, false},  {"link", S_IFLNK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GetThreadErrorHandler()->SetRootError(0, "");
        EXPECT_EQ(WriteFileAtomically(dir / c.name, "new"), c.stored ? 0 : EINVAL);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.stored ? 0 : ZFILEHANDLER_NOTREGULARFILE);
        struct stat info {};
        ASSERT_EQ(::lstat((dir / c.name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
    }
    EXPECT_EQ(ReadWholeFile(dir / "target"), "new");
    EXPECT_EQ(dir.ListNames(), "dangling;fifo;fifolink;folder;link;target");
}
