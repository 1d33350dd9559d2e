/*
 * Holds the root settings object: simple values and access levels in a key table, larger groups as
 * child objects. ReadSettings and WriteSettings walk the table and come back to ReadCustom and
 * WriteCustom for the rows marked kCustom. The settings file holds just that; ReadObject and
 * WriteObject, used for clients, add the full probe selection and the toolbar. All objects share
 * one diagnostic word, kept under a lock, and it must be set before a file is read, since the mode
 * is worked out by comparison during the read.
 */
#include "settings/VornSettings.h"

#include <array>
#include <mutex>

#include "archive/ZArchiveXML.h"
#include "core/NoDestructor.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"

VORN_DEFINE_CLASS(VornSettings, ZAnyObject, 900)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Names for the positional flags of a Key row. A row with !kValue has an access level only, and
// one with kCustom must have a case in ReadCustom and WriteCustom or a child in Child.
constexpr bool kValue = true;
constexpr bool kLevel = true;
constexpr bool kCustom = true;

// Stored order: every value and child, then every access level, in this
// order; the last three are levels without a value. Files from before the
// mask, the reference bar and the disconnect switch lack those keys.
const std::array<Key, 26> kVornSettingsKeys = {{
    {"PyloIpAddress", std::string("127.0.0.1"), 16},
    {"PyloIpMask", std::string("0.0.0.0"), 16, Tolerance::Ignored},
    {"DiagnosticMode", false, 16, Tolerance::Required, kValue, kLevel, kCustom},
    {"DiagnosticLevel", int32_t{0}, 16, Tolerance::Required, kValue, kLevel, kCustom},
    {"TriggerAveraging", int32_t{6}, 32},
    {"TriggerPointDelay_s", int32_t{0}, 64},
    {"MeasurementFrequency", int32_t{10}, 32},
    {"OptimizeNbrMarkers", int32_t{12}, 32},
    {"AutoStart", true, 32},
    {"SendInvisiblesAsOrigin", true, 32},
    {"WindowsBeepOnTrigger", false, 16},
    {"ShutDownOnTCPDisconnect", false, 64, Tolerance::Dismissed, kValue, kLevel, kCustom},
    {"CameraSetup", int32_t{0}, 0, Tolerance::Required, kValue, kLevel, kCustom},
    {"Aerotip", int32_t{0}, 32, Tolerance::Required, kValue, kLevel, kCustom},
    {"VeliqProbe", int32_t{0}, 16, Tolerance::Required, kValue, kLevel, kCustom},
    {"UserDefProbe", int32_t{0}, 32, Tolerance::Required, kValue, kLevel, kCustom},
    {"ProbeSelection", int32_t{0}, 32, Tolerance::Required, kValue, kLevel, kCustom},
    {"DynamicReference", int32_t{0}, 16, Tolerance::Required, kValue, kLevel, kCustom},
    {"ImageMode", int32_t{0}, 16, Tolerance::Required, kValue, kLevel, kCustom},
    {"Script", int32_t{0}, 32, Tolerance::Required, kValue, kLevel, kCustom},
    {"FileLocations", int32_t{0}, 16, Tolerance::Required, kValue, kLevel, kCustom},
    {"Temperatures", int32_t{0}, 16, Tolerance::Required, kValue, kLevel, kCustom},
    {"AutoDovanBar", int32_t{0}, 32, Tolerance::Ignored, kValue, kLevel, kCustom},
    {"Dovan", int32_t{0}, 32, Tolerance::Required, !kValue},
    {"TipDatabase", int32_t{0}, 32, Tolerance::Required, !kValue},
    {"LanguageSelection", int32_t{0}, 32, Tolerance::Required, !kValue},
}};

// The word is the installation's, one for the whole program: every settings
// object compares against the same word, whichever thread reads a file or a
// client's text. The lock lets the program set it while other threads read.
struct GuardedWord {
    std::mutex lock;
    std::string word = "vemblor";  // under lock
};

// The store is created on first use, which the language makes thread-safe, and is never destroyed,
// so a thread still running at program exit can go on using it.
GuardedWord& DiagnosticModeWordStore()
{
    static NoDestructor<GuardedWord> store;
    return *store;
}

constexpr const char* kDiagnosticModeWordKey = "DiagnosticModeWord";

// Returns a copy made under the lock; a reference would let the caller read the string while
// another thread replaces it.
std::string DiagnosticModeWord()
{
    GuardedWord& store = DiagnosticModeWordStore();
    std::lock_guard<std::mutex> lock(store.lock);
    return store.word;
}

// An empty path stands for the default settings file, made absolute; any other path is used as
// given. Load, save and the stored selection all come through here and so agree on the file.
std::string SettingsFilePath(const std::string& path)
{
    return path.empty() ? MakeAbsolutePath(kVornSettingsFile) : path;
}

}  // namespace

VORN_DEFINE_SETTINGS_OBJECT(VornSettings, kVornSettingsKeys)

void VornSettings::SetDiagnosticModeWord(std::string word)
{
    GuardedWord& store = DiagnosticModeWordStore();
    std::lock_guard<std::mutex> lock(store.lock);
    store.word = std::move(word);
}

int VornSettings::ReadDiagnosticModeWord(ZArchive& archive)
{
    std::string word;
    // On failure the word in force stays.
    if (const int status = archive.ReadObject(kDiagnosticModeWordKey, &word)) return status;
    // An empty word is passed over without an error, and the earlier one remains in use.
    if (!word.empty()) SetDiagnosticModeWord(std::move(word));
    return 0;
}

void VornSettings::Copy(const VornSettings& other)
{
    if (&other == this) return;
    // Brings over the simple values; the children live outside the table, so each needs its own
    // line below. A new child that is left out here would keep its old content after a copy.
    m_keys.CopyFrom(other.m_keys);
    m_cameraSetup.Copy(other.m_cameraSetup);
    m_aerotip.Copy(other.m_aerotip);
    m_veliqProbe.Copy(other.m_veliqProbe);
    m_userDefProbe.Copy(other.m_userDefProbe);
    m_probeSelection.Copy(other.m_probeSelection);
    m_dynamicReference.Copy(other.m_dynamicReference);
    m_imageMode.Copy(other.m_imageMode);
    m_script.Copy(other.m_script);
    m_fileLocations.Copy(other.m_fileLocations);
    m_temperatures.Copy(other.m_temperatures);
    m_autoDovanBar.Copy(other.m_autoDovanBar);
    m_toolbar.Copy(other.m_toolbar);
    // The toolbar has no row in the table, so its level has to be copied separately.
    m_toolbarLevel = other.m_toolbarLevel;
}

// Generates the accessor pair for one child. The getter returns a pointer to the member itself, so
// changes through it take effect at once and it is valid only as long as this object. The setter
// copies the value, which stays the caller's. A null accessLevel means that the level is not
// wanted or not to be changed.
#define VORN_ROOT_CHILD(Type, Name, member)                                         \
    Type* VornSettings::Get##Name(int* accessLevel)                                 \
    {                                                                               \
        if (accessLevel != nullptr) *accessLevel = m_keys.GetLevel(k##Name);        \
        return &member;                                                             \
    }                                                                               \
    void VornSettings::Set##Name(const Type& value, const int* accessLevel)         \
    {                                                                               \
        member.Copy(value);                                                         \
        if (accessLevel != nullptr) m_keys.SetLevel(k##Name, *accessLevel);         \
    }

// The second argument is pasted into the accessor names and into the enum entry: CameraSetup gives
// GetCameraSetup, SetCameraSetup and kCameraSetup.
VORN_ROOT_CHILD(ZCameraSetup, CameraSetup, m_cameraSetup)
VORN_ROOT_CHILD(ZProbeSettings, Aerotip, m_aerotip)
VORN_ROOT_CHILD(VeliqProbeSettings, VeliqProbe, m_veliqProbe)
VORN_ROOT_CHILD(ZUserProbeSettings, UserDefProbe, m_userDefProbe)
VORN_ROOT_CHILD(ZProbeSelection, ProbeSelection, m_probeSelection)
VORN_ROOT_CHILD(ZDynRefSettings, DynamicReference, m_dynamicReference)
VORN_ROOT_CHILD(ZImageModeSettings, ImageMode, m_imageMode)
VORN_ROOT_CHILD(ZScriptSettings, Script, m_script)
VORN_ROOT_CHILD(ZFileLocations, FileLocations, m_fileLocations)
VORN_ROOT_CHILD(ZTemperatureSettings, Temperatures, m_temperatures)
VORN_ROOT_CHILD(ZAutoDovanSettings, AutoDovanBar, m_autoDovanBar)
#undef VORN_ROOT_CHILD

CToolbarConfig* VornSettings::GetToolbarConfiguration(int* accessLevel)
{
    // Same contract as the generated accessors, but the level comes from a member of its own.
    if (accessLevel != nullptr) *accessLevel = m_toolbarLevel;
    return &m_toolbar;
}

void VornSettings::SetToolbarConfiguration(const CToolbarConfig& value, const int* accessLevel)
{
    m_toolbar.Copy(value);
    if (accessLevel != nullptr) m_toolbarLevel = *accessLevel;
}

// This key has a level but no value, so the level is all there is to ask for; a null pointer makes
// the call do nothing.
void VornSettings::GetDovan_AL(int* accessLevel) const
{
    if (accessLevel != nullptr) *accessLevel = m_keys.GetLevel(kDovan);
}

void VornSettings::GetTipDatabase_AL(int* accessLevel) const
{
    if (accessLevel != nullptr) *accessLevel = m_keys.GetLevel(kTipDatabase);
}

void VornSettings::GetLanguageSelection_AL(int* accessLevel) const
{
    if (accessLevel != nullptr) *accessLevel = m_keys.GetLevel(kLanguageSelection);
}

// Maps a row to its child object and gives null for rows without one. ProbeSelection is left out
// because its stored form is another type; ReadCustom and WriteCustom handle it before they get
// here.
ZAnyObject* VornSettings::Child(size_t index)
{
    switch (index) {
    case kCameraSetup: return &m_cameraSetup;
    case kAerotip: return &m_aerotip;
    case kVeliqProbe: return &m_veliqProbe;
    case kUserDefProbe: return &m_userDefProbe;
    case kDynamicReference: return &m_dynamicReference;
    case kImageMode: return &m_imageMode;
    case kScript: return &m_script;
    case kFileLocations: return &m_fileLocations;
    case kTemperatures: return &m_temperatures;
    case kAutoDovanBar: return &m_autoDovanBar;
    default: return nullptr;
    }
}

int VornSettings::ReadCustom(ZArchive& archive, size_t index)
{
    const char* name = kVornSettingsKeys[index].name;
    switch (index) {
    // The archive holds a word, not a boolean. The mode is on only if that word equals the
    // installation's; anything else, such as the "0" that WriteCustom stores, turns it off.
    case kDiagnosticMode: {
        std::string word;
        const int status = archive.ReadObject(name, &word);
        m_keys.Set<bool>(index, word == DiagnosticModeWord(), nullptr);
        return status;
    }
    case kDiagnosticLevel: {
        // Starts from the current level and stores it only after a successful read, so a bad or
        // missing element changes nothing.
        int8_t level = GetDiagnosticLevel();
        const int status = archive.ReadObject(name, &level);
        if (status == 0) SetDiagnosticLevel(level);
        return status;
    }
    case kShutDownOnTCPDisconnect: {
        bool shutDown = false;
        const int status = archive.ReadObject(name, &shutDown);
        // Unlike the diagnostic level, a failed read sets this to false and does not keep the
        // earlier value. The status is still returned, so the row's tolerance can decide what it
        // means.
        m_keys.Set<bool>(index, status == 0 && shutDown, nullptr);
        return status;
    }
    case kProbeSelection: {
        // The file's reduced selection never changes the live one: the
        // models and serial numbers come from the probe files and clients.
        ZProbeSelectionRedux stored;
        // Filled from the live selection and thrown away after the read; the read serves only to
        // check the element.
        stored.Copy(m_probeSelection);
        const int status = archive.ReadObject(name, stored);
        // From a settings file the status is passed on as it is. Within ReadObject every failure
        // here ends as 0, because the full form is read right after and gives the verdict.
        if (status == 0 || !m_reading) return status;
        // A client's text holds the full form here, read by ReadObject.
        if (status == ZARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID) {
            // Logged before the root error is reset to 0, so the expected mismatch leaves a trace
            // but does not stay behind as an error.
            LogDismissedError(status, this);
            SetRootErrorFromMap(0, this);
        }
        return 0;
    }
    // Dereferences the child without a test, so a kCustom row that has neither a case above nor an
    // entry in Child would crash here.
    default: return archive.ReadObject(name, *Child(index));
    }
}

int VornSettings::WriteCustom(ZArchive& archive, size_t index)
{
    const char* name = kVornSettingsKeys[index].name;
    switch (index) {
    // Stores the installation's word when the mode is on and "0" when it is off. A file taken to
    // an installation with another word therefore reads as off.
    case kDiagnosticMode: return archive.WriteObject(name, GetDiagnosticMode() ? DiagnosticModeWord() : std::string("0"));
    case kDiagnosticLevel: return archive.WriteObject(name, GetDiagnosticLevel());
    case kShutDownOnTCPDisconnect: return archive.WriteObject(name, GetShutDownOnTCPDisconnect() != 0);
    case kProbeSelection: {
        // Only the reduced form goes through the table; WriteObject adds the full one for clients.
        ZProbeSelectionRedux reduced;
        reduced.Copy(m_probeSelection);
        return archive.WriteObject(name, static_cast<ZAnyObject&>(reduced));
    }
    default: return archive.WriteObject(name, *Child(index));
    }
}

int VornSettings::ReadSettings(ZArchive& archive)
{
    // Passes itself a second time, unlike VeliqProbeSettings, so that the table can call back for
    // the kCustom rows.
    return m_keys.Read(archive, this, VORNSETTINGS_READSETTINGS, this);
}

int VornSettings::WriteSettings(ZArchive& archive)
{
    return m_keys.Write(archive, this, VORNSETTINGS_WRITESETTINGS, this);
}

int VornSettings::ReadObject(ZArchive& archive)
{
    // Set only around ReadSettings, where it tells the ProbeSelection case that a client's text is
    // being read. Left on, it would hide the same failure in a later LoadSettingsFile.
    m_reading = true;
    bool failed = ReadSettings(archive) != 0;
    m_reading = false;
    // The full selection is the first element of its name; a client's text
    // that holds the reduced form there fails, after every other key is read.
    failed |= m_probeSelection.ReadFullForm(archive, "ProbeSelection") != 0;
    // The toolbar and its level are not in the key table, so they are read here and never come
    // from the settings file. They are tried even if something before them failed.
    failed |= archive.ReadObject("ToolbarConfiguration", m_toolbar) != 0;
    failed |= archive.ReadObject("ToolbarConfiguration_AL", &m_toolbarLevel) != 0;
    return failed ? AddCascadedError(VORNSETTINGS_READOBJECT, this) : 0;
}

int VornSettings::WriteObject(ZArchive& archive)
{
    // A failure does not stop the remaining writes; it is added up and reported once at the end.
    bool failed = WriteSettings(archive) != 0;
    failed |= archive.WriteObject("ProbeSelection", static_cast<ZAnyObject&>(m_probeSelection)) != 0;
    failed |= archive.WriteObject("ToolbarConfiguration", static_cast<ZAnyObject&>(m_toolbar)) != 0;
    failed |= archive.WriteObject("ToolbarConfiguration_AL", m_toolbarLevel) != 0;
    return failed ? AddCascadedError(VORNSETTINGS_WRITEOBJECT, this) : 0;
}

int VornSettings::LoadSettingsFile(const std::string& path)
{
    ZArchiveXML archive(SettingsFilePath(path));
    if (int status = archive.Open(true)) return status;
    // Calls ReadSettings and not ReadObject: the file has no toolbar, and the live probe selection
    // stays as it is. ReadStoredProbeSelection is the way to get the stored one.
    return ReadSettings(archive);
}

int VornSettings::ReadStoredProbeSelection(const std::string& path, ZProbeSelectionRedux& stored)
{
    ZArchiveXML archive(SettingsFilePath(path));
    if (int status = archive.Open(true)) return status;
    // Reads this one element into the caller's object, without touching any settings object.
    return archive.ReadObject(kVornSettingsKeys[kProbeSelection].name, stored);
}

int VornSettings::SaveSettingsFile(const std::string& path)
{
    // A new document: cameras or keys removed since the last save must not
    // linger from the old file.
    ZArchiveXML archive(SettingsFilePath(path));
    if (int status = archive.OpenNew()) return status;
    // A failed write returns here without calling Close.
    if (int status = WriteSettings(archive)) return status;
    // The status of Close is the result of the save, so a failure in this last step reaches the
    // caller too.
    return archive.Close();
}
