/*
 * Holds the toolbar's settings as one table of thirteen keys with their defaults and lets that
 * table do the storing. The class macro ties CToolbarConfig to id 914 and the settings macro ties
 * it to the table. Reading, writing and copying all go through m_keys, with an error code of its
 * own for each archive direction.
 */
#include "settings/CToolbarConfig.h"

#include <array>

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(CToolbarConfig, ZAnyObject, 914)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 13> kToolbarConfigKeys = {{
    {"EnableStart", int32_t{1}, 32, Tolerance::Required},
    {"EnableOstrel", int32_t{1}, 32, Tolerance::Required},
    {"EnableDovan", int32_t{1}, 32, Tolerance::Required},
    {"EnableInitMarkers", int32_t{1}, 32, Tolerance::Required},
    {"EnableJump", int32_t{1}, 32, Tolerance::Required},
    {"EnablePreTouch", int32_t{0}, 32, Tolerance::Required},
    {"EnableDynRef", int32_t{1}, 32, Tolerance::Required},
    {"EnableWorkPiece", int32_t{1}, 32, Tolerance::Required},
    {"EnableImageMode", int32_t{1}, 32, Tolerance::Required},
    {"EnableAssistant", int32_t{1}, 32, Tolerance::Required},
    {"EnableSettings", int32_t{1}, 32, Tolerance::Required},
    {"EnableExit", int32_t{1}, 32, Tolerance::Required},
    {"EnableToolbar", true, 0, Tolerance::Required, true, false},
}};

}  // namespace

// The rows stand in the same order as KeyIndex in the header; a new key goes into both at the same
// place.
VORN_DEFINE_SETTINGS_OBJECT(CToolbarConfig, kToolbarConfigKeys)

void CToolbarConfig::Copy(const CToolbarConfig& other)
{
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
}

int CToolbarConfig::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, CTOOLBARCONFIG_READOBJECT);
}

int CToolbarConfig::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, CTOOLBARCONFIG_WRITEOBJECT);
}
