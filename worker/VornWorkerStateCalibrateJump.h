#pragma once
// The worker while the user measures a camera jump with the handheld probe
// (state 9): the service tracks the probe selected in the settings, the
// camera-jump dialog opens once the run is armed, every pose of the probe
// goes to the worker's pose queue (and from there to the dialog's probe
// frames), and the service's message and GUI feedback show in the GUI
// document. The state computes no jump: the dialog does. A reset closes it.
//
// Worker thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "link/ZPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "worker/VornWorkerState.h"

enum : int {
    VORNWORKERSTATECALIBRATEJUMP_GO_BADSUBSTATE = 98110,
    VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_UNEXPECTED = 98113,
    VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE = 98114,
    VORNWORKERSTATECALIBRATEJUMP_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE = 98115,
    VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDCYCLESIZE = 98116,
    VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDGROUP = 98117,
    VORNWORKERSTATECALIBRATEJUMP_ONCYCLE_UNEXPECTEDDATATYPE = 98118,
    VORNWORKERSTATECALIBRATEJUMP_ONZ740CONFIGURATIONCHANGED = 98119,
    VORNWORKERSTATECALIBRATEJUMP_ONPROBECONFIGURATIONCHANGED = 98120,
    VORNWORKERSTATECALIBRATEJUMP_CREATEXML_NOAEROTIP = 98121,
    VORNWORKERSTATECALIBRATEJUMP_GO = 98123,
    VORNWORKERSTATECALIBRATEJUMP_CREATEXML = 98125,
};

// The dialog the main window shows for the camera jump.
inline constexpr int kCameraJumpDialog = 1;

class VornWorkerStateCalibrateJump : public VornWorkerStateFrame<ZWorkerStateRunning>,
                                     public ZFeedbackMessageHandler,
                                     public ZCycleHandler {
public:
    explicit VornWorkerStateCalibrateJump(VornWorker* worker);
    ~VornWorkerStateCalibrateJump() override;

    uint32_t GetStateID() override { return kWorkerStateCalibrateJump; }
    [[nodiscard]] int Go() override;
    [[nodiscard]] int Reset() override;
    [[nodiscard]] int CreateXml(std::string& xml) override;
    void SaveResultDocument(std::string document) override;
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
    void OnCycle(uint32_t outputChannelGroup, const std::vector<ZValue*>& values) override;
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    [[nodiscard]] int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* alarm) override;

private:
    [[nodiscard]] int Register();
    void Unregister();
    void StopForChange(int code);
};
