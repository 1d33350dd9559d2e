#pragma once
// The measurement worker: the one object that drives the controller service.
// The worker thread calls Go every cycle; a cycle takes the other threads'
// data, performs the queued state changes, runs one step of the current
// state, executes at most one queued command, gives the worker's data back
// and publishes the toolbar's enabled commands.
//
//   VornWorker worker(2600, "Vorn", "1.0.0.0", &boundary, &threadBoundary, appSettings);
//   while (threadBoundary.GetWorkerThreadRun()) { BestEffort(worker.Go()); clock.SleepMs(2); }
//   BestEffort(worker.Shutdown());
//
// Commands come from the command side through the command boundary as
// (command id, code); each is answered there with one result: an empty text
// when it was executed or had nothing to do, else the encoded error tree.
// Errors that no command caused go out with command id 0, and every error
// sends the worker to ERROR, unless it is not connected.
//
// Worker thread only. The worker reaches other threads through the command
// boundary, the GUI document and the protocol exchange, each locked by itself;
// it holds none of their locks while it calls another.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app_data/VornAppSettings.h"
#include "link/PyloWireFields.h"
#include "link/ZWorker.h"
#include "settings/VornSettings.h"
#include "worker/ConnectedHardwareUpdate.h"
#include "worker/DataBlockSender.h"
#include "worker/VornWorkerState.h"
#include "worker/WorkerProtocolExchange.h"
#include "worker_boundary/VornWorkerHardwareConfiguration.h"

class CDynRefConfiguration;
class FltMatrix;
class SetupBuilderPort;
struct SetupWork;
class VectorArray;
class VornGuiDocument;
struct SetupXmlRequest;
class VornToolbarEnableCalculator;
class ZCameraTemperatureTestSettings;
class ZUnifiedUserProbeModel;
struct SetupXmlRequest;
class VornWorkerCommandBoundaryInterfaceForWorker;
class VornWorkerThreadBoundaryInterfaceForWorker;

enum : int {
    VORNWORKER_CHANGESTATE = 96901,
    VORNWORKER_HANDLEQUEUEDCOMMANDS_START_IN_ERRORSTATE = 96962,
    VORNWORKER_HANDLEQUEUEDCOMMANDS_STOP_IN_ERRORSTATE = 96963,
    VORNWORKER_HANDLEQUEUEDCOMMANDS_CALIBRATION_NOT_IDLE = 96977,
};

// The worker's state as the command side and the windows see it.
int GetReportedStateId(int workerStateId);
// The name a state change shows on the debug output.
const char* GetWorkerStateDisplayName(int workerStateId);

struct VornWorkerOptions {
    ZWorker::Options link;
    // Where the diagnostic mode writes the set-ups it builds and the error
    // log dumps; resolved beside the program.
    std::string diagnosticsFolder = "../data/diagnostics";
    // How long a settings refresh waits for the camera-jump thread to take a
    // new jump file before it goes on without it (and says so).
    uint32_t jumpFileHandOverLimitMs = 2000;
    // How long a calibration waits for its companion program (Ostrel, Dovan)
    // to open the channel after asking the windows to start it; then it gives
    // up (98005, 97920) and the windows tell that companion to end.
    int64_t companionLaunchLimitMs = 10000;
};

class VornWorker : public ZWorker {
public:
    using Options = VornWorkerOptions;

    VornWorker(uint32_t applicationIdentifier, const std::string& productName, const std::string& version,
               VornWorkerCommandBoundaryInterfaceForWorker* boundary,
               VornWorkerThreadBoundaryInterfaceForWorker* threadBoundary, const VornAppSettings& appSettings,
               Options options = Options());
    ~VornWorker() override;

    // One worker cycle; always 0.
    [[nodiscard]] int Go() override;
    // The pause between two cycles: until the controller sends something or
    // the time has passed, so that a cycle of the service is taken as soon as
    // it arrives; a plain pause while not connected.
    void PauseBetweenCycles(uint32_t milliseconds);
    [[nodiscard]] int Shutdown() override;
    // 0, or 96901 above the refusal when the change was refused.
    [[nodiscard]] int ChangeState(uint32_t newState) override;
    [[nodiscard]] int HandleQueuedStateChanges() override;
    // Executes at most one queued command.
    void HandleQueuedCommands();
    // Hands the command side the reported state that a full state-change list
    // refused, now that it may have room; true when none is owed any more.
    // Every cycle does this first.
    bool ReportOwedStateChange();

    [[nodiscard]] int UpdateConnectedHardware(const std::string& description) override;
    [[nodiscard]] int OnHardwareConfigurationChange(ZCoreDeviceHardwareConfigurationChangeEvent* event) override;
    [[nodiscard]] int OnHardwareAlarm(ZCoreDeviceHardwareAlarmEvent* event) override;

    // A measurement started from IDLE has its set-up made and compressed,
    // and the data list prepared for its cycles, while IDLE's shutdown
    // pauses for the controller, which the set-up step would otherwise wait
    // out first: a set-up of hundreds of LEDs takes several milliseconds to
    // make and tens to compress at the best compression, the data list's
    // thousands of values a few more. The pause is no shorter for it, and
    // longer only when the work takes longer than the pause.
    void PauseBetweenSteps(uint32_t milliseconds) override;
    // The set-up made and compressed in that pause, when nothing the set-up
    // is made from (the connected hardware) has changed since: true with
    // setup's block set. Either way it is gone afterwards; on false the
    // caller makes its own. A set-up that failed in the pause (made or
    // compressed) is not kept, and its errors were taken back: the set-up
    // step makes it again and reports them where it always has.
    bool TakeSetupMadeAhead(PyloCompressedText& setup);
    // The tip warning: held message 36 and the block count while the active
    // handheld probe reports no identified tip.
    void CheckProbeTips();

    // Reports the thread's error tree with the command id (0: no command) to
    // the command side and queues ERROR.
    void GenerateSpontaneousError(uint32_t commandId);
    // Takes the settings the command side stored in the boundary.
    void RefreshCurrentUserSettings();

    void GetDataFromProtocolThread();
    void PutDataToProtocolThread();

    // The answer to a press on the probe that is not the active one: with
    // switching allowed, the probe selected for the other kind becomes active.
    void SwitchActiveProbe();

    void RaiseBlockCount() { ++m_blockCount; }
    void LowerBlockCount() { --m_blockCount; }
    bool IsMeasuringBlocked() const { return m_blockCount != 0; }

    VornSettings& GetSettings() { return m_settings; }
    const VornAppSettings& GetAppSettings() const { return m_appSettings; }
    VornWorkerHardwareConfiguration& GetHardwareConfiguration() { return m_hardware; }
    VornGuiDocument& GetGuiDocument();
    VornWorkerCommandBoundaryInterfaceForWorker& GetBoundary() { return *m_boundary; }
    // Sends the cycles' data blocks to the command side, reusing their values.
    DataBlockSender& GetDataBlockSender() { return m_dataBlockSender; }
    WorkerProtocolExchange& GetProtocolExchange() { return *m_exchange; }
    VornWorkerState* GetWorkerState(uint32_t number) const;
    const Options& GetOptions() const { return m_options; }
    // The path a diagnostic file of the given name is written to.
    std::string DiagnosticsPath(const std::string& fileName) const;

    // ---- set-up creation (SetupCreation*.cpp) ----
    // The set-up text of a state's request: 0 with xml set, or the code of
    // the first failure (xml untouched). Updates the active camera, the LED
    // count and the scanning rate of the hardware configuration, the tip
    // radius, the block count and message 27; hands a changed configuration
    // to the command side.
    [[nodiscard]] int CreateXml(const SetupXmlRequest& request, std::string& xml);
    // The same through the given builder (tests record the calls).
    [[nodiscard]] int CreateXmlWith(const SetupXmlRequest& request, SetupBuilderPort& builder, std::string& xml);
    // 0 with the camera's one TPC file in the folder, else 96956.
    [[nodiscard]] int FindTPCFile(std::string& path, const std::string& serial, const std::string& folder);
    // The camera's TPC parameters from the calibration folder: 0, 96920 or 96921.
    [[nodiscard]] int LoadTPCParametersFromFile(const SetupXmlRequest& request, const std::string& serial,
                                                FltMatrix& parameters, double& h, double& tgAlfa0);
    [[nodiscard]] int LoadCameraTemperatureTestSettings(const std::string& serial,
                                                        ZCameraTemperatureTestSettings& settings);
    // The Veliq model of the probe selection: 0 or 96957; normals and
    // parameters are written only for algorithm 2.
    [[nodiscard]] int LoadVeliqModel(const std::string& serial, VectorArray& markers, VectorArray& normals,
                                     FltMatrix& parameters);
    // The first user-defined model of the selected user probe's file: 0,
    // 96973 (file not read) or 96974 (no such model; model unchanged).
    [[nodiscard]] int LoadUserDefinedProbeModel(ZUnifiedUserProbeModel& model);
    // The dynamic-reference file name + ".dat" in folder, its initial points,
    // the first marker of the active partial reference and, for a walk-around
    // reference, the positions of perivoFile (whole positions, at most as
    // many as the partial reference has markers): 0, 96925, 96926, 96927,
    // 96972 or 96958.
    [[nodiscard]] int LoadDynRef(CDynRefConfiguration& configuration, const std::string& name,
                                 const std::string& folder, const std::string& perivoFile,
                                 VectorArray& initialReference, int& firstMarker, VectorArray& positions);
    // The sections POSITION1, POSITION2, ... of a walk-around file, three
    // points each, up to the first number missing: 0 (also for none), 96937
    // when the file cannot be read, 96938 for a section without a matrix of
    // three points; positions unchanged on failure.
    [[nodiscard]] int LoadPerivoRef(const std::string& path, VectorArray& positions);

private:
    // Adds the state under the next number and keeps its frame by number.
    template <class State>
    void AddWorkerState(std::unique_ptr<State> state);
    // Runs the current state until it has settled (its target substate).
    [[nodiscard]] int RunUntilSettled();
    [[nodiscard]] int ExecuteCommand(int code);
    [[nodiscard]] int ChangeStateAndSettle(uint32_t newState);
    void WriteErrorLogDump();
    // Lets go of the indications the worker holds, as it ends.
    void ReleaseIndications();
    void ReadDynamicReferenceReadOnly();
    uint32_t CurrentState() const { return GetCurrentState(); }

    Options m_options;
    VornSettings m_settings;
    VornAppSettings m_appSettings;
    VornWorkerHardwareConfiguration m_hardware;
    std::unique_ptr<VornToolbarEnableCalculator> m_toolbar;
    std::unique_ptr<WorkerProtocolExchange> m_exchange;
    VornWorkerCommandBoundaryInterfaceForWorker* m_boundary;
    VornWorkerThreadBoundaryInterfaceForWorker* m_threadBoundary;
    DataBlockSender m_dataBlockSender;
    std::array<VornWorkerState*, kWorkerStateCount> m_workerStates{};  // owned by the base, by number
    ProbeTipWarning m_tipWarning;
    int m_blockCount = 0;
    // The newest reported state the state-change list refused while the
    // command side did not read, until the list takes it.
    std::optional<int> m_owedStateChange;
    // Set while Shutdown runs: the end passes through the error state, whose
    // step brings the controller to a safe state, but it is no error and is
    // reported to nobody.
    bool m_shuttingDown = false;
    // The set-up's dynamic reference, or the identity with the block switch on.
    [[nodiscard]] int DefineDynamicReference(SetupWork& work);
    // Holds or lets go of message 27 and one block count, once each way.
    void SetSetupBlock(bool blocked);
    // Set-up creation holds message 27 and one block count while a requested
    // dynamic reference cannot be used.
    bool m_setupBlockIndicatorShown = false;
    // Counts the controller's news of the hardware (descriptions,
    // configuration changes, alarms): a set-up made ahead of any is made again.
    uint64_t m_hardwareNews = 0;
    // The reason the last description was refused, logged once; empty after
    // a description was taken.
    std::string m_refusedDescriptionReason;
    // The set-up of a START from IDLE, made during IDLE's shutdown pause.
    struct SetupAhead {
        bool wanted = false;   // during the transition from IDLE to normal measuring
        bool made = false;
        uint64_t hardwareNews = 0;   // m_hardwareNews when it was made
        PyloCompressedText setup;    // the block alone
    };
    SetupAhead m_setupAhead;
};
