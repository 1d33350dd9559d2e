/*
 * Stores camera records and picks among them: which one is selected, and which available ones to
 * measure with, in priority order. A record keeps its values in a key table, with the jump file
 * routed through a reader of its own; the set-up holds a vector of records, a count and one access
 * level for the list. The count can be smaller than the vector, because GetSelectedCamera puts a
 * placeholder into an empty set-up without counting it. Searches by serial number, selection and
 * availability therefore stop at Configured(), while access by index reaches the whole vector.
 */
#include "settings/ZCameraSetup.h"

#include <algorithm>
#include <array>

#include "archive/ZArchiveXML.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"

// The number ends up in the stored form: a camera element carries classID="985".
VORN_DEFINE_CLASS(ZCameraSpecificSettings, ZAnyObject, 985)
VORN_DEFINE_CLASS(ZCameraSetup, ZAnyObject, 929)

namespace {

using settings_keys::Key;
using settings_keys::Tolerance;

// Stored order: every value, then every access level, in this order. The
// serial number has no access level; files from before the availability
// flag lack IsAvailable and its level.
const std::array<Key, 9> kCameraKeys = {{
    {"CameraSerialNumber", std::string(), 0, Tolerance::Required, true, false},
    {"CameraName", std::string(), 0},
    {"Selected", false, 16},
    {"Priority", int32_t{0}, 16},
    {"IsAvailable", true, 64, Tolerance::Ignored},
    {"DynamicReferenceActive", false, 16},
    {"CameraJumpFile", std::string("default"), 16, Tolerance::Required, true, true, true},
    {"DynReferenceFile", std::string("default"), 16},
    {"PerivoReferenceFile", std::string("C:\\VORN\\data\\omnidir.dat"), 16},
}};

}  // namespace

// The jump file is a plain name: a stored path is dropped for "default".
class ZCameraSpecificSettings::JumpFileReader final : public settings_keys::CustomValues {
public:
    // Holds a reference to the record's own table, so a reader is made on the stack for a single
    // Read or Write call and must not outlive the record.
    explicit JumpFileReader(settings_keys::Table& keys) : m_keys(keys) {}
    int ReadCustom(ZArchive& archive, size_t index) override
    {
        std::string name = m_keys.Get<std::string>(index, nullptr);
        const int status = archive.ReadObject(kCameraKeys[index].name, &name);
        // Leaving here, before Set, keeps the former jump file in the table when the archive
        // fails.
        if (status != 0) return status;
        // Only a backslash marks a path. "..\data\cam.jmp" becomes "default", while "./cam_points"
        // passes and is resolved later by MakeFilePathsAbsolute.
        if (name.find('\\') != std::string::npos) name = "default";
        m_keys.Set<std::string>(index, std::move(name), nullptr);
        return 0;
    }
    int WriteCustom(ZArchive& archive, size_t index) override
    {
        return archive.WriteObject(kCameraKeys[index].name, m_keys.Get<std::string>(index, nullptr));
    }

private:
    settings_keys::Table& m_keys;
};

VORN_DEFINE_SETTINGS_OBJECT(ZCameraSpecificSettings, kCameraKeys)

void ZCameraSpecificSettings::Copy(const ZCameraSpecificSettings& other)
{
    if (&other == this) return;
    m_keys.CopyFrom(other.m_keys);
}

bool ZCameraSpecificSettings::MakeFilePathsAbsolute()
{
    bool changed = false;
    for (size_t index : {kCameraJumpFile, kDynReferenceFile, kPerivoReferenceFile}) {
        const std::string path = m_keys.Get<std::string>(index, nullptr);
        std::string absolute = MakeAbsolutePath(path);
        // Writes back only what differs, so the result tells whether a path really moved. A plain
        // name such as "default" comes back unchanged.
        if (absolute != path) {
            changed = true;
            m_keys.Set<std::string>(index, std::move(absolute), nullptr);
        }
    }
    return changed;
}

int ZCameraSpecificSettings::ReadObject(ZArchive& archive)
{
    JumpFileReader jumpFile(m_keys);
    const int status = m_keys.Read(archive, this, ZCAMERASPECIFICSETTINGS_READOBJECT, &jumpFile);
    // Paths are resolved even after a failed read, since some keys may have been filled by then.
    // The changed flag is dropped, and the caller gets the status of the read alone.
    BestEffort(MakeFilePathsAbsolute());
    return status;
}

int ZCameraSpecificSettings::WriteObject(ZArchive& archive)
{
    JumpFileReader jumpFile(m_keys);
    return m_keys.Write(archive, this, ZCAMERASPECIFICSETTINGS_WRITEOBJECT, &jumpFile);
}

ZCameraSetup::ZCameraSetup() = default;

ZCameraSetup::ZCameraSetup(const ZCameraSetup& other) : ZAnyObject(other)
{
    Copy(other);
}

ZCameraSetup& ZCameraSetup::operator=(const ZCameraSetup& other)
{
    ZAnyObject::operator=(other);
    Copy(other);
    return *this;
}

ZCameraSetup::~ZCameraSetup() = default;

// Copies the vector and the count as they are, so an uncounted placeholder stays uncounted in the
// copy.
void ZCameraSetup::Copy(const ZCameraSetup& other)
{
    if (&other == this) return;
    m_count = other.m_count;
    m_cameras = other.m_cameras;
    m_level = other.m_level;
}

size_t ZCameraSetup::Configured() const
{
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // size. With a placeholder the count is 0 and the vector holds 1, giving 0.
    return std::min(static_cast<size_t>(std::max(m_count, 0)), m_cameras.size());
}

int ZCameraSetup::ReadObject(ZArchive& archive)
{
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    // Checked before the list is cleared, so an archive of the wrong kind leaves the set-up as it
    // was.
    if (xml == nullptr) return SetRootErrorFromMap(ZCAMERASETUP_READOBJECT_NO_ZARCHIVEXML, this);
    m_cameras.clear();
    // A failure is noted rather than returned at once: the count must still be matched to whatever
    // records arrived, and the list level is still read.
    bool failed = xml->ReadObjectContainer("CameraSpecificSettings", m_cameras) != 0;
    m_count = static_cast<int>(m_cameras.size());
    if (archive.ReadObject("CameraSpecificSettings_AL", &m_level) != 0) failed = true;
    return failed ? AddCascadedError(ZCAMERASETUP_READOBJECT, this) : 0;
}

// Writing can change the set-up: an empty one loses its placeholder, and a pointer to it from
// GetSelectedCamera is then dangling.
int ZCameraSetup::WriteObject(ZArchive& archive)
{
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    if (xml == nullptr) return SetRootErrorFromMap(ZCAMERASETUP_WRITEOBJECT_NO_ZARCHIVEXML, this);
    // The placeholder camera of an empty set-up is never stored.
    if (m_count == 0) m_cameras.clear();
    bool failed = xml->WriteContainer("CameraSpecificSettings", m_cameras) != 0;
    // The whole vector has been written, so the count is brought up to its size.
    m_count = static_cast<int>(m_cameras.size());
    if (archive.WriteObject("CameraSpecificSettings_AL", m_level) != 0) failed = true;
    return failed ? AddCascadedError(ZCAMERASETUP_WRITEOBJECT, this) : 0;
}

ZCameraSpecificSettings* ZCameraSetup::GetSelectedCamera(int* accessLevel)
{
    if (accessLevel != nullptr) *accessLevel = m_level;
    // Guarantees that front() below exists. The count stays 0, so the loop is skipped and the
    // placeholder is returned.
    if (m_cameras.empty()) m_cameras.emplace_back();
    const size_t configured = Configured();
    for (size_t i = 0; i < configured; ++i) {
        if (m_cameras[i].GetSelected()) return &m_cameras[i];
    }
    return &m_cameras.front();
}

ZCameraSpecificSettings* ZCameraSetup::GetCameraSpecificSettingsByIndex(int index, int* accessLevel)
{
    // Set before the bounds check, so the caller receives the list level even when the result is
    // null.
    if (accessLevel != nullptr) *accessLevel = m_level;
    if (index < 0 || static_cast<size_t>(index) >= m_cameras.size()) return nullptr;
    return &m_cameras[static_cast<size_t>(index)];
}

ZCameraSpecificSettings* ZCameraSetup::GetCameraSpecificSettingsBySerialNumber(std::string serialNumber,
                                                                               int* accessLevel)
{
    const int index = FindCameraIndex(serialNumber);
    // An unknown serial number falls back to index 0; on an empty list the bounds check there
    // turns that into null.
    return GetCameraSpecificSettingsByIndex(index < 0 ? 0 : index, accessLevel);
}

int ZCameraSetup::FindCameraIndex(const std::string& serialNumber) const
{
    const size_t configured = Configured();
    for (size_t i = 0; i < configured; ++i) {
        if (m_cameras[i].GetCameraSerialNumber() == serialNumber) return static_cast<int>(i);
    }
    return -1;
}

int ZCameraSetup::GetNumberOfAvailableCameras() const
{
    // Limited to the configured cameras because a placeholder has IsAvailable true by default and
    // would otherwise be counted.
    const auto first = m_cameras.begin();
    return static_cast<int>(std::count_if(first, first + static_cast<std::ptrdiff_t>(Configured()),
                                          [](const ZCameraSpecificSettings& c) { return c.GetIsAvailable(); }));
}

void ZCameraSetup::SetCameraSpecificSettings(const ZCameraSpecificSettings& camera, const int* accessLevel)
{
    if (accessLevel != nullptr) m_level = *accessLevel;
    if (m_count <= 0) {
        // With a count of 0 the vector may still hold the placeholder, which must go before the
        // first real camera takes index 0.
        m_cameras.clear();
        m_cameras.push_back(camera);
        m_count = 1;
        return;
    }
    const std::string serialNumber = camera.GetCameraSerialNumber();
    bool replaced = false;
    const size_t configured = Configured();
    // Runs on after a match, because a selected camera must also deselect the records behind it.
    // An unselected camera leaves the other selections alone.
    for (size_t i = 0; i < configured; ++i) {
        if (m_cameras[i].GetCameraSerialNumber() == serialNumber) {
            m_cameras[i].Copy(camera);
            replaced = true;
        } else if (camera.GetSelected()) {
            m_cameras[i].SetSelected(false);
        }
    }
    if (!replaced) {
        // Inserted right behind the last configured record, so that raising the count by one takes
        // in exactly this camera.
        m_cameras.insert(m_cameras.begin() + static_cast<std::ptrdiff_t>(configured), camera);
        m_count = static_cast<int>(configured) + 1;
    }
}

int ZCameraSetup::GetSetupForAvailableCameras(ZCameraSetup& result) const
{
    if (GetNumberOfAvailableCameras() == 0) {
        return SetRootErrorFromMap(ZCAMERASETUP_CHECK_NO_AVAILABLE_CAMERA, this);
    }
    std::vector<ZCameraSpecificSettings> available;
    int32_t next = 0;
    // Priorities are tried from 0 to m_count - 1. With three cameras at 0 (unavailable), 1 and 2,
    // the walk skips 0, then renumbers 1 to 0 and 2 to 1.
    for (int32_t priority = 0; priority < m_count; ++priority) {
        bool taken = false;
        for (const ZCameraSpecificSettings& camera : m_cameras) {
            if (camera.GetPriority() != priority) continue;
            // Tested before availability, so once a camera is taken, a second one at that priority
            // is an error even if it is unavailable. If the first one found is unavailable, the
            // break ends this priority without an error.
            if (taken) return SetRootErrorFromMap(ZCAMERASETUP_CHECK_CAMERAPRIORITIES, this);
            if (!camera.GetIsAvailable()) break;
            available.push_back(camera);
            // Renumbers the copy; the priorities in this set-up stay as they are.
            available.back().SetPriority(next++);
            taken = true;
        }
    }
    // Available cameras whose priorities all lie outside the walk leave
    // nothing to measure with: no better than no camera at all.
    if (available.empty()) return SetRootErrorFromMap(ZCAMERASETUP_CHECK_NO_AVAILABLE_CAMERA, this);
    // The result is first touched here, after the last check that can fail.
    result.m_cameras = std::move(available);
    result.m_level = m_level;
    result.m_count = static_cast<int>(result.m_cameras.size());
    return 0;
}

void ZCameraSetup::RemoveCamera(const std::string& serialNumber)
{
    const auto found = std::find_if(m_cameras.begin(), m_cameras.end(), [&](const ZCameraSpecificSettings& c) {
        return c.GetCameraSerialNumber() == serialNumber;
    });
    if (found == m_cameras.end()) return;
    // Worked out before the erase, which invalidates the iterator and shrinks the vector that
    // Configured() looks at. The search covers the whole vector, so the record found may be an
    // uncounted one, and then the count must not drop.
    const bool configured = found - m_cameras.begin() < static_cast<std::ptrdiff_t>(Configured());
    m_cameras.erase(found);
    if (configured) --m_count;
    m_count = std::min(m_count, static_cast<int>(m_cameras.size()));
}

void ZCameraSetup::RemoveAllCameras()
{
    // The list's access level is kept.
    m_cameras.clear();
    m_count = 0;
}
