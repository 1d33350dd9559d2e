/*
 * Keeps one message sink per thread and passes each text to it, or to the standard error stream
 * while the sink is empty.
 */
#include "command/protocol/ScriptMessages.h"

#include <cstdio>
#include <utility>

namespace {

ScriptMessageSink& ThreadScriptMessageSink()
{
    thread_local ScriptMessageSink sink;
    return sink;
}

}  // namespace

void PushScriptMessage(const std::string& text)
{
    const ScriptMessageSink& sink = ThreadScriptMessageSink();
    if (sink) {
        sink(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.c_str());
}

ScopedScriptMessageSink::ScopedScriptMessageSink(ScriptMessageSink sink)
    : m_previous(std::exchange(ThreadScriptMessageSink(), std::move(sink)))
{
}

// Nested scopes must end in reverse order, on the thread that made them.
ScopedScriptMessageSink::~ScopedScriptMessageSink()
{
    ThreadScriptMessageSink() = std::move(m_previous);
}
