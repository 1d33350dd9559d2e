#pragma once
// Small persistent classes for the archive's tests, shaped like the settings of the main
// program (same names and class ids as the stored documents use), a temporary folder, and
// whole-file helpers.

#include <cstdint>
#include <string>

#include "archive/ZArchive.h"
#include "core/ZAnyObject.h"
#include "core/testsupport/TempFolder.h"

class ZTemperatureSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZTemperatureSettings)
public:
    int ReadObject(ZArchive& archive) override;
    int WriteObject(ZArchive& archive) override;

    float workpieceTemperature = 20.0f;
};

// Registered below ZTemperatureSettings, for the polymorphic reads.
class ZCameraTemperatureTestSettings : public ZTemperatureSettings {
    VORN_DECLARE_CLASS(ZCameraTemperatureTestSettings)
public:
    int ReadObject(ZArchive& archive) override;
    int WriteObject(ZArchive& archive) override;

    int32_t cameraCount = 2;
};

class VornSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(VornSettings)
public:
    int ReadObject(ZArchive& archive) override;
    int WriteObject(ZArchive& archive) override;

    int32_t triggerAveraging = 6;
    int32_t triggerAveragingAl = 16;
    bool autoStart = true;
    ZTemperatureSettings temperatures;
    int32_t values[2] = {1, 2};
};

// One text field; fails to write or read on demand, to test what the archive does then.
class ZProbeSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZProbeSettings)
public:
    ZProbeSettings() = default;
    explicit ZProbeSettings(std::string probeName) : name(std::move(probeName)) {}
    int ReadObject(ZArchive& archive) override;
    int WriteObject(ZArchive& archive) override;

    std::string name = "probe";
    bool failWrite = false;
};

// Registers the archive library and the classes above once.
void RegisterArchiveTestClasses();

