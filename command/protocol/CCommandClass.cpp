/*
 * Formats the variables of a script command into one text and delivers it over a serial port, a
 * TCP connection, the debug output or a log file. Prepare resolves the argument names to variable
 * pointers and, with two or more arguments, splits the string of the first into one format piece
 * for each variable after it. Execute then formats the pieces in order, joins them, fills in the
 * checksum and passes the text to the Output of the concrete command. It relies on the pointers,
 * pieces and checksum fields that a successful Prepare left behind, and gives false without one.
 * Messages to the user about failed sends and refused logs pass through gates in the shared
 * runtime, so commands influence each other there.
 */
#include "command/protocol/CCommandClass.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "command/protocol/CVarClass.h"
#include "command/protocol/ScriptMessages.h"
#include "command/protocol/ScriptRuntime.h"
#include "command/protocol/internal/ScriptFormat.h"
#include "command/protocol/internal/ScriptTexts.h"
#include "core/Status.h"
#include "core/UniqueFd.h"
#include "core/ZFileHandler.h"

using script_format::LayoutKind;

CCommandClass::CCommandClass(ScriptRuntime& runtime, std::string eventName, std::string keyword,
                             std::vector<std::string> argumentNames)
    : m_runtime(runtime),
      m_eventName(std::move(eventName)),
      m_keyword(std::move(keyword)),
      m_argumentNames(std::move(argumentNames))
{
}

CCommandClass::~CCommandClass() = default;

std::string CCommandClass::GetDescription() const
{
    return script_texts::Format(script_texts::kCommandDescription, m_keyword.c_str(), m_eventName.c_str());
}

void CCommandClass::Report(const std::string& text) const
{
    PushScriptMessage(GetDescription() + text);
}

bool CCommandClass::Prepare()
{
    bool ok = true;
    for (const std::string& name : m_argumentNames) {
        // Without a variable table every name counts as missing and is reported.
        if (m_runtime.variables != nullptr && m_runtime.variables->Find(name) != nullptr) continue;
        Report(script_texts::UnknownVariable(name));
        ok = false;
    }
    return ok;
}

bool CCommandClass::Execute()
{
    return true;
}

namespace {

// The leading part of source that holds exactly n '%' (every '%' counts, each
// of a "%%" too), ending before the next one; false when it holds fewer.
bool SplitFormat(const std::string& source, int n, std::string& head, std::string& tail)
{
    // Literal text stays with the conversion before it: "X%f Y%f" with n = 1 gives the head "X%f
    // Y" and the tail "%f". Text before the first '%' goes into the first head. When source holds
    // exactly n, the head is all of it and the tail is empty.
    int seen = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '%') continue;
        if (seen == n) {
            head = source.substr(0, i);
            tail = source.substr(i);
            return true;
        }
        ++seen;
    }
    if (seen < n) {
        head.clear();
        tail = source;
        return false;
    }
    head = source;
    tail.clear();
    return true;
}

// Reads an integer as "%d" of sscanf does: blanks, a sign, digits. Saturates.
bool ReadChecksumInteger(const std::string& text, size_t& i, int64_t& value)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    // The digits are scanned with j, and i moves past them only on success; after a failure i
    // stands behind the blanks and value keeps what the caller put there.
    size_t j = i;
    bool negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    const size_t digits = j;
    int64_t magnitude = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
        // Clamping at each digit keeps magnitude at INT_MAX or below, so the next magnitude * 10 +
        // 9 still fits in 64 bits however many digits follow.
        magnitude = std::min<int64_t>(magnitude * 10 + (text[j] - '0'), INT_MAX);
        ++j;
    }
    if (j == digits) return false;
    value = negative ? -magnitude : magnitude;
    i = j;
    return true;
}

// Takes the characters up to the next blank, as "%s" of sscanf does. At the end of the text it
// gives false and leaves word alone.
bool ReadChecksumWord(const std::string& text, size_t& i, std::string& word)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' && text[i] != '\r') ++i;
    if (i == start) return false;
    // The word is cut to 199 characters, but i has already passed all of it.
    word = text.substr(start, std::min<size_t>(i - start, 199));
    return true;
}

}  // namespace

// Replaces the first %XOR(...) part by a run of placeholder bytes and keeps its settings for
// WriteChecksum. For "%XOR(0, 5, %02X)" the start becomes 1, the stop 6 and the width 2, since 0
// prints as "00", so two placeholders take its place. A format without the part, or without a ')'
// after it, comes back unchanged.
std::string ScriptOutputCommand::PrepareChecksum(const std::string& format)
{
    m_checksumStart = -1;
    m_checksumStop = -1;
    m_checksumFormat.clear();
    m_checksumWidth = 0;
    const size_t xorAt = format.find("%XOR");
    if (xorAt == std::string::npos) return format;
    const size_t close = format.find(')', xorAt);
    if (close == std::string::npos) return format;
    // Skips the five characters of "%XOR(". In "%XOR)" the ')' comes sooner, and without the limit
    // close - innerStart would wrap around to a huge length.
    const size_t innerStart = std::min(xorAt + 5, close);
    std::string inner = format.substr(innerStart, close - innerStart);
    // The readers below separate their fields at blanks only, so the commas have to become blanks
    // first.
    std::replace(inner.begin(), inner.end(), ',', ' ');
    size_t at = 0;
    int64_t first = -1;
    int64_t second = -1;
    const bool complete = ReadChecksumInteger(inner, at, first) && ReadChecksumInteger(inner, at, second) &&
                          ReadChecksumWord(inner, at, m_checksumFormat);
    // An incomplete part is reported but does not stop the preparation. A number that was not read
    // stays -1, which makes its index 0, and a missing layout leaves the width 0, so the part
    // vanishes from the format.
    if (!complete) Report(script_texts::kChecksumLayout);
    m_checksumStart = first + 1;
    m_checksumStop = second + 1;
    if (!m_checksumFormat.empty()) {
        if (script_format::CheckLayout(m_checksumFormat, LayoutKind::kInteger, 1)) {
            m_checksumWidth = script_format::FormatInteger(m_checksumFormat, 0, kMaxScriptPieceChars).size();
        } else {
            Report(script_texts::Format(script_texts::kChecksumLayoutRefused, m_checksumFormat.c_str()));
            m_checksumFormat.clear();
        }
    }
    return format.substr(0, xorAt) + std::string(m_checksumWidth, kScriptChecksumPlaceholder) +
           format.substr(close + 1);
}

// The number of conversions asked for here must agree with the number of '%' that Prepare splits
// off for the type: three for a vector, one otherwise. A type outside the switch is refused as
// well.
bool ScriptOutputCommand::CheckPiece(const std::string& piece, const CVarClass& variable)
{
    bool suits = false;
    switch (variable.GetType()) {
    case kVarNumber: suits = script_format::CheckLayout(piece, LayoutKind::kDouble, 1); break;
    case kVarString: suits = script_format::CheckLayout(piece, LayoutKind::kText, 1); break;
    case kVarVector: suits = script_format::CheckLayout(piece, LayoutKind::kDouble, 3); break;
    case kVarBoolean: suits = script_format::CheckLayout(piece, LayoutKind::kInteger, 1); break;
    }
    if (!suits) {
        Report(script_texts::Format(script_texts::kLayoutRefused, piece.c_str(), variable.GetName().c_str(),
                                    GetVarTypeName(variable.GetType())));
    }
    return suits;
}

bool ScriptOutputCommand::Prepare()
{
    // Cleared first, so that each early return below leaves a command that Execute refuses to run.
    m_prepared = false;
    bool ok = CCommandClass::Prepare();
    m_variables.clear();
    for (const std::string& name : GetArgumentNames()) {
        if (!ok) break;
        // The pointers are kept, so Execute reads the values current at that moment without
        // another lookup.
        CVarClass* variable = m_runtime.variables != nullptr ? m_runtime.variables->Find(name) : nullptr;
        if (variable == nullptr) ok = false;
        else m_variables.push_back(variable);
    }
    m_formats.clear();
    if (!ok || m_variables.empty()) return false;
    // A lone variable is the content, not a format: a String goes through "%s", so '%' signs in it
    // are plain text and a %XOR part is not evaluated.
    if (m_variables.size() == 1) {
        // Indexed by the variable's type, so the entries must stay in the order of the type's
        // values.
        static constexpr const char* kSingleFormats[] = {"%f", "%s", "[%f, %f, %f]", "%d"};
        m_formats.emplace_back(kSingleFormats[m_variables[0]->GetType()]);
        m_prepared = true;
        return true;
    }
    // The checksum part has to go before the split, because the '%' signs of "%XOR" and of its
    // layout would be counted as conversions. The format string is read here only; a later change
    // to that variable has no effect until the next Prepare.
    std::string remaining = PrepareChecksum(m_variables[0]->GetString());
    // Entry 0 is never written. It keeps the indexes of m_formats in step with those of
    // m_variables.
    m_formats.push_back(remaining);
    for (size_t i = 1; i < m_variables.size() && ok; ++i) {
        std::string head;
        std::string tail;
        if (!SplitFormat(remaining, m_variables[i]->GetType() == kVarVector ? 3 : 1, head, tail)) {
            Report(script_texts::kTooFewSpecifiers);
            ok = false;
            break;
        }
        m_formats.push_back(head);
        remaining = tail;
    }
    if (ok) {
        // Surplus conversions are reported without failing the preparation. The rest, from the
        // first surplus '%' on, is in no piece and so is not written.
        if (remaining.find('%') != std::string::npos) Report(script_texts::kTooManySpecifiers);
    }
    for (size_t i = 1; i < m_formats.size() && ok; ++i) ok = CheckPiece(m_formats[i], *m_variables[i]);
    m_prepared = ok;
    return ok;
}

std::string ScriptOutputCommand::FormatVariable(size_t index) const
{
    CVarClass& variable = *m_variables[index];
    const std::string& piece = m_formats[index];
    switch (variable.GetType()) {
    case kVarNumber: return script_format::FormatDouble(piece, variable.GetNumber(), kMaxScriptPieceChars);
    case kVarString: return script_format::FormatText(piece, variable.GetString(), kMaxScriptPieceChars);
    case kVarVector: {
        const CVector& v = variable.GetVector();
        return script_format::FormatDoubles(piece, v[0], v[1], v[2], kMaxScriptPieceChars);
    }
    case kVarBoolean:
        // A piece without a plain "%d" ("%5d", "%x") gives the bare value.
        if (piece.find("%d") != std::string::npos) {
            return script_format::FormatInteger(piece, variable.GetBoolean(), kMaxScriptPieceChars);
        }
        return std::to_string(variable.GetBoolean());
    }
    return std::string();
}

// Must run on the joined text, since the XOR spans all pieces. For "$AB*" followed by two
// placeholders, with start 1 and layout "%02X", it takes 0x41 ^ 0x42 ^ 0x2A = 0x29 and the text
// becomes "$AB*29".
void ScriptOutputCommand::WriteChecksum(std::string& out) const
{
    const size_t placeholder = out.find(kScriptChecksumPlaceholder);
    if (placeholder == std::string::npos) return;
    // A negative start is raised to 0, and a start past the end leaves the checksum 0. Placeholder
    // bytes are left out of the XOR, while the text behind them counts. The cast to unsigned char
    // keeps bytes above 0x7F from being sign-extended into the upper bits.
    unsigned checksum = 0;
    // The stop index never limited the range; the checksum runs to the end.
    for (size_t i = static_cast<size_t>(std::max<int64_t>(m_checksumStart, 0)); i < out.size(); ++i) {
        if (out[i] != kScriptChecksumPlaceholder) checksum ^= static_cast<unsigned char>(out[i]);
    }
    // Without a layout no placeholder was put in, so the byte found belongs to the text itself and
    // stays.
    if (m_checksumFormat.empty()) return;
    const std::string text =
        script_format::FormatInteger(m_checksumFormat, static_cast<int>(checksum), kMaxScriptPieceChars);
    // The placeholder is as wide as the layout's text for 0; a wider checksum
    // ("%X" of 0x66) is written whole and moves the characters after it on.
    size_t width = 0;
    while (width < m_checksumWidth && placeholder + width < out.size() &&
           out[placeholder + width] == kScriptChecksumPlaceholder) {
        ++width;
    }
    out.replace(placeholder, width, text);
}

bool ScriptOutputCommand::Execute()
{
    if (!m_prepared) return false;
    std::string out;
    // With two or more variables the first one is the format and is not written itself.
    const size_t first = m_variables.size() >= 2 ? 1 : 0;
    for (size_t i = first; i < m_variables.size(); ++i) out += FormatVariable(i);
    WriteChecksum(out);
    // The cut comes after the checksum, so the XOR also covers bytes that are dropped here.
    if (out.size() > kMaxScriptOutputChars) out.resize(kMaxScriptOutputChars);
    return Output(out);
}

CSendCommandClass::CSendCommandClass(ScriptRuntime& runtime, std::string eventName,
                                     std::vector<std::string> argumentNames)
    : ScriptOutputCommand(runtime, std::move(eventName), "send", std::move(argumentNames))
{
}

namespace {

// Tells the failed send when the runtime's gate lets it through.
void TellFailedSend(ScriptRuntime& runtime, const char* text)
{
    if (runtime.sendFailures.Note(runtime.clock.Now(), text)) PushScriptMessage(text);
}

void NoteSendWentOut(ScriptRuntime& runtime)
{
    runtime.sendFailures.NoteSuccess(runtime.clock.Now());
}

}  // namespace

bool CSendCommandClass::Output(const std::string& text)
{
    // An empty text succeeds even without a port and does not count as a send that went out.
    if (text.empty()) return true;
    ScriptHostPort* port = m_runtime.shared->serialPort;
    if (port == nullptr || !port->Write(text)) {
        TellFailedSend(m_runtime, script_texts::kSerialWriteFailed);
        return false;
    }
    NoteSendWentOut(m_runtime);
    return true;
}

CIPSendCommandClass::CIPSendCommandClass(ScriptRuntime& runtime, std::string eventName,
                                         std::vector<std::string> argumentNames)
    : ScriptOutputCommand(runtime, std::move(eventName), "send", std::move(argumentNames))
{
}

bool CIPSendCommandClass::Output(const std::string& text)
{
    if (text.empty()) return true;
    ScriptHostPort* connection = m_runtime.shared->tcpConnection;
    // Only a missing or unconnected connection gives false here; the result of Write is not passed
    // on, and the gate is told of a success either way.
    if (connection == nullptr || !connection->IsConnected()) {
        TellFailedSend(m_runtime, script_texts::kTcpWriteFailed);
        return false;
    }
    // What the connection does with the bytes is its own affair; it tells
    // a refusal itself.
    BestEffort(connection->Write(text));
    NoteSendWentOut(m_runtime);
    return true;
}

CEchoCommandClass::CEchoCommandClass(ScriptRuntime& runtime, std::string eventName,
                                     std::vector<std::string> argumentNames)
    : ScriptOutputCommand(runtime, std::move(eventName), "echo", std::move(argumentNames))
{
}

bool CEchoCommandClass::Output(const std::string& text)
{
    m_runtime.shared->WriteDebugOutput(text);
    return true;
}

CLogCommandClass::CLogCommandClass(ScriptRuntime& runtime, std::string eventName,
                                   std::vector<std::string> argumentNames, CVarClass* logVariable)
    : ScriptOutputCommand(runtime, std::move(eventName), "log", std::move(argumentNames)), m_logVariable(logVariable)
{
}

namespace {

// The real folder of path's directory, when it lies inside one of the real
// script folders: a link inside data/ that leads elsewhere does not count.
bool RealDirectoryInside(const std::string& path, const ScriptFolders& folders)
{
    // The directory is resolved instead of the file, because the log may not exist yet and
    // realpath fails on a missing path. For the same reason a log in a missing directory is
    // refused.
    std::string directory;
    if (!ZFileHandler::GetDirectoryOfPath(path, directory)) return false;
    char resolved[PATH_MAX];
    if (realpath(directory.c_str(), resolved) == nullptr) return false;
    // The dummy file name turns the directory back into a file path, the form in which Output
    // hands its path to the same check.
    const std::string real = std::string(resolved) + "/x";
    ScriptFolders realFolders;
    // The script folders are resolved too; if one of them is itself reached through a link, its
    // unresolved name would not match the resolved directory.
    for (const auto& [from, to] : {std::pair{&folders.data, &realFolders.data},
                                   std::pair{&folders.script, &realFolders.script}}) {
        char folder[PATH_MAX];
        if (realpath(from->c_str(), folder) != nullptr) *to = folder;
    }
    return IsInsideScriptFolders(real, realFolders);
}

}  // namespace

bool CLogCommandClass::Output(const std::string& text)
{
    if (m_logVariable == nullptr) return false;
    // The name is read at each execution, so a changed variable takes effect with the next log.
    std::string path = MakeAbsolutePath(m_logVariable->GetString());
    if (!ZFileHandler::IsAbsolutePath(path)) path = MakeAbsolutePath("./" + path);
    ZFileHandler::NormalisePath(path);
    // The first check judges the path as written, the second where its directory really leads.
    // Both work on the same normalised string that is opened below.
    if (!IsInsideScriptFolders(path, m_runtime.folders) || !RealDirectoryInside(path, m_runtime.folders)) {
        const std::string refusal =
            script_texts::Format(script_texts::kLogOutsideFolders, m_logVariable->GetString().c_str());
        if (m_runtime.logRefusals.Note(m_runtime.clock.Now(), refusal)) Report(refusal);
        return false;
    }
    // O_NOFOLLOW covers the last path component, which the directory check does not resolve: a
    // link there makes the open fail. O_NONBLOCK keeps the open from waiting on a FIFO that has no
    // reader.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!fd.IsValid()) return false;
    struct stat status {};
    // Asking the descriptor and not the path judges the very file that was opened, before a byte
    // is written to it.
    if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // A write may take only part of the text, so the loop goes on from what was written. A count
    // of 0 ends it as a failure instead of looping forever, and a failure midway leaves the
    // earlier part in the file. An empty text still creates the file and gives true.
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd.Get(), text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<size_t>(count);
    }
    return true;
}
