#pragma once
// The settings of image mode, in which each trigger delivers the positions of
// single LEDs: whether it is on, how it triggers (0 on command, 1 by distance,
// 2 by time), averaging, whether a probe may be used, the LEDs' warm-up time
// and the marker list (ZMarkerList.h), stored as its text form. A marker list
// that does not parse reads as empty without failing the object.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"
#include "settings/ZMarkerList.h"

class ZImageModeSettings : public ZAnyObject, private settings_keys::CustomValues {
    VORN_DECLARE_CLASS(ZImageModeSettings)
public:
    enum KeyIndex : size_t {
        kImageModeActive,
        kTriggerType,
        kTriggerDistance_mm,
        kDistanceTriggerDelay_ms,
        kTriggerTime_ms,
        kAllowProbeInImagemode,
        kAllowAveraging,
        kLedWarmUpTime_ms,
        kMarkerList,
    };

    VORN_SETTINGS_OBJECT(ZImageModeSettings)

    VORN_SETTING(bool, ImageModeActive)
    VORN_SETTING(int32_t, TriggerType)
    VORN_SETTING(double, TriggerDistance_mm)
    VORN_SETTING(int32_t, DistanceTriggerDelay_ms)
    VORN_SETTING(int32_t, TriggerTime_ms)
    VORN_SETTING(bool, AllowProbeInImagemode)
    VORN_SETTING(bool, AllowAveraging)
    VORN_SETTING(int32_t, LedWarmUpTime_ms)
    ZMarkerList* GetMarkerList(int* accessLevel = nullptr)
    {
        if (accessLevel != nullptr) *accessLevel = m_keys.GetLevel(kMarkerList);
        return &m_markerList;
    }
    void SetMarkerList(ZMarkerList list, const int* accessLevel = nullptr)
    {
        m_markerList = std::move(list);
        if (accessLevel != nullptr) m_keys.SetLevel(kMarkerList, *accessLevel);
    }


private:
    [[nodiscard]] int ReadCustom(ZArchive& archive, size_t index) override;
    [[nodiscard]] int WriteCustom(ZArchive& archive, size_t index) override;
    settings_keys::Table m_keys;
    ZMarkerList m_markerList;
};

enum : int {
    ZIMAGEMODESETTINGS_READOBJECT = 90400,
    ZIMAGEMODESETTINGS_WRITEOBJECT = 90401,
    // The stored marker list's amounts add up past what a list may hold.
    ZIMAGEMODESETTINGS_READOBJECT_MARKERLIST_TOO_LARGE = 90402,
};
