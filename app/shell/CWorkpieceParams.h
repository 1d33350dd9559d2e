#pragma once
// The "Workpiece temperature compensation" page: whether the workpiece is
// scaled for its temperature, its expansion coefficient (steel, aluminium or
// a custom value in millionths per degree) and the two temperatures. The
// compensation's check box is greyed while the toolbar's workpiece button is
// switched off. See PageForm.h.

#include "app/shell/PageForm.h"

class CWorkpieceParams : public PageForm {
public:
    explicit CWorkpieceParams(const VornSettings& settings);

    const char* Caption() const override { return "Workpiece temperature compensation"; }
    std::span<const PageItem> Items() const override;
    std::vector<PageBinding> Bindings() override;
    // Writes the coefficient that the selection stands for.
    bool Store(VornSettings& settings) const override;

    // The custom coefficient's field took the focus: typing a value there
    // always selects "Custom".
    void CustomCoefficientFocused() { m_expansionSelection = 2; }

    int m_compensationOn = 0;
    int m_expansionSelection = 0;           // 0 steel, 1 aluminium, 2 custom
    float m_customCoefficient = 0.0f;       // 1e-6 per degree Celsius
    float m_referenceTemperature = 25.0f;   // degrees Celsius
    float m_workpieceTemperature = 20.0f;
};
