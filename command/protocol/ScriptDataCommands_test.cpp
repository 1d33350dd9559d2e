/*
 * Runs short scripts through ScriptHarness and checks what their commands leave behind. The usual
 * path is to parse a script, expecting 0, let Initialise run its 'initialise' event or RunCycle
 * its 'idle' event, and then read back variables, echoed lines, collected messages or the time
 * passed on the harness's clock. The wait and if commands are tested from case tables, so a
 * further case is one more row.
 */
#include "command/protocol/ScriptDataCommands.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/protocol/testsupport/ScriptRecorders.h"

namespace {

// Assigning the String s to the Number x leaves x at 1. Between Numbers the copy works, so y goes
// from 2 to 1. The mismatch must also stay silent, hence the empty message list.
TEST(SetCommand, LeavesATargetOfAnotherType)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("initialise x = 1; s = \"a\"; x = s; set(y, 2); set(y, x); end"), 0);
    harness.Initialise();
    EXPECT_EQ(harness.Variable("x")->GetNumber(), 1.0);
    EXPECT_EQ(harness.Variable("y")->GetNumber(), 1.0);
    EXPECT_TRUE(harness.messages.Messages().empty());
}

struct WaitCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters,
    // digits or underscores.
    const char* name;
    std::string script;
    int stopAfterChecks;  // the stop request comes true after this many looks; -1 never
    int64_t waitedMs;
};

class WaitCommandTest : public testing::TestWithParam<WaitCase> {};

TEST_P(WaitCommandTest, PausesForItsDuration)
{
    ScriptHarness harness;
    int checks = 0;
    // With stop 3, the looks that find checks at 0, 1 and 2 get false and the fourth gets true. A
    // stop of -1 fails the first condition, so the counter never moves.
    harness.runtime.stopRequested = [&checks, stop = GetParam().stopAfterChecks] {
        return stop >= 0 && checks++ >= stop;
    };
    ASSERT_EQ(harness.Parse(GetParam().script), 0);
    const auto start = harness.clock.Now();
    harness.Initialise();
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(harness.clock.Now() - start).count(),
              GetParam().waitedMs);
}

// The stop rows pin a slice of 10 ms with one look before each: 3 false looks let 30 ms pass, and
// 2500 let 25000 ms pass.
INSTANTIATE_TEST_SUITE_P(Durations, WaitCommandTest,
                         testing::Values(WaitCase{"TruncatedTowardZero", "initialise wait(2.9); end", -1, 2},
                                         WaitCase{"Negative", "initialise wait(-5); end", -1, 0},
                                         WaitCase{"LongerThanTenSeconds", "initialise wait(20000); end", -1, 20000},
                                         WaitCase{"EndsOnStopRequest", "initialise wait(5000); end", 3, 30},
                                         WaitCase{"LongWaitEndsOnStopRequest", "initialise wait(1e9); end", 2500,
                                                  25000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WaitCommand, OnAStringReportsAndWaitsNothing)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("initialise s = \"x\"; wait(s); end"), 0);
    // Index 1 because the assignment to s is command 0. Initialise is not called here: both the 0
    // ms and the message must come from parsing alone.
    const auto* wait = dynamic_cast<const CWaitCommandClass*>(harness.events[0]->GetCommands()[1].get());
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->GetDurationMs(), 0);
    EXPECT_EQ(harness.messages.Messages(),
              std::vector<std::string>{"command 'wait' in event 'Init' \n\rA 'wait' command can only accept numbers."});
}

TEST(BufferCommands, TakeAndEmptyTheProbeFrameBuffer)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("idle getbuffer; end"), 0);
    harness.Initialise();
    // A marker value: the origin stays at 7 until a getbuffer really takes a frame.
    harness.triggerFrame = ProbeFrameAt(7);
    harness.RunCycle();  // empty: the trigger frame stays
    EXPECT_EQ(harness.Variable("#TriggerOrigin")->GetVector(), CVector(7, 0, 0));
    harness.engine.PushProbeFrame(ProbeFrameAt(1), true);
    harness.engine.PushProbeFrame(ProbeFrameAt(2), true);
    VornThreadInterface::SetDialogReservation(1);
    harness.RunCycle();  // the dialog holds the buffer
    EXPECT_EQ(harness.Variable("#TriggerOrigin")->GetVector(), CVector(7, 0, 0));
    // With the reservation gone the oldest frame, 1, is taken and frame 2 stays behind, which
    // gives the size of 1.
    VornThreadInterface::SetDialogReservation(0);
    harness.RunCycle();
    EXPECT_EQ(harness.Variable("#TriggerOrigin")->GetVector(), CVector(1, 0, 0));
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 1.0);

    ScriptHarness clearing;
    ASSERT_EQ(clearing.Parse("idle clearbuffer; end"), 0);
    clearing.engine.PushProbeFrame(ProbeFrameAt(3), true);
    VornThreadInterface::SetDialogReservation(1);
    clearing.RunCycle();
    EXPECT_EQ(VornThreadInterface::GetBufferSize(), 0.0);
    EXPECT_EQ(VornThreadInterface::GetBufferFilled(), 0);
    // The reservation is set through the class, not the harness, so it is put back for the tests
    // that follow.
    VornThreadInterface::SetDialogReservation(0);
}

// Covers one sum for each type: joined text, vectors added by component, false OR true as 1, and 1
// + 2.5 - 0.5 = 3, which doubles hold exactly.
TEST(AddCommand, CombinesByType)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("initialise s = add(\"ab\", \"cd\"); v = add([1, 2, 3], [10, 20, 30]); "
                            "b = add(false, true); n = add(1, 2.5, -0.5); m = add(1, \"x\"); end"),
              0);
    harness.Initialise();
    EXPECT_EQ(harness.Variable("s")->GetString(), "abcd");
    EXPECT_EQ(harness.Variable("v")->GetVector(), CVector(11, 22, 33));
    EXPECT_EQ(harness.Variable("b")->GetBoolean(), 1);
    EXPECT_EQ(harness.Variable("n")->GetNumber(), 3.0);
    // Mixed operands: the target keeps its type and gets its type's sum.
    EXPECT_EQ(harness.Variable("m")->GetType(), kVarNumber);
    EXPECT_EQ(harness.Variable("m")->GetNumber(), 1.0);
    EXPECT_TRUE(harness.messages.Messages().empty());
}

// Each cycle turns a length n into 2n + 8: 1, 10, 28, 64 and so on, which 40 cycles would take to
// trillions of characters. The exact final size shows that the join is cut at the limit, not
// refused.
TEST(AddCommand, StopsATextFromGrowingWithoutEnd)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("initialise s = \"x\"; end idle s = add(s, \"abcdefgh\", s); end"), 0);
    harness.Initialise();
    for (int cycle = 0; cycle < 40; ++cycle) harness.RunCycle();
    EXPECT_EQ(harness.Variable("s")->GetString().size(), kMaxScriptOutputChars);
}

struct IfCase {
    const char* name;
    std::string setup;      // commands before the if
    std::string condition;  // the if's arguments
    std::string ran;        // which branch echoed
    std::vector<std::string> messages;
};

class IfCommandTest : public testing::TestWithParam<IfCase> {};

TEST_P(IfCommandTest, ChoosesTheBranch)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("initialise " + GetParam().setup + " if (" + GetParam().condition +
                            ") then echo(\"then\"); else echo(\"else\"); end; end"),
              0);
    harness.Initialise();
    EXPECT_EQ(harness.debugLines, std::vector<std::string>{GetParam().ran});
    EXPECT_EQ(harness.messages.Messages(), GetParam().messages);
}

// The command's description comes first, then the reason. Each case that uses it expects it
// exactly once.
const std::string kIfOnString =
    "command 'if then else' in event 'Init' \n\rThe variable 't' after the 'if' must be of type BOOL or NUMBER.";

// One failing variable decides: "true, false" runs the else part. A String has no say, so t alone
// leaves nothing to fail and the condition holds, while beside n = 2 the Number decides.
INSTANTIATE_TEST_SUITE_P(
    Conditions, IfCommandTest,
    testing::Values(IfCase{"NumberZeroHolds", "n = 0;", "n", "then", {}},
                    IfCase{"NumberOneFails", "n = 1;", "n", "else", {}},
                    IfCase{"BooleanOneHolds", "", "true", "then", {}},
                    IfCase{"BooleanZeroFails", "", "true, false", "else", {}},
                    IfCase{"StringIsReportedAndIgnored", "t = \"x\";", "t", "then", {kIfOnString}},
                    IfCase{"StringBesideANumber", "t = \"x\"; n = 2;", "t, n", "else", {kIfOnString}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IfCommand, WithoutElseDoesNothingWhenFalse)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("initialise if (false) then echo(\"then\"); end; end"), 0);
    harness.Initialise();
    EXPECT_TRUE(harness.debugLines.empty());
}

}  // namespace
