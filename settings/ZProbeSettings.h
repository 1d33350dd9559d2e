#pragma once
// The settings of the hand-held Aerotip LED probe: the active probe, its
// beeper, how its button and triggering scan, the pre-touch point, and the
// colour limits (green, orange, red) with which the set-up judges each probe
// measurement. Each limit is a polynomial in the probe's depth with the
// coefficients C1, C2 and C3.
//
// Settings files written before AlwaysReuse existed still read: the key and
// its access level fall back to false and 16.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class ZProbeSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZProbeSettings)
public:
    enum KeyIndex : size_t {
        kActiveProbeSerialNumber,
        kProbeVolume,
        kProbeFeedbackAngle,
        kAllowOrangeMeasurements,
        kAllowActiveProbeSwitching,
        kScanButtonMode,
        kScanTriggerMode,
        kScanningButtonDelay_ms,
        kScanPositionStep_mm,
        kScanTimeStep_ms,
        kPreTouchPointMode,
        kPreTouchpointDelay_ms,
        kToAutoSetActiveProbe,
        kAlwaysReuse,
        kC1Tolerance_sum3x3mappingResiduGreenOrange,
        kC2Tolerance_sum3x3mappingResiduGreenOrange,
        kC3Tolerance_sum3x3mappingResiduGreenOrange,
        kC1Tolerance_sum3x3mappingResiduOrangeRed,
        kC2Tolerance_sum3x3mappingResiduOrangeRed,
        kC3Tolerance_sum3x3mappingResiduOrangeRed,
        kC1Tolerance_sum1x9mappingResiduGreenOrange,
        kC2Tolerance_sum1x9mappingResiduGreenOrange,
        kC3Tolerance_sum1x9mappingResiduGreenOrange,
        kC1Tolerance_sum1x9mappingResiduOrangeRed,
        kC2Tolerance_sum1x9mappingResiduOrangeRed,
        kC3Tolerance_sum1x9mappingResiduOrangeRed,
        kC1Tolerance_3x3TipMaxDistanceGreenOrange,
        kC2Tolerance_3x3TipMaxDistanceGreenOrange,
        kC3Tolerance_3x3TipMaxDistanceGreenOrange,
        kC1Tolerance_3x3TipMaxDistanceOrangeRed,
        kC2Tolerance_3x3TipMaxDistanceOrangeRed,
        kC3Tolerance_3x3TipMaxDistanceOrangeRed,
        kC1Tolerance_ProbeMaxTipSlipGreenRed,
        kC2Tolerance_ProbeMaxTipSlipGreenRed,
        kC3Tolerance_ProbeMaxTipSlipGreenRed,
    };

    VORN_SETTINGS_OBJECT(ZProbeSettings)

    VORN_SETTING(std::string, ActiveProbeSerialNumber)
    VORN_SETTING(int32_t, ProbeVolume)
    VORN_SETTING(double, ProbeFeedbackAngle)
    VORN_SETTING(bool, AllowOrangeMeasurements)
    VORN_SETTING(bool, AllowActiveProbeSwitching)
    VORN_SETTING(int32_t, ScanButtonMode)
    VORN_SETTING(int32_t, ScanTriggerMode)
    VORN_SETTING(int32_t, ScanningButtonDelay_ms)
    VORN_SETTING(double, ScanPositionStep_mm)
    VORN_SETTING(double, ScanTimeStep_ms)
    VORN_SETTING(bool, PreTouchPointMode)
    VORN_SETTING(int32_t, PreTouchpointDelay_ms)
    VORN_SETTING(bool, ToAutoSetActiveProbe)
    VORN_SETTING(bool, AlwaysReuse)
    VORN_SETTING(double, C1Tolerance_sum3x3mappingResiduGreenOrange)
    VORN_SETTING(double, C2Tolerance_sum3x3mappingResiduGreenOrange)
    VORN_SETTING(double, C3Tolerance_sum3x3mappingResiduGreenOrange)
    VORN_SETTING(double, C1Tolerance_sum3x3mappingResiduOrangeRed)
    VORN_SETTING(double, C2Tolerance_sum3x3mappingResiduOrangeRed)
    VORN_SETTING(double, C3Tolerance_sum3x3mappingResiduOrangeRed)
    VORN_SETTING(double, C1Tolerance_sum1x9mappingResiduGreenOrange)
    VORN_SETTING(double, C2Tolerance_sum1x9mappingResiduGreenOrange)
    VORN_SETTING(double, C3Tolerance_sum1x9mappingResiduGreenOrange)
    VORN_SETTING(double, C1Tolerance_sum1x9mappingResiduOrangeRed)
    VORN_SETTING(double, C2Tolerance_sum1x9mappingResiduOrangeRed)
    VORN_SETTING(double, C3Tolerance_sum1x9mappingResiduOrangeRed)
    VORN_SETTING(double, C1Tolerance_3x3TipMaxDistanceGreenOrange)
    VORN_SETTING(double, C2Tolerance_3x3TipMaxDistanceGreenOrange)
    VORN_SETTING(double, C3Tolerance_3x3TipMaxDistanceGreenOrange)
    VORN_SETTING(double, C1Tolerance_3x3TipMaxDistanceOrangeRed)
    VORN_SETTING(double, C2Tolerance_3x3TipMaxDistanceOrangeRed)
    VORN_SETTING(double, C3Tolerance_3x3TipMaxDistanceOrangeRed)
    VORN_SETTING(double, C1Tolerance_ProbeMaxTipSlipGreenRed)
    VORN_SETTING(double, C2Tolerance_ProbeMaxTipSlipGreenRed)
    VORN_SETTING(double, C3Tolerance_ProbeMaxTipSlipGreenRed)
    // A flag without key: handed to the set-up builder with triggering,
    // copied but never stored.
    bool GetTriggerFlag(int* accessLevel = nullptr) const
    {
        if (accessLevel != nullptr) *accessLevel = m_triggerFlagLevel;
        return m_triggerFlag;
    }
    void SetTriggerFlag(bool value, const int* accessLevel = nullptr)
    {
        m_triggerFlag = value;
        if (accessLevel != nullptr) m_triggerFlagLevel = *accessLevel;
    }


private:
    settings_keys::Table m_keys;
    bool m_triggerFlag = false;
    int m_triggerFlagLevel = 16;
};

enum : int {
    ZPROBESETTINGS_READOBJECT = 90100,
    ZPROBESETTINGS_WRITEOBJECT = 90101,
};
