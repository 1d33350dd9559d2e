#pragma once
// Storage for a process-wide object that is never destroyed, so that threads
// still running during shut-down, and destructors of other static objects,
// never meet a destroyed instance. A lock or table in static storage that
// such code may reach lives in one:
//
//   constinit NoDestructor<ZCriticalSection> g_section;   // usable from the first line of start-up
//   static NoDestructor<ZErrorMap> map;                    // or built on first use
//
// Where the object's constructor is constexpr the wrapper is constant-
// initialised, so it is ready before any start-up code of another file runs.

#include <utility>

template <class T>
class NoDestructor {
public:
    template <class... Args>
    constexpr explicit NoDestructor(Args&&... args) : m_value(std::forward<Args>(args)...)
    {
    }
    // The member of a union is not destroyed with it.
    constexpr ~NoDestructor() {}
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T* get() noexcept { return &m_value; }
    const T* get() const noexcept { return &m_value; }
    T& operator*() noexcept { return m_value; }
    T* operator->() noexcept { return &m_value; }
    const T& operator*() const noexcept { return m_value; }
    const T* operator->() const noexcept { return &m_value; }

private:
    union {
        T m_value;
    };
};
