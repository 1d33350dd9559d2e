#pragma once
// The parser of the output-protocol script language: turns a script into the
// protocol engine's event list (each event owning its commands) and into
// entries of its variable table (the script's constants and the targets of
// its assignments).
//
//   ScriptRuntime runtime;                  // the engine's table, trigger frame ...
//   runtime.variables = &table;
//   runtime.triggerFrame = &triggerFrame;
//   ScriptEventList events;
//   AYaccClass parser(runtime, events);
//   if (parser.Parse(text) != 0) {          // the error tree holds the reason
//       shown(parser.GetFailureText());     // the text the user must see
//   }
//
// The grammar (keywords lower case only):
//   script:       { event }
//   event:        head { command ";" } "end"
//   head:         initialise | error | idle | trigger | button(value)
//                 | time(value) | receive(identifier or STRING)
//   command:      init | clearbuffer | getbuffer | send(args) | echo(args)
//                 | log(args) | wait(value) | set(identifier, argument)
//                 | identifier = argument | identifier = add(args)
//                 | identifier = multiply(args) | #dummy(identifier or vector)
//                 | if(args) then { command ";" } [else { command ";" }] end
//   argument:     identifier | NUMBER | STRING | true | false | vector
//   vector:       [value, value, value]        value: identifier | NUMBER
//
// Literals become variables of their own named "@CONST" and a number that
// runs on for the whole process; true and false the shared "@TRUE" and
// "@FALSE". Variables are resolved while the script is parsed: a name used
// before the script assigns it is an error.
//
// Messages for the user go to the script's pending messages (ScriptMessages.h):
// lexing errors (the byte is skipped), a second initialise, error or idle
// event (it is dropped with its commands), and the first syntax error,
// "Error parsing '<token>' at line <l> offset <o>\r\nExpected  '<name>' , ..."
// listing the tokens valid at that point in the order of their numbers,
// which ends the parse. An action that cannot build its object ends the
// parse with one of the texts "Error in ... command\nThe application will
// terminate."; GetFailureText holds it for the caller to show. The parser
// refuses scripts larger than its limit and if commands nested deeper than
// its limit, so that a hostile script cannot exhaust the stack or the memory.
// One thread (the protocol thread) parses at a time per runtime.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "command/protocol/ALexClass.h"
#include "command/protocol/CEventClass.h"
#include "command/protocol/CVarClass.h"

struct ScriptFolders;
struct ScriptRuntime;

using ScriptEventList = std::vector<std::unique_ptr<CEventClass>>;

struct ScriptParserLimits {
    size_t maxScriptBytes = 1u << 20;  // far beyond any script users write
    int maxIfNesting = 32;
};

class AYaccClass {
public:
    // Borrows the runtime (its variable table and trigger frame must be set)
    // and the event list; both outlive the parser.
    AYaccClass(ScriptRuntime& runtime, ScriptEventList& events, ScriptParserLimits limits = {});

    // Parses the script. 0 when it was read to its end; otherwise raises and
    // returns AYACCCLASS_PARSE_FATAL, _SYNTAX or _LIMIT. Events completed
    // before a failure stay in the list.
    [[nodiscard]] int Parse(std::string_view script);
    // The text of the failure that ended the parse ("" after a success).
    const std::string& GetFailureText() const { return m_failureText; }

    // The number the next "@CONST" name gets.
    static uint64_t GetConstantCounter();

private:
    bool Advance();
    bool SyntaxError(std::vector<int> expected);
    bool Expect(int id, std::initializer_list<int> expected = {});
    bool Fatal(const char* text);
    bool Limit(const std::string& text);

    bool ParseEvent();
    bool ParseEventHead(std::unique_ptr<CEventClass>& event);
    bool ParseCommandList(ScriptCommandList& list, std::initializer_list<int> terminators, int depth);
    bool ParseCommand(std::unique_ptr<CCommandClass>& command, int depth);
    bool ParseAssignment(std::unique_ptr<CCommandClass>& command, const std::string& target);
    bool ParseIf(std::unique_ptr<CCommandClass>& command, int depth);
    bool ParseParenthesisedArguments(std::vector<std::string>& names);
    bool ParseArgument(std::string& name, std::initializer_list<int> alsoExpected = {});
    bool ParseValue(std::string& name);
    bool ParseVectorLiteral(std::string& name);

    // A new constant of the type under the next "@CONST" name; its value is
    // left to the caller (through the returned variable).
    CVarClass& AddConstant(CVarType type, std::string& name);
    std::string AddBooleanLiteral(const char* name, int32_t value);
    bool Assign(std::unique_ptr<CCommandClass>& command, const std::string& target, const std::string& source,
                const char* fatalText);
    bool AcceptUniqueEvent(std::unique_ptr<CEventClass>& event);

    ScriptRuntime& m_runtime;
    ScriptEventList& m_events;
    ScriptParserLimits m_limits;
    std::unique_ptr<ALexClass> m_lexer;
    ScriptToken m_token;
    std::string m_eventName;  // of the event whose commands are parsed
    std::set<std::string> m_eventNames;  // of the events in the list
    int m_failure = 0;
    std::string m_failureText;
};

// Reads the script file into text: it must lie in the program's script or
// data folder (folders) and be a regular file no larger than maxBytes.
// 0, or raises and returns SCRIPTFILE_READ_OUTSIDEFOLDERS or SCRIPTFILE_READ
// (on top of the reader's own error); text stays untouched then.
[[nodiscard]] int ReadScriptFile(const std::string& path, const ScriptFolders& folders, std::string& text,
                                 size_t maxBytes = ScriptParserLimits{}.maxScriptBytes);
