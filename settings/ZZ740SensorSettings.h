#pragma once
// One of the three image sensors of a Z740 camera: its pixel window, its
// exposure time and the intensity and peak limits of its image processing.
// Owned by ZZ740CameraSettings, which archives, encodes and prints it.
//
// Archive form: the nine keys in table order; reading and writing stop at
// the first failing key with that key's code (8400.. read, 8409.. write)
// cascaded. Wire form: 21 bytes (u8, 2 x u16, u32, 4 x u16, f32). The
// sensor index (0..2) is copied and compared, neither stored nor sent.
// Used by one thread at a time.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "net/ZMessage.h"

class ZZ740SensorSettings : public ZMessage {
    VORN_DECLARE_CLASS(ZZ740SensorSettings)
public:
    // The text is not used; it is kept for callers that name the sensor.
    explicit ZZ740SensorSettings(uint32_t sensorIndex = 0, const std::string& text = {});
    ZZ740SensorSettings(const ZZ740SensorSettings& other) = default;
    ZZ740SensorSettings& operator=(const ZZ740SensorSettings& other) = default;
    ~ZZ740SensorSettings() override = default;

    // Copies every field, the index included, from another sensor.
    void Assign(const ZAnyObject& source) override;
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;
    uint32_t GetEncodedSize() const override;
    // Always 0. A short payload leaves every field as it was and shows in the
    // cursor's overrun flag, which the caller checks.
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;

    // Every field, the index included; the ratio compared exactly.
    virtual bool IsEqual(const ZZ740SensorSettings& other) const;
    void Print(std::ostream& stream) const;

    uint8_t GetAutoWindowSelection() const { return m_autoWindowSelection; }
    void SetAutoWindowSelection(uint8_t value) { m_autoWindowSelection = value; }
    uint16_t GetFirstPixelIndex() const { return m_firstPixelIndex; }
    void SetFirstPixelIndex(uint16_t value) { m_firstPixelIndex = value; }
    uint16_t GetWindowSize() const { return m_windowSize; }
    void SetWindowSize(uint16_t value) { m_windowSize = value; }
    uint32_t GetExposureTime() const { return m_exposureTime; }
    void SetExposureTime(uint32_t value) { m_exposureTime = value; }
    uint16_t GetMinIntensityFullWindow() const { return m_minIntensityFullWindow; }
    void SetMinIntensityFullWindow(uint16_t value) { m_minIntensityFullWindow = value; }
    uint16_t GetMaxIntensityFullWindow() const { return m_maxIntensityFullWindow; }
    void SetMaxIntensityFullWindow(uint16_t value) { m_maxIntensityFullWindow = value; }
    uint16_t GetMaxIntensitySelectedWindow() const { return m_maxIntensitySelectedWindow; }
    void SetMaxIntensitySelectedWindow(uint16_t value) { m_maxIntensitySelectedWindow = value; }
    uint16_t GetMinPeakHeightSelectedWindow() const { return m_minPeakHeightSelectedWindow; }
    void SetMinPeakHeightSelectedWindow(uint16_t value) { m_minPeakHeightSelectedWindow = value; }
    float GetMaxSecondPeakRatio() const { return m_maxSecondPeakRatio; }
    void SetMaxSecondPeakRatio(float value) { m_maxSecondPeakRatio = value; }
    uint32_t GetSensorIndex() const { return m_sensorIndex; }

private:
    // The one list of the fields, in wire order (settings/internal/PayloadFields.h).
    static const auto& FieldList();

    uint8_t m_autoWindowSelection = 1;
    uint16_t m_firstPixelIndex = 0;
    uint16_t m_windowSize = 2046;
    uint32_t m_exposureTime = 0;
    uint16_t m_minIntensityFullWindow = 10;
    uint16_t m_maxIntensityFullWindow = 4086;
    uint16_t m_maxIntensitySelectedWindow = 3000;
    uint16_t m_minPeakHeightSelectedWindow = 500;
    float m_maxSecondPeakRatio = 0.5f;
    uint32_t m_sensorIndex;
};

enum : int {
    Z740SENSORSETTINGS_READOBJECT_AUTOWINDOWSELECTION = 8400,   // 8400..8408 by key
    Z740SENSORSETTINGS_WRITEOBJECT_AUTOWINDOWSELECTION = 8409,  // 8409..8417 by key
};
