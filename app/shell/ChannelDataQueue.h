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
// record is never freed twice. The procedure may stop reading for a while
// (a dialog, the calculation): beyond kChannelDataCapacity records the
// oldest goes, counted and logged, as stale bar positions are of no use.
//
//   ChannelDataQueue& queue = *boundary.GetChannelDataQueue();
//   DovanCycleBlock record;
//   while (queue.PopFront(record)) Evaluate(record.first, record.second);
//   queue.GetPushSignal().WaitFor(limit);   // the one reader waits for the next

#include <cstddef>

#include "command/VornGuiBoundaryInterfaceForDovanMonitor.h"
#include "worker_boundary/WakeSignal.h"
#include "worker_boundary/ZLockedList.h"

inline constexpr size_t kChannelDataCapacity = 4096;

class ChannelDataQueue : public ZLockedList<DovanCycleBlock> {
public:
    ChannelDataQueue();

    // Raised by every push: the procedure waits on it for the next record.
    WakeSignal& GetPushSignal() { return m_pushed; }

private:
    // Handed to the list before it is built; the list raises it only on a
    // push, after the whole queue stands.
    WakeSignal m_pushed;
};
