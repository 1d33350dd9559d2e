#pragma once
// The page "Preferences::Toolbar Configuration": the toolbar window's
// optional buttons, its position and two behaviours (CPropToolbarConfig).
// GUI thread only; owned by the settings sheet.

#include <memory>

#include "app/gui/PreferencePageWidget.h"
#include "app/shell/CPropToolbarConfig.h"

class PrefToolbarConfigPage : public PreferencePageWidget {
    Q_OBJECT
public:
    PrefToolbarConfigPage(std::unique_ptr<CPropToolbarConfig> model, PreferenceMessages& messages,
                          QWidget* parent = nullptr);
    ~PrefToolbarConfigPage() override;

    void WriteFields() override;
    [[nodiscard]] bool ReadFields() override;

private:
    std::unique_ptr<CPropToolbarConfig> m_model;
};
