/*
 * Binds three stored paths, with their defaults and access levels, to a key table. Copying,
 * reading and writing are left to that table. ResolvePaths works on the values already loaded and
 * replaces them in place.
 */
#include "settings/ZFileLocations.h"

#include <array>
#include "core/ZFileHandler.h"

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(ZFileLocations, ZAnyObject, 902)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 3> kFileLocationsKeys = {{
    {"ProtocolFile", std::string("../script/Echo.script"), 32, Tolerance::Required},
    {"ProtocolLogFile", std::string("../data/log.log"), 16, Tolerance::Required},
    {"DiagnosticFile", std::string(""), 16, Tolerance::Required},
}};

}  // namespace

VORN_DEFINE_SETTINGS_OBJECT(ZFileLocations, kFileLocationsKeys)

void ZFileLocations::Copy(const ZFileLocations& other)
{
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
}

int ZFileLocations::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, ZFILELOCATIONS_READOBJECT);
}

int ZFileLocations::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, ZFILELOCATIONS_WRITEOBJECT);
}

bool ZFileLocations::ResolvePaths()
{
    bool changed = false;
    for (size_t key : {kProtocolFile, kProtocolLogFile, kDiagnosticFile}) {
        // The null level pointers here and in Set leave the access levels as they were loaded.
        const std::string before = m_keys.Get<std::string>(key, nullptr);
        const std::string resolved = MakeAbsolutePath(before, "");
        m_keys.Set<std::string>(key, resolved, nullptr);
        // An absolute path comes back as it was, so a second call reports no change.
        if (resolved != before) changed = true;
    }
    return changed;
}
