/*
 * Scans one folder, not its subfolders, for probe files, and compares the start of a text without
 * case, byte by byte.
 */
#include "app/shell/internal/ProbeFileList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

std::vector<std::string> ProbeFilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // A missing folder sets error at once and leaves the list empty.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string extension = it->path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".probe" && it->is_regular_file(error)) files.push_back(it->path().string());
    }
    // Directory iteration order is unspecified.
    std::sort(files.begin(), files.end());
    return files;
}

bool StartsWithNoCase(const std::string& text, const std::string& start)
{
    // The size test must come first: std::equal reads start.size() characters of text.
    return start.size() <= text.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}
