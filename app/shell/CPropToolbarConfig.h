#pragma once
// The toolbar configuration page's model: which optional buttons the toolbar
// window shows (the Enable flags of the toolbar configuration) and where and
// how the toolbar window shows (three keys of the application settings).
//
// The sheet's owner hands the page a copy of the current toolbar
// configuration (LoadToolbarConfig) after constructing it; after OK the page
// stores its eleven switches into a copy of the current configuration
// (StoreToolbarConfig), which keeps every stored access level and the fields
// the page does not show.
//
// GUI thread only.

#include <array>
#include <cstdint>

#include "app/shell/PreferencePage.h"
#include "settings/CToolbarConfig.h"

class VornAppSettingsInterface;

class CPropToolbarConfig : public PreferencePage {
public:
    // Control ids.
    enum : int {
        kToolbarButtonsGroup = 1411,
        kPositionGroup = 1412,
        kTopOfScreen = 1357,
        kBottomOfScreen = 1358,
        kShowTopMost = 1368,
        kAutoScroll = 1369,
    };
    // The switches in the order the configuration is read.
    enum Switch : size_t {
        kPreTouch,
        kAssistant,
        kDynRef,
        kImageMode,
        kInitMarkers,
        kJump,
        kDovan,
        kOstrel,
        kStart,
        kWorkPiece,
        kExit,
        kSwitchCount,
    };
    // The check box of each switch.
    static constexpr std::array<int, kSwitchCount> kSwitchControls = {1321, 1284, 1280, 1283, 1325, 1326,
                                                                       1324, 1323, 1322, 1281, 1285};

    CPropToolbarConfig(const VornSettings& settings, const VornAppSettingsInterface& appSettings);

    // The eleven Enable flags with their levels into the switches.
    void LoadToolbarConfig(CToolbarConfig config);
    // The eleven switches into the configuration, its access levels kept.
    void StoreToolbarConfig(CToolbarConfig& config) const;
    void StoreSettings(PreferenceWriteBack& back) override;

    // The Enable flags: 0 off, 1 on, 2 on as the application decides. A
    // check box shows 1 and 2 as on, and a box left on keeps its 2.
    std::array<int, kSwitchCount> m_switches{0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    int m_position = 0;     // 0 top, 1 bottom
    int m_showTopMost = 0;
    int m_autoScroll = 0;
};
