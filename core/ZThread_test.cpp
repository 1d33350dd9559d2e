#include "core/ZThread.h"

#include <atomic>
#include <cerrno>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZLogger.h"
#include "core/ZProcess.h"
#include "core/internal/ThreadStart.h"

namespace {

ZLogRecord RecordFromEnd(uint32_t back)
{
    const ZLogger* logger = ZLogger::GetInstance();
    return logger->GetRecord((logger->GetWriteCounter() - back) & (logger->GetCapacity() - 1));
}

class CountingThread : public ZThread {
public:
    explicit CountingThread(int32_t priority = 50) : ZThread(priority, false) {}
    std::atomic<int> m_runs{0};
    std::atomic<uint32_t> m_threadId{0};

protected:
    int Run() override
    {
        m_threadId = GetKernelThreadId();
        ++m_runs;
        return 7;
    }
};

// Makes the next thread start fail with EAGAIN, as when the system is out of
// threads.
struct FailingThreadStart {
    FailingThreadStart()
    {
        g_threadStart = [](void* (*)(void*), void*, unsigned long*) { return EAGAIN; };
    }
    ~FailingThreadStart() { g_threadStart = &StartSystemThread; }
};

TEST(ZThread, MapsPrioritiesToSevenLevels)
{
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
    for (const int32_t priority : {0, 20, 40, 50, 70, 90, 100}) {
        SCOPED_TRACE(priority);
        CountingThread thread(priority);
        ASSERT_EQ(thread.Create(), 0u);
        EXPECT_EQ(thread.Join(), 0u);
        EXPECT_EQ(thread.m_runs, 1);
        EXPECT_NE(thread.m_threadId, GetKernelThreadId());
        EXPECT_EQ(thread.Join(), 0u) << "a second Join finds the thread ended";
    }
}

// Gives up any privilege first, as an ordinary user runs the program, then
// asks for the time-critical level; 0 when the refusal left its traces.
int RunRaisedThreadAsOrdinaryUser()
{
    if (getuid() == 0 && setuid(65534) != 0) return 2;
    GetThreadErrorHandler()->SetRootError(1, "before");
    CountingThread thread(100);
    if (thread.Create() != 0 || thread.Join() != 0 || thread.m_runs != 1) return 3;
    bool timingPoint = false;
    bool dismissed = false;
    const auto object = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&thread));
    for (uint32_t back = 0; back < 8; ++back) {
        const ZLogRecord record = RecordFromEnd(back);
        if (record.object != object) continue;
        timingPoint |= record.eventType == kLogTimingPoint && record.point == 12 && record.code != 0;
        dismissed |= record.eventType == kLogDismissedError && record.code == 3507;
    }
    return timingPoint && dismissed && GetThreadErrorHandler()->GetErrorCodeList() == "1" ? 0 : 4;
}

TEST(ZThread, RefusedRaiseRunsAtNormalPriorityAndIsLogged)
{
    EXPECT_EXIT(_exit(RunRaisedThreadAsOrdinaryUser()), testing::ExitedWithCode(0), "");
}

TEST(ZThread, JoinWithoutAThreadFailsWith3511)
{
    CountingThread thread;
    GetThreadErrorHandler()->SetRootError(1, "earlier");
    EXPECT_EQ(thread.Join(), 3511u);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "3511");
    const ZLogRecord timing = RecordFromEnd(1), root = RecordFromEnd(0);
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
        FailingThreadStart failing;
        EXPECT_EQ(thread.Create(), 3503u);
    }
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 3503);
    EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(),
              "ZThread::Create() Error  \n\t Cannot launch thread for unknown reasons. (ZTHREAD_CREATE_UNKNOWN)");
    const ZLogRecord timing = RecordFromEnd(1), root = RecordFromEnd(0);
    EXPECT_EQ(timing.point, 11);
    EXPECT_EQ(timing.code, EAGAIN);
    EXPECT_EQ(root.eventType, kLogRootError);
    EXPECT_EQ(root.code, 3503);
    EXPECT_EQ(thread.Join(), 3511u) << "nothing was started";
    EXPECT_EQ(thread.m_runs, 0);
}

TEST(ZThread, LogsConstructionAndDestructionWithoutCreate)
{
    const void* address = nullptr;
    {
        CountingThread thread;
        address = &thread;
        EXPECT_EQ(RecordFromEnd(0).eventType, kLogConstruction);
    }
    const ZLogRecord destruction = RecordFromEnd(0);
    EXPECT_EQ(destruction.eventType, kLogDestruction);
    EXPECT_EQ(destruction.classNumber, 35);
    EXPECT_EQ(destruction.object, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)));
    std::string name;
    EXPECT_TRUE(ZLogger::GetInstance()->LookUpName(LogNameTable::TimingPoints, 3521, name));
    EXPECT_EQ(name, "Join() - GetExitCodeThread failed");
}

}  // namespace
