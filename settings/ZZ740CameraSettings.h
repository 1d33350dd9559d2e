#pragma once
// The settings of one Z740 camera: its four digital input/output lines, its
// temperature compensation switch and its three sensors. Stored in the
// application settings, embedded in the measurement set-up's camera element
// and sent to the controller service.
//
// Archive form: "TemperatureCompensation", "DigitalIO" (four cells, cell i
// holding line i's bit value: 0/1, 0/2, 0/4, 0/8) and "SensorSettings" (an
// array of the three sensor objects); reading and writing stop at the first
// failing key with its code cascaded. Wire form: 65 bytes, u8 DigitalIO,
// u8 TemperatureCompensation, the three sensors' 21 bytes each.
//
// The three sensors are owned from construction to destruction and never
// absent. Used by one thread at a time; owners copy it whole.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "net/ZMessage.h"
#include "settings/ZZ740SensorSettings.h"

class ZZ740CameraSettings : public ZMessage {
    VORN_DECLARE_CLASS(ZZ740CameraSettings)
public:
    static constexpr size_t kSensorCount = 3;

    // Sensors 0, 1 and 2, each given the text.
    explicit ZZ740CameraSettings(const std::string& text = {});
    ZZ740CameraSettings(const ZZ740CameraSettings& other);
    ZZ740CameraSettings& operator=(const ZZ740CameraSettings& other);
    ~ZZ740CameraSettings() override;

    // Copies another camera's bytes and each sensor from the sensor of the
    // same position; any other class copies nothing.
    void Assign(const ZAnyObject& source) override;
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;
    uint32_t GetEncodedSize() const override;
    // 0, or 8500 cascaded when a sensor fails.
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    // 0; root error 8501 when the payload runs out, the object then as it was.
    [[nodiscard]] int Decode(WireReader& cursor) override;

    virtual bool IsEqual(const ZZ740CameraSettings& other) const;
    void Print(std::ostream& stream) const;

    // The sensor of that position; 3 or more gives sensor 2.
    ZZ740SensorSettings* GetSensorSettings(size_t index) const;
    uint8_t GetTemperatureCompensation() const { return m_temperatureCompensation; }
    void SetTemperatureCompensation(uint8_t value) { m_temperatureCompensation = value; }
    // Bit i for line i (bits 0 to 3).
    uint8_t GetDigitalIO() const { return m_digitalIO; }
    void SetDigitalIO(uint8_t value) { m_digitalIO = value; }

private:
    // The one list of the fields, in wire order (settings/internal/PayloadFields.h).
    static const auto& FieldList();

    uint8_t m_temperatureCompensation = 0;
    uint8_t m_digitalIO = 0;
    std::array<std::unique_ptr<ZZ740SensorSettings>, kSensorCount> m_sensors;
};

enum : int {
    ZZ740CAMERASETTINGS_ERROR_ENCODE = 8500,
    ZZ740CAMERASETTINGS_ERROR_DECODE = 8501,
    ZZ740CAMERASETTINGS_READOBJECT_SENSORSETTINGS = 8502,
    ZZ740CAMERASETTINGS_WRITEOBJECT_SENSORSETTINGS = 8503,
    ZZ740CAMERASETTINGS_READOBJECT_DIGITALIO = 8504,
    ZZ740CAMERASETTINGS_WRITEOBJECT_DIGITALIO = 8505,
    ZZ740CAMERASETTINGS_READOBJECT_TEMPERATURECOMPENSATION = 8506,
    ZZ740CAMERASETTINGS_WRITEOBJECT_TEMPERATURECOMPENSATION = 8507,
};
