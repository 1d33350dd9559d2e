#include "platform/SharedMemory.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos;
}

}  // namespace

std::string UserScopedName(const std::string& name)
{
    return name + "_u" + std::to_string(static_cast<unsigned long>(::geteuid()));
}

SharedMemory::~SharedMemory()
{
    Close();
}

int SharedMemory::Create(const std::string& name, size_t size)
{
    Close();
    if (!IsPlainName(name) || size == 0) return EINVAL;
    const std::string osName = "/" + name;
    // A block left by a run that ended without closing would hand its old
    // signals and data to the new run.
    ::shm_unlink(osName.c_str());
    const int fd = ::shm_open(osName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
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
        return err;
    }
    m_data = data;
    m_size = size;
    m_name = name;
    m_creator = true;
    return 0;
}

int SharedMemory::Open(const std::string& name, size_t size)
{
    Close();
    if (!IsPlainName(name) || size == 0) return EINVAL;
    const std::string osName = "/" + name;
    const int fd = ::shm_open(osName.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return errno;
    struct stat info {};
    int err = 0;
    if (::fstat(fd, &info) != 0) {
        err = errno;
    } else if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        err = EPERM;
    } else if (info.st_size < 0 || static_cast<size_t>(info.st_size) < size) {
        err = EINVAL;
    }
    void* data = MAP_FAILED;
    if (err == 0) {
        data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) err = errno;
    }
    ::close(fd);
    if (err != 0) return err;
    m_data = data;
    m_size = size;
    m_name = name;
    m_creator = false;
    return 0;
}

void SharedMemory::Close()
{
    if (m_data == nullptr) return;
    ::munmap(m_data, m_size);
    if (m_creator) Remove(m_name);
    m_data = nullptr;
    m_size = 0;
    m_name.clear();
    m_creator = false;
}

void SharedMemory::Remove(const std::string& name)
{
    if (IsPlainName(name)) ::shm_unlink(("/" + name).c_str());
}
