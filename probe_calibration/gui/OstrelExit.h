#pragma once
// What Ostrel writes back as it ends: the criteria and the main window's
// place into the settings file, and the language the user chose into the
// language file, where the next start reads them. A file that cannot be
// written is named to the user; the program ends all the same.
//
//   application.exec();
//   WriteOstrelFilesAtExit(dialog, files, [&](const QString& text) { ... a box ... });
//
// GUI thread only.

#include <functional>
#include <string>

class OstrelMainDialog;
class QString;

struct OstrelExitFiles {
    std::string settingsPath;   // resolved
    // Whether the settings file read at the start: one that did not is never
    // replaced (the user sees its message again instead).
    bool settingsRead = false;
    std::string languagePath;   // resolved
};

void WriteOstrelFilesAtExit(const OstrelMainDialog& dialog, const OstrelExitFiles& files,
                            const std::function<void(const QString& text)>& showMessage);
