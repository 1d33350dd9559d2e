/*
 * Thin wrappers around the caller's ChildProcess that give null arguments a meaning and turn a
 * failed start into an entry in the error tree. LaunchProcess fills the record that the other
 * calls then query, wait on or end.
 */
#include "app/shell/ProcessLauncher.h"

#include <cstring>
#include <string>

#include "app_data/CompanionLauncher.h"
#include "app/shell/internal/AppShellErrorTexts.h"
#include "core/ZErrorReport.h"

bool LaunchProcess(const char* program, const char* arguments, uint16_t /*showCommand*/, ChildProcess* out,
                   const char* workingFolder)
{
    if (out == nullptr || program == nullptr) return false;
    const std::string argumentText = arguments != nullptr ? arguments : "";
    const std::string folder = workingFolder != nullptr ? workingFolder : "";
    // Start returns 0 on success, otherwise a system error number that strerror can put into
    // words.
    if (const int error = out->Start(program, SplitArgumentText(argumentText), folder)) {
        SetRootErrorFromMap(LAUNCHPROCESS_START_FAILED, nullptr,
                            ErrorParameter("$program", program) + "," + ErrorParameter("$reason", std::strerror(error)));
        return false;
    }
    return true;
}

bool IsProcessRunning(ChildProcess* process)
{
    return process != nullptr && process->IsRunning();
}

bool WaitForProcessEnd(ChildProcess* process, uint32_t timeoutMs)
{
    // A null record counts as ended, in line with IsProcessRunning, so a caller does not go on to
    // terminate it.
    return process == nullptr || process->WaitForEnd(timeoutMs);
}

void TerminateLaunchedProcess(ChildProcess* process)
{
    if (process != nullptr) process->Terminate();
}

std::span<const ErrorText> ProcessLauncherErrorTexts()
{
    // Static storage keeps the returned span valid after the call. The placeholders must match the
    // parameter names LaunchProcess passes.
    static constexpr ErrorText kTexts[] = {
        {LAUNCHPROCESS_START_FAILED, true,
         "LaunchProcess() Error. \n\t The program ${program} could not be started: ${reason}. "
         "(LAUNCHPROCESS_START_FAILED)"},
    };
    return kTexts;
}
