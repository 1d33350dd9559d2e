#pragma once
// Storage for a process-wide object that is built on first use and never
// destroyed, so that threads still running during shut-down, and destructors
// of other static objects, never meet a destroyed instance.

#include <new>
#include <utility>

template <class T>
class NoDestructor {
public:
    template <class... Args>
    explicit NoDestructor(Args&&... args)
    {
        new (m_storage) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;

    T* get() noexcept { return std::launder(reinterpret_cast<T*>(m_storage)); }
    T& operator*() noexcept { return *get(); }
    T* operator->() noexcept { return get(); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};
