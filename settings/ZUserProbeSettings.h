#pragma once
// The settings of a user-defined probe: LEDs on one port of the camera system,
// described in a probe file. Note the read and write codes: reading raises
// 92501 and writing 92500, as every stored version did.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class ZUserProbeSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZUserProbeSettings)
public:
    enum KeyIndex : size_t {
        kMaxResidualError,
        kPortNumber,
        kFirstLedNumber,
    };

    VORN_SETTINGS_OBJECT(ZUserProbeSettings)

    VORN_SETTING(double, MaxResidualError)
    VORN_SETTING(int32_t, PortNumber)
    VORN_SETTING(int32_t, FirstLedNumber)


private:
    settings_keys::Table m_keys;
};

enum : int {
    ZUSERPROBESETTINGS_READOBJECT = 92501,
    ZUSERPROBESETTINGS_WRITEOBJECT = 92500,
};
