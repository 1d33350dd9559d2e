#pragma once
// The "Scanning " page: how the hand-held probe triggers while scanning
// (continuously, by time or by distance) and the two steps. See PageForm.h.

#include "app/shell/PageForm.h"

class CPScan : public PageForm {
public:
    explicit CPScan(const VornSettings& settings);

    const char* Caption() const override { return "Scanning "; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override;
    bool Store(VornSettings& settings) const override;

    int m_scanTriggerMode = 0;          // 0 continuously, 1 time, 2 distance
    double m_scanTimeStep = 100.0;      // ms, ScanTimeStep_ms
    double m_scanPositionStep = 0.0;    // mm, ScanPositionStep_mm
};
