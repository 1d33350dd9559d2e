// Ostrel: calibrates the tip of a hand-held Aerotip probe. Vorn starts it
// for the probe file and tip to calibrate and sends it the LED positions
// over the companion channel; the calibrated tip goes into the probe file.
//
//   Ostrel [-i PROBEFILE] [-t TIP] [--help]

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include "app/shell/LanguageSettings.h"
#include "core/Status.h"
#include "core/ZFileHandler.h"
#include "platform/KeyStore.h"
#include "probe_calibration/OstrelStartup.h"
#include "probe_calibration/ProbeCalibrationRegistration.h"
#include "core/TranslationFile.h"
#include "probe_calibration/gui/OstrelExit.h"
#include "probe_calibration/gui/OstrelMainDialog.h"

namespace {

// The translation of the user's language: "Ostrel <language>.qm" beside the
// program. English needs none.
void LoadTranslation(const std::string& programFolder, const LanguageSettings& language, QTranslator& translator)
{
    const std::string path = FindTranslationFile(programFolder, "Ostrel", language.GetLanguage());
    if (!path.empty() && translator.load(QString::fromStdString(path))) QApplication::installTranslator(&translator);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    OstrelCommandLine commandLine;
    std::string why;
    if (!ParseOstrelCommandLine(arguments, commandLine, why)) {
        std::fprintf(stderr, "Ostrel: %s\n%s", why.c_str(), OstrelUsage().c_str());
        return 2;
    }
    if (commandLine.help) {
        std::fputs(OstrelUsage().c_str(), stdout);
        return 0;
    }
    RegisterProbeCalibrationLibrary();
    // Ostrel opens no error log ("ERROR.LOG"): a fatal error of the probe
    // library does not end the program, it is shown to the user and goes
    // into the thread's error tree, so there is no end that only a file on
    // disk could explain. ErrorLogSession stays for a tool that wants the log.
    std::string programFolder;
    if (!GetDirectoryPart(ReadProgramPath(), programFolder)) programFolder.assign(1, '.');

    QApplication application(argc, argv);
    // Numbers in files and on screen are written with a point whatever the
    // user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // The language file is written back at once, so that a missing one is
    // made with the language in force.
    const std::string languagePath = MakeAbsolutePath("../settings/language.xml", programFolder);
    LanguageSettings language;
    language.ReadFromFile(languagePath);
    BestEffort(language.WriteToFile(languagePath));   // checked again at the end
    QTranslator translator;
    LoadTranslation(programFolder, language, translator);

    // The toolbar's layout lives in the user's key store; a store that
    // cannot be written leaves the built-in layout in use.
    OstrelDialogOptions options;
    const std::string keyStorePath = KeyStore::DefaultPath();
    if (!keyStorePath.empty()) {
        options.keyStorePath = keyStorePath;
        KeyStore keys(keyStorePath);
        KeyStore::Value layout;
        if (EnsureToolbarLayout(keys) == 0 && keys.GetValue(kOstrelKey, kToolbarValue, layout) == 0)
            options.toolbarLayout = layout.data;
    }

    // A test tool: tests that start the program beside a worker of their own
    // name their own channel, so that runs side by side never meet. Users
    // never set it; Vorn talks on the system's channel.
    if (const char* channel = std::getenv("VORN_TEST_COMPANION_CHANNEL"); channel != nullptr && *channel != '\0')
        options.channelBaseName = channel;
    options.language = language.GetLanguage();
    options.programFolder = programFolder;
    options.probePath = commandLine.probePath.empty() ? std::string() : MakeAbsolutePath(commandLine.probePath, programFolder);
    options.tipNumber = commandLine.tipNumber;
    const std::string settingsPath = MakeAbsolutePath(kOstrelSettingsPath, programFolder);
    const bool settingsRead = LoadOstrelSettings(settingsPath, options.settings) == 0;
    OstrelMainDialog dialog(options);
    if (!settingsRead) {
        QMessageBox::warning(&dialog, QStringLiteral("Ostrel"),
                             QObject::tr("Failed to open the settingsfile\n%1.").arg(QString::fromStdString(settingsPath)));
    }
    BestEffort(dialog.Initialise());   // a thread that did not start was reported; the window stays

    dialog.adjustSize();
    int left = 0, top = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        PlaceWindow(options.settings.windowLeft, options.settings.windowTop, dialog.width(), dialog.height(),
                    ScreenRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1}, left, top);
        dialog.move(left, top);
    }
    dialog.show();
    // The probe button runs once at start: with the default layout the
    // origin calibration begins.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.ProbeButton(); });
    application.exec();

    WriteOstrelFilesAtExit(dialog, OstrelExitFiles{settingsPath, settingsRead, languagePath},
                           [&dialog](const QString& text) { QMessageBox::warning(&dialog, QStringLiteral("Ostrel"), text); });
    return 0;
}
