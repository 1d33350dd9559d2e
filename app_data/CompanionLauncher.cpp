#include "app_data/CompanionLauncher.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/AtomicFileWriter.h"
#include "platform/ChildProcess.h"

std::string CompanionProgramPath(const std::string& stored)
{
    constexpr std::string_view kWindowsProgramEnding = ".exe";
    if (stored.size() <= kWindowsProgramEnding.size() || !stored.ends_with(kWindowsProgramEnding) ||
        RegularFileExists(stored)) {
        return stored;
    }
    return stored.substr(0, stored.size() - kWindowsProgramEnding.size());
}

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

std::string QuoteArgument(const std::string& argument)
{
    if (!argument.empty() && argument.find_first_of(" \t") == std::string::npos) return argument;
    return '"' + argument + '"';
}

int LaunchCompanion(const std::string& program, const std::string& argumentText, std::string& why)
{
    if (program.empty()) {
        why = "No program to start.";
        return ENOENT;
    }
    ChildProcess child;
    if (const int error = child.Start(program, SplitArgumentText(argumentText))) {
        why = std::strerror(error);
        return error;
    }
    // Nobody waits for the companion: letting the child go leaves it running
    // and has it reaped when it ends.
    return 0;
}
