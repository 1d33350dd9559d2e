#pragma once
// The hardware configuration page's model: how the output protocol reaches
// its host (serial port or TCP, with the port), which script file it runs,
// and the language of the user interface; with the script file's reading,
// creation and storing for the script editor.
//
// The connection port is one setting shown in two fields: the page keeps a
// COM port and a data port and stores the one of the chosen connection.
//
// GUI thread only.

#include <string>
#include <vector>

#include "app/shell/PreferencePage.h"

// What an error of the script file names.
inline constexpr int CPCOMPORT_SCRIPT_NOT_WRITTEN = 159020;

// The script a missing script file is created with.
inline constexpr const char* kDefaultProtocolScript =
    "initialize\n     // specify your initialization here\nend\n\ntrigger\n   // actions when triggerbutton applied\nend";

class CPComport : public PreferencePage {
public:
    // Control ids.
    enum : int {
        kSerial = 1514,
        kTcp = 1515,
        kComPortLabel = 1377,
        kComPort = 1213,
        kComSettings = 1221,
        kDataPortLabel = 1518,
        kDataPort = 1222,
        kScriptLabel = 1378,
        kScript = 1214,
        kBrowseScript = 1218,
        kEditScript = 1219,
        kLanguageLabel = 1379,
        kLanguage = 1216,
    };
    static constexpr int kComPortLow = 1, kComPortHigh = 8;
    static constexpr int kDataPortLow = 0, kDataPortHigh = 65535;

    explicit CPComport(const VornSettings& settings);

    void StoreSettings(PreferenceWriteBack& back) override;

    int m_connection = 0;   // 0 serial, 1 TCP
    int m_comPort = 2;
    int m_dataPort = 1024;
    std::string m_scriptPath;
    std::string m_language;
    bool m_scriptEdited = false;    // the script editor was closed with OK and its text stored
    bool m_languageFixed = false;   // given on the command line: the list stays greyed
};

// The languages whose translation lies in folder beside the program:
// "<program> <language>.qm" gives "<language>", in name order.
std::vector<std::string> ListProgramLanguages(const std::string& folder, const std::string& program);
// The first entry that begins with language, ignoring ASCII case; -1 for none.
int FindProgramLanguage(const std::vector<std::string>& languages, const std::string& language);

// The script's text for the editor: its lines joined by "\n" (a "\r" before
// a line end dropped). False, text untouched, when the file cannot be read
// (the error is in the thread's tree).
[[nodiscard]] bool ReadScriptText(const std::string& path, std::string& text);
// Stores the editor's text as the script file, replaced whole ("\r\n" line
// ends become "\n"). 0, or CPCOMPORT_SCRIPT_NOT_WRITTEN raised with the path
// and the reason; the old file then stays as it was.
[[nodiscard]] int WriteScriptText(const std::string& path, const std::string& text);
