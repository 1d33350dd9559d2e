#pragma once
// The check of the selected camera against the reference bar with the
// companion program Dovan (state 6, CALIBRATECAMERA). The state asks the
// windows to start Dovan with the camera's TPC file and serial number, opens
// the shared-memory channel that Dovan creates, has the controller track the
// handheld probe (its pose and nine LEDs) and the cameras' status values,
// and sends Dovan one bar position at a time: twenty samples out of thirty
// cycles, each the probe's reference point, the nine LEDs and the camera's
// three temperatures. The probe's buttons confirm a position or delete the
// ones not yet confirmed. When the state is left, Dovan's results file is
// kept in the camera-calibration folder under the camera's serial number.
//
// As with every companion, the worker side only asks for the start (a
// launch request of the GUI document); a Dovan that does not open the
// channel within ten seconds, or stops acknowledging the life tick, ends
// the check with its error on the command side and the worker in IDLE; an
// open channel gets the abort first, which a Dovan that only paused finds
// when it runs again. Every press of the user (a bar end's samples, a
// delete, a confirm) reaches Dovan one at a time in the order pressed,
// however long Dovan stalls: what it has yet to take waits in one queue and
// goes, at each step, as soon as Dovan took the press before it, so that
// each of Dovan's points stays twenty samples of one bar end, the one the
// user held for it, and each confirm and delete meets the points the user
// pressed it after. The user's delete takes the positions back at once:
// their samples still owed go nowhere, and Dovan is owed a delete for each
// point it began.
//
// Worker thread only; created and owned by the worker. The steps Go takes
// in substates 1, 3, 4 and 100 are public so that a test can play Dovan on a
// channel of its own (SetCompanionChannelName) without a controller service.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "link/ZPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "worker/VornWorkerState.h"

class DovanCommunication;
template <class Sample>
class OwedPresses;
class ZOutputDeviceChannelGroup;
struct SetupXmlRequest;

enum : int {
    VORNWORKERSTATECALIBRATECAMERA_CREATEXML = 97903,
    VORNWORKERSTATECALIBRATECAMERA_ONZ740CONFIGURATIONCHANGED = 97907,
    VORNWORKERSTATECALIBRATECAMERA_ONPROBECONFIGURATIONCHANGED = 97908,
    VORNWORKERSTATECALIBRATECAMERA_GO = 97909,
    VORNWORKERSTATECALIBRATECAMERA_GO_BADSUBSTATE = 97919,
    VORNWORKERSTATECALIBRATECAMERA_GO_DOVANINIT = 97920,
    VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_RECEIVE = 97921,
    VORNWORKERSTATECALIBRATECAMERA_GO_DOVANCOMMUNICATION_BADMSGTYPE = 97922,
    VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_UNEXPECTED = 97923,
    VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE = 97924,
    VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE = 97925,
    VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_DOVAN_DELETEPOS = 97926,
    VORNWORKERSTATECALIBRATECAMERA_ONFEEDBACKMESSAGE_DOVAN_CONFIRM = 97927,
    VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDCYCLESIZE = 97928,
    VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_DOVAN_SEND = 97929,
    VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDGROUP = 97930,
    VORNWORKERSTATECALIBRATECAMERA_ONCYCLE_UNEXPECTEDDATATYPE = 97931,
    VORNWORKERSTATECALIBRATECAMERA_RESET = 97932,
    VORNWORKERSTATECALIBRATECAMERA_GO_FILENOTFOUND = 97935,
    VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_NOACTIVECAMERA = 97936,
    VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_DOVANRESULTSFILENOTFOUND = 97937,
    VORNWORKERCALIBRATECAMERA_SAVECALIBRATIONRESULTS_FAILEDTOCOPYRESULTS = 97938,
    VORNWORKERSTATECALIBRATECAMERA_CREATEXML_NOCAMERA = 97939,
};

class VornWorkerStateCalibrateCamera : public VornWorkerStateFrame<ZWorkerStateRunning>,
                                       public ZFeedbackMessageHandler,
                                       public ZCycleHandler {
public:
    explicit VornWorkerStateCalibrateCamera(VornWorker* worker);
    ~VornWorkerStateCalibrateCamera() override;

    uint32_t GetStateID() override { return kWorkerStateCalibrateCamera; }
    // One step; 0, or 97909 above the failing operation's error, 97935 (no
    // Dovan program), 97922 (a code Dovan does not send), 97919 (substate).
    [[nodiscard]] int Go() override;
    // Also keeps Dovan's results (97932 above the copy's error).
    [[nodiscard]] int Reset() override;
    [[nodiscard]] int CreateXml(std::string& xml) override;
    void SaveResultDocument(std::string document) override;
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    [[nodiscard]] int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* event) override;
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
    void OnCycle(uint32_t group, const std::vector<ZValue*>& values) override;

    // The set-up asked for: the selected Aerotip probe's pose and LEDs.
    void BuildSetupRequest(SetupXmlRequest& request);
    // The selected camera's place among the available cameras (its block of
    // status values); 97903 or 97939 when it has none.
    [[nodiscard]] int LocateCamera();
    // Substate 1 before the set-up: the Dovan program must exist (97935); a
    // new check starts with nothing collected.
    [[nodiscard]] int BeginCalibration();
    // Substate 3 until the channel is open: asks for Dovan's start, then tries
    // the channel once per call. 0 also when the attempt must be repeated;
    // 97909 when the camera's TPC file is not found.
    [[nodiscard]] int LaunchStep();
    bool IsCompanionOpen() const;
    // Substate 4 after the controller's step: the life tick and Dovan's
    // messages. 0, or 97922.
    [[nodiscard]] int CompanionStep();
    // Substate 100: an open channel gets the abort and is closed.
    void CloseCompanion();
    // Copies Dovan's results file into the camera-calibration folder under
    // the camera's serial number and removes it (and the automatic check's
    // result of the camera). 0 also when Dovan wrote none; 97936 without a
    // camera, 97938 when the copy fails (the source then stays).
    [[nodiscard]] int SaveCalibrationResults();
    int GetPendingPositions() const { return m_pendingPositions; }
    // The shared objects' base name of the channel to Dovan (the system's own
    // by default); taken when the channel next opens.
    void SetCompanionChannelName(std::string name) { m_channelName = std::move(name); }
    // The time base of the channel's waits for Dovan's acknowledgements (the
    // steady clock by default); taken when the channel next opens.
    void SetCompanionClock(Clock clock) { m_companionClock = std::move(clock); }
    // Where Dovan writes its results: "../data/Dovan_Results.xml" beside the
    // Dovan program unless set.
    std::string DovanResultsFile();
    void SetDovanResultsFile(std::string path) { m_dovanResultsFile = std::move(path); }
    // Where the channel writes its record of the samples sent, in diagnostic
    // mode: "../data/DovanDataBackup.m" beside the program unless set; taken
    // when the channel next opens.
    void SetDovanBackupFile(std::string path) { m_dovanBackupFile = std::move(path); }

private:
    [[nodiscard]] int StepFailure();
    [[nodiscard]] int SubscribeChannels();
    void UnregisterChannels();
    // Takes one message of Dovan; a complete closes the channel.
    [[nodiscard]] int TakeDovanMessage();
    void EndBecauseOfCompanion(int code);
    void AddToChannelGroup(uint32_t group, const std::vector<ZValue*>& values);
    void TakeCompleteCycles();
    void SendPosition();
    // Sends the presses owed, oldest first: 0 when none is left, else the
    // result of the send that stopped; a press Dovan does not take holds
    // the rest back until a later call sends it, and one not acknowledged
    // in time is logged.
    [[nodiscard]] int SendPressesOwed();
    void MakeChannelGroup();
    // count deletes or confirms of the user, owed after every earlier
    // press; errorCode is logged when they do not reach Dovan at once.
    void Press(int code, int count, int errorCode);
    // The user's delete: the pending positions go; their samples still
    // owed go nowhere, and each point Dovan began is owed a delete.
    void DeletePendingPositions();
    void ClearSamples();

    Clock::TimePoint m_lifeTickTimer{};
    Clock::TimePoint m_launchTimer{};
    bool m_lifeTickStarted = false;
    std::unique_ptr<DovanCommunication> m_dovanLink;
    std::unique_ptr<ZOutputDeviceChannelGroup> m_channelGroup;
    std::string m_channelName;
    Clock m_companionClock;
    std::string m_dovanResultsFile;
    std::string m_dovanBackupFile;
    int32_t m_launchStep = 0;
    std::string m_cameraSerialNumber;
    int32_t m_cameraIndex = -1;
    int32_t m_cycleCount = 0;
    int32_t m_pendingPositions = 0;
    std::deque<VectorArray> m_ledSets;
    std::deque<Vector> m_referencePoints;
    struct Sample {
        Vector referencePoint;
        VectorArray leds;
    };
    // The user's presses Dovan has yet to take, oldest first, twenty samples
    // to a position (the first one possibly cut short).
    std::unique_ptr<OwedPresses<Sample>> m_presses;
};
