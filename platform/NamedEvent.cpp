#include "platform/NamedEvent.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos;
}

sem_t* AsSemaphore(void* handle)
{
    return static_cast<sem_t*>(handle);
}

}  // namespace

NamedEvent::~NamedEvent()
{
    Close();
}

int NamedEvent::Create(const std::string& name)
{
    Close();
    if (!IsPlainName(name)) return EINVAL;
    const std::string osName = "/" + name;
    // Wake-ups left in an object of an earlier run would wake the new run for nothing.
    ::sem_unlink(osName.c_str());
    sem_t* semaphore = ::sem_open(osName.c_str(), O_CREAT | O_EXCL, 0600, 0u);
    if (semaphore == SEM_FAILED) return errno;
    m_handle = semaphore;
    m_name = name;
    m_creator = true;
    return 0;
}

int NamedEvent::Open(const std::string& name)
{
    Close();
    if (!IsPlainName(name)) return EINVAL;
    // Linux keeps a named semaphore as "sem.<name>" in the shared-memory file
    // system; its owner and mode are those of that file.
    struct stat info {};
    if (::stat(("/dev/shm/sem." + name).c_str(), &info) != 0) return errno;
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) return EPERM;
    sem_t* semaphore = ::sem_open(("/" + name).c_str(), 0);
    if (semaphore == SEM_FAILED) return errno;
    m_handle = semaphore;
    m_name = name;
    m_creator = false;
    return 0;
}

void NamedEvent::Close()
{
    if (m_handle == nullptr) return;
    ::sem_close(AsSemaphore(m_handle));
    if (m_creator) Remove(m_name);
    m_handle = nullptr;
    m_name.clear();
    m_creator = false;
}

void NamedEvent::Post()
{
    if (m_handle != nullptr) ::sem_post(AsSemaphore(m_handle));
}

bool NamedEvent::Wait(int timeoutMs)
{
    if (m_handle == nullptr) return false;
    if (timeoutMs <= 0) {
        while (::sem_trywait(AsSemaphore(m_handle)) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }
    struct timespec deadline {};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    // The monotonic clock: a change of the wall clock neither shortens nor
    // stretches the wait.
    while (::sem_clockwait(AsSemaphore(m_handle), CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void NamedEvent::Remove(const std::string& name)
{
    if (IsPlainName(name)) ::sem_unlink(("/" + name).c_str());
}
