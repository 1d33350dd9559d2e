#pragma once
// The command side of the boundary between the measurement worker and the
// command processor. The worker thread owns the boundary; the processor
// borrows this interface for its whole life and is the only caller on the
// command side (command sources reach the worker through the processor).
//
// Every lock of the boundary is a leaf: the boundary calls nothing outside
// itself while it holds one, and a caller holds none of its own locks while
// it calls in (the processor copies the hardware description out first and
// takes its own section only around its copy).
//
// The command side waits for the worker's events on one wake signal: the four
// lists the worker pushes onto raise it, and so do a stored hardware
// description and a stored alarm.

#include "worker_boundary/VornWorkerCommandBoundaryInterface.h"

class VornSettings;
class VornWorkerHardwareConfiguration;
class WakeSignal;
class ZCoreDeviceHardwareAlarmEvent;

class VornWorkerCommandBoundaryInterfaceForCommandSide : public virtual VornWorkerCommandBoundaryInterface {
public:
    ~VornWorkerCommandBoundaryInterfaceForCommandSide() override;

    // Copies the settings for the worker.
    virtual void SetSettings(const VornSettings& settings) = 0;
    // Copies the description the worker stored last (the default one before
    // that) and clears the changed flag.
    virtual void GetHardwareConfiguration(VornWorkerHardwareConfiguration& out) = 0;
    // Read without a lock: it may turn true a little late, never before the
    // description it announces can be copied.
    virtual bool IsHardwareConfigurationChanged() = 0;
    // Copies the last alarm and clears the new flag; a default alarm when the
    // worker never stored one.
    virtual void GetHardwareAlarm(ZCoreDeviceHardwareAlarmEvent& out) = 0;
    // Read without a lock, as IsHardwareConfigurationChanged.
    virtual bool IsHardwareAlarmNew() = 0;
    // Raised whenever the worker left something for the command side.
    virtual WakeSignal& GetCommandSideWakeSignal() = 0;
};
