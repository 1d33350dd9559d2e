#pragma once
// Owns one open file descriptor and closes it when it goes, so that no error
// path can leak a descriptor or close one twice.
//
//   UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
//   if (!fd) return ReportFailure(...);
//   ::read(fd.Get(), buffer, size);        // borrowed for the call
//
// Moving hands the descriptor over and leaves the source empty (-1).
// One thread at a time.

#include <utility>

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }

    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    explicit operator bool() const { return IsValid(); }

    // Gives up ownership without closing; the caller closes the result.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes the held descriptor (if any) and takes fd. Returns the result of
    // close (0 when nothing was held), for callers that must see a failed
    // close of a written file.
    int Reset(int fd = -1);

private:
    int m_fd = -1;
};
