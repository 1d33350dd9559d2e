#include "settings/ZImageModeSettings.h"

#include <array>
#include <sstream>

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"

VORN_DEFINE_CLASS(ZImageModeSettings, ZAnyObject, 904)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 9> kImageModeSettingsKeys = {{
    {"ImageModeActive", false, 16, Tolerance::Required},
    {"TriggerType", int32_t{0}, 16, Tolerance::Required},
    {"TriggerDistance_mm", double{1.0}, 16, Tolerance::Required},
    {"DistanceTriggerDelay_ms", int32_t{1000}, 16, Tolerance::Required},
    {"TriggerTime_ms", int32_t{1000}, 16, Tolerance::Required},
    {"AllowProbeInImagemode", true, 32, Tolerance::Required},
    {"AllowAveraging", false, 16, Tolerance::Required},
    {"LedWarmUpTime_ms", int32_t{1500}, 16, Tolerance::Required},
    {"MarkerList", std::string(), 16, Tolerance::Required, true, true, true},
}};

}  // namespace

VORN_DEFINE_SETTINGS_OBJECT(ZImageModeSettings, kImageModeSettingsKeys)

void ZImageModeSettings::Copy(const ZImageModeSettings& other)
{
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
    m_markerList = other.m_markerList;
}

int ZImageModeSettings::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, ZIMAGEMODESETTINGS_READOBJECT, this);
}

int ZImageModeSettings::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, ZIMAGEMODESETTINGS_WRITEOBJECT, this);
}

int ZImageModeSettings::ReadCustom(ZArchive& archive, size_t)
{
    std::string text;
    const int result = archive.ReadObject("MarkerList", &text);
    std::istringstream stream(text);
    // A malformed text only empties the list; one whose total would not fit
    // is refused with its own error, so that the user learns why the list is gone.
    if (!m_markerList.Parse(stream)) {
        return SetRootErrorFromMap(ZIMAGEMODESETTINGS_READOBJECT_MARKERLIST_TOO_LARGE, this);
    }
    return result;
}

int ZImageModeSettings::WriteCustom(ZArchive& archive, size_t)
{
    // A list whose amounts are all 0 is stored as the empty text.
    return archive.WriteObject("MarkerList", m_markerList.GetTotal() != 0 ? m_markerList.ToText() : std::string());
}
