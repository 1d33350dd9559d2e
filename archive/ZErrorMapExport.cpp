#include "archive/ZErrorMapExport.h"

#include <cstdint>
#include <map>
#include <string>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorMap.h"

namespace {

int WriteErrorCodes(const ZErrorMap& map, const std::string& filePath)
{
    // Enciphered with the archive's default key, as every reader of "VORNErrorCodes.lmx" expects.
    ZArchiveXML archive(filePath, 0, true, {});
    if (int status = archive.Open(false)) return status;
    std::map<int32_t, std::string> entries = map.GetAllEntries();
    // An export that stopped halfway is not stored: the previous file stays as it was.
    if (int status = archive.WriteContainer("errorCodes", entries)) return status;
    return archive.Close();
}

}  // namespace

void RegisterErrorMapExport()
{
    ZErrorMap::RegisterXmlWriter(&WriteErrorCodes);
}
