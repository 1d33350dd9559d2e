#pragma once
// Where the command sources' trace lines for a developer go ("VornAutoStarter:
// Auto-arming ...", "PROBE_Demon state:..."): standard error unless the
// application or a test hands in its own function. Any thread.

#include <string>

using CommandDebugOutputFunction = void (*)(const std::string& line);

// nullptr restores standard error. Returns the previous function.
CommandDebugOutputFunction SetCommandDebugOutput(CommandDebugOutputFunction output);
void CommandDebugLine(const std::string& line);
