#pragma once
// Test stand-ins for what the protocol thread provides to its script: the
// pending error messages (recorded in order while the recorder lives), a
// host port that records what the commands write and hands out what a test
// queued for reading, and a harness that holds a whole script runtime with
// the protocol engine's predefined variables bound to a private thread
// interface, a manual clock and its own shared state.

#include <memory>
#include <string>
#include <vector>

#include "app_data/VornThreadInterface.h"
#include "command/protocol/AYaccClass.h"
#include "command/protocol/ProtocolSharedState.h"
#include "command/protocol/ScriptMessages.h"
#include "command/protocol/ScriptRuntime.h"
#include "core/testsupport/ManualClock.h"
#include "core/testsupport/TempFolder.h"

// A probe frame whose origin is (x, 0, 0).
inline CProbeFrame ProbeFrameAt(double x)
{
    CProbeFrame frame;
    frame.Origin = CVector(x, 0, 0);
    return frame;
}

class ScriptMessageRecorder {
public:
    ScriptMessageRecorder()
        : m_sink([this](const std::string& text) { m_messages.push_back(text); })
    {
    }
    const std::vector<std::string>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

private:
    std::vector<std::string> m_messages;
    ScopedScriptMessageSink m_sink;  // after the list it fills
};

class RecordingHostPort : public ScriptHostPort {
public:
    bool Write(const std::string& bytes) override
    {
        if (!m_writable) return false;
        m_written.push_back(bytes);
        return true;
    }
    bool ReadAvailable(std::string& received, size_t maxBytes) override
    {
        if (!m_readable) return false;
        const size_t count = std::min(maxBytes, m_incoming.size());
        received += m_incoming.substr(0, count);
        m_incoming.erase(0, count);
        return true;
    }
    bool IsConnected() const override { return m_connected; }

    std::vector<std::string> m_written;
    std::string m_incoming;
    bool m_writable = true;
    bool m_readable = true;
    bool m_connected = true;
};

// A script runtime as the protocol engine sets it up. The predefined
// variables are bound to `engine` (the buffer counters excepted, which the
// tests read from the buffer itself); data/ and script/ lie in a temporary
// folder.
class ScriptHarness {
public:
    ScriptHarness();
    ~ScriptHarness();

    // Parses the script into events; the parser's result.
    int Parse(const std::string& script);
    // What the engine does after parsing, and in each cycle.
    void Initialise();
    void RunCycle();

    CVarClass* Variable(const std::string& name) const { return variables.Find(name); }

    ScriptMessageRecorder messages;
    ProtocolSharedState shared;
    ScriptVariableTable variables;
    CProbeFrame triggerFrame;
    VornThreadInterface engine;
    TempFolder folder;
    std::string logFile;
    ManualClock clock;
    ScriptRuntime runtime;
    ScriptEventList events;
    RecordingHostPort serial;
    RecordingHostPort tcp;
    std::vector<std::string> debugLines;
    int parseResult = -1;
};
