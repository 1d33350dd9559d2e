/*
 * Collects the worker's description in a fresh local value and hands it over in a single
 * SetConnected call, so nothing from the previous configuration is merged in here. Lists keep the
 * worker's order.
 */
#include "worker_boundary/VornHardwareConfigurationFromWorker.h"

#include <algorithm>
#include <utility>

#include "settings/VornHardwareConfiguration.h"
#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

void SetFromWorkerConfiguration(VornHardwareConfiguration& configuration,
                                const VornWorkerHardwareConfigurationInterface& worker)
{
    VornHardwareConfiguration::Connected connected;
    connected.activeCameraSerialNumber = worker.GetActiveCameraSerialNumber();
    connected.activeProbeSerialNumber = worker.GetActiveProbeSerialNumber();
    connected.activeProbeTipNumber = worker.GetActiveProbeTipNumber();
    connected.activeProbeTipRadius = worker.GetActiveProbeTipRadius();
    connected.totalNumberOfLeds = static_cast<uint32_t>(worker.GetTotalNumberOfLeds());
    connected.maxScanningRateInHz = worker.GetMaxScanningRateInHz();
    // Takes the key of each camera entry, its first part, and drops the rest.
    for (const auto& camera : worker.GetConnectedCameras()) connected.cameras.push_back(camera.first);
    for (const ProbeRecord& probe : worker.GetConnectedAerotipProbes()) connected.aerotipProbes.push_back(probe.serialNumber);
    for (const ProbeRecord& probe : worker.GetConnectedVeliqProbes()) connected.veliqProbes.push_back(probe.serialNumber);
    const ControllerList& controllers = worker.GetControllers();
    // Probe and controller are matched by equal ipAddress. If the first probe has no matching
    // controller and the second has one, the second decides and the search ends. Without a match
    // the camera serial number keeps its initial value.
    for (const ProbeRecord& probe : worker.GetConnectedVeliqProbes()) {
        const auto found = std::find_if(controllers.begin(), controllers.end(), [&](const ControllerRecord& controller) {
            return controller.ipAddress == probe.ipAddress;
        });
        if (found != controllers.end()) {
            connected.veliqCameraSerialNumber = found->cameraIdentity;
            break;
        }
    }
    configuration.SetConnected(std::move(connected));
}
