/*
 * Keeps the worker's picture of the connected hardware and answers questions about it. The setters
 * compare what arrives with what is stored, replace it, and add a bit to the caller's change mask
 * for each difference, never clearing bits already there. Controllers and probes are sorted before
 * they are compared, so the order in which they are reported is no change. The active camera and
 * the active probe are held as serial numbers that refer to the connected lists; a setter that
 * removes the device also clears the selection. Tip radii come from probe files on disk, with -1.0
 * standing for unknown.
 */
#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app_data/VornAppSettings.h"
#include "core/Status.h"
#include "core/ZFileHandler.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"

namespace {

// Probe records are the same probe when everything but the class and the
// IP address agrees: a probe that moves to another address is not new.
bool SameProbes(const ProbeList& a, const ProbeList& b)
{
    // The form with both ends also compares the lengths. The records are compared pairwise, so
    // both lists must be in the same order, which the setters ensure by sorting first.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ProbeRecord& x, const ProbeRecord& y) {
        return x.serialNumber == y.serialNumber && x.tipNumber == y.tipNumber && x.portNumber == y.portNumber &&
               x.numberOfMarkers == y.numberOfMarkers && x.markerOffset == y.markerOffset;
    });
}

// Greatest key first; records with the same key keep their order.
template <class Record, class Key>
void SortDescending(std::vector<Record>& records, Key key)
{
    // Strings compare character by character, not as numbers: "9" comes before "10" here.
    std::stable_sort(records.begin(), records.end(),
                     [&](const Record& a, const Record& b) { return key(a) > key(b); });
}

bool HasProbe(const ProbeList& probes, const std::string& serial)
{
    return std::any_of(probes.begin(), probes.end(),
                       [&](const ProbeRecord& probe) { return probe.serialNumber == serial; });
}

}  // namespace

// Leading blanks skipped, then an optional sign and the digits up to the
// first other character; 0 when there are none. Saturates instead of
// overflowing on an absurdly long number.
int32_t LeadingDecimal(std::string_view text)
{
    // For example, " -12a" gives -12, "+7" gives 7 and "x3" gives 0.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The cap is one above the largest int32_t, so that the smallest one survives:
        // "-2147483648" reaches 2147483648 and is negated exactly, while the same digits without
        // the sign are clamped to 2147483647 at the end. Capping at each digit also keeps the
        // product within int64_t however long the text is.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

VornWorkerHardwareConfigurationInterface::VornWorkerHardwareConfigurationInterface() = default;
VornWorkerHardwareConfigurationInterface::VornWorkerHardwareConfigurationInterface(
    const VornWorkerHardwareConfigurationInterface& other) = default;
VornWorkerHardwareConfigurationInterface& VornWorkerHardwareConfigurationInterface::operator=(
    const VornWorkerHardwareConfigurationInterface& other) = default;
VornWorkerHardwareConfigurationInterface::~VornWorkerHardwareConfigurationInterface() = default;

// The number after the first dash, or from the start when there is no dash: "AB-0123" gives 123. A
// serial number without digits there, or no active probe, gives 0.
int32_t VornWorkerHardwareConfigurationInterface::GetActiveProbeSerialNumberValue() const
{
    const std::string& serial = m_activeProbeSerialNumber;
    const size_t dash = serial.find('-');
    // Both branches yield a temporary string, which lives until the return expression is done; a
    // string_view to it must not be kept beyond this statement.
    return LeadingDecimal(dash == std::string::npos ? serial : serial.substr(dash + 1));
}

// Returns a copy, so the caller's record stays valid when the lists are replaced. The Aerotip list
// is asked first, which decides if a serial number were in both.
ProbeRecord VornWorkerHardwareConfigurationInterface::GetActiveProbe() const
{
    const ProbeList* list = IsActiveProbeAerotip() ? &m_aerotipProbes : IsActiveProbeVeliq() ? &m_veliqProbes : nullptr;
    if (list != nullptr) {
        for (const ProbeRecord& probe : *list) {
            if (probe.serialNumber == m_activeProbeSerialNumber) return probe;
        }
    }
    // Without an active probe the caller gets a default record marked as Aerotip, so the class
    // alone does not tell whether a probe was found.
    ProbeRecord none;
    none.probeClass = PROBECLASS_AEROTIP;
    return none;
}

int32_t VornWorkerHardwareConfigurationInterface::GetNumberOfConnectedCameras() const
{
    return static_cast<int32_t>(m_connectedCameras.size());
}

int32_t VornWorkerHardwareConfigurationInterface::GetNumberOfConnectedControllers() const
{
    return static_cast<int32_t>(m_controllers.size());
}

int32_t VornWorkerHardwareConfigurationInterface::GetNumberOfConnectedAerotipProbes() const
{
    return static_cast<int32_t>(m_aerotipProbes.size());
}

int32_t VornWorkerHardwareConfigurationInterface::GetNumberOfConnectedVeliqProbes() const
{
    return static_cast<int32_t>(m_veliqProbes.size());
}

// The map is keyed by the camera's identity, the same string that SetActiveCameraSerialNumber
// stores.
bool VornWorkerHardwareConfigurationInterface::IsCameraConnected(const std::string& identity) const
{
    return m_connectedCameras.count(identity) != 0;
}

bool VornWorkerHardwareConfigurationInterface::IsControllerConnected(const std::string& identity) const
{
    return std::any_of(m_controllers.begin(), m_controllers.end(),
                       [&](const ControllerRecord& controller) { return controller.identity == identity; });
}

bool VornWorkerHardwareConfigurationInterface::IsAerotipProbeConnected(const std::string& serial) const
{
    return HasProbe(m_aerotipProbes, serial);
}

bool VornWorkerHardwareConfigurationInterface::IsVeliqProbeConnected(const std::string& serial) const
{
    return HasProbe(m_veliqProbes, serial);
}

// The check for empty keeps "no active probe" from matching a record that has an empty serial
// number.
bool VornWorkerHardwareConfigurationInterface::IsActiveProbeAerotip() const
{
    return !m_activeProbeSerialNumber.empty() && IsAerotipProbeConnected(m_activeProbeSerialNumber);
}

bool VornWorkerHardwareConfigurationInterface::IsActiveProbeVeliq() const
{
    return !m_activeProbeSerialNumber.empty() && IsVeliqProbeConnected(m_activeProbeSerialNumber);
}

bool VornWorkerHardwareConfigurationInterface::IsProbeConnected(const std::string& serial) const
{
    return IsAerotipProbeConnected(serial) || IsVeliqProbeConnected(serial);
}

// False when no camera is active or when the active one has no geometry stored; out is then left
// untouched. A null out only asks whether there is a geometry.
bool VornWorkerHardwareConfigurationInterface::GetActiveCameraGeometry(CameraGeometry* out) const
{
    if (m_activeCameraSerialNumber.empty()) return false;
    const auto found = m_cameraGeometry.find(m_activeCameraSerialNumber);
    if (found == m_cameraGeometry.end()) return false;
    if (out != nullptr) *out = found->second;
    return true;
}

// Each requirement bit is checked on its own and all that are set must be met; with neither set
// the answer is true. An Aerotip probe with tip 9 can be calibrated but not measured with, since
// measuring takes tips 1 to 8 and calibrating 1 to 10.
bool VornWorkerHardwareConfigurationInterface::CheckActiveProbeTip(int32_t requirements) const
{
    bool met = true;
    const bool aerotip = IsActiveProbeAerotip();
    const int32_t tip = m_activeProbeTipNumber;
    if ((requirements & kTipRequirementMeasurable) != 0) {
        // For a Veliq probe the tip number plays no part: being the active probe is enough. With
        // no active probe the requirement fails.
        if (aerotip ? (tip < 1 || tip > 8) : !IsActiveProbeVeliq()) met = false;
    }
    if ((requirements & kTipRequirementCalibratable) != 0) {
        if (!aerotip || tip < 1 || tip > 10) met = false;
    }
    return met;
}

void VornWorkerHardwareConfigurationInterface::SetTotalNumberOfLeds(int32_t count, HardwareChange& changes)
{
    if (count == m_totalNumberOfLeds) return;
    m_totalNumberOfLeds = count;
    changes |= kHardwareChangeLedCount;
}

// A difference of at most epsilon is no change. Above 2 neighbouring doubles lie further apart
// than that, so at usual rates any other value counts as a change.
void VornWorkerHardwareConfigurationInterface::SetMaxScanningRateInHz(double rate, HardwareChange& changes)
{
    // Written so that a NaN on either side compares false: no change.
    if (!(std::fabs(m_maxScanningRateInHz - rate) > std::numeric_limits<double>::epsilon())) return;
    m_maxScanningRateInHz = rate;
    changes |= kHardwareChangeScanningRate;
}

// The geometry is kept independently of the connected cameras: it may describe cameras that are
// not there, and replacing it leaves the active camera selected.
void VornWorkerHardwareConfigurationInterface::SetCameraGeometry(const CameraGeometryMap& geometry,
                                                                 HardwareChange& changes)
{
    if (geometry == m_cameraGeometry) return;
    changes |= kHardwareChangeCameraGeometry;
    m_cameraGeometry = geometry;
}

void VornWorkerHardwareConfigurationInterface::SetConnectedCameras(ConnectedCameraMap cameras, HardwareChange& changes)
{
    // Leaving early is sound for the active camera as well: it was connected according to the same
    // map.
    if (cameras == m_connectedCameras) return;
    changes |= kHardwareChangeCameras;
    m_connectedCameras = std::move(cameras);
    // Must follow the replacement, because IsCameraConnected looks into the stored map. One call
    // can therefore report both the cameras and the active camera as changed.
    if (!m_activeCameraSerialNumber.empty() && !IsCameraConnected(m_activeCameraSerialNumber)) {
        m_activeCameraSerialNumber.clear();
        changes |= kHardwareChangeActiveCamera;
    }
}

void VornWorkerHardwareConfigurationInterface::SetControllers(ControllerList controllers, HardwareChange& changes)
{
    // Sorted before the comparison, so that the same controllers reported in another order raise
    // no change.
    SortDescending(controllers, [](const ControllerRecord& record) -> const std::string& { return record.identity; });
    if (controllers != m_controllers) changes |= kHardwareChangeControllers;
    m_controllers = std::move(controllers);
}

bool VornWorkerHardwareConfigurationInterface::SetActiveCameraSerialNumber(const std::string& identity,
                                                                           HardwareChange& changes)
{
    // An unknown camera is refused and the previous selection stays, so the active camera is
    // always one of the connected ones or none.
    if (!IsCameraConnected(identity)) return false;
    if (identity != m_activeCameraSerialNumber) changes |= kHardwareChangeActiveCamera;
    m_activeCameraSerialNumber = identity;
    return true;
}

// Replaces the Aerotip probes, refreshes the tip data from the first record and drops the active
// probe if it has gone. May read a probe file, so a call can take as long as the disk does.
void VornWorkerHardwareConfigurationInterface::SetConnectedAerotipProbes(ProbeList probes, HardwareChange& changes,
                                                                         const VornAppSettings& appSettings)
{
    SortDescending(probes, [](const ProbeRecord& record) -> const std::string& { return record.serialNumber; });
    // The list is replaced even when no change is reported, since SameProbes overlooks the class
    // and the address: a probe that only moved gets its new address stored silently.
    if (!SameProbes(probes, m_aerotipProbes)) changes |= kHardwareChangeAerotipProbes;
    m_aerotipProbes = std::move(probes);
    if (!m_aerotipProbes.empty()) {
        const ProbeRecord& first = m_aerotipProbes.front();
        // Unknown until the file says otherwise, so that no radius of an earlier tip remains when
        // the tip is not identified or the lookup fails.
        m_activeProbeTipRadius = -1.0;
        m_activeProbeTipNumber = first.tipNumber;
        if (first.tipNumber != kNoIdentifiedTip) {
            m_activeProbeTipRadius = GetTipRadiusFromProbeFile(appSettings, first.serialNumber, first.tipNumber);
        }
    }
    // Asks both kinds, so that an active Veliq probe survives an update of the Aerotip list. It
    // has to come after the new list is stored.
    if (!m_activeProbeSerialNumber.empty() && !IsProbeConnected(m_activeProbeSerialNumber)) {
        m_activeProbeSerialNumber.clear();
        changes |= kHardwareChangeActiveProbe;
    }
}

// Works like the setter for Aerotip probes but leaves the tip number and radius alone and reads no
// file.
void VornWorkerHardwareConfigurationInterface::SetConnectedVeliqProbes(ProbeList probes, HardwareChange& changes)
{
    SortDescending(probes, [](const ProbeRecord& record) -> const std::string& { return record.serialNumber; });
    if (!SameProbes(probes, m_veliqProbes)) changes |= kHardwareChangeVeliqProbes;
    m_veliqProbes = std::move(probes);
    // An active Aerotip probe is still found in its own list and stays selected.
    if (!m_activeProbeSerialNumber.empty() && !IsProbeConnected(m_activeProbeSerialNumber)) {
        m_activeProbeSerialNumber.clear();
        changes |= kHardwareChangeActiveProbe;
    }
}

// Makes a connected probe the active one; false means that the selection was not changed. For an
// Aerotip probe this also brings tip number and radius up to date, even when that probe is already
// active.
bool VornWorkerHardwareConfigurationInterface::SetActiveProbe(const std::string& serial, HardwareChange& changes,
                                                              const VornAppSettings& appSettings)
{
    if (IsVeliqProbeConnected(serial) && serial != m_activeProbeSerialNumber) {
        m_activeProbeSerialNumber = serial;
        changes |= kHardwareChangeActiveProbe;
        return true;
    }
    const auto record = std::find_if(m_aerotipProbes.begin(), m_aerotipProbes.end(),
                                     [&](const ProbeRecord& probe) { return probe.serialNumber == serial; });
    if (record == m_aerotipProbes.end()) return false;
    // A stored radius belongs to one probe and one tip, so it is discarded when either changes.
    // When both are the same it is kept, and the file is not read again.
    if (serial != m_activeProbeSerialNumber || m_activeProbeTipNumber != record->tipNumber) {
        m_activeProbeTipNumber = record->tipNumber;
        m_activeProbeTipRadius = -1.0;
    }
    // A lookup that failed earlier left -1.0 behind, so selecting the same probe again tries the
    // file once more.
    if (m_activeProbeTipRadius < 0.0 && m_activeProbeTipNumber != kNoIdentifiedTip) {
        m_activeProbeTipRadius = GetTipRadiusFromProbeFile(appSettings, serial, m_activeProbeTipNumber);
    }
    // Only the tip data can have changed here: if the active probe went from tip 2 to tip 5, the
    // radius was renewed above, but the active probe is not reported as changed.
    if (serial == m_activeProbeSerialNumber) return true;
    m_activeProbeSerialNumber = serial;
    changes |= kHardwareChangeActiveProbe;
    return true;
}

void VornWorkerHardwareConfigurationInterface::SelectDefaultActiveProbe(const VornAppSettings& appSettings,
                                                                        HardwareChange& changes)
{
    // Aerotip probes go first and take over even from an active Veliq probe. The front record is
    // the one with the greatest serial number, because the setter sorts in descending order.
    if (!IsActiveProbeAerotip() && !m_aerotipProbes.empty()) {
        // The first record is connected, so this always succeeds.
        BestEffort(SetActiveProbe(m_aerotipProbes.front().serialNumber, changes, appSettings));
        return;
    }
    if (!IsActiveProbeVeliq() && !m_veliqProbes.empty()) {
        changes |= kHardwareChangeActiveProbe;
        m_activeProbeSerialNumber = m_veliqProbes.front().serialNumber;
    }
}

// Looks up the radius in the file named after the probe. Each failure, from an unusable name to a
// tip that is not listed, gives -1.0, which the callers store as unknown.
double VornWorkerHardwareConfigurationInterface::GetTipRadiusFromProbeFile(const VornAppSettings& appSettings,
                                                                           const std::string& serial,
                                                                           int32_t tipNumber)
{
    // The serial number comes from the controller: it names a file only when
    // it is a plain name.
    if (serial.empty() || !ZFileHandler::IsValidFileName(serial, true)) return -1.0;
    // A probe with serial number "A12" is looked up as "A12.probe" in the search path from the
    // application settings.
    const std::string path =
        ZFileHandler::JoinPath(appSettings.GetFileLocations().GetOstrelSearchPath(), serial + ".probe");
    ZUnifiedProbeModelArchive file;
    if (file.ReadFromFile(path) != 0) return -1.0;
    for (int i = 0; i < file.GetNumberOfProbeModels(); ++i) {
        // Models of another kind give a null pointer and are passed over. If a tip number occurs
        // twice, the first entry counts.
        const auto* tip = dynamic_cast<const ZUnifiedAerotipModel*>(file.GetProbeModel(i));
        if (tip != nullptr && tip->GetTipNumber() == tipNumber) return tip->GetTipRadius();
    }
    return -1.0;
}
