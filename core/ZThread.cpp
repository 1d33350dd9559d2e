/*
 * Runs an object's body on a pthread of its own and settles who frees the object afterwards.
 * Create starts ThreadEntry through g_threadStart; on the new thread ThreadEntry applies the
 * priority level, calls Run and then TakeLeftObject. The owner either waits for the end, through
 * Join or the destructor, or gives the object away with Leave. Leave and TakeLeftObject meet under
 * m_leaveSection, so either the thread finds the object handed over or Leave finds the body ended.
 * Failures are logged with the system's error number before they are mapped to an error of this
 * class.
 */
#include "core/ZThread.h"

#include <algorithm>
#include <cerrno>
#include <type_traits>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "core/ZLogger.h"
#include "core/ZProcess.h"
#include "core/internal/CoreErrorTexts.h"
#include "core/internal/ThreadStart.h"

// Handles pass between pthread_t and unsigned long without a cast throughout this code, which
// holds only while the two are the same type.
static_assert(std::is_same_v<pthread_t, unsigned long>, "the header keeps the thread as an unsigned long");

namespace {

// The failure points carry the digit of their step in front: 11 and 12 belong to step 1, 21 and 22
// to step 2.
enum TimingPoint : int {
    kCreate = 1,
    kCreateFailed = 11,
    kSetPriorityFailed = 12,
    kJoin = 2,
    kJoinFailed = 21,
    kPthreadJoinFailed = 22,
    kLeftRunning = 3,
};

// The code is 0 for a step that is merely reached and the system's error number for one that
// failed.
void LogTimingPoint(const ZThread* thread, int point, int code)
{
    ZLogger::GetInstance()->Log(kLogTimingPoint, code, ZThread::kClassNumber, point, thread, nullptr);
}

// The nice value that a level asks for, relative to the one the thread
// inherited; idle runs under the idle scheduling class instead.
int NiceOffsetOfLevel(ThreadPriorityLevel level)
{
    switch (level) {
    case ThreadPriorityLevel::Idle: return 19;
    case ThreadPriorityLevel::Lowest: return 10;
    case ThreadPriorityLevel::BelowNormal: return 5;
    case ThreadPriorityLevel::Normal: return 0;
    case ThreadPriorityLevel::AboveNormal: return -5;
    case ThreadPriorityLevel::Highest: return -10;
    case ThreadPriorityLevel::TimeCritical: return -20;
    }
    // Reached only by a value outside the enumerators, which then leaves the inherited nice value
    // as it is.
    return 0;
}

// Sets the calling thread's level; 0 or the system's error number.
int ApplyLevelToCallingThread(ThreadPriorityLevel level)
{
    // Normal means the inherited scheduling, so no system call is made that could be refused.
    if (level == ThreadPriorityLevel::Normal) return 0;
    if (level == ThreadPriorityLevel::Idle) {
        // SCHED_IDLE accepts only a static priority of 0, which the empty braces give.
        const sched_param parameter{};
        return pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameter);
    }
    // Linux keeps the nice value per thread, and PRIO_PROCESS with a kernel thread id addresses
    // that one thread; a pthread_t would not do here.
    const id_t thread = static_cast<id_t>(GetKernelThreadId());
    // -1 is also a valid nice value, so only errno tells a failure apart, and it must be cleared
    // before the call.
    errno = 0;
    const int inherited = getpriority(PRIO_PROCESS, thread);
    if (inherited == -1 && errno != 0) return errno;
    // An inherited 5 with Lowest gives 15; an inherited 12 would give 22 and is held at 19.
    const int nice = std::clamp(inherited + NiceOffsetOfLevel(level), -20, 19);
    return setpriority(PRIO_PROCESS, thread, nice) == 0 ? 0 : errno;
}

}  // namespace

// The default attributes make the thread joinable, which Join and the destructor depend on. The
// handle is written only on success.
int StartSystemThread(void* (*entry)(void*), void* argument, unsigned long* handle)
{
    pthread_t thread{};
    const int result = pthread_create(&thread, nullptr, entry, argument);
    if (result == 0) *handle = thread;
    return result;
}

// Create starts its threads through this pointer, so any function put here must keep the same
// contract: 0 with the handle written, or an error number.
ThreadStartFunction g_threadStart = &StartSystemThread;

// No thread is started here: the priority is only kept until ThreadEntry applies it. The names are
// registered before the first entry of this object is logged.
ZThread::ZThread(int32_t priority, bool /*option*/) : m_priority(priority)
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kClassNumber, "ZThread");
    logger->RegisterTimingPointName(kClassNumber, kCreate, "Create()");
    logger->RegisterTimingPointName(kClassNumber, kCreateFailed, "Create() - Creating thread failed");
    logger->RegisterTimingPointName(kClassNumber, kSetPriorityFailed, "Create() - Setting thread priority failed");
    logger->RegisterTimingPointName(kClassNumber, kJoin, "Join()");
    logger->RegisterTimingPointName(kClassNumber, kJoinFailed, "Join() - GetExitCodeThread failed");
    logger->RegisterTimingPointName(kClassNumber, kPthreadJoinFailed, "Join() - pthread_join failed");
    logger->RegisterTimingPointName(kClassNumber, kLeftRunning, "Leave() - left running");
    logger->Log(kLogConstruction, 0, kClassNumber, __LINE__, this, nullptr);
}

// An object that was left arrives here with m_joined already set by TakeLeftObject, so its
// detached thread is not joined. An object without a thread, or with one already joined, is not
// waited for either.
ZThread::~ZThread()
{
    // A running thread must not go on over the freed object: it is joined.
    if (m_hasHandle && !m_joined) {
        if (pthread_equal(m_handle, pthread_self()))
            pthread_detach(m_handle);   // the body destroys its own object and ends right after
        else
            pthread_join(m_handle, nullptr);
    }
    m_hasHandle = false;
    ZLogger::GetInstance()->Log(kLogDestruction, 0, kClassNumber, __LINE__, this, nullptr);
}

ThreadPriorityLevel ZThread::LevelOfPriority(int32_t priority)
{
    static constexpr ThreadPriorityLevel kLevels[] = {
        ThreadPriorityLevel::Idle,        ThreadPriorityLevel::Lowest,  ThreadPriorityLevel::BelowNormal,
        ThreadPriorityLevel::Normal,      ThreadPriorityLevel::AboveNormal, ThreadPriorityLevel::Highest,
        ThreadPriorityLevel::TimeCritical,
    };
    // Clamping first keeps the product small and the index within the seven levels. The division
    // truncates: 0 to 16 give Idle, 17 to 33 Lowest, 50 (300 / 100 = 3) to 66 Normal, 99 (594 /
    // 100 = 5) still Highest, and only 100 gives TimeCritical.
    return kLevels[std::clamp(priority, 0, 100) * 6 / 100];
}

int ZThread::Create()
{
    LogTimingPoint(this, kCreate, 0);
    unsigned long handle = 0;
    // The new thread may be running before its handle is stored below. TakeLeftObject reads
    // m_handle only after a Leave, so Leave must not be called before Create has returned.
    const int result = g_threadStart(&ZThread::ThreadEntry, this, &handle);
    if (result != 0) {
        LogTimingPoint(this, kCreateFailed, result);
        return SetRootErrorFromMap(ZTHREAD_CREATE_UNKNOWN, this);
    }
    // Callers create once; a second Create waits for the first thread.
    if (m_hasHandle && !m_joined) pthread_join(m_handle, nullptr);
    m_handle = handle;
    m_hasHandle = true;
    m_joined = false;
    return 0;
}

int ZThread::Join()
{
    LogTimingPoint(this, kJoin, 0);
    // A pthread may be joined only once, so a repeated call succeeds without touching the handle.
    if (m_joined) return 0;
    // An object without a thread is reported like a failed join, with ESRCH. After a failure
    // m_joined stays false, so a later call tries again.
    const int result = m_hasHandle ? pthread_join(m_handle, nullptr) : ESRCH;
    if (result != 0) {
        LogTimingPoint(this, kJoinFailed, result);
        return SetRootErrorFromMap(ZTHREAD_JOIN_UNKNOWN, this);
    }
    m_joined = true;
    return 0;
}

void ZThread::Leave(std::unique_ptr<ZThread> thread)
{
    if (!thread) return;
    // The pointer is kept apart because thread is emptied by the move below while the object and
    // its lock are still in use.
    ZThread* object = thread.get();
    {
        std::lock_guard<std::mutex> lock(object->m_leaveSection);
        // An object that was never started, was joined already or whose body has ended is not
        // handed over; it is destroyed by the caller below.
        if (object->m_hasHandle && !object->m_joined && !object->m_bodyEnded) {
            LogTimingPoint(object, kLeftRunning, 0);
            // The object now owns itself until TakeLeftObject moves that ownership out. The thread
            // cannot do so before the lock is released on return.
            object->m_leftObject = std::move(thread);
            return;   // from here on the thread frees the object
        }
    }
    // This stands outside the locked block because the mutex is a member of the object and must
    // not be destroyed while held.
    thread.reset();   // the body has ended: the wait in the destructor is short
}

// Called once the body is done. It returns null when nobody left the object, which then stays with
// its owner; otherwise the caller receives the ownership and must free the object.
std::unique_ptr<ZThread> ZThread::TakeLeftObject()
{
    std::lock_guard<std::mutex> lock(m_leaveSection);
    // Set under the lock, so that a Leave coming later sees it and does not hand the object to a
    // thread that will not look again.
    m_bodyEnded = true;
    if (m_leftObject) {
        // Nobody joins a thread that was left: it releases itself.
        pthread_detach(m_handle);
        // Keeps the destructor from joining a thread that is now detached.
        m_joined = true;
    }
    return std::move(m_leftObject);
}

void* ZThread::ThreadEntry(void* parameter)
{
    auto* thread = static_cast<ZThread*>(parameter);
    if (thread == nullptr) return nullptr;
    // The level is set by the thread itself before its body runs.
    const int refused = ApplyLevelToCallingThread(LevelOfPriority(thread->m_priority));
    // A refused level does not stop the thread: the error is logged and the body runs with the
    // scheduling it inherited.
    if (refused != 0) {
        LogTimingPoint(thread, kSetPriorityFailed, refused);
        LogDismissedError(ZTHREAD_CREATE_SETPRIORITY_UNKNOWN, thread);
    }
    thread->Run();
    // A left object is freed here, on its own thread, after the lock is given back.
    std::unique_ptr<ZThread> left = thread->TakeLeftObject();
    return nullptr;
}

std::span<const ErrorText> ThreadErrorTexts()
{
    // The numbers run from 3500 to 3515 without a gap: 3508 to 3511 belong to Join, the others to
    // Create.
    static constexpr ErrorText kTexts[] = {
        {3500, true,
         "ZThread::Create() Error  \n\t Cannot launch thread because of insufficient system resources. "
         "(ZTHREAD_CREATE_NORESOURCES)"},
        {3501, true, "ZThread::Create() Error  \n\t Cannot launch thread. This error should never occur. "
                     "(ZTHREAD_CREATE_INVALID)"},
        {3502, true, "ZThread::Create() Error  \n\t Cannot launch thread for lack of permissions. "
                     "(ZTHREAD_CREATE_NOPERMISSION)"},
        {3503, true, "ZThread::Create() Error  \n\t Cannot launch thread for unknown reasons. (ZTHREAD_CREATE_UNKNOWN)"},
        {3504, true,
         "ZThread::Create() Error  \n\t Cannot set thread priority because the threading library does not support "
         "it. (ZTHREAD_CREATE_SETPRIORITY_INVALID)"},
        {3505, true, "ZThread::Create() Error  \n\t Cannot set thread priority. This error should never occur. "
                     "(ZTHREAD_CREATE_SETPRIORITY_INVALID)"},
        {3506, true,
         "ZThread::Create() Error  \n\t Cannot set thread priority because the process does not have the required "
         "permissions. (ZTHREAD_CREATE_SETPRIORITY_NOPERMISSION)"},
        {3507, true, "ZThread::Create() Error  \n\t Cannot set thread priority for unknown reasons. "
                     "(ZTHREAD_CREATE_SETPRIORITY_UNKNOWN)"},
        {3508, true, "ZThread::Join() Error  \n\t No such thread. (ZTHREAD_JOIN_INVALID)"},
        {3509, true,
         "ZThread::Join() Error  \n\t Thread has been detached or another thread is already waiting on its "
         "termination.(ZTHREAD_JOIN_INACCESSIBLE)"},
        {3510, true, "ZThread::Join() Error  \n\t Cannot join thread in self. (ZTHREAD_JOIN_SELF)"},
        {3511, true, "ZThread::Join() Error  \n\t Cannot join thread for unknown reasons. (ZTHREAD_JOIN_UNKNOWN)"},
        {3512, true,
         "ZThread::Create() Error  \n\t Cannot get thread priority because the threading library does not support "
         "it. (ZTHREAD_CREATE_GETPRIORITYBOUNDS_NOTSUPPORTED)"},
        {3513, true, "ZThread::Create() Error  \n\t Cannot initialise thread attributes. (ZTHREAD_CREATE_ATTRINIT)"},
        {3514, true, "ZThread::Create() Error  \n\t  Cannot set scheduling parameters for thread. "
                     "(ZTHREAD_CREATE_ATTRSETSCHEDPARAM)"},
        {3515, true, "ZThread::Create() Error  \n\t Cannot set scheduling policy for thread. "
                     "(ZTHREAD_CREATE_ATTRSETSCHEDPOLICY)"},
    };
    // The span only refers to the table, which must therefore be static to outlive the call.
    return kTexts;
}
