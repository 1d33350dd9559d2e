#pragma once
// The "Image Mode::Advanced" page: whether the hand-held probe may be used
// while image mode is on. See PageForm.h.

#include "app/shell/PageForm.h"

class CPropImageAdv : public PageForm {
public:
    explicit CPropImageAdv(const VornSettings& settings);

    const char* Caption() const override { return "Image Mode::Advanced"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override { return {{1315, &m_allowProbeInImageMode}}; }
    // Writes AllowProbeInImagemode; a difference does not count as a change
    // of the settings (the worker reads it when image mode starts).
    bool Store(VornSettings& settings) const override;

    int m_allowProbeInImageMode = 0;
};
