#include "core/ZErrorHandler.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <sys/stat.h>

#include "core/AtomicFileWriter.h"
#include "core/LeadingNumber.h"
#include "core/RegularFile.h"
#include "core/ZErrorMap.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZLogger.h"
#include "core/internal/CoreErrorTexts.h"

namespace {

constexpr char kTreeSeparator = '\xA7';
const char* const kMaxReachedText = "Maximum Number of Error Messages exceeded. (ERRORTREE_MAX_REACHED)";

// Reads a code field as the C runtime's atoi would, but never overflows: a
// field that is no number, or too large, reads as 0.
int32_t ParseCode(std::string_view field)
{
    int32_t code = 0;
    return ReadLeadingNumber(field, INT32_MIN, INT32_MAX, code) != 0 ? code : 0;
}

void LogDecoded(int eventType, int32_t code)
{
    ZLogger::GetInstance()->Log(eventType, code, code / 100, 0, nullptr, nullptr);
}

// The handler lives on the heap and a thread_local owner frees it when the
// thread ends. A destructor that runs after that on the same thread (a static
// object's, at program exit) gets a fresh handler instead of a freed one.
struct HandlerOwner {
    ZErrorHandler* handler = nullptr;
    ~HandlerOwner();
};

thread_local bool t_ownerGone = false;
thread_local ZErrorHandler* t_lateHandler = nullptr;

HandlerOwner::~HandlerOwner()
{
    std::unique_ptr<ZErrorHandler> owned(handler);
    handler = nullptr;
    t_ownerGone = true;
}

}  // namespace

void ZErrorHandler::SetRootError(int code, const std::string& text)
{
    m_codes[0] = code;
    m_texts[0] = text;
    m_lastIndex = 0;
}

void ZErrorHandler::SetError(int code, const std::string& text)
{
    if (std::string* entry = NextEntry(code)) *entry = text;
}

void ZErrorHandler::SetRootErrorWithMapText(int code)
{
    m_codes[0] = code;
    ZErrorMap::GetInstance().CopyErrorText(code, m_texts[0]);
    m_lastIndex = 0;
}

void ZErrorHandler::SetErrorWithMapText(int code)
{
    if (std::string* entry = NextEntry(code)) ZErrorMap::GetInstance().CopyErrorText(code, *entry);
}

std::string* ZErrorHandler::NextEntry(int code)
{
    if (m_lastIndex + 1 >= kMaxEntries) {
        m_lastIndex = kMaxEntries - 1;
        m_codes[m_lastIndex] = ERRORTREE_MAX_REACHED;
        m_texts[m_lastIndex] = kMaxReachedText;
        return nullptr;
    }
    ++m_lastIndex;
    m_codes[m_lastIndex] = code;
    return &m_texts[m_lastIndex];
}

int ZErrorHandler::GetErrorCode() const
{
    return m_codes[0];
}

bool ZErrorHandler::ContainsErrorCode(int code) const
{
    for (int i = 0; i <= m_lastIndex; ++i)
        if (m_codes[i] == code) return true;
    return false;
}

std::string ZErrorHandler::GetRootErrorText() const
{
    return m_texts[0];
}

namespace {
int ClampIndex(int index, int lastIndex)
{
    if (index < 0 || lastIndex < 0) return 0;
    return index > lastIndex ? lastIndex : index;
}
}  // namespace

std::string ZErrorHandler::GetErrorTextAt(int index) const
{
    return m_texts[ClampIndex(index, m_lastIndex)];
}

int ZErrorHandler::GetErrorCodeAt(int index) const
{
    return m_codes[ClampIndex(index, m_lastIndex)];
}

bool ZErrorHandler::ContainsModule(short module) const
{
    const int64_t first = int64_t{module} * 100;
    for (int i = 0; i <= m_lastIndex; ++i)
        if (m_codes[i] >= first && m_codes[i] < first + 100) return true;
    return false;
}

std::string ZErrorHandler::GetErrorCodeList() const
{
    std::string list;
    for (int i = 0; i <= m_lastIndex; ++i) {
        if (i > 0) list += ':';
        list += std::to_string(m_codes[i]);
    }
    return list;
}

std::string ZErrorHandler::GetWrappedErrorCodeList(int lineLength) const
{
    std::string list;
    for (int i = m_lastIndex; i >= 0; --i) {
        if (i < m_lastIndex) list += ':';
        list += std::to_string(m_codes[i]);
    }
    if (lineLength < 0) return list;

    // The position of the last ":" is taken once, before any line feed goes in,
    // as the user messages are laid out.
    const size_t lastColon = list.rfind(':');
    const size_t step = static_cast<size_t>(lineLength);
    size_t limit = step;
    for (;;) {
        const size_t colon = list.rfind(':', limit);
        if (colon == std::string::npos) break;
        // A code longer than the line would find the same ":" again; one line
        // feed after it is enough, and the loop goes on past it.
        const bool alreadyBroken = colon + 1 < list.size() && list[colon + 1] == '\n';
        if (colon != lastColon && !alreadyBroken) list.insert(colon + 1, 1, '\n');
        limit += step;
        if (limit >= list.size()) break;
    }
    return list;
}

std::string ZErrorHandler::EncodeToString() const
{
    std::string encoded;
    for (int i = 0; i <= m_lastIndex; ++i) {
        if (i > 0) encoded += kTreeSeparator;
        encoded += std::to_string(m_codes[i]);
        encoded += kTreeSeparator;
        encoded += m_texts[i];
    }
    return encoded;
}

ZErrorHandler::SavedTree ZErrorHandler::SaveTree() const
{
    SavedTree saved;
    saved.entries.reserve(static_cast<size_t>(m_lastIndex + 1));
    for (int i = 0; i <= m_lastIndex; ++i) saved.entries.emplace_back(m_codes[i], m_texts[i]);
    return saved;
}

void ZErrorHandler::RestoreTree(const SavedTree& saved)
{
    // As empty as a handler that never held an error: the root code reads 0.
    for (int i = 0; i <= m_lastIndex; ++i) {
        m_codes[i] = 0;
        m_texts[i].clear();
    }
    m_lastIndex = -1;
    for (const auto& [code, text] : saved.entries) {
        if (m_lastIndex + 1 >= kMaxEntries) break;
        ++m_lastIndex;
        m_codes[m_lastIndex] = code;
        m_texts[m_lastIndex] = text;
    }
}

void ZErrorHandler::DecodeFromString(const std::string& text)
{
    const std::string_view all(text);
    size_t separator = all.find(kTreeSeparator);
    if (separator == std::string_view::npos) return;

    const auto textUntilSeparator = [&all](size_t start, size_t& next) {
        next = all.find(kTreeSeparator, start);
        return std::string(all.substr(start, next == std::string_view::npos ? all.npos : next - start));
    };

    size_t next = 0;
    const int32_t rootCode = ParseCode(all.substr(0, separator));
    SetRootError(rootCode, textUntilSeparator(separator + 1, next));
    LogDecoded(kLogRootError, rootCode);

    while (next != std::string_view::npos) {
        const size_t codeStart = next + 1;
        separator = all.find(kTreeSeparator, codeStart);
        if (separator == std::string_view::npos) {
            // A code without its text: keep the code when there is one.
            if (codeStart < all.size()) {
                const int32_t code = ParseCode(all.substr(codeStart));
                SetError(code, std::string());
                LogDecoded(kLogCascadeError, code);
            }
            break;
        }
        const int32_t code = ParseCode(all.substr(codeStart, separator - codeStart));
        SetError(code, textUntilSeparator(separator + 1, next));
        LogDecoded(kLogCascadeError, code);
    }
}

namespace {

constexpr char kUserMessageFileName[] = "ErrorMap.csv";
// Beside the program's folder; its first line names the table of the language.
constexpr char kUserMessageConfiguration[] = "../settings/VORN_errormap.cfg";

// The configuration or the table, whole. They lie in the settings folder,
// which a user may fill with anything: only a regular file up to the cap of
// settings files is read, so that a FIFO cannot hold the thread that shows
// its first message and a link to a device or a huge file cannot fill the
// memory. Nothing is raised: the tree being shown stays as it is; a file
// there that is refused is logged.
bool ReadUserMessageFile(const std::string& path, std::string& bytes, const void* handler)
{
    const int code = ReadRegularFileQuietly(path, bytes, GetMaxLoadedFileBytes(LoadedFileKind::kSettings));
    if (code == 0) return true;
    struct stat entry {};
    const bool missing = code == ZFILEHANDLER_READFILE_FAILED && ::lstat(path.c_str(), &entry) != 0;
    if (!missing) LogDismissedError(code, handler);
    return false;
}

void StripLineEnd(std::string& line)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// Reads a decimal number at the start of the text as a stream would: white
// space, a sign, digits. The text then starts after the digits.
bool ReadNumber(std::string_view& text, int32_t& value)
{
    const size_t taken = ReadLeadingNumber(text, INT32_MIN, INT32_MAX, value);
    if (taken == 0) return false;
    text.remove_prefix(taken);
    return true;
}

// One line "root;detail;message": false when the numbers cannot be read,
// which ends the table.
bool ParseUserMessageLine(std::string_view line, int32_t& rootCode, ZErrorMapFileEntry& entry)
{
    if (!ReadNumber(line, rootCode)) return false;
    size_t separator = line.find(';');
    if (separator == std::string_view::npos) return false;
    line.remove_prefix(separator + 1);
    if (!ReadNumber(line, entry.detailCode)) return false;
    separator = line.find(';');
    entry.message.clear();
    if (separator == std::string_view::npos) return true;
    // The message is the whole rest of the line, however long, never cut
    // into a record of its own. The table file's size cap bounds it.
    entry.message.assign(line.substr(separator + 1));
    for (char& c : entry.message)
        if (c == kTreeSeparator) c = '\n';
    return true;
}

// The $name="value" parameters that a failing function appended to its error
// text; the first value of a name counts.
std::map<std::string, std::string> CollectParameters(const std::string& source)
{
    std::map<std::string, std::string> parameters;
    for (size_t p = source.find('$'); p != std::string::npos; p = source.find('$', p + 1)) {
        if (p + 1 >= source.size()) break;
        if (source[p + 1] == '{') continue;
        const size_t equals = source.find('=', p + 1);
        if (equals == std::string::npos || equals <= p + 1) continue;
        if (equals + 2 >= source.size() || source[equals + 1] != '"') continue;
        const size_t closing = source.find('"', equals + 2);
        if (closing == std::string::npos) continue;
        parameters.try_emplace(source.substr(p + 1, equals - p - 1),
                               source.substr(equals + 2, closing - equals - 2));
    }
    return parameters;
}

// Puts the parameter values of the source text into the ${name} placeholders
// of the message; a placeholder without a value stays as it is.
std::string FillPlaceholders(const std::string& message, const std::string& source)
{
    const std::map<std::string, std::string> parameters = CollectParameters(source);
    std::string filled;
    size_t position = 0;
    for (;;) {
        const size_t dollar = message.find('$', position);
        if (dollar == std::string::npos || dollar + 1 >= message.size() || message[dollar + 1] != '{') {
            const size_t next = dollar == std::string::npos ? dollar : message.find('$', dollar + 1);
            filled.append(message, position, next == std::string::npos ? std::string::npos : next - position);
            if (next == std::string::npos) return filled;
            position = next;
            continue;
        }
        filled.append(message, position, dollar - position);
        const size_t closing = message.find('}', dollar + 2);
        if (closing == std::string::npos) {
            filled.append(message, dollar, std::string::npos);
            return filled;
        }
        const auto found = parameters.find(message.substr(dollar + 2, closing - dollar - 2));
        if (found != parameters.end())
            filled += found->second;
        else
            filled.append(message, dollar, closing + 1 - dollar);
        position = closing + 1;
    }
}

}  // namespace

bool ZErrorHandler::LoadUserMessages()
{
    return LoadUserMessages(ZFileHandler().GetProgramDirectory());
}

bool ZErrorHandler::LoadUserMessages(const std::string& programDirectory)
{
    m_userMessagesLoaded = true;
    m_userMessages.clear();

    // The paths are resolved here rather than by changing the process's
    // working directory, which other threads rely on. The configuration
    // holds a Windows path such as "..\settings\Errormap.csv", taken from
    // the configuration's folder.
    //
    // Windows found these files in any spelling, and the shell names the
    // English table "..\settings\Errormap.csv" while the export writes
    // "ErrorMap.csv": the exact name counts first, then one in another case.
    ZFileHandler files;
    std::string tablePath = ZFileHandler::JoinPath(programDirectory, kUserMessageFileName);
    const std::string configurationPath =
        files.FindExistingFile(ZFileHandler::JoinPath(programDirectory, kUserMessageConfiguration));
    if (!configurationPath.empty()) {
        std::string configuration;
        if (!ReadUserMessageFile(configurationPath, configuration, this)) return false;
        std::string name = configuration.substr(0, configuration.find('\n'));
        StripLineEnd(name);
        std::string configurationDirectory;
        ZFileHandler::GetDirectoryOfPath(configurationPath, configurationDirectory);
        tablePath = ZFileHandler::JoinPath(configurationDirectory, name);
    }

    if (const std::string existing = files.FindExistingFile(tablePath); !existing.empty()) tablePath = existing;
    std::string table;
    if (!ReadUserMessageFile(tablePath, table, this)) return false;
    for (size_t start = 0; start < table.size();) {
        const size_t end = std::min(table.find('\n', start), table.size());
        std::string line = table.substr(start, end - start);
        start = end + 1;
        StripLineEnd(line);
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        int32_t rootCode = 0;
        ZErrorMapFileEntry entry;
        if (!ParseUserMessageLine(line, rootCode, entry)) break;
        if (!entry.message.empty()) m_userMessages.emplace(rootCode, std::move(entry));
    }
    return true;
}

std::string ZErrorHandler::GetUserMessage(int lineLength)
{
    if (!m_userMessagesLoaded) (void)LoadUserMessages();

    const auto indexOfCode = [this](int32_t code) {
        for (int i = 0; i <= m_lastIndex; ++i)
            if (m_codes[i] == code) return i;
        return -1;
    };
    const auto fillFrom = [this](const std::string& message, int index) {
        return FillPlaceholders(FillPlaceholders(message, m_texts[index]), m_texts[0]);
    };

    std::string message;
    bool found = false;
    const std::string* defaultMessage = nullptr;
    const auto [first, last] = m_userMessages.equal_range(m_codes[0]);
    for (auto record = first; record != last && !found; ++record) {
        if (record->second.detailCode == 0) {
            defaultMessage = &record->second.message;
        } else if (const int index = indexOfCode(record->second.detailCode); index >= 0) {
            message = fillFrom(record->second.message, index);
            found = true;
        }
    }
    if (!found && defaultMessage != nullptr) {
        message = FillPlaceholders(*defaultMessage, m_texts[0]);
        found = true;
    }
    for (auto record = m_userMessages.begin(); !found && record != m_userMessages.end(); ++record) {
        if (const int index = indexOfCode(record->second.detailCode); index >= 0) {
            message = fillFrom(record->second.message, index);
            found = true;
        }
    }

    if (found) message += '\n';
    return message + "Error Codes: " + GetWrappedErrorCodeList(lineLength);
}

void ZErrorHandler::ResetUserMessagesFromErrorMap()
{
    m_userMessages.clear();
    ZErrorMap& map = ZErrorMap::GetInstance();
    for (int code = map.GetFirstRootEntry(); code != ROOTERROR_MAX_REACHED; code = map.GetNextRootEntry())
        m_userMessages.emplace(code, ZErrorMapFileEntry{0, map.GetErrorText(code)});
}

bool ZErrorHandler::WriteUserMessageFile()
{
    return WriteUserMessageFile(kUserMessageFileName);
}

bool ZErrorHandler::WriteUserMessageFile(const std::string& filePath)
{
    std::string text;
    for (const auto& [rootCode, entry] : m_userMessages) {
        text += std::to_string(rootCode);
        text += ';';
        text += std::to_string(entry.detailCode);
        text += ';';
        for (const char c : entry.message) text += c == '\n' ? kTreeSeparator : c;
        text += "\r\n";
    }
    return WriteFileAtomically(filePath, text) == 0;
}

ZErrorHandler* GetThreadErrorHandler()
{
    if (!t_ownerGone) {
        thread_local HandlerOwner owner;
        if (owner.handler == nullptr) owner.handler = std::make_unique<ZErrorHandler>().release();
        return owner.handler;
    }
    // Only during this thread's last moments; the handler is never freed.
    if (t_lateHandler == nullptr) t_lateHandler = std::make_unique<ZErrorHandler>().release();
    return t_lateHandler;
}

void FreeThreadErrorHandlers()
{
    *GetThreadErrorHandler() = ZErrorHandler();
}

std::span<const ErrorText> ErrorHandlerErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {ERRORTREE_MAX_REACHED, false,
         "ZErrorHandler::SetError() Error \n\t Maximum Number of error messages exceeded. (ERRORTREE_MAX_REACHED)"},
    };
    return kTexts;
}
