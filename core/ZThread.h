#pragma once
// Base of a class that runs its body on a thread of its own: derive, put the
// body in Run, call Create once and Join before the object goes away (the
// destructor neither waits for the thread nor stops it).
//
// The priority 0 (lowest) .. 100 (highest) picks one of seven levels; a level
// above normal that the system refuses (an ordinary user may not raise
// priorities) leaves the thread at normal priority and is logged, not failed.
// Create is called by the owning thread; Join by any other thread.

#include <cstdint>

// The seven levels of a priority, in the numbering of earlier versions.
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

    ZThread(int32_t priority, bool option);
    virtual ~ZThread();
    ZThread(const ZThread&) = delete;
    ZThread& operator=(const ZThread&) = delete;

    // Starts the thread; 0, or 3503 when it cannot be started.
    uint32_t Create();
    // Blocks until the thread has ended; 0, or 3511 when there is no thread to
    // wait for (Create failed or was never called) or the wait fails.
    uint32_t Join();

    // The level of a priority: 0..16 idle, 17..33 lowest, 34..49 below normal,
    // 50..66 normal, 67..83 above normal, 84..99 highest, 100 time-critical.
    // Priorities outside 0..100 count as 0 or 100.
    static ThreadPriorityLevel LevelOfPriority(int32_t priority);

protected:
    // The thread's body, called once on the new thread.
    virtual int Run() = 0;

private:
    static void* ThreadEntry(void* parameter);

    int32_t m_priority;
    bool m_option;                 // kept for derived classes; not read here
    unsigned long m_handle = 0;    // the thread, valid while m_hasHandle
    bool m_hasHandle = false;
    bool m_joined = false;
};

constexpr uint32_t ZTHREAD_CREATE_UNKNOWN = 3503;
constexpr uint32_t ZTHREAD_CREATE_SETPRIORITY_UNKNOWN = 3507;
constexpr uint32_t ZTHREAD_JOIN_UNKNOWN = 3511;
