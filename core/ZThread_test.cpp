/*
 * Runs small threads through their whole life and checks what the owner sees: the level they ran
 * at, the return codes, and the errors and log records a failure leaves. The bodies report through
 * atomics or through a state shared with the test, because their object may be gone before the
 * test looks. Checks of the log count back from the newest record, so a thread that still logs in
 * the background would shift them. A test that leaves a thread running therefore waits until the
 * system no longer knows it.
 */
#include "core/ZThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZLogger.h"
#include "core/ZProcess.h"
#include "core/internal/ThreadStart.h"
#include "core/testsupport/LoggedRecords.h"

namespace {

// Counts back from the newest record: 0 is the last one written, 1 the one before it.
ZLogRecord ThreadRecordFromEnd(uint32_t back)
{
    return NewestLoggedRecord(*ZLogger::GetInstance(), back);
}

// The body writes members of this derived class, so a test that starts it joins it before the
// object goes: the base's destructor waits only after these members are gone.
class CountingThread : public ZThread {
public:
    explicit CountingThread(int32_t priority = 50) : ZThread(priority, false) {}
    std::atomic<int> m_runs{0};
    std::atomic<uint32_t> m_threadId{0};
    // What the body found itself running at.
    std::atomic<int> m_policy{-1};
    // 100 lies outside the nice range of -20 to 19, so a failed read cannot pass for a real value;
    // -1 does the same for the policy.
    std::atomic<int> m_nice{100};

protected:
    int Run() override
    {
        m_threadId = GetKernelThreadId();
        int policy = -1;
        sched_param parameter{};
        if (pthread_getschedparam(pthread_self(), &policy, &parameter) == 0) m_policy = policy;
        // -1 is a valid nice value as well as the error result of getpriority, so only errno,
        // cleared first, tells the two apart.
        errno = 0;
        // Linux keeps the nice value per thread, so the kernel's thread id asks for this thread
        // alone.
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(GetKernelThreadId()));
        if (errno == 0) m_nice = nice;
        ++m_runs;
        // The tests expect 0 from Join all the same: the body's result is not what Join returns.
        return 7;
    }
};

// Makes the next thread start fail with EAGAIN, as when the system is out of
// threads.
struct FailingThreadStart {
    FailingThreadStart()
    {
        // Returns an error number, as pthread_create does, and leaves the handle untouched. The
        // hook is global, so each start that goes through it fails while this object lives; keep
        // its scope small.
        g_threadStart = [](void* (*)(void*), void*, unsigned long*) { return EAGAIN; };
    }
    // Also runs when a failed ASSERT leaves the test early, so later tests can start threads
    // again.
    ~FailingThreadStart() { g_threadStart = &StartSystemThread; }
};

TEST(ZThread, MapsPrioritiesToSevenLevels)
{
    // Both ends of each range, so that a limit moved by one shows up, then one priority below 0
    // and one above 100.
    const struct {
        int32_t priority;
        ThreadPriorityLevel level;
    } cases[] = {
        {0, ThreadPriorityLevel::Idle},          {16, ThreadPriorityLevel::Idle},
        {17, ThreadPriorityLevel::Lowest},       {33, ThreadPriorityLevel::Lowest},
        {34, ThreadPriorityLevel::BelowNormal},  {49, ThreadPriorityLevel::BelowNormal},
        {50, ThreadPriorityLevel::Normal},       {66, ThreadPriorityLevel::Normal},
        {67, ThreadPriorityLevel::AboveNormal},  {83, ThreadPriorityLevel::AboveNormal},
        {84, ThreadPriorityLevel::Highest},      {99, ThreadPriorityLevel::Highest},
        {100, ThreadPriorityLevel::TimeCritical}, {-40, ThreadPriorityLevel::Idle},
        {250, ThreadPriorityLevel::TimeCritical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        EXPECT_EQ(ZThread::LevelOfPriority(c.priority), c.level);
    }
}

TEST(ZThread, RunsItsBodyOnceOnAThreadOfItsOwnAtEveryLevel)
{
    // One priority from each of the seven levels. The system may refuse the last three to an
    // ordinary user, and Create must return 0 even then.
    for (const int32_t priority : {0, 20, 40, 50, 70, 90, 100}) {
        SCOPED_TRACE(priority);
        CountingThread thread(priority);
        ASSERT_EQ(thread.Create(), 0);
        EXPECT_EQ(thread.Join(), 0);
        EXPECT_EQ(thread.m_runs, 1);
        EXPECT_NE(thread.m_threadId, GetKernelThreadId());
        EXPECT_EQ(thread.Join(), 0) << "a second Join finds the thread ended";
    }
}

// The lowered levels are what the body really runs at: the idle scheduling
// class, or the creating thread's nice value raised by 10 or 5 (at most 19).
TEST(ZThread, BodyRunsAtItsLoweredLevel)
{
    errno = 0;
    // A new thread inherits its creator's nice value, so the expected values are built on it.
    // Started at nice 15, the test expects 19 for priority 17, since 15 + 10 is cut to the
    // maximum.
    const int inherited = getpriority(PRIO_PROCESS, static_cast<id_t>(GetKernelThreadId()));
    ASSERT_EQ(errno, 0);
    int inheritedPolicy = -1;
    sched_param parameter{};
    ASSERT_EQ(pthread_getschedparam(pthread_self(), &inheritedPolicy, &parameter), 0);
    // Levels above normal are left out, because what the body gets there depends on the user's
    // rights. The idle cases change the policy and keep the inherited nice value.
    const struct {
        int32_t priority;
        int policy, nice;
    } cases[] = {
        {0, SCHED_IDLE, inherited},
        {16, SCHED_IDLE, inherited},
        {17, inheritedPolicy, std::min(inherited + 10, 19)},
        {40, inheritedPolicy, std::min(inherited + 5, 19)},
        {50, inheritedPolicy, inherited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.priority);
        CountingThread thread(c.priority);
        ASSERT_EQ(thread.Create(), 0);
        ASSERT_EQ(thread.Join(), 0);
        EXPECT_EQ(thread.m_policy, c.policy);
        EXPECT_EQ(thread.m_nice, c.nice);
    }
}

// A body that is still running when its object goes: the destructor waits for
// it instead of letting it go on over freed memory. The body keeps what it
// needs outside the object, as a body that the derived class did not stop
// would have to.
class LingeringThread : public ZThread {
public:
    LingeringThread(std::atomic<bool>& started, std::atomic<bool>& release, std::atomic<bool>& ended)
        : ZThread(50, false), m_started(started), m_release(release), m_ended(ended)
    {
    }

protected:
    int Run() override
    {
        // Both references are copied to locals before the start is announced. From then on the
        // test may destroy the object, and the loop below must not read its members again.
        std::atomic<bool>& release = m_release;
        std::atomic<bool>& ended = m_ended;
        m_started = true;
        while (!release) std::this_thread::yield();
        ended = true;
        return 0;
    }

private:
    std::atomic<bool>& m_started;
    std::atomic<bool>& m_release;
    std::atomic<bool>& m_ended;
};

TEST(ZThread, DestructionWaitsForARunningBody)
{
    // Declared before the thread, so that they outlive its body even if the test ends early.
    std::atomic<bool> started{false}, release{false}, ended{false}, destroyed{false};
    auto thread = std::make_unique<LingeringThread>(started, release, ended);
    ASSERT_EQ(thread->Create(), 0);
    while (!started) std::this_thread::yield();
    // Lets the body end once the destruction is over, or after a while when
    // the destruction waits for it.
    std::thread releaser([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (!destroyed && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        release = true;
    });
    // Blocks for up to about 100 ms when the destructor waits: destroyed stays false, the releaser
    // runs into its deadline, and only then can the body end.
    thread.reset();
    // Read before destroyed is set. The other way round, the releaser could let the body end in
    // between and hide an object freed too early.
    const bool endedFirst = ended;
    destroyed = true;
    releaser.join();
    EXPECT_TRUE(endedFirst) << "the object was freed while its body still ran";
    while (!ended) std::this_thread::yield();
}

// A body that waits for its release, with what it reads owned by the test
// (shared), and the object's end seen from outside.
class LeftThread : public ZThread {
public:
    // The mutex guards the other fields, and each change the test waits for is announced on the
    // condition variable. Test and object share ownership, so the state lasts until the later of
    // the two lets go.
    struct Shared {
        std::mutex section;
        std::condition_variable changed;
        bool started = false;
        bool release = false;
        bool destroyed = false;
        std::thread::id destroyedOn;
        pid_t task = 0;   // the body's thread, as the kernel knows it
    };
    explicit LeftThread(std::shared_ptr<Shared> shared) : ZThread(50, false), m_shared(std::move(shared)) {}
    ~LeftThread() override
    {
        {
            std::lock_guard<std::mutex> lock(m_shared->section);
            m_shared->destroyed = true;
            m_shared->destroyedOn = std::this_thread::get_id();
        }
        // The object still holds its share here, so the condition variable is alive even if the
        // test has already finished with it.
        m_shared->changed.notify_all();
    }

protected:
    int Run() override
    {
        std::unique_lock<std::mutex> lock(m_shared->section);
        m_shared->task = ::gettid();
        m_shared->started = true;
        m_shared->changed.notify_all();
        // Waiting gives up the mutex, so the test can set the release. The lock itself goes when
        // the body returns, before the object is freed; the destructor takes the same mutex and
        // would otherwise block on its own thread.
        m_shared->changed.wait(lock, [this] { return m_shared->release; });
        return 0;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

TEST(ZThread, ALeftThreadFreesItsOwnObjectWhenItsBodyEnds)
{
    auto shared = std::make_shared<LeftThread::Shared>();
    auto thread = std::make_unique<LeftThread>(shared);
    ASSERT_EQ(thread->Create(), 0);
    std::unique_lock<std::mutex> lock(shared->section);
    // Waits for the start so that Leave meets a running body. The 20 seconds only keep a broken
    // hand-over from hanging the run.
    ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(20), [&] { return shared->started; }));
    // Leave must not be called with the mutex held: if it freed the object at once, the destructor
    // would lock it a second time on this thread.
    lock.unlock();

    ZThread::Leave(std::move(thread));   // returns while the body waits
    lock.lock();
    EXPECT_FALSE(shared->destroyed);
    shared->release = true;
    shared->changed.notify_all();
    ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::seconds(20), [&] { return shared->destroyed; }));
    EXPECT_NE(shared->destroyedOn, std::this_thread::get_id());
    // The object's base logs its end after the destructor above: the tests
    // that read the log's last records come after the thread has gone.
    const std::string task = "/proc/self/task/" + std::to_string(shared->task);
    lock.unlock();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The entry under /proc disappears with the thread. On a timeout the loop just ends, without
    // failing the test.
    while (::access(task.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST(ZThread, LeavingAThreadThatNeverStartedFreesItAtOnce)
{
    auto shared = std::make_shared<LeftThread::Shared>();
    ZThread::Leave(std::make_unique<LeftThread>(shared));
    // Read without the mutex, as no second thread was ever started here.
    EXPECT_TRUE(shared->destroyed);
    EXPECT_EQ(shared->destroyedOn, std::this_thread::get_id());
}

TEST(ZThread, JoinWithoutAThreadFailsWith3511)
{
    CountingThread thread;
    // An earlier error is planted so that a list of 3511 alone shows that Join starts a new list
    // instead of adding to the old one.
    GetThreadErrorHandler()->SetRootError(1, "earlier");
    EXPECT_EQ(thread.Join(), 3511);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "3511");
    // The timing point with the system's error code is written first, the root error after it.
    const ZLogRecord timing = ThreadRecordFromEnd(1), root = ThreadRecordFromEnd(0);
    EXPECT_EQ(timing.eventType, kLogTimingPoint);
    EXPECT_EQ(timing.point, 21);
    EXPECT_EQ(timing.code, ESRCH);
    EXPECT_EQ(root.eventType, kLogRootError);
    EXPECT_EQ(root.code, 3511);
    EXPECT_EQ(root.classNumber, 35);
}

TEST(ZThread, FailedStartReports3503AfterTheSystemError)
{
    CountingThread thread;
    {
        // The hook is back in place before the checks below, while the thread object lives on for
        // the Join.
        FailingThreadStart failing;
        EXPECT_EQ(thread.Create(), 3503);
    }
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 3503);
    EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(),
              "ZThread::Create() Error  \n\t Cannot launch thread for unknown reasons. (ZTHREAD_CREATE_UNKNOWN)");
    // Read before the Join below, whose own failure records would push these two further back.
    const ZLogRecord timing = ThreadRecordFromEnd(1), root = ThreadRecordFromEnd(0);
    EXPECT_EQ(timing.point, 11);
    EXPECT_EQ(timing.code, EAGAIN);
    EXPECT_EQ(root.eventType, kLogRootError);
    EXPECT_EQ(root.code, 3503);
    EXPECT_EQ(thread.Join(), 3511) << "nothing was started";
    EXPECT_EQ(thread.m_runs, 0);
}

TEST(ZThread, LogsConstructionAndDestructionWithoutCreate)
{
    uint32_t object = 0;
    {
        CountingThread thread;
        // The log keeps only the low 32 bits of the address, so the comparison cuts it the same
        // way.
        object = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&thread));
        EXPECT_EQ(ThreadRecordFromEnd(0).eventType, kLogConstruction);
    }
    const ZLogRecord destruction = ThreadRecordFromEnd(0);
    EXPECT_EQ(destruction.eventType, kLogDestruction);
    EXPECT_EQ(destruction.classNumber, 35);
    EXPECT_EQ(destruction.object, object);
    std::string name;
    EXPECT_TRUE(LoggedName(*ZLogger::GetInstance(), LogNameTable::TimingPoints, 3521, name));
    EXPECT_EQ(name, "Join() - GetExitCodeThread failed");
}

}  // namespace
