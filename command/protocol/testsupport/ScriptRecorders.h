#pragma once
// Test stand-ins for what the protocol thread provides to its script: the
// pending error messages (recorded in order while the recorder lives).

#include <string>
#include <vector>

#include "command/protocol/ScriptMessages.h"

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
