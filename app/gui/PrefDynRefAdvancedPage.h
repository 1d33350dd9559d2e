#pragma once
// The page "Dynamic Reference::Advanced": the dynamic reference's
// tolerances, its semi-automatic detection and the averaging filter
// (CPDynRefAdvancedSettings). It cannot be left while a tolerance or the
// averaging length lies outside its range.
// GUI thread only; owned by the settings sheet.

#include <memory>

#include "app/gui/PreferencePageWidget.h"
#include "app/shell/CPDynRefAdvancedSettings.h"

class PrefDynRefAdvancedPage : public PreferencePageWidget {
    Q_OBJECT
public:
    PrefDynRefAdvancedPage(std::unique_ptr<CPDynRefAdvancedSettings> model, PreferenceMessages& messages,
                           QWidget* parent = nullptr);
    ~PrefDynRefAdvancedPage() override;

    void WriteFields() override;
    [[nodiscard]] bool ReadFields() override;
    CPDynRefAdvancedSettings& Values() { return *m_model; }

private:
    std::unique_ptr<CPDynRefAdvancedSettings> m_model;
};
