#pragma once
// The "Preferences::Measurement Parameters" page: orange LED measurements,
// invisible points in the output protocol, automatic start. See PageForm.h.

#include "app/shell/PageForm.h"

class CMeasureParams : public PageForm {
public:
    explicit CMeasureParams(const VornSettings& settings);

    const char* Caption() const override { return "Preferences::Measurement Parameters"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override;
    bool Store(VornSettings& settings) const override;

    int m_allowOrangeMeasurements = 0;
    int m_sendInvisiblesAsOrigin = 0;
    int m_autoStart = 0;
};
