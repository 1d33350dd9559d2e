#pragma once
// Which commands the program's small toolbar window offers (0 off, 1 on, 2 as
// the application decides) and whether the toolbar is used at all. Held by the
// application settings and copied into the tree; EnableToolbar has no access
// level.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZAnyObject.h"
#include "settings/SettingKeys.h"

class CToolbarConfig : public ZAnyObject {
    VORN_DECLARE_CLASS(CToolbarConfig)
public:
    enum KeyIndex : size_t {
        kEnableStart,
        kEnableOstrel,
        kEnableDovan,
        kEnableInitMarkers,
        kEnableJump,
        kEnablePreTouch,
        kEnableDynRef,
        kEnableWorkPiece,
        kEnableImageMode,
        kEnableAssistant,
        kEnableSettings,
        kEnableExit,
        kEnableToolbar,
    };

    VORN_SETTINGS_OBJECT(CToolbarConfig)

    VORN_SETTING(int32_t, EnableStart)
    VORN_SETTING(int32_t, EnableOstrel)
    VORN_SETTING(int32_t, EnableDovan)
    VORN_SETTING(int32_t, EnableInitMarkers)
    VORN_SETTING(int32_t, EnableJump)
    VORN_SETTING(int32_t, EnablePreTouch)
    VORN_SETTING(int32_t, EnableDynRef)
    VORN_SETTING(int32_t, EnableWorkPiece)
    VORN_SETTING(int32_t, EnableImageMode)
    VORN_SETTING(int32_t, EnableAssistant)
    VORN_SETTING(int32_t, EnableSettings)
    VORN_SETTING(int32_t, EnableExit)
    VORN_SETTING(bool, EnableToolbar)


private:
    settings_keys::Table m_keys;
};

enum : int {
    CTOOLBARCONFIG_READOBJECT = 91400,
    CTOOLBARCONFIG_WRITEOBJECT = 91401,
};
