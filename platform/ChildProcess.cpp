#include "platform/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The child's end as its reaping thread saw it. The thread and the object
// share it, so a child let go is still reaped after the object went.
struct ChildProcess::Watch {
    explicit Watch(int pid) : pid(pid) {}
    const int pid;
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;   // reaped: the pid may belong to another process from now on
    int status = -1;
};

namespace {

bool HoldsZeroByte(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// Owns one of posix_spawn's settings objects for the length of one start.
template <class Object, int (*Init)(Object*), int (*Destroy)(Object*)>
struct SpawnSetting {
    Object object;
    int created = -1;
    SpawnSetting() { created = Init(&object); }
    ~SpawnSetting()
    {
        if (created == 0) Destroy(&object);
    }
    SpawnSetting(const SpawnSetting&) = delete;
    SpawnSetting& operator=(const SpawnSetting&) = delete;
};
using SpawnActions =
    SpawnSetting<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init, ::posix_spawn_file_actions_destroy>;
using SpawnAttributes = SpawnSetting<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

// The child starts with the caller's blocked signals and SIGINT. A terminal's
// Ctrl-C goes to its whole foreground process group, the starter and its
// children alike: taken by a child, it would end it at once, before the
// starter's own end has told it to end (a question left unasked, a settings
// file unsaved, its shared objects left behind). Blocked, it stays pending and
// never ends the child. The child stays in the starter's process group, so
// the terminal's other signals (a hang-up, Ctrl-\, Ctrl-Z) still reach both.
int BlockInterruptInChild(posix_spawnattr_t& attributes)
{
    sigset_t mask;
    if (int err = ::pthread_sigmask(SIG_SETMASK, nullptr, &mask)) return err;
    if (::sigaddset(&mask, SIGINT) != 0) return EINVAL;
    if (int err = ::posix_spawnattr_setsigmask(&attributes, &mask)) return err;
    return ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
}

}  // namespace

// Waits for the child's end, then reaps it under the watch's lock: until it
// is reaped the pid stays the child's (a zombie), so a signal sent under the
// same lock while it is not marked ended never reaches another process.
void ChildProcess::ReapWhenEnded(const std::shared_ptr<Watch>& watch)
{
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(watch->pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(watch->mutex);
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(watch->pid, &status, 0)) < 0 && errno == EINTR) {
        }
        // ECHILD: somebody else reaped it; it has ended all the same.
        watch->status = done == watch->pid ? status : -1;
        watch->ended = true;
    }
    watch->endedChanged.notify_all();
}

ChildProcess::~ChildProcess()
{
    Release();
}

int ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingFolder)
{
    Release();
    m_lastStatus = -1;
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
    if (int err = ::posix_spawn_file_actions_addclosefrom_np(&spawn.object, 3)) return err;
    if (!workingFolder.empty()) {
        if (int err = ::posix_spawn_file_actions_addchdir_np(&spawn.object, workingFolder.c_str())) return err;
    }
    SpawnAttributes attributes;
    if (attributes.created != 0) return attributes.created;
    if (int err = BlockInterruptInChild(attributes.object)) return err;
    pid_t child = 0;
    if (int err = ::posix_spawn(&child, program.c_str(), &spawn.object, &attributes.object, argv.data(), environ)) {
        return err;
    }
    auto watch = std::make_shared<Watch>(child);
    try {
        std::thread([watch] { ReapWhenEnded(watch); }).detach();
    } catch (const std::system_error& error) {
        // Nobody would reap it: it does not stay.
        ::kill(child, SIGKILL);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return error.code().value() != 0 ? error.code().value() : EAGAIN;
    }
    m_watch = std::move(watch);
    return 0;
}

bool ChildProcess::IsRunning()
{
    if (!m_watch) return false;
    std::lock_guard lock(m_watch->mutex);
    return !m_watch->ended;
}

bool ChildProcess::WaitForEnd(uint32_t timeoutMs)
{
    if (!m_watch) return true;
    std::unique_lock lock(m_watch->mutex);
    return m_watch->endedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [this] { return m_watch->ended; });
}

void ChildProcess::AskToEnd()
{
    if (!m_watch) return;
    std::lock_guard lock(m_watch->mutex);
    if (!m_watch->ended) ::kill(m_watch->pid, SIGTERM);
}

void ChildProcess::Terminate()
{
    if (!m_watch) return;
    std::unique_lock lock(m_watch->mutex);
    if (!m_watch->ended) ::kill(m_watch->pid, SIGKILL);
    m_watch->endedChanged.wait(lock, [this] { return m_watch->ended; });
    m_lastStatus = m_watch->status;
    lock.unlock();
    m_watch.reset();
}

int ChildProcess::GetExitStatus() const
{
    if (!m_watch) return m_lastStatus;
    std::lock_guard lock(m_watch->mutex);
    return m_watch->ended ? m_watch->status : -1;
}

int ChildProcess::GetProcessId() const
{
    return m_watch ? m_watch->pid : 0;
}

void ChildProcess::Release()
{
    // A child still running is reaped by its thread when it ends.
    m_watch.reset();
}
