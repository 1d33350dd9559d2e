/*
 * Parses a script by recursive descent, one token ahead, and builds the event list while reading,
 * with no syntax tree in between. Parse loops over events; ParseEvent reads a head, then a command
 * list, which recurses through ParseIf for nested commands. Arguments travel as variable names:
 * literals are first stored in the runtime's variable table under generated names. The parse
 * methods return false on the first failure, with its code and text left in m_failure and
 * m_failureText, and the false is passed up to Parse, which raises the error. Between calls
 * m_token holds the next unconsumed token.
 */
#include "command/protocol/AYaccClass.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "command/protocol/CCommandClass.h"
#include "command/protocol/ProtocolErrors.h"
#include "command/protocol/ScriptDataCommands.h"
#include "command/protocol/ScriptMessages.h"
#include "command/protocol/ScriptRuntime.h"
#include "command/protocol/internal/ScriptFormat.h"
#include "command/protocol/internal/ScriptTexts.h"
#include "command/protocol/internal/ScriptValues.h"
#include "core/RegularFile.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"

namespace {

// Never reset: a second parse in the same process goes on numbering, so
// that constants of two runs never share a name.
std::atomic<uint64_t> g_scriptConstantCounter{0};

// A token added here needs a case in ParseEventHead, whose default returns false with no failure
// code set. The same holds for the command list below and ParseCommand.
const std::vector<int> kEventHeadTokens = {kScriptTokenInitialise, kScriptTokenErrorEvent, kScriptTokenIdle,
                                           kScriptTokenButton,     kScriptTokenTime,       kScriptTokenTrigger,
                                           kScriptTokenReceive};
const std::vector<int> kCommandStartTokens = {
    kScriptTokenIdentifier, kScriptTokenInit, kScriptTokenSend,      kScriptTokenSet,
    kScriptTokenEcho,       kScriptTokenLog,  kScriptTokenWait,      kScriptTokenClearBuffer,
    kScriptTokenGetBuffer,  kScriptTokenDummy, kScriptTokenIf};
// Must match the cases of ParseArgument, whose default branch reports these tokens as the valid
// ones.
const std::vector<int> kArgumentStartTokens = {kScriptTokenIdentifier, kScriptTokenNumber, kScriptTokenOpenBracket,
                                               kScriptTokenTrue,       kScriptTokenFalse,  kScriptTokenString};

bool ContainsToken(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::vector<int> JoinedTokens(std::vector<int> ids, std::initializer_list<int> more)
{
    ids.insert(ids.end(), more.begin(), more.end());
    return ids;
}

}  // namespace

AYaccClass::AYaccClass(ScriptRuntime& runtime, ScriptEventList& events, ScriptParserLimits limits)
    : m_runtime(runtime), m_events(events), m_limits(limits)
{
}

uint64_t AYaccClass::GetConstantCounter()
{
    return g_scriptConstantCounter.load();
}

int AYaccClass::Parse(std::string_view script)
{
    m_failure = 0;
    m_failureText.clear();
    m_eventName.clear();
    m_eventNames.clear();
    // Names come from the list, not from this run alone: if it already holds an idle event from an
    // earlier Parse, an idle event in this script counts as the second one and is dropped.
    for (const auto& event : m_events) m_eventNames.insert(event->GetName());
    bool ok = true;
    // ParseEventHead and ParseCommand dereference these three pointers without a further check.
    if (m_runtime.variables == nullptr || m_runtime.triggerFrame == nullptr || m_runtime.shared == nullptr) {
        ok = Limit("The protocol engine handed the parser no variable table or trigger frame.");
    } else if (script.size() > m_limits.maxScriptBytes) {
        ok = Limit(script_texts::Format(script_texts::kScriptTooLarge, static_cast<int>(m_limits.maxScriptBytes)));
    } else {
        m_lexer = std::make_unique<ALexClass>(script);
        // Loads the first token, which the loop below relies on. An empty script gives eof at once
        // and succeeds with no events.
        ok = Advance();
        while (ok && m_token.id != kScriptTokenEof) {
            if (ContainsToken(kEventHeadTokens, m_token.id)) ok = ParseEvent();
            else ok = SyntaxError(JoinedTokens(kEventHeadTokens, {kScriptTokenEof}));
        }
        // The lexer was given a view of the caller's script, so it is dropped before Parse
        // returns.
        m_lexer.reset();
    }
    if (ok) return 0;
    return SetRootErrorFromMap(m_failure, this, ErrorParameter("$message", m_failureText));
}

// Replaces m_token, so whatever a caller needs of the old token must be copied or used before. Eof
// is a token like the others; false means the lexer gave up after too many bad bytes.
bool AYaccClass::Advance()
{
    if (m_lexer->Next(m_token)) return true;
    return Limit(script_texts::Format(script_texts::kTooManyLexErrors, kMaxScriptLexErrors));
}

// Reports m_token as the culprit, so it must be called before that token is consumed. Sorting puts
// the names in the order of the token numbers, whatever order the caller used, and lets unique
// remove doubles.
bool AYaccClass::SyntaxError(std::vector<int> expected)
{
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::string text =
        script_texts::Format(script_texts::kParseError, m_token.text.c_str(), m_token.line, m_token.offset);
    text += script_texts::kExpected;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i > 0) text += " , ";
        text += '\'';
        text += GetScriptTokenName(expected[i]);
        text += '\'';
    }
    PushScriptMessage(text);
    m_failure = AYACCCLASS_PARSE_SYNTAX;
    m_failureText = text;
    return false;
}

// Consumes the token if it is id. The expected list matters for the message alone: pass it where
// other tokens would have been valid too; left empty, id is the one named.
bool AYaccClass::Expect(int id, std::initializer_list<int> expected)
{
    if (m_token.id != id) return SyntaxError(expected.size() == 0 ? std::vector<int>{id} : std::vector<int>(expected));
    return Advance();
}

// Unlike SyntaxError and Limit, pushes no script message; the text reaches the caller through
// GetFailureText and the raised error.
bool AYaccClass::Fatal(const char* text)
{
    m_failure = AYACCCLASS_PARSE_FATAL;
    m_failureText = text;
    return false;
}

bool AYaccClass::Limit(const std::string& text)
{
    PushScriptMessage(text);
    m_failure = AYACCCLASS_PARSE_LIMIT;
    m_failureText = text;
    return false;
}

// A duplicate event leaves the pointer null, but its commands are still parsed: syntax errors in
// them count, and their constants and assignment targets enter the table. Just the command list is
// thrown away.
bool AYaccClass::ParseEvent()
{
    std::unique_ptr<CEventClass> event;
    if (!ParseEventHead(event)) return false;
    ScriptCommandList commands;
    if (!ParseCommandList(commands, {kScriptTokenEnd}, 0)) return false;
    if (event) {
        event->SetCommands(std::move(commands));
        // The name is taken before the move empties the pointer. The event joins the list before
        // the token after its end is read, so it stays there even if that read fails.
        m_eventNames.insert(event->GetName());
        m_events.push_back(std::move(event));
    }
    return Advance();  // past the "end" the list stopped at
}

// Resets a rejected event to null, which is how ParseEvent learns to discard the commands. False
// here means a duplicate, not a failed parse.
bool AYaccClass::AcceptUniqueEvent(std::unique_ptr<CEventClass>& event)
{
    // The names of the list are kept in a set: a script of thousands of
    // events must not compare each new one with all before it.
    if (m_eventNames.count(event->GetName()) != 0) {
        PushScriptMessage(script_texts::Format(script_texts::kEventDefinedTwice, event->GetName().c_str()));
        event.reset();
        return false;
    }
    return true;
}

bool AYaccClass::ParseEventHead(std::unique_ptr<CEventClass>& event)
{
    const int head = m_token.id;
    if (!Advance()) return false;
    std::string name;
    switch (head) {
    case kScriptTokenInitialise: event = std::make_unique<CInitEventClass>(); break;
    case kScriptTokenErrorEvent: event = std::make_unique<CErrorEvent>(1, "Unkown"); break;
    case kScriptTokenIdle: event = std::make_unique<CIdleEvent>(m_runtime.shared->firedEventCount); break;
    case kScriptTokenTrigger: event = std::make_unique<CTriggerEvent>(*m_runtime.triggerFrame); break;
    case kScriptTokenButton:
    case kScriptTokenTime: {
        // ParseValue turns a number into a constant, so button(3) and button(b) both end in a
        // lookup by name. An identifier must already be in the table.
        if (!Expect(kScriptTokenOpen) || !ParseValue(name) || !Expect(kScriptTokenClose)) return false;
        CVarClass* variable = m_runtime.variables->Find(name);
        if (head == kScriptTokenButton) {
            if (variable == nullptr) return Fatal(script_texts::kFatalButtonEvent);
            // Read once, while parsing: a later change of the variable does not move the event to
            // another bit. An assignment earlier in the script has not run yet, so its value is
            // not seen here.
            const int bit = script_values::TruncateToInt32(variable->GetNumber());
            event = std::make_unique<CBitSetEvent>(bit, *m_runtime.variables);
        } else {
            if (variable == nullptr) return Fatal(script_texts::kFatalTimeEvent);
            event = std::make_unique<CTimerEvent>(*variable, m_runtime.clock);
        }
        break;
    }
    case kScriptTokenReceive: {
        if (!Expect(kScriptTokenOpen)) return false;
        if (m_token.id == kScriptTokenIdentifier) {
            name = m_token.text;
            if (!Advance()) return false;
        } else if (m_token.id == kScriptTokenString) {
            std::string text = m_token.text;
            UnescapeString(text);
            AddConstant(kVarString, name).GetString() = std::move(text);
            if (!Advance()) return false;
        } else {
            return SyntaxError({kScriptTokenIdentifier, kScriptTokenString});
        }
        if (!Expect(kScriptTokenClose)) return false;
        CVarClass* variable = m_runtime.variables->Find(name);
        // An unknown identifier is no error here, unlike in button and time: the event is built
        // with an empty text. This text too is read while parsing.
        event = std::make_unique<CReceiveEvent>(*m_runtime.shared, variable != nullptr ? variable->GetString() : "",
                                                m_runtime.clock);
        break;
    }
    default: return false;
    }
    // True for button, time, trigger and receive, which may occur repeatedly; the duplicate check
    // runs when it is false.
    const bool unique = head != kScriptTokenInitialise && head != kScriptTokenErrorEvent && head != kScriptTokenIdle;
    if (!unique && !AcceptUniqueEvent(event)) return true;
    // Set before the commands are parsed, because their constructors take this name. A dropped
    // event returns above and leaves the earlier name in place.
    m_eventName = event->GetName();
    return true;
}

// Stops on a terminator without consuming it, so ParseIf can tell end from else. Eof is not among
// the terminators passed, so an event left open ends in a syntax error.
bool AYaccClass::ParseCommandList(ScriptCommandList& list, std::initializer_list<int> terminators, int depth)
{
    for (;;) {
        if (std::find(terminators.begin(), terminators.end(), m_token.id) != terminators.end()) return true;
        if (!ContainsToken(kCommandStartTokens, m_token.id)) return SyntaxError(JoinedTokens(kCommandStartTokens, terminators));
        std::unique_ptr<CCommandClass> command;
        // The semicolon is required after the last command as well, and after the end of an if.
        if (!ParseCommand(command, depth) || !Expect(kScriptTokenSemicolon)) return false;
        if (command) list.push_back(std::move(command));
    }
}

// Needs at least one argument: () and a trailing comma are refused by ParseArgument. Names are
// collected without a lookup, so an unknown identifier passes here.
bool AYaccClass::ParseParenthesisedArguments(std::vector<std::string>& names)
{
    if (!Expect(kScriptTokenOpen)) return false;
    for (;;) {
        std::string name;
        if (!ParseArgument(name)) return false;
        names.push_back(std::move(name));
        if (m_token.id != kScriptTokenComma) break;
        if (!Advance()) return false;
    }
    return Expect(kScriptTokenClose, {kScriptTokenComma, kScriptTokenClose});
}

bool AYaccClass::ParseCommand(std::unique_ptr<CCommandClass>& command, int depth)
{
    const int keyword = m_token.id;
    // Copied before Advance overwrites m_token; ParseAssignment needs the word as its target.
    const std::string word = m_token.text;
    if (!Advance()) return false;
    std::vector<std::string> names;
    switch (keyword) {
    case kScriptTokenInit: command = std::make_unique<CInitCommandClass>(m_runtime, m_eventName); return true;
    case kScriptTokenClearBuffer:
        command = std::make_unique<CEmptyBufferCommandClass>(m_runtime, m_eventName);
        return true;
    case kScriptTokenGetBuffer:
        command = std::make_unique<CGetBufferCommandClass>(m_runtime, m_eventName);
        return true;
    case kScriptTokenSend:
        if (!ParseParenthesisedArguments(names)) return false;
        // The kind of send command is fixed while parsing, so tcpMode must be set before Parse.
        if (m_runtime.shared->tcpMode != 0) {
            command = std::make_unique<CIPSendCommandClass>(m_runtime, m_eventName, std::move(names));
        } else {
            command = std::make_unique<CSendCommandClass>(m_runtime, m_eventName, std::move(names));
        }
        return true;
    case kScriptTokenEcho:
        if (!ParseParenthesisedArguments(names)) return false;
        command = std::make_unique<CEchoCommandClass>(m_runtime, m_eventName, std::move(names));
        return true;
    case kScriptTokenLog: {
        if (!ParseParenthesisedArguments(names)) return false;
        CVarClass* log = m_runtime.variables->Find("#Log");
        if (log == nullptr) return Fatal(script_texts::kFatalLog);
        command = std::make_unique<CLogCommandClass>(m_runtime, m_eventName, std::move(names), log);
        return true;
    }
    case kScriptTokenWait: {
        std::string name;
        if (!Expect(kScriptTokenOpen) || !ParseValue(name) || !Expect(kScriptTokenClose)) return false;
        CVarClass* duration = m_runtime.variables->Find(name);
        if (duration == nullptr) {
            PushScriptMessage(script_texts::kFatalWait);
            return Fatal(script_texts::kFatalWait);
        }
        command = std::make_unique<CWaitCommandClass>(m_runtime, m_eventName, *duration);
        return true;
    }
    case kScriptTokenSet: {
        if (!Expect(kScriptTokenOpen)) return false;
        if (m_token.id != kScriptTokenIdentifier) return SyntaxError({kScriptTokenIdentifier});
        const std::string target = m_token.text;
        std::string source;
        if (!Advance() || !Expect(kScriptTokenComma) || !ParseArgument(source) || !Expect(kScriptTokenClose)) {
            return false;
        }
        return Assign(command, target, source, script_texts::kFatalSetVar);
    }
    case kScriptTokenIdentifier: return ParseAssignment(command, word);
    case kScriptTokenIf: return ParseIf(command, depth);
    case kScriptTokenDummy: {
        if (!Expect(kScriptTokenOpen)) return false;
        std::string name;
        if (m_token.id == kScriptTokenIdentifier) {
            if (!Advance()) return false;
        } else if (m_token.id == kScriptTokenOpenBracket) {
            if (!ParseVectorLiteral(name)) return false;
        } else {
            return SyntaxError({kScriptTokenIdentifier, kScriptTokenOpenBracket});
        }
        return Expect(kScriptTokenClose);  // builds nothing
    }
    default: return false;
    }
}

bool AYaccClass::ParseAssignment(std::unique_ptr<CCommandClass>& command, const std::string& target)
{
    if (!Expect(kScriptTokenAssign)) return false;
    if (m_token.id == kScriptTokenAdd || m_token.id == kScriptTokenMultiply) {
        const bool add = m_token.id == kScriptTokenAdd;
        std::vector<std::string> names;
        if (!Advance() || !ParseParenthesisedArguments(names)) return false;
        if (!add) return true;  // multiply was never built; it builds nothing
        CVarClass* variable = m_runtime.variables->Find(target);
        if (variable == nullptr) {
            auto created = std::make_unique<CVarClass>(target, kVarNumber);
            variable = created.get();
            BestEffort(m_runtime.variables->Add(std::move(created)));
        }
        command = std::make_unique<CAddCommandClass>(m_runtime, m_eventName, *variable, std::move(names));
        return true;
    }
    std::string source;
    // Both words were handled above; they are passed so that the message for "x = ;" lists them as
    // valid.
    if (!ParseArgument(source, {kScriptTokenAdd, kScriptTokenMultiply})) return false;
    return Assign(command, target, source, script_texts::kFatalAssignVar);
}

// Shared by set and the = sign. Creates a missing target with the source's type but copies no
// value: after x = 5 is parsed, x exists as a number still at 0, and the 5 sits in a constant
// until the command runs.
bool AYaccClass::Assign(std::unique_ptr<CCommandClass>& command, const std::string& target,
                        const std::string& source, const char* fatalText)
{
    // Looked up before the target is created, so x = x with an unknown x fails instead of finding
    // itself.
    CVarClass* from = m_runtime.variables->Find(source);
    if (from == nullptr) return Fatal(fatalText);
    CVarClass* to = m_runtime.variables->Find(target);
    if (to == nullptr) {
        auto created = std::make_unique<CVarClass>(target, from->GetType());
        to = created.get();
        BestEffort(m_runtime.variables->Add(std::move(created)));
    }
    command = std::make_unique<CSetCommandClass>(m_runtime, m_eventName, *to, *from);
    return true;
}

bool AYaccClass::ParseIf(std::unique_ptr<CCommandClass>& command, int depth)
{
    std::vector<std::string> names;
    if (!ParseParenthesisedArguments(names) || !Expect(kScriptTokenThen)) return false;
    // Checked before the recursion. The outermost if has depth 0, so with a limit of 32 the 32nd
    // level passes at depth 31 and the 33rd is refused at 32.
    if (depth >= m_limits.maxIfNesting) {
        return Limit(script_texts::Format(script_texts::kScriptTooDeep, m_limits.maxIfNesting));
    }
    ScriptCommandList thenList;
    if (!ParseCommandList(thenList, {kScriptTokenEnd, kScriptTokenElse}, depth + 1)) return false;
    // Stays null without an else; an else with no commands gives an empty list instead.
    std::unique_ptr<ScriptCommandList> elseList;
    if (m_token.id == kScriptTokenElse) {
        elseList = std::make_unique<ScriptCommandList>();
        if (!Advance() || !ParseCommandList(*elseList, {kScriptTokenEnd}, depth + 1)) return false;
    }
    if (!Advance()) return false;  // the "end" the list stopped at
    command = std::make_unique<CIfThenElseCommandClass>(m_runtime, m_eventName, std::move(names),
                                                        std::move(thenList), std::move(elseList));
    return true;
}

CVarClass& AYaccClass::AddConstant(CVarType type, std::string& name)
{
    // fetch_add gives each caller its own number even when parsers of different runtimes run at
    // the same time.
    name = "@CONST" + std::to_string(g_scriptConstantCounter.fetch_add(1));
    auto constant = std::make_unique<CVarClass>(name, type);
    CVarClass& variable = *constant;
    BestEffort(m_runtime.variables->Add(std::move(constant)));
    return variable;
}

std::string AYaccClass::AddBooleanLiteral(const char* name, int32_t value)
{
    // Added on first use and shared afterwards, so a script with many true literals gets a single
    // entry.
    if (m_runtime.variables->Find(name) == nullptr) {
        auto literal = std::make_unique<CVarClass>(name, kVarBoolean);
        literal->GetBoolean() = value;
        BestEffort(m_runtime.variables->Add(std::move(literal)));
    }
    return name;
}

// Leaves in name the variable that stands for the argument; an identifier is not looked up. A
// literal's value must be stored before Advance replaces the token that holds its text.
bool AYaccClass::ParseArgument(std::string& name, std::initializer_list<int> alsoExpected)
{
    switch (m_token.id) {
    case kScriptTokenIdentifier: name = m_token.text; return Advance();
    case kScriptTokenNumber: AddConstant(kVarNumber, name).GetNumber() = script_format::ParseNumber(m_token.text); return Advance();
    case kScriptTokenString: {
        std::string text = m_token.text;
        UnescapeString(text);
        AddConstant(kVarString, name).GetString() = std::move(text);
        return Advance();
    }
    case kScriptTokenTrue: name = AddBooleanLiteral("@TRUE", 1); return Advance();
    case kScriptTokenFalse: name = AddBooleanLiteral("@FALSE", 0); return Advance();
    case kScriptTokenOpenBracket: return ParseVectorLiteral(name);
    default: return SyntaxError(JoinedTokens(kArgumentStartTokens, alsoExpected));
    }
}

bool AYaccClass::ParseValue(std::string& name)
{
    if (m_token.id == kScriptTokenIdentifier) {
        name = m_token.text;
        return Advance();
    }
    if (m_token.id == kScriptTokenNumber) {
        AddConstant(kVarNumber, name).GetNumber() = script_format::ParseNumber(m_token.text);
        return Advance();
    }
    return SyntaxError({kScriptTokenIdentifier, kScriptTokenNumber});
}

// Components are resolved to numbers now, so later changes of a variable do not reach the vector,
// and an unknown identifier counts as 0. For [1, 2, y] with y unknown the value is (1, 2, 0); 1
// and 2 take a constant each and the vector a third.
bool AYaccClass::ParseVectorLiteral(std::string& name)
{
    std::string components[3];
    if (!Expect(kScriptTokenOpenBracket)) return false;
    for (int i = 0; i < 3; ++i) {
        if (!ParseValue(components[i])) return false;
        if (!Expect(i < 2 ? kScriptTokenComma : kScriptTokenCloseBracket)) return false;
    }
    CVector value;
    for (int i = 0; i < 3; ++i) {
        CVarClass* component = m_runtime.variables->Find(components[i]);
        value[i] = component != nullptr ? component->GetNumber() : 0.0;
    }
    AddConstant(kVarVector, name).GetVector() = value;
    return true;
}

int ReadScriptFile(const std::string& path, const ScriptFolders& folders, std::string& text, size_t maxBytes)
{
    // Tested first, so a path outside the folders is refused without a read.
    if (!IsInsideScriptFolders(path, folders)) {
        return SetRootErrorFromMap(SCRIPTFILE_READ_OUTSIDEFOLDERS, nullptr, ErrorParameter("$path", path));
    }
    std::string full = MakeAbsolutePath(path);
    if (!ZFileHandler::IsAbsolutePath(full)) full = MakeAbsolutePath("./" + full);
    std::string bytes;
    // Reads into a local so that text changes on success alone. The reader's error stays the root,
    // with SCRIPTFILE_READ added on top.
    if (ReadRegularFile(full, bytes, maxBytes) != 0) return AddCascadedError(SCRIPTFILE_READ);
    text = std::move(bytes);
    return 0;
}
