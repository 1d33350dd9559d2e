#pragma once
// The settings of the dynamic reference, the marker set whose pose is tracked
// while measuring: mapping tolerances, automatic activation, the partial
// reference in use, the shape-size limit and the averaging of the pose. One
// transient flag mirrors whether the configuration the worker loaded last is
// read-only: copied, never stored.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class ZDynRefSettings : public ZAnyObject {
    VORN_DECLARE_CLASS(ZDynRefSettings)
public:
    enum KeyIndex : size_t {
        kMappingCondition,
        kMaxResidu,
        kMaxMovement,
        kAutoDynamicReferenceActive,
        kActivePartialRef,
        kShapeSizeLimit,
        kAveragingLengthSec,
        kAveragingPctInvisiblesAllowed,
        kAveragingActive,
    };

    VORN_SETTINGS_OBJECT(ZDynRefSettings)

    VORN_SETTING(int32_t, MappingCondition)
    VORN_SETTING(double, MaxResidu)
    VORN_SETTING(double, MaxMovement)
    VORN_SETTING(bool, AutoDynamicReferenceActive)
    VORN_SETTING(int32_t, ActivePartialRef)
    VORN_SETTING(double, ShapeSizeLimit)
    VORN_SETTING(double, AveragingLengthSec)
    VORN_SETTING(double, AveragingPctInvisiblesAllowed)
    VORN_SETTING(bool, AveragingActive)
    bool GetConfigurationReadOnly(int* accessLevel = nullptr) const
    {
        if (accessLevel != nullptr) *accessLevel = m_configurationReadOnlyLevel;
        return m_configurationReadOnly;
    }
    void SetConfigurationReadOnly(bool value, const int* accessLevel = nullptr)
    {
        m_configurationReadOnly = value;
        if (accessLevel != nullptr) m_configurationReadOnlyLevel = *accessLevel;
    }


private:
    settings_keys::Table m_keys;
    bool m_configurationReadOnly = false;
    int m_configurationReadOnlyLevel = 16;
};

enum : int {
    ZDYNREFSETTINGS_READOBJECT = 90300,
    ZDYNREFSETTINGS_WRITEOBJECT = 90301,
};
