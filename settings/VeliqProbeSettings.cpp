/*
 * Binds a constant table of named keys, each with a default value, a number and a tolerance, to an
 * archivable settings object. The rows stand in the same order as the KeyIndex entries in the
 * header, so an entry's position picks its row. Reading, writing and copying are all left to
 * m_keys, so a new setting needs a row, an enum entry and an accessor line, but no change to the
 * methods here.
 */
#include "settings/VeliqProbeSettings.h"

#include <array>

#include "archive/ZArchive.h"

// The error codes in the header start with the same number: 922 times 100 gives 92200 for reading,
// and 92201 is the one for writing.
VORN_DEFINE_CLASS(VeliqProbeSettings, ZAnyObject, 922)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 22> kVeliqProbeSettingsKeys = {{
    {"C1Tolerance_mappingResiduGreenOrange", double{170.0}, 16, Tolerance::Required},
    {"C2Tolerance_mappingResiduGreenOrange", double{5.0}, 16, Tolerance::Required},
    {"C3Tolerance_mappingResiduGreenOrange", double{6.0}, 16, Tolerance::Required},
    {"C1Tolerance_mappingResiduOrangeRed", double{200.0}, 16, Tolerance::Required},
    {"C2Tolerance_mappingResiduOrangeRed", double{5.0}, 16, Tolerance::Required},
    {"C3Tolerance_mappingResiduOrangeRed", double{6.0}, 16, Tolerance::Required},
    {"ExternalTriggerCyclePeriod_us", int32_t{25000}, 16, Tolerance::Required},
    {"InternalTriggerCyclePeriod_us", int32_t{100000}, 16, Tolerance::Required},
    {"UseInternalTriggers", false, 64, Tolerance::Required},
    {"ProbeVolume", int32_t{1}, 16, Tolerance::Required},
    {"Filtering", false, 16, Tolerance::Required},
    {"Passband_Hz", double{7.0}, 16, Tolerance::Required},
    {"Stopband_Hz", double{10.0}, 16, Tolerance::Required},
    {"Attenuation_dB", double{50.0}, 16, Tolerance::Required},
    {"MonitoringRetention", double{0.7}, 16, Tolerance::Required},
    {"MonitoringWarningLevel", double{5000.0}, 16, Tolerance::Required},
    {"MonitoringCutoffLevel", double{10000.0}, 16, Tolerance::Required},
    {"MinimumTotalWeight", double{3.0}, 16, Tolerance::Ignored},
    {"ReflectionTolerancePrimaryFactor", double{4.0}, 16, Tolerance::Ignored},
    {"ReflectionTolerancePrimaryDivider", double{0.2}, 16, Tolerance::Ignored},
    {"ReflectionToleranceSecondaryFactor", double{2.0}, 16, Tolerance::Ignored},
    {"ReflectionToleranceSecondaryDivider", double{0.2}, 16, Tolerance::Ignored},
}};

}  // namespace

// Must stay below the table it names, which has internal linkage and can't be reached from another
// file.
VORN_DEFINE_SETTINGS_OBJECT(VeliqProbeSettings, kVeliqProbeSettingsKeys)

void VeliqProbeSettings::Copy(const VeliqProbeSettings& other)
{
    // Copying an object onto itself ends here, so CopyFrom never gets its own table as the source.
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
}

int VeliqProbeSettings::ReadObject(ZArchive& archive)
{
    // The table's result is returned as it is; nothing outside m_keys is touched.
    return m_keys.Read(archive, this, VELIQPROBESETTINGS_READOBJECT);
}

int VeliqProbeSettings::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, VELIQPROBESETTINGS_WRITEOBJECT);
}
