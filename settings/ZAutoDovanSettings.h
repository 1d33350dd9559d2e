#pragma once
// The automatic reference bar: its serial number, the port and first LED
// number by which the reference-bar calibration addresses it, and whether it
// is selected. The stored order puts FirstLedNumber before PortNumber.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/internal/SettingKeys.h"

class ZAutoDovanSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZAutoDovanSettings)
public:
    enum KeyIndex : size_t {
        kSerialNumber,
        kFirstLedNumber,
        kPortNumber,
        kAutoZoltSelected,
    };

    ZAutoDovanSettings();
    ZAutoDovanSettings(const ZAutoDovanSettings& other);
    ZAutoDovanSettings& operator=(const ZAutoDovanSettings& other);
    ~ZAutoDovanSettings() override;

    // Every value and access level of the other object.
    void Copy(const ZAutoDovanSettings& other);

    VORN_SETTING(std::string, SerialNumber)
    VORN_SETTING(int32_t, FirstLedNumber)
    VORN_SETTING(int32_t, PortNumber)
    VORN_SETTING(bool, AutoZoltSelected)

    // 0, or 1340300 (read) / 1340301 (write) above the archive's error.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    // The key table, for tests that walk every class alike.
    static std::span<const settings_keys::Key> KeyTable();
    const settings_keys::Table& Keys() const { return m_keys; }

private:
    settings_keys::Table m_keys;
};

enum : int {
    ZAUTODOVANSETTINGS_READOBJECT = 1340300,
    ZAUTODOVANSETTINGS_WRITEOBJECT = 1340301,
};
