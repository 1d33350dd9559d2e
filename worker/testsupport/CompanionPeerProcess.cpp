/*
 * Starts the peer program as a child process, follows its state and reads back its log. Start
 * keeps the child's id in m_pid, and Continue, Kill and WaitForExit act on that id alone; a call
 * that reaps the child sets it back to -1, so that no later call signals a process id the system
 * has given to another. A watched process has its state read from /proc and is not waited for
 * here. The timed waits poll every millisecond and give up with false after kPeerDeadline.
 */
#include "worker/testsupport/CompanionPeerProcess.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/testsupport/TempFolder.h"

extern char** environ;

namespace {

// A guard against a hang only: long enough that a loaded machine never
// runs it out.
constexpr auto kPeerDeadline = std::chrono::seconds(120);

// "pid (name) state parent ...": the name may hold anything but the last ')'.
std::string ProcessStat(pid_t pid)
{
    return ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
}

// The state letter ('t', traced, read as 'T'), or '\0' once the process is
// gone.
char ProcessState(pid_t pid)
{
    const std::string stat = ProcessStat(pid);
    // In "12 (a) b) S 7 ..." the last ')' is followed by a space, the state at +2 and the parent's
    // digits at +4. A text without ')', such as an empty one, gives '\0'.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= stat.size()) return '\0';
    return stat[nameEnd + 2] == 't' ? 'T' : stat[nameEnd + 2];
}

// The parent's process id, or 0.
pid_t ParentProcess(pid_t pid)
{
    const std::string stat = ProcessStat(pid);
    const size_t nameEnd = stat.rfind(')');
    pid_t parent = 0;
    if (nameEnd == std::string::npos || nameEnd + 4 >= stat.size()) return 0;
    const char* first = stat.data() + nameEnd + 4;
    if (std::from_chars(first, stat.data() + stat.size(), parent).ec != std::errc()) return 0;
    return parent;
}

}  // namespace

CompanionPeerProcess::~CompanionPeerProcess()
{
    Kill();
}

std::string CompanionPeerProcess::ProgramPath()
{
    return VORN_COMPANION_PEER;
}

int CompanionPeerProcess::Start(const std::vector<std::string>& options, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{ProgramPath()};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("--log");
    words.push_back(m_logPath);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the buffers of words, so words must not change from here until the spawn
    // has returned.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&m_pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ);
    // After a failed spawn the value of m_pid is unspecified; -1 makes the other methods see no
    // child.
    if (error != 0) m_pid = -1;
    return error;
}

void CompanionPeerProcess::Kill()
{
    // kill with 0 or -1 would reach the whole process group or every process this user may signal.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    // A signal may interrupt the wait; giving up then would leave the killed child as a zombie.
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

bool CompanionPeerProcess::WaitUntilStopped()
{
    if (m_watched > 0) {
        // Its starter reaps it: only its state is read.
        const auto until = std::chrono::steady_clock::now() + kPeerDeadline;
        for (char state = ProcessState(m_watched); state != 'T'; state = ProcessState(m_watched)) {
            // A process that is gone or a zombie can no longer stop, so waiting out the deadline
            // would be pointless.
            if (state == '\0' || state == 'Z' || std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    if (m_pid <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + kPeerDeadline;
    for (;;) {
        int status = 0;
        // WUNTRACED reports a stop as well as an end, and WNOHANG returns 0 while nothing has
        // changed, so the deadline is still checked. A reported stop does not reap the child:
        // m_pid stays valid for Continue.
        const pid_t changed = ::waitpid(m_pid, &status, WNOHANG | WUNTRACED);
        if (changed == m_pid) {
            if (WIFSTOPPED(status)) return true;
            m_pid = -1;   // it ended instead
            return false;
        }
        if (changed < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CompanionPeerProcess::Continue()
{
    if (m_pid > 0) ::kill(m_pid, SIGCONT);
}

bool CompanionPeerProcess::IsRunning() const
{
    const pid_t pid = m_watched > 0 ? m_watched : m_pid;
    if (pid <= 0) return false;
    const char state = ProcessState(pid);
    // A zombie keeps its /proc entry until it is reaped, so 'Z' must count as ended; a sleeping
    // peer ('S') counts as running.
    return state != '\0' && state != 'T' && state != 'Z' && state != 'X';
}

std::vector<pid_t> CompanionPeerProcess::Children(const std::string& program)
{
    std::vector<pid_t> children;
    std::error_code error;
    // The exe links in /proc name the resolved file, so a relative path or one through a symbolic
    // link would not match.
    const std::filesystem::path wanted = std::filesystem::canonical(program, error);
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        pid_t pid = 0;
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc()) continue;
        std::error_code unreadable;
        const bool fromProgram = std::filesystem::read_symlink(entry.path() / "exe", unreadable) == wanted;
        // A failed read gives an empty path, which would equal wanted if the program itself could
        // not be resolved; hence the check of unreadable. The parent check leaves out peers that
        // other test processes started.
        if (fromProgram && !unreadable && ParentProcess(pid) == ::getpid()) children.push_back(pid);
    }
    return children;
}

bool CompanionPeerProcess::WaitForExit(int& exitCode)
{
    exitCode = -1;
    // Without a child, never started or already reaped, there is nothing to wait for, and exitCode
    // stays -1.
    if (m_pid <= 0) return true;
    const auto until = std::chrono::steady_clock::now() + kPeerDeadline;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_pid = -1;
            if (WIFEXITED(status)) exitCode = WEXITSTATUS(status);
            return true;
        }
        if (ended < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<std::string> CompanionPeerProcess::Lines() const
{
    const std::string text = ReadWholeFile(m_logPath);
    std::vector<std::string> lines;
    size_t begin = 0;
    // Text after the last newline may be a line still being written and is left out: "ab\ncd"
    // gives only "ab".
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', begin)) {
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

std::vector<std::string> CompanionPeerProcess::LinesStartingWith(const std::string& prefix) const
{
    std::vector<std::string> matching;
    for (const std::string& line : Lines()) {
        if (line.rfind(prefix, 0) == 0) matching.push_back(line);
    }
    return matching;
}
