#include "settings/ZUserProbeSettings.h"

#include <array>

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(ZUserProbeSettings, ZAnyObject, 925)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 3> kKeys = {{
    {"MaxResidualError", double{2.0}, 32, Tolerance::Required},
    {"PortNumber", int32_t{4}, 32, Tolerance::Required},
    {"FirstLedNumber", int32_t{0}, 32, Tolerance::Required},
}};

}  // namespace

std::span<const settings_keys::Key> ZUserProbeSettings::KeyTable()
{
    return kKeys;
}

ZUserProbeSettings::ZUserProbeSettings() : m_keys(kKeys) {}

ZUserProbeSettings::ZUserProbeSettings(const ZUserProbeSettings& other) : ZAnyObject(other), m_keys(kKeys)
{
    Copy(other);
}

ZUserProbeSettings& ZUserProbeSettings::operator=(const ZUserProbeSettings& other)
{
    ZAnyObject::operator=(other);
    Copy(other);
    return *this;
}

ZUserProbeSettings::~ZUserProbeSettings() = default;

void ZUserProbeSettings::Copy(const ZUserProbeSettings& other)
{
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
