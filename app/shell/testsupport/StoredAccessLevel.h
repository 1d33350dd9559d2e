#pragma once
// Gives a key of the settings tree an access level as an installation's
// settings file does: the tree is written to the scratch file, the key's
// level replaced there and the file read back. Keys such as Dovan_AL have
// no setter of their own.

#include <string>

#include "core/testsupport/TempFolder.h"
#include "settings/VornSettings.h"

// False when the file could not be written or read, or holds no such key.
inline bool SetStoredAccessLevel(VornSettings& settings, const std::string& key, int level,
                                 const std::string& scratchFile)
{
    if (settings.SaveSettingsFile(scratchFile) != 0) return false;
    std::string text = ReadWholeFile(scratchFile);
    const std::string open = "<" + key + ">";
    const size_t start = text.find(open);
    const size_t end = start == std::string::npos ? start : text.find('<', start + open.size());
    if (end == std::string::npos) return false;
    text.replace(start + open.size(), end - start - open.size(), std::to_string(level));
    WriteWholeFile(scratchFile, text);
    return settings.LoadSettingsFile(scratchFile) == 0;
}
