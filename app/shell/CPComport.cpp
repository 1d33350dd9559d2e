/*
 * Moves the connection, script path and language between the settings and the page's fields, and
 * handles the files behind them. The constructor reads the settings and assigns control levels;
 * StoreSettings does the reverse on the write-back copy. The free functions do not touch the page:
 * they find translation files by name, and read and write the script as text with "\n" line ends.
 * A failed write is raised as an error whose text comes from the table at the end.
 */
#include "app/shell/CPComport.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/shell/internal/AppShellErrorTexts.h"
#include "app/shell/internal/ProbeFileList.h"
#include "core/AtomicFileWriter.h"
#include "core/RegularFile.h"
#include "core/ZErrorReport.h"

namespace {

constexpr const char* kTranslationExtension = ".qm";

}  // namespace

CPComport::CPComport(const VornSettings& settings) : PreferencePage(settings)
{
    if (const ZScriptSettings* script = m_settings.GetScript()) {
        // The stored type and the page's index run opposite ways: type 1 is index 0 (serial), and
        // any other type is shown as TCP.
        m_connection = script->GetConnectionType() == 1 ? 0 : 1;
        const int32_t port = script->GetConnectionPort();
        // The one stored port is tested against both ranges, which do not overlap, so at most one
        // field takes it and the other gets its default. Port 3 gives 3 and 1024; port 50000 gives
        // 2 and 50000; port 0 fits neither and gives 2 and 1024.
        m_comPort = port >= kComPortLow && port <= kComPortHigh ? port : 2;
        m_dataPort = port >= 9 && port <= kDataPortHigh ? port : 1024;
    }
    int level = 0;
    if (const ZFileLocations* files = m_settings.GetFileLocations()) {
        m_scriptPath = files->GetProtocolFile(&level);
        SetLevel(level, {kScript, kBrowseScript, kEditScript, kScriptLabel});
    }
    // Called for the level alone; m_language is not filled here.
    m_settings.GetLanguageSelection_AL(&level);
    SetLevel(level, {kLanguage, kLanguageLabel});
}

void CPComport::StoreSettings(PreferenceWriteBack& back)
{
    // Sets the flag but does not clear it, so a mark already in the write-back survives.
    if (m_scriptEdited) back.scriptEdited = true;
    if (ZFileLocations* files = back.settings.GetFileLocations()) {
        back.Store(files->GetProtocolFile(), m_scriptPath, [&](const std::string& v) { files->SetProtocolFile(v); });
    }
    back.language = m_language;
    if (ZScriptSettings* script = back.settings.GetScript()) {
        const int32_t type = m_connection == 0 ? 1 : 0;
        back.Store(script->GetConnectionType(), type, [&](int32_t v) { script->SetConnectionType(v); });
        // The field of the connection not chosen is dropped. With serial chosen, COM port 3 and
        // data port 50000, 3 is stored.
        const int32_t port = m_connection == 0 ? m_comPort : m_dataPort;
        back.Store(script->GetConnectionPort(), port, [&](int32_t v) { script->SetConnectionPort(v); });
    }
}

std::vector<std::string> ListProgramLanguages(const std::string& folder, const std::string& program)
{
    std::vector<std::string> languages;
    const std::string prefix = program + " ";
    std::error_code error;
    // With the error code passed in, a folder that cannot be opened yields no entries instead of
    // an exception, and the list comes back empty.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const size_t extension = std::strlen(kTranslationExtension);
        // The length test demands at least one character of language name and keeps the
        // subtractions below from wrapping round. For program "P", "P Deutsch.qm" has 12
        // characters, and 12 - 2 - 3 leaves the 7 of "Deutsch".
        if (name.size() <= prefix.size() + extension || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.compare(name.size() - extension, extension, kTranslationExtension) != 0) continue;
        languages.push_back(name.substr(prefix.size(), name.size() - prefix.size() - extension));
    }
    // Directory iteration has no defined order.
    std::sort(languages.begin(), languages.end());
    return languages;
}

int FindProgramLanguage(const std::vector<std::string>& languages, const std::string& language)
{
    for (size_t i = 0; i < languages.size(); ++i) {
        if (StartsWithNoCase(languages[i], language)) return static_cast<int>(i);
    }
    return -1;
}

bool ReadScriptText(const std::string& path, std::string& text)
{
    std::string bytes;
    if (ReadRegularFile(path, bytes) != 0) return false;
    std::string joined;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The separator goes before a line, not after it, so a final line end adds nothing:
        // "a\nb\n" becomes "a\nb". Testing start instead of joined keeps an empty first line.
        if (start != 0) joined += '\n';
        joined += line;
        start = end + 1;
    }
    text = std::move(joined);
    return true;
}

int WriteScriptText(const std::string& path, const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A "\r" is dropped only directly before "\n"; one standing alone is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        bytes += text[i];
    }
    // A path with a zero byte is refused first, since the system's file calls end a name at the
    // zero and would write to a different file.
    const int error = HasZeroByte(path) ? EINVAL : WriteFileAtomically(path, bytes);
    if (error == 0) return 0;
    return SetRootErrorFromMap(CPCOMPORT_SCRIPT_NOT_WRITTEN, nullptr,
                               ErrorParameter("$file", path) + "," +
                                   ErrorParameter("$reason", std::generic_category().message(error)));
}

std::span<const ErrorText> CPComportErrorTexts()
{
    // Static, because the returned span refers to the array after the function has ended.
    static constexpr ErrorText kTexts[] = {
        {CPCOMPORT_SCRIPT_NOT_WRITTEN, true,
         "CPComport::EditScript() Error. \n\t The script file ${file} could not be written: ${reason}. "
         "(CPCOMPORT_SCRIPT_NOT_WRITTEN)"},
    };
    return kTexts;
}
