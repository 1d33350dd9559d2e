#pragma once
// The program's trace lines for a developer (the debugger output of the
// Windows program: "Command execute: START", "Vorn worker state change: Idle", a
// source's state): standard error unless the application or a test hands in
// its own function. Any thread; a line already begun finishes with the
// function it started with.
//
//   const DebugOutputFunction previous = SetDebugOutput(&Keep);   // a test
//   DebugLine("Refreshed.\n");
//   SetDebugOutput(previous);

#include <string>

using DebugOutputFunction = void (*)(const std::string& line);

// nullptr restores standard error. Returns the previous function.
DebugOutputFunction SetDebugOutput(DebugOutputFunction output);
void DebugLine(const std::string& line);
