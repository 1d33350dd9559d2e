#include "core/ZErrorHandler.h"

#include <charconv>
#include <memory>
#include <string_view>

#include "core/ZErrorMap.h"
#include "core/ZLogger.h"
#include "core/internal/CoreErrorTexts.h"

namespace {

constexpr char kSeparator = '\xA7';
const char* const kMaxReachedText = "Maximum Number of Error Messages exceeded. (ERRORTREE_MAX_REACHED)";

// Reads a code field as the C runtime's atoi would, but never overflows: a
// field that is no number, or too large, reads as 0.
int32_t ParseCode(std::string_view field)
{
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    int32_t code = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), code);
    (void)end;
    return error == std::errc() ? code : 0;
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
    if (m_lastIndex + 1 >= kMaxEntries) {
        m_lastIndex = kMaxEntries - 1;
        m_codes[m_lastIndex] = ERRORTREE_MAX_REACHED;
        m_texts[m_lastIndex] = kMaxReachedText;
        return;
    }
    ++m_lastIndex;
    m_codes[m_lastIndex] = code;
    m_texts[m_lastIndex] = text;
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
    // as the user messages of earlier versions were laid out.
    const size_t lastColon = list.rfind(':');
    const size_t step = static_cast<size_t>(lineLength);
    size_t limit = step;
    for (;;) {
        const size_t colon = list.rfind(':', limit);
        if (colon == std::string::npos) break;
        // A code longer than the line would find the same ":" again; one line
        // feed after it is enough (earlier versions looped here for ever).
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
        if (i > 0) encoded += kSeparator;
        encoded += std::to_string(m_codes[i]);
        encoded += kSeparator;
        encoded += m_texts[i];
    }
    return encoded;
}

void ZErrorHandler::DecodeFromString(const std::string& text)
{
    const std::string_view all(text);
    size_t separator = all.find(kSeparator);
    if (separator == std::string_view::npos) return;

    const auto textUntilSeparator = [&all](size_t start, size_t& next) {
        next = all.find(kSeparator, start);
        return std::string(all.substr(start, next == std::string_view::npos ? all.npos : next - start));
    };

    size_t next = 0;
    const int32_t rootCode = ParseCode(all.substr(0, separator));
    SetRootError(rootCode, textUntilSeparator(separator + 1, next));
    LogDecoded(kLogRootError, rootCode);

    while (next != std::string_view::npos) {
        const size_t codeStart = next + 1;
        separator = all.find(kSeparator, codeStart);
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
