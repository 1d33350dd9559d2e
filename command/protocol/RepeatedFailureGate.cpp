#include "command/protocol/RepeatedFailureGate.h"

#include <utility>

void RepeatedFailureGate::SetLog(std::string what, LogLine log)
{
    m_what = std::move(what);
    m_log = std::move(log);
}

bool RepeatedFailureGate::Note(Clock::TimePoint now, const std::string& text)
{
    // Every failure, told or not, restarts the quiet spell.
    const bool tell = !m_last || now - *m_last >= m_quietSpell;
    m_last = now;
    ++m_counted;
    m_lastText = text;
    m_failing = true;
    WriteDueLine(now);
    return tell;
}

void RepeatedFailureGate::NoteSuccess(Clock::TimePoint now)
{
    if (!m_failing) return;
    m_failing = false;
    // The reader of the log learns at once that what the last line told
    // going on has stopped; a failure that went unwritten since waits for
    // the next line, which says that it stopped.
    if (m_lineToldFailing) WriteLine(now);
}

void RepeatedFailureGate::WriteDueLine(Clock::TimePoint now)
{
    if (m_counted == 0) return;
    if (!m_lastLine || now - *m_lastLine >= kLogLineSpacing) WriteLine(now);
}

void RepeatedFailureGate::WriteRest()
{
    if (m_counted != 0) WriteLine(m_lastLine);
}

void RepeatedFailureGate::WriteLine(std::optional<Clock::TimePoint> at)
{
    if (m_log) {
        std::string line = "Output protocol, " + m_what + ": " + std::to_string(m_counted) +
                           " since the last line, " + (m_failing ? "still failing" : "stopped");
        if (m_counted != 0) line += "; the last: " + m_lastText;
        m_log(line + "\n");
    }
    m_counted = 0;
    m_lastLine = at;
    m_lineToldFailing = m_failing;
}
