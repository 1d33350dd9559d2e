#pragma once
// The worker's side of its boundary with the command processor: the lists
// (commands to take; results, state changes, button events and data blocks
// to leave), the settings that the command side handed over, and where the
// worker leaves the connected hardware and the last hardware alarm. Only the
// worker thread calls it; each call copies whole values under the lock of
// the one piece it touches and calls nothing else meanwhile.
//
//   VornWorkerCommandItem command;
//   if (boundary.GetCommandQueue().PopFront(command)) Execute(command);   // one per cycle
//   boundary.GetWorkerWakeSignal().WaitFor(2ms);

#include "worker_boundary/VornWorkerCommandBoundaryInterface.h"

class VornSettings;
class VornWorkerHardwareConfiguration;
class WakeSignal;
class ZCoreDeviceHardwareAlarmEvent;

class VornWorkerCommandBoundaryInterfaceForWorker : public virtual VornWorkerCommandBoundaryInterface {
public:
    ~VornWorkerCommandBoundaryInterfaceForWorker() override;

    // Copies the settings the command side handed over last (defaults before
    // the first hand-over) into out.
    virtual void GetSettings(VornSettings& out) = 0;
    // Keeps a copy for the command side and marks it changed.
    virtual void SetHardwareConfiguration(const VornWorkerHardwareConfiguration& configuration) = 0;
    // Keeps a copy of the alarm, every field, and marks it new; an alarm the
    // command side has not read yet is overwritten.
    virtual void SetHardwareAlarm(const ZCoreDeviceHardwareAlarmEvent& alarm) = 0;
    // Raised whenever the command side queued a command.
    virtual WakeSignal& GetWorkerWakeSignal() = 0;
};
