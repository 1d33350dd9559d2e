#pragma once
// The automatic reference bar: its serial number, the port and first LED
// number by which the reference-bar calibration addresses it, and whether it
// is selected. The stored order puts FirstLedNumber before PortNumber.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class ZAutoDovanSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZAutoDovanSettings)
public:
    enum KeyIndex : size_t {
        kSerialNumber,
        kFirstLedNumber,
        kPortNumber,
        kAutoZoltSelected,
    };

    VORN_SETTINGS_OBJECT(ZAutoDovanSettings)

    VORN_SETTING(std::string, SerialNumber)
    VORN_SETTING(int32_t, FirstLedNumber)
    VORN_SETTING(int32_t, PortNumber)
    VORN_SETTING(bool, AutoZoltSelected)


private:
    settings_keys::Table m_keys;
};

enum : int {
    ZAUTODOVANSETTINGS_READOBJECT = 1340300,
    ZAUTODOVANSETTINGS_WRITEOBJECT = 1340301,
};
