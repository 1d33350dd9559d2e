#pragma once
// What Ostrel settles before its window opens and writes back when it ends:
// the command line Vorn starts it with, the settings file with the LED
// criteria and the window position, where the window goes, and the default
// toolbar layout in the key store.
//
//   Ostrel -i /opt/vorn/data/probes/0042.probe -t 3
//
//   -i FILE   the probe file whose tip is calibrated
//   -t N      the tip number (12 when not given: a tip that is never stored)
//   --help    the usage text
//
// Each option and each value is one whole argument, so paths may hold
// blanks and dashes. Plain functions; any thread, one file at a time.

#include <cstdint>
#include <string>
#include <vector>

class KeyStore;

struct OstrelCommandLine {
    std::string probePath;   // as given; resolve against the program folder
    int32_t tipNumber = 12;
    bool help = false;
};

// The arguments after the program's name. False with a reason for an
// unknown option, an option without its value or a tip that is no number.
[[nodiscard]] bool ParseOstrelCommandLine(const std::vector<std::string>& arguments, OstrelCommandLine& options,
                                          std::string& why);
std::string OstrelUsage();

// The settings file "../settings/Ostrel_settings.xml" beside the program.
struct OstrelSettings {
    double ledCriteriaStd = 0.05;         // allowed spread of the tip positions, mm
    double ledCriteriaFrontAngle = 55.0;  // degrees the origin calibration should reach
    double ledCriteriaSideAngle = 75.0;
    int32_t ledCriteriaShowNumbers = 1;   // 1: the gauges show their numbers
    int32_t windowTop = 0;                // the main window's saved position, screen pixels
    int32_t windowLeft = 0;
};
constexpr const char* kOstrelSettingsPath = "../settings/Ostrel_settings.xml";

// Reads every key there is; a missing key (or file) is added with the value
// settings holds, and the file is written back. 0 or the archive's error
// (settings then as they were given, nothing written).
[[nodiscard]] int LoadOstrelSettings(const std::string& path, OstrelSettings& settings);
// Writes all six keys, keeping anything else in the file. 0 or the
// archive's error (the old file intact).
[[nodiscard]] int SaveOstrelSettings(const std::string& path, const OstrelSettings& settings);

struct ScreenRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// Where a window of width x height goes: at the saved place when it lies
// strictly inside the work area with the whole window, else centred on it.
void PlaceWindow(int savedLeft, int savedTop, int width, int height, const ScreenRect& workArea, int& left, int& top);

// The toolbar's default layout: the command ids of Origin, Save, Exit,
// Monitor, Z direction and a button without command, six little-endian
// 32-bit words.
std::string DefaultToolbarLayout();
// The key under which Ostrel keeps its window state, and the value name.
constexpr const char* kOstrelKey = "HKEY_CURRENT_USER\\Software\\Norvane\\Ostrel";
constexpr const char* kToolbarValue = "Toolbar";
// Writes the default layout unless the store holds a layout; failures are
// the caller's to ignore (0 or an errno value).
[[nodiscard]] int EnsureToolbarLayout(KeyStore& store);
