#include "platform/SharedMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/NamedEvent.h"

namespace {

std::string TestName(const char* what)
{
    return UserScopedName(std::string("VornPlatformTest_") + what + "_" + std::to_string(::getpid()));
}

TEST(SharedMemory, OpenerSeesCreatorsBytes)
{
    const std::string name = TestName("Share");
    SharedMemory creator;
    ASSERT_EQ(creator.Create(name, 4096), 0);
    std::memcpy(creator.Data(), "probe", 6);
    SharedMemory opener;
    ASSERT_EQ(opener.Open(name, 4096), 0);
    EXPECT_STREQ(static_cast<const char*>(opener.Data()), "probe");
}

TEST(SharedMemory, IsPrivateToItsUser)
{
    const std::string name = TestName("Mode");
    SharedMemory creator;
    ASSERT_EQ(creator.Create(name, 64), 0);
    struct stat info {};
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(SharedMemory, CreatorReplacesStaleBlock)
{
    const std::string name = TestName("Stale");
    const int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
    SharedMemory creator;
    ASSERT_EQ(creator.Create(name, 64), 0);
    EXPECT_EQ(static_cast<const char*>(creator.Data())[0], '\0');
}

TEST(SharedMemory, OpenerRefusesForeignOrMissingBlocks)
{
    SharedMemory opener;
    EXPECT_EQ(opener.Open(TestName("Missing"), 64), ENOENT);

    // A block that others may open could have been planted by another account.
    const std::string open = TestName("WorldReadable");
    int fd = ::shm_open(("/" + open).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0644), 0);
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    ::close(fd);
    EXPECT_EQ(opener.Open(open, 64), EPERM);
    SharedMemory::Remove(open);

    SharedMemory small;
    const std::string tooSmall = TestName("Small");
    ASSERT_EQ(small.Create(tooSmall, 64), 0);
    EXPECT_EQ(opener.Open(tooSmall, 128), EINVAL);
    EXPECT_FALSE(opener.IsOpen());
    EXPECT_EQ(opener.Open("with/slash", 64), EINVAL);
}

TEST(SharedMemory, CreatorCloseRemovesName)
{
    const std::string name = TestName("Gone");
    SharedMemory creator;
    ASSERT_EQ(creator.Create(name, 64), 0);
    creator.Close();
    SharedMemory opener;
    EXPECT_EQ(opener.Open(name, 64), ENOENT);
}

TEST(NamedEvent, CarriesWakeUpsBetweenObjects)
{
    const std::string name = TestName("Event");
    NamedEvent creator;
    ASSERT_EQ(creator.Create(name), 0);
    NamedEvent opener;
    ASSERT_EQ(opener.Open(name), 0);
    EXPECT_FALSE(creator.Wait(0));
    opener.Post();
    opener.Post();
    EXPECT_TRUE(creator.Wait(0));
    EXPECT_TRUE(creator.Wait(1000));
    EXPECT_FALSE(creator.Wait(20));
}

TEST(NamedEvent, OpenerChecksOwnerAndCreatorCloseRemovesName)
{
    const std::string name = TestName("StaleEvent");
    {
        NamedEvent first;
        ASSERT_EQ(first.Create(name), 0);
        first.Post();
        struct stat info {};
        ASSERT_EQ(::stat(("/dev/shm/sem." + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Left behind as by a crashed run: the object is not removed.
        ASSERT_EQ(::chmod(("/dev/shm/sem." + name).c_str(), 0666), 0);
        NamedEvent opener;
        EXPECT_EQ(opener.Open(name), EPERM);
        ASSERT_EQ(::chmod(("/dev/shm/sem." + name).c_str(), 0600), 0);
        ASSERT_EQ(opener.Open(name), 0);
        opener.Post();
    }
    NamedEvent missing;
    EXPECT_EQ(missing.Open(name), ENOENT);
    NamedEvent second;
    ASSERT_EQ(second.Create(name), 0);
    EXPECT_FALSE(second.Wait(0));
}

TEST(NamedEvent, CreatorDropsWakeUpsLeftByEarlierRun)
{
    const std::string name = TestName("Leftover");
    // As a run that crashed leaves it: created, posted, never removed.
    sem_t* left = ::sem_open(("/" + name).c_str(), O_CREAT | O_EXCL, 0600, 0u);
    ASSERT_NE(left, SEM_FAILED);
    ::sem_post(left);
    ::sem_close(left);
    NamedEvent creator;
    ASSERT_EQ(creator.Create(name), 0);
    EXPECT_FALSE(creator.Wait(0));
}

}  // namespace
