#pragma once
// The calibration of the active handheld probe's tip and axes with the
// companion program Ostrel (state 8, CALIBRATEAEROTIP). The state asks the
// windows to start Ostrel with the probe's tip number and probe file, opens
// the shared-memory channel that Ostrel creates, has the controller measure
// the probe's nine LEDs and feeds Ostrel: a burst of ten frames for each
// position the user takes (out of fifteen cycles), and a live frame at most
// every 200 ms. The probe's buttons confirm a step or delete the last
// position. Ostrel writes the probe file itself and says when it is done;
// the state then asks the worker for IDLE.
//
// The worker never starts a program itself: the start is a launch request of
// the GUI document, which the window side serves with posix_spawn. A
// companion that does not open the channel within ten seconds, or stops
// acknowledging the life tick, ends the calibration: its error goes to the
// command side (command id 0), the companion is told to abort (it finds the
// abort when it runs again, should it only have paused) and the worker
// returns to IDLE. A frame it does not acknowledge holds the frames back
// until it answers a life tick again; the positions the user takes
// meanwhile are formed from the cycles as ever (fifteen to a position,
// whatever pause falls among them) and wait for Ostrel, up to
// kMaxHeldPositions, beyond which a position is dropped with a log line;
// live frames are not shown then. Every press of the user (a
// position's frames, a delete, a confirm) reaches Ostrel one at a time in
// the order pressed, however long Ostrel stalls: what it has yet to take
// waits in one queue, a delete or a confirm going as soon as Ostrel took
// the press before it, frames once it answers a life tick. The user's
// delete takes the last position back at once: the frames of it still
// owed go nowhere, and a position none of whose frames went needs no
// delete.
//
// Worker thread only; created and owned by the worker. The steps Go takes in
// substates 2 to 4 and 100 are public so that a test can play Ostrel on a
// channel of its own (SetCompanionChannelName) without a controller service.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/Clock.h"
#include "link/ZPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "math/VectorArray.h"
#include "worker/VornWorkerState.h"

class ZOstrelCommunication;
template <class Sample>
class OwedPresses;
struct SetupXmlRequest;

enum : int {
    VORNWORKERSTATECALIBRATEAEROTIP_CREATEXML_NOAEROTIP = 98001,
    VORNWORKERSTATECALIBRATEAEROTIP_GO_BADSUBSTATE = 98004,
    VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELINIT = 98005,
    VORNWORKERSTATECALIBRATEAEROTIP_GO_OSTRELCOMMUNICATION_RECEIVE = 98006,
    VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_UNEXPECTED = 98010,
    VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_BADGUIFEEDBACKVALUE = 98011,
    VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_BADMESSAGEFEEDBACKVALUE = 98012,
    VORNWORKERSTATECALIBRATEAEROTIP_ONZ740CONFIGURATIONCHANGED = 98014,
    VORNWORKERSTATECALIBRATEAEROTIP_ONPROBECONFIGURATIONCHANGED = 98015,
    VORNWORKERSTATECALIBRATEAEROTIP_GO = 98016,
    VORNWORKERSTATECALIBRATEAEROTIP_CREATEXML = 98019,
    VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_OSTREL_SEND = 98021,
    VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_UNEXPECTEDGROUP = 98022,
    VORNWORKERSTATECALIBRATEAEROTIP_ONCYCLE_UNEXPECTEDDATATYPE = 98023,
    VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_OSTREL_CONFIRM = 98024,
    VORNWORKERSTATECALIBRATEAEROTIP_ONFEEDBACKMESSAGE_OSTREL_DELETEPOS = 98025,
    VORNWORKERSTATECALIBRATEAEROTIP_GO_FILENOTFOUND = 98035,
    VORNWORKERSTATECALIBRATEAEROTIP_GO_NOACTIVEPROBE = 98036,
};

// The dialog the windows close once the probe calibration is over.
inline constexpr int kDialogAerotipCalibration = 4;

class VornWorkerStateCalibrateAerotip : public VornWorkerStateFrame<ZWorkerStateRunning>,
                                        public ZFeedbackMessageHandler,
                                        public ZCycleHandler {
public:
    explicit VornWorkerStateCalibrateAerotip(VornWorker* worker);
    ~VornWorkerStateCalibrateAerotip() override;

    // The positions that wait for an Ostrel whose frames are held: those of
    // five minutes at 40 Hz.
    static constexpr size_t kMaxHeldPositions = 800;

    uint32_t GetStateID() override { return kWorkerStateCalibrateAerotip; }
    // One step; 0, or 98016 above the controller step's error, 98035 (no
    // Ostrel program), 98036 (no active probe), 98004 (substate).
    [[nodiscard]] int Go() override;
    [[nodiscard]] int Reset() override;
    [[nodiscard]] int CreateXml(std::string& xml) override;
    void SaveResultDocument(std::string document) override;
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    // A probe LED with low current (130805) is an error of the worker.
    [[nodiscard]] int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* event) override;
    void OnFeedbackMessage(uint32_t channel, const std::string& message) override;
    void OnCycle(uint32_t group, const std::vector<ZValue*>& values) override;

    // The set-up asked for: the active Aerotip probe's nine LEDs at 40 Hz.
    // 0, or 98001 when no Aerotip probe is connected.
    [[nodiscard]] int BuildSetupRequest(SetupXmlRequest& request);
    // Substate 2 once the set-up is ready: Ostrel is to be started.
    void BeginLaunch();
    // Substate 3 until the channel is open: asks for Ostrel's start, then
    // tries the channel once per call. 0 also when the attempt must be
    // repeated; 98036 without an active probe.
    [[nodiscard]] int LaunchStep();
    // Substate 4 after the controller's step: the life tick and Ostrel's
    // end of the calibration.
    void CompanionStep();
    // Substate 100: an open channel gets the abort and is closed.
    void CloseCompanion();
    bool IsCompanionActive() const { return m_linkActive; }
    // The shared objects' base name of the channel to Ostrel (the system's
    // own by default); taken when the channel next opens.
    void SetCompanionChannelName(std::string name) { m_channelName = std::move(name); }
    // The time base of the channel's waits for Ostrel's acknowledgements (the
    // steady clock by default); taken when the channel next opens.
    void SetCompanionClock(Clock clock) { m_companionClock = std::move(clock); }

private:
    [[nodiscard]] int StepFailure();
    [[nodiscard]] int CheckOstrelProgram();
    [[nodiscard]] int ArmAndSubscribe();
    void UnregisterChannels();
    void RequestLaunch();
    void TryOpenCompanion();
    // Ends the calibration because of Ostrel: the error, raised as root,
    // goes to the command side, an open channel gets the abort and closes,
    // and IDLE is queued.
    void EndBecauseOfCompanion(int code);
    // After an acknowledged life tick: the presses held since a failed send
    // go to Ostrel again, in order, then new positions.
    void ResumeFrames();
    void EndCalibration();
    // Takes one message of Ostrel; true when it said complete (then ended).
    bool TakeComplete();
    void OnCalibrationFrame(const std::vector<ZValue*>& values);
    void SendBurst();
    // Sends the presses owed, in order, frames only while the link is
    // active: 0 when none is left, else the result of the send that
    // stopped. A frame that does not go, or frames behind a press Ostrel
    // has yet to take, hold the frames until a life tick; a delete or a
    // confirm not acknowledged in time is logged.
    [[nodiscard]] int SendPressesOwed();
    // The user's delete: the position under way goes, and Ostrel is owed a
    // delete unless none of its frames went.
    void DeletePosition();
    // The user's delete or confirm, owed after every earlier press; its
    // error is logged when it does not reach Ostrel at once.
    void Press(int code, int errorCode);
    void LogPressNotTaken(int code);
    void OnLiveFrame(const std::vector<ZValue*>& values);
    // The active camera's block of a live cycle; false when the camera
    // set-up has no available camera or the active one is not among them.
    bool FindActiveCameraBlock(size_t valueCount, size_t& first, size_t& count);

    Clock::TimePoint m_lifeTickTimer{};
    Clock::TimePoint m_liveFrameTimer{};
    Clock::TimePoint m_launchTimer{};
    std::unique_ptr<ZOstrelCommunication> m_ostrelLink;
    std::string m_channelName;
    Clock m_companionClock;
    int32_t m_launchStep = 0;
    int32_t m_cycleCount = 0;
    std::deque<VectorArray> m_frames;
    // The user's presses Ostrel has yet to take, oldest first.
    std::unique_ptr<OwedPresses<VectorArray>> m_presses;
    bool m_linkActive = false;
    // A position dropped beyond kMaxHeldPositions was logged since the last
    // position taken.
    bool m_heldDropLogged = false;
};
