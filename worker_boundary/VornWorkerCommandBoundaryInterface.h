#pragma once
// What the measurement worker and the command processor exchange, and the
// part of their boundary that both sides use: the five lists between them.
// Each side holds the boundary through its own interface, which derives
// virtually from this one (VornWorkerCommandBoundaryInterfaceForWorker,
// VornWorkerCommandBoundaryInterfaceForCommandSide), so that one boundary
// object has exactly one set of lists. The types live here, in
// worker_boundary/, below both sides, so that they share one definition.
//
// Every list is a ZLockedList with its own lock and a bound:
//   commands        command side pushes, worker pops     entries   refuses when full
//   results         worker pushes, command side pops     entries   drops the oldest
//   state changes   worker pushes, command side pops     entries   refuses when full
//   button events   worker pushes, command side pops     entries   refuses when full
//   data blocks     worker pushes, command side pops     bytes     drops the oldest
// A command, a state change or a button event that vanished would leave the
// other side wrong about the worker for good; a lost data block is one cycle
// of measured values, and a lost result is forgotten by the command side's
// bookkeeping of pending requests. The full codes are in WorkerBoundaryErrors.h.
// The command side reads none of the worker's lists while a source holds the
// settings lock (the user may take minutes over a question meanwhile): the
// data blocks' bound holds what the worker measures in that time, so that
// every cycle reaches the sources once the lock is given back.
//
// Both threads may call these getters at any time; the lists lock themselves.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "archive/ZValue.h"
#include "worker_boundary/ZLockedList.h"

// The entries of each list but the data blocks'.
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

// The bytes a data block holds: the block, the room of its list of values
// and each value of its class (the heap's own overhead not counted).
size_t VornWorkerDataBlockBytes(const VornWorkerDataBlock& block);

// The bound in bytes of the data blocks' list: five minutes of cycles held
// while the settings are locked, at 100 cycles a second, each cycle three
// blocks with 40 values between them, each block's list with room for the
// 40, each value counted as one of the largest class (3D or 6D, 208 bytes
// on a 64-bit build): 30,000 x (3 x (32 + 40 x 8) + 40 x 208) = 281,280,000
// bytes (268 MiB) there. A measurement's cycles are mostly three blocks of
// one pose each (744 bytes), which the bound holds for more than six hours.
inline constexpr size_t kDataBlockHeldSeconds = 300;
inline constexpr size_t kDataBlockCyclesPerSecond = 100;
inline constexpr size_t kDataBlocksPerCycle = 3;
inline constexpr size_t kDataBlockValuesPerCycle = 40;
inline constexpr size_t kLargestValueBytes =
    std::max({sizeof(ZValue1D), sizeof(ZValue3D), sizeof(ZValue6D), sizeof(ZValueTime), sizeof(ZValueCentroid)});
inline constexpr size_t kDataBlockListBytes =
    kDataBlockHeldSeconds * kDataBlockCyclesPerSecond *
    (kDataBlocksPerCycle * (sizeof(VornWorkerDataBlock) + kDataBlockValuesPerCycle * sizeof(std::unique_ptr<ZValue>)) +
     kDataBlockValuesPerCycle * kLargestValueBytes);

class VornWorkerCommandBoundaryInterface {
public:
    virtual ~VornWorkerCommandBoundaryInterface();

    virtual ZLockedList<VornWorkerCommandItem>& GetCommandQueue() = 0;
    virtual ZLockedList<VornWorkerResultItem>& GetResultQueue() = 0;
    virtual ZLockedList<int>& GetStateChangeQueue() = 0;
    virtual ZLockedList<VornWorkerDataBlock>& GetChannelDataQueue() = 0;
    virtual ZLockedList<int>& GetButtonEventQueue() = 0;
};
