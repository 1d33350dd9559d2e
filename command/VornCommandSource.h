#pragma once
// Base of everything that steers the measuring machine: the GUI controller,
// the remote-control server, the Quenlo client and the monitors. The command
// processor owns every source, calls the callbacks below in the
// command-processor thread, and is the sources' only road to the worker.
//
// Every callback but RevokeControl returns 0 or the error code the source
// recorded in the thread's error handler. The request operations forward to
// the processor with the source's own index.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VornAppSettings;
class VornCommandProcessor;
class VornSettings;
class ZCoreDeviceHardwareAlarmEvent;
class ZValue;
class VornWorkerHardwareConfiguration;

class VornCommandSource {
public:
    VornCommandSource() = default;
    virtual ~VornCommandSource() = default;
    VornCommandSource(const VornCommandSource&) = delete;
    VornCommandSource& operator=(const VornCommandSource&) = delete;

    // Once in every pass, after the worker's events.
    [[nodiscard]] virtual int HandleEvents() = 0;
    // After every change of the processor's state (VornCommandProcessorStateId).
    [[nodiscard]] virtual int OnVornStateChange(int processorState) = 0;
    // After control was granted and after changed settings were released.
    [[nodiscard]] virtual int OnVornSettingsChange() = 0;
    // The worker described new hardware; read it with GetHardwareConfiguration.
    [[nodiscard]] virtual int OnHardwareConfigurationChange() = 0;
    // One block of values; the processor owns them and frees them after the
    // call, so a source copies what it keeps.
    [[nodiscard]] virtual int OnCycle(int channelGroup, const std::vector<std::unique_ptr<ZValue>>& values) = 0;
    [[nodiscard]] virtual int OnButtonEvent(int buttonEventCode) = 0;
    [[nodiscard]] virtual int OnHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent* alarm) = 0;
    // The source in control only: the encoded error tree of a failure.
    [[nodiscard]] virtual int OnError(const std::string& errorTree) = 0;
    // The requesting source only: empty text for success, else the encoded tree.
    [[nodiscard]] virtual int OnResult(uint32_t requestNumber, const std::string& result) = 0;
    // This source receives control: store a pointer to its own settings,
    // which become the processor's current settings. Non-zero refuses.
    [[nodiscard]] virtual int GrantControl(VornSettings** settings) = 0;
    virtual void RevokeControl() = 0;
    // Whether the source's next passes will still store settings the worker
    // needs to measure with (the probe monitor: the model of the connected
    // probe's tip); false once nothing is left or the source cannot store
    // it. A START taken meanwhile waits until no source has one.
    virtual bool HasSettingsToStore() const { return false; }

    // The requests. Each takes the number under which the source wants to
    // hear the result (0 is allowed) and returns the processor's status.
    [[nodiscard]] int QueueStart(uint32_t requestNumber);
    [[nodiscard]] int QueueStop(uint32_t requestNumber);
    [[nodiscard]] int QueueEndInterrupt(uint32_t requestNumber);
    [[nodiscard]] int QueueTrigger(uint32_t requestNumber);
    [[nodiscard]] int QueueImageModeTrigger(uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateCamera(uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateCameraOxd(uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateLeds(uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateJump(uint32_t requestNumber);
    [[nodiscard]] int QueueCalibrateAerotip(uint32_t requestNumber);
    [[nodiscard]] int QueueResume(uint32_t requestNumber);
    [[nodiscard]] int RequestControl();
    // The code RequestControl would refuse with now, 0 when it would grant;
    // asks without taking anything.
    int ControlRefusal() const;
    [[nodiscard]] int RenounceControl();

    // The settings lock: on success the source edits the processor's working
    // copy through its acquired-settings pointer until it releases it.
    // 158001 when this source holds it already, 158000 on top of the
    // processor's refusal.
    [[nodiscard]] int AcquireCurrentSettings();
    // 158003 when this source does not hold the lock, 158002 on top of the
    // processor's refusal (the lock then stays with this source).
    [[nodiscard]] int ReleaseCurrentSettings(bool changed, uint32_t requestNumber);

    void GetCurrentSettings(VornSettings& out) const;
    void GetHardwareConfiguration(VornWorkerHardwareConfiguration& out) const;
    const VornAppSettings* GetAppSettings() const;
    int GetTargetWorkerState() const;
    // The processor's IsWorkerKnownIdle; false for a source no processor registered.
    bool IsWorkerKnownIdle() const;
    // Another source holds the settings lock (also one whose lock outlived
    // an error); false for a source no processor registered.
    bool IsSettingsLockedByAnother() const;

    // 1, 2, ..., 65535, 1, ...: never 0.
    uint16_t NextRequestId();

    // Called once by the processor that registers the source.
    void SetCommandProcessor(int sourceIndex, VornCommandProcessor* processor);
    int GetSourceIndex() const { return m_sourceIndex; }

protected:
    // While the source holds the settings lock: the processor's working copy.
    VornSettings* m_acquiredSettings = nullptr;

private:
    int m_sourceIndex = -1;
    uint16_t m_requestCounter = 1;
    VornCommandProcessor* m_processor = nullptr;  // owns this source, outlives it
};
