/*
 * Loads and stores one language name through an XML archive opened with the same key in both
 * directions. Reading goes from open to value to name check, and the member changes only after the
 * last of them. Writing reports success only once the archive has closed without error.
 */
#include "app/shell/LanguageSettings.h"

#include <utility>

#include "app/shell/internal/AppShellErrorTexts.h"
#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"

namespace {

constexpr const char* kDefaultLanguage = "english";
constexpr const char* kLanguageKey = "Language";

}  // namespace

LanguageSettings::LanguageSettings(std::string archiveKey) : m_archiveKey(std::move(archiveKey)) {}

void LanguageSettings::ReadFromFile(const std::string& path)
{
    // Set before the first early return, so a second read that fails does not keep the language of
    // an earlier one.
    m_language = kDefaultLanguage;
    ZArchiveXML archive(path, 0, false, m_archiveKey);
    if (archive.Open(true) != 0) return;
    std::string language;
    const int read = archive.ReadObject(kLanguageKey, &language);
    BestEffort(archive.Close());  // read-only: nothing is stored
    if (read != 0) return;
    if (!ZFileHandler::IsValidFileName(language, true)) {
        SetRootErrorFromMap(LANGUAGESETTINGS_READFROMFILE_INVALID_LANGUAGE, this,
                            ErrorParameter("$language", language));
        return;
    }
    m_language = std::move(language);
}

bool LanguageSettings::WriteToFile(const std::string& path) const
{
    ZArchiveXML archive(path, 0, false, m_archiveKey);
    if (archive.Open(false) != 0) return false;
    if (archive.WriteObject(kLanguageKey, m_language) != 0) return false;
    // Closing is what stores the file, so its result decides.
    return archive.Close() == 0;
}

std::span<const ErrorText> LanguageSettingsErrorTexts()
{
    // Static, because the returned span only points at the array.
    static constexpr ErrorText kTexts[] = {
        {LANGUAGESETTINGS_READFROMFILE_INVALID_LANGUAGE, true,
         "LanguageSettings::ReadFromFile() Error. \n\t The language ${language} is no plain name. "
         "(LANGUAGESETTINGS_READFROMFILE_INVALID_LANGUAGE)"},
    };
    return kTexts;
}
