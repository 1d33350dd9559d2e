#include "platform/NamedEvent.h"

#include <cerrno>
#include <ctime>
#include <semaphore.h>

namespace {

// Linux keeps a named semaphore as "sem.<name>" in the shared-memory file
// system; ours lives under the same name.
std::string ObjectName(const std::string& name)
{
    return name.empty() ? std::string() : "sem." + name;
}

}  // namespace

NamedEvent::~NamedEvent()
{
    Close();
}

int NamedEvent::Create(const std::string& name)
{
    if (int err = m_memory.Create(ObjectName(name), sizeof(sem_t))) return err;
    // Process-shared, no wake-up. An opener that maps the block before this
    // line sees zero bytes, which the C library also reads as a shared
    // semaphore without wake-ups.
    if (::sem_init(static_cast<sem_t*>(m_memory.Data()), 1, 0u) != 0) {
        const int err = errno;
        m_memory.Close();
        return err;
    }
    return 0;
}

int NamedEvent::Open(const std::string& name)
{
    return m_memory.Open(ObjectName(name), sizeof(sem_t));
}

void NamedEvent::Close()
{
    m_memory.Close();
}

void NamedEvent::Post()
{
    if (IsOpen()) ::sem_post(static_cast<sem_t*>(m_memory.Data()));
}

bool NamedEvent::Wait(int timeoutMs)
{
    if (!IsOpen()) return false;
    sem_t* semaphore = static_cast<sem_t*>(m_memory.Data());
    if (timeoutMs <= 0) {
        while (::sem_trywait(semaphore) != 0) {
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
    while (::sem_clockwait(semaphore, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

void NamedEvent::Remove(const std::string& name)
{
    SharedMemory::Remove(ObjectName(name));
}
