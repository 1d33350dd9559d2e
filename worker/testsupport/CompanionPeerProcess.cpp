#include "worker/testsupport/CompanionPeerProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "core/testsupport/TempFolder.h"

extern char** environ;

namespace {

// A guard against a hang only: long enough that a loaded machine never
// runs it out.
constexpr auto kPeerDeadline = std::chrono::seconds(120);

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
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&m_pid, words[0].c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) m_pid = -1;
    return error;
}

void CompanionPeerProcess::Kill()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
}

bool CompanionPeerProcess::WaitUntilStopped()
{
    if (m_pid <= 0) return false;
    const auto until = std::chrono::steady_clock::now() + kPeerDeadline;
    for (;;) {
        int status = 0;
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
    if (m_pid <= 0) return false;
    // "pid (name) state ...": the state letter follows the last ')'.
    const std::string status = ReadWholeFile("/proc/" + std::to_string(m_pid) + "/stat");
    const size_t nameEnd = status.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= status.size()) return false;
    const char state = status[nameEnd + 2];
    return state != 'T' && state != 't' && state != 'Z' && state != 'X';
}

bool CompanionPeerProcess::WaitForExit(int& exitCode)
{
    exitCode = -1;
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
