/*
 * Checks that one holder at a time gets the lock, that its note reaches a refused program, that a
 * dead holder frees the lock, and that unsuitable names, links and folders are refused. Each lock
 * test uses its own temporary folder, so no test meets the user's real locks. The last test covers
 * ScopeTag and changes XDG_RUNTIME_DIR for the whole process while it runs.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/testsupport/TempFolder.h"

namespace {

constexpr const char* kName = "VORN-TEST-INSTANCE";

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases)
{
    TempFolder folder;
    InstanceLock first;
    ASSERT_EQ(first.Acquire(kName, folder.Path()), 0);
    EXPECT_EQ(first.Path(), folder / "VORN-TEST-INSTANCE.lock");

    InstanceLock second;
    // flock locks belong to the open file, not the process. The second object opens the file anew,
    // so it is refused here just as another process would be.
    EXPECT_EQ(second.Acquire(kName, folder.Path()), EWOULDBLOCK);
    EXPECT_FALSE(second.IsHeld());

    first.Release();
    EXPECT_EQ(second.Acquire(kName, folder.Path()), 0);
}

// The holder leaves a word for a program it refuses (that it is ending);
// the next holder starts without it.
TEST(InstanceLock, ARefusedProgramReadsTheHoldersNote)
{
    TempFolder folder;
    InstanceLock first;
    EXPECT_EQ(first.SetNote("ending"), EBADF);
    ASSERT_EQ(first.Acquire(kName, folder.Path()), 0);
    InstanceLock second;
    EXPECT_EQ(second.Acquire(kName, folder.Path()), EWOULDBLOCK);
    EXPECT_EQ(second.HolderNote(), "");
    ASSERT_EQ(first.SetNote("ending"), 0);
    EXPECT_EQ(second.Acquire(kName, folder.Path()), EWOULDBLOCK);
    EXPECT_EQ(second.HolderNote(), "ending");
    // 65 bytes against a limit of 64; SetNote refuses this before it truncates the file.
    EXPECT_EQ(first.SetNote(std::string(InstanceLock::kMaxNoteBytes + 1, 'x')), EINVAL);

    first.Release();
    ASSERT_EQ(second.Acquire(kName, folder.Path()), 0);
    // Acquire empties the object's own copy of the note first, so "ending" from the refused
    // attempt is gone.
    EXPECT_EQ(second.HolderNote(), "");
    InstanceLock third;
    // This attempt reads the file again, which the second holder truncated when it took the lock.
    EXPECT_EQ(third.Acquire(kName, folder.Path()), EWOULDBLOCK);
    EXPECT_EQ(third.HolderNote(), "") << "the last holder's note went with it";
}

TEST(InstanceLock, AHolderThatDiesLeavesNoStaleLock)
{
    TempFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit runs no destructors, so the child neither calls Release nor destroys its copy of the
    // temporary folder object.
    if (child == 0) {
        InstanceLock lock;
        // Ends without releasing, as a crashed program would.
        ::_exit(lock.Acquire(kName, folder.Path()) == 0 ? 0 : 1);
    }
    int status = 0;
    // Waiting first makes sure the child's descriptor is closed before the lock is tried below.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "VORN-TEST-INSTANCE.lock"));

    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(kName, folder.Path()), 0);
}

TEST(InstanceLock, RefusesUnsafeNamesFoldersAndLinks)
{
    TempFolder folder;
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire("../escape", folder.Path()), EINVAL);
    EXPECT_EQ(lock.Acquire("", folder.Path()), EINVAL);

    // The link's target does not exist. Following the link would create it, so its absence
    // afterwards shows that the link was not followed.
    std::filesystem::create_symlink(folder / "elsewhere", folder / "linked.lock");
    EXPECT_EQ(lock.Acquire("linked", folder.Path()), ELOOP);
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));

    const std::string shared = folder / "shared";
    std::filesystem::create_directory(shared);
    // Set explicitly, because the umask may have removed the write bits when the folder was
    // created.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    EXPECT_EQ(lock.Acquire(kName, shared), EPERM);
    // A folder passed by the caller is not created; Acquire makes only the default runtime folder.
    EXPECT_EQ(lock.Acquire(kName, folder / "missing"), ENOENT);
}

// Names scoped as the lock is: one word per runtime folder, the same for
// every program that finds the same folder.
TEST(InstanceLock, TheScopeTagFollowsTheRuntimeFolder)
{
    EXPECT_EQ(InstanceLock::ScopeTag("/run/user/1000"), InstanceLock::ScopeTag("/run/user/1000"));
    EXPECT_NE(InstanceLock::ScopeTag("/run/user/1000"), InstanceLock::ScopeTag("/tmp/walk/run"));
    EXPECT_EQ(InstanceLock::ScopeTag("/run/user/1000").size(), 16u);
    // Published FNV-1a test vectors.
    EXPECT_EQ(InstanceLock::ScopeTag("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(InstanceLock::ScopeTag("foobar"), "85944171f73967e8");

    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // Copied, since the setenv below may invalidate the pointer from getenv.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_RUNTIME_DIR", "/tmp/walk/run", 1);
    EXPECT_EQ(InstanceLock::ScopeTag(), InstanceLock::ScopeTag("/tmp/walk/run"));
    if (old != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

}  // namespace
