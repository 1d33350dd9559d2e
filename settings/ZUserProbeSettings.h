#pragma once
// The settings of a user-defined probe: LEDs on one port of the camera system,
// described in a probe file. Note the read and write codes: reading raises
// 92501 and writing 92500, as every stored version did.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/internal/SettingKeys.h"

class ZUserProbeSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZUserProbeSettings)
public:
    enum KeyIndex : size_t {
        kMaxResidualError,
        kPortNumber,
        kFirstLedNumber,
    };

    ZUserProbeSettings();
    ZUserProbeSettings(const ZUserProbeSettings& other);
    ZUserProbeSettings& operator=(const ZUserProbeSettings& other);
    ~ZUserProbeSettings() override;

    // Every value and access level of the other object.
    void Copy(const ZUserProbeSettings& other);

    VORN_SETTING(double, MaxResidualError)
    VORN_SETTING(int32_t, PortNumber)
    VORN_SETTING(int32_t, FirstLedNumber)

    // 0, or 92501 (read) / 92500 (write) above the archive's error.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    // The key table, for tests that walk every class alike.
    static std::span<const settings_keys::Key> KeyTable();
    const settings_keys::Table& Keys() const { return m_keys; }

private:
    settings_keys::Table m_keys;
};

enum : int {
    ZUSERPROBESETTINGS_READOBJECT = 92501,
    ZUSERPROBESETTINGS_WRITEOBJECT = 92500,
};
