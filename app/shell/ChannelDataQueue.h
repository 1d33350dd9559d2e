#pragma once
// The records of the automatic reference bar on their way from the command
// processor's reference-bar monitor to the procedure that evaluates them:
// one record per measurement cycle and output channel group (4: the bar's
// six LEDs X1, X2, D1, D2, Z1, Z2 as 3D values, then its pose as one 6D
// value; 5: three temperatures). The monitor pushes copies; whoever takes a
// record owns its values.
//
// Taking is one locked step (PopFront moves the oldest record out and
// removes it), so two readers can never both get the same record and a
// record is never freed twice. The queue is bounded: the procedure may stop
// reading for a while (a dialog, the calculation), and stale bar positions
// are of no use, so it holds at most kChannelDataCapacity (4,096) records;
// beyond that the oldest goes. Drops are counted
// (GetOverflowCount) and each episode is logged once as it starts and once,
// with the number dropped, when the procedure has taken every record.
//
//   ChannelDataQueue& queue = *boundary.GetChannelDataQueue();
//   DovanCycleBlock record;
//   while (queue.PopFront(record)) Evaluate(record.first, record.second);

#include <cstddef>

#include "command/VornGuiBoundaryInterfaceForDovanMonitor.h"
#include "worker_boundary/ZLockedList.h"

inline constexpr size_t kChannelDataCapacity = 4096;

class ChannelDataQueue : public ZLockedList<DovanCycleBlock> {
public:
    ChannelDataQueue();
};
