#pragma once
// The initialisation of the selected camera's dynamic reference (state 10,
// CALIBRATELEDS). The controller measures every LED that the camera's
// dynamic-reference file describes as a single marker; after a five-second
// wait the state collects the LEDs' positions until each has been seen in
// twenty seconds' worth of cycles, checks that every LED was seen often enough
// and none moved, and has the initial reference written into the file. The
// windows show a progress dialog fed with the GUI document's progress value
// (0 down to -99 while waiting, then 0 to 100). At the end the state closes
// the dialog and asks the worker for IDLE.
//
// Worker thread only; created and owned by the worker. The steps Go takes in
// substates 2 to 4 are public so that a test can drive the collection without
// a controller service.

#include <cstdint>
#include <string>
#include <vector>

#include "link/ZPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "worker/InitialDynamicReference.h"
#include "worker/VornWorkerState.h"

struct SetupXmlRequest;

enum : int {
    VORNWORKERSTATECALIBRATELEDS_CREATEXML = 98203,
    VORNWORKERSTATECALIBRATELEDS_ONZ740CONFIGURATIONCHANGED = 98207,
    VORNWORKERSTATECALIBRATELEDS_GO = 98209,
    VORNWORKERSTATECALIBRATELEDS_GO_BADSUBSTATE = 98219,
    VORNWORKERSTATECALIBRATELEDS_GO_INSUFFICIENTVISIBILITY = 98220,
    VORNWORKERSTATECALIBRATELEDS_GO_CYCLETIMEOUT = 98221,
    VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_UNEXPECTED = 98222,
    VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE = 98223,
    VORNWORKERSTATECALIBRATELEDS_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE = 98224,
    VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDGROUP = 98225,
    VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDCYCLESIZE = 98226,
    VORNWORKERSTATECALIBRATELEDS_ONCYCLE_UNEXPECTEDDATATYPE = 98227,
};

// The windows' dialogs the calibrations open and close.
enum : int {
    kDialogDynRefProgress = 2,
    kDialogDynRefShapeWarning = 3,
};

class VornWorkerStateCalibrateLeds : public VornWorkerStateFrame<ZWorkerStateRunning>,
                                     public ZFeedbackMessageHandler,
                                     public ZCycleHandler {
public:
    explicit VornWorkerStateCalibrateLeds(VornWorker* worker);
    ~VornWorkerStateCalibrateLeds() override;

    uint32_t GetStateID() override { return kWorkerStateCalibrateLeds; }
    // One step; 0, or 98209 above the failing operation's error, or the
    // visibility (98220), time-out (98221) and substate (98219) errors.
    [[nodiscard]] int Go() override;
    [[nodiscard]] int Reset() override;
    [[nodiscard]] int CreateXml(std::string& xml) override;
    void SaveResultDocument(std::string document) override;
    // An active-camera change while collecting sends the worker to ERROR.
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
    void OnCycle(uint32_t group, const std::vector<ZValue*>& values) override;

    // The set-up asked for: every LED of the dynamic reference as an
    // image-mode LED, one measurement per cycle period, no probe.
    void BuildSetupRequest(SetupXmlRequest& request);
    // Substate 2: reads the camera's dynamic-reference file and opens the
    // progress dialog. 0, or the reading's error (98209 on top).
    [[nodiscard]] int PrepareDynamicReference();
    // Substate 3 once the measurement runs: a new calibration starts with
    // nothing collected, waiting first.
    void BeginWait();
    // The end of the wait (the handlers registered): collecting starts.
    void StartCollection();
    // Substate 4 while collecting, after the controller's step: finalises
    // once every LED was seen often enough, else checks visibility and time.
    [[nodiscard]] int CheckCollection();

private:
    [[nodiscard]] int StepFailure();
    [[nodiscard]] int Wait();
    [[nodiscard]] int RegisterChannels();
    void UnregisterChannels();
    [[nodiscard]] int Finalise();
    [[nodiscard]] int EndOfShutdownCycle();
    uint32_t FewestSightings() const;

    Clock::TimePoint m_messageTimer{};
    Clock::TimePoint m_phaseTimer{};
    uint32_t m_requiredCycles = 0;
    uint32_t m_cycleCount = 0;
    LedSightings m_sightings;
    std::vector<Vector> m_firstPositionForMarker;
    bool m_collecting = false;
    bool m_perivoReference = false;
    std::string m_dynRefFileName;
};
