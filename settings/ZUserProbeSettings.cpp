/*
 * Ties the settings object to one key table that gives each value its stored name, default and
 * tolerance. Copying, reading and writing all pass through m_keys, so the table must stay in the
 * order of the header's KeyIndex.
 */
#include "settings/ZUserProbeSettings.h"

#include <array>

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(ZUserProbeSettings, ZAnyObject, 925)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 3> kUserProbeSettingsKeys = {{
    {"MaxResidualError", double{2.0}, 32, Tolerance::Required},
    {"PortNumber", int32_t{4}, 32, Tolerance::Required},
    {"FirstLedNumber", int32_t{0}, 32, Tolerance::Required},
}};

}  // namespace

VORN_DEFINE_SETTINGS_OBJECT(ZUserProbeSettings, kUserProbeSettingsKeys)

void ZUserProbeSettings::Copy(const ZUserProbeSettings& other)
{
    // Copying an object to itself ends here, before the table would become its own source.
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
}

int ZUserProbeSettings::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, ZUSERPROBESETTINGS_READOBJECT);
}

int ZUserProbeSettings::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, ZUSERPROBESETTINGS_WRITEOBJECT);
}
