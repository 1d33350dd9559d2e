#include "settings/ZZ740SensorSettings.h"

#include <ostream>

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"

VORN_DEFINE_CLASS(ZZ740SensorSettings, ZMessage, 84)

ZZ740SensorSettings::ZZ740SensorSettings(uint32_t sensorIndex, const std::string&)
    : ZMessage(0), m_sensorIndex(sensorIndex)
{
}

void ZZ740SensorSettings::Assign(const ZAnyObject& source)
{
    const auto* other = dynamic_cast<const ZZ740SensorSettings*>(&source);
    if (other == nullptr || other == this) return;
    *this = *other;
}

int ZZ740SensorSettings::ReadObject(ZArchive& archive)
{
    const int code = Z740SENSORSETTINGS_READOBJECT_AUTOWINDOWSELECTION;
    // Stored as a signed byte by every version.
    int8_t autoWindowSelection = 0;
    if (archive.ReadObject("AutoWindowSelection", &autoWindowSelection) != 0) return AddCascadedError(code, this);
    m_autoWindowSelection = static_cast<uint8_t>(autoWindowSelection);
    if (archive.ReadObject("FirstPixelIndex", &m_firstPixelIndex) != 0) return AddCascadedError(code + 1, this);
    if (archive.ReadObject("WindowSize", &m_windowSize) != 0) return AddCascadedError(code + 2, this);
    unsigned long exposureTime = 0;
    if (archive.ReadObject("ExposureTime", &exposureTime) != 0) return AddCascadedError(code + 3, this);
    m_exposureTime = static_cast<uint32_t>(exposureTime);
    if (archive.ReadObject("MinIntensityFullWindow", &m_minIntensityFullWindow) != 0) {
        return AddCascadedError(code + 4, this);
    }
    if (archive.ReadObject("MaxIntensityFullWindow", &m_maxIntensityFullWindow) != 0) {
        return AddCascadedError(code + 5, this);
    }
    if (archive.ReadObject("MaxIntensitySelectedWindow", &m_maxIntensitySelectedWindow) != 0) {
        return AddCascadedError(code + 6, this);
    }
    if (archive.ReadObject("MinPeakHeightSelectedWindow", &m_minPeakHeightSelectedWindow) != 0) {
        return AddCascadedError(code + 7, this);
    }
    if (archive.ReadObject("MaxSecondPeakRatio", &m_maxSecondPeakRatio) != 0) return AddCascadedError(code + 8, this);
    return 0;
}

int ZZ740SensorSettings::WriteObject(ZArchive& archive)
{
    const int code = Z740SENSORSETTINGS_WRITEOBJECT_AUTOWINDOWSELECTION;
    if (archive.WriteObject("AutoWindowSelection", static_cast<int8_t>(m_autoWindowSelection)) != 0) {
        return AddCascadedError(code, this);
    }
    if (archive.WriteObject("FirstPixelIndex", m_firstPixelIndex) != 0) return AddCascadedError(code + 1, this);
    if (archive.WriteObject("WindowSize", m_windowSize) != 0) return AddCascadedError(code + 2, this);
    if (archive.WriteObject("ExposureTime", static_cast<unsigned long>(m_exposureTime)) != 0) {
        return AddCascadedError(code + 3, this);
    }
    if (archive.WriteObject("MinIntensityFullWindow", m_minIntensityFullWindow) != 0) {
        return AddCascadedError(code + 4, this);
    }
    if (archive.WriteObject("MaxIntensityFullWindow", m_maxIntensityFullWindow) != 0) {
        return AddCascadedError(code + 5, this);
    }
    if (archive.WriteObject("MaxIntensitySelectedWindow", m_maxIntensitySelectedWindow) != 0) {
        return AddCascadedError(code + 6, this);
    }
    if (archive.WriteObject("MinPeakHeightSelectedWindow", m_minPeakHeightSelectedWindow) != 0) {
        return AddCascadedError(code + 7, this);
    }
    if (archive.WriteObject("MaxSecondPeakRatio", m_maxSecondPeakRatio) != 0) return AddCascadedError(code + 8, this);
    return 0;
}

int ZZ740SensorSettings::Encode(WireWriter& cursor)
{
    cursor.PutU8(m_autoWindowSelection);
    cursor.PutU16(m_firstPixelIndex);
    cursor.PutU16(m_windowSize);
    cursor.PutU32(m_exposureTime);
    cursor.PutU16(m_minIntensityFullWindow);
    cursor.PutU16(m_maxIntensityFullWindow);
    cursor.PutU16(m_maxIntensitySelectedWindow);
    cursor.PutU16(m_minPeakHeightSelectedWindow);
    cursor.PutF32(m_maxSecondPeakRatio);
    return 0;
}

int ZZ740SensorSettings::Decode(WireReader& cursor)
{
    cursor.GetU8(m_autoWindowSelection);
    cursor.GetU16(m_firstPixelIndex);
    cursor.GetU16(m_windowSize);
    cursor.GetU32(m_exposureTime);
    cursor.GetU16(m_minIntensityFullWindow);
    cursor.GetU16(m_maxIntensityFullWindow);
    cursor.GetU16(m_maxIntensitySelectedWindow);
    cursor.GetU16(m_minPeakHeightSelectedWindow);
    cursor.GetF32(m_maxSecondPeakRatio);
    return 0;
}

bool ZZ740SensorSettings::IsEqual(const ZZ740SensorSettings& other) const
{
    return m_autoWindowSelection == other.m_autoWindowSelection && m_firstPixelIndex == other.m_firstPixelIndex &&
           m_windowSize == other.m_windowSize && m_exposureTime == other.m_exposureTime &&
           m_minIntensityFullWindow == other.m_minIntensityFullWindow &&
           m_maxIntensityFullWindow == other.m_maxIntensityFullWindow &&
           m_maxIntensitySelectedWindow == other.m_maxIntensitySelectedWindow &&
           m_minPeakHeightSelectedWindow == other.m_minPeakHeightSelectedWindow &&
           m_maxSecondPeakRatio == other.m_maxSecondPeakRatio && m_sensorIndex == other.m_sensorIndex;
}

void ZZ740SensorSettings::Print(std::ostream& stream) const
{
    // Two labels have never had a blank before their equals sign.
    stream << "\n\tAuto window selection = " << static_cast<int>(static_cast<int8_t>(m_autoWindowSelection))
           << "\n\tFirst pixel index = " << m_firstPixelIndex
           << "\n\tWindow size = " << m_windowSize
           << "\n\tExposure time = " << m_exposureTime
           << "\n\tMinimum intensity full window = " << m_minIntensityFullWindow
           << "\n\tMaximum intensity full window= " << m_maxIntensityFullWindow
           << "\n\tMaximum intensity selected window= " << m_maxIntensitySelectedWindow
           << "\n\tMinimum peak height = " << m_minPeakHeightSelectedWindow
           << "\n\tMaximum second peak ratio = " << m_maxSecondPeakRatio;
}
