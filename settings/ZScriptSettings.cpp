/*
 * Holds the script connection settings as a table of five keys with defaults, and passes reading
 * and writing to the shared key table. The object itself supplies the hooks the table calls back.
 * The serial device path lives beside the table, so copying has to carry it separately.
 */
#include "settings/ZScriptSettings.h"

#include <array>

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(ZScriptSettings, ZAnyObject, 918)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 5> kScriptSettingsKeys = {{
    {"ConnectionType", int32_t{1}, 32, Tolerance::Required},
    {"CmmIsServer", true, 32, Tolerance::Ignored},
    {"ConnectionPort", int32_t{2}, 32, Tolerance::Required},
    {"QuenloCmdPort", int32_t{-1}, 32, Tolerance::Ignored},
    {"IPAddress", std::string("127.0.0.1"), 32, Tolerance::Required},
}};

}  // namespace

VORN_DEFINE_SETTINGS_OBJECT(ZScriptSettings, kScriptSettingsKeys)

void ZScriptSettings::Copy(const ZScriptSettings& other)
{
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
    m_serialDevicePath = other.m_serialDevicePath;
}

int ZScriptSettings::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, ZSCRIPTSETTINGS_READOBJECT, this);
}

int ZScriptSettings::WriteObject(ZArchive& archive)
{
    // The port is reset in the object itself before the table is written, so the getter also
    // answers -1 afterwards.
    if (GetCmmIsServer()) SetQuenloCmdPort(-1);
    return m_keys.Write(archive, this, ZSCRIPTSETTINGS_WRITEOBJECT, this);
}

std::string ZScriptSettings::GetSerialDevicePath() const
{
    if (!m_serialDevicePath.empty()) return m_serialDevicePath;
    // Ports count from 1 and devices from 0: port 2 gives /dev/ttyS1. Widening to 64 bits keeps
    // the subtraction from overflowing at the lowest int32_t.
    return "/dev/ttyS" + std::to_string(static_cast<int64_t>(GetConnectionPort()) - 1);
}

int ZScriptSettings::ReadCustom(ZArchive&, size_t)
{
    return 0;
}

int ZScriptSettings::WriteCustom(ZArchive&, size_t)
{
    return 0;
}

void ZScriptSettings::AfterValuesRead()
{
    if (GetCmmIsServer()) SetQuenloCmdPort(-1);
}
