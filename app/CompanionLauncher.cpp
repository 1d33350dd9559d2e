/*
 * Splits an argument text into words and starts a program with them as a child process that the
 * caller never waits for. The program's path goes in front of the words as argv[0], and the child
 * gets this process's environment. A failed start comes back as an errno code with its text in
 * why; on success the result is 0 and why is left as it was.
 */
#include "app/CompanionLauncher.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

// Quotes are dropped wherever they stand and only switch the splitting off: a"b c"d gives the one
// argument ab cd. A quote has no escape, and an unclosed one runs to the end of the text.
std::vector<std::string> SplitArgumentText(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    bool started = false;   // an argument is open (also an empty "")
    for (const char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            started = true;
        } else if (!inQuotes && (c == ' ' || c == '\t')) {
            if (started) arguments.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started) arguments.push_back(current);
    return arguments;
}

int LaunchCompanion(const std::string& program, const std::string& argumentText, std::string& why)
{
    if (program.empty()) {
        why = "No program to start.";
        return ENOENT;
    }
    std::vector<std::string> arguments = SplitArgumentText(argumentText);
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    // argv points into these strings, so the vector must not change before posix_spawn returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = ::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        why = std::strerror(error);
        return error;
    }
    // Nobody waits for the companion; a thread of its own reaps it when it
    // ends, so that no finished program stays behind as a zombie.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}
