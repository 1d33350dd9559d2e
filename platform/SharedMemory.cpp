#include "platform/SharedMemory.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/internal/CreatorLock.h"

namespace {

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

std::string Quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

}  // namespace

std::string UserScopedName(const std::string& name)
{
    return name + "_u" + std::to_string(static_cast<unsigned long>(::geteuid()));
}

SharedMemory::SharedMemory() = default;

SharedMemory::~SharedMemory()
{
    Close();
}

int SharedMemory::Create(const std::string& name, size_t size)
{
    Close();
    m_failure.clear();
    if (!IsPlainName(name) || size == 0) {
        m_failure = Quoted(name) + " is not a valid name for shared memory";
        return EINVAL;
    }
    auto lock = std::make_unique<platform_internal::CreatorLock>();
    if (int err = lock->Acquire(name, m_failure)) return err;
    const std::string osName = "/" + name;
    // We hold the name, so a block under it was left by a creator that is
    // gone; its old signals and data must not reach the new run.
    ::shm_unlink(osName.c_str());
    const int fd = ::shm_open(osName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int err = errno;
        // Another account can plant a name in the sticky shared-memory folder
        // that we may not remove.
        if (err == EEXIST) {
            m_failure = platform_internal::DescribeForeignObject(name) + " and cannot be replaced";
            return EPERM;
        }
        m_failure = Quoted(name) + " cannot be created: " + std::strerror(err);
        return err;
    }
    int err = 0;
    if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) err = errno;
    void* data = MAP_FAILED;
    if (err == 0) {
        data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) err = errno;
    }
    ::close(fd);
    if (err != 0) {
        ::shm_unlink(osName.c_str());
        m_failure = Quoted(name) + " cannot be made ready: " + std::strerror(err);
        return err;
    }
    m_data = data;
    m_size = size;
    m_name = name;
    m_lock = std::move(lock);
    return 0;
}

int SharedMemory::Open(const std::string& name, size_t size)
{
    Close();
    m_failure.clear();
    if (!IsPlainName(name) || size == 0) {
        m_failure = Quoted(name) + " is not a valid name for shared memory";
        return EINVAL;
    }
    const std::string osName = "/" + name;
    const int fd = ::shm_open(osName.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) {
        const int err = errno;
        if (err == EACCES) {
            m_failure = platform_internal::DescribeForeignObject(name);
            return EPERM;
        }
        m_failure = Quoted(name) + " cannot be opened: " + std::strerror(err);
        return err;
    }
    // The descriptor we map is the one we check, not whatever the name
    // points to by the time we look.
    struct stat info {};
    int err = 0;
    if (::fstat(fd, &info) != 0) {
        err = errno;
        m_failure = Quoted(name) + " cannot be examined: " + std::strerror(err);
    } else if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0 || !S_ISREG(info.st_mode)) {
        err = EPERM;
        m_failure = Quoted(name) + (info.st_uid != ::geteuid()
                                        ? " belongs to user " + std::to_string(static_cast<unsigned long>(info.st_uid))
                                        : std::string(" is open to other users"));
    } else if (info.st_size < 0 || static_cast<size_t>(info.st_size) < size) {
        err = EINVAL;
        m_failure = Quoted(name) + " is smaller than expected";
    }
    if (err == 0 && !platform_internal::IsObjectOfLiveCreator(name, info)) {
        // Left by a creator that was killed: nobody answers there. Taken as
        // missing until a new creator replaces it.
        err = ENOENT;
        m_failure = Quoted(name) + " was left by a creator that has ended";
    }
    void* data = MAP_FAILED;
    if (err == 0) {
        data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            err = errno;
            m_failure = Quoted(name) + " cannot be mapped: " + std::strerror(err);
        }
    }
    ::close(fd);
    if (err != 0) return err;
    m_data = data;
    m_size = size;
    m_name = name;
    return 0;
}

void SharedMemory::Close()
{
    if (m_data == nullptr) return;
    ::munmap(m_data, m_size);
    // The block goes before the lock: once the lock is free the name may be
    // taken by the next creator, whose block must not be removed.
    if (m_lock) Remove(m_name);
    m_lock.reset();
    m_data = nullptr;
    m_size = 0;
    m_name.clear();
}

void SharedMemory::Remove(const std::string& name)
{
    if (IsPlainName(name)) ::shm_unlink(("/" + name).c_str());
}
