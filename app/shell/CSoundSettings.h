#pragma once
// The "Preferences::Aerotip Volume" page: the probe beeper's volume. Unlike
// the other pages it applies its access levels only when it is first shown.
// See PageForm.h.

#include "app/shell/PageForm.h"

class CSoundSettings : public PageForm {
public:
    explicit CSoundSettings(const VornSettings& settings);

    const char* Caption() const override { return "Preferences::Aerotip Volume"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override { return {{1267, &m_probeVolume}}; }
    bool Store(VornSettings& settings) const override;
    bool ReappliesLevelsWhenShown() const override { return false; }

    int m_probeVolume = 0;   // 0 low, 1 medium, 2 high
};
