#include "core/ZProcess.h"

#include <thread>
#include <vector>

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Asking the kernel costs a system call; the id of a thread never changes,
// except for the thread that forks, which is a new thread in the child.
thread_local uint32_t t_kernelThreadId = 0;

[[maybe_unused]] const int kForgetIdInChild = pthread_atfork(nullptr, nullptr, [] { t_kernelThreadId = 0; });

std::vector<std::string> SplitAtBlanks(const std::string& text)
{
    std::vector<std::string> tokens;
    size_t position = 0;
    for (;;) {
        position = text.find_first_not_of(" \t", position);
        if (position == std::string::npos) break;
        const size_t end = text.find_first_of(" \t", position);
        tokens.push_back(text.substr(position, end == std::string::npos ? std::string::npos : end - position));
        position = end;
    }
    return tokens;
}

std::vector<char*> ArgumentVector(std::vector<std::string>& arguments)
{
    std::vector<char*> vector;
    for (std::string& argument : arguments) vector.push_back(argument.data());
    vector.push_back(nullptr);
    return vector;
}

int WaitForExit(pid_t child)
{
    int status = 0;
    pid_t result;
    do {
        result = waitpid(child, &status, 0);
    } while (result == -1 && errno == EINTR);
    if (result == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

uint32_t GetKernelThreadId()
{
    if (t_kernelThreadId == 0) t_kernelThreadId = static_cast<uint32_t>(gettid());
    return t_kernelThreadId;
}

int ExecuteCommandLine(const std::string& commandLine)
{
    // Every argument is passed; the list is never cut.
    std::vector<std::string> tokens = SplitAtBlanks(commandLine);
    if (tokens.empty()) return -1;
    std::vector<char*> arguments = ArgumentVector(tokens);
    execv(arguments[0], arguments.data());
    return -1;
}

int SpawnProgram(const std::string& programPath, const std::string& argument, int spawnMode)
{
    if (spawnMode != kSpawnWait && spawnMode != kSpawnNoWait) return -1;
    std::vector<std::string> tokens{argument};
    std::vector<char*> arguments = ArgumentVector(tokens);
    pid_t child = 0;
    if (posix_spawn(&child, programPath.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) return -1;
    if (spawnMode == kSpawnWait) return WaitForExit(child);
    // Nobody waits for the program otherwise; without this it would stay a
    // zombie for the rest of our run.
    std::thread([child] { WaitForExit(child); }).detach();
    return static_cast<int>(child);
}
