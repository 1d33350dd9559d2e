#include "settings/ZZ740CameraSettings.h"

#include <algorithm>
#include <ostream>

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"

VORN_DEFINE_CLASS(ZZ740CameraSettings, ZMessage, 85)

namespace {

constexpr size_t kDigitalLines = 4;

}  // namespace

ZZ740CameraSettings::ZZ740CameraSettings(const std::string& text) : ZMessage(0)
{
    for (size_t i = 0; i < kSensorCount; ++i) {
        m_sensors[i] = std::make_unique<ZZ740SensorSettings>(static_cast<uint32_t>(i), text);
    }
}

ZZ740CameraSettings::ZZ740CameraSettings(const ZZ740CameraSettings& other)
    : ZMessage(other), m_temperatureCompensation(other.m_temperatureCompensation), m_digitalIO(other.m_digitalIO)
{
    for (size_t i = 0; i < kSensorCount; ++i) {
        m_sensors[i] = std::make_unique<ZZ740SensorSettings>(*other.m_sensors[i]);
    }
}

ZZ740CameraSettings& ZZ740CameraSettings::operator=(const ZZ740CameraSettings& other)
{
    Assign(other);
    return *this;
}

ZZ740CameraSettings::~ZZ740CameraSettings() = default;

void ZZ740CameraSettings::Assign(const ZAnyObject& source)
{
    const auto* other = dynamic_cast<const ZZ740CameraSettings*>(&source);
    if (other == nullptr || other == this) return;
    m_temperatureCompensation = other->m_temperatureCompensation;
    m_digitalIO = other->m_digitalIO;
    for (size_t i = 0; i < kSensorCount; ++i) m_sensors[i]->Assign(*other->m_sensors[i]);
}

ZZ740SensorSettings* ZZ740CameraSettings::GetSensorSettings(size_t index) const
{
    return m_sensors[std::min(index, kSensorCount - 1)].get();
}

int ZZ740CameraSettings::ReadObject(ZArchive& archive)
{
    if (archive.ReadObject("TemperatureCompensation", &m_temperatureCompensation) != 0) {
        return AddCascadedError(ZZ740CAMERASETTINGS_READOBJECT_TEMPERATURECOMPENSATION, this);
    }
    std::array<uint16_t, kDigitalLines> cells{};
    if (archive.ReadFixedArray("DigitalIO", cells.data(), static_cast<int>(kDigitalLines)) != 0) {
        return AddCascadedError(ZZ740CAMERASETTINGS_READOBJECT_DIGITALIO, this);
    }
    // The writer stores each line's bit value (0/1, 0/2, 0/4, 0/8). Older
    // readers took only the lowest bit of each cell, so lines 1 to 3 were
    // lost on every save and load; any non-zero cell switches its line on.
    uint8_t digitalIO = 0;
    for (size_t i = 0; i < kDigitalLines; ++i) {
        if (cells[i] != 0) digitalIO |= static_cast<uint8_t>(1u << i);
    }
    m_digitalIO = digitalIO;
    std::array<ZAnyObject*, kSensorCount> sensors{};
    for (size_t i = 0; i < kSensorCount; ++i) sensors[i] = m_sensors[i].get();
    if (archive.ReadObject("SensorSettings", sensors.data(), static_cast<int>(kSensorCount)) != 0) {
        return AddCascadedError(ZZ740CAMERASETTINGS_READOBJECT_SENSORSETTINGS, this);
    }
    return 0;
}

int ZZ740CameraSettings::WriteObject(ZArchive& archive)
{
    if (archive.WriteObject("TemperatureCompensation", m_temperatureCompensation) != 0) {
        return AddCascadedError(ZZ740CAMERASETTINGS_WRITEOBJECT_TEMPERATURECOMPENSATION, this);
    }
    std::array<uint8_t, kDigitalLines> cells{};
    for (size_t i = 0; i < kDigitalLines; ++i) cells[i] = static_cast<uint8_t>(m_digitalIO & (1u << i));
    if (archive.WriteArray("DigitalIO", cells.data(), static_cast<int>(kDigitalLines)) != 0) {
        return AddCascadedError(ZZ740CAMERASETTINGS_WRITEOBJECT_DIGITALIO, this);
    }
    std::array<ZAnyObject*, kSensorCount> sensors{};
    for (size_t i = 0; i < kSensorCount; ++i) sensors[i] = m_sensors[i].get();
    if (archive.WriteObject("SensorSettings", sensors.data(), static_cast<int>(kSensorCount)) != 0) {
        return AddCascadedError(ZZ740CAMERASETTINGS_WRITEOBJECT_SENSORSETTINGS, this);
    }
    return 0;
}

uint32_t ZZ740CameraSettings::GetEncodedSize() const
{
    uint32_t size = 2;
    for (const auto& sensor : m_sensors) size += sensor->GetEncodedSize();
    return size;
}

int ZZ740CameraSettings::Encode(WireWriter& cursor)
{
    cursor.PutU8(m_digitalIO);
    cursor.PutU8(m_temperatureCompensation);
    for (const auto& sensor : m_sensors) {
        if (sensor->Encode(cursor) != 0) return AddCascadedError(ZZ740CAMERASETTINGS_ERROR_ENCODE, this);
    }
    return 0;
}

int ZZ740CameraSettings::Decode(WireReader& cursor)
{
    cursor.GetU8(m_digitalIO);
    cursor.GetU8(m_temperatureCompensation);
    for (const auto& sensor : m_sensors) {
        if (sensor->Decode(cursor) != 0) return AddCascadedError(ZZ740CAMERASETTINGS_ERROR_DECODE, this);
    }
    return 0;
}

bool ZZ740CameraSettings::IsEqual(const ZZ740CameraSettings& other) const
{
    if (m_digitalIO != other.m_digitalIO || m_temperatureCompensation != other.m_temperatureCompensation) {
        return false;
    }
    for (size_t i = 0; i < kSensorCount; ++i) {
        if (!m_sensors[i]->IsEqual(*other.m_sensors[i])) return false;
    }
    return true;
}

void ZZ740CameraSettings::Print(std::ostream& stream) const
{
    stream << "\n\n\nZ740 Camera Settings: \n===================== \n"
           << "Digital IO " << (m_digitalIO & 8) << " " << (m_digitalIO & 4) << " " << (m_digitalIO & 2) << " "
           << (m_digitalIO & 1) << "\n"
           << "Temperature compensation " << static_cast<unsigned>(m_temperatureCompensation) << "\n";
    for (size_t i = 0; i < kSensorCount; ++i) {
        stream << "\n\nSensor #" << i << "\n--------";
        m_sensors[i]->Print(stream);
    }
}
