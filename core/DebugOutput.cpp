/*
 * Sends each trace line through one atomic function pointer that is never null, so a call needs
 * neither a lock nor a null check.
 */
#include "core/DebugOutput.h"

#include <atomic>
#include <cstdio>

namespace {

void DebugLineToStderr(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
}

std::atomic<DebugOutputFunction> g_debugOutput{&DebugLineToStderr};

}  // namespace

DebugOutputFunction SetDebugOutput(DebugOutputFunction output)
{
    return g_debugOutput.exchange(output != nullptr ? output : &DebugLineToStderr);
}

void DebugLine(const std::string& line)
{
    g_debugOutput.load()(line);
}
