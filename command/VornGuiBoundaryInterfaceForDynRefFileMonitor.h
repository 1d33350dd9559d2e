#pragma once
// What the dynamic-reference file monitor uses of the GUI boundary: the main
// window's handler of a changed dynamic-reference file appends one entry to
// this list while the worker measures or calibrates (the value is not looked
// at), and posting that message to the main window. The application owns the
// boundary and outlives the command-processor thread. NotifyMainWindow may be
// called from any thread and never waits; the list takes its own lock.

#include "worker_boundary/ZLockedList.h"

class VornGuiBoundaryInterfaceForDynRefFileMonitor {
public:
    virtual ~VornGuiBoundaryInterfaceForDynRefFileMonitor() = default;
    virtual ZLockedList<int>& GetNotifications() = 0;
    // Tells the main window that the watched file was added or rewritten.
    virtual void NotifyMainWindow() = 0;
};
