/*
 * Saves the settings with the window's last position, then the chosen language. The two files are
 * independent: a failure with the first is shown and the second is still written.
 */
#include "probe_calibration/gui/OstrelExit.h"

#include <QObject>
#include <QString>

#include "app/shell/LanguageSettings.h"
#include "probe_calibration/OstrelStartup.h"
#include "probe_calibration/gui/OstrelMainDialog.h"

void WriteOstrelFilesAtExit(const OstrelMainDialog& dialog, const OstrelExitFiles& files,
                            const std::function<void(const QString& text)>& showMessage)
{
    OstrelSettings settings = dialog.CurrentSettings();
    settings.windowLeft = dialog.x();
    settings.windowTop = dialog.y();
    // If the settings were not read, the save is skipped and the file left untouched, but the
    // message still appears.
    if (!files.settingsRead || SaveOstrelSettings(files.settingsPath, settings) != 0) {
        showMessage(QObject::tr("Failed to open the settingsfile\n%1.").arg(QString::fromStdString(files.settingsPath)));
    }
    // The language the user chose in the Settings dialog, for the next start.
    LanguageSettings chosen;
    // Read first, so that the language is changed on top of what the file holds.
    chosen.ReadFromFile(files.languagePath);
    chosen.SetLanguage(dialog.Language());
    if (!chosen.WriteToFile(files.languagePath)) {
        showMessage(QObject::tr("Failed to write language settings \nin file %1.")
                        .arg(QString::fromStdString(files.languagePath)));
    }
}
