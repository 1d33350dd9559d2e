#pragma once
// Whether a failure that repeats without the user is told to the user: the
// first of a run of the protocol is, and a later one only after the failure
// has stayed away for kQuietSpell. A host that catches up and falls behind
// again, or leaves and comes back, a few seconds later is the same failure
// going on, not a new one; the user who wants to hear of it again restarts
// the protocol, which starts with fresh gates. Each kind of failure has a
// gate of its own; the caller does what the failure asks (refuses, drops
// the host) whether it is told or not. One thread uses a gate.
//
//   RepeatedFailureGate refusals;                     // per kind, per run
//   if (refusals.Note(clock.Now())) Tell(text);      // on every failure

#include <chrono>
#include <optional>

#include "core/Clock.h"

class RepeatedFailureGate {
public:
    // Minutes, far longer than a host's pauses, reconnections and the
    // system's buffers last.
    static constexpr std::chrono::minutes kQuietSpell{5};

    // Notes a failure at now; true when it is to be told: the first one, or
    // one that comes kQuietSpell or more after the failure noted last.
    [[nodiscard]] bool Note(Clock::TimePoint now);

private:
    std::optional<Clock::TimePoint> m_last;   // the failure noted last
};
