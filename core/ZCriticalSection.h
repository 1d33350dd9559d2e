#pragma once
// The one lock type of the system: a recursive mutual-exclusion section, and
// the scope guard that holds it.
//
// A section is constant-initialised, so one in static storage is usable from
// the first line of start-up code in any file. A section that code may still
// enter during shut-down (from another thread, or a static object's
// destructor) lives in a NoDestructor (core/NoDestructor.h), so that it is
// never used after its destructor.
//
//   ZCriticalSection m_section;
//   { ZScopedLock lock(m_section); ...guarded... }   // left on every path

#include <atomic>
#include <mutex>

// Recursive: the thread that holds the section may enter it again and must
// leave it as often. Uncontended Enter/Leave stay in user mode. Any thread.
class ZCriticalSection {
public:
    constexpr ZCriticalSection() noexcept = default;
    ZCriticalSection(const ZCriticalSection&) = delete;
    ZCriticalSection& operator=(const ZCriticalSection&) = delete;

    // Blocks until the calling thread holds the section.
    void Enter() noexcept;
    // Gives up one level of holding. A thread that does not hold the section
    // breaks the lock's contract: that is logged as an Assertion record for
    // the section and stops a debug build; the section stays as it was.
    void Leave() noexcept;

private:
    std::mutex m_mutex;
    std::atomic<const void*> m_owner{nullptr};  // token of the holding thread, or null
    unsigned m_depth = 0;                       // written only by the holder
};

// Holds a section from construction to the end of the scope. Borrows the
// section, which must outlive the lock.
class ZScopedLock {
public:
    explicit ZScopedLock(ZCriticalSection& section) noexcept : m_section(&section) { m_section->Enter(); }
    ~ZScopedLock() { m_section->Leave(); }
    ZScopedLock(const ZScopedLock&) = delete;
    ZScopedLock& operator=(const ZScopedLock&) = delete;

private:
    ZCriticalSection* m_section;
};
