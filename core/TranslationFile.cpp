/*
 * Finds translation files by walking a folder and taking each file name apart into program,
 * language and ending. Both public functions share that walk and hand it a callback: the search
 * stops it at the first match, the listing lets it run to the end and sorts. The wanted language
 * is only compared with names found, never joined to a path.
 */
#include "core/TranslationFile.h"

#include <algorithm>
#include <filesystem>

namespace {

// Folds A to Z only; other bytes, such as those of accented letters, must be equal.
bool SameLetters(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Calls take with the path and language of each "<program> <language>.qm"
// file in the folder; a folder that cannot be listed has none.
template <class Take>
void ForEachTranslationFile(const std::string& folder, const std::string& program, Take take)
{
    if (folder.empty()) return;
    // The space is part of the prefix, so "Ostrelspanish.qm" is no file of "Ostrel".
    const std::string prefix = program + " ";
    const std::string suffix = ".qm";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        // "Ostrel .qm" has 10 characters, 7 of prefix and 3 of suffix, so it names no language and
        // is skipped.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        // A true answer from take ends the walk.
        if (take(entry.path().string(), name.substr(prefix.size(), name.size() - prefix.size() - suffix.size())))
            return;
    }
}

}  // namespace

std::string FindTranslationFile(const std::string& folder, const std::string& program, const std::string& language)
{
    std::string found;
    if (language.empty()) return found;
    ForEachTranslationFile(folder, program, [&](const std::string& path, const std::string& fileLanguage) {
        if (SameLetters(fileLanguage, language)) found = path;
        return !found.empty();
    });
    return found;
}

std::vector<std::string> ListTranslationLanguages(const std::string& folder, const std::string& program)
{
    std::vector<std::string> languages;
    ForEachTranslationFile(folder, program, [&](const std::string&, const std::string& language) {
        languages.push_back(language);
        return false;
    });
    std::sort(languages.begin(), languages.end());
    return languages;
}
