#pragma once
// What the measurement worker and the command processor exchange, and the
// part of their boundary that both sides use: the five lists between them.
// Each side holds the boundary through its own interface, which derives
// virtually from this one (VornWorkerCommandBoundaryInterfaceForWorker,
// VornWorkerCommandBoundaryInterfaceForCommandSide), so that one boundary
// object has exactly one set of lists. The types live here, in
// worker_boundary/, below both sides, so that they share one definition.
//
// Every list is a ZLockedList with its own lock and a capacity:
//   commands        command side pushes, worker pops     refuses when full
//   results         worker pushes, command side pops     drops the oldest
//   state changes   worker pushes, command side pops     refuses when full
//   button events   worker pushes, command side pops     refuses when full
//   data blocks     worker pushes, command side pops     drops the oldest
// A command, a state change or a button event that vanished would leave the
// other side wrong about the worker for good; a lost data block is one cycle
// of measured values, and a lost result is forgotten by the command side's
// bookkeeping of pending requests. The full codes are in WorkerBoundaryErrors.h.
//
// Both threads may call these getters at any time; the lists lock themselves.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ZValue.h"
#include "worker_boundary/ZLockedList.h"

// Room for about four seconds of data blocks at the fastest cycle rate.
constexpr size_t kWorkerBoundaryListCapacity = 4096;

// The worker commands (11, dump the logs, the worker queues for itself).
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
    kWorkerCommandDumpLogs = 11,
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

class VornWorkerCommandBoundaryInterface {
public:
    virtual ~VornWorkerCommandBoundaryInterface();

    virtual ZLockedList<VornWorkerCommandItem>& GetCommandQueue() = 0;
    virtual ZLockedList<VornWorkerResultItem>& GetResultQueue() = 0;
    virtual ZLockedList<int>& GetStateChangeQueue() = 0;
    virtual ZLockedList<VornWorkerDataBlock>& GetChannelDataQueue() = 0;
    virtual ZLockedList<int>& GetButtonEventQueue() = 0;
};
