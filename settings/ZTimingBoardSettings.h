#pragma once
// The timing board of the camera network: its master and trigger modes and
// the use and inversion of its cycle-clock, sample and trigger signals. The
// set-up builder fills it; the controller service receives the twelve values
// unchanged, inside the cycle settings (after the class id 92 on the wire,
// as the element "ControllerInterfaceSettings" in settings files).
//
// Archive form: the twelve keys as USHORT elements; reading and writing stop
// at the first failing key (9200 / 9201 cascaded above the archive's error),
// the keys before it keep what was read. Wire form: 24 bytes, the twelve
// values as little-endian u16 in key order. Used by one thread at a time.

#include <array>
#include <cstdint>

#include "settings/ZControllerInterfaceSettings.h"

class ZTimingBoardSettings : public ZControllerInterfaceSettings {
    VORN_DECLARE_CLASS(ZTimingBoardSettings)
public:
    // Member, archive, wire and comparison order.
    enum ValueIndex : size_t {
        kMasterMode,
        kTriggerMode,
        kUseSyncCycleClockIn,
        kInvertCycleClockIn,
        kUseExternalSampleIn,
        kUseSyncExternalSampleIn,
        kUseSyncExternalSampleEnableIn,
        kInvertExternalSampleIn,
        kUseExternalSampleEnableIn,
        kInvertExternalSampleEnableIn,
        kInvertTriggerOut,
        kInvertSampleEnableOut,
        kValueCount,
    };

    ZTimingBoardSettings() = default;
    ~ZTimingBoardSettings() override = default;

    // Copies the twelve values of another timing board; any other class
    // copies nothing.
    void Assign(const ZAnyObject& source) override;
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;
    uint32_t GetEncodedSize() const override;
    // Always 0. A short payload leaves every value as it was and sets the
    // cursor's overrun flag, which the caller checks.
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;

    // False for an object of another class (a bare base included).
    bool IsEqual(const ZControllerInterfaceSettings& other) const override;
    virtual bool IsEqual(const ZTimingBoardSettings& other) const;
    void Print(std::ostream& stream) const override;

#define VORN_TIMING_BOARD_VALUE(Name)                                  \
    uint16_t Get##Name() const { return m_values[k##Name]; }           \
    void Set##Name(uint16_t value) { m_values[k##Name] = value; }
    VORN_TIMING_BOARD_VALUE(MasterMode)
    VORN_TIMING_BOARD_VALUE(TriggerMode)
    VORN_TIMING_BOARD_VALUE(UseSyncCycleClockIn)
    VORN_TIMING_BOARD_VALUE(InvertCycleClockIn)
    VORN_TIMING_BOARD_VALUE(UseExternalSampleIn)
    VORN_TIMING_BOARD_VALUE(UseSyncExternalSampleIn)
    VORN_TIMING_BOARD_VALUE(UseSyncExternalSampleEnableIn)
    VORN_TIMING_BOARD_VALUE(InvertExternalSampleIn)
    VORN_TIMING_BOARD_VALUE(UseExternalSampleEnableIn)
    VORN_TIMING_BOARD_VALUE(InvertExternalSampleEnableIn)
    VORN_TIMING_BOARD_VALUE(InvertTriggerOut)
    VORN_TIMING_BOARD_VALUE(InvertSampleEnableOut)
#undef VORN_TIMING_BOARD_VALUE

private:
    // The one list of the values (settings/internal/PayloadFields.h).
    static const auto& FieldList();

    std::array<uint16_t, kValueCount> m_values{};
};

enum : int {
    ZTIMINGBOARDSETTINGS_READOBJECT = 9200,
    ZTIMINGBOARDSETTINGS_WRITEOBJECT = 9201,
};
