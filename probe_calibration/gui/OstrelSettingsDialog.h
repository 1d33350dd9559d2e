#pragma once
// Ostrel's "Settings" dialog: the user-interface language, chosen in a combo
// box among the translations beside the program ("Ostrel <language>.qm")
// and English, which needs none. The choice takes effect at the next start:
// the program writes it to the language file as it ends.
//
//   OstrelSettingsDialog settings(ListTranslationLanguages(folder, "Ostrel"), current, this);
//   if (settings.exec() == QDialog::Accepted) language = settings.Language();
//
// GUI thread only.

#include <string>
#include <vector>

#include <QDialog>

class QComboBox;

class OstrelSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The combo box offers English and the languages given, the current one
    // selected (compared without regard to ASCII case).
    OstrelSettingsDialog(const std::vector<std::string>& languages, const std::string& current,
                         QWidget* parent = nullptr);

    // The language chosen: the selected entry; the current language when
    // none is selected, so that OK never leaves the program without one.
    std::string Language() const;
    QComboBox* LanguageBox() const { return m_languages; }

private:
    std::string m_current;
    QComboBox* m_languages = nullptr;   // a child of the dialog
};
