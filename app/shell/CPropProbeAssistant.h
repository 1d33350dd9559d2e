#pragma once
// The "Aerotip Assistant" page: when the probe assistant window shows. It
// edits the application settings, not the settings tree. See PageForm.h.

#include "app/shell/PageForm.h"

class VornAppSettings;
class VornAppSettingsInterface;

class CPropProbeAssistant : public PageForm {
public:
    // The toolbar configuration comes from the settings tree, the value and
    // its level from the application settings.
    CPropProbeAssistant(const VornSettings& settings, const VornAppSettingsInterface& appSettings);

    const char* Caption() const override { return "Aerotip Assistant"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override { return {{1318, &m_probeAssistantSetting}}; }
    // The page keeps nothing in the settings tree.
    bool Store(VornSettings&) const override { return false; }
    void StoreSettings(PreferenceWriteBack& back) override;
    // Writes ProbeAssistantSetting; true when it differed.
    bool StoreApp(VornAppSettings& appSettings) const;

    int m_probeAssistantSetting = -1;   // 0 never, 1 for special tasks, 2 always
};
