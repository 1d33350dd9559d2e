/*
 * Debug lines pass through one atomic function pointer that is never null, so any thread can write
 * a line while another swaps the destination.
 */
#include "worker/WorkerDebugOutput.h"

#include <atomic>
#include <cstdio>

namespace {

void WorkerLineToStderr(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
}

std::atomic<WorkerDebugOutputFunction> g_workerDebugOutput{&WorkerLineToStderr};

}  // namespace

WorkerDebugOutputFunction SetWorkerDebugOutput(WorkerDebugOutputFunction output)
{
    return g_workerDebugOutput.exchange(output != nullptr ? output : &WorkerLineToStderr);
}

void WorkerDebugLine(const std::string& line)
{
    g_workerDebugOutput.load()(line);
}
