#pragma once
// Where the worker's debug lines go ("Command execute: START", state changes,
// refreshes): standard error unless the application or a test hands in its
// own function. Any thread; a line already begun finishes with the function
// it started with.

#include <string>

using WorkerDebugOutputFunction = void (*)(const std::string& line);

// nullptr restores standard error. Returns the previous function.
WorkerDebugOutputFunction SetWorkerDebugOutput(WorkerDebugOutputFunction output);
void WorkerDebugLine(const std::string& line);
