#include "command/VornAutoStarter.h"

#include "core/DebugOutput.h"
#include "command/VornCommandProcessorState.h"
#include "core/Status.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSelection.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

namespace {
// The probe selection's model type when no type is selected.
constexpr int kAutoStarterNoProbeModelType = 3;
}  // namespace

int VornAutoStarter::HandleEvents()
{
    if (!m_probeModelReady && m_settingsSeen) {
        m_settingsSeen = false;
        VornSettings settings;
        GetCurrentSettings(settings);
        const ZProbeSelection* selection = settings.GetProbeSelection();
        const int type = selection->GetProbeModelType();
        if (type != kAutoStarterNoProbeModelType && type >= 0 && type <= 2 && selection->GetProbeModel(type) != nullptr) {
            m_probeModelReady = true;
        }
    }
    // The START waits, armed, until the worker is known to be idle: after
    // an error (a controller lost in a calibration's last moments) the
    // worker may be on its way to NOTCONNECTED, which no START leaves, and
    // it follows once the controller is back and the worker idle.
    if (m_state == ARMED && m_hardwareReady && m_probeModelReady && m_lastProcessorState == INACTIVE &&
        IsWorkerKnownIdle()) {
        // A refused START is not followed up: the user starts by hand then.
        BestEffort(QueueStart(0));
        m_state = DONE;
    }
    return 0;
}

int VornAutoStarter::OnVornStateChange(int processorState)
{
    if (m_state == WAITING_FOR_STATE) {
        m_state = ARMED;
    } else if (m_state == DONE && m_settingsSeen && m_autoStart && m_lastProcessorState == INACTIVEINTERRUPTED &&
               processorState == INACTIVE) {
        DebugLine("VornAutoStarter: Auto-arming after InactiveInterrupted state\n");
        m_state = ARMED;
    }
    m_lastProcessorState = processorState;
    return 0;
}

int VornAutoStarter::OnVornSettingsChange()
{
    VornSettings settings;
    GetCurrentSettings(settings);
    m_autoStart = settings.GetAutoStart();
    if (m_state == WAITING_FOR_STATE && !m_autoStart) m_state = DONE;
    m_settingsSeen = true;
    return 0;
}

int VornAutoStarter::OnHardwareConfigurationChange()
{
    if (m_state == DONE) return 0;
    VornWorkerHardwareConfiguration hardware;
    GetHardwareConfiguration(hardware);
    VornSettings settings;
    GetCurrentSettings(settings);
    m_hardwareReady =
        hardware.GetNumberOfConnectedCameras() > 0 && settings.GetCameraSetup()->GetNumberOfAvailableCameras() > 0;
    return 0;
}
