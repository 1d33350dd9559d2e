#include "command/VornProbeMonitor.h"

#include <cfloat>
#include <cmath>

#include "app_data/VornAppSettings.h"
#include "core/DebugOutput.h"
#include "command/VornCommandProcessorState.h"
#include "command/VornGuiBoundaryInterfaceForProbeMonitor.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"
#include "core/ZFileHandler.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"
#include "settings/ZProbeSelection.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

// A probe file read for one tip, with that tip's first handheld model in it.
struct StoredTipModel {
    ZUnifiedProbeModelArchive file;
    const ZUnifiedAerotipModel* model = nullptr;  // points into file
};

namespace {

constexpr int kProbeMonitorNoTip = 12;
// Answers of the dialog and of the application.
constexpr int kProbeAnswerRecalibrate = 1;
constexpr int kProbeAnswerCalibrationDone = 2;
constexpr int kProbeScannerChanged = 1;
constexpr int kProbeHandheldChanged = 2;

}  // namespace

VornProbeMonitor::VornProbeMonitor(VornGuiBoundaryInterfaceForProbeMonitor* boundary) : m_boundary(boundary) {}

VornProbeMonitor::~VornProbeMonitor() = default;

int VornProbeMonitor::OnVornStateChange(int processorState)
{
    m_processorState = processorState;
    return 0;
}

int VornProbeMonitor::OnVornSettingsChange()
{
    m_settled = false;
    return 0;
}

int VornProbeMonitor::OnHardwareConfigurationChange()
{
    m_hardwareChanged = true;
    m_settled = false;
    VornWorkerHardwareConfiguration hardware;
    GetHardwareConfiguration(hardware);
    const ProbeRecord active = hardware.GetActiveProbe();
    m_aerotipConnected = hardware.GetNumberOfConnectedAerotipProbes() > 0;
    if (hardware.GetNumberOfConnectedAerotipProbes() > 0 && active.probeClass == PROBECLASS_AEROTIP) {
        m_currentTip = active.tipNumber;
        m_activeSerial = active.serialNumber;
        if (active.tipNumber >= 9 && active.tipNumber <= 11) {
            m_currentTip = kProbeMonitorNoTip;
            return SetRootErrorFromMap(VORNPROBEMONITOR_ONHARDWARECONFIGURATIONCHANGE_INVALID_PROBETIP, this,
                                       ErrorParameter("$PROBESERIALNUMBER", active.serialNumber) + "," +
                                           ErrorParameter("$TIPNUMBER", std::to_string(active.tipNumber)));
        }
    }
    return 0;
}

int VornProbeMonitor::HandleEvents()
{
    // The pass copies the settings and the hardware configuration, both
    // large: with nothing new it would only find what the last one found.
    if (IsSettled()) return 0;
    m_settled = false;
    if (m_state == RECALIBRATE) {
        DebugLine("PROBE_Demon state:RECALIBRATE\n");
        ReleaseDialogLock();
        // A probe that is not there is not calibrated: the calibration waits
        // for it to come back.
        if (MayStoreSettings() && m_aerotipConnected) {
            m_state = WAITING;
            m_calibrationRequest = NextRequestId();
            if (QueueCalibrateAerotip(*m_calibrationRequest) != 0) {
                m_calibrationRequest.reset();
                return AddCascadedError(VORNPROBEMONITOR_HANDLEEVENTS, this);
            }
            // Only the application tells the calibration's end.
            m_calibrationRunning = m_boundary != nullptr;
        }
    } else {
        StateStep();
    }

    VornWorkerHardwareConfiguration hardware;
    GetHardwareConfiguration(hardware);
    VornSettings settings;
    GetCurrentSettings(settings);
    TakeGuiAnswer();
    m_camerasAvailable = AreCamerasAvailable(settings, hardware);
    // While the question waits for the user the monitor holds the settings
    // lock itself: nothing can be stored, and every pass would find the same
    // until the answer comes.
    if (m_dialogLock) {
        m_settled = true;
        return 0;
    }
    // The selection is stored under the settings lock, which the processor
    // gives only while it is ACTIVE or INACTIVE. In any other state (an error
    // the user has not seen yet, another source's lock, a calibration) the
    // changes wait, still pending, for the state that allows the store.
    if (!MayStoreSettings()) return 0;
    bool changed = false;
    if (m_hardwareChanged) {
        m_hardwareChanged = UpdateProbeSelectionFromHardware(settings, hardware);
        changed = m_hardwareChanged;
    }
    changed = CheckProbeSelection(settings, hardware) || changed;
    if (m_reuse) {
        m_reuse = ApplyStoredTipModel(settings);
        changed = changed || m_reuse;
        m_state = IDLE;
    }
    const ZProbeSelection* selection = settings.GetProbeSelection();
    if (changed && (selection->GetProbeModelType() == ZProbeSelection::kAerotip ||
                    selection->GetProbeModel(ZProbeSelection::kAerotip) != nullptr)) {
        return StoreSettings(settings);
    }
    // Nothing to store: until the settings, the hardware or the user's
    // answer change, every further pass would end here too, also one that
    // loads a probe's model into its copy again for nothing (a scanner
    // alone, with no handheld model to store it with). A store is looked at
    // once more: the change it makes comes back as a settings change.
    m_settled = true;
    return 0;
}

int VornProbeMonitor::OnResult(uint32_t requestNumber, const std::string& result)
{
    if (!m_calibrationRequest || *m_calibrationRequest != requestNumber) return 0;
    m_calibrationRequest.reset();
    if (!result.empty()) m_calibrationRunning = false;
    if (!result.empty() && m_state == WAITING) {
        m_state = RECALIBRATE;
        m_settled = false;
    }
    return 0;
}

bool VornProbeMonitor::IsCalibrationOwed() const
{
    if (!m_aerotipConnected) return false;
    return m_state == RECALIBRATE || (m_state == NEWTIPDETECTED && m_camerasAvailable);
}

bool VornProbeMonitor::HasSettingsToStore() const
{
    // A START waits for the calibration the monitor is to queue: it would
    // measure without the tip's model, and end the calibration once it ran.
    if (IsCalibrationOwed() && MayStoreSettings()) return true;
    // The worker leaves the calibration before the application tells its end,
    // and the monitor stores the new model only then.
    if (m_calibrationRunning) return true;
    const bool lockedByAnotherSource = ProcessorUpdating() && !m_dialogLock;
    if (!MayStoreSettings() && !lockedByAnotherSource) return false;
    return !m_settled || (m_boundary != nullptr && m_boundary->GetAnswers().GetCount() != 0);
}

bool VornProbeMonitor::IsSettled() const
{
    if (!m_settled) return false;
    if (m_state != STARTUP && m_state != IDLE && m_state != WAITING) return false;
    return m_boundary == nullptr || m_boundary->GetAnswers().GetCount() == 0;
}

// The steps of the states that only look at the probe file or the dialog.
void VornProbeMonitor::StateStep()
{
    if (m_state == NEWTIPDETECTED) {
        DebugLine("PROBE_Demon state:NEWTIPDETECTED\n");
        if (!m_camerasAvailable) return;
        const bool found = FindStoredTipModel(m_activeSerial, m_currentTip) != nullptr;
        VornSettings settings;
        GetCurrentSettings(settings);
        if (found && settings.GetAerotip()->GetAlwaysReuse()) {
            DebugLine("PROBE_Demon state:NEWTIPDETECTED - Reuse\n");
            m_reuse = true;
            m_state = WAITING;
        } else {
            m_state = found ? SHOW_DIALOG : RECALIBRATE;
        }
    } else if (m_state == SHOW_DIALOG) {
        DebugLine("PROBE_Demon state:SHOW_DIALOG\n");
        if (m_processorState == ACTIVE || m_processorState == INACTIVE) {
            // The settings stay locked while the user decides, so that no
            // other source changes the probe under the dialog.
            m_dialogLock = true;
            BestEffort(AcquireCurrentSettings());
        }
        m_state = WAITING;
        if (m_boundary != nullptr) m_boundary->PostRequest(0, 0);
    }
}

void VornProbeMonitor::TakeGuiAnswer()
{
    int answer = 0;
    if (m_boundary == nullptr || !m_boundary->GetAnswers().PopFront(answer)) return;
    if (answer == kProbeAnswerRecalibrate) {
        m_state = RECALIBRATE;
        return;
    }
    m_reuse = true;
    if (answer == kProbeAnswerCalibrationDone) {
        m_calibrationRunning = false;
        m_state = IDLE;
    } else {
        ReleaseDialogLock();
    }
}

void VornProbeMonitor::ReleaseDialogLock()
{
    // Also after an error the processor entered meanwhile (a client that left
    // while the question was open): the lock stays the monitor's until it
    // gives it back, and the release ends no error.
    if (!m_dialogLock) return;
    m_dialogLock = false;
    BestEffort(ReleaseCurrentSettings(false, 0));
}

bool VornProbeMonitor::AreCamerasAvailable(VornSettings& settings,
                                           const VornWorkerHardwareConfigurationInterface& hardware) const
{
    return hardware.GetNumberOfConnectedCameras() > 0 && settings.GetCameraSetup()->GetNumberOfAvailableCameras() > 0;
}

bool VornProbeMonitor::UpdateProbeSelectionFromHardware(VornSettings& settings,
                                                        const VornWorkerHardwareConfigurationInterface& hardware)
{
    bool changed = false;
    ZProbeSelection& selection = *settings.GetProbeSelection();
    const auto* tipModel = dynamic_cast<const ZUnifiedAerotipModel*>(selection.GetProbeModel(ZProbeSelection::kAerotip));
    const int tip = hardware.GetActiveProbeTipNumber();
    if (tip != kProbeMonitorNoTip && (tipModel == nullptr || tipModel->GetTipNumber() != tip) &&
        !hardware.GetConnectedAerotipProbes().empty()) {
        const std::unique_ptr<StoredTipModel> stored =
            FindStoredTipModel(hardware.GetConnectedAerotipProbes().front().serialNumber, tip);
        if (stored != nullptr) {
            selection.SetProbeModel(ZProbeSelection::kAerotip, stored->model);
            selection.SetProbeModelsLocation(ZProbeSelection::kAerotip, 0);
            changed = true;
        }
    }
    changed = LoadConnectedProbeModels(selection, hardware) != 0 || changed;

    const ProbeRecord active = hardware.GetActiveProbe();
    // Only a probe that is there is a new one: while none is active (it was
    // unplugged) the serial of the last one is kept.
    const bool detects = (active.probeClass == PROBECLASS_AEROTIP && m_camerasAvailable && m_state == IDLE) ||
                         m_state == STARTUP;
    if (detects && !active.serialNumber.empty()) {
        if (!m_activeSerial.empty() && m_currentTip != kProbeMonitorNoTip) {
            const bool sameProbe = m_activeSerial == active.serialNumber;
            if (!sameProbe || m_lastTip == kProbeMonitorNoTip || m_lastTip != m_currentTip) m_state = NEWTIPDETECTED;
        }
        m_activeSerial = active.serialNumber;
    }
    return SetActiveProbe(selection, active.serialNumber, active.probeClass) || changed;
}

bool VornProbeMonitor::CheckProbeSelection(VornSettings& settings,
                                           const VornWorkerHardwareConfigurationInterface& hardware)
{
    if (m_state == STARTUP) return false;
    ZProbeSelection& selection = *settings.GetProbeSelection();
    const std::string userProbe = selection.GetSelectedUserDefinedProbe();
    if (selection.GetSelectedProbeType() == 1 && !userProbe.empty() &&
        userProbe != selection.GetSelectedActiveProbeSerialNumber()) {
        selection.SetSelectedActiveProbe(userProbe, ZProbeSelection::kUserDefined);
    }
    const int loaded = LoadConnectedProbeModels(selection, hardware);
    // -1.0 is the radius before the controller has reported one: a handheld
    // probe whose tip is not measured yet changes nothing worth storing.
    const bool radiusKnown = std::fabs(hardware.GetActiveProbeTipRadius() - -1.0) >= FLT_EPSILON;
    const bool result = (loaded & kProbeScannerChanged) != 0 || ((loaded & kProbeHandheldChanged) != 0 && radiusKnown);
    if (selection.GetSelectedActiveProbeSerialNumber().empty() && !hardware.GetActiveProbeSerialNumber().empty()) {
        SetActiveProbe(selection, hardware.GetActiveProbeSerialNumber(), hardware.GetActiveProbe().probeClass);
    }
    return result;
}

int VornProbeMonitor::LoadConnectedProbeModels(ZProbeSelection& selection,
                                               const VornWorkerHardwareConfigurationInterface& hardware)
{
    int changed = 0;
    const std::string folder = ProbeFolder();
    if (hardware.GetNumberOfConnectedVeliqProbes() > 0) {
        const ProbeRecord& scanner = hardware.GetConnectedVeliqProbes().front();
        if (scanner.serialNumber != selection.GetSelectedVeliqProbeSerialNumber()) {
            changed |= kProbeScannerChanged;
            selection.LoadVeliqProbeModel(scanner.serialNumber, folder);
        }
    }
    if (hardware.GetNumberOfConnectedAerotipProbes() > 0) {
        const ProbeRecord& handheld = hardware.GetConnectedAerotipProbes().front();
        if (handheld.serialNumber != selection.GetSelectedAerotipSerialNumber()) {
            changed |= kProbeHandheldChanged;
            selection.LoadAerotipProbeModel(handheld.serialNumber, folder, handheld.tipNumber);
        }
    }
    return changed;
}

bool VornProbeMonitor::SetActiveProbe(ZProbeSelection& selection, std::string serial, int probeClass)
{
    const std::string selected = selection.GetSelectedActiveProbeSerialNumber();
    if (!selected.empty() && selected == serial) return false;
    int type = probeClass == PROBECLASS_VELIQ ? ZProbeSelection::kVeliq : ZProbeSelection::kAerotip;
    if (selection.GetSelectedProbeType() == 1) {
        type = ZProbeSelection::kUserDefined;
        serial = selection.GetSelectedUserDefinedProbe();
    }
    // No probe active (it was unplugged, or the worker has not started with
    // it yet): the selection keeps the last one, which the worker makes the
    // active one again once it is back.
    if (serial.empty() || serial == selected) return false;
    DebugLine("VornProbeMonitor::OnHardwareConfigurationChange - Setting active Probe: " + serial + "\n");
    selection.SetSelectedActiveProbe(serial, type);
    return true;
}

bool VornProbeMonitor::ApplyStoredTipModel(VornSettings& settings)
{
    DebugLine("PROBE_Demon state:UPDATED MODEL\n");
    if (m_currentTip != kProbeMonitorNoTip) m_lastTip = m_currentTip;
    const std::unique_ptr<StoredTipModel> stored = FindStoredTipModel(m_activeSerial, m_currentTip);
    if (stored == nullptr) return false;
    ZProbeSelection& selection = *settings.GetProbeSelection();
    selection.SetProbeModel(ZProbeSelection::kAerotip, stored->model);
    selection.SetProbeModelsLocation(ZProbeSelection::kAerotip, 0);
    if (selection.GetSelectedActiveProbeSerialNumber().empty()) {
        selection.SetSelectedActiveProbe(m_activeSerial, ZProbeSelection::kAerotip);
    }
    return true;
}

std::unique_ptr<StoredTipModel> VornProbeMonitor::FindStoredTipModel(const std::string& serial, int tip)
{
    if (serial.empty()) return nullptr;
    // The serial comes from the controller: it must name a file inside the
    // probe folder, never a path out of it.
    if (!ZFileHandler::IsValidFileName(serial, true)) {
        SetRootErrorFromMap(VORNPROBEMONITOR_INVALID_PROBE_FILE_NAME, this, ErrorParameter("$name", serial));
        return nullptr;
    }
    auto stored = std::make_unique<StoredTipModel>();
    // A missing or unreadable file only means that no model is stored.
    if (stored->file.ReadFromFile(ZFileHandler::JoinPath(ProbeFolder(), serial + ".probe")) != 0) return nullptr;
    for (const auto& model : stored->file.GetProbeModels()) {
        const auto* tipModel = dynamic_cast<const ZUnifiedAerotipModel*>(model.get());
        if (tipModel != nullptr && tipModel->GetTipNumber() == tip) {
            stored->model = tipModel;
            return stored;
        }
    }
    return nullptr;
}

std::string VornProbeMonitor::ProbeFolder() const
{
    const VornAppSettings* app = GetAppSettings();
    return app != nullptr ? app->GetFileLocations().GetOstrelSearchPath() : std::string();
}

int VornProbeMonitor::StoreSettings(VornSettings& settings)
{
    if (AcquireCurrentSettings() != 0) {
        // The store is tried again on the next pass; the user hears of the
        // failure once, not on every pass until it succeeds.
        if (m_storeFailureReported) return 0;
        m_storeFailureReported = true;
        return AddCascadedError(VORNPROBEMONITOR_HANDLEEVENTS, this);
    }
    m_storeFailureReported = false;
    m_acquiredSettings->Copy(settings);
    if (ReleaseCurrentSettings(true, 0) != 0) return AddCascadedError(VORNPROBEMONITOR_HANDLEEVENTS, this);
    m_hardwareChanged = false;
    m_reuse = false;
    if (m_state == STARTUP) m_state = IDLE;
    return 0;
}

bool VornProbeMonitor::MayStoreSettings() const
{
    return m_processorState == ACTIVE || m_processorState == INACTIVE || m_processorState == kNoProcessorState;
}

bool VornProbeMonitor::ProcessorUpdating() const
{
    return m_processorState == ACTIVEUPDATING || m_processorState == INACTIVEUPDATING;
}
