/*
 * Defines the stored form of the probe settings: one table gives each key its name, default value,
 * default access level and what happens when it is missing. Reading, writing and copying hand the
 * work to the key table object m_keys, and the two archive methods add only their own error code.
 * The trigger flag and its level live outside that table, so Copy carries them separately and the
 * archive methods never touch them.
 */
#include "settings/ZProbeSettings.h"

#include <array>

#include "archive/ZArchive.h"

// The class id 901 also forms the leading digits of the error codes 90100 and 90101.
VORN_DEFINE_CLASS(ZProbeSettings, ZAnyObject, 901)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 35> kProbeSettingsKeys = {{
    {"ActiveProbeSerialNumber", std::string(""), 16, Tolerance::Required},
    {"ProbeVolume", int32_t{1}, 16, Tolerance::Required},
    {"ProbeFeedbackAngle", double{25.0}, 16, Tolerance::Required},
    {"AllowOrangeMeasurements", true, 32, Tolerance::Required},
    {"AllowActiveProbeSwitching", true, 32, Tolerance::Required},
    {"ScanButtonMode", int32_t{2}, 32, Tolerance::Required},
    {"ScanTriggerMode", int32_t{0}, 16, Tolerance::Required},
    {"ScanningButtonDelay_ms", int32_t{1500}, 16, Tolerance::Required},
    {"ScanPositionStep_mm", double{1.0}, 16, Tolerance::Required},
    {"ScanTimeStep_ms", double{1000.0}, 16, Tolerance::Required},
    {"PreTouchPointMode", false, 32, Tolerance::Required},
    {"PreTouchpointDelay_ms", int32_t{4000}, 16, Tolerance::Required},
    {"ToAutoSetActiveProbe", true, 16, Tolerance::Required},
    {"AlwaysReuse", false, 16, Tolerance::DismissedDefault},
    {"C1Tolerance_sum3x3mappingResiduGreenOrange", double{107.0}, 16, Tolerance::Required},
    {"C2Tolerance_sum3x3mappingResiduGreenOrange", double{71.5}, 16, Tolerance::Required},
    {"C3Tolerance_sum3x3mappingResiduGreenOrange", double{3.25}, 16, Tolerance::Required},
    {"C1Tolerance_sum3x3mappingResiduOrangeRed", double{165.0}, 16, Tolerance::Required},
    {"C2Tolerance_sum3x3mappingResiduOrangeRed", double{110.0}, 16, Tolerance::Required},
    {"C3Tolerance_sum3x3mappingResiduOrangeRed", double{5.0}, 16, Tolerance::Required},
    {"C1Tolerance_sum1x9mappingResiduGreenOrange", double{422.0}, 16, Tolerance::Required},
    {"C2Tolerance_sum1x9mappingResiduGreenOrange", double{-39.0}, 16, Tolerance::Required},
    {"C3Tolerance_sum1x9mappingResiduGreenOrange", double{45.5}, 16, Tolerance::Required},
    {"C1Tolerance_sum1x9mappingResiduOrangeRed", double{650.0}, 16, Tolerance::Required},
    {"C2Tolerance_sum1x9mappingResiduOrangeRed", double{-60.0}, 16, Tolerance::Required},
    {"C3Tolerance_sum1x9mappingResiduOrangeRed", double{70.0}, 16, Tolerance::Required},
    {"C1Tolerance_3x3TipMaxDistanceGreenOrange", double{-29.2}, 16, Tolerance::Required},
    {"C2Tolerance_3x3TipMaxDistanceGreenOrange", double{156.0}, 16, Tolerance::Required},
    {"C3Tolerance_3x3TipMaxDistanceGreenOrange", double{-9.75}, 16, Tolerance::Required},
    {"C1Tolerance_3x3TipMaxDistanceOrangeRed", double{-45.0}, 16, Tolerance::Required},
    {"C2Tolerance_3x3TipMaxDistanceOrangeRed", double{240.0}, 16, Tolerance::Required},
    {"C3Tolerance_3x3TipMaxDistanceOrangeRed", double{-15.0}, 16, Tolerance::Required},
    {"C1Tolerance_ProbeMaxTipSlipGreenRed", double{-6.25}, 16, Tolerance::Required},
    {"C2Tolerance_ProbeMaxTipSlipGreenRed", double{50.0}, 16, Tolerance::Required},
    {"C3Tolerance_ProbeMaxTipSlipGreenRed", double{6.25}, 16, Tolerance::Required},
}};

}  // namespace

// The table has 35 entries, and KeyIndex in the header names the same 35 keys in the same order;
// AlwaysReuse, for example, is at index 13 in both. A key that is added, removed or moved must
// change in both places, together with the array size, and moving one also changes the stored
// order.
VORN_DEFINE_SETTINGS_OBJECT(ZProbeSettings, kProbeSettingsKeys)

void ZProbeSettings::Copy(const ZProbeSettings& other)
{
    // Copying an object to itself ends here, before the table is asked to copy from itself.
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
    // The flag has no key, so CopyFrom does not bring it along. Any further member kept outside
    // the table needs its own line here.
    m_triggerFlag = other.m_triggerFlag;
    m_triggerFlagLevel = other.m_triggerFlagLevel;
}

// The trigger flag and its level keep the values they had before the read, because no key stands
// for them. An object that is used again thus carries its old flag into the newly read settings.
int ZProbeSettings::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, ZPROBESETTINGS_READOBJECT);
}

// The flag is not written, so settings that are written and read into a new object come back with
// the flag false and its level 16.
int ZProbeSettings::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, ZPROBESETTINGS_WRITEOBJECT);
}
