#pragma once
// Three paths of the settings tree: the output-protocol script, its log file
// and a diagnostic file. Relative paths are relative to the program's folder;
// both "/" and "\\" are accepted. The application makes them absolute right
// after loading the settings file (ResolvePaths) and stores the file again
// when that changed anything.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class ZFileLocations : public ZAnyObject {
    VORN_DECLARE_CLASS(ZFileLocations)
public:
    enum KeyIndex : size_t {
        kProtocolFile,
        kProtocolLogFile,
        kDiagnosticFile,
    };

    VORN_SETTINGS_OBJECT(ZFileLocations)

    VORN_SETTING(std::string, ProtocolFile)
    VORN_SETTING(std::string, ProtocolLogFile)
    VORN_SETTING(std::string, DiagnosticFile)
    // Makes the three paths absolute against the program's folder; true
    // when at least one changed. An empty path stays empty.
    [[nodiscard]] bool ResolvePaths();


private:
    settings_keys::Table m_keys;
};

enum : int {
    ZFILELOCATIONS_READOBJECT = 90200,
    ZFILELOCATIONS_WRITEOBJECT = 90201,
};
