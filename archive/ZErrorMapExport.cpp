// The error-code export of core's error map. It lives here because it writes an XML settings
// archive, and core does not link the archive library.

#include "core/ZErrorMap.h"

#include <cstdint>
#include <map>
#include <string>

#include "archive/ZArchiveXML.h"

int ZErrorMap::WriteXml(const std::string& filePath) const
{
    // Enciphered with the archive's default key, as every reader of "VORNErrorCodes.lmx" expects.
    ZArchiveXML archive(filePath, 0, true, {});
    if (int status = archive.Open(false)) return status;
    std::map<int32_t, std::string> entries = GetAllEntries();
    // An export that stopped halfway is not stored: the previous file stays as it was.
    if (int status = archive.WriteContainer("errorCodes", entries)) return status;
    return archive.Close();
}
