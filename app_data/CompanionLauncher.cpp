/*
 * Starts companion programs as child processes and follows them until they end or are told to.
 * Launch splits the argument text, starts the child and adds it to m_children, which owns it;
 * m_latest only points at the newest one there. The waiting and ending calls walk that same list,
 * and EndRunning chains them: wait, note who is left, then end them.
 */
#include "app_data/CompanionLauncher.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/AtomicFileWriter.h"
#include "platform/ChildProcess.h"

std::string CompanionProgramPath(const std::string& stored)
{
    constexpr std::string_view kWindowsProgramEnding = ".exe";
    // The ending is dropped only when no regular file has the stored name: "tools/view.exe" then
    // becomes "tools/view". A bare ".exe" stays as it is, since cutting it would leave an empty
    // path.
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
        // Quotes are dropped and only switch whether blanks separate, so a "b c"d gives two
        // arguments, a and b cd. An unclosed quote runs to the end of the text.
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

namespace {

// The time left until the deadline, never below zero.
uint32_t CompanionMsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Without the clamp a passed deadline would turn from a negative count into a huge unsigned
    // wait.
    return static_cast<uint32_t>(std::clamp<int64_t>(left.count(), 0, UINT32_MAX));
}

}  // namespace

CompanionProcesses::CompanionProcesses() = default;
CompanionProcesses::~CompanionProcesses() = default;

int CompanionProcesses::Launch(const std::string& program, const std::string& argumentText, std::string& why)
{
    // Cleared before the ended children are erased, as m_latest may point at one of them; it also
    // stays null when this start fails.
    m_latest = nullptr;
    std::erase_if(m_children, [](Companion& companion) { return !companion.process->IsRunning(); });
    if (program.empty()) {
        why = "No program to start.";
        return ENOENT;
    }
    auto child = std::make_unique<ChildProcess>();
    if (const int error = child->Start(program, SplitArgumentText(argumentText))) {
        why = std::strerror(error);
        return error;
    }
    m_latest = child.get();
    m_children.push_back(Companion{program, std::move(child)});
    return 0;
}

void CompanionProcesses::EndLatestLaunch(const std::string& program)
{
    for (Companion& companion : m_children) {
        if (companion.process.get() == m_latest && companion.program == program) companion.process->AskToEnd();
    }
}

std::vector<std::string> CompanionProcesses::RunningNames()
{
    std::vector<std::string> names;
    for (Companion& companion : m_children) {
        if (!companion.process->IsRunning()) continue;
        const size_t slash = companion.program.find_last_of("/\\");
        names.push_back(slash == std::string::npos ? companion.program : companion.program.substr(slash + 1));
    }
    return names;
}

bool CompanionProcesses::WaitForAll(uint32_t limitMs)
{
    // All children share one deadline: with 1000 ms and a first child taking 700, the others have
    // 300 left together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    bool allEnded = true;
    for (Companion& companion : m_children) {
        if (!companion.process->WaitForEnd(CompanionMsLeft(deadline))) allEnded = false;
    }
    return allEnded;
}

void CompanionProcesses::EndAll(uint32_t graceMs)
{
    // Everyone is asked before anyone is waited for, so the grace time runs for all at once.
    for (Companion& companion : m_children) companion.process->AskToEnd();
    const bool allEnded = WaitForAll(graceMs);
    if (!allEnded) {
        for (Companion& companion : m_children) companion.process->Terminate();
    }
    m_children.clear();
    m_latest = nullptr;
}

std::vector<std::string> CompanionProcesses::EndRunning(uint32_t ownEndMs, uint32_t graceMs)
{
    if (RunningNames().empty() || WaitForAll(ownEndMs)) return {};
    // Taken before EndAll, which empties the list.
    std::vector<std::string> names = RunningNames();
    EndAll(graceMs);
    return names;
}
