/*
 * Keeps one snapshot of the connected hardware, answers questions about it by serial number,
 * applies it to a camera set-up and moves it through an XML archive. SetConnected and ReadObject
 * fill m_connected; the queries, UpdateCameraSetup and WriteObject only read it.
 * SelectFirstAvailableCamera uses no snapshot at all: it goes by the availability flags in the
 * set-up, so UpdateCameraSetup has to refresh those first if hardware has come or gone.
 */
#include "settings/VornHardwareConfiguration.h"

#include <algorithm>
#include <utility>

#include "archive/ZArchiveXML.h"
#include "core/ZErrorReport.h"
#include "settings/ZCameraSetup.h"

VORN_DEFINE_CLASS(VornHardwareConfiguration, ZAnyObject, 1591)

namespace {

// Linear search for an exact, case-sensitive match; an empty list gives false.
bool Contains(const std::vector<std::string>& list, const std::string& serialNumber)
{
    return std::find(list.begin(), list.end(), serialNumber) != list.end();
}

}  // namespace

VornHardwareConfiguration::VornHardwareConfiguration() = default;
VornHardwareConfiguration::~VornHardwareConfiguration() = default;

void VornHardwareConfiguration::SetConnected(Connected connected)
{
    // The whole snapshot is replaced, so a field the caller left unset falls back to its default
    // instead of keeping the earlier value.
    m_connected = std::move(connected);
}

bool VornHardwareConfiguration::IsCameraConnected(const std::string& serialNumber) const
{
    return Contains(m_connected.cameras, serialNumber);
}

bool VornHardwareConfiguration::IsAerotipProbeConnected(const std::string& serialNumber) const
{
    return Contains(m_connected.aerotipProbes, serialNumber);
}

bool VornHardwareConfiguration::IsVeliqProbeConnected(const std::string& serialNumber) const
{
    return Contains(m_connected.veliqProbes, serialNumber);
}

bool VornHardwareConfiguration::IsActiveProbeAnAerotipProbe() const
{
    // An empty serial number means that no probe is active. The test comes first so that an empty
    // entry in the list can't count as a match.
    return !m_connected.activeProbeSerialNumber.empty() && IsAerotipProbeConnected(m_connected.activeProbeSerialNumber);
}

bool VornHardwareConfiguration::IsActiveProbeAVeliqProbe() const
{
    return !m_connected.activeProbeSerialNumber.empty() && IsVeliqProbeConnected(m_connected.activeProbeSerialNumber);
}

void VornHardwareConfiguration::UpdateCameraSetup(ZCameraSetup& setup, bool* changed) const
{
    bool dummy = false;
    // The reference lets the steps below report a change without testing for null. The flag is
    // cleared here, so a caller that gathers changes over several calls must save the earlier
    // result first.
    bool& isChanged = changed != nullptr ? *changed : dummy;
    isChanged = false;

    // A new camera comes after the largest priority, and never below 0: a
    // camera of negative priority drops out of the camera walk, and a set-up
    // whose cameras all hold priorities below -1 must not pass that on.
    int32_t nextPriority = 0;
    // Priorities 0 and 1 give 2 for the next camera; a set-up with only -5 gives max(0, -4) = 0.
    for (int i = 0; i < setup.GetNumberOfCameras(); ++i) {
        nextPriority = std::max(nextPriority, setup.GetCameraSpecificSettingsByIndex(i)->GetPriority() + 1);
    }
    for (const std::string& serialNumber : m_connected.cameras) {
        // A camera already in the set-up keeps its name, jump file and priority. As the lookup
        // runs against the growing set-up, a serial number listed twice is added once.
        if (setup.FindCameraIndex(serialNumber) >= 0) continue;
        ZCameraSpecificSettings camera;
        camera.SetCameraSerialNumber(serialNumber);
        camera.SetCameraName(serialNumber);
        camera.SetCameraJumpFile(serialNumber + "_points");
        camera.SetPriority(nextPriority++);
        // The count is taken before this camera is added, so only the first camera of an empty
        // set-up starts out selected.
        camera.SetSelected(setup.GetNumberOfCameras() == 0);
        setup.SetCameraSpecificSettings(camera);
        isChanged = true;
    }

    // Runs after the additions, so that new cameras are marked available in the same call.
    for (int i = 0; i < setup.GetNumberOfCameras(); ++i) {
        ZCameraSpecificSettings* camera = setup.GetCameraSpecificSettingsByIndex(i);
        if (IsCameraConnected(camera->GetCameraSerialNumber())) {
            if (!camera->GetIsAvailable()) isChanged = true;
            camera->SetIsAvailable(true);
            continue;
        }
        if (camera->GetIsAvailable()) {
            isChanged = true;
            camera->SetIsAvailable(false);
        }
        // Reached only for a camera that is not connected. Without an active camera the selection
        // stays on the unavailable one, and SelectFirstAvailableCamera can move it afterwards.
        if (camera->GetSelected() && !m_connected.activeCameraSerialNumber.empty()) {
            ZCameraSpecificSettings active = *setup.GetCameraSpecificSettingsBySerialNumber(m_connected.activeCameraSerialNumber);
            active.SetSelected(true);
            setup.SetCameraSpecificSettings(active);
            isChanged = true;
        }
    }

    // Without a Veliq probe there is no reason to prefer a camera, and the priorities stay as they
    // are.
    if (m_connected.veliqProbes.empty()) return;
    int first = -1;
    int veliqCamera = -1;
    for (int i = 0; i < setup.GetNumberOfCameras(); ++i) {
        const ZCameraSpecificSettings* camera = setup.GetCameraSpecificSettingsByIndex(i);
        if (camera->GetPriority() == 0) first = i;
        if (camera->GetCameraSerialNumber() == m_connected.veliqCameraSerialNumber) veliqCamera = i;
    }
    // Nothing to exchange when no camera holds priority 0, when the probe's camera is not in the
    // set-up, or when it already comes first.
    if (first < 0 || veliqCamera < 0 || first == veliqCamera) return;
    ZCameraSpecificSettings* firstCamera = setup.GetCameraSpecificSettingsByIndex(first);
    ZCameraSpecificSettings* probeCamera = setup.GetCameraSpecificSettingsByIndex(veliqCamera);
    // The two priorities are exchanged, not shifted, so no number is lost or used twice. With A:0,
    // B:2, C:1 and the probe on B, the result is A:2, B:0, C:1. The probe camera's old value has
    // to be read before it is set to 0.
    firstCamera->SetPriority(probeCamera->GetPriority());
    probeCamera->SetPriority(0);
    isChanged = true;
}

void VornHardwareConfiguration::SelectFirstAvailableCamera(ZCameraSetup& setup, bool* changed)
{
    // *changed is left alone on this path, so a result from an earlier UpdateCameraSetup survives.
    if (setup.GetSelectedCamera()->GetIsAvailable()) return;
    for (int i = 0; i < setup.GetNumberOfCameras(); ++i) {
        const ZCameraSpecificSettings* camera = setup.GetCameraSpecificSettingsByIndex(i);
        // The search goes by index, not by priority, and ends at the first match. If no camera is
        // available, the selection stays where it is.
        if (!camera->GetIsAvailable()) continue;
        ZCameraSpecificSettings selected = *camera;
        selected.SetSelected(true);
        setup.SetCameraSpecificSettings(selected);
        if (changed != nullptr) *changed = true;
        return;
    }
}

int VornHardwareConfiguration::WriteObject(ZArchive& archive)
{
    // The lists have an XML form only; clients read this document as XML.
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    if (xml == nullptr) return SetRootErrorFromMap(VORNHARDWARECONFIGURATION_WRITEOBJECT, this);
    // Every write is tried even after one has failed, because |= does not short-circuit; the
    // failures end up in a single code.
    bool failed = false;
    failed |= archive.WriteObject("MaxScanningRateInHz", m_connected.maxScanningRateInHz) != 0;
    failed |= archive.WriteObject("TotalNumberOfLeds", m_connected.totalNumberOfLeds) != 0;
    failed |= archive.WriteObject("ActiveCameraSerialNumber", m_connected.activeCameraSerialNumber) != 0;
    failed |= archive.WriteObject("ActiveProbeSerialNumber", m_connected.activeProbeSerialNumber) != 0;
    failed |= archive.WriteObject("ActiveProbeTipRadius", m_connected.activeProbeTipRadius) != 0;
    failed |= archive.WriteObject("ActiveProbeTipNumber", m_connected.activeProbeTipNumber) != 0;
    failed |= archive.WriteObject("VeliqCameraSerialNumber", m_connected.veliqCameraSerialNumber) != 0;
    failed |= xml->WriteContainer("ConnectedCameraSerialNumbers", m_connected.cameras) != 0;
    failed |= xml->WriteContainer("ConnectedAerotipList", m_connected.aerotipProbes) != 0;
    failed |= xml->WriteContainer("ConnectedVeliqProbeList", m_connected.veliqProbes) != 0;
    return failed ? AddCascadedErrorQuietly(VORNHARDWARECONFIGURATION_WRITEOBJECT) : 0;
}

int VornHardwareConfiguration::ReadObject(ZArchive& archive)
{
    // The keys are asked for in another order than WriteObject writes them, so reading relies on
    // elements being found by name.
    auto* xml = dynamic_cast<ZArchiveXML*>(&archive);
    if (xml == nullptr) return SetRootErrorFromMap(VORNHARDWARECONFIGURATION_READOBJECT, this);
    bool failed = false;
    failed |= archive.ReadObject("ActiveCameraSerialNumber", &m_connected.activeCameraSerialNumber) != 0;
    failed |= archive.ReadObject("ActiveProbeSerialNumber", &m_connected.activeProbeSerialNumber) != 0;
    // Older servers did not send the Veliq probe's camera.
    if (archive.ReadObject("VeliqCameraSerialNumber", &m_connected.veliqCameraSerialNumber) != 0) {
        LogDismissedError(VORNHARDWARECONFIGURATION_READOBJECT, this);
    }
    failed |= xml->ReadContainer("ConnectedCameraSerialNumbers", m_connected.cameras) != 0;
    failed |= xml->ReadContainer("ConnectedAerotipList", m_connected.aerotipProbes) != 0;
    failed |= xml->ReadContainer("ConnectedVeliqProbeList", m_connected.veliqProbes) != 0;
    failed |= archive.ReadObject("MaxScanningRateInHz", &m_connected.maxScanningRateInHz) != 0;
    failed |= archive.ReadObject("TotalNumberOfLeds", &m_connected.totalNumberOfLeds) != 0;
    // Leaves before the two tip keys are read, so a failed read keeps the tip radius and number
    // from before.
    if (failed) return AddCascadedErrorQuietly(VORNHARDWARECONFIGURATION_READOBJECT);
    // These keys are optional. If one is missing, the value goes back to the default of Connected,
    // -1.0 or 12, so that the tip of an earlier document does not linger.
    if (archive.ReadObject("ActiveProbeTipRadius", &m_connected.activeProbeTipRadius) != 0) m_connected.activeProbeTipRadius = -1.0;
    if (archive.ReadObject("ActiveProbeTipNumber", &m_connected.activeProbeTipNumber) != 0) m_connected.activeProbeTipNumber = 12;
    return 0;
}
