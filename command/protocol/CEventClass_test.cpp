/*
 * Runs small scripts through whole cycles and checks in which of them each kind of event fires.
 * What fired is read from the echoed debug lines, and the tests steer the conditions from outside:
 * button values, probe frames, serial input and a clock moved by hand. The table-driven tests for
 * timers and received messages fix the exact cycle, because a receive event needs several cycles
 * for one message.
 */
#include "command/protocol/CEventClass.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/protocol/RepeatedFailureGate.h"
#include "command/protocol/testsupport/ScriptRecorders.h"

namespace {

// The order in the list decides. In the first script idle is tested before the trigger and
// time(0), so it fires in both cycles, although time(0) fired in the one before: the count starts
// anew each cycle. In the second script the trigger comes first and silences idle until no frame
// is left.
TEST(IdleEvent, FiresWhenNoEarlierEventFired)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("idle echo(\"first\"); end trigger echo(\"trigger\"); end time(0) end"), 0);
    ScriptHarness later;
    ASSERT_EQ(later.Parse("trigger echo(\"trigger\"); end idle echo(\"idle\"); end"), 0);
    harness.Initialise();
    later.Initialise();
    // Frames are popped through VornThreadInterface itself, not through a harness, so this harness
    // uses up its frame before the other one gets its own.
    later.engine.PushProbeFrame(ProbeFrameAt(1), true);
    later.RunCycle();
    later.RunCycle();
    EXPECT_EQ(later.debugLines, (std::vector<std::string>{"trigger", "idle"}));
    harness.engine.PushProbeFrame(ProbeFrameAt(1), true);
    harness.RunCycle();
    harness.RunCycle();
    EXPECT_EQ(harness.debugLines, (std::vector<std::string>{"first", "trigger", "first"}));
}

TEST(BitSetEvent, FiresOnceOnRelease)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("button(2) echo(#Button); end"), 0);
    harness.Initialise();
    // Button 2 is the bit of value 2. It is released at the fifth value (2 to 0) and at the eighth
    // (3 to 1), where another button is still down. The echo shows the value in the cycle of the
    // release; holding the button or pressing others gives nothing.
    const double buttons[] = {0, 2, 2, 2, 0, 0, 3, 1, 4};
    std::vector<std::string> fired;
    for (const double bits : buttons) {
        harness.engine.Button = bits;
        harness.RunCycle();
    }
    EXPECT_EQ(harness.debugLines, (std::vector<std::string>{"0.000000", "1.000000"}));
}

TEST(BitSetEvent, NeverFiresForANumberOutsideTheButtons)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("button(0) echo(\"x\"); end button(33) echo(\"y\"); end"), 0);
    harness.Initialise();
    // The first value presses all 32 buttons and the second releases them, so any event that
    // watched a real button would fire.
    for (const double bits : {4294967295.0, 0.0}) {
        harness.engine.Button = bits;
        harness.RunCycle();
    }
    EXPECT_TRUE(harness.debugLines.empty());
}

struct TimerCase {
    const char* name;
    std::string interval;
    int stepMs;
    // Indexes of the cycles in which the event fires, counted from 0; cycle n runs n + 1 steps
    // after initialisation.
    std::vector<int> firingCycles;
};

class TimerEventTest : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerEventTest, FiresWhenTheIntervalPassed)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("time(" + GetParam().interval + ") echo(\"t\"); end"), 0);
    harness.Initialise();
    std::vector<int> cycles;
    for (int cycle = 0; cycle < 8; ++cycle) {
        // The clock moves before the cycle, so the first test already sees one step of elapsed
        // time.
        harness.clock.Advance(std::chrono::milliseconds(GetParam().stepMs));
        const size_t before = harness.debugLines.size();
        harness.RunCycle();
        if (harness.debugLines.size() > before) cycles.push_back(cycle);
    }
    EXPECT_EQ(cycles, GetParam().firingCycles);
}

// OneSecond passes 1000 ms at the third step (1200 ms), starts again there and fires next at 2400
// ms; the following time, 3600 ms, lies behind the last cycle. Truncated shows that 999.9 counts
// as 999: three steps of 333 ms reach that exactly, while 1000 would need a fourth. Zero fires
// each time even though the clock stands still.
INSTANTIATE_TEST_SUITE_P(Intervals, TimerEventTest,
                         testing::Values(TimerCase{"Zero", "0", 0, {0, 1, 2, 3, 4, 5, 6, 7}},
                                         TimerCase{"OneSecond", "1000", 400, {2, 5}},
                                         TimerCase{"Negative", "-5", 400, {}},
                                         TimerCase{"Truncated", "999.9", 333, {2, 5}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriggerEvent, TakesOneFrameACycleUnlessTheDialogHoldsTheBuffer)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("trigger echo(#TriggerOrigin); end"), 0);
    harness.Initialise();
    harness.engine.PushProbeFrame(ProbeFrameAt(1), true);
    harness.engine.PushProbeFrame(ProbeFrameAt(2), true);
    // The cycle under the reservation must leave both frames in the buffer. The next two cycles
    // take one each, oldest first, and the last finds none.
    VornThreadInterface::SetDialogReservation(1);
    harness.RunCycle();
    // The reservation belongs to no harness, so it has to be given back for the tests that follow
    // as well.
    VornThreadInterface::SetDialogReservation(0);
    harness.RunCycle();
    harness.RunCycle();
    harness.RunCycle();
    EXPECT_EQ(harness.debugLines, (std::vector<std::string>{"[1.000000, 0.000000, 0.000000]",
                                                            "[2.000000, 0.000000, 0.000000]"}));
}

TEST(ErrorEvent, NeverRunsItsCommands)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("error echo(\"e\"); end"), 0);
    harness.Initialise();
    harness.RunCycle();
    // The event fires for error code 0, so the empty list also shows that the parser gives it
    // another code.
    EXPECT_TRUE(harness.debugLines.empty());
}

TEST(InitEvent, RunsItsCommandsOnceAtInitialisation)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("initialise echo(\"i\"); end"), 0);
    harness.Initialise();
    harness.RunCycle();
    harness.RunCycle();
    // The one line comes from Initialise; the two cycles add nothing, as the event's Execute is
    // empty.
    EXPECT_EQ(harness.debugLines, std::vector<std::string>{"i"});
}

struct ReceiveCase {
    const char* name;
    std::string start;
    std::string end;
    std::string incoming;
    std::string events;
    int tests;                         // cycles run
    std::vector<std::string> fired;    // what the events echoed
    std::string left;                  // received and not consumed
};

class ReceiveEventTest : public testing::TestWithParam<ReceiveCase> {};

TEST_P(ReceiveEventTest, MatchesReceivedMessages)
{
    ScriptHarness harness;
    // The markers belong to the shared state, not to the single event; an empty one means that
    // messages have no such marker.
    harness.shared.StartString = GetParam().start;
    harness.shared.EndString = GetParam().end;
    harness.serial.m_incoming = GetParam().incoming;
    ASSERT_EQ(harness.Parse(GetParam().events), 0);
    harness.Initialise();
    for (int i = 0; i < GetParam().tests; ++i) harness.RunCycle();
    EXPECT_EQ(harness.debugLines, GetParam().fired);
    // Checks what stays in the buffer, which shows where the message was cut even when no event
    // fired.
    EXPECT_EQ(harness.shared.receive.received, GetParam().left);
    EXPECT_TRUE(harness.messages.Messages().empty());
}

// In LongestPatternCuts two events make four moves in two cycles: reset, skip the start marker,
// cut "ABCD", and compare it in the second event, which matches. In OtherMessageIsDiscarded "XY"
// is cut and dropped after five cycles, "AB" matches in the ninth, and the remaining cycles find
// too little text to cut.
INSTANTIATE_TEST_SUITE_P(
    Markers, ReceiveEventTest,
    testing::Values(
        ReceiveCase{"StartAndEndMarkers", "$", "*", "xx$ABC*$DE", "receive(\"ABC\") echo(\"abc\"); end", 4, {"abc"},
                    "$DE"},
        ReceiveCase{"ThreeTestsAreNotEnough", "$", "*", "xx$ABC*$DE", "receive(\"ABC\") echo(\"abc\"); end", 3, {},
                    "$DE"},
        ReceiveCase{"LongestPatternCuts", "", "", "ABCDEF",
                    "receive(\"AB\") echo(\"ab\"); end receive(\"ABCD\") echo(\"abcd\"); end", 2, {"abcd"}, "EF"},
        ReceiveCase{"OtherMessageIsDiscarded", "", "", "XYAB",
                    "receive(\"AB\") echo(\"ab\"); end", 12, {"ab"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A serial line that fails (an adapter pulled) fails every cycle's read, and
// one that flaps fails again after a read that worked: told once, and again
// only after minutes without a failed read or when the protocol starts anew.
TEST(ReceiveEvent, TellsAFailedReadOnceUntilAQuietSpellOrARestart)
{
    ScriptHarness harness;
    harness.serial.m_readable = false;
    ASSERT_EQ(harness.Parse("receive(\"A\") end"), 0);
    harness.Initialise();
    std::vector<std::string> lines;
    // Must come after Parse: building a receive event replaces the gate, and a log set earlier
    // would be lost with it.
    harness.shared.receive.readFailures.SetLog("failed serial reads",
                                               [&](const std::string& line) { lines.push_back(line); });
    for (int i = 0; i < 5; ++i) harness.RunCycle();
    EXPECT_EQ(harness.messages.Messages(), std::vector<std::string>{"Error reading serial port"});
    // Vorn's log: the first failed read at once, and the first read that
    // worked after them with the four failures since.
    harness.serial.m_readable = true;
    harness.RunCycle();
    const std::string logged = "Output protocol, failed serial reads: ";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         logged + "1 since the last line, still failing; the last: Error reading serial port\n",
                         logged + "4 since the last line, stopped; the last: Error reading serial port\n"}));
    // A failed read every 6 seconds keeps the quiet spell from ever passing, so the reads that
    // work in between do not bring a second message.
    for (int flap = 0; flap < 10; ++flap) {
        harness.serial.m_readable = true;
        harness.clock.Advance(std::chrono::seconds(3));
        harness.RunCycle();
        harness.serial.m_readable = false;
        harness.clock.Advance(std::chrono::seconds(3));
        harness.RunCycle();
    }
    EXPECT_EQ(harness.messages.Messages(), std::vector<std::string>{"Error reading serial port"});
    harness.serial.m_readable = true;
    // No cycle runs while the line is readable here, so it is the time without a failed read that
    // lets the next failure be told, not a read that worked.
    harness.clock.Advance(RepeatedFailureGate::kQuietSpell);
    harness.serial.m_readable = false;
    harness.RunCycle();
    harness.RunCycle();
    EXPECT_EQ(harness.messages.Messages(),
              (std::vector<std::string>{"Error reading serial port", "Error reading serial port"}));
    // The protocol started anew parses its script again and tells it again.
    CReceiveEvent restarted(harness.shared, "A", harness.clock.Clock());
    // The line is still down. The new event has put a fresh gate in the shared state, so this
    // failure gives the third message without any time passing.
    static_cast<void>(restarted.Test());
    EXPECT_EQ(harness.messages.Messages().size(), 3u);
}

}  // namespace
