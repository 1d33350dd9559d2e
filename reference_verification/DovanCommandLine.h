#pragma once
// Dovan's command line, as Vorn starts it ("Dovan -tpc <file> -c <camera>"):
//
//   -c CAMERA    the camera: its serial number, alone ("1234") or behind the
//                camera type ("Z3Q-1234")
//   -i FILE      the settings file (default "../settings/Dovan_settings.xml")
//   -tpc FILE    the camera's TPC file
//   --help       the usage text
//
// Each option and each value is one whole argument, so paths may hold
// blanks and dashes. Plain functions; any thread.

#include <string>
#include <vector>

struct DovanCommandLine {
    int cameraSerial = 0;
    std::string settingsPath;   // empty: the default file
    std::string tpcPath;
    bool help = false;
};

// The arguments after the program's name. False with a reason for an
// unknown option, an option without its value, or a camera whose serial is
// no number.
[[nodiscard]] bool ParseDovanCommandLine(const std::vector<std::string>& arguments, DovanCommandLine& options,
                                         std::string& why);

// A path of the command line or of the program's own files as the program
// means it: an absolute path stays; a relative one ("../settings/x.xml",
// "x.xml", also with backslashes) lies in the program folder, whatever the working
// directory. Empty stays empty.
std::string ResolveProgramPath(const std::string& path, const std::string& programFolder);

// The usage text, several lines.
std::string DovanUsage();
