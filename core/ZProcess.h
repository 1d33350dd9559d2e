#pragma once
// Process and thread utilities: the kernel's id of a thread, and two thin
// starters of other programs (the companion programs of the system are
// started through the application's own launcher instead).
//
// Programs are started from an argument vector, never through a shell, so no
// text given to these functions is interpreted as a command.

#include <cstdint>
#include <string>

// The kernel's id of the calling thread (what ps and the trace logger show).
uint32_t GetKernelThreadId();

// Splits the text at runs of blanks (leading blanks skipped); the first token
// names the program (a path, not searched for), and all tokens, the program
// included, are its argument list. Replaces the running process by that
// program; returns -1 only when it could not be started.
int ExecuteCommandLine(const std::string& commandLine);

// Spawn modes, in their established numbering.
constexpr int kSpawnWait = 0;     // wait for the program; its exit code
constexpr int kSpawnNoWait = 1;   // start it and go on; its process id

// Starts the program (a path) with the one-element argument list
// { argument }. With kSpawnWait: the program's exit code (128 + the signal
// when a signal ended it). With kSpawnNoWait: its process id; the program is
// reaped in the background when it ends. -1 when it could not be started or
// for any other mode.
int SpawnProgram(const std::string& programPath, const std::string& argument, int spawnMode);
