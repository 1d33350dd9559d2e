// The client document's hardware configuration, filled from the worker's
// description of the connected hardware (declared in settings/, see there).

#include <algorithm>

#include "settings/VornHardwareConfiguration.h"
#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

void VornHardwareConfiguration::SetFromWorkerConfiguration(const VornWorkerHardwareConfigurationInterface& worker)
{
    m_activeCameraSerialNumber = worker.GetActiveCameraSerialNumber();
    m_activeProbeSerialNumber = worker.GetActiveProbeSerialNumber();
    m_activeProbeTipNumber = worker.GetActiveProbeTipNumber();
    m_activeProbeTipRadius = worker.GetActiveProbeTipRadius();
    m_totalNumberOfLeds = static_cast<uint32_t>(worker.GetTotalNumberOfLeds());
    m_maxScanningRateInHz = worker.GetMaxScanningRateInHz();
    m_cameras.clear();
    for (const auto& camera : worker.GetConnectedCameras()) m_cameras.push_back(camera.first);
    for (const ProbeRecord& probe : worker.GetConnectedAerotipProbes()) m_aerotipProbes.push_back(probe.serialNumber);
    for (const ProbeRecord& probe : worker.GetConnectedVeliqProbes()) m_veliqProbes.push_back(probe.serialNumber);
    m_veliqCameraSerialNumber.clear();
    const ControllerList& controllers = worker.GetControllers();
    for (const ProbeRecord& probe : worker.GetConnectedVeliqProbes()) {
        const auto found = std::find_if(controllers.begin(), controllers.end(), [&](const ControllerRecord& controller) {
            return controller.ipAddress == probe.ipAddress;
        });
        if (found != controllers.end()) {
            m_veliqCameraSerialNumber = found->cameraIdentity;
            break;
        }
    }
}
