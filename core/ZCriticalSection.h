#pragma once
// The one lock type of the system: a recursive mutual-exclusion section, and
// the scope guard that holds it.
//
// A section is constant-initialised, so one in static storage is usable from
// the first line of start-up code in any file. After its destructor has run
// (a static section during shut-down) Enter and Leave do nothing: code that
// still runs then is unguarded instead of touching a destroyed lock.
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
    ~ZCriticalSection();
    ZCriticalSection(const ZCriticalSection&) = delete;
    ZCriticalSection& operator=(const ZCriticalSection&) = delete;

    // Blocks until the calling thread holds the section; nothing after destruction.
    void Enter() noexcept;
    // Gives up one level of holding; nothing after destruction.
    void Leave() noexcept;

private:
    std::mutex m_mutex;
    std::atomic<const void*> m_owner{nullptr};  // token of the holding thread, or null
    unsigned m_depth = 0;                       // written only by the holder
    std::atomic<bool> m_initialised{true};      // false once destroyed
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
