#pragma once
// The commands of an output-protocol script: the base every command derives
// from, and the four output commands, which format variables into a text and
// hand it on: send (to the host over the serial port or TCP), echo (to the
// program's debug output) and log (appended to the file named by #Log).
//
// An event prepares its commands once, when the protocol initialises, and
// executes them in order whenever it fires. A command borrows the script
// runtime and the variables of its table, which outlive it.
//
//   CEchoCommandClass echo(runtime, "Init", {"@CONST0", "#Origin"});
//   BestEffort(echo.Prepare());   // resolves the variables, splits the format
//   BestEffort(echo.Execute());   // formats and writes
//
// A format is a script's String: its '%' conversions are split among the
// variables that follow it and checked at preparation. Each piece must hold
// exactly the conversions of its variable (three for a Vector, one
// otherwise) with a letter that suits its type (f F e E g G a A for numbers
// and vectors, s for a String, d i o u x X c for a Boolean), widths and
// precisions written as digits below 2000, and no %n, '*' or '$'; any other
// piece is reported and the command then writes nothing. A checksum part
// %XOR(start, stop, layout) stands for the layout's text of the XOR of the
// output's bytes from index start + 1 on; it never grows past the width that
// the layout gives for 0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CVarClass;
struct ScriptRuntime;

class CCommandClass {
public:
    CCommandClass(ScriptRuntime& runtime, std::string eventName, std::string keyword,
                  std::vector<std::string> argumentNames);
    virtual ~CCommandClass();
    CCommandClass(const CCommandClass&) = delete;
    CCommandClass& operator=(const CCommandClass&) = delete;

    // Looks every argument up; false, after reporting each missing one.
    [[nodiscard]] virtual bool Prepare();
    // Runs the command; the base does nothing.
    [[nodiscard]] virtual bool Execute();

    // "command '<keyword>' in event '<event>' \n\r", in front of every message.
    std::string GetDescription() const;
    const std::string& GetKeyword() const { return m_keyword; }
    const std::string& GetEventName() const { return m_eventName; }
    const std::vector<std::string>& GetArgumentNames() const { return m_argumentNames; }

protected:
    // The description followed by the text, to the script's pending messages.
    void Report(const std::string& text) const;

    ScriptRuntime& m_runtime;

private:
    std::string m_eventName;
    std::string m_keyword;
    std::vector<std::string> m_argumentNames;
};

// Longest piece a conversion may give, and longest text an output command
// hands on; longer ones are cut.
constexpr size_t kMaxScriptPieceChars = 1999;
constexpr size_t kMaxScriptOutputChars = 2047;
// The byte that stands for the checksum in a prepared format.
constexpr char kScriptChecksumPlaceholder = '\xFE';

// The preparation and execution the output commands share.
class ScriptOutputCommand : public CCommandClass {
public:
    using CCommandClass::CCommandClass;

    bool Prepare() override;
    // Formats the variables, fills in the checksum and hands the text to
    // Output; false without writing when the preparation failed.
    bool Execute() override;
    // Delivers the finished text.
    [[nodiscard]] virtual bool Output(const std::string& text) = 0;

    // The format pieces, entry 0 the whole format when there are two or more
    // variables.
    const std::vector<std::string>& GetFormats() const { return m_formats; }

private:
    std::string PrepareChecksum(const std::string& format);
    bool CheckPiece(const std::string& piece, const CVarClass& variable);
    std::string FormatVariable(size_t index) const;
    void WriteChecksum(std::string& out) const;

    std::vector<CVarClass*> m_variables;  // in the engine's table
    std::vector<std::string> m_formats;
    std::string m_checksumFormat;
    int64_t m_checksumStart = -1;
    int64_t m_checksumStop = -1;
    size_t m_checksumWidth = 0;
    bool m_prepared = false;
};

// The send commands give the script false when the host cannot take the
// text (the serial line failed, no TCP host is connected), on every failed
// send. The user is told of the first failed send of a run of the protocol,
// across every send command of the script, and of a later one only after
// minutes without one (ScriptRuntime::sendFailures): a host that leaves and
// comes back again and again is told once. The log gets every failed send
// and the send that goes out after them.

// "send" over the serial port.
class CSendCommandClass : public ScriptOutputCommand {
public:
    CSendCommandClass(ScriptRuntime& runtime, std::string eventName, std::vector<std::string> argumentNames);
    bool Output(const std::string& text) override;
};

// "send" over the TCP connection.
class CIPSendCommandClass : public ScriptOutputCommand {
public:
    CIPSendCommandClass(ScriptRuntime& runtime, std::string eventName, std::vector<std::string> argumentNames);
    bool Output(const std::string& text) override;
};

// "echo" to the debug output; writes nothing once it was withdrawn.
class CEchoCommandClass : public ScriptOutputCommand {
public:
    CEchoCommandClass(ScriptRuntime& runtime, std::string eventName, std::vector<std::string> argumentNames);
    bool Output(const std::string& text) override;
};

// "log": appends the text to the file that #Log names. The file must lie in
// the program's data or script folder (a script cannot write elsewhere) and
// be a regular file; it is created when missing. A file outside the folders
// gives false and nothing is written; the user is told of the first refusal
// of a run of the protocol only, across every log command of the script and
// whatever path it names, however many logs are written in between
// (ScriptRuntime::logRefusals); the log gets every refusal.
class CLogCommandClass : public ScriptOutputCommand {
public:
    CLogCommandClass(ScriptRuntime& runtime, std::string eventName, std::vector<std::string> argumentNames,
                     CVarClass* logVariable);
    bool Output(const std::string& text) override;

private:
    CVarClass* m_logVariable;  // #Log in the engine's table, or null
};
