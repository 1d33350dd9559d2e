#include "core/TranslationFile.h"

#include <filesystem>

namespace {

bool SameLetters(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string FindTranslationFile(const std::string& folder, const std::string& program, const std::string& language)
{
    if (language.empty() || folder.empty()) return {};
    const std::string prefix = program + " ";
    const std::string suffix = ".qm";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        if (SameLetters(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()), language)) {
            return entry.path().string();
        }
    }
    return {};
}
