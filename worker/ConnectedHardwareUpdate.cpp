/*
 * Copies a hardware reading into the worker's configuration, whole or by part, and decides when
 * the missing-tip warning changes. Each Store function passes one change mask through the setters
 * and returns what they added to it. Probe lists are stored before the default probe is looked
 * for, because that step asks which probes are connected. ProbeTipWarning reads the configuration
 * filled this way and remembers its last answer between calls.
 */
#include "worker/ConnectedHardwareUpdate.h"

#include "core/Status.h"
#include "settings/VornSettings.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"

namespace {

// The user's choice wins while it names a connected probe; otherwise, with
// automatic selection on, the configuration picks one itself.
void SelectDefaultProbeWhenWanted(VornWorkerHardwareConfiguration& hardware, const VornAppSettings& appSettings,
                                  VornSettings& settings)
{
    if (!settings.GetAerotip()->GetToAutoSetActiveProbe()) return;
    const std::string chosen = settings.GetProbeSelection()->GetSelectedActiveProbeSerialNumber();
    if (!chosen.empty() && hardware.IsProbeConnected(chosen)) return;
    // Collects the bits of the default choice and is dropped on return, so they never reach the
    // caller's mask.
    HardwareChange notCounted = 0;
    hardware.SelectDefaultActiveProbe(appSettings, notCounted);
}

}  // namespace

HardwareChange StoreDescription(const ConnectedHardware& reading, VornWorkerHardwareConfiguration& hardware,
                                const VornAppSettings& appSettings, VornSettings& settings)
{
    HardwareChange changes = 0;
    hardware.SetControllers(reading.controllers, changes);
    hardware.SetConnectedCameras(reading.connectedCameras, changes);
    hardware.SetConnectedAerotipProbes(reading.aerotipProbes, changes, appSettings);
    hardware.SetConnectedVeliqProbes(reading.veliqProbes, changes);
    if (!reading.firstCameraIdentity.empty()) {
        // The first camera was just stored as connected.
        BestEffort(hardware.SetActiveCameraSerialNumber(reading.firstCameraIdentity, changes));
    }
    hardware.SetCameraGeometry(reading.cameraGeometry, changes);
    SelectDefaultProbeWhenWanted(hardware, appSettings, settings);
    return changes;
}

// Does not read firstCameraIdentity, so a new first camera in the reading cannot replace the
// active one.
HardwareChange StoreControllerConfiguration(const ConnectedHardware& reading,
                                            VornWorkerHardwareConfiguration& hardware)
{
    HardwareChange changes = 0;
    hardware.SetControllers(reading.controllers, changes);
    hardware.SetConnectedCameras(reading.connectedCameras, changes);
    hardware.SetCameraGeometry(reading.cameraGeometry, changes);
    return changes;
}

HardwareChange StoreProbeConfiguration(const ConnectedHardware& reading, VornWorkerHardwareConfiguration& hardware,
                                       const VornAppSettings& appSettings, VornSettings& settings)
{
    HardwareChange changes = 0;
    hardware.SetConnectedAerotipProbes(reading.aerotipProbes, changes, appSettings);
    hardware.SetConnectedVeliqProbes(reading.veliqProbes, changes);
    SelectDefaultProbeWhenWanted(hardware, appSettings, settings);
    return changes;
}

ProbeTipWarning::Transition ProbeTipWarning::Update(const VornWorkerHardwareConfigurationInterface& hardware)
{
    const bool aerotip = hardware.IsActiveProbeAerotip();
    // With neither kind active, m_raised keeps its value, so a raised warning outlasts an
    // unplugged probe.
    if (!aerotip && !hardware.IsActiveProbeVeliq()) return kUnchanged;
    // The tip counts for Aerotip probes only: a Veliq probe with tip 12 gives false and clears the
    // warning.
    const bool noTip = aerotip && hardware.GetActiveProbe().tipNumber == kNoIdentifiedTip;
    // Reports flips only: tips 12, 12, 3, 3 give raised, unchanged, cleared, unchanged.
    if (noTip == m_raised) return kUnchanged;
    m_raised = noTip;
    return noTip ? kRaised : kCleared;
}
