#pragma once
// What the protocol restarter uses of the GUI boundary: a request posted to
// the main window (kind 1: end the output-protocol thread, kind 0: start it;
// other kinds do nothing) and the list into which the application appends
// its answers (0 once the thread has ended, 1 once it has started). The
// application owns the boundary and outlives the command-processor thread.
// PostRequest is called in the command-processor thread and never waits;
// the list takes its own lock.

#include "worker_boundary/ZLockedList.h"

class VornGuiBoundaryInterfaceForProtocolRestarter {
public:
    virtual ~VornGuiBoundaryInterfaceForProtocolRestarter() = default;
    virtual void PostRequest(int kind, int parameter) = 0;
    virtual ZLockedList<int>& GetAnswers() = 0;
};
