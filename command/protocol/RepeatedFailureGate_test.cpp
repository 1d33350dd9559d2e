#include "command/protocol/RepeatedFailureGate.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/testsupport/ManualClock.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

const std::string kText = "Script error: failed to write to the serial port.";

// A gate whose log lines collect.
struct LoggedGate {
    LoggedGate() { gate.SetLog("failed sends", [this](const std::string& line) { lines.push_back(line); }); }
    std::string Line(uint64_t count, const char* how) const
    {
        return "Output protocol, failed sends: " + std::to_string(count) + " since the last line, " + how +
               (count != 0 ? "; the last: " + kText : std::string()) + "\n";
    }

    ManualClock clock;
    RepeatedFailureGate gate;
    std::vector<std::string> lines;
};

TEST(RepeatedFailureGate, TellsTheFirstFailureOnly)
{
    ManualClock clock;
    RepeatedFailureGate gate;
    EXPECT_TRUE(gate.Note(clock.Now()));
    for (int i = 0; i < 100; ++i) {
        clock.Advance(seconds(6));
        EXPECT_FALSE(gate.Note(clock.Now())) << i;
    }
}

TEST(RepeatedFailureGate, TellsAgainAfterAQuietSpell)
{
    ManualClock clock;
    RepeatedFailureGate gate;
    EXPECT_TRUE(gate.Note(clock.Now()));
    clock.Advance(RepeatedFailureGate::kQuietSpell - seconds(1));
    EXPECT_FALSE(gate.Note(clock.Now()));
    // The silent failure started the spell anew.
    clock.Advance(RepeatedFailureGate::kQuietSpell - seconds(1));
    EXPECT_FALSE(gate.Note(clock.Now()));
    clock.Advance(RepeatedFailureGate::kQuietSpell);
    EXPECT_TRUE(gate.Note(clock.Now()));
    EXPECT_FALSE(gate.Note(clock.Now()));
}

TEST(RepeatedFailureGate, TellsTheNextFailureAgainOnceRenewed)
{
    LoggedGate g;
    EXPECT_TRUE(g.gate.Note(g.clock.Now(), kText));
    g.clock.Advance(minutes(1));
    g.gate.Renew();
    EXPECT_TRUE(g.gate.Note(g.clock.Now(), kText));
    g.clock.Advance(minutes(1));
    EXPECT_FALSE(g.gate.Note(g.clock.Now(), kText));
    // Renewed or not, the log counts every failure.
    EXPECT_EQ(g.lines, std::vector<std::string>(3, g.Line(1, "still failing")));
}

TEST(RepeatedFailureGate, OncePerRunTellsOnlyTheFirstFailure)
{
    ManualClock clock;
    RepeatedFailureGate gate(RepeatedFailureGate::kOncePerRun);
    EXPECT_TRUE(gate.Note(clock.Now()));
    clock.Advance(std::chrono::hours(24 * 365));
    EXPECT_FALSE(gate.Note(clock.Now()));
    gate.Renew();
    EXPECT_TRUE(gate.Note(clock.Now()));
}

// A failure on every tick of 10 ms for ten minutes, as the engine notes it
// and looks for due lines once a cycle: the first line at once, one a minute
// after it, each with the failures since the one before; one line when a
// send goes out.
TEST(RepeatedFailureGate, LogsAFailureOnEveryTickOnceAMinute)
{
    LoggedGate g;
    const auto tenMinutes = g.clock.Now() + minutes(10);
    uint64_t failures = 0;
    for (; g.clock.Now() <= tenMinutes + milliseconds(500); g.clock.Advance(milliseconds(10))) {
        EXPECT_EQ(g.gate.Note(g.clock.Now(), kText), failures == 0);
        ++failures;
        g.gate.WriteDueLine(g.clock.Now());
    }
    ASSERT_EQ(failures, 60051u);
    g.gate.NoteSuccess(g.clock.Now());
    // At 0 s, 60 s ... 600 s, and at once the 50 failures after the last of them.
    std::vector<std::string> expected{g.Line(1, "still failing")};
    for (int minute = 1; minute <= 10; ++minute) expected.push_back(g.Line(6000, "still failing"));
    expected.push_back(g.Line(50, "stopped"));
    EXPECT_EQ(g.lines, expected);
    // Nothing is left to write: a second send that goes out adds nothing.
    g.gate.NoteSuccess(g.clock.Now());
    g.clock.Advance(minutes(5));
    g.gate.WriteDueLine(g.clock.Now());
    g.gate.WriteRest();
    EXPECT_EQ(g.lines, expected);
}

// A failure that comes and goes on every tick for ten minutes: the line that
// told it going on is followed by one that it stopped, and the rest is
// counted into a line a minute.
TEST(RepeatedFailureGate, LogsAFailureThatComesAndGoesAtMostTwiceAMinute)
{
    LoggedGate g;
    uint64_t failures = 0;
    for (int tick = 0; tick < 60000; ++tick, g.clock.Advance(milliseconds(10))) {
        g.gate.WriteDueLine(g.clock.Now());
        if (tick % 2 == 0) {
            EXPECT_EQ(g.gate.Note(g.clock.Now(), kText), failures == 0);
            ++failures;
        } else {
            g.gate.NoteSuccess(g.clock.Now());
        }
    }
    g.gate.WriteRest();
    EXPECT_LE(g.lines.size(), 2u * 10 + 1);
    uint64_t counted = 0;
    for (const std::string& line : g.lines) {
        const size_t at = line.find(": ") + 2;
        counted += std::stoull(line.substr(at, line.find(' ', at) - at));
    }
    EXPECT_EQ(counted, failures);
    ASSERT_GE(g.lines.size(), 2u);
    EXPECT_EQ(g.lines[0], g.Line(1, "still failing"));
    EXPECT_EQ(g.lines[1], g.Line(0, "stopped"));
}

TEST(RepeatedFailureGate, WritesWhatWasCountedWhenTheRunEnds)
{
    LoggedGate g;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.gate.Note(g.clock.Now(), kText), i == 0);
    g.gate.WriteRest();
    g.gate.WriteRest();
    EXPECT_EQ(g.lines, (std::vector<std::string>{g.Line(1, "still failing"), g.Line(2, "still failing")}));
}

}  // namespace
