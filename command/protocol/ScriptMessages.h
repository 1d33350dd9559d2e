#pragma once
// Where the output protocol's script objects put the texts that the main
// window shows: the parser, the variables, the events and the commands never
// show a window; they hand each failure text to the pending error messages of
// the calling thread's script. The protocol thread installs its sink for its
// whole run; a test installs a recording one:
//
//   std::vector<std::string> shown;
//   ScopedScriptMessageSink sink([&](const std::string& text) { shown.push_back(text); });
//   ... parse, prepare, run ...
//
// A sink belongs to the thread that installed it; another thread never sees
// it. Without a sink the texts go to the standard error stream.

#include <functional>
#include <string>

using ScriptMessageSink = std::function<void(const std::string& text)>;

// Hands the text to the calling thread's sink.
void PushScriptMessage(const std::string& text);

// Installs a sink for the calling thread while it lives; the one it replaced
// comes back afterwards.
class ScopedScriptMessageSink {
public:
    explicit ScopedScriptMessageSink(ScriptMessageSink sink);
    ~ScopedScriptMessageSink();
    ScopedScriptMessageSink(const ScopedScriptMessageSink&) = delete;
    ScopedScriptMessageSink& operator=(const ScopedScriptMessageSink&) = delete;

private:
    ScriptMessageSink m_previous;
};
