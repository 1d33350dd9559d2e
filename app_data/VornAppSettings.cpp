/*
 * Keeps general application settings and moves them to and from an XML archive: four values with
 * access levels, embedded path and toolbar settings, and for each of two camera series a list of
 * cycle settings and a list of camera settings. The two lists of a series belong together by
 * position, so set 2 means entry 2 in both. A lookup by serial number picks the series, then
 * copies one set out. Reading and writing go on past a failed element and report it at the end,
 * but return early when the archive is no ZArchiveXML, and reading also when a list does not hold
 * four entries.
 */
#include "app_data/VornAppSettings.h"

#include <array>

#include "app_data/internal/OwnedEntry.h"
#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"

VORN_DEFINE_CLASS(VornAppSettings, ZAnyObject, 984)

namespace {

using settings_keys::Key;

// The accessors and the archive code reach these rows by index constants such as kToolbarPosTop,
// so a row may not move without its constant. The name is also the stored element's name, and with
// "_AL" behind it that of its access level.
const std::array<Key, 4> kVornAppSettingsKeys = {{
    {"ProbeAssistantSetting", int32_t{1}, 16},
    {"ToolbarPosTop", true, 32},
    {"AutoShowToolbarTopMost", false, 32},
    {"AutoScrollToolbar", true, 32},
}};

// The list keys of a series, cycle settings first.
constexpr const char* kCycleKeys[2] = {"CycleSettings11000", "CycleSettings12000"};
// Place 0 is the 11000 series and place 1 the 12000 series, the same index that selects the member
// lists.
constexpr const char* kCameraKeys[2] = {"CameraSettings11000", "CameraSettings12000"};

// The serial numbers strictly between these two belong to the 11000 series.
constexpr std::string_view kAbove11000Series = "Z3Q-12000";
constexpr std::string_view kBelow11000Series = "Z3Q-10999";

// A list that fails to read stays as it was.
template <class Settings>
[[nodiscard]] int ReadList(ZArchiveXML& archive, const char* key, std::vector<std::unique_ptr<Settings>>& list)
{
    std::vector<app_internal::OwnedEntry<Settings>> entries;
    // Returns before the list is touched. The entries are gathered in a local list and swapped in
    // at the end, so a failure never leaves a half-filled one.
    if (int status = archive.ReadObjectContainer(key, entries)) return status;
    std::vector<std::unique_ptr<Settings>> read;
    for (auto& entry : entries) read.push_back(entry.Release());
    list.swap(read);
    return 0;
}

// Cuts the list to four entries or fills it up with default objects (camera
// settings made with an empty text).
template <class Settings>
void SizeList(std::vector<std::unique_ptr<Settings>>& list)
{
    // Entries are dropped from the end, so sets 0 to 3 keep their place and their objects.
    if (list.size() > VornAppSettings::kSetsPerSeries) list.resize(VornAppSettings::kSetsPerSeries);
    while (list.size() < VornAppSettings::kSetsPerSeries) list.push_back(std::make_unique<Settings>());
}

}  // namespace

std::span<const settings_keys::Key> VornAppSettings::KeyTable()
{
    return kVornAppSettingsKeys;
}

VornAppSettings::VornAppSettings() : m_keys(kVornAppSettingsKeys) {}

VornAppSettings::~VornAppSettings() = default;

int32_t VornAppSettings::GetProbeAssistantSetting(int* accessLevel) const
{
    return m_keys.Get<int32_t>(kProbeAssistantSetting, accessLevel);
}

bool VornAppSettings::GetToolbarPosTop(int* accessLevel) const
{
    return m_keys.Get<bool>(kToolbarPosTop, accessLevel);
}

bool VornAppSettings::GetAutoShowToolbarTopMost(int* accessLevel) const
{
    return m_keys.Get<bool>(kAutoShowToolbarTopMost, accessLevel);
}

bool VornAppSettings::GetAutoScrollToolbar(int* accessLevel) const
{
    return m_keys.Get<bool>(kAutoScrollToolbar, accessLevel);
}

void VornAppSettings::SetProbeAssistantSetting(int32_t value, const int* accessLevel)
{
    m_keys.Set<int32_t>(kProbeAssistantSetting, value, accessLevel);
}

void VornAppSettings::SetToolbarPosTop(bool value, const int* accessLevel)
{
    m_keys.Set<bool>(kToolbarPosTop, value, accessLevel);
}

void VornAppSettings::SetAutoShowToolbarTopMost(bool value, const int* accessLevel)
{
    m_keys.Set<bool>(kAutoShowToolbarTopMost, value, accessLevel);
}

void VornAppSettings::SetAutoScrollToolbar(bool value, const int* accessLevel)
{
    m_keys.Set<bool>(kAutoScrollToolbar, value, accessLevel);
}

void VornAppSettings::Assign(const VornAppSettings& source)
{
    // Copying onto itself has nothing to do, and would hand each set to Assign as both source and
    // target.
    if (&source == this) return;
    m_keys.CopyFrom(source.m_keys);
    m_fileLocations = source.GetFileLocations();
    m_toolbarConfiguration.Copy(source.m_toolbarConfiguration);
    for (int series = 0; series < 2; ++series) {
        // Both lists must have four entries before the loop below dereferences them; the sets are
        // then copied into these objects instead of replacing them.
        SizeList(m_cycleSettings[series]);
        SizeList(m_cameraSettings[series]);
        for (int set = 0; set < kSetsPerSeries; ++set) {
            // A set the source lacks keeps its defaults.
            BestEffort(source.GetSeriesSettings(set, series, *m_cycleSettings[series][set],
                                                *m_cameraSettings[series][set]));
        }
    }
}

VornAppSettings::Series VornAppSettings::SeriesOfCamera(const std::string& cameraSerialNumber)
{
    // std::string compares its bytes as unsigned values, the shorter text first
    // on equal bytes, as the serial ranges were always compared.
    const std::string_view serial = cameraSerialNumber;
    // The order is that of text, not of numbers: "Z3Q-9000" counts as above "Z3Q-12000", because
    // "9" follows "1", and goes to the 12000 series.
    if (serial >= kAbove11000Series) return kSeries12000;
    // "Z3Q-11500" lies between the bounds and gives the 11000 series; "Z3Q-10999" itself, anything
    // below it and an empty text give the 12000 series.
    return serial > kBelow11000Series ? kSeries11000 : kSeries12000;
}

bool VornAppSettings::GetCameraSeriesSettings(int setIndex, const std::string& cameraSerialNumber,
                                              ZZ740CycleSettings& cycleSettings,
                                              ZZ740CameraSettings& cameraSettings) const
{
    // Every serial number yields a series, so a false result comes from the set index or from
    // lists too short for it.
    return GetSeriesSettings(setIndex, SeriesOfCamera(cameraSerialNumber), cycleSettings, cameraSettings);
}

bool VornAppSettings::GetSeriesSettings(int setIndex, int seriesIndex, ZZ740CycleSettings& cycleSettings,
                                        ZZ740CameraSettings& cameraSettings) const
{
    if (seriesIndex < 0 || seriesIndex > 1 || setIndex < 0) return false;
    const CycleSettingsList& cycles = m_cycleSettings[seriesIndex];
    const CameraSettingsList& cameras = m_cameraSettings[seriesIndex];
    // Both lists are checked before either is copied, so on false the caller's two objects are
    // unchanged.
    if (setIndex >= int(cycles.size()) || setIndex >= int(cameras.size())) return false;
    cycleSettings.Assign(*cycles[setIndex]);
    cameraSettings.Assign(*cameras[setIndex]);
    return true;
}

int VornAppSettings::ReadObject(ZArchive& archive)
{
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    // Tested before anything is read, as the lists need the XML archive; on this error the object
    // is unchanged.
    if (xml == nullptr) return SetRootErrorFromMap(VORNAPPSETTINGS_READOBJECT_NO_ZARCHIVEXML, this);

    bool failed = false;
    // Remembers that some step failed without stopping, so one missing element does not cost the
    // values after it.
    const auto count = [&failed](int status) { failed = failed || status != 0; };
    // Each value is read aside and taken only when its read succeeded.
    int32_t probeAssistant = GetProbeAssistantSetting();
    if (int status = archive.ReadObject(kVornAppSettingsKeys[kProbeAssistantSetting].name, &probeAssistant); status == 0) {
        SetProbeAssistantSetting(probeAssistant);
    } else {
        count(status);
    }
    for (size_t index : {kToolbarPosTop, kAutoShowToolbarTopMost, kAutoScrollToolbar}) {
        bool flag = m_keys.Get<bool>(index, nullptr);
        const int status = archive.ReadObject(kVornAppSettingsKeys[index].name, &flag);
        if (status == 0) m_keys.Set<bool>(index, flag, nullptr);
        count(status);
    }
    count(archive.ReadObject("PathSettings", static_cast<ZAnyObject&>(m_fileLocations)));
    count(archive.ReadObject("ToolbarConfiguration", static_cast<ZAnyObject&>(m_toolbarConfiguration)));
    for (int series = 0; series < 2; ++series) {
        // A list that fails keeps its old entries, and those are what the count check below sees:
        // with four old ones the read goes on and ends with the general error, otherwise it stops
        // there.
        count(ReadList(*xml, kCycleKeys[series], m_cycleSettings[series]));
        count(ReadList(*xml, kCameraKeys[series], m_cameraSettings[series]));
    }

    // Every later user takes set 0 to 3 of each series without asking, so a
    // file with other counts cannot be used, whatever else was read.
    for (int series = 0; series < 2; ++series) {
        if (m_cycleSettings[series].size() != kSetsPerSeries || m_cameraSettings[series].size() != kSetsPerSeries) {
            // Leaves with the values, paths and toolbar settings read so far already taken, but
            // with the access levels as they were.
            return SetRootErrorFromMap(VORNAPPSETTINGS_READOBJECT_WRONGNUMBEROFCAMERA_SETTINGS, this);
        }
    }

    for (size_t index = 0; index < kVornAppSettingsKeys.size(); ++index) {
        int32_t level = m_keys.GetLevel(index);
        // For example "ToolbarPosTop_AL". A level that cannot be read keeps its present value and
        // counts as a failure.
        const int status = archive.ReadObject(std::string(kVornAppSettingsKeys[index].name) + "_AL", &level);
        if (status == 0) m_keys.SetLevel(index, level);
        count(status);
    }
    // Adds this class's code on top of the error the failed step left, whereas the early returns
    // above set a root error of their own.
    return failed ? AddCascadedError(VORNAPPSETTINGS_READOBJECT, this) : 0;
}

int VornAppSettings::WriteObject(ZArchive& archive)
{
    bool failed = false;
    const auto count = [&failed](int status) { failed = failed || status != 0; };
    count(archive.WriteObject(kVornAppSettingsKeys[kProbeAssistantSetting].name, GetProbeAssistantSetting()));
    for (size_t index : {kToolbarPosTop, kAutoShowToolbarTopMost, kAutoScrollToolbar}) {
        count(archive.WriteObject(kVornAppSettingsKeys[index].name, m_keys.Get<bool>(index, nullptr)));
    }
    // The embedded object resolves its paths as it is written, so this call can change
    // m_fileLocations.
    count(archive.WriteObject("PathSettings", static_cast<ZAnyObject&>(m_fileLocations)));
    count(archive.WriteObject("ToolbarConfiguration", static_cast<ZAnyObject&>(m_toolbarConfiguration)));

    // The archive's kind is tested only here; what was written stays.
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    if (xml == nullptr) return SetRootErrorFromMap(VORNAPPSETTINGS_WRITEOBJECT_NO_ZARCHIVEXML, this);

    for (int series = 0; series < 2; ++series) {
        // Written with whatever number of entries the list holds; ReadObject accepts only four, so
        // the lists have to be full before a write.
        count(xml->WriteContainer(kCycleKeys[series], m_cycleSettings[series]));
        count(xml->WriteContainer(kCameraKeys[series], m_cameraSettings[series]));
    }
    for (size_t index = 0; index < kVornAppSettingsKeys.size(); ++index) {
        // The levels come last, after the lists, in the order in which ReadObject asks for them.
        count(archive.WriteObject(std::string(kVornAppSettingsKeys[index].name) + "_AL", m_keys.GetLevel(index)));
    }
    return failed ? AddCascadedError(VORNAPPSETTINGS_WRITEOBJECT, this) : 0;
}
