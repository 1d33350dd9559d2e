#pragma once
// The arbiter between the measurement worker and everything that wants to
// drive it. It owns every command source (index 0 the default source, which
// holds control whenever no other does), turns the sources' requests into
// worker commands and remembers who asked, lets one source at a time lock and
// edit the settings, and hands the worker's events out: state changes to its
// own state machine, results to the source that queued the command, errors to
// the source in control, everything else to every source.
//
// Control decides whose settings the worker uses and which source hears of
// errors. It does not restrict queueing or the settings lock: any source may
// queue at any time (the monitors queue commands without ever holding
// control), and the lock has its own holder.
//
// Everything here runs in the command-processor thread; the processor has no
// lock of its own state. It borrows the worker command boundary, which must
// outlive it. Only the hardware description is guarded (the processor's
// section), so that a source may copy it while the processor refreshes it.
// The section is never held while another object is called: the processor
// takes no boundary lock, and calls no source, inside it.
//
//   VornCommandProcessor processor(std::move(gui), std::move(others), boundary, app, ops);
//   while (running) { processor.Go(); boundary.GetCommandSideWakeSignal().WaitFor(2ms); }
//   BestEffort(processor.Shutdown());   // the error report holds any failure

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command/VornCommandProcessorState.h"
#include "command/VornCommandSource.h"
#include "core/Clock.h"
#include "core/ZCriticalSection.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"
#include "worker_boundary/VornWorkerCommandBoundaryInterfaceForCommandSide.h"

class VornAppSettings;
class VornSettings;

// How the processor makes and copies settings trees, which it only points to.
// create gives a default tree (the working copy); copy copies every value,
// access level and child from one tree into another.
struct VornSettingsOperations {
    std::function<std::shared_ptr<VornSettings>()> create;
    std::function<void(VornSettings& to, const VornSettings& from)> copy;
};

struct VornPendingRequest {
    uint32_t commandId = 0;
    int sourceIndex = -1;
    uint32_t requestNumber = 0;
};

class VornCommandProcessor {
public:
    static constexpr int kClassNumber = 1581;
    static constexpr int kNoTarget = kWorkerReportedError;
    // Commands the worker has not answered yet; beyond that the oldest
    // request is forgotten (counted, logged): its source never hears of it.
    static constexpr size_t kPendingRequestCapacity = 1024;
    // Errors met in the processor's loop nest: an error, and one met while
    // the sources hear of it, go through ERROR and reach the source in
    // control; a failure deeper than that is only logged, so that a source
    // that fails on every change to ERROR cannot exhaust the stack.
    static constexpr int kMaxSpontaneousErrorDepth = 2;
    // How long the processor waits for the answer to the RESUME that ended an
    // error before it takes the worker as past that error all the same (an
    // answer lost on the way). The worker answers within a pass or two.
    static constexpr int64_t kResumeAnswerLimitMs = 10000;

    // Registers defaultSource as index 0 and the others as 1, 2, ... in order,
    // and grants control to the default source (its settings go to the worker
    // and a REFRESH is queued). The processor keeps a copy of appSettings
    // (defaults when null). The boundary must outlive the processor. The
    // clock times the wait for a RESUME's answer.
    VornCommandProcessor(std::unique_ptr<VornCommandSource> defaultSource,
                         std::vector<std::unique_ptr<VornCommandSource>> otherSources,
                         VornWorkerCommandBoundaryInterfaceForCommandSide& boundary,
                         const VornAppSettings* appSettings, VornSettingsOperations settingsOperations,
                         Clock clock = {});
    ~VornCommandProcessor();
    VornCommandProcessor(const VornCommandProcessor&) = delete;
    VornCommandProcessor& operator=(const VornCommandProcessor&) = delete;

    // One pass: the worker's events (unless the state holds them back), then
    // every source's HandleEvents. Failures go to the source in control.
    void Go();
    // Once after the loop: control back to the default source.
    [[nodiscard]] int Shutdown();

    // Requests of the sources, by source index.
    [[nodiscard]] int RequestControl(int sourceIndex);
    // The code RequestControl would refuse with now (0: it would grant);
    // records nothing and changes nothing.
    int ControlRefusal(int sourceIndex) const;
    [[nodiscard]] int RenounceControl(int sourceIndex);
    // A START queued in a pass while a source still has settings to store
    // (HasSettingsToStore: the probe monitor's model of the connected tip),
    // or while hardware the worker reported waits to be handed out, waits
    // until neither holds (also for hardware reported while it waits), so
    // that those stores reach the worker before it: the state changes at
    // once, the command goes out after the last store. In ERROR it waits no
    // longer.
    [[nodiscard]] int QueueStart(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueStop(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueEndInterrupt(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueTrigger(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueImageModeTrigger(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateCamera(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateCameraOxd(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateLeds(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateJump(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateAerotip(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int QueueResume(int sourceIndex, uint32_t requestNumber);
    [[nodiscard]] int AcquireCurrentSettings(int sourceIndex, VornSettings** settings);
    [[nodiscard]] int ReleaseCurrentSettings(int sourceIndex, bool changed, uint32_t requestNumber);
    void GetCurrentSettings(VornSettings& out) const;
    void GetHardwareConfiguration(VornWorkerHardwareConfiguration& out) const;
    const VornAppSettings* GetAppSettings() const { return m_appSettings.get(); }
    int GetTargetWorkerState() const { return m_targetWorkerState; }
    // The worker is idle as far as the processor can know: the last state it
    // reported is IDLE, no change it reported waits to be read, and no RESUME
    // that ended an error waits for its answer (the worker reports the state
    // a RESUME leads to before it answers).
    bool IsWorkerKnownIdle() const;

    // For the states.
    [[nodiscard]] int ChangeState(int newState);
    // Queues the command; 0, or the refusal of a full command list (raised).
    // While a START is held (QueueStart), every command but a REFRESH of
    // changed settings waits behind it, in order.
    [[nodiscard]] int ExecuteCommand(int commandCode, uint32_t commandId);
    [[nodiscard]] int HandleWorkerEvents();
    // The START of the return to measuring after a calibration that
    // interrupted it: the START a source asked for and the calibration put
    // off, with that source's request, or the processor's own. Queued in a
    // pass it is held as a source's START, and looked at once the sources
    // have heard the new state.
    [[nodiscard]] int QueueStartAfterInterruption();
    void SetTargetWorkerState(int state) { m_targetWorkerState = state; }
    void ResetTargetWorkerState() { m_targetWorkerState = kNoTarget; }
    int GetCurrentStateId() const { return m_currentState; }

    int GetSourceInControl() const { return m_sourceInControl; }
    int GetSettingsLockHolder() const { return m_settingsLockHolder; }
    size_t GetNumberOfSources() const { return m_sources.size(); }
    size_t GetNumberOfPendingRequests() const { return m_pendingRequests.size(); }
    uint64_t GetDroppedPendingRequests() const { return m_droppedPendingRequests; }

private:
    [[nodiscard]] int QueueCalibration(int code, int target, int timingPoint, int stateError, int transitionError,
                                       int sourceIndex, uint32_t requestNumber);
    // A START held and not yet with the worker when a calibration is queued
    // goes after the calibration: taken out of the held commands, its
    // request waits for the START of the return to measuring.
    void PutOffHeldStart();
    // The START put off is answered with the error that ended the
    // interruption.
    void AnswerPutOffStart(const std::string& failure);
    // The worker reported a calibration state as its last.
    bool IsWorkerCalibrating() const;
    // Queues the command under the next command id (handed back in
    // queuedCommandId when given) and awaits its answer for the source.
    [[nodiscard]] int QueueWithPendingRequest(int code, int sourceIndex, uint32_t requestNumber,
                                              uint32_t* queuedCommandId = nullptr);
    [[nodiscard]] int GrantControl(int sourceIndex);
    [[nodiscard]] int OnIncomingStateChange(int reportedState);
    [[nodiscard]] int OnIncomingButtonEvent(int code);
    void OnIncomingError(const std::string& text);
    // Tells the source in control of an error (ERROR entered before) and
    // remembers it as one the user has been shown.
    void TellError(const std::string& text);
    // A RESUME that ended an error waits for its answer, within the time limit.
    bool IsResumeAwaited() const;
    // Whether a failure the worker answered before it took the RESUME is the
    // error the user resumed: its own root code again, the lost link again
    // (a request refused as not connected included), or the worker refusing
    // a command in the error state it was in.
    bool BelongsToResumedError(const std::string& text) const;
    // Results of the worker, up to the first one that enters ERROR (then
    // enteredError is set); 0, or the failure of a source's OnResult.
    [[nodiscard]] int HandleWorkerResults(bool& enteredError);
    // A failure enters ERROR unless newError is false (the error resumed already).
    [[nodiscard]] int OnIncomingCallback(uint32_t commandId, const std::string& text, bool newError);
    void GenerateSpontaneousError();
    uint32_t NextCommandId();
    void DistributeCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values);
    void NotifySettingsChange();
    // A START now would reach the worker before settings it needs: a source
    // has settings to store, or the sources have not heard of the hardware
    // the worker reported last; never in ERROR.
    bool AwaitsSettingsStore() const;
    // Hands the held commands to the worker once AwaitsSettingsStore no
    // longer holds, or at once when always is set (the loop has ended).
    void ReleaseHeldCommands(bool always);
    void LogTimingPoint(int point, int code) const;
    VornCommandProcessorState& StateObject(int id) { return *m_states[static_cast<size_t>(id)]; }

    int m_currentState = INACTIVE;
    std::array<std::unique_ptr<VornCommandProcessorState>, kNumberOfProcessorStates> m_states;
    int m_lastReportedWorkerState = kWorkerReportedNotConnected;
    int m_targetWorkerState = kNoTarget;
    int m_sourceInControl = 0;
    int m_settingsLockHolder = -1;
    std::vector<std::unique_ptr<VornCommandSource>> m_sources;
    VornSettings* m_currentSettings = nullptr;  // the settings of the source in control, or none
    VornSettingsOperations m_settingsOperations;
    std::shared_ptr<VornSettings> m_workingSettings;  // the copy a lock holder edits
    std::unique_ptr<VornAppSettings> m_appSettings;  // the processor's own copy
    // A leaf lock: held only while m_hardwareConfiguration is copied in or
    // out, never across a call into the boundary (whose lists and stored
    // description take the boundary's own locks) or into a source.
    mutable ZCriticalSection m_hardwareSection;
    VornWorkerHardwareConfiguration m_hardwareConfiguration;  // under m_hardwareSection
    uint32_t m_commandIdCounter = 1;
    std::deque<VornPendingRequest> m_pendingRequests;
    uint64_t m_droppedPendingRequests = 0;
    int m_spontaneousErrorDepth = 0;  // GenerateSpontaneousError calls under way
    // The RESUME that ended an error, until the worker has answered it (or,
    // from its error state, reported the state it leads to, or the time limit
    // passed): what the worker reports before then may belong to that error.
    uint32_t m_resumeCommandId = 0;
    Clock::TimePoint m_resumeQueuedAt{};
    // The time limit passed before the RESUME's answer came: the worker is
    // no longer awaited (IsResumeAwaited), but what it answers until then
    // may still be the error resumed.
    bool m_resumeOverdue = false;
    // The worker has reported its error state: the next state it reports is
    // the one the RESUME leads to (a state reported before may be older).
    bool m_resumeAwaitsWorkerState = false;
    // The errors the source in control has been told since ERROR was entered
    // (the boxes the user sees), and, once resumed, those of the error being
    // resumed.
    struct ToldErrors {
        std::vector<int> roots;  // distinct root codes, at most kMaxToldRoots
        bool lostLink = false;   // one of them is the link to the controller lost
    };
    static constexpr size_t kMaxToldRoots = 16;
    ToldErrors m_toldErrors;
    ToldErrors m_resumedErrors;
    Clock m_clock;
    bool m_inPass = false;
    // A START held until AwaitsSettingsStore no longer holds, and the
    // commands behind it (the START first).
    bool m_holdingStart = false;
    std::deque<VornWorkerCommandItem> m_heldCommands;
    // The source's START a calibration put off (PutOffHeldStart), if any.
    struct PutOffStart {
        int sourceIndex = -1;
        uint32_t requestNumber = 0;
    };
    std::optional<PutOffStart> m_putOffStart;
    // The last data block taken from the worker. It is given back to the list
    // with its values when the next one is taken, so that the worker copies
    // later cycles into them instead of allocating.
    VornWorkerDataBlock m_dataBlock;
    VornWorkerCommandBoundaryInterfaceForCommandSide& m_boundary;
};
