#include "platform/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool HoldsZeroByte(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// Owns the spawn attributes for the length of one start.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    int created = -1;
    SpawnActions() { created = ::posix_spawn_file_actions_init(&actions); }
    ~SpawnActions()
    {
        if (created == 0) ::posix_spawn_file_actions_destroy(&actions);
    }
};

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none (older than 5.3).
int OpenProcessDescriptor(int pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

ChildProcess::~ChildProcess()
{
    Release();
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingFolder)
{
    Release();
    if (program.empty() || HoldsZeroByte(program) || HoldsZeroByte(workingFolder)) return EINVAL;
    std::vector<std::string> texts;
    texts.reserve(arguments.size() + 1);
    texts.push_back(program);
    for (const std::string& argument : arguments) {
        if (HoldsZeroByte(argument)) return EINVAL;
        texts.push_back(argument);
    }
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);

    SpawnActions spawn;
    if (spawn.created != 0) return spawn.created;
    // Only the three standard descriptors reach the child: a companion must
    // not hold our sockets or files open after we closed them.
    if (int err = ::posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3)) return err;
    if (!workingFolder.empty()) {
        if (int err = ::posix_spawn_file_actions_addchdir_np(&spawn.actions, workingFolder.c_str())) return err;
    }
    pid_t child = 0;
    if (int err = ::posix_spawn(&child, program.c_str(), &spawn.actions, nullptr, argv.data(), environ)) return err;
    m_pid = child;
    m_ended = false;
    m_status = 0;
    return 0;
}

bool ChildProcess::Reap(bool block)
{
    if (m_pid <= 0 || m_ended) return true;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
        if (done == m_pid) break;
        if (done == 0) return false;
        if (errno == EINTR) continue;
        // ECHILD: somebody else reaped it; it has ended all the same.
        status = -1;
        break;
    }
    m_ended = true;
    m_status = status;
    return true;
}

bool ChildProcess::IsRunning()
{
    return !Reap(false);
}

bool ChildProcess::WaitForEnd(uint32_t timeoutMs)
{
    if (Reap(false)) return true;
    const int descriptor = OpenProcessDescriptor(m_pid);
    if (descriptor >= 0) {
        pollfd entry{descriptor, POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now()).count();
            const int waitMs = static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
            if (::poll(&entry, 1, waitMs) >= 0 || errno != EINTR) break;  // a signal: wait on
        }
        ::close(descriptor);
        return Reap(false);
    }
    // Without process descriptors: look again every few milliseconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (Reap(false)) return true;
    }
    return Reap(false);
}

void ChildProcess::Terminate()
{
    if (m_pid <= 0) return;
    if (!m_ended) {
        ::kill(m_pid, SIGKILL);
        Reap(true);
    }
    m_pid = 0;
}

void ChildProcess::Release()
{
    if (m_pid <= 0) return;
    if (!Reap(false)) {
        // Left running: a thread of its own reaps it when it ends.
        std::thread([pid = m_pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    m_pid = 0;
}
