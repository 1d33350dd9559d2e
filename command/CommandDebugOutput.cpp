/*
 * Sends each trace line through one atomic function pointer, which is swapped without a lock.
 */
#include "command/CommandDebugOutput.h"

#include <atomic>
#include <cstdio>

namespace {

void CommandLineToStderr(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
}

std::atomic<CommandDebugOutputFunction> g_commandDebugOutput{&CommandLineToStderr};

}  // namespace

CommandDebugOutputFunction SetCommandDebugOutput(CommandDebugOutputFunction output)
{
    // Null never gets stored, so CommandDebugLine can call without a check.
    return g_commandDebugOutput.exchange(output != nullptr ? output : &CommandLineToStderr);
}

void CommandDebugLine(const std::string& line)
{
    // A call that loaded the old function may still run it after a swap.
    g_commandDebugOutput.load()(line);
}
