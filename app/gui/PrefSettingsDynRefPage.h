#pragma once
// The page "Dynamic Reference": per camera the dynamic reference's switch,
// its configuration file and the configuration's partial references
// (CPSettingsDynRef). Only the last active partial reference can be
// changed; a layout change of a configuration with an initialisation asks
// before the initialisation goes.
// GUI thread only; owned by the settings sheet.

#include <memory>

#include "app/gui/PreferencePageWidget.h"
#include "app/shell/CPSettingsDynRef.h"

class QComboBox;

class PrefSettingsDynRefPage : public PreferencePageWidget {
    Q_OBJECT
public:
    PrefSettingsDynRefPage(std::unique_ptr<CPSettingsDynRef> model, PreferenceMessages& messages,
                           QWidget* parent = nullptr);
    ~PrefSettingsDynRefPage() override;

    void WriteFields() override;
    [[nodiscard]] bool ReadFields() override;
    [[nodiscard]] bool OnKillActive() override;
    CPSettingsDynRef& Values() { return *m_model; }
    QComboBox* Cameras() const;
    QComboBox* Names() const;

    void OnReferenceClicked(int reference);
    void OnCountLeft(int reference);
    void OnNameChosen(int index);
    void OnNameTyped();
    void OnCameraChosen(int index);
    [[nodiscard]] bool ValidatePage();

protected:
    void OnInitDialog() override;
    void AfterAccessApplied() override;

private:
    void ShowTooFewLeds(int reference);
    void ShowConfigurationName();
    void EnableConfigurationControls();
    void ApplyReferenceControls();

    std::unique_ptr<CPSettingsDynRef> m_model;
};
