#include "platform/internal/CreatorLock.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <csignal>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform_internal {

namespace {

// Rounds in which the lock object was removed between our open and our lock
// by a creator that was just closing; past that something keeps removing it.
constexpr int kLockAttempts = 8;

std::string UserWords(uid_t uid)
{
    return "user " + std::to_string(static_cast<unsigned long>(uid));
}

// The process id the holder wrote, as text, or "" when it has written none yet.
std::string ReadHolder(int fd)
{
    char text[24] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return {};
    std::string pid(text, static_cast<size_t>(got));
    if (pid.find_first_not_of("0123456789") != std::string::npos) return {};
    return pid;
}

}  // namespace

std::string DescribeForeignObject(const std::string& objectFile)
{
    struct stat info {};
    const std::string path = "/dev/shm/" + objectFile;
    if (::lstat(path.c_str(), &info) != 0) return "\"" + objectFile + "\" cannot be examined: " + std::strerror(errno);
    if (info.st_uid != ::geteuid()) return "\"" + objectFile + "\" belongs to " + UserWords(info.st_uid);
    return "\"" + objectFile + "\" is open to other users";
}

bool IsObjectOfLiveCreator(const std::string& objectFile, const struct stat& object)
{
    const int fd = ::shm_open(("/" + objectFile + ".creator").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat lock {};
    const bool examined = ::fstat(fd, &lock) == 0;
    const std::string holder = ReadHolder(fd);
    ::close(fd);
    if (!examined) return false;
    if (holder.empty()) return true;   // starting: its id follows its lock
    long pid = 0;
    if (std::from_chars(holder.data(), holder.data() + holder.size(), pid).ec != std::errc()) return false;
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
    // Made before the holder wrote its id: left by an earlier creator.
    const auto before = [](const timespec& a, const timespec& b) {
        return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
    };
    return !before(object.st_ctim, lock.st_mtim);
}

CreatorLock::~CreatorLock()
{
    Release();
}

int CreatorLock::Acquire(const std::string& objectFile, std::string& reason)
{
    Release();
    const std::string lockName = objectFile + ".creator";
    const std::string osName = "/" + lockName;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        const int fd = ::shm_open(osName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int err = errno;
            reason = err == EACCES ? DescribeForeignObject(lockName)
                                   : "\"" + lockName + "\" cannot be opened: " + std::strerror(err);
            return err == EACCES ? EPERM : err;
        }
        // The descriptor decides, not the name: it is what we lock.
        struct stat info {};
        if (::fstat(fd, &info) != 0) {
            const int err = errno;
            ::close(fd);
            reason = "\"" + lockName + "\" cannot be examined: " + std::strerror(err);
            return err;
        }
        if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            reason = info.st_uid != ::geteuid() ? "\"" + lockName + "\" belongs to " + UserWords(info.st_uid)
                                                : "\"" + lockName + "\" is open to other users";
            return EPERM;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            const std::string holder = ReadHolder(fd);
            ::close(fd);
            if (err != EWOULDBLOCK) {
                reason = "\"" + lockName + "\" cannot be locked: " + std::strerror(err);
                return err;
            }
            reason = "\"" + objectFile + "\" is in use by " +
                     (holder.empty() ? std::string("a process that is starting") : "process " + holder) +
                     " of " + UserWords(info.st_uid);
            return EBUSY;
        }
        // A creator that was closing removed the name after we opened it: the
        // lock we hold is on a file nobody else will find. Start again.
        if (::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        const std::string pid = std::to_string(static_cast<long>(::getpid()));
        if (::ftruncate(fd, 0) != 0 ||
            ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
            const int err = errno != 0 ? errno : EIO;
            ::close(fd);
            reason = "\"" + lockName + "\" cannot be written: " + std::strerror(err);
            return err;
        }
        m_fd = fd;
        m_lockName = lockName;
        return 0;
    }
    reason = "\"" + lockName + "\" keeps disappearing";
    return EAGAIN;
}

void CreatorLock::Release()
{
    if (m_fd < 0) return;
    // Removed while still locked: a creator that opens the name from now on
    // makes a new lock object, and one that opened the old one finds it
    // unlinked once it has the lock.
    ::shm_unlink(("/" + m_lockName).c_str());
    ::close(m_fd);
    m_fd = -1;
    m_lockName.clear();
}

}  // namespace platform_internal
