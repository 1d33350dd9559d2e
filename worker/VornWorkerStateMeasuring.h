#pragma once
// The worker's measuring states. The common base registers for the
// controller's feedback channels 0 to 3 and output channel groups 0 to 3
// once the run is ready, hands every cycle to the worker's senders (command
// side and protocol thread), shows the GUI feedback channels in the GUI
// document, turns the probe buttons into presses and releases, and stops the
// measurement when the active camera or probe changes under it.
//
// Normal (3): the ordinary measurement; goes to blocked while the worker has
// a blocking indicator, and to scanning on "STARTSCANNING". Scanning (4): the
// same with scanning switched on; back on "STOPSCANNING". Blocked (5): a
// set-up that accepts no probe measurement; back to normal at least 4000 ms
// after it was entered, once nothing blocks any more.
//
// Worker thread only; the link calls the handlers inside the worker's cycle.

#include <cstdint>
#include <string>
#include <vector>

#include "link/ZPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "worker/VornWorkerState.h"

struct SetupXmlRequest;

enum : int {
    VORNWORKERSTATEMEASURING_GO = 97401,
    VORNWORKERSTATEMEASURING_GO_BADSUBSTATE = 97411,
    VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_UNEXPECTED = 97415,
    VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE = 97416,
    VORNWORKERSTATEMEASURING_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE = 97417,
    VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDGROUP = 97418,
    VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDCYCLESIZE = 97419,
    VORNWORKERSTATEMEASURING_ONCYCLE_UNEXPECTEDDATATYPE = 97420,
    VORNWORKERSTATEMEASURING_ONZ740CONFIGURATIONCHANGED = 97421,
    VORNWORKERSTATEMEASURING_ONPROBECONFIGURATIONCHANGED = 97422,
    VORNWORKERSTATEMEASURINGNORMAL_CREATEXML = 97505,
    VORNWORKERSTATEMEASURINGNORMAL_STARTSCANNING_SHUTTINGDOWN = 97506,
    VORNWORKERSTATEMEASURINGNORMAL_CREATEXML_NOPROBES = 97508,
    VORNWORKERSTATEMEASURINGNORMAL_GO = 97509,
    VORNWORKERSTATEMEASURINGSCANNING_CREATEXML = 97604,
    VORNWORKERSTATEMEASURINGSCANNING_STOPSCANNING_SHUTTINGDOWN = 97605,
    VORNWORKERSTATEMEASURINGSCANNING_GO = 97606,
    VORNWORKERSTATEMEASURINGBLOCKED_TRANSITIONTO_IDLE = 97703,
    VORNWORKERSTATEMEASURINGBLOCKED_CREATEXML = 97704,
    VORNWORKERSTATEMEASURINGBLOCKED_GO = 97705,
    VORNWORKERSTATEMEASURINGBLOCKED_CREATEXML_NO_PROBES = 97707,
};

// A probe button code of feedback channel 2 (0 to 27): the probe kind (0 the
// handheld probe, 1 the scanner), the button and whether it is a release.
struct ProbeButtonCode {
    int probeKind = 0;
    int button = 0;
    bool released = false;
};
// False for a code outside the table (nothing is looked up for it).
bool DecodeProbeButtonCode(int code, ProbeButtonCode& decoded);

class VornWorkerStateMeasuring : public VornWorkerStateFrame<ZWorkerStateRunning>,
                                 public ZFeedbackMessageHandler,
                                 public ZCycleHandler {
public:
    explicit VornWorkerStateMeasuring(VornWorker* worker);
    ~VornWorkerStateMeasuring() override;

    // The step shared by the three, by the substate it finds.
    [[nodiscard]] int CommonStep();
    // Prepares the data list's storage for the cycles of the measurement the
    // settings ask for (DataBlockSender::PrepareFor); nothing when it is
    // prepared for them already. The set-up step does it at the latest.
    void PrepareDataList();
    [[nodiscard]] int Reset() override;
    void SaveResultDocument(std::string document) override;
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
    void OnCycle(uint32_t outputChannelGroup, const std::vector<ZValue*>& values) override;
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    [[nodiscard]] int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* alarm) override;
    // A press on the probe that is not the active one switches the active probe.
    void OnInactiveProbeButtonPress(int code) override;

protected:
    enum class Variant { kNormal, kScanning, kBlocked };
    // The request of the variant, turned into the set-up text; the variant's
    // code on a failure.
    [[nodiscard]] int CreateMeasuringXml(Variant variant, std::string& xml);

private:
    void UnregisterHandlers();
    void StopForChange(int code);
    void HandleProbeButton(int code);

    bool m_imageModeIndicated = false;
};

class VornWorkerStateMeasuringNormal : public VornWorkerStateMeasuring {
public:
    explicit VornWorkerStateMeasuringNormal(VornWorker* worker);
    ~VornWorkerStateMeasuringNormal() override;

    uint32_t GetStateID() override { return kWorkerStateMeasuringNormal; }
    [[nodiscard]] int Go() override;
    // The set-up the worker made and compressed ahead
    // (VornWorker::TakeSetupMadeAhead), or one made and compressed now.
    [[nodiscard]] int CreateCompressedSetup(PyloCompressedText& setup) override;
    [[nodiscard]] int CreateXml(std::string& xml) override;
    // Makes the normal measurement's set-up.
    [[nodiscard]] int MakeSetupXml(std::string& xml);
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
};

class VornWorkerStateMeasuringScanning : public VornWorkerStateMeasuring {
public:
    explicit VornWorkerStateMeasuringScanning(VornWorker* worker);
    ~VornWorkerStateMeasuringScanning() override;

    uint32_t GetStateID() override { return kWorkerStateMeasuringScanning; }
    [[nodiscard]] int Go() override;
    [[nodiscard]] int CreateXml(std::string& xml) override;
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
};

class VornWorkerStateMeasuringBlocked : public VornWorkerStateMeasuring {
public:
    explicit VornWorkerStateMeasuringBlocked(VornWorker* worker);
    ~VornWorkerStateMeasuringBlocked() override;

    uint32_t GetStateID() override { return kWorkerStateMeasuringBlocked; }
    [[nodiscard]] int Go() override;
    [[nodiscard]] int CreateXml(std::string& xml) override;
    using ZWorkerStateRunning::TransitionTo;
    // Into itself only the 4000 ms start again; any other running target
    // ends the run first.
    [[nodiscard]] int TransitionTo(ZWorkerStateRunning* next) override;

private:
    Clock::TimePoint m_blockedSince{};
};
