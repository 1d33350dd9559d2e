#include "reference_verification/gui/programs/DovanProgram.h"

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QTranslator>

#include "app/shell/AppShellRegistration.h"
#include "app/shell/LanguageSettings.h"
#include "core/TranslationFile.h"
#include "core/ZFileHandler.h"
#include "core/ZVersionInfo.h"
#include "reference_verification/DovanCommandLine.h"
#include "reference_verification/ZCameraParamSettings.h"
#include "reference_verification/gui/DovanDialog.h"

// Dovan's caption and About box show its own name, not the main program's.
VORN_PROGRAM_PRODUCT_NAME("Dovan");

namespace {

// The translation of the user's language: "Dovan <language>.qm" beside the
// program. English needs none.
void LoadTranslation(const std::string& programFolder, QTranslator& translator)
{
    LanguageSettings language;
    language.ReadFromFile(ResolveProgramPath("../settings/language.xml", programFolder));
    const std::string path = FindTranslationFile(programFolder, "Dovan", language.GetLanguage());
    if (!path.empty() && translator.load(QString::fromStdString(path))) QApplication::installTranslator(&translator);
}

}  // namespace

int RunDovanProgram(int argc, char** argv, const std::function<void(DovanDialog&)>& beside)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    DovanDialogOptions options;
    std::string why;
    if (!ParseDovanCommandLine(arguments, options.commandLine, why)) {
        std::fprintf(stderr, "Dovan: %s\n%s", why.c_str(), DovanUsage().c_str());
        return 2;
    }
    if (options.commandLine.help) {
        std::fputs(DovanUsage().c_str(), stdout);
        return 0;
    }
    RegisterReferenceVerificationLibrary();
    RegisterAppShellLibrary();
    // Without its own folder the program resolves against the working folder.
    if (!GetDirectoryPart(ReadProgramPath(), options.programFolder)) options.programFolder.assign(1, '.');
    QApplication application(argc, argv);
    // Numbers in files and on screen are written with a point whatever the
    // user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QTranslator translator;
    LoadTranslation(options.programFolder, translator);
    DovanDialog dialog(options);
    if (!dialog.Initialise()) return 1;
    dialog.show();
    if (beside) beside(dialog);
    application.exec();
    return 0;   // OK, Cancel and Vorn's abort all end the verification normally
}
