/*
 * Keeps four settings in one key table and hands copying, reading and writing over to it. The rows
 * of kAutoDovanSettingsKeys stand in the same order as the header's KeyIndex enum, so a new row
 * needs its enumerator at the same position.
 */
#include "settings/ZAutoDovanSettings.h"

#include <array>

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(ZAutoDovanSettings, ZAnyObject, 13403)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 4> kAutoDovanSettingsKeys = {{
    {"SerialNumber", std::string(""), 32, Tolerance::Required},
    {"FirstLedNumber", int32_t{0}, 32, Tolerance::Required},
    {"PortNumber", int32_t{4}, 32, Tolerance::Required},
    {"AutoZoltSelected", false, 32, Tolerance::Required},
}};

}  // namespace

VORN_DEFINE_SETTINGS_OBJECT(ZAutoDovanSettings, kAutoDovanSettingsKeys)

void ZAutoDovanSettings::Copy(const ZAutoDovanSettings& other)
{
    // Copying onto itself leaves the table untouched.
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
}

int ZAutoDovanSettings::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, ZAUTODOVANSETTINGS_READOBJECT);
}

int ZAutoDovanSettings::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, ZAUTODOVANSETTINGS_WRITEOBJECT);
}
