#pragma once
// The "Pre-Touch Point" page: whether the pre-touch function is on and how
// long a pre-touch point stays active. Its controls are greyed while the
// toolbar's pre-touch button is switched off. See PageForm.h.

#include "app/shell/PageForm.h"

class CPropPreTouchPoint : public PageForm {
public:
    explicit CPropPreTouchPoint(const VornSettings& settings);

    const char* Caption() const override { return "Pre-Touch Point"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override { return {{1510, &m_preTouchActive}, {1311, &m_preTouchDelay}}; }
    bool Store(VornSettings& settings) const override;

    int m_preTouchActive = 0;
    // PreTouchpointDelay_ms as stored, without conversion; 0 means for ever.
    // The setting is a signed 32-bit number, so the field takes no more than
    // its largest value (a larger one would be stored as a negative delay).
    uint32_t m_preTouchDelay = 0;
};
