/*
 * Checks the parser and the script file reader, mostly through a harness that supplies the
 * runtime, the event list, a message recorder and a folder for files. A table of scripts pins down
 * the result, the messages, the events built with their command counts and the failure text.
 * Separate tests look into the commands and variables a parse leaves behind, and into the limits
 * on junk and on size. A second table covers which paths and sizes ReadScriptFile accepts and
 * which error is left as the root.
 */
#include "command/protocol/AYaccClass.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command/protocol/ProtocolErrors.h"
#include "command/protocol/ProtocolRegistration.h"
#include "command/protocol/ScriptDataCommands.h"
#include "command/protocol/testsupport/ScriptRecorders.h"
#include "core/RegularFile.h"
#include "core/ZErrorHandler.h"

namespace {

// The comma operator discards the call's result; the constant exists to run the registration
// during static initialisation, ahead of the tests.
const bool kProtocolRegistered = (RegisterProtocolLibrary(), true);

// In the order of the token numbers, as SyntaxError sorts them.
const std::string kArgumentStarts = "'identifier' , 'NUMBER' , '[' , 'true' , 'false' , 'STRING'";

struct ParseCase {
    const char* name;
    std::string script;
    int result;
    std::vector<std::string> messages;
    // Names as GetName gives them, not the keywords: initialise yields Init. A script that fails
    // may still list events, those completed before the failure.
    std::vector<std::string> events;
    // One entry per event, in the same order. An if counts as one command whatever it holds;
    // multiply and #dummy count as none.
    std::vector<size_t> commandCounts;
    // Repeats the message for syntax errors and limits. Of the fatal cases, wait has its text in
    // both places, while the others leave messages empty.
    std::string failureText;
};

class AYaccClassTest : public testing::TestWithParam<ParseCase> {};

TEST_P(AYaccClassTest, BuildsEventsAndReports)
{
    ScriptHarness harness;
    ScriptEventList& events = harness.events;
    AYaccClass parser(harness.runtime, events);
    EXPECT_EQ(parser.Parse(GetParam().script), GetParam().result);
    EXPECT_EQ(harness.messages.Messages(), GetParam().messages);
    std::vector<std::string> names;
    std::vector<size_t> counts;
    for (const auto& event : events) {
        names.push_back(event->GetName());
        counts.push_back(event->GetCommands().size());
    }
    EXPECT_EQ(names, GetParam().events);
    EXPECT_EQ(counts, GetParam().commandCounts);
    EXPECT_EQ(parser.GetFailureText(), GetParam().failureText);
    // The code returned must also be the one left in the thread's error handler; after a success
    // the handler is not looked at.
    if (GetParam().result != 0) {
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), GetParam().result);
    }
}

// Puts depth ifs inside one another, each closed by its own end and semicolon; the last end closes
// the event. Nested(1) gives: idle if (true) then end; end.
std::string Nested(int depth)
{
    std::string script = "idle ";
    for (int i = 0; i < depth; ++i) script += "if (true) then ";
    for (int i = 0; i < depth; ++i) script += "end; ";
    return script + "end";
}

const std::string kFatalAssign = "Error in AssignVar command\nThe application will terminate.";
const std::string kFatalWait = "Error in Wait command\nThe application will terminate.";

// Offsets count from 0: in MissingSemicolon the closing bracket is at 19 and end at 21, where the
// semicolon was due. An empty string yields no token, so echo("") fails at its bracket. The
// unclosed string swallows the rest of a script of 24 characters, so the error falls on eof, whose
// text is empty, at offset 24. The large script is a comment of 1048580 bytes, four over the
// limit, and is refused before lexing; otherwise it would count as an empty script.
INSTANTIATE_TEST_SUITE_P(
    Scripts, AYaccClassTest,
    testing::Values(
        ParseCase{"EmptyScript", "", 0, {}, {}, {}, ""},
        ParseCase{"MissingSemicolon", "initialise echo(\"x\") end", AYACCCLASS_PARSE_SYNTAX,
                  {"Error parsing 'end' at line 1 offset 21\r\nExpected  ';'"}, {}, {},
                  "Error parsing 'end' at line 1 offset 21\r\nExpected  ';'"},
        ParseCase{"UnknownSourceOfAssignment", "initialise x = z; end", AYACCCLASS_PARSE_FATAL, {}, {}, {},
                  kFatalAssign},
        ParseCase{"UnknownSourceOfSet", "idle set(x, z); end", AYACCCLASS_PARSE_FATAL, {}, {}, {},
                  "Error in SetVar Command\nThe application will terminate."},
        ParseCase{"WaitOnVariableAssignedLater", "initialise wait(d); d = 5; end", AYACCCLASS_PARSE_FATAL,
                  {kFatalWait}, {}, {}, kFatalWait},
        ParseCase{"ButtonOnUnknownVariable", "button(b) end", AYACCCLASS_PARSE_FATAL, {}, {}, {},
                  "Error in ButtonEvent\nThe application will terminate."},
        ParseCase{"TimeOnUnknownVariable", "time(t) end", AYACCCLASS_PARSE_FATAL, {}, {}, {},
                  "Error in TimeEvent\nThe application will terminate."},
        ParseCase{"SecondInitialiseIsDropped",
                  "initialise echo(\"a\"); end initialise echo(\"b\"); end button(1) end button(2) init; end", 0,
                  {"The event 'Init' has already been defined"}, {"Init", "Button", "Button"}, {1, 0, 1}, ""},
        ParseCase{"SecondIdleAndErrorAreDropped", "idle end error end idle end error end trigger end", 0,
                  {"The event 'Idle' has already been defined", "The event 'Error' has already been defined"},
                  {"Idle", "Error", "Trigger"}, {0, 0, 0}, ""},
        ParseCase{"EmptyStringIsNoArgument", "initialise echo(\"\"); end", AYACCCLASS_PARSE_SYNTAX,
                  {"Error parsing ')' at line 1 offset 18\r\nExpected  " + kArgumentStarts}, {}, {},
                  "Error parsing ')' at line 1 offset 18\r\nExpected  " + kArgumentStarts},
        ParseCase{"ComparisonIsNoGrammar", "initialise if (a < b) then end; end", AYACCCLASS_PARSE_SYNTAX,
                  {"Error parsing '<' at line 1 offset 17\r\nExpected  ',' , ')'"}, {}, {},
                  "Error parsing '<' at line 1 offset 17\r\nExpected  ',' , ')'"},
        ParseCase{"WordAtTopLevel", "idle end\nfoo", AYACCCLASS_PARSE_SYNTAX,
                  {"Error parsing 'foo' at line 2 offset 0\r\nExpected  'eof' , 'initialise' , 'error' , 'idle' , "
                   "'button' , 'time' , 'trigger' , 'receive'"},
                  {"Idle"}, {0},
                  "Error parsing 'foo' at line 2 offset 0\r\nExpected  'eof' , 'initialise' , 'error' , 'idle' , "
                  "'button' , 'time' , 'trigger' , 'receive'"},
        ParseCase{"NumberWhereACommandStarts", "idle 5; end", AYACCCLASS_PARSE_SYNTAX,
                  {"Error parsing '5' at line 1 offset 5\r\nExpected  'identifier' , 'end' , 'init' , 'send' , "
                   "'set' , 'echo' , 'log' , 'wait' , 'clearbuffer' , 'getbuffer' , '#dummy' , 'if'"},
                  {}, {},
                  "Error parsing '5' at line 1 offset 5\r\nExpected  'identifier' , 'end' , 'init' , 'send' , "
                  "'set' , 'echo' , 'log' , 'wait' , 'clearbuffer' , 'getbuffer' , '#dummy' , 'if'"},
        ParseCase{"NothingAfterAssignSign", "idle x = ; end", AYACCCLASS_PARSE_SYNTAX,
                  {"Error parsing ';' at line 1 offset 9\r\nExpected  'identifier' , 'NUMBER' , '[' , 'add' , "
                   "'multiply' , 'true' , 'false' , 'STRING'"},
                  {}, {},
                  "Error parsing ';' at line 1 offset 9\r\nExpected  'identifier' , 'NUMBER' , '[' , 'add' , "
                  "'multiply' , 'true' , 'false' , 'STRING'"},
        ParseCase{"UnclosedStringRunsToTheEnd", "initialise echo(\"x); end", AYACCCLASS_PARSE_SYNTAX,
                  {"Error parsing '' at line 1 offset 24\r\nExpected  ',' , ')'"}, {}, {},
                  "Error parsing '' at line 1 offset 24\r\nExpected  ',' , ')'"},
        ParseCase{"MultiplyAndDummyBuildNothing", "idle x = multiply(1, 2); #dummy(x); #dummy([1, 2, 3]); end", 0,
                  {}, {"Idle"}, {0}, ""},
        ParseCase{"ReceiveOnUnknownIdentifier", "receive(nothing) end receive(\"OK\") end", 0, {},
                  {"Receive", "Receive"}, {0, 0}, ""},
        ParseCase{"IfWithElseIsOneCommand",
                  "idle if (#Button, true) then echo(\"a\"); echo(\"b\"); else echo(\"c\"); end; end", 0, {},
                  {"Idle"}, {1}, ""},
        ParseCase{"CapitalisedKeywordsAreVariables", "idle Init = 1; END = Init; end", 0, {}, {"Idle"}, {2}, ""},
        ParseCase{"WaitOnAString", "initialise s = \"x\"; wait(s); end", 0,
                  {"command 'wait' in event 'Init' \n\rA 'wait' command can only accept numbers."}, {"Init"}, {2},
                  ""},
        ParseCase{"IfNestedTooDeep", Nested(33), AYACCCLASS_PARSE_LIMIT,
                  {"The 'if' commands of the script are nested deeper than 32 levels."}, {}, {},
                  "The 'if' commands of the script are nested deeper than 32 levels."},
        ParseCase{"IfNestedToTheLimit", Nested(32), 0, {}, {"Idle"}, {1}, ""},
        ParseCase{"ScriptTooLarge", "/*" + std::string(1 << 20, ' ') + "*/", AYACCCLASS_PARSE_LIMIT,
                  {"The script is larger than 1048576 bytes."}, {}, {}, "The script is larger than 1048576 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AYaccClass, LiteralsBecomeConstantsInOrder)
{
    ScriptHarness harness;
    // The counter runs on across the tests of a process, so the names are worked out from its
    // present value instead of being fixed.
    const uint64_t first = AYaccClass::GetConstantCounter();
    ASSERT_EQ(harness.Parse("initialise send(\"a\", 1.5, [1, 2, y]); end"), 0);
    ASSERT_EQ(harness.events.size(), 1u);
    const auto& commands = harness.events[0]->GetCommands();
    ASSERT_EQ(commands.size(), 1u);
    const auto name = [first](uint64_t n) { return "@CONST" + std::to_string(first + n); };
    // The vector's values are constants of their own before the vector.
    EXPECT_EQ(commands[0]->GetArgumentNames(), (std::vector<std::string>{name(0), name(1), name(4)}));
    EXPECT_EQ(harness.Variable(name(0))->GetString(), "a");
    EXPECT_EQ(harness.Variable(name(1))->GetNumber(), 1.5);
    // y is not in the table, so its component is 0.
    EXPECT_EQ(harness.Variable(name(4))->GetVector(), CVector(1, 2, 0));
    EXPECT_EQ(commands[0]->GetKeyword(), "send");
    EXPECT_EQ(commands[0]->GetEventName(), "Init");
    EXPECT_NE(dynamic_cast<CSendCommandClass*>(commands[0].get()), nullptr);
    // Five numbers are used: for "a", 1.5, 1, 2 and the vector. y is an identifier and takes none.
    EXPECT_EQ(AYaccClass::GetConstantCounter(), first + 5);
}

TEST(AYaccClass, AssignmentTargetsExistFromTheirAssignmentOn)
{
    ScriptHarness harness;
    // Set before parsing, because the parser picks the class of the send command while it reads.
    harness.shared.tcpMode = 1;
    ASSERT_EQ(harness.Parse("initialise x = 5; y = x; s = add(\"a\", \"b\"); b = true; send(y); end"), 0);
    ASSERT_NE(harness.Variable("x"), nullptr);
    EXPECT_EQ(harness.Variable("x")->GetType(), kVarNumber);
    // Still 0: the 5 is in a constant, and the command that assigns it has not run.
    EXPECT_EQ(harness.Variable("x")->GetNumber(), 0.0);
    EXPECT_EQ(harness.Variable("y")->GetType(), kVarNumber);
    EXPECT_EQ(harness.Variable("s")->GetType(), kVarNumber);  // until add is prepared
    // The type comes from the shared @TRUE entry, the source of the assignment.
    EXPECT_EQ(harness.Variable("b")->GetType(), kVarBoolean);
    EXPECT_EQ(harness.Variable("@TRUE")->GetBoolean(), 1);
    const auto& commands = harness.events[0]->GetCommands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_NE(dynamic_cast<CIPSendCommandClass*>(commands[4].get()), nullptr);
    EXPECT_TRUE(harness.messages.Messages().empty());
}

TEST(AYaccClass, StopsAfterTooManyLexingErrors)
{
    ScriptHarness harness;
    EXPECT_EQ(harness.Parse("idle end " + std::string(1000, '$')), AYACCCLASS_PARSE_LIMIT);
    const auto& messages = harness.messages.Messages();
    // 100 lexing errors and the one message about the limit.
    ASSERT_EQ(messages.size(), 101u);
    // "idle end " fills offsets 0 to 8.
    EXPECT_EQ(messages[0], "Error lexing '$' at line 1 offset 9");
    EXPECT_EQ(messages[100], "The script holds more than 100 characters that start no word.");
    // The event joins the list before the parser reads past its end, and the junk starts there.
    EXPECT_EQ(harness.events.size(), 1u);
}

TEST(AYaccClass, ParsesAScriptOfManyEventsInOnePass)
{
    ScriptHarness harness;
    // The piece added has 23 bytes, and adding stops within 64 bytes of 1 << 20. The script thus
    // ends at 1048524 bytes, under the default limit of 1048576.
    std::string script;
    while (script.size() < (1u << 20) - 64) script += "button(1) end idle end ";
    EXPECT_EQ(harness.Parse(script), 0);
    // 23 is the length of the piece above and must change with it.
    const size_t pairs = script.size() / 23;
    // Buttons may repeat, but of the idle events the first alone is kept, and each later one
    // leaves a message.
    EXPECT_EQ(harness.events.size(), pairs + 1);
    EXPECT_EQ(harness.messages.Messages().size(), pairs - 1);
}

// Builds the runtime by hand so that the table has no #Log; the lookup then fails and ends the
// parse. The three pointers set here are the ones Parse insists on.
TEST(AYaccClass, LogNeedsTheLogVariable)
{
    ScriptMessageRecorder recorder;
    ScriptVariableTable table;
    CProbeFrame frame;
    ProtocolSharedState shared;
    ScriptRuntime runtime;
    runtime.shared = &shared;
    runtime.variables = &table;
    runtime.triggerFrame = &frame;
    ScriptEventList events;
    AYaccClass parser(runtime, events);
    EXPECT_EQ(parser.Parse("initialise log(\"x\"); end"), AYACCCLASS_PARSE_FATAL);
    EXPECT_EQ(parser.GetFailureText(), "Error in Log command\nThe application will terminate.");
}

}  // namespace

namespace {

struct ReadCase {
    const char* name;
    std::string relativePath;  // inside the harness folder
    // Empty means the case writes no file of its own.
    std::string content;
    size_t maxBytes;
    int result;
    // Code left as the root in the thread's error handler. It differs from result when the reader
    // failed first: result is then SCRIPTFILE_READ and this the reader's own code.
    int rootCode;
};

class ReadScriptFileTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadScriptFileTest, ReadsOnlyScriptsOfOurFolders)
{
    ScriptHarness harness;
    const std::string path = harness.folder / GetParam().relativePath;
    // Written for each case, so the two refused paths lead to a file that exists and the refusal
    // must come from the folder check.
    WriteWholeFile(harness.folder / "outside.script", "idle end");
    if (!GetParam().content.empty()) WriteWholeFile(path, GetParam().content);
    // A marker that shows whether a failed read left the caller's text alone.
    std::string text = "untouched";
    EXPECT_EQ(ReadScriptFile(path, harness.runtime.folders, text, GetParam().maxBytes), GetParam().result);
    if (GetParam().result == 0) {
        EXPECT_EQ(text, GetParam().content);
    } else {
        EXPECT_EQ(text, "untouched");
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), GetParam().rootCode);
    }
}

// The limit is 100 bytes and the large file has 101. script/../outside.script begins with an
// accepted folder but leads out of it, so comparing the start of the path alone would let it pass.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadScriptFileTest,
    testing::Values(ReadCase{"InScriptFolder", "script/echo.script", "idle end", 100, 0, 0},
                    ReadCase{"InDataFolder", "data/x.script", "idle end", 100, 0, 0},
                    ReadCase{"OutsideTheFolders", "outside.script", "", 100, SCRIPTFILE_READ_OUTSIDEFOLDERS,
                             SCRIPTFILE_READ_OUTSIDEFOLDERS},
                    ReadCase{"ClimbsOutOfTheFolder", "script/../outside.script", "", 100,
                             SCRIPTFILE_READ_OUTSIDEFOLDERS, SCRIPTFILE_READ_OUTSIDEFOLDERS},
                    ReadCase{"Missing", "script/missing.script", "", 100, SCRIPTFILE_READ, ZFILEHANDLER_READFILE_FAILED},
                    ReadCase{"TooLarge", "script/big.script", std::string(101, ' '), 100, SCRIPTFILE_READ,
                             ZFILEHANDLER_READFILE_TOOLARGE}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
