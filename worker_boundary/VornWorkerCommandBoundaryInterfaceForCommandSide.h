#pragma once
// The command side of the boundary between the measurement worker and the
// command processor. The worker owns the boundary; the processor borrows this
// interface for its whole life and is the only caller on the command side.
// It lives in worker_boundary/, below both, so that the worker and the
// command side share one definition of every type that crosses.
//
// Five lists cross between the two threads, each a ZLockedList with its own
// lock and a capacity: worker commands (processor pushes, worker pops),
// results, reported state changes, button events and data blocks (worker
// pushes, processor pops). The settings handed over with SetSettings, the
// hardware description and the last hardware alarm sit under the boundary's
// own lock.
//
// Every lock of the boundary is a leaf: an implementation calls nothing
// outside the boundary while it holds one, and a caller holds none of its
// own locks while it calls in (the processor copies the hardware description
// out first and takes its own section only around its copy).
//
// The lists are bounded: while the command side holds the worker's events
// back (settings locked, an error being handled) or stops reading, a full
// list drops its oldest entry and counts it, instead of growing until memory
// runs out. The worker builds its lists with these capacities and the drop
// code VORNCOMMANDPROCESSOR_LIST_OVERFLOW.
//
// The command side waits for the worker's events on one wake signal: the four
// lists the worker pushes onto raise it, and so do a stored hardware
// description and a stored alarm.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ZValue.h"
#include "worker_boundary/WakeSignal.h"
#include "worker_boundary/ZLockedList.h"

class VornSettings;
class VornWorkerHardwareConfiguration;
class ZCoreDeviceHardwareAlarmEvent;

// Room for about four seconds of data blocks at the fastest cycle rate.
constexpr size_t kWorkerBoundaryListCapacity = 4096;

// The worker commands that the command side queues (11, dump the logs, is the
// worker's own).
enum VornWorkerCommand : int {
    kWorkerCommandStart = 0,
    kWorkerCommandStop = 1,
    kWorkerCommandRefresh = 2,
    kWorkerCommandCalibrateCamera = 3,
    kWorkerCommandCalibrateCameraOxd = 4,
    kWorkerCommandCalibrateLeds = 5,
    kWorkerCommandCalibrateJump = 6,
    kWorkerCommandCalibrateAerotip = 7,
    kWorkerCommandResume = 8,
    kWorkerCommandTrigger = 9,
    kWorkerCommandImageModeTrigger = 10,
};

// The worker's state as it reports it to the command side.
enum VornWorkerReportedStateId : int {
    kWorkerReportedNotConnected = 0,
    kWorkerReportedIdle = 1,
    kWorkerReportedError = 2,  // also "no target" as a target state
    kWorkerReportedMeasuring = 3,
    kWorkerReportedCalibrateCamera = 4,
    kWorkerReportedCalibrateCameraOxd = 5,
    kWorkerReportedCalibrateAerotip = 6,
    kWorkerReportedCalibrateJump = 7,
    kWorkerReportedCalibrateLeds = 8,
};

struct VornWorkerCommandItem {
    uint32_t commandId = 0;  // 0: nobody waits for the result
    int code = 0;            // VornWorkerCommand
};

struct VornWorkerResultItem {
    uint32_t commandId = 0;  // 0: an error of the worker's own
    std::string text;        // empty on success, else the encoded error tree
};

// One block of measured values; whoever holds the item owns its values.
struct VornWorkerDataBlock {
    int channelGroup = 0;
    std::vector<std::unique_ptr<ZValue>> values;
};

class VornWorkerCommandBoundaryInterfaceForCommandSide {
public:
    virtual ~VornWorkerCommandBoundaryInterfaceForCommandSide();

    virtual ZLockedList<VornWorkerCommandItem>& GetCommandList() = 0;
    virtual ZLockedList<VornWorkerResultItem>& GetResultList() = 0;
    virtual ZLockedList<int>& GetStateChangeList() = 0;
    virtual ZLockedList<int>& GetButtonEventList() = 0;
    virtual ZLockedList<VornWorkerDataBlock>& GetDataBlockList() = 0;

    // Copies the settings for the worker under the boundary's lock.
    virtual void SetSettings(const VornSettings& settings) = 0;
    // Copies the description the worker stored last and clears the changed flag.
    virtual void GetHardwareConfiguration(VornWorkerHardwareConfiguration& out) = 0;
    virtual bool IsHardwareConfigurationChanged() = 0;
    // Copies the last alarm and clears the pending flag; a default alarm
    // when the worker never stored one.
    virtual void GetHardwareAlarm(ZCoreDeviceHardwareAlarmEvent& out) = 0;
    virtual bool IsHardwareAlarmPending() = 0;
    // Raised whenever the worker left something for the command side.
    virtual WakeSignal& GetCommandSideWakeSignal() = 0;
};
