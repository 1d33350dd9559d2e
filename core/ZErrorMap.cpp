#include "core/ZErrorMap.h"

#include <atomic>

#include "core/AtomicFileWriter.h"
#include "core/NoDestructor.h"
#include "core/ZErrorReport.h"
#include "core/internal/CoreErrorTexts.h"

ZErrorMap::ZErrorMap() = default;

ZErrorMap& ZErrorMap::GetInstance()
{
    // Never destroyed: threads that end after main() may still raise errors.
    static NoDestructor<ZErrorMap> map;
    static const bool coreRegistered = (AddCoreErrorTexts(*map), true);
    (void)coreRegistered;
    return *map;
}

bool ZErrorMap::AddEntry(int code, const std::string& text, bool root)
{
    ZScopedLock lock(m_section);
    std::string& stored = m_texts[code];
    // An entry registered empty counts as missing and may be filled later.
    if (!stored.empty()) {
        // A table added a second time (a library's registration reached from
        // two others) is harmless; another text or root flag means two
        // libraries use one code, and the first one's text would be shown for both.
        if (stored != text || m_rootCodes.contains(code) != root) m_duplicates.push_back({code, stored, text, root});
        return false;
    }
    stored = text;
    if (root) m_rootCodes.insert(code);
    return true;
}

void ZErrorMap::AddEntries(std::span<const ErrorText> table)
{
    for (const ErrorText& row : table) AddEntry(row.code, row.text, row.root);
}

bool ZErrorMap::IsRegistered(int code) const
{
    ZScopedLock lock(m_section);
    const auto found = m_texts.find(code);
    return found != m_texts.end() && !found->second.empty();
}

std::string ZErrorMap::GetErrorText(int code) const
{
    ZScopedLock lock(m_section);
    const auto found = m_texts.find(code);
    if (found == m_texts.end() || found->second.empty()) return m_defaultText;
    return found->second;
}

void ZErrorMap::CopyErrorText(int code, std::string& text) const
{
    ZScopedLock lock(m_section);
    const auto found = m_texts.find(code);
    text.assign(found == m_texts.end() || found->second.empty() ? m_defaultText : found->second);
}

std::string ZErrorMap::GetErrorTextWithParameters(int code, const std::string& parameters) const
{
    return GetErrorText(code) + "(" + parameters + ")";
}

int ZErrorMap::GetFirstRootEntry()
{
    ZScopedLock lock(m_section);
    if (m_rootCodes.empty()) {
        m_rootWalkEnded = true;
        return ROOTERROR_MAX_REACHED;
    }
    m_rootWalkEnded = false;
    m_rootPosition = *m_rootCodes.begin();
    return m_rootPosition;
}

int ZErrorMap::GetNextRootEntry()
{
    ZScopedLock lock(m_section);
    if (m_rootWalkEnded) return ROOTERROR_MAX_REACHED;
    const auto next = m_rootCodes.upper_bound(m_rootPosition);
    if (next == m_rootCodes.end()) {
        m_rootWalkEnded = true;
        return ROOTERROR_MAX_REACHED;
    }
    m_rootPosition = *next;
    return m_rootPosition;
}

std::map<int32_t, std::string> ZErrorMap::GetAllEntries() const
{
    ZScopedLock lock(m_section);
    std::map<int32_t, std::string> entries;
    for (const auto& [code, text] : m_texts)
        if (!text.empty()) entries.emplace(code, text);
    return entries;
}

std::vector<ZErrorMap::Duplicate> ZErrorMap::GetDuplicates() const
{
    ZScopedLock lock(m_section);
    return m_duplicates;
}

bool ZErrorMap::WriteHtml(const std::string& filePath) const
{
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
        "<html>\n"
        "<head>\n"
        "<meta name=\"Z740\" content=\"noindex\">\n"
        "<title>Z740 Error Codes</title>\n"
        "</head>\n"
        "<body>\n"
        "<h1>Error codes</h1>\n"
        "<table>\n";
    for (const auto& [code, text] : GetAllEntries()) {
        page += " <tr>\n   <td> ";
        page += std::to_string(code);
        page += " </td>\n   <td> ";
        page += text;
        page += " </td>\n </tr>\n";
    }
    // No closing body and html tags, as the export's readers know it; browsers cope.
    page += "</table>\n";
    return WriteFileAtomically(filePath, page) == 0;
}

namespace {
// What the archive library installed for the export, or null.
constinit std::atomic<ZErrorMap::XmlWriter> g_xmlWriter{nullptr};
}  // namespace

void ZErrorMap::RegisterXmlWriter(XmlWriter writer)
{
    g_xmlWriter.store(writer, std::memory_order_release);
}

int ZErrorMap::WriteXml(const std::string& filePath) const
{
    const XmlWriter writer = g_xmlWriter.load(std::memory_order_acquire);
    if (writer != nullptr) return writer(*this, filePath);
    // A program that links core alone has no archive to write with.
    return SetRootErrorFromMap(Z740_NOT_IMPLEMENTED, this);
}

std::span<const ErrorText> ErrorMapErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {Z740_SUCCESS, true, "No Error (Z740_SUCCESS)"},
        // Code 1 (an archive or message refused an operation) has a text of
        // its own, never "Undocumented error code": it says what happened and
        // stands in the user-message template as a root.
        {Z740_NOT_IMPLEMENTED, true, "Not (yet) Implemented (Z740_NOT_IMPLEMENTED)"},
        {ROOTERROR_MAX_REACHED, false,
         "ZErrorMap::GetFirstRootEntry() or ZErrorMap::GetNextRootEntry() Error \n\t (Deprecated.) "
         "(ROOTERROR_MAX_REACHED)"},
    };
    return kTexts;
}
