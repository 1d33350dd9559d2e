#pragma once
// The program's own relative paths ("./desktopSize.dat",
// "../settings/language.xml", also written with "\") made absolute against a
// folder, by default the program's own (from /proc/self/exe). Each leading
// "./" is dropped and each leading "../" takes the last name off the folder;
// ".." counts only before a separator or at the end, so "..x" is a name, and
// after the leading parts such a name lies in the folder they reached
// ("../..data/x" is "<parent>/..data/x").
// Any other path, absolute or relative without a leading dot, comes back as
// it was. Separators come out as "/". Never fails; any thread.
//
//   const std::string file = ResolveRelativePath("./desktopSize.dat");   // "/opt/vorn/bin/desktopSize.dat"

#include <string>

#include "core/ZFileHandler.h"

inline std::string ResolveRelativePath(const std::string& path, const std::string& base = {})
{
    return MakeAbsolutePath(path, base);
}
