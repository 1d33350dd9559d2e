#pragma once
// The "Preferences::Aerotip Button Configuration" page: what the probe's
// second button does. See PageForm.h.

#include "app/shell/PageForm.h"

class CPSecondButton : public PageForm {
public:
    explicit CPSecondButton(const VornSettings& settings);

    const char* Caption() const override { return "Preferences::Aerotip Button Configuration"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override { return {{1222, &m_scanButtonMode}}; }
    bool Store(VornSettings& settings) const override;

    int m_scanButtonMode = 0;   // 0 no special function, 1 one-click, 2 click-and-hold scanning
};
