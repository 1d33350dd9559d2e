/*
 * Checks what the script commands send, echo and log write, and what they tell the user when they
 * cannot write. A test parses a short script in a ScriptHarness, calls Initialise, which prepares
 * the commands and runs those of an initialise event, and then runs cycles where the script has an
 * idle event. Sent text, debug lines and messages end up in the harness, where they are compared
 * in full. The failure tests switch the port, the host or the log path between runs and move the
 * harness clock by hand, so quiet spells pass without waiting.
 */
#include "command/protocol/CCommandClass.h"

#include <chrono>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/protocol/RepeatedFailureGate.h"
#include "command/protocol/testsupport/ScriptRecorders.h"

namespace {

// The start of a message from a send in an initialise event; a case appends just the part that
// differs. The line end is "\n\r", in that order, and the comparison is exact.
const std::string kInitSend = "command 'send' in event 'Init' \n\r";

struct OutputCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    std::string script;  // an initialise event: its commands run once
    // One entry for each write, in order. An empty list means that nothing may reach the port.
    std::vector<std::string> written;
    std::vector<std::string> messages;
};

class OutputCommandTest : public testing::TestWithParam<OutputCase> {};

// Writes and messages are both compared, so a refused case also shows whether text went out before
// the refusal. TooManySpecifiers expects both: "1.000000 " is written for the one value, then the
// message follows for the second conversion. TooFewSpecifiers expects the message alone, since a
// vector needs three conversions and finds two.
TEST_P(OutputCommandTest, WritesTheFormattedText)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse(GetParam().script), 0);
    harness.Initialise();
    EXPECT_EQ(harness.serial.m_written, GetParam().written);
    EXPECT_EQ(harness.messages.Messages(), GetParam().messages);
}

// Two expectations need arithmetic. In ChecksumBeforeLineEnd, 2E is the XOR of 'A', 'B', '*', CR
// and LF (41, 42, 2A, 0D, 0A in hex): the '$' at index 0 is left out, and the line end behind the
// placeholder counts. In ChecksumWiderThanItsPlaceholder, 40 is 'a' XOR '!' (61 and 21), so the
// following character counts there too. LongOutputIsCut expects 1991 spaces, the 8 characters of
// "1.000000" and 48 more spaces, 2047 characters in total; the second number's digits fall behind
// the cut.
INSTANTIATE_TEST_SUITE_P(
    Scripts, OutputCommandTest,
    testing::Values(
        OutputCase{"SingleVector", "initialise v = [1, 2, 3]; send(v); end", {"[1.000000, 2.000000, 3.000000]"}, {}},
        OutputCase{"SingleOfEachType", "initialise send(2.5); send(\"t\"); send(true); end",
                   {"2.500000", "t", "1"}, {}},
        OutputCase{"FormatWithLineEnd", "initialise send(\"X=%f Y=%f\\r\\n\", 1.5, -2); end",
                   {"X=1.500000 Y=-2.000000\r\n"}, {}},
        OutputCase{"VectorTakesThreeConversions", "initialise send(\"<%.1f;%.1f;%.1f>\", [1, 2, 3]); end",
                   {"<1.0;2.0;3.0>"}, {}},
        OutputCase{"TooFewSpecifiers", "initialise send(\"<%f;%f>\", [1, 2, 3]); end", {},
                   {kInitSend + "There are not enough '%' specifiers in the formatstring."}},
        OutputCase{"TooManySpecifiers", "initialise send(\"%f %f\", 1); end", {"1.000000 "},
                   {kInitSend + "There are to many '%' specifiers in the formatstring."}},
        OutputCase{"ChecksumBeforeLineEnd", "initialise send(\"$%s*%XOR(0, 99, %02X)\\r\\n\", \"AB\"); end",
                   {"$AB*2E\r\n"}, {}},
        OutputCase{"ChecksumWiderThanItsPlaceholder", "initialise send(\"%s%XOR(-1,0,%X)!\", \"a\"); end",
                   {"a40!"}, {}},
        OutputCase{"ChecksumLayoutIncomplete", "initialise send(\"%s%XOR(0)\", \"a\"); end", {"a"},
                   {kInitSend + "The checksum should be of format 'XOR(startnumber, stopnumber, formatstring)'"}},
        OutputCase{"ChecksumLayoutRefused", "initialise send(\"%s%XOR(0,9,%s)\", \"a\"); end", {"a"},
                   {kInitSend + "The checksum format '%s' must hold exactly one integer conversion."}},
        OutputCase{"BooleanWithWidthIsBare", "initialise send(\"[%5d]\", true); end", {"1"}, {}},
        OutputCase{"BooleanWithPlainConversion", "initialise send(\"<%d>\", false); end", {"<0>"}, {}},
        OutputCase{"LongDoubleLetterAccepted", "initialise n = 2; n = 4; send(\"%lf\", n); end", {"4.000000"}, {}},
        OutputCase{"WriteCountRefused", "initialise n = 1; send(\"%n\", n); end", {},
                   {kInitSend + "The format '%n' does not suit the variable 'n' of type 'Number'."}},
        OutputCase{"StarWidthRefused", "initialise n = 1; send(\"%*f\", n); end", {},
                   {kInitSend + "The format '%*f' does not suit the variable 'n' of type 'Number'."}},
        OutputCase{"PositionRefused", "initialise n = 1; send(\"%1$f\", n); end", {},
                   {kInitSend + "The format '%1$f' does not suit the variable 'n' of type 'Number'."}},
        OutputCase{"TextLetterForANumberRefused", "initialise n = 1; send(\"%s\", n); end", {},
                   {kInitSend + "The format '%s' does not suit the variable 'n' of type 'Number'."}},
        OutputCase{"NumberLetterForATextRefused", "initialise t = \"x\"; send(\"%f\", t); end", {},
                   {kInitSend + "The format '%f' does not suit the variable 't' of type 'String'."}},
        OutputCase{"HugeWidthRefused", "initialise n = 1; send(\"%99999f\", n); end", {},
                   {kInitSend + "The format '%99999f' does not suit the variable 'n' of type 'Number'."}},
        OutputCase{"UnknownVariable", "initialise send(nothing); end", {},
                   {kInitSend + "Unknown  variable 'nothing'"}},
        OutputCase{"LongOutputIsCut", "initialise send(\"%1999f%1999f\", 1, 2); end",
                   {std::string(1991, ' ') + "1.000000" + std::string(48, ' ')}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first entry of GetFormats is the whole format, followed by one piece for each variable. A
// piece runs up to the '%' of the next one, so "X=%f Y=" carries the text between the two
// conversions, and the last piece keeps the line end.
TEST(OutputCommand, SplitsTheFormatAmongTheVariables)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("initialise echo(\"X=%f Y=%f\\r\\n\", 1, 2); end"), 0);
    harness.Initialise();
    const auto* echo = dynamic_cast<const ScriptOutputCommand*>(harness.events[0]->GetCommands()[0].get());
    // The cast gives null for a command of another type; stopping here keeps the next line from
    // reading through it.
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->GetFormats(), (std::vector<std::string>{"X=%f Y=%f\r\n", "X=%f Y=", "%f\r\n"}));
    EXPECT_EQ(harness.debugLines, (std::vector<std::string>{"X=1.000000 Y=2.000000\r\n"}));
}

TEST(OutputCommand, WritesDecimalPointsWhateverTheLocale)
{
    // A decimal-comma locale reaches neither the script's numbers nor the host.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    ScriptHarness harness;
    // The result is kept and checked only after the locale is back: a failed ASSERT leaves the
    // function at once, and the process-wide locale would stay changed for later tests.
    const int parsed = harness.Parse("initialise send(\"%.2f;%g\", 2.25, 1e-5); end");
    harness.Initialise();
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(parsed, 0);
    EXPECT_EQ(harness.serial.m_written, std::vector<std::string>{"2.25;1e-05"});
}

// A host that went away fails every send of every cycle, and one that comes
// back and leaves again fails anew: the user is told once, and again only
// after minutes without a failed send. Each failed send still gives the
// script false.
TEST(OutputCommand, SendTellsAFailedWriteOnceUntilAQuietSpell)
{
    // One row for each way out of the program. The same steps run for both, and only the expected
    // message and the recorder that gets the text differ.
    const struct {
        const char* name;
        int tcpMode;
        std::string message;
    } kSendFailures[] = {
        {"Serial", 0, "Script error: failed to write to the serial port."},
        {"TcpWithoutHost", 1, "Script error: failed to write to TCP/IP socket."},
    };
    for (const auto& failure : kSendFailures) {
        SCOPED_TRACE(failure.name);
        ScriptHarness harness;
        harness.shared.tcpMode = failure.tcpMode;
        ASSERT_EQ(harness.Parse("idle send(\"x\"); send(\"y\"); end"), 0);
        harness.Initialise();
        std::vector<std::string> lines;
        // Catches the log lines, which are separate from the messages to the user: the log also
        // reports counts and the end of a failure.
        harness.runtime.sendFailures.SetLog("failed sends", [&](const std::string& line) { lines.push_back(line); });
        CCommandClass& firstSend = *harness.events[0]->GetCommands()[0];
        // Switches both recorders together, so the steps below need not know which one the row
        // uses.
        const auto setHostThere = [&harness](bool there) {
            harness.serial.m_writable = there;
            harness.tcp.m_connected = there;
        };
        setHostThere(false);
        // The idle event is the only event, so it fires in each cycle and runs both sends: 3
        // cycles give 6 failures, and the direct Execute below makes 7. The log tells the first at
        // once, which leaves 6 for the line written when a send works again.
        for (int cycle = 0; cycle < 3; ++cycle) harness.RunCycle();
        EXPECT_FALSE(firstSend.Execute());
        EXPECT_EQ(harness.messages.Messages(), std::vector<std::string>{failure.message});
        setHostThere(true);
        EXPECT_TRUE(firstSend.Execute());
        // Vorn's log: the first failed send at once, and the first send that
        // went out after them with the six failures since.
        const std::string logged = "Output protocol, failed sends: ";
        EXPECT_EQ(lines, (std::vector<std::string>{
                             logged + "1 since the last line, still failing; the last: " + failure.message + "\n",
                             logged + "6 since the last line, stopped; the last: " + failure.message + "\n"}));
        harness.RunCycle();
        // The direct Execute sent "x", and the cycle after it sent "x" and "y". None of the failed
        // texts is kept and sent later.
        EXPECT_EQ((failure.tcpMode != 0 ? harness.tcp : harness.serial).m_written,
                  (std::vector<std::string>{"x", "x", "y"}));
        // The host leaves again, and comes and goes every few seconds.
        for (int departure = 0; departure < 10; ++departure) {
            // Each round takes 7 seconds of harness time, 5 before the failures and 2 after them.
            // The failures therefore never lie a quiet spell apart, and the sends that work in
            // between do not make the next failure news.
            setHostThere(false);
            harness.clock.Advance(std::chrono::seconds(5));
            harness.RunCycle();
            EXPECT_FALSE(firstSend.Execute());
            setHostThere(true);
            harness.clock.Advance(std::chrono::seconds(2));
            harness.RunCycle();
        }
        EXPECT_EQ(harness.messages.Messages(), std::vector<std::string>{failure.message});
        // Minutes without a failed send: the next one is told again.
        harness.clock.Advance(RepeatedFailureGate::kQuietSpell);
        setHostThere(false);
        // The first failure after the quiet spell is told and the second is not, which makes two
        // messages in total.
        EXPECT_FALSE(firstSend.Execute());
        EXPECT_FALSE(firstSend.Execute());
        EXPECT_EQ(harness.messages.Messages(), (std::vector<std::string>{failure.message, failure.message}));
    }
}

// A script logs on every cycle: a log file outside the folders is refused
// every time (false, nothing written), and told once per run of the
// protocol, whatever good logs come between and whichever path it names.
TEST(OutputCommand, LogTellsItsRefusalOncePerRun)
{
    ScriptHarness harness;
    const std::string outside = harness.folder / "outside.log";
    ASSERT_EQ(harness.Parse("idle log(\"x\"); log(\"y\"); end"), 0);
    harness.Initialise();
    CCommandClass& firstLog = *harness.events[0]->GetCommands()[0];
    const std::string inside = harness.logFile;
    // The message names the path refused first; the paths refused later must not appear.
    const std::string refused = "command 'log' in event 'Idle' \n\rThe log file '" + outside +
                                "' lies outside the program's data and script folders.";
    // The path is changed after parsing and still takes effect, because a log command uses the
    // path that is current when it runs.
    harness.logFile = outside;
    for (int cycle = 0; cycle < 3; ++cycle) harness.RunCycle();
    EXPECT_FALSE(firstLog.Execute());
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(harness.messages.Messages(), std::vector<std::string>{refused});
    const std::string otherOutside = harness.folder / "other.log";
    // Each round logs once inside, then is refused under two paths and lets a quiet spell pass.
    // Unlike a failed send, a refused log is not told again after that time.
    for (int round = 0; round < 10; ++round) {
        harness.logFile = inside;
        EXPECT_TRUE(firstLog.Execute());
        harness.logFile = round % 2 == 0 ? outside : otherOutside;
        harness.RunCycle();
        harness.logFile = outside + std::to_string(round);
        EXPECT_FALSE(firstLog.Execute());
        harness.clock.Advance(RepeatedFailureGate::kQuietSpell);
    }
    // Ten rounds with one good log each give ten "x". A "y" would mean that a cycle run with an
    // outside path had written to this file.
    EXPECT_EQ(ReadWholeFile(inside), "xxxxxxxxxx");
    EXPECT_FALSE(std::filesystem::exists(otherOutside));
    EXPECT_EQ(harness.messages.Messages(), std::vector<std::string>{refused});
}

TEST(OutputCommand, EchoWritesNothingOnceWithdrawn)
{
    ScriptHarness harness;
    ASSERT_EQ(harness.Parse("idle echo(\"x\"); end"), 0);
    harness.Initialise();
    harness.RunCycle();
    // From here on echo has nowhere to write. The second cycle must neither add a line nor report
    // a message, as a withdrawn output is no script error.
    harness.shared.WithdrawDebugOutput();
    harness.RunCycle();
    EXPECT_EQ(harness.debugLines, std::vector<std::string>{"x"});
    EXPECT_TRUE(harness.messages.Messages().empty());
}

TEST(OutputCommand, LogAppendsInsideTheDataFolderOnly)
{
    ScriptHarness harness;
    const std::string inside = harness.folder / "data/log.log";
    const std::string outside = harness.folder / "outside.log";
    // The link leads from the data folder back to its parent, so "data/link/outside.log" looks
    // like a path inside but ends at the same file as "outside.log". The path with ".." does the
    // same without a link.
    std::filesystem::create_symlink(harness.folder.Path(), harness.folder / "data/link");
    // A log written between two refusals does not let the second be told.
    ASSERT_EQ(harness.Parse("initialise log(\"a\\n\"); log(\"b\"); #Log = \"" + outside +
                            "\"; log(\"c\"); #Log = \"" + inside + "\"; log(\"1\"); #Log = \"" +
                            (harness.folder / "data/../outside.log") + "\"; log(\"d\"); #Log = \"" + inside +
                            "\"; log(\"2\"); #Log = \"" + (harness.folder / "data/link/outside.log") +
                            "\"; log(\"e\"); end"),
              0);
    harness.Initialise();
    // The logs of "a\n", "b", "1" and "2" are appended in order, while "c", "d" and "e" in between
    // are refused: once by the plain path, once by ".." and once through the link.
    EXPECT_EQ(ReadWholeFile(inside), "a\nb12");
    EXPECT_FALSE(std::filesystem::exists(outside));
    const std::string refused = "command 'log' in event 'Init' \n\rThe log file '%s' lies outside the program's data "
                                "and script folders.";
    std::string message = refused;
    message.replace(message.find("%s"), 2, outside);
    // Three refusals give one message, and it holds the path of the first.
    EXPECT_EQ(harness.messages.Messages(), std::vector<std::string>{message});
}

}  // namespace
