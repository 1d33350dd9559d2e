#pragma once
// The base of a worker state that measures on behalf of a data client: the
// client's builder supplies the measurement set-up and names the output
// channel groups and feedback channels it wants; the collector runs the
// controller with that set-up and hands the client every cycle and feedback
// message of them. The worker creates no collector of its own; a derived
// collector supplies its state number, the state it asks the worker to change
// to, the launch of its client and the set-up creation.
//
//   class Collector : public VornWorkerStateDataCollectorBase { ... };   // on the worker thread
//   // another thread:
//   if (!collector.SetClient(&client, true) || !collector.Start(true)) ...
//
// After entering, the collector waits in its idle substate until Start, and
// only then builds its controller run. A cycle of a group whose value types
// the client named (ZOutputSubscription::cycleLayouts) reaches the client
// only when it holds exactly those values; otherwise it is dropped whole, so
// that a client filling its own buffers never keeps part of a cycle.
//
// Threads: other threads call only Start, Stop, RequestActivation,
// EnableForwarding and SetClient; each becomes a command that the collector's
// next step runs on the worker thread (worker/ZInterThreadCmdHandler.h).
// Everything else, every call of the client included, runs on the worker
// thread; the client's OnCycle and OnFeedbackMessage must not block it.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/ZPyloConnection.h"
#include "link/ZWorkerStateRunning.h"
#include "worker/VornWorkerState.h"
#include "worker/ZInterThreadCmdHandler.h"

class VornAppSettings;
class VornSettings;
class VornWorkerHardwareConfiguration;
struct SetupXmlRequest;

enum : int {
    VORNWORKERSTATEDATACOLLECTORBASE_LAUNCHCLIENT = 98701,
    VORNWORKERSTATEDATACOLLECTORBASE_EMPTYBASE_MOVEON = 98702,
    VORNWORKERSTATEDATACOLLECTORBASE_IDLE_MOVEON = 98703,
    VORNWORKERSTATEDATACOLLECTORBASE_IDLE_STAYPUT = 98704,
    VORNWORKERSTATEDATACOLLECTORBASE_ARMED_SUBSCRIBE = 98705,
    VORNWORKERSTATEDATACOLLECTORBASE_ARMED_MOVEON = 98706,
    VORNWORKERSTATEDATACOLLECTORBASE_MEASURE_MOVEON = 98707,
    VORNWORKERSTATEDATACOLLECTORBASE_SHUTDOWN_UNSUBSCRIBE = 98708,
    VORNWORKERSTATEDATACOLLECTORBASE_SHUTDOWN_MOVEON = 98709,
    VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_NOBUILDER = 98710,
    VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_NOSETTINGS = 98711,
    VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_FAILEDTOBUILD = 98712,
    VORNWORKERSTATEDATACOLLECTORBASE_CREATEXML_FAILED = 98713,
    VORNWORKERSTATEDATACOLLECTORBASE_RESET = 98714,
    VORNWORKERSTATEDATACOLLECTORBASE_READY_MOVEON = 98715,
    VORNWORKERSTATEDATACOLLECTORBASE_ONZ740CONFIGURATIONCHANGED = 98716,
    VORNWORKERSTATEDATACOLLECTORBASE_ONPROBECONFIGURATIONCHANGED = 98717,
    VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_INVALID_HANDLE = 98718,
    VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_NOBUILDER = 98719,
    VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_ENUMERATE_FAILED = 98720,
    VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_EMPTY_DESCRIPTION = 98721,
    VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_REGISTER_CYCLE_HANDLER = 98722,
    VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_SUBSCRIBE_TO_OUTPUT = 98723,
    VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_REGISTER_FEEDBACK_HANDLER = 98724,
    VORNWORKERSTATEDATACOLLECTORBASE_SUBSCR_FAILED_TO_SUBSCRIBE_TO_FEEDBACK = 98725,
    VORNWORKERSTATEDATACOLLECTORBASE_ONCYCLE_MISMATCH = 98726,
};

// What a collector subscribes to for its client.
struct ZOutputSubscription {
    std::vector<int> outputChannelGroups;
    std::vector<int> feedbackChannels;
    // For a group named here, the value type of each value of its cycle, in
    // order (kValueType3D, ...): a cycle of that group reaches the client only
    // when it holds exactly these. A group without an entry is not checked.
    std::map<int, std::vector<int>> cycleLayouts;

    void Clear();
};

// True when a cycle of the group may reach a client of the subscription: no
// value is missing and, for a group with a layout, the cycle holds exactly its
// value types in order. Otherwise false, with what is wrong in reason.
bool CycleFitsSubscription(const ZOutputSubscription& subscription, int outputChannelGroup,
                           const std::vector<ZValue*>& values, std::string& reason);

// The client's builder: the set-up and the subscription of its measurement.
class ZConfigurationBuilder {
public:
    virtual ~ZConfigurationBuilder() = default;
    // Fills the request for the collector's measurement; false: failure.
    [[nodiscard]] virtual bool BuildConfiguration(SetupXmlRequest& request,
                                                  const VornWorkerHardwareConfiguration& hardware,
                                                  const VornAppSettings& appSettings,
                                                  const VornSettings& settings) = 0;
    // Appends the wanted group and channel numbers; false: failure.
    [[nodiscard]] virtual bool EnumerateOutputSubscription(ZOutputSubscription& subscription) = 0;
};

// The receiver of a collector's data. Called on the worker thread.
class ZDataClient {
public:
    virtual ~ZDataClient() = default;
    // Borrowed: the client's builder, or null.
    virtual ZConfigurationBuilder* GetConfigurationBuilder() = 0;
    // One cycle of a subscribed group; the values are lent for the call
    // (clone what you keep).
    virtual void OnCycle(int outputChannelGroup, const std::vector<ZValue*>& values) = 0;
    virtual void OnFeedbackMessage(int feedbackChannel, const std::string& message) = 0;
    // Told false when a step of the collector failed.
    virtual void OnCollectionStopped(bool stopped) = 0;
};

// The client of a collector that has none: no builder, and deaf.
class ZDataClientDummy final : public ZDataClient {
public:
    // The one instance of the process; never destroyed.
    static ZDataClientDummy* GetInstance();

    ZConfigurationBuilder* GetConfigurationBuilder() override { return nullptr; }
    void OnCycle(int, const std::vector<ZValue*>&) override {}
    void OnFeedbackMessage(int, const std::string&) override {}
    void OnCollectionStopped(bool) override {}
};

// What other threads may ask of a collector. Each request with synchronous
// true returns when the collector's step has run it, and says whether it ran
// (false: the step failed and let it go, the collector went away, or it was
// not begun within the wait limit and will not run); with synchronous false
// it returns at once and says whether it was queued.
class ZDataCollector {
public:
    virtual ~ZDataCollector() = default;
    // In the idle substate: builds the controller run in the next step.
    // Elsewhere it does nothing.
    [[nodiscard]] virtual bool Start(bool synchronous) = 0;
    // Shuts the controller run down and waits in the idle substate again.
    [[nodiscard]] virtual bool Stop(bool synchronous) = 0;
    // Asks the worker to change to the collector's state.
    [[nodiscard]] virtual bool RequestActivation(bool synchronous) = 0;
    // Cycles and feedback messages reach the client only while enabled.
    [[nodiscard]] virtual bool EnableForwarding(bool enable, bool synchronous) = 0;
    // Borrows the client, which must outlive its time with the collector;
    // null selects the do-nothing client.
    [[nodiscard]] virtual bool SetClient(ZDataClient* client, bool synchronous) = 0;
    // The worker state number of the derived collector.
    virtual uint32_t GetCollectorStateId() = 0;
    // 0 or an error code.
    [[nodiscard]] virtual int LaunchDataClient() = 0;
    // Registers and subscribes what the client's builder names; 0 or an error code.
    [[nodiscard]] virtual int SubscribeForOutput() = 0;
    // Unregisters the handlers again; always 0.
    [[nodiscard]] virtual int UnsubscribeFromOutput() = 0;
};

class VornWorkerStateDataCollectorBase : public ZDataCollector,
                                         public VornWorkerStateFrame<ZWorkerStateRunning>,
                                         public ZFeedbackMessageHandler,
                                         public ZCycleHandler,
                                         public ZInterThreadCmdHandler {
public:
    explicit VornWorkerStateDataCollectorBase(VornWorker* worker,
                                              ZInterThreadCmdHandler::Options commandOptions = {});
    ~VornWorkerStateDataCollectorBase() override;

    [[nodiscard]] bool Start(bool synchronous) override;
    [[nodiscard]] bool Stop(bool synchronous) override;
    [[nodiscard]] bool RequestActivation(bool synchronous) override;
    [[nodiscard]] bool EnableForwarding(bool enable, bool synchronous) override;
    [[nodiscard]] bool SetClient(ZDataClient* client, bool synchronous) override;
    [[nodiscard]] int SubscribeForOutput() override;
    [[nodiscard]] int UnsubscribeFromOutput() override;

    // One step: the queued commands, then the work of the substate. A failed
    // step lets the queued commands go unrun and tells the client.
    [[nodiscard]] int Go() override;
    [[nodiscard]] int Reset() override;
    void SaveResultDocument(std::string document) override;
    [[nodiscard]] int CreateXml(std::string& xml) override;

    // While ready, armed or measuring, a change of the active camera or probe
    // is a spontaneous error.
    void OnZ740ConfigurationChanged(HardwareChange changes) override;
    void OnProbeConfigurationChanged(HardwareChange changes) override;
    // A probe LED's low current is a spontaneous error; other alarms are ignored.
    [[nodiscard]] int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent* event) override;

    void OnFeedbackMessage(uint32_t feedbackChannel, const std::string& message) override;
    void OnCycle(uint32_t outputChannelGroup, const std::vector<ZValue*>& values) override;

protected:
    // The worker's set-up creation for the request the client's builder
    // filled; 0 or an error code. Tests put their own in its place.
    [[nodiscard]] virtual int CreateSetupXml(const SetupXmlRequest& request, std::string& xml);

private:
    // The work of the commands, on the worker thread.
    void StartNow();
    void StopNow();
    void EnableForwardingNow(bool enable);
    void SetClientNow(ZDataClient* client);

    [[nodiscard]] bool Send(const std::shared_ptr<ZInterThreadCmdBase>& command, bool synchronous);
    // 0, or the collector's code for the part of the step that failed.
    [[nodiscard]] int StepBySubstate();
    // While the controller runs: a change of the active camera or probe
    // raises the code and becomes a spontaneous error.
    void FailOnActiveChange(HardwareChange changes, HardwareChange activeBit, int code);
    // Empties the subscription after a failure half-way.
    int FailSubscription(int code);

    ZOutputSubscription m_outputSubscription;
    ZDataClient* m_client;          // borrowed; never null
    bool m_forwardingEnabled = true;
    bool m_startRequested = false;
};
