#pragma once
// What the protocol engine hands the parser and, through it, every event and
// command of a script: the variable table, the trigger frame, the shared
// state, the folders the log file may lie in, and the clock and stop request
// that a wait obeys. The engine owns the runtime and everything it points to,
// and it outlives the script objects that borrow it.

#include <cstdint>
#include <functional>
#include <string>

#include "app_data/VornThreadInterface.h"
#include "command/protocol/CVarClass.h"
#include "command/protocol/ProtocolSharedState.h"
#include "command/protocol/RepeatedFailureGate.h"
#include "core/Clock.h"

// Absolute folders, without a trailing "/".
struct ScriptFolders {
    std::string data;
    std::string script;
};

// The program's data/ and script/ folders beside its bin/ folder.
ScriptFolders GetProgramScriptFolders();

// True when path (absolute, or relative to the program's folder; "\" or
// "/") lies inside one of the folders once "." and ".." are folded. The
// file itself need not exist.
bool IsInsideScriptFolders(const std::string& path, const ScriptFolders& folders);

struct ScriptRuntime {
    ProtocolSharedState* shared = &GetProtocolSharedState();
    ScriptVariableTable* variables = nullptr;  // the engine's table
    CProbeFrame* triggerFrame = nullptr;       // the engine's trigger frame
    ScriptFolders folders = GetProgramScriptFolders();
    Clock clock;                               // wait sleeps on it
    std::function<bool()> stopRequested;       // a wait ends early once true
    // Called after a command took frames from the probe-frame buffer or
    // emptied it, so that #BufferSize and #BufferFilled show it at once.
    std::function<void()> bufferChanged;
    // A host that went away fails every later send, and a script sends on
    // every cycle: the failed sends are told as RepeatedFailureGate says,
    // once per run of the protocol (a new run starts with a fresh runtime,
    // the user's OK renews the gate) unless they stayed away for minutes.
    RepeatedFailureGate sendFailures;
    // A log file refused because it lies outside the folders: told once per
    // run of the protocol (or the user's OK), whatever the script logs in
    // between and whichever path it names.
    RepeatedFailureGate logRefusals{RepeatedFailureGate::kOncePerRun};
};
