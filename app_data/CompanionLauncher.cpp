#include "app_data/CompanionLauncher.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

CompanionProcesses::CompanionProcesses() = default;
CompanionProcesses::~CompanionProcesses() = default;

int CompanionProcesses::Launch(const std::string& program, const std::string& argumentText, std::string& why)
{
    std::erase_if(m_children, [](const std::unique_ptr<ChildProcess>& child) { return !child->IsRunning(); });
    if (program.empty()) {
        why = "No program to start.";
        return ENOENT;
    }
    auto child = std::make_unique<ChildProcess>();
    if (const int error = child->Start(program, SplitArgumentText(argumentText))) {
        why = std::strerror(error);
        return error;
    }
    m_children.push_back(std::move(child));
    return 0;
}

void CompanionProcesses::EndAll(uint32_t limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (const std::unique_ptr<ChildProcess>& child : m_children) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (child->WaitForEnd(static_cast<uint32_t>(std::max<int64_t>(left.count(), 0)))) continue;
        child->Terminate();
    }
    m_children.clear();
}
