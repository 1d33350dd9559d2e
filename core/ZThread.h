#pragma once
// Base of a class that runs its body on a thread of its own: derive, put the
// body in Run, call Create once, make the body end and Join before the object
// goes away. A thread that still runs when the object is destroyed is waited
// for there, so that its body never runs on over freed memory; the derived
// class's members are gone by then, so a derived class whose body uses them
// stops and joins it in its own destructor.
//
// The priority 0 (lowest) .. 100 (highest) picks one of seven levels; a level
// above normal that the system refuses (an ordinary user may not raise
// priorities) leaves the thread at normal priority and is logged, not failed.
// Create is called by the owning thread; Join by any other thread.
//
// An owner that gave up waiting for a thread hands the object to Leave
// instead of destroying it: the thread then owns its object and frees it on
// its own when the body ends, and nobody waits for it. The body must own (or
// share ownership of) everything it reads, for its owner may be gone.
//
//   if (!ended) ZThread::Leave(std::move(thread));   // never blocks
//   else thread.reset();                             // joins

#include <cstdint>
#include <memory>
#include <mutex>

// The seven levels of a priority, in their established numbering.
enum class ThreadPriorityLevel : int {
    Idle = -15,
    Lowest = -2,
    BelowNormal = -1,
    Normal = 0,
    AboveNormal = 1,
    Highest = 2,
    TimeCritical = 15,
};

class ZThread {
public:
    static constexpr int kClassNumber = 35;

    // The option is accepted for existing callers and ignored.
    ZThread(int32_t priority, bool option);
    virtual ~ZThread();
    ZThread(const ZThread&) = delete;
    ZThread& operator=(const ZThread&) = delete;

    // Starts the thread; 0, or 3503 when it cannot be started.
    [[nodiscard]] int Create();
    // Blocks until the thread has ended; 0, or 3511 when there is no thread to
    // wait for (Create failed or was never called) or the wait fails.
    [[nodiscard]] int Join();
    // Never blocks: a thread whose body still runs is left to free its own
    // object when the body ends (logged once); one that has ended, or never
    // started, is joined and freed at once.
    static void Leave(std::unique_ptr<ZThread> thread);

    // The level of a priority: 0..16 idle, 17..33 lowest, 34..49 below normal,
    // 50..66 normal, 67..83 above normal, 84..99 highest, 100 time-critical.
    // Priorities outside 0..100 count as 0 or 100.
    static ThreadPriorityLevel LevelOfPriority(int32_t priority);

protected:
    // The thread's body, called once on the new thread.
    virtual int Run() = 0;

private:
    static void* ThreadEntry(void* parameter);
    // Called by the thread after its body: the object it was left, if any.
    std::unique_ptr<ZThread> TakeLeftObject();

    int32_t m_priority;
    unsigned long m_handle = 0;    // the thread, valid while m_hasHandle
    bool m_hasHandle = false;
    bool m_joined = false;
    // Guards the hand-over between Leave and the body's end.
    std::mutex m_leaveSection;
    bool m_bodyEnded = false;
    std::unique_ptr<ZThread> m_leftObject;   // the object itself, once left running
};

constexpr int ZTHREAD_CREATE_UNKNOWN = 3503;
constexpr int ZTHREAD_CREATE_SETPRIORITY_UNKNOWN = 3507;
constexpr int ZTHREAD_JOIN_UNKNOWN = 3511;
