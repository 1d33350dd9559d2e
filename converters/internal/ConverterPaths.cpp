/*
 * Takes paths apart, joins them and compares them. The text helpers split at "/" alone, so a path
 * typed with "\" has to go through WithSlashes first. The file system queries use the error_code
 * overloads, so a failed lookup gives an answer instead of an exception.
 */
#include "converters/internal/ConverterPaths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace converters_internal {

namespace {
std::filesystem::path Resolved(const std::string& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) resolved = std::filesystem::absolute(path, error).lexically_normal();
    return resolved;
}
}  // namespace

std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string PathInFolder(const std::string& folder, const std::string& name)
{
    // An empty folder gives the bare name; adding a slash would turn "a.xml" into "/a.xml", a file
    // at the root.
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string FileNamePart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsSameFile(const std::string& first, const std::string& second)
{
    std::error_code error;
    // Also matches two hard links to one file, whose resolved paths differ. It fails when a file
    // is missing, and then the resolved paths decide.
    if (std::filesystem::equivalent(first, second, error)) return true;
    return Resolved(first) == Resolved(second);
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

bool PathIsTaken(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

}  // namespace converters_internal
