#pragma once
// The page "Hardware Configuration::Configuration": how the output protocol
// reaches its host, its script file (picked, or edited in the script editor)
// and the language of the user interface (CPComport).
// GUI thread only; owned by the settings sheet.

#include <memory>
#include <string>

#include "app/gui/PreferencePageWidget.h"
#include "app/shell/CPComport.h"

class QComboBox;

class PrefComportPage : public PreferencePageWidget {
    Q_OBJECT
public:
    // programFolder: where the program's translations lie and what the
    // script path's "../" is relative to.
    PrefComportPage(std::unique_ptr<CPComport> model, std::string programFolder, PreferenceMessages& messages,
                    QWidget* parent = nullptr);
    ~PrefComportPage() override;

    void WriteFields() override;
    [[nodiscard]] bool ReadFields() override;

    void OnComSettings();
    void OnBrowseScript();
    void OnEditScript();
    // The script path as the file is found.
    std::string ScriptFile() const;
    CPComport& Values() { return *m_model; }

protected:
    void OnInitDialog() override;
    void AfterAccessApplied() override;

private:
    void UpdateConnectionControls();

    std::unique_ptr<CPComport> m_model;
    std::string m_programFolder;
};
