/*
 * Turns the program's command line into options, keeps its settings in an XML file, works out
 * where the window opens and supplies a first toolbar layout. The functions share no state, so the
 * caller decides their order. Parsing and loading fill a local copy and hand it over only on full
 * success, so a failure leaves the caller's values as they were. The functions that touch storage
 * return 0 for success and otherwise the error code of the step that failed.
 */
#include "probe_calibration/OstrelStartup.h"

#include <charconv>
#include <system_error>

#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "platform/KeyStore.h"
#include "probe_calibration/CalibrationState.h"
#include "probe_calibration/OstrelButtonBarLayout.h"

// Sets options on success only and why on failure only. A repeated option overrides the earlier
// one, and help does not end the parsing: an unknown option after it still fails.
bool ParseOstrelCommandLine(const std::vector<std::string>& arguments, OstrelCommandLine& options, std::string& why)
{
    OstrelCommandLine parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--help" || option == "-h") {
            parsed.help = true;
            continue;
        }
        if (option != "-i" && option != "-t") {
            why = "unknown option \"" + option + "\"";
            return false;
        }
        if (i + 1 >= arguments.size()) {
            why = option + " needs a value";
            return false;
        }
        // Taken whatever it looks like: "-i -t" makes "-t" the probe path.
        const std::string& value = arguments[++i];
        if (option == "-i") {
            parsed.probePath = value;
            continue;
        }
        int32_t tip = 0;
        const auto result = std::from_chars(value.data(), value.data() + value.size(), tip);
        // from_chars stops at the first character that does not fit, so the end pointer must be
        // checked too: "3x" yields 3 but stops one short of the end. Only the form is tested, not
        // the range: 42 passes.
        if (value.empty() || result.ec != std::errc() || result.ptr != value.data() + value.size()) {
            why = "the tip number \"" + value + "\" is no number";
            return false;
        }
        parsed.tipNumber = tip;
    }
    options = parsed;
    return true;
}

std::string OstrelUsage()
{
    return "Usage: Ostrel [-i PROBEFILE] [-t TIP]\n"
           "Calibrates the tip of an Aerotip probe from the LED positions Vorn sends.\n"
           "  -i PROBEFILE  the probe file that receives the calibrated tip\n"
           "  -t TIP        the tip number, 1 to 9 (12 when not given: never stored)\n"
           "  --help        this text\n";
}

namespace {

// Reads the key into value, or writes value under it when it is missing.
template <class T>
int ReadOrAdd(ZArchiveXML& archive, const char* key, T& value)
{
    // Read into a copy, so that value still holds the default to write if the read fails.
    T read = value;
    if (archive.ReadObject(key, &read) == 0) {
        value = read;
        return 0;
    }
    return archive.WriteObject(key, value);
}

}  // namespace

// The values settings holds on entry are the defaults. Keys that cannot be read are added with
// them, so loading can also write to the file.
int LoadOstrelSettings(const std::string& path, OstrelSettings& settings)
{
    ZArchiveXML archive(path);
    if (const int error = archive.Open(false)) return error;
    OstrelSettings read = settings;
    int error = ReadOrAdd(archive, "LED_Criteria_Std", read.ledCriteriaStd);
    if (error == 0) error = ReadOrAdd(archive, "LED_Criteria_FrontAngle", read.ledCriteriaFrontAngle);
    if (error == 0) error = ReadOrAdd(archive, "LED_Criteria_SideAngle", read.ledCriteriaSideAngle);
    if (error == 0) error = ReadOrAdd(archive, "LED_Criteria_ShowNumbers", read.ledCriteriaShowNumbers);
    if (error == 0) error = ReadOrAdd(archive, "WindowPosition_Top", read.windowTop);
    if (error == 0) error = ReadOrAdd(archive, "WindowPosition_Left", read.windowLeft);
    if (error == 0) error = archive.Close();
    // Handed over only after Close succeeded as well.
    if (error == 0) settings = read;
    return error;
}

// The key names must match those in LoadOstrelSettings, or a saved value is not found at the next
// load.
int SaveOstrelSettings(const std::string& path, const OstrelSettings& settings)
{
    ZArchiveXML archive(path);
    if (const int error = archive.Open(false)) return error;
    int error = archive.WriteObject("LED_Criteria_Std", settings.ledCriteriaStd);
    if (error == 0) error = archive.WriteObject("LED_Criteria_FrontAngle", settings.ledCriteriaFrontAngle);
    if (error == 0) error = archive.WriteObject("LED_Criteria_SideAngle", settings.ledCriteriaSideAngle);
    if (error == 0) error = archive.WriteObject("LED_Criteria_ShowNumbers", settings.ledCriteriaShowNumbers);
    if (error == 0) error = archive.WriteObject("WindowPosition_Top", settings.windowTop);
    if (error == 0) error = archive.WriteObject("WindowPosition_Left", settings.windowLeft);
    if (error == 0) error = archive.Close();
    return error;
}

void PlaceWindow(int savedLeft, int savedTop, int width, int height, const ScreenRect& workArea, int& left, int& top)
{
    // The comparisons are strict. In a work area of 1920 by 1040 from (0, 0), an 800 by 600 window
    // keeps a saved left of 1 to 1119 and top of 1 to 439; a left of 0 centres it at (560, 220).
    if (workArea.left < savedLeft && savedLeft < workArea.right - width && workArea.top < savedTop &&
        savedTop < workArea.bottom - height) {
        left = savedLeft;
        top = savedTop;
        return;
    }
    // A window wider than the area sticks out equally on both sides: 2000 in 1920 gives a left of
    // -40.
    left = workArea.left + (workArea.right - workArea.left - width) / 2;
    top = workArea.top + (workArea.bottom - workArea.top - height) / 2;
}

std::string DefaultToolbarLayout()
{
    return OstrelButtonBarLayout(std::vector<uint32_t>{CalibrationCommand::Origin, OstrelCommand::kSave,
                                                       OstrelCommand::kExit, OstrelCommand::kMonitor,
                                                       CalibrationCommand::ZDirection, OstrelCommand::kNoCommand})
        .Encode();
}

int EnsureToolbarLayout(KeyStore& store)
{
    KeyStore::Value value;
    // Read only to see whether a value exists; one that does is kept without looking at its
    // content.
    if (store.GetValue(kOstrelKey, kToolbarValue, value) == 0) return 0;
    return store.SetValue(kOstrelKey, kToolbarValue, {"binary", DefaultToolbarLayout()});
}
