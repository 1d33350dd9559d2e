/*
 * Tests shared blocks and named events, chiefly for who may create, open and take over a name.
 * Rules that hold for both kinds run through the Creator interface, with KindCase supplying a
 * factory and a file prefix; the remaining tests use SharedMemory or NamedEvent directly. Child
 * processes play the creators that race, die without closing or run as another user. Where the
 * classes themselves would not produce a state, the test plants it with the system calls.
 */
#include "platform/SharedMemory.h"
#include "platform/internal/CreatorLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <semaphore.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/NamedEvent.h"

namespace {

// Unique per process and call, so that runs side by side never meet.
std::string TestName(const char* what)
{
    // The tests call this before they fork, so parent and child use the same string even if the
    // child changes its user. For process 100 of user 1000, a first call with "Twice" gives
    // VornPlatformTest_Twice_100_1_u1000.
    static int counter = 0;
    return UserScopedName(std::string("VornPlatformTest_") + what + "_" + std::to_string(::getpid()) + "_" +
                          std::to_string(++counter));
}

// Both kinds of named object, driven alike.
class Creator {
public:
    // Tests delete through a pointer to this base, and the wrapped object must still be destroyed,
    // as that is what gives up its name.
    virtual ~Creator() = default;
    virtual int Create(const std::string& name) = 0;
    virtual int Open(const std::string& name) = 0;
    virtual const std::string& LastFailure() const = 0;
    virtual void Close() = 0;
};

// Fixes the size at 64 bytes so that a block can be created and opened by name alone, as an event
// is.
class BlockCreator : public Creator {
public:
    int Create(const std::string& name) override { return m_block.Create(name, 64); }
    int Open(const std::string& name) override { return m_block.Open(name, 64); }
    const std::string& LastFailure() const override { return m_block.LastFailure(); }
    void Close() override { m_block.Close(); }

private:
    SharedMemory m_block;
};

class EventCreator : public Creator {
public:
    int Create(const std::string& name) override { return m_event.Create(name); }
    int Open(const std::string& name) override { return m_event.Open(name); }
    const std::string& LastFailure() const override { return m_event.LastFailure(); }
    void Close() override { m_event.Close(); }

private:
    NamedEvent m_event;
};

// One parameter of the shared tests. It holds a factory rather than an object, because a test
// needs several creators and openers, some of them made inside a child process.
struct KindCase {
    const char* name;
    std::function<std::unique_ptr<Creator>()> make;
    std::string filePrefix;   // of the object in the shared-memory folder
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter;
// without it the struct would appear as raw bytes.
void PrintTo(const KindCase& kind, std::ostream* out)
{
    *out << kind.name;
}

class NamedObjectTest : public testing::TestWithParam<KindCase> {
protected:
    std::unique_ptr<Creator> Make() const { return GetParam().make(); }
    // Tests that plant files need the name in the folder, not the one given to Create: "x" stays
    // "x" for a block and becomes "sem.x" for an event.
    std::string File(const std::string& name) const { return GetParam().filePrefix + name; }
};

std::string Pid(pid_t pid)
{
    return std::to_string(static_cast<long>(pid));
}

// Runs body in a child process and returns its exit status (-1 when it did
// not exit normally).
int InChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    // _exit keeps the child from running the parent's exit handlers and the rest of the test
    // program. Locals of body are still destroyed when it returns, so a body that is to leave its
    // object behind must call _exit itself.
    if (child == 0) ::_exit(body());
    int status = 0;
    // A failed fork, a failed wait and death by a signal all give -1, which no normal exit status
    // can equal.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST_P(NamedObjectTest, SecondCreatorIsRefusedWhileFirstLives)
{
    const std::string name = TestName("Twice");
    auto first = Make();
    ASSERT_EQ(first->Create(name), 0);
    auto second = Make();
    EXPECT_EQ(second->Create(name), EBUSY);
    // Both creators live in this process, so the holder named in the message must be this very
    // process.
    EXPECT_NE(second->LastFailure().find("process " + Pid(::getpid())), std::string::npos) << second->LastFailure();
    // The first creator's object is still the one under the name, and its
    // Close removes only its own.
    auto opener = Make();
    // Succeeds only if the refused Create left the object alone, which is why Create takes the
    // lock before it unlinks anything.
    EXPECT_EQ(opener->Open(name), 0);
    first->Close();
    // The opener had the object open a moment ago, but a new Open goes by the name, and that went
    // with the first creator's Close.
    EXPECT_EQ(opener->Open(name), ENOENT);
    EXPECT_EQ(second->Create(name), 0);
    EXPECT_EQ(opener->Open(name), 0);
}

TEST_P(NamedObjectTest, CreatorsStartedAtOnceLetOnlyOneWin)
{
    // The timing differs from run to run, so several rounds, each under a new name, give the two
    // children more chances to collide.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const std::string name = TestName("Race");
        // Each child reports one byte through results, then blocks on release until the parent
        // closes the write end.
        int results[2];
        int release[2];
        ASSERT_EQ(::pipe(results), 0);
        ASSERT_EQ(::pipe(release), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(release[1]);   // else the release never comes
                auto creator = Make();
                const char outcome = creator->Create(name) == 0 ? 'y' : 'n';
                // Stays unused: the read ends with 0 at end of file, which is why the test below
                // accepts >= 0.
                char go = 0;
                // Holds the name until both have tried.
                const bool ok = ::write(results[1], &outcome, 1) == 1 && ::read(release[0], &go, 1) >= 0;
                // _exit runs no destructors, so the winner has to remove its object here.
                creator.reset();
                ::_exit(ok ? 0 : 1);
            }
        }
        char outcomes[2] = {};
        // These two reads block until both children have tried, so the winner cannot give up the
        // name early and let the other succeed after it. Which child answers first does not
        // matter.
        ASSERT_EQ(::read(results[0], &outcomes[0], 1), 1);
        ASSERT_EQ(::read(results[0], &outcomes[1], 1), 1);
        ::close(release[1]);   // both children go on
        for (pid_t child : children) ::waitpid(child, nullptr, 0);
        for (int fd : {results[0], results[1], release[0]}) ::close(fd);
        // The comparisons count as 0 or 1, so 'y' and 'n' in either order add up to 1; two winners
        // would give 2 and no winner 0.
        EXPECT_EQ((outcomes[0] == 'y') + (outcomes[1] == 'y'), 1) << outcomes[0] << outcomes[1];
    }
}

TEST_P(NamedObjectTest, CreatorReplacesObjectOfCreatorThatDied)
{
    const std::string name = TestName("Died");
    // Ends without closing, as a crashed companion does: its object stays.
    ASSERT_EQ(InChild([&] {
                  auto creator = Make();
                  ::_exit(creator->Create(name) == 0 ? 0 : 1);   // no Close
                  // Not reached, but it gives the lambda the int result that InChild's parameter
                  // needs.
                  return 1;
              }),
              0);
    // Nobody answers there: an opener takes it as missing.
    auto leftOver = Make();
    EXPECT_EQ(leftOver->Open(name), ENOENT);
    EXPECT_NE(leftOver->LastFailure().find("ended"), std::string::npos) << leftOver->LastFailure();
    auto creator = Make();
    // The leftover is still in the folder at this point, so Create has to remove it before its
    // exclusive creation can succeed.
    EXPECT_EQ(creator->Create(name), 0) << creator->LastFailure();
}

TEST_P(NamedObjectTest, CreatorRefusesNamesPlantedByOthersAndSaysWhy)
{
    // A way to spoil a name before Create sees it, with the words that LastFailure must then
    // contain.
    struct Plant {
        const char* name;
        bool needsRoot;
        std::function<void(const std::string& file)> plant;   // as root unless stated
        std::string reason;
    };
    const Plant plants[] = {
        {"LockOpenToOthers", false,
         [](const std::string& file) {
             // The lock is a file of its own beside the object, named after it with ".creator"
             // added, such as "x.creator" for a block and "sem.x.creator" for an event.
             const int fd = ::shm_open(("/" + file + ".creator").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
             // A failed ASSERT in here leaves only the lambda; the failure is recorded, but the
             // loop below goes on.
             ASSERT_GE(fd, 0);
             // Set by fchmod because the umask would trim a mode given to shm_open.
             ASSERT_EQ(::fchmod(fd, 0666), 0);
             ::close(fd);
         },
         "is open to other users"},
        {"LockOfAnotherUser", true,
         [](const std::string& file) {
             const int fd = ::shm_open(("/" + file + ".creator").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
             ASSERT_GE(fd, 0);
             // Numeric ids need no matching account, but giving a file away takes root, hence
             // needsRoot.
             ASSERT_EQ(::fchown(fd, 4242, 4242), 0);
             ::close(fd);
         },
         "belongs to user 4242"},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.name);
        // Passes over this case alone, so the one that needs no root still runs for ordinary
        // users.
        if (plant.needsRoot && ::geteuid() != 0) continue;
        const std::string name = TestName(plant.name);
        plant.plant(File(name));
        auto creator = Make();
        EXPECT_EQ(creator->Create(name), EPERM);
        EXPECT_NE(creator->LastFailure().find(plant.reason), std::string::npos) << creator->LastFailure();
        // A refused Create does not clear away the planted lock, so the test does. Remove works
        // for any plain name in the folder, not just for blocks.
        SharedMemory::Remove(File(name) + ".creator");
    }
}

TEST_P(NamedObjectTest, UserFindsWhoPlantedTheObjectItCannotRemove)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second account";
    // Root plants the object in the sticky folder; a user of its own cannot
    // remove it there.
    const std::string name = TestName("Planted");
    std::string path(1, '/');  // not "/" + ...: GCC 12's -Wrestrict false alarm
    path += File(name);
    // Only the object is planted, without a lock file, so Create gets past the lock and fails at
    // the object itself.
    const int fd = ::shm_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The child's memory is its own after the fork, so the failure text has to come back through a
    // pipe.
    int reason[2];
    ASSERT_EQ(::pipe(reason), 0);
    const int status = InChild([&] {
        // The group changes first: once the user is no longer root, setgid would be refused. The
        // exit codes tell the causes apart: 2 for the switch of user, 3 for the pipe, 1 for a
        // wrong result.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
        auto creator = Make();
        const int result = creator->Create(name);
        const std::string& text = creator->LastFailure();
        if (::write(reason[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return 3;
        return result == EPERM ? 0 : 1;
    });
    ::close(reason[1]);
    // Zero-filled and read one byte short of its size, so the text always ends in a zero. The
    // child has exited and the parent's write end is closed, so the read cannot hang even if
    // nothing was sent.
    char text[256] = {};
    EXPECT_GE(::read(reason[0], text, sizeof text - 1), 0);
    ::close(reason[0]);
    EXPECT_EQ(status, 0);
    EXPECT_NE(std::string(text).find("belongs to user 0"), std::string::npos) << text;
    // The test is still root here, as only the child changed its user, and so it can remove what
    // it planted.
    SharedMemory::Remove(File(name));
}

// Runs each shared test once per kind. The last argument puts the kind's name in the test name in
// place of a bare index, so a failure shows which class broke.
INSTANTIATE_TEST_SUITE_P(Kinds, NamedObjectTest,
                         testing::Values(KindCase{"SharedMemory", [] { return std::make_unique<BlockCreator>(); }, ""},
                                         KindCase{"NamedEvent", [] { return std::make_unique<EventCreator>(); }, "sem."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharedMemory, OpenerSeesCreatorsBytes)
{
    const std::string name = TestName("Share");
    SharedMemory creator;
    ASSERT_EQ(creator.Create(name, 4096), 0);
    // Six bytes are the five letters and the closing zero that the string comparison relies on.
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
    // Create closes its own descriptor once the block is mapped, so the test opens the name again
    // to look at the file.
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fstat(fd, &info), 0);
    ::close(fd);
    // The mask drops the file type bits and leaves the permissions. Create sets them with fchmod,
    // so the result does not depend on the umask.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(SharedMemory, ANewCreatorsLockNeverVouchesForTheBlockAKilledOneLeft)
{
    const std::string name = TestName("Vouch");
    ASSERT_EQ(InChild([&] {
                  SharedMemory block;
                  ::_exit(block.Create(name, 64) == 0 ? 0 : 1);   // killed: no Close
                  return 1;
              }),
              0);
    // A new creator has taken the lock but not yet replaced the block. It
    // comes after the killed one: file times move by the kernel's tick, and
    // a lock taken within the block's own tick cannot tell the two apart, so
    // the new creator takes its lock again until its time is the later one.
    const auto changed = [](const std::string& objectFile, bool lock) {
        // Stays all zero if the file cannot be opened, which the check on made below turns into a
        // failure.
        struct stat info {};
        const int fd = ::shm_open(("/" + objectFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd >= 0) {
            static_cast<void>(::fstat(fd, &info));
            ::close(fd);
        }
        // The lock is judged by its modification time, the block by its status change time.
        return lock ? info.st_mtim : info.st_ctim;
    };
    // Read once, as the block is not touched again before the opener looks at it.
    const timespec made = changed(name, false);
    ASSERT_NE(made.tv_sec, 0);
    platform_internal::CreatorLock lock;
    std::string reason;
    // Bounds the retries, so that a clock that stands still fails the test instead of hanging it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        ASSERT_EQ(lock.Acquire(name, reason), 0) << reason;
        const timespec taken = changed(name + ".creator", true);
        // The lock must be strictly later. With made at 5 s 900 ns, a lock at 5 s 900 ns is tried
        // again, while 5 s 901 ns or 6 s 0 ns ends the loop.
        if (taken.tv_sec > made.tv_sec || (taken.tv_sec == made.tv_sec && taken.tv_nsec > made.tv_nsec)) break;
        lock.Release();
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the clock of file times does not move";
    }
    SharedMemory opener;
    // A live creator holds the name, and the block has the right owner, mode and size, so its age
    // against the lock is what must make Open treat it as missing.
    EXPECT_EQ(opener.Open(name, 64), ENOENT) << opener.LastFailure();
    // Remove is meant for names that no live creator holds, so the lock goes first.
    lock.Release();
    SharedMemory::Remove(name);
}

TEST(SharedMemory, CreatorReplacesStaleBlock)
{
    const std::string name = TestName("Stale");
    // Planted without any lock file, so nobody holds the name and Create is free to take it.
    const int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    ASSERT_EQ(::write(fd, "old", 3), 3);
    ::close(fd);
    SharedMemory creator;
    ASSERT_EQ(creator.Create(name, 64), 0);
    // The old block began with 'o'. A zero shows that Create made a new object rather than mapping
    // the old one, as ftruncate fills a new file with zeros.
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
    // 0644 & 077 leaves 044, which is not zero, so Open answers EPERM although owner and size are
    // right.
    ASSERT_EQ(::fchmod(fd, 0644), 0);
    ASSERT_EQ(::ftruncate(fd, 64), 0);
    ::close(fd);
    EXPECT_EQ(opener.Open(open, 64), EPERM);
    SharedMemory::Remove(open);

    SharedMemory small;
    const std::string tooSmall = TestName("Small");
    ASSERT_EQ(small.Create(tooSmall, 64), 0);
    // The block holds 64 bytes; mapping 128 would promise memory that its file does not back.
    EXPECT_EQ(opener.Open(tooSmall, 128), EINVAL);
    EXPECT_FALSE(opener.IsOpen());
    // Refused by the check of the name, before any system call.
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
    // Posts are counted, not merged: two of them satisfy two waits, and the third wait below finds
    // none left.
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
        // The scope ends with first and opener destroyed, and the creator's destructor must remove
        // the name.
        NamedEvent first;
        ASSERT_EQ(first.Create(name), 0);
        first.Post();
        struct stat info {};
        // On Linux, glibc keeps a named semaphore as a file in /dev/shm with "sem." before its
        // name, so its mode can be read and changed by path.
        ASSERT_EQ(::stat(("/dev/shm/sem." + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Left behind as by a crashed run: the object is not removed.
        ASSERT_EQ(::chmod(("/dev/shm/sem." + name).c_str(), 0666), 0);
        NamedEvent opener;
        EXPECT_EQ(opener.Open(name), EPERM);
        ASSERT_EQ(::chmod(("/dev/shm/sem." + name).c_str(), 0600), 0);
        // The same opener now succeeds, which shows that the mode alone caused the refusal.
        ASSERT_EQ(opener.Open(name), 0);
        // Together with the post by first, two wake-ups are pending when the scope ends; second
        // must see neither.
        opener.Post();
    }
    NamedEvent missing;
    EXPECT_EQ(missing.Open(name), ENOENT);
    NamedEvent second;
    ASSERT_EQ(second.Create(name), 0);
    EXPECT_FALSE(second.Wait(0));
}

TEST(NamedEvent, OpenerRefusesObjectTooSmallToBeOne)
{
    // Mapping it would fault on the first post.
    const std::string name = TestName("Empty");
    // The file is left at length zero: owner and mode are right, so the size is the only ground
    // for refusal.
    const int fd = ::shm_open(("/sem." + name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    NamedEvent opener;
    EXPECT_EQ(opener.Open(name), EINVAL);
    EXPECT_FALSE(opener.IsOpen());
    // No creator exists to remove the planted file, so the test does it.
    NamedEvent::Remove(name);
}

TEST(NamedEvent, CreatorDropsWakeUpsLeftByEarlierRun)
{
    const std::string name = TestName("Leftover");
    // As a run that crashed leaves it: created, posted, never removed.
    sem_t* left = ::sem_open(("/" + name).c_str(), O_CREAT | O_EXCL, 0600, 0u);
    // sem_open reports failure with SEM_FAILED, not with a null pointer.
    ASSERT_NE(left, SEM_FAILED);
    ::sem_post(left);
    ::sem_close(left);
    NamedEvent creator;
    ASSERT_EQ(creator.Create(name), 0);
    // The count was 1 before Create, so a wait that succeeded here would have taken the earlier
    // run's wake-up.
    EXPECT_FALSE(creator.Wait(0));
}

}  // namespace
