#pragma once
// How the output-protocol script reaches its host: over TCP (ConnectionType 0)
// as server or client, or over the serial port "COM" followed by
// ConnectionPort, and the command port of the Quenlo application. A server
// has no Quenlo port: reading and writing set QuenloCmdPort to -1 whenever
// CmmIsServer is true.
//
// On this system the serial port "COM<n>" is the device named by
// SerialDevicePath, by default /dev/ttyS<n-1>; that path is not stored in the
// settings file, which keeps the layout other versions read.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class ZScriptSettings : public ZAnyObject, private settings_keys::CustomValues {
    VORN_DECLARE_CLASS(ZScriptSettings)
public:
    enum KeyIndex : size_t {
        kConnectionType,
        kCmmIsServer,
        kConnectionPort,
        kQuenloCmdPort,
        kIPAddress,
    };

    VORN_SETTINGS_OBJECT(ZScriptSettings)

    VORN_SETTING(int32_t, ConnectionType)
    VORN_SETTING(bool, CmmIsServer)
    VORN_SETTING(int32_t, ConnectionPort)
    VORN_SETTING(int32_t, QuenloCmdPort)
    VORN_SETTING(std::string, IPAddress)
    // The device of the serial port: the path set here, or /dev/ttyS<n-1>
    // for port "COM<n>".
    std::string GetSerialDevicePath() const;
    void SetSerialDevicePath(std::string path) { m_serialDevicePath = std::move(path); }


private:
    [[nodiscard]] int ReadCustom(ZArchive& archive, size_t index) override;
    [[nodiscard]] int WriteCustom(ZArchive& archive, size_t index) override;
    void AfterValuesRead() override;
    settings_keys::Table m_keys;
    std::string m_serialDevicePath;   // empty: derived from the port number
};

enum : int {
    ZSCRIPTSETTINGS_READOBJECT = 91800,
    ZSCRIPTSETTINGS_WRITEOBJECT = 91801,
};
