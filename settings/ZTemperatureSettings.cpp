/*
 * Stores the temperature compensation settings through a key table, except for the workpiece
 * center point, which is a Vector member with its own reader and writer. The table still holds the
 * access level of that point, so its entry has to stay at the position the enum gives it. Copying
 * takes both the table and the member.
 */
#include "settings/ZTemperatureSettings.h"

#include <array>
#include <sstream>

#include "archive/ZArchive.h"

VORN_DEFINE_CLASS(ZTemperatureSettings, ZAnyObject, 906)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order.
const std::array<Key, 11> kTemperatureSettingsKeys = {{
    {"WorkpieceCompensation", false, 16, Tolerance::Required},
    {"WorkpieceExpansionCoeff", float{1.2e-05f}, 16, Tolerance::Required},
    {"WorkpieceExpansionSelection", int32_t{0}, 16, Tolerance::Required},
    {"WorkpieceTemperature", float{20.0f}, 16, Tolerance::Required},
    {"WorkpieceReferenceTemperature", float{20.0f}, 16, Tolerance::Required},
    {"WorkpieceEstimateFromDynRef", false, 16, Tolerance::Required},
    {"WorkpieceEstimateFromDynRefdT", double{0.01}, 16, Tolerance::Required},
    {"MaxDeltaEstimateFromDynRef", double{20.0}, 16, Tolerance::Required},
    {"MaxProbeTemperature", double{60.0}, 16, Tolerance::Required},
    {"MinProbeTemperature", double{-10.0}, 16, Tolerance::Required},
    {"WorkpieceCenterPoint", std::string(), 16, Tolerance::Required, true, true, true},
}};

}  // namespace

VORN_DEFINE_SETTINGS_OBJECT(ZTemperatureSettings, kTemperatureSettingsKeys)

void ZTemperatureSettings::Copy(const ZTemperatureSettings& other)
{
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
    m_workpieceCenterPoint = other.m_workpieceCenterPoint;
}

int ZTemperatureSettings::ReadObject(ZArchive& archive)
{
    return m_keys.Read(archive, this, ZTEMPERATURESETTINGS_READOBJECT, this);
}

int ZTemperatureSettings::WriteObject(ZArchive& archive)
{
    return m_keys.Write(archive, this, ZTEMPERATURESETTINGS_WRITEOBJECT, this);
}

// The index is ignored because the center point is the one key with its own reader. The result is
// the archive's: text that was read but does not parse still returns 0 and leaves the member
// unchanged.
int ZTemperatureSettings::ReadCustom(ZArchive& archive, size_t)
{
    // Only the text read counts; a text that does not parse leaves the point
    // to the matrix reader.
    std::string text;
    const int result = archive.ReadObject("WorkpieceCenterPoint", &text);
    if (result == 0) {
        std::istringstream stream(text);
        // Parsing works on a copy, so text that breaks off halfway or holds two points cannot
        // leave a partial result in the member.
        Vector point = m_workpieceCenterPoint;
        if (point.Read(stream) && point.GetCount() == 1) m_workpieceCenterPoint = point;
    }
    return result;
}

int ZTemperatureSettings::WriteCustom(ZArchive& archive, size_t)
{
    std::ostringstream text;
    m_workpieceCenterPoint.Print(text);
    // The point goes out as the text Print produces, under the same key name that ReadCustom asks
    // for.
    return archive.WriteObject("WorkpieceCenterPoint", text.str());
}
