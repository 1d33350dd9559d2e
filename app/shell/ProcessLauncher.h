#pragma once
// Starting and watching a companion program on a process record that the
// caller owns (a ChildProcess). The program starts directly, with its
// argument text split into an argument vector as a command line would be
// (blanks separate, double quotes keep blanks inside one argument), never
// through a shell. The caller's thread; one thread per record.
//
// A window system's show command has no meaning here:
// a companion opens its own windows. There is no look-up of a process's main
// window either; the companions announce themselves through their channel.
//
//   ChildProcess ostrel;
//   if (!LaunchProcess(path.c_str(), arguments.c_str(), 1, &ostrel, nullptr)) ShowError(...);
//   ...
//   if (!WaitForProcessEnd(&ostrel, 5000)) TerminateLaunchedProcess(&ostrel);

#include <cstdint>

#include "platform/ChildProcess.h"

// Starts program with the arguments (null: none) in workingFolder (null or
// empty: the caller's). False when it could not start; the system's reason
// is the root of the thread's error tree.
[[nodiscard]] bool LaunchProcess(const char* program, const char* arguments, uint16_t showCommand,
                                 ChildProcess* out, const char* workingFolder);
// True while the started program has not ended.
bool IsProcessRunning(ChildProcess* process);
// True when the program ended within the time (or before it).
bool WaitForProcessEnd(ChildProcess* process, uint32_t timeoutMs);
// Kills a started program, waits for its end and lets the record go.
void TerminateLaunchedProcess(ChildProcess* process);

// The program could not be started.
inline constexpr int LAUNCHPROCESS_START_FAILED = 159012;
