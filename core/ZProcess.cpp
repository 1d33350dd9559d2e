#include "core/ZProcess.h"

#include <pthread.h>
#include <unistd.h>

namespace {

// Asking the kernel costs a system call; the id of a thread never changes,
// except for the thread that forks, which is a new thread in the child.
thread_local uint32_t t_kernelThreadId = 0;

[[maybe_unused]] const int kForgetIdInChild = pthread_atfork(nullptr, nullptr, [] { t_kernelThreadId = 0; });

}  // namespace

uint32_t GetKernelThreadId()
{
    if (t_kernelThreadId == 0) t_kernelThreadId = static_cast<uint32_t>(gettid());
    return t_kernelThreadId;
}
