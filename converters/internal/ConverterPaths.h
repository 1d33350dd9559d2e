#pragma once
// Path helpers the three converters share. Paths from the command line may be
// written with "\" (as Windows users type them) or "/"; they are
// taken with "/" only.

#include <string>

namespace converters_internal {

// The path with every "\" turned into "/".
std::string WithSlashes(std::string path);
// The folder, a "/" unless it ends with one, and the name.
std::string PathInFolder(const std::string& folder, const std::string& name);
// The part after the last "/" (the whole path when there is none).
std::string FileNamePart(const std::string& path);
// The folder a file of that path lies in: the part before the last "/" ("/"
// for a file at the top, "." when there is no "/").
std::string FolderPart(const std::string& path);
// True when both paths lead to the same file, after links, "." and ".." are
// resolved; a path whose file does not exist yet is resolved through its
// folder.
bool IsSameFile(const std::string& first, const std::string& second);
// True when path names an existing folder (links followed).
bool IsFolder(const std::string& path);
// True when anything at all is at path (a dangling link included).
bool PathIsTaken(const std::string& path);

}  // namespace converters_internal
