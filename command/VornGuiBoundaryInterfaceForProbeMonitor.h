#pragma once
// What the probe monitor uses of the GUI boundary: a request posted to the
// main window (kind 0: show the new-tip dialog; other kinds do nothing) and
// the list of answers (0 reuse the stored model, 1 recalibrate, 2 the
// handheld-probe calibration has ended). The application owns the boundary
// and outlives the command-processor thread. PostRequest never waits; the
// list takes its own lock.

#include "worker_boundary/ZLockedList.h"

class VornGuiBoundaryInterfaceForProbeMonitor {
public:
    virtual ~VornGuiBoundaryInterfaceForProbeMonitor() = default;
    virtual void PostRequest(int kind, int parameter) = 0;
    virtual ZLockedList<int>& GetAnswers() = 0;
};
