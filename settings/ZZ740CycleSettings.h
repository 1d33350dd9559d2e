#pragma once
// One measuring cycle of the Z740 camera system as the controller runs it:
// the results requested, exposure timing, cycle period, strober pulses per
// cycle, measuring mode flags, the data-exchange mode and the settings of the
// controller interface board. Stored in the application settings (one per
// camera series), embedded in the measurement set-up's camera element and
// sent to the controller service as a packed little-endian payload.
//
// The object owns its data-exchange mode (always present) and, when it holds
// one, its board settings. Copies get their own board settings. Reading and
// writing stop at the first failing key with that key's code cascaded above
// the archive's error; fields read before it keep their new values. An
// element without board settings reads as holding none, as it was written.
//
// Wire form (48 bytes, then the board's own payload when one is held):
//   u16 mask, u16 TimeInterpolationMode, i32 TimeInterpolationOffset,
//   u32 ExposurePeriod, u32 ExposureActiveInterval, u32 CyclePeriod,
//   u8 MeasureMode, u16 TargetPeakIntensity, u8 Voltage,
//   u32 MarkerActivationDelay, u16 UseTimeStamp, 5 x u16 strober pulses,
//   u16 GetAllCyclesAtNextCall, 4 x u8 data-exchange mode,
//   u16 board class id (0: none)
//
// Used by one thread at a time; owners copy it whole.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <memory>

#include "net/ZMessage.h"
#include "settings/ZControllerInterfaceSettings.h"
#include "settings/ZDataExchangeMode.h"

class ZZ740CycleSettings : public ZMessage {
    VORN_DECLARE_CLASS(ZZ740CycleSettings)
public:
    static constexpr size_t kStroberPorts = 5;

    ZZ740CycleSettings();
    ZZ740CycleSettings(const ZZ740CycleSettings& other);
    ZZ740CycleSettings& operator=(const ZZ740CycleSettings& other);
    ~ZZ740CycleSettings() override;

    // Copies another cycle settings object (anything else copies nothing):
    // the mode by its code, so a mode without a flag becomes stream all,
    // and a copy of the board settings, or none.
    void Assign(const ZAnyObject& source) override;

    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;
    uint32_t GetEncodedSize() const override;
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    // 0; 8330 when the payload runs out (the object then stays as it was);
    // root error 8331 for a board class id that is not registered or not
    // board settings. A class id 0 keeps the board settings held.
    [[nodiscard]] int Decode(WireReader& cursor) override;

    // Every field, the mode and the board settings by their own IsEqual; no
    // board on both sides is equal, on one side only not equal.
    virtual bool IsEqual(const ZZ740CycleSettings& other) const;
    // 0 when both can run together, else root error 8333..8336.
    [[nodiscard]] int IsCompatible(const ZZ740CycleSettings& other) const;
    void Print(std::ostream& stream) const;

    uint16_t GetThingsToObserve() const { return m_thingsToObserve; }
    void SetThingsToObserve(uint16_t value) { m_thingsToObserve = value; }
    uint32_t GetExposurePeriod() const { return m_exposurePeriod; }
    void SetExposurePeriod(uint32_t value) { m_exposurePeriod = value; }
    uint32_t GetExposureActiveInterval() const { return m_exposureActiveInterval; }
    void SetExposureActiveInterval(uint32_t value) { m_exposureActiveInterval = value; }
    uint16_t GetTimeInterpolationMode() const { return m_timeInterpolationMode; }
    void SetTimeInterpolationMode(uint16_t value) { m_timeInterpolationMode = value; }
    int32_t GetTimeInterpolationOffset() const { return m_timeInterpolationOffset; }
    void SetTimeInterpolationOffset(int32_t value) { m_timeInterpolationOffset = value; }
    uint32_t GetCyclePeriod() const { return m_cyclePeriod; }
    void SetCyclePeriod(uint32_t value) { m_cyclePeriod = value; }
    uint8_t GetMeasureMode() const { return m_measureMode; }
    void SetMeasureMode(uint8_t value) { m_measureMode = value; }
    uint16_t GetTargetPeakIntensity() const { return m_targetPeakIntensity; }
    void SetTargetPeakIntensity(uint16_t value) { m_targetPeakIntensity = value; }
    uint8_t GetVoltage() const { return m_voltage; }
    void SetVoltage(uint8_t value) { m_voltage = value; }
    uint16_t GetUseTimeStamp() const { return m_useTimeStamp; }
    void SetUseTimeStamp(uint16_t value) { m_useTimeStamp = value; }
    uint16_t GetGetAllCyclesAtNextCall() const { return m_getAllCyclesAtNextCall; }
    void SetGetAllCyclesAtNextCall(uint16_t value) { m_getAllCyclesAtNextCall = value; }
    uint32_t GetMarkerActivationDelay() const { return m_markerActivationDelay; }
    void SetMarkerActivationDelay(uint32_t value) { m_markerActivationDelay = value; }
    // An index of 5 or more addresses entry 4.
    uint16_t GetPulsesToSendToStroberPort(size_t index) const;
    void SetPulsesToSendToStroberPort(size_t index, uint16_t value);

    // 1 stream all, 2 stream latest, 4 buffered linear, 8 buffered ring;
    // 1 when no flag is set. Other codes change nothing.
    uint16_t GetDataExchangeModeCode() const;
    void SetDataExchangeModeCode(uint16_t code);
    const ZDataExchangeMode& GetDataExchangeModeObject() const { return m_dataExchangeMode; }

    // The board settings held, or null; the object stays owned here.
    ZControllerInterfaceSettings* GetControllerInterfaceSettings() const { return m_board.get(); }
    void SetControllerInterfaceSettings(std::unique_ptr<ZControllerInterfaceSettings> board);

    // The sum of the five strober entries.
    uint32_t GetNumberOfPulses() const;
    uint32_t GetExposureInactiveInterval() const;
    // Bit value 4 and bit value 64 of MeasureMode as 0 or 1.
    int IsMeasureModeFlag4Set() const { return (m_measureMode & 4) != 0 ? 1 : 0; }
    int IsMeasureModeFlag64Set() const { return (m_measureMode & 64) != 0 ? 1 : 0; }

private:
    // The one list of the fields, in wire order (settings/internal/PayloadFields.h).
    static const auto& FieldList();

    uint16_t m_thingsToObserve = 16;
    uint32_t m_exposurePeriod = 1100;
    uint32_t m_exposureActiveInterval = 800;
    uint16_t m_timeInterpolationMode = 1;
    int32_t m_timeInterpolationOffset = 0;
    uint32_t m_cyclePeriod = 66666;
    uint8_t m_measureMode = 4;
    uint16_t m_targetPeakIntensity = 2000;
    uint8_t m_voltage = 150;
    uint16_t m_useTimeStamp = 0;
    std::array<uint16_t, kStroberPorts> m_pulsesToSendToStroberPort{};
    uint16_t m_getAllCyclesAtNextCall = 1;
    uint32_t m_markerActivationDelay = 0;
    ZDataExchangeMode m_dataExchangeMode;
    std::unique_ptr<ZControllerInterfaceSettings> m_board;
};

enum : int {
    Z740CYCLESETTINGS_READOBJECT_THINGSTOOBSERVE = 8300,
    Z740CYCLESETTINGS_READOBJECT_EXPOSUREPERIOD = 8301,
    Z740CYCLESETTINGS_READOBJECT_EXPOSUREACTIVEINTERVAL = 8302,
    Z740CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONMODE = 8303,
    Z740CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONOFFSET = 8304,
    Z740CYCLESETTINGS_READOBJECT_CYCLEPERIOD = 8305,
    Z740CYCLESETTINGS_READOBJECT_MEASUREMODE = 8306,
    Z740CYCLESETTINGS_READOBJECT_TARGETPEAKINTENSITY = 8307,
    Z740CYCLESETTINGS_READOBJECT_VOLTAGE = 8308,
    Z740CYCLESETTINGS_READOBJECT_USETIMESTAMP = 8310,
    Z740CYCLESETTINGS_READOBJECT_PULSESTOSENDTOSTROBERPORT = 8311,
    Z740CYCLESETTINGS_READOBJECT_GETALLCYCLESATNEXTCALL = 8312,
    Z740CYCLESETTINGS_WRITEOBJECT_THINGSTOOBSERVE = 8313,
    Z740CYCLESETTINGS_WRITEOBJECT_EXPOSUREPERIOD = 8314,
    Z740CYCLESETTINGS_WRITEOBJECT_EXPOSUREACTIVEINTERVAL = 8315,
    Z740CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONMODE = 8316,
    Z740CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONOFFSET = 8317,
    Z740CYCLESETTINGS_WRITEOBJECT_CYCLEPERIOD = 8318,
    Z740CYCLESETTINGS_WRITEOBJECT_MEASUREMODE = 8319,
    Z740CYCLESETTINGS_WRITEOBJECT_TARGETPEAKINTENSITY = 8320,
    Z740CYCLESETTINGS_WRITEOBJECT_VOLTAGE = 8321,
    Z740CYCLESETTINGS_WRITEOBJECT_USETIMESTAMP = 8323,
    Z740CYCLESETTINGS_WRITEOBJECT_PULSESTOSENDTOSTROBERPORT = 8324,
    Z740CYCLESETTINGS_WRITEOBJECT_GETALLCYCLESATNEXTCALL = 8325,
    Z740CYCLESETTINGS_READOBJECT_DATAEXCHANGEMODE = 8326,
    Z740CYCLESETTINGS_WRITEOBJECT_DATAEXCHANGEMODE = 8327,
    Z740CYCLESETTINGS_READOBJECT_CONTROLLERINTERFACESETTINGS = 8328,
    Z740CYCLESETTINGS_WRITEOBJECT_CONTROLLERINTERFACESETTINGS = 8329,
    Z740CYCLESETTINGS_DECODE = 8330,
    Z740CYCLESETTINGS_DECODE_CONTROLLERINTERFACESETTINGS = 8331,
    Z740CYCLESETTINGS_ENCODE = 8332,
    ZZ740CYCLESETTINGS_ISCOMPATIBLE_NODATAEXCHANGEMODE = 8333,
    ZZ740CYCLESETTINGS_ISCOMPATIBLE_STROBERTIMING = 8334,
    ZZ740CYCLESETTINGS_ISCOMPATIBLE_EXPOSURES = 8335,
    ZZ740CYCLESETTINGS_ISCOMPATIBLE_DATATRANSFERMODE = 8336,
};
