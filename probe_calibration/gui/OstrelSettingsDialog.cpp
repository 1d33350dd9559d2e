/*
 * Builds a dialog with one combo box of languages and reads the choice back. The constructor fills
 * the list and selects the current language; Language() then returns the selected entry or falls
 * back to the stored current one. Nothing is saved here, so the caller must check the dialog's
 * result before using the choice.
 */
#include "probe_calibration/gui/OstrelSettingsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The program's own language; its texts need no translation file.
constexpr const char* kOstrelOwnLanguage = "english";

}  // namespace

OstrelSettingsDialog::OstrelSettingsDialog(const std::vector<std::string>& languages, const std::string& current,
                                           QWidget* parent)
    : QDialog(parent), m_current(current)
{
    setWindowTitle(tr("Settings"));
    m_languages = new QComboBox(this);
    QStringList entries;
    for (const std::string& language : languages) entries.append(QString::fromStdString(language));
    const QString own = QString::fromLatin1(kOstrelOwnLanguage);
    // Ignoring case avoids a second entry when the list already holds "English"; otherwise the own
    // language goes first.
    if (!entries.contains(own, Qt::CaseInsensitive)) entries.prepend(own);
    m_languages->addItems(entries);
    int selected = -1;
    for (int i = 0; i < static_cast<int>(entries.size()) && selected < 0; ++i) {
        if (entries[i].compare(QString::fromStdString(current), Qt::CaseInsensitive) == 0) selected = i;
    }
    // A current language that is not listed leaves -1, which clears the first entry the combo box
    // selected by itself.
    m_languages->setCurrentIndex(selected);
    m_languages->setMinimumWidth(160);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Language"), this));
    row->addWidget(m_languages, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

std::string OstrelSettingsDialog::Language() const
{
    if (m_languages->currentIndex() < 0) return m_current;
    // This is the list's spelling, which may differ in case from the current language passed in.
    return m_languages->currentText().toStdString();
}
