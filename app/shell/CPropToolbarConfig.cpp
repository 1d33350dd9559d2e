/*
 * Moves the toolbar's button switches and three window options between the settings and the page.
 * A table of getter and setter pairs drives loading, storing and comparing, so the three stay in
 * the same order. The constructor reads only the window options; LoadToolbarConfig must fill the
 * switches before StoreSettings, or the member defaults are stored. StoreSettings reports a moved
 * toolbar and changed buttons separately.
 */
#include "app/shell/CPropToolbarConfig.h"

#include "app_data/VornAppSettings.h"

namespace {

using ToolbarGetter = int32_t (CToolbarConfig::*)(int*) const;
using ToolbarSetter = void (CToolbarConfig::*)(int32_t, const int*);

// A pair of member pointers for one Enable flag, so that loops can replace one call per flag.
struct ToolbarSwitchKey {
    ToolbarGetter get;
    ToolbarSetter set;
};

// In the order of CPropToolbarConfig::Switch.
constexpr ToolbarSwitchKey kToolbarSwitchKeys[] = {
    {&CToolbarConfig::GetEnablePreTouch, &CToolbarConfig::SetEnablePreTouch},
    {&CToolbarConfig::GetEnableAssistant, &CToolbarConfig::SetEnableAssistant},
    {&CToolbarConfig::GetEnableDynRef, &CToolbarConfig::SetEnableDynRef},
    {&CToolbarConfig::GetEnableImageMode, &CToolbarConfig::SetEnableImageMode},
    {&CToolbarConfig::GetEnableInitMarkers, &CToolbarConfig::SetEnableInitMarkers},
    {&CToolbarConfig::GetEnableJump, &CToolbarConfig::SetEnableJump},
    {&CToolbarConfig::GetEnableDovan, &CToolbarConfig::SetEnableDovan},
    {&CToolbarConfig::GetEnableOstrel, &CToolbarConfig::SetEnableOstrel},
    {&CToolbarConfig::GetEnableStart, &CToolbarConfig::SetEnableStart},
    {&CToolbarConfig::GetEnableWorkPiece, &CToolbarConfig::SetEnableWorkPiece},
    {&CToolbarConfig::GetEnableExit, &CToolbarConfig::SetEnableExit},
};
// Catches a missing or extra entry, but not a wrong order: a new switch needs the same place here,
// in Switch and in kSwitchControls.
static_assert(std::size(kToolbarSwitchKeys) == CPropToolbarConfig::kSwitchCount);

// The buttons of the page that are switched on, one bit each.
unsigned ToolbarSwitchesOn(const CToolbarConfig& config)
{
    // The first table entry is bit 0, so only the first and third switched on give 1 + 4 = 5. The
    // values 1 and 2 both count as on, so a difference between them does not show in the mask.
    unsigned mask = 0;
    unsigned bit = 1;
    for (const ToolbarSwitchKey& key : kToolbarSwitchKeys) {
        if ((config.*key.get)(nullptr) != 0) mask |= bit;
        bit <<= 1;
    }
    return mask;
}

}  // namespace

CPropToolbarConfig::CPropToolbarConfig(const VornSettings& settings, const VornAppSettingsInterface& appSettings)
    : PreferencePage(settings)
{
    SetLevel(kPreferencePageCurrentLevel, {kToolbarButtonsGroup});
    int level = 0;
    // The setting is true for the top, while the page's position counts the top as 0.
    m_position = appSettings.GetToolbarPosTop(&level) ? 0 : 1;
    SetLevel(level, {kTopOfScreen, kBottomOfScreen, kPositionGroup});
    m_showTopMost = appSettings.GetAutoShowToolbarTopMost(&level) ? 1 : 0;
    SetLevel(level, {kShowTopMost});
    m_autoScroll = appSettings.GetAutoScrollToolbar(&level) ? 1 : 0;
    SetLevel(level, {kAutoScroll});
}

void CPropToolbarConfig::LoadToolbarConfig(CToolbarConfig config)
{
    size_t index = 0;
    for (const ToolbarSwitchKey& key : kToolbarSwitchKeys) {
        int level = 0;
        // The same call yields the value and the level that governs this switch's check box.
        m_switches[index] = (config.*key.get)(&level);
        SetLevel(level, {kSwitchControls[index]});
        ++index;
    }
}

void CPropToolbarConfig::StoreToolbarConfig(CToolbarConfig& config) const
{
    size_t index = 0;
    for (const ToolbarSwitchKey& key : kToolbarSwitchKeys) {
        // The index advances with the table, so each value goes to the setter beside the getter it
        // was loaded with.
        const int32_t value = m_switches[index++];
        (config.*key.set)(value, nullptr);
    }
}

void CPropToolbarConfig::StoreSettings(PreferenceWriteBack& back)
{
    // Into a copy of the current configuration: a new one would bring every
    // access level, EnableSettings and the toolbar flag back to the defaults.
    CToolbarConfig config;
    if (const CToolbarConfig* current = back.settings.GetToolbarConfiguration()) config.Copy(*current);
    // Taken before the page's switches overwrite the copy, as it is the only record of the earlier
    // state.
    const unsigned before = ToolbarSwitchesOn(config);
    StoreToolbarConfig(config);

    const bool top = m_position == 0;
    if (top != back.appSettings.GetToolbarPosTop()) {
        back.appSettings.SetToolbarPosTop(top);
        back.toolbarMoved = true;
    }
    // These two are written without a comparison and raise no flag in the write-back.
    back.appSettings.SetAutoShowToolbarTopMost(m_showTopMost == 1);
    back.appSettings.SetAutoScrollToolbar(m_autoScroll == 1);
    // Stored even when the masks are equal, so a switch that went between 1 and 2 is still kept;
    // only a button turned on or off counts as a change.
    back.settings.SetToolbarConfiguration(config);
    if (ToolbarSwitchesOn(config) != before) back.changed = true;
}
