/*
 * Finds, opens and reads the settings file that belongs to one camera, and writes the same keys to
 * an archive. LoadSettings turns serial number and folder into a search pattern, narrows the hits
 * to a single path and hands the opened archive to ReadObject, which fills the members key by key.
 * Both archive methods go on after a failing key and report one code at the end. Members change
 * once ReadObject runs, so a refusal before that point leaves the object as it was.
 */
#include "settings/ZCameraTemperatureTestSettings.h"

#include <vector>

#include "archive/ZArchive.h"
#include "archive/ZArchiveXML.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "core/ZPathTokenList.h"

VORN_DEFINE_CLASS(ZCameraTemperatureTestSettings, ZAnyObject, 908)

namespace {

constexpr const char* kFileMiddle = "_CTT";
constexpr const char* kFileExtension = ".lmx";

// Builds one entry of an error's parameter text. Entries are joined without a separator, as in
// $serialNumber="Z740123"$path="calib".
std::string Parameter(const std::string& name, const std::string& value)
{
    return ErrorParameter("$" + name, value);
}

// Takes what follows the last separator of either kind: "calib/sub\Z1_CTT.lmx" gives "Z1_CTT.lmx".
// Text without a separator comes back whole.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pattern "<serial>_CTT*.lmx" spelled in exactly this case.
bool MatchesExactly(const std::string& name, const std::string& serialNumber)
{
    const std::string prefix = serialNumber + kFileMiddle;
    const std::string suffix = kFileExtension;
    // The length test comes first, so the subtraction for the suffix cannot wrap. For serial
    // "Z740123" prefix and suffix take 11 + 4 characters: "Z740123_CTT.lmx" with its 15 just fits,
    // the star standing for nothing.
    return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

ZCameraTemperatureTestSettings::ZCameraTemperatureTestSettings() = default;

ZCameraTemperatureTestSettings::~ZCameraTemperatureTestSettings() = default;

int ZCameraTemperatureTestSettings::ReadObject(ZArchive& archive)
{
    bool failed = false;
    // Remembers a failure without stopping: the read has already run as the argument, so keys
    // after a failing one are still attempted.
    auto note = [&failed](int status) { failed = failed || status != 0; };
    note(archive.ReadObject("CameraTemperatureMonitingActive", &m_cameraTemperatureMonitingActive));
    note(archive.ReadObject("CameraTemperatureMonitorInterval", &m_cameraTemperatureMonitorInterval));
    note(archive.ReadObject("CameraTemperatureStabilityTimeWindowSize", &m_cameraTemperatureStabilityTimeWindowSize));
    note(archive.ReadObject("CameraTemperatureStabilityLimit", &m_cameraTemperatureStabilityLimit));
    note(archive.ReadObject("CameraCcdTemperatureWarningMin", &m_cameraCcdTemperatureWarningMin));
    note(archive.ReadObject("CameraCcdTemperatureWarningMax", &m_cameraCcdTemperatureWarningMax));
    note(archive.ReadObject("CameraCcdTemperatureAlarmMin", &m_cameraCcdTemperatureAlarmMin));
    note(archive.ReadObject("CameraCcdTemperatureAlarmMax", &m_cameraCcdTemperatureAlarmMax));
    // The count of 3 is a demand, not an upper limit: a stored array of two or four cells fails
    // and leaves the three deltas as they were.
    note(archive.ReadFixedArray("CameraDriftTestLensDelta", m_cameraDriftTestLensDelta.data(),
                                static_cast<int>(m_cameraDriftTestLensDelta.size())));
    note(archive.ReadObject("CameraWarmupTestLensEnvRegimeTolerance", &m_cameraWarmupTestLensEnvRegimeTolerance));
    note(archive.ReadObject("CameraWarmupTestSampleInterval_s", &m_cameraWarmupTestSampleInterval_s));
    note(archive.ReadObject("CameraWarmupTestTimeWindowSize_s", &m_cameraWarmupTestTimeWindowSize_s));
    note(archive.ReadObject("CameraWarmupTestAllowedCoolDownTime_ms", &m_cameraWarmupTestAllowedCoolDownTime_ms));
    note(archive.ReadObject("CameraWarmupTestR", &m_cameraWarmupTestR));
    note(archive.ReadObject("CameraWarmupTestC", &m_cameraWarmupTestC));
    // However many keys failed, one entry goes on top of the errors the archive reported.
    return failed ? AddCascadedError(ZCAMERATEMPERATURETESTSETTINGS_READOBJECT, this) : 0;
}

int ZCameraTemperatureTestSettings::WriteObject(ZArchive& archive)
{
    // The files put the lens-environment tolerance behind the two warm-up
    // times, unlike the order in which they are read.
    bool failed = false;
    auto note = [&failed](int status) { failed = failed || status != 0; };
    note(archive.WriteObject("CameraTemperatureMonitingActive", m_cameraTemperatureMonitingActive));
    note(archive.WriteObject("CameraTemperatureMonitorInterval", m_cameraTemperatureMonitorInterval));
    note(archive.WriteObject("CameraTemperatureStabilityTimeWindowSize", m_cameraTemperatureStabilityTimeWindowSize));
    note(archive.WriteObject("CameraTemperatureStabilityLimit", m_cameraTemperatureStabilityLimit));
    note(archive.WriteObject("CameraCcdTemperatureWarningMin", m_cameraCcdTemperatureWarningMin));
    note(archive.WriteObject("CameraCcdTemperatureWarningMax", m_cameraCcdTemperatureWarningMax));
    note(archive.WriteObject("CameraCcdTemperatureAlarmMin", m_cameraCcdTemperatureAlarmMin));
    note(archive.WriteObject("CameraCcdTemperatureAlarmMax", m_cameraCcdTemperatureAlarmMax));
    note(archive.WriteArray("CameraDriftTestLensDelta", m_cameraDriftTestLensDelta.data(),
                            static_cast<int>(m_cameraDriftTestLensDelta.size())));
    // ReadObject asks for the keys in another order and still gets them, so the order here matters
    // for the file's text, not for reading it back.
    note(archive.WriteObject("CameraWarmupTestSampleInterval_s", m_cameraWarmupTestSampleInterval_s));
    note(archive.WriteObject("CameraWarmupTestTimeWindowSize_s", m_cameraWarmupTestTimeWindowSize_s));
    note(archive.WriteObject("CameraWarmupTestLensEnvRegimeTolerance", m_cameraWarmupTestLensEnvRegimeTolerance));
    note(archive.WriteObject("CameraWarmupTestAllowedCoolDownTime_ms", m_cameraWarmupTestAllowedCoolDownTime_ms));
    note(archive.WriteObject("CameraWarmupTestR", m_cameraWarmupTestR));
    note(archive.WriteObject("CameraWarmupTestC", m_cameraWarmupTestC));
    return failed ? AddCascadedError(ZCAMERATEMPERATURETESTSETTINGS_WRITEOBJECT, this) : 0;
}

// Works from the cheap refusals towards the file: arguments, search, choice among the hits, open,
// read, close. The refusals ahead of the open set a single root error; open and read put their
// code above the one that caused it.
int ZCameraTemperatureTestSettings::LoadSettings(const char* serialNumber, const char* folder)
{
    // Must stay ahead of the conversion to std::string below, which may not be given a null
    // pointer.
    if (folder == nullptr) return SetRootErrorFromMap(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOPATHNAME, this);
    // A null serial becomes empty text, so it is refused together with an empty one and the error
    // parameters can still be built.
    const std::string serial = serialNumber == nullptr ? std::string() : std::string(serialNumber);
    const std::string folderText = folder;
    const std::string parameters = Parameter("serialNumber", serial) + Parameter("path", folderText);
    // The serial comes from the camera and becomes part of a search pattern:
    // an empty one, a wildcard or a separator would match other cameras' files.
    if (serial.empty() || !ZFileHandler::IsValidFileName(serial, true)) {
        return SetRootErrorFromMap(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER, this, parameters);
    }

    // The files come from Windows, where names match in any case; a name in
    // exactly the serial's case wins, so that a folder holding both spellings
    // still names one file.
    ZFileHandler files;
    ZPathTokenList found;
    // For "Z740123" the pattern is "Z740123_CTT*.lmx". Names in another case may be among the
    // hits; the loop below sorts them out.
    files.FindFiles(folderText, found, serial + kFileMiddle + "*" + kFileExtension);
    std::vector<std::string> exact;
    std::vector<std::string> anyCase;
    for (int i = 0; i < found.GetCount(); ++i) {
        const std::string path = found.GetAt(i);
        anyCase.push_back(path);
        if (MatchesExactly(NameOf(path), serial)) exact.push_back(path);
    }
    // One exact name hides the other spellings: for "Z740ABC", the files "Z740abc_CTT.lmx" and
    // "Z740ABC_CTT.lmx" are two hits but one match. Without an exact name the whole list counts.
    const std::vector<std::string>& matches = exact.empty() ? anyCase : exact;
    if (matches.empty()) {
        return SetRootErrorFromMap(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOFILESFOUND, this, parameters);
    }
    // There is no tie-break by name or age: "Z740123_CTT_a.lmx" next to "Z740123_CTT_b.lmx" is
    // refused.
    if (matches.size() > 1) {
        return SetRootErrorFromMap(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_MULTIPLEFILESFOUND, this, parameters);
    }

    const std::string& path = matches.front();
    // These arguments must agree with the way the files are stored. A plain-text file is turned
    // down by Open, before a member is touched.
    ZArchiveXML archive(path, 0, true, "");
    if (const int status = archive.Open(true); status != 0) {
        // The root error is set first and the archive's status cascaded after it, so this step
        // stands on top of the list.
        SetRootErrorFromMap(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_OPEN, this, Parameter("filepath", path));
        AddCascadedError(status, this);
        return ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_OPEN;
    }
    // Keys that could be read are stored by now, so after 90807 the object may hold a mix of file
    // values and earlier ones.
    if (const int status = ReadObject(archive); status != 0) {
        SetRootErrorFromMap(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_READFILE, this,
                                  Parameter("filepath", path));
        AddCascadedError(status, this);
        return ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_READFILE;
    }
    // A failing close is passed on as the archive reports it, without a code of this class; the
    // members are loaded by then.
    return archive.Close();
}
