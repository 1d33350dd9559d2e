/*
 * Reads Dovan's command line into a DovanCommandLine and places relative paths in the program
 * folder. The parser walks the arguments once, taking a value after each option except the help
 * ones, and stores paths as given. Resolving them is a separate step, for which the caller passes
 * the program folder to ResolveProgramPath.
 */
#include "reference_verification/DovanCommandLine.h"

#include "core/ZFileHandler.h"

namespace {

// "1234" or "Z3Q-1234": the digits after the last dash; 0..999999999.
bool ParseCameraSerial(const std::string& camera, int& serial)
{
    const size_t dash = camera.rfind('-');
    const std::string digits = dash == std::string::npos ? camera : camera.substr(dash + 1);
    // Nine digits give at most 999999999, which fits a 32-bit int, so the loop cannot overflow.
    // "Z3Q-" leaves no digits and is refused.
    if (digits.empty() || digits.size() > 9) return false;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    serial = value;
    return true;
}

}  // namespace

// Fills a local copy, so options stays untouched on failure. A repeated option overrides the
// earlier one, and arguments after --help are still checked.
bool ParseDovanCommandLine(const std::vector<std::string>& arguments, DovanCommandLine& options, std::string& why)
{
    DovanCommandLine parsed;
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::string& option = arguments[k];
        if (option == "--help" || option == "-h") {
            parsed.help = true;
            continue;
        }
        if (option != "-c" && option != "-i" && option != "-tpc") {
            why = "unknown argument \"" + option + "\"";
            return false;
        }
        if (k + 1 >= arguments.size()) {
            why = "the option " + option + " needs a value";
            return false;
        }
        // The next argument is taken as the value whatever it looks like, so "-i -c" sets the path
        // "-c".
        const std::string& value = arguments[++k];
        if (option == "-c") {
            if (!ParseCameraSerial(value, parsed.cameraSerial)) {
                why = "the camera \"" + value + "\" carries no serial number";
                return false;
            }
        } else if (option == "-i") {
            parsed.settingsPath = value;
        } else {
            parsed.tpcPath = value;
        }
    }
    options = parsed;
    return true;
}

std::string ResolveProgramPath(const std::string& path, const std::string& programFolder)
{
    if (path.empty() || path[0] == '/') return path;
    // "./x" and "../x" climb from the program folder; a name that merely
    // starts with dots (".x", "..x") comes back as it stands and lies in the
    // program folder like any other name.
    if (path[0] == '.') {
        std::string resolved = MakeAbsolutePath(path, programFolder);
        if (resolved.starts_with('/')) return resolved;
    }
    // The "./" prefix makes a bare name relative to the folder: "a.xml" in /opt/vorn/bin becomes
    // /opt/vorn/bin/a.xml.
    return MakeAbsolutePath("./" + path, programFolder);
}

std::string DovanUsage()
{
    return "Usage: Dovan [-c CAMERA] [-i SETTINGS.xml] [-tpc CAMERA.tpc]\n"
           "Verifies a camera with the reference bar; Vorn starts it.\n"
           "  -c CAMERA    the camera's serial number, alone or as TYPE-NUMBER (Z3Q-1234)\n"
           "  -i FILE      the settings file (default ../settings/Dovan_settings.xml beside the program)\n"
           "  -tpc FILE    the camera's TPC file, rewritten with the corrections on OK\n"
           "  --help       this text\n";
}
