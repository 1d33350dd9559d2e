#pragma once
// One camera's limits for temperature monitoring and the parameters of its
// drift and warm-up tests. Each camera brings its own file of them, named
// after its serial number ("<serial>_CTT*.lmx", an enciphered XML archive with
// the keys directly below the root) in the camera calibration folder; the
// worker loads one object per camera and the camera element of the set-up
// turns the limits into the controller's monitoring table. This system only
// reads these files. The keys carry no access levels; users read and change
// the members directly. One thread at a time.
//
//   ZCameraTemperatureTestSettings ctt;
//   if (int status = ctt.LoadSettings(serial.c_str(), calibFolder.c_str())) return status;

#include <array>
#include <cstdint>
#include <string>

#include "core/ZAnyObject.h"

class ZCameraTemperatureTestSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZCameraTemperatureTestSettings)
public:
    ZCameraTemperatureTestSettings();
    ZCameraTemperatureTestSettings(const ZCameraTemperatureTestSettings& other) = default;
    ZCameraTemperatureTestSettings& operator=(const ZCameraTemperatureTestSettings& other) = default;
    ~ZCameraTemperatureTestSettings() override;

    // Every key is attempted; a key that fails keeps its value. 0, or 90800
    // (read) / 90801 (write) above the archive's error.
    [[nodiscard]] int ReadObject(ZArchive& archive) override;
    [[nodiscard]] int WriteObject(ZArchive& archive) override;

    // Loads the one file of the folder that belongs to the serial number: a
    // name spelled exactly as "<serial>_CTT*.lmx" first, else one that differs
    // only in case. 90803 for a null folder; 90808 for a serial that is empty,
    // null or not a plain file name (a wildcard or separator would let it pick
    // another camera's file); 90804 when nothing matches; 90805 when more than
    // one file matches; 90806 (open) or 90807 (read) above the archive's or
    // the read's code. Keys not read keep their values.
    [[nodiscard]] int LoadSettings(const char* serialNumber, const char* folder);

    bool m_cameraTemperatureMonitingActive = true;
    int32_t m_cameraTemperatureMonitorInterval = 1000;
    std::array<double, 3> m_cameraDriftTestLensDelta = {5.0, 5.0, 5.0};
    double m_cameraWarmupTestLensEnvRegimeTolerance = 3.0;
    int32_t m_cameraWarmupTestSampleInterval_s = 60;
    int32_t m_cameraWarmupTestTimeWindowSize_s = 1200;
    int32_t m_cameraWarmupTestAllowedCoolDownTime_ms = 5000;
    double m_cameraWarmupTestR = 4.0;
    double m_cameraWarmupTestC = 9.0;
    int32_t m_cameraTemperatureStabilityTimeWindowSize = 180;
    double m_cameraTemperatureStabilityLimit = 5.0;
    double m_cameraCcdTemperatureWarningMin = -5.0;
    double m_cameraCcdTemperatureWarningMax = 60.0;
    double m_cameraCcdTemperatureAlarmMin = -10.0;
    double m_cameraCcdTemperatureAlarmMax = 70.0;
};

enum : int {
    ZCAMERATEMPERATURETESTSETTINGS_READOBJECT = 90800,
    ZCAMERATEMPERATURETESTSETTINGS_WRITEOBJECT = 90801,
    ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS = 90802,
    ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOPATHNAME = 90803,
    ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOFILESFOUND = 90804,
    ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_MULTIPLEFILESFOUND = 90805,
    ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_OPEN = 90806,
    ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_READFILE = 90807,
    ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER = 90808,
};
