#pragma once
// Whether a failure that repeats without the user is told to the user: the
// first of a run of the protocol is, and a later one only after the failure
// has stayed away for the gate's quiet spell (kQuietSpell unless given). A
// host that catches up and falls behind again, or leaves and comes back, a
// few seconds later is the same failure going on, not a new one; the user
// who wants to hear of it again acts (the settings sheet's OK renews the
// gates of the running protocol, and a restart of the protocol starts with
// fresh ones). Each kind of failure has a gate of its own; the caller does
// what the failure asks (refuses, drops the host) whether it is told or not.
//
// Every failure the gate notes, told or not, also goes to Vorn's log (the
// sink given with SetLog), without flooding it: a line at once for the first
// failure, then at most one line a minute with the count since the last line
// and the last failure's text (written by the failure or by WriteDueLine,
// whichever comes first once the minute is over), and a line at once when
// the failure stops (NoteSuccess: the first send, read or connection that
// works after failures) while the last line told it going on. A failure
// that comes and goes within the minute is counted into the next line,
// which tells whether it goes on. One thread uses a gate.
//
//   RepeatedFailureGate refusals;                       // per kind, per run
//   refusals.SetLog("refused sends", debugLine);
//   if (refusals.Note(clock.Now(), text)) Tell(text);   // on every failure
//   refusals.NoteSuccess(clock.Now());                  // on every send that goes out
//   refusals.WriteDueLine(clock.Now());                 // once a cycle
//   refusals.WriteRest();                               // when the run ends

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Clock.h"

class RepeatedFailureGate {
public:
    using LogLine = std::function<void(const std::string& line)>;

    // Minutes, far longer than a host's pauses, reconnections and the
    // system's buffers last.
    static constexpr std::chrono::minutes kQuietSpell{5};
    // A quiet spell that never ends: only the first failure of a run is told.
    static constexpr Clock::Duration kOncePerRun = Clock::Duration::max();
    // The least time between two lines of the log that count failures.
    static constexpr std::chrono::minutes kLogLineSpacing{1};

    RepeatedFailureGate() = default;
    explicit RepeatedFailureGate(Clock::Duration quietSpell) : m_quietSpell(quietSpell) {}

    // what names the failures in the log's lines ("failed sends"); an empty
    // sink writes none.
    void SetLog(std::string what, LogLine log);

    // Notes a failure at now with the text the user would read; true when it
    // is to be told: the first one, or one that comes the quiet spell or
    // more after the failure noted last.
    [[nodiscard]] bool Note(Clock::TimePoint now, const std::string& text = {});
    // What the failure would have kept from working worked again.
    void NoteSuccess(Clock::TimePoint now);
    // Writes the failures counted since the last line once it is a minute old.
    void WriteDueLine(Clock::TimePoint now);
    // Writes the failures counted since the last line, however young it is
    // (the run ends).
    void WriteRest();
    // The next failure is told, however recent the last one; the log goes on.
    void Renew() { m_last.reset(); }

private:
    // Writes the line of what was counted; at: the time it counts as written.
    void WriteLine(std::optional<Clock::TimePoint> at);

    Clock::Duration m_quietSpell = kQuietSpell;
    std::optional<Clock::TimePoint> m_last;   // the failure noted last
    // The log.
    std::string m_what;
    LogLine m_log;
    uint64_t m_counted = 0;                      // failures since the last line
    std::string m_lastText;                      // of the failure noted last
    bool m_failing = false;                      // no success since the last failure
    bool m_lineToldFailing = false;              // the last line said the failure goes on
    std::optional<Clock::TimePoint> m_lastLine;  // when the last line was written
};
