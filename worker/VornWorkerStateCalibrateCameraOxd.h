#pragma once
// The check of the selected camera against the automatic reference bar
// (state 7, CALIBRATECAMERA_OXD). The controller tracks the bar's six LEDs as
// each camera sees them, the bar's pose and the cameras' status values; the
// state hands every pair of the selected camera's LEDs (in the order of the
// bar model's exposure indices) and the bar's pose of the same time stamp to
// the command side as channel data of group 4, and the camera's three
// temperatures as group 5. The automatic reference-bar procedure of the
// windows (dialog 5, opened when the measurement is ready and closed when
// the state is left) takes them from there. No companion program, no files.
//
// Worker thread only; created and owned by the worker. The start of a check
// (substate 1) and the camera's location are public so that a test can feed
// cycles without a controller service.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ZValue.h"
#include "link/ZPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "worker/VornWorkerState.h"

struct SetupXmlRequest;

enum : int {
    VORNWORKERSTATECALIBRATECAMERAOXD_CREATEXML = 98601,
    VORNWORKERSTATECALIBRATECAMERAOXD_GO = 98602,
    VORNWORKERSTATECALIBRATECAMERAOXD_GO_BADSUBSTATE = 98603,
    VORNWORKERSTATECALIBRATECAMERAOXD_ONZ740CONFIGURATIONCHANGED = 98604,
    VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDGROUP = 98605,
    VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDDATATYPE = 98606,
    VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE = 98607,
    VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE = 98608,
    VORNWORKERSTATECALIBRATECAMERAOXD_ONFEEDBACKMESSAGE_UNEXPECTED = 98609,
    VORNWORKERSTATECALIBRATECAMERAOXD_ONCYCLE_UNEXPECTEDCYCLESIZE = 98610,
    VORNWORKERSTATECALIBRATECAMERAOXD_SELECTEDNOTAVAILBLE = 98611,
};

// The windows' automatic reference-bar procedure.
inline constexpr int kDialogAutomaticReferenceBar = 5;

class VornWorkerStateCalibrateCameraOxd : public VornWorkerStateFrame<ZWorkerStateRunning>,
                                          public ZFeedbackMessageHandler,
                                          public ZCycleHandler {
public:
    explicit VornWorkerStateCalibrateCameraOxd(VornWorker* worker);
    ~VornWorkerStateCalibrateCameraOxd() override;

    uint32_t GetStateID() override { return kWorkerStateCalibrateCameraOxd; }
    // One step; 0, or 98602 above the failing operation's error, or 98603.
    [[nodiscard]] int Go() override;
    [[nodiscard]] int Reset() override;
    [[nodiscard]] int CreateXml(std::string& xml) override;
    void SaveResultDocument(std::string document) override;
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange) override {}
    [[nodiscard]] int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent*) override { return 0; }
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
    void OnCycle(uint32_t group, const std::vector<ZValue*>& values) override;

    // The set-up asked for: the bar's six LEDs on its port.
    void BuildSetupRequest(SetupXmlRequest& request);
    // Substate 1 before the set-up: the camera and the bar model's exposure
    // order. 98602 above the probe file's error when the bar's file has no
    // serial number or no bar model of six LEDs.
    [[nodiscard]] int BeginCalibration();
    // The selected camera's place among the available cameras; 98601 or
    // 98611 when it has none.
    [[nodiscard]] int LocateCamera();

private:
    [[nodiscard]] int StepFailure();
    [[nodiscard]] int SubscribeChannels();
    void UnregisterChannels();
    void TakeLeds(const std::vector<ZValue*>& values);
    void TakePose(const std::vector<ZValue*>& values);
    void SendTemperatures(const std::vector<ZValue*>& values);
    int AvailableCameraCount();

    std::string m_cameraSerialNumber;
    int32_t m_cameraIndex = -1;
    std::vector<int> m_exposureIndices;
    // The newest LED set still waiting for the bar's pose of its time stamp.
    std::vector<ZValue3D> m_pendingLeds;
    int32_t m_ledTimestamp = 0;
};
