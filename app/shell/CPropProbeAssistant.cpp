#include "app/shell/CPropProbeAssistant.h"

#include "app_data/VornAppSettings.h"
#include "settings/VornSettings.h"

namespace {

constexpr PageItem kCPropProbeAssistantItems[] = {
    {PageItemKind::kRadio, 1318, "Never show"},
    {PageItemKind::kRadio, 1319, "Show only for special Vorn tasks "},
    {PageItemKind::kRadio, 1320, "Always show"},
};

}  // namespace

CPropProbeAssistant::CPropProbeAssistant(const VornSettings& settings, const VornAppSettingsInterface& appSettings)
    : PageForm(settings)
{
    int level = 0;
    m_probeAssistantSetting = appSettings.GetProbeAssistantSetting(&level);
    SetLevel(FeatureAccessLevel(level, m_settings.GetToolbarConfiguration()->GetEnableAssistant()), {1318, 1319, 1320});
}

std::span<const PageItem> CPropProbeAssistant::Items() const { return kCPropProbeAssistantItems; }

bool CPropProbeAssistant::StoreApp(VornAppSettings& appSettings) const
{
    if (appSettings.GetProbeAssistantSetting() == m_probeAssistantSetting) return false;
    appSettings.SetProbeAssistantSetting(m_probeAssistantSetting);
    return true;
}

void CPropProbeAssistant::StoreSettings(PreferenceWriteBack& back)
{
    if (StoreApp(back.appSettings)) back.changed = true;
    // "Always show" shows the assistant from now on; the other choices leave
    // it to the special tasks (or to nothing) until the user asks for it.
    back.assistantShown = m_probeAssistantSetting == 2;
}
