#pragma once
// The frame of every state of the measurement worker. A state joins two
// halves: the generic controller-link state of link/ (not connected, idle,
// error or running), which keeps the controller service in step and holds
// the substate, and VornWorkerState, through which a state reaches the
// worker: its settings, hardware configuration and GUI document, the
// spontaneous error, the probe buttons and the data for the command side.
//
//   class VornWorkerStateIdle : public VornWorkerStateFrame<ZWorkerStateIdle>, ... {
//       uint32_t GetStateID() override { return kWorkerStateIdle; }
//       void OnZ740ConfigurationChanged(HardwareChange changes) override;
//       ...
//   };
//
// VornWorkerStateFrame gives the controller's events their common answers
// (a fault becomes a spontaneous error, an overload a message); a state
// overrides the ones it answers otherwise. States never change the worker's
// state themselves: they queue a state number or raise a spontaneous error.
// Worker thread only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "link/ZCoreEvent.h"
#include "link/ZWorkerState.h"
#include "worker_boundary/VornWorkerHardwareConfigurationInterface.h"

class VornAppSettings;
class VornGuiDocument;
class VornSettings;
class VornWorker;
class VornWorkerHardwareConfiguration;
class ZValue;
class ZValue6D;
struct SetupXmlRequest;

// The worker's states, by number: the index of its state array and of its
// transition table.
enum VornWorkerStateId : uint32_t {
    kWorkerStateNotConnected = 0,
    kWorkerStateIdle = 1,
    kWorkerStateError = 2,
    kWorkerStateMeasuringNormal = 3,
    kWorkerStateMeasuringScanning = 4,
    kWorkerStateMeasuringBlocked = 5,
    kWorkerStateCalibrateCamera = 6,
    kWorkerStateCalibrateCameraOxd = 7,
    kWorkerStateCalibrateAerotip = 8,
    kWorkerStateCalibrateJump = 9,
    kWorkerStateCalibrateLeds = 10,
    kWorkerStateCount = 11,
};

enum : int {
    VORNWORKERSTATE_TRANSITIONTO_IDLE_ILLEGAL = 97002,
    VORNWORKERSTATE_UNPACKFAULTEVENT = 97014,
    VORNWORKERSTATE_ONACTIVEPROBEBUTTONPRESS_BUTTON = 97016,
    VORNWORKERSTATE_ONACTIVEPROBEBUTTONRELEASE_BUTTON = 97017,
    VORNWORKERSTATE_ONINACTIVEPROBEBUTTONPRESS_IGNORED = 97018,
};

// The message indications the frame shows.
enum : int {
    kMessageActionOverload = 44,
    kMessageFatalFault = 45,
};

class VornWorkerState {
public:
    explicit VornWorkerState(VornWorker* worker);
    virtual ~VornWorkerState();
    VornWorkerState(const VornWorkerState&) = delete;
    VornWorkerState& operator=(const VornWorkerState&) = delete;

    // The camera system's or the probes' configuration changed (bits of
    // HardwareChange).
    virtual void OnZ740ConfigurationChanged(HardwareChange changes) = 0;
    virtual void OnProbeConfigurationChanged(HardwareChange changes) = 0;
    // A button of the probe that is not the active one was pressed. The
    // frame leaves 97018 in the thread's error tree and goes on.
    virtual void OnInactiveProbeButtonPress(int code);

    // ---- What a state reaches of its worker ----
    VornSettings& GetSettings();
    const VornAppSettings& GetAppSettings();
    VornWorkerHardwareConfiguration& GetHardwareConfiguration();
    // Hands the worker's hardware configuration to the command side.
    void PublishHardwareConfiguration();
    VornGuiDocument& GetGuiDocument();
    // Reports the thread's error tree to the command side and queues ERROR.
    void GenerateSpontaneousError();
    bool IsBlockingIndicatorActive();
    // The set-up text of the request (the worker's CreateXml): 0 or its code.
    [[nodiscard]] int CreateXml(const SetupXmlRequest& request, std::string& xml);
    // The camera's one TPC file in the folder: 0, or 96956.
    [[nodiscard]] int FindTPCFile(std::string& path, const std::string& serial, const std::string& folder);

    // The probe buttons 0 to 4 of the active probe; another number leaves
    // 97016 / 97017 (naming it) in the thread's error tree and changes nothing.
    void OnActiveProbeButtonPress(int button);
    void OnActiveProbeButtonRelease(int button);
    // To the windows while they capture the probe buttons (releases only),
    // else to the command side.
    void EmitProbeButtonEvent(int code);

    // Measured values for the command side and the protocol thread.
    void SendProbeFrame(const ZValue6D& frame);
    void QueueAndSendFrame(const ZValue6D& frame, bool scanning);
    void QueueFrame(const ZValue6D& frame, bool scanning);
    void SendPoints(const std::vector<ZValue*>& points);
    void SendPointsAndFrame(const std::vector<ZValue*>& values);
    void SendValues1D(const std::vector<ZValue*>& values);

protected:
    VornWorker* Worker() { return m_worker; }
    // The common answer to a controller fault: its tree becomes the thread's,
    // 170104 on top; with spontaneous, reported to the command side with the
    // worker sent to ERROR. Logged as dismissed in any case.
    void HandleFault(ZWorkerState& generic, ZCoreFaultEvent* event, bool spontaneous);

private:
    VornWorker* m_worker;   // owns the state
};

// The generic kind with the frame's answers to the controller's events.
template <class GenericKind>
class VornWorkerStateFrame : public VornWorkerState, public GenericKind {
public:
    template <class... KindArguments>
    explicit VornWorkerStateFrame(VornWorker* worker, ZWorker* generic, KindArguments&&... arguments)
        : VornWorkerState(worker), GenericKind(generic, std::forward<KindArguments>(arguments)...)
    {
    }

    [[nodiscard]] int HandleHardwareAlarmEvent(ZCoreDeviceHardwareAlarmEvent*) override { return 0; }
    [[nodiscard]] int OnComponentFaultEvent(ZCoreComponentFaultEvent* event) override { return Fault(event, true); }
    [[nodiscard]] int OnCoreFaultEvent(ZCoreCoreFaultEvent* event) override { return Fault(event, true); }
    [[nodiscard]] int OnDeviceFaultEvent(ZCoreDeviceFaultEvent* event) override { return Fault(event, true); }
    [[nodiscard]] int OnFatalFaultEvent(ZCoreFatalFaultEvent* event) override;
    [[nodiscard]] int OnIgnoredFaultEvent(ZCoreIgnoredFaultEvent* event) override { return Fault(event, false); }
    [[nodiscard]] int OnInterfaceFaultEvent(ZCoreInterfaceFaultEvent* event) override { return Fault(event, true); }
    [[nodiscard]] int OnActionOverloadEvent(ZCoreActionOverloadEvent* event) override;

protected:
    int Fault(ZCoreFaultEvent* event, bool spontaneous)
    {
        HandleFault(*this, event, spontaneous);
        return 0;
    }
};

// Shows the fatal fault's message, then answers as to every fault.
void ShowFatalFaultMessage(VornWorkerState& state);
void ShowActionOverloadMessage(VornWorkerState& state);

template <class GenericKind>
int VornWorkerStateFrame<GenericKind>::OnFatalFaultEvent(ZCoreFatalFaultEvent* event)
{
    ShowFatalFaultMessage(*this);
    return Fault(event, true);
}

template <class GenericKind>
int VornWorkerStateFrame<GenericKind>::OnActionOverloadEvent(ZCoreActionOverloadEvent*)
{
    ShowActionOverloadMessage(*this);
    return 0;
}
