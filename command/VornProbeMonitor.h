#pragma once
// Keeps the probe selection of the settings in step with the probes the controller
// reports as connected, and reacts when the active handheld probe shows a tip
// other than the one last handled: it reuses the tip's stored calibration
// from the probe's file at once (AlwaysReuse), asks the user through the GUI
// whether to reuse it or recalibrate, or, with no stored model for the tip,
// queues a handheld-probe calibration. It never takes control: it edits the
// current settings under the settings lock and queues the calibration.
//
// Probe files are "<OstrelSearchPath>/<serial>.probe". A serial comes from the
// controller: one that is no plain file name (a separator, "..", a wildcard
// or a control character) is refused with 160207 and counts as a probe
// without stored models.
//
// A pass copies the settings and the hardware configuration; once a pass
// found nothing to store, the next ones are left out until the settings or
// the hardware change or the user answers.
//
// The command processor owns it (source index 1) and calls it only in the
// command-processor thread. The boundary interface is borrowed from the
// application, which outlives the thread; null means no GUI (no dialog, no
// answers).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "command/VornMonitorSource.h"

class VornGuiBoundaryInterfaceForProbeMonitor;
class VornWorkerHardwareConfigurationInterface;
class ZProbeSelection;
struct ProbeRecord;
struct StoredTipModel;

constexpr int VORNPROBEMONITOR_HANDLEEVENTS = 160200;
constexpr int VORNPROBEMONITOR_HANDLEEVENTS_REUSE_FAILED = 160202;
constexpr int VORNPROBEMONITOR_ONVORNSETTINGSCHANGE = 160204;
constexpr int VORNPROBEMONITOR_ONVORNSTATECHANGE = 160205;
constexpr int VORNPROBEMONITOR_ONHARDWARECONFIGURATIONCHANGE_INVALID_PROBETIP = 160206;
constexpr int VORNPROBEMONITOR_INVALID_PROBE_FILE_NAME = 160207;

class VornProbeMonitor : public VornMonitorSource {
public:
    enum VornProbeMonitorState : int {
        STARTUP = -1,
        IDLE = 0,
        SHOW_DIALOG = 1,
        RECALIBRATE = 2,
        WAITING = 3,
        NEWTIPDETECTED = 4,
    };

    explicit VornProbeMonitor(VornGuiBoundaryInterfaceForProbeMonitor* boundary);
    ~VornProbeMonitor() override;

    // 0, or 160200 on top of a refused calibration or settings lock.
    [[nodiscard]] int HandleEvents() override;
    [[nodiscard]] int OnVornStateChange(int processorState) override;
    // The settings are looked at again on the next pass.
    [[nodiscard]] int OnVornSettingsChange() override;
    // 0, or 160206 (root) for a handheld probe reporting tip 9, 10 or 11.
    [[nodiscard]] int OnHardwareConfigurationChange() override;
    // A change the monitor has not settled yet (settings, hardware, the
    // user's answer) whose store the processor's state allows or another
    // source's settings lock only delays. Nothing is left while an error, a
    // calibration or the monitor's own dialog holds the processor (the user
    // acts first), nor once a pass found nothing it could store (no probe
    // file, no model for the tip, no probe connected). Also a calibration
    // the monitor is to decide on or queue for a connected handheld probe,
    // while the processor's state allows it: a START waits behind it. And,
    // in any state, a calibration the monitor queued until the application
    // tells its end: the tip's new model is still to be stored.
    bool HasSettingsToStore() const override;
    // A failed answer to the calibration the monitor queued (the worker did
    // not run it): the calibration is queued again once the processor allows.
    [[nodiscard]] int OnResult(uint32_t requestNumber, const std::string& result) override;

    int GetState() const { return m_state; }

private:
    void StateStep();
    void TakeGuiAnswer();
    // Gives back the settings lock taken for the question, in whatever state
    // the processor is.
    void ReleaseDialogLock();
    [[nodiscard]] bool AreCamerasAvailable(VornSettings& settings, const VornWorkerHardwareConfigurationInterface& hardware) const;
    [[nodiscard]] bool UpdateProbeSelectionFromHardware(VornSettings& settings, const VornWorkerHardwareConfigurationInterface& hardware);
    [[nodiscard]] bool CheckProbeSelection(VornSettings& settings, const VornWorkerHardwareConfigurationInterface& hardware);
    [[nodiscard]] bool ApplyStoredTipModel(VornSettings& settings);
    // Steps 2 and 3 of both checks: the first connected scanner and handheld
    // probe against the selection; bit 1 the scanner changed, bit 2 the
    // handheld probe.
    [[nodiscard]] int LoadConnectedProbeModels(ZProbeSelection& selection, const VornWorkerHardwareConfigurationInterface& hardware);
    // Makes the serial (or the selected user-defined probe) the active probe;
    // true when that changed the selection.
    bool SetActiveProbe(ZProbeSelection& selection, std::string serial, int probeClass);
    std::unique_ptr<StoredTipModel> FindStoredTipModel(const std::string& serial, int tip);
    std::string ProbeFolder() const;
    [[nodiscard]] int StoreSettings(VornSettings& settings);
    bool ProcessorUpdating() const;
    // Nothing the monitor looks at has changed since a pass found nothing to
    // store: the next pass would find the same, and is left out.
    bool IsSettled() const;
    // The processor's state lets a source take the settings lock.
    bool MayStoreSettings() const;
    // The monitor has a calibration to queue (or is about to decide on one)
    // for a handheld probe that is connected.
    bool IsCalibrationOwed() const;

    bool m_hardwareChanged = false;
    // The last pass found the settings in step with the hardware, and no
    // settings change came since.
    bool m_settled = false;
    bool m_camerasAvailable = false;
    bool m_reuse = false;
    int m_state = STARTUP;
    bool m_dialogLock = false;  // the monitor took the settings lock for the dialog
    bool m_storeFailureReported = false;  // until the next store succeeds
    int m_currentTip = 12;
    int m_lastTip = 12;
    int m_processorState = kNoProcessorState;
    bool m_aerotipConnected = false;  // the last hardware told has a handheld probe
    // The request number of the calibration queued, while its answer is awaited.
    std::optional<uint32_t> m_calibrationRequest;
    // The calibration the monitor queued has not ended yet as the application
    // tells it (its answer 2), nor been refused.
    bool m_calibrationRunning = false;
    VornGuiBoundaryInterfaceForProbeMonitor* m_boundary;  // the application's; outlives this
    std::string m_activeSerial;
};
