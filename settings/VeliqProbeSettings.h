#pragma once
// The settings of the Veliq laser-scanner probe: the two mapping-residual
// tolerances (green to orange, orange to red), the trigger cycle periods, the
// feedback volume, the low-pass filter of the scanner data, the monitoring
// levels and the weight and reflection tolerances of the reflection-filtered
// pose search. Files older than the last five keys still read.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class VeliqProbeSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(VeliqProbeSettings)
public:
    enum KeyIndex : size_t {
        kC1Tolerance_mappingResiduGreenOrange,
        kC2Tolerance_mappingResiduGreenOrange,
        kC3Tolerance_mappingResiduGreenOrange,
        kC1Tolerance_mappingResiduOrangeRed,
        kC2Tolerance_mappingResiduOrangeRed,
        kC3Tolerance_mappingResiduOrangeRed,
        kExternalTriggerCyclePeriod_us,
        kInternalTriggerCyclePeriod_us,
        kUseInternalTriggers,
        kProbeVolume,
        kFiltering,
        kPassband_Hz,
        kStopband_Hz,
        kAttenuation_dB,
        kMonitoringRetention,
        kMonitoringWarningLevel,
        kMonitoringCutoffLevel,
        kMinimumTotalWeight,
        kReflectionTolerancePrimaryFactor,
        kReflectionTolerancePrimaryDivider,
        kReflectionToleranceSecondaryFactor,
        kReflectionToleranceSecondaryDivider,
    };

    VORN_SETTINGS_OBJECT(VeliqProbeSettings)

    VORN_SETTING(double, C1Tolerance_mappingResiduGreenOrange)
    VORN_SETTING(double, C2Tolerance_mappingResiduGreenOrange)
    VORN_SETTING(double, C3Tolerance_mappingResiduGreenOrange)
    VORN_SETTING(double, C1Tolerance_mappingResiduOrangeRed)
    VORN_SETTING(double, C2Tolerance_mappingResiduOrangeRed)
    VORN_SETTING(double, C3Tolerance_mappingResiduOrangeRed)
    VORN_SETTING(int32_t, ExternalTriggerCyclePeriod_us)
    VORN_SETTING(int32_t, InternalTriggerCyclePeriod_us)
    VORN_SETTING(bool, UseInternalTriggers)
    VORN_SETTING(int32_t, ProbeVolume)
    VORN_SETTING(bool, Filtering)
    VORN_SETTING(double, Passband_Hz)
    VORN_SETTING(double, Stopband_Hz)
    VORN_SETTING(double, Attenuation_dB)
    VORN_SETTING(double, MonitoringRetention)
    VORN_SETTING(double, MonitoringWarningLevel)
    VORN_SETTING(double, MonitoringCutoffLevel)
    VORN_SETTING(double, MinimumTotalWeight)
    VORN_SETTING(double, ReflectionTolerancePrimaryFactor)
    VORN_SETTING(double, ReflectionTolerancePrimaryDivider)
    VORN_SETTING(double, ReflectionToleranceSecondaryFactor)
    VORN_SETTING(double, ReflectionToleranceSecondaryDivider)


private:
    settings_keys::Table m_keys;
};

enum : int {
    VELIQPROBESETTINGS_READOBJECT = 92200,
    VELIQPROBESETTINGS_WRITEOBJECT = 92201,
};
