#pragma once
// The application's handle on the worker thread: the run flag that it sets
// and clears, the mark that tells whether the thread runs its cycles, and the
// two application objects the worker needs (the GUI document and the hub of
// the data exchanged with the protocol and camera-jump threads).
//
//   VornWorkerThreadBoundary boundary(&document, &hub);   // application
//   boundary.SetWorkerThreadRun(true);  ... start WorkerThread ...
//   while (!boundary.IsWorkerThreadActive()) ...           // never blocks
//   boundary.SetWorkerThreadRun(false);                    // asks it to end
//
// Any thread; the flag is guarded by the boundary's lock, the active mark is
// atomic.

#include <atomic>

#include "core/ZCriticalSection.h"

class VornGuiDocument;
class VornThreadInterface;

class VornWorkerThreadBoundaryInterfaceForWorker {
public:
    virtual ~VornWorkerThreadBoundaryInterfaceForWorker();
    virtual VornGuiDocument* GetGuiDocument() = 0;
    virtual VornThreadInterface* GetThreadInterface() = 0;
    virtual bool GetWorkerThreadRun() = 0;
    virtual void SignalWorkerThreadStarted() = 0;
    virtual void SignalWorkerThreadEnded() = 0;
};

class VornWorkerThreadBoundary : public VornWorkerThreadBoundaryInterfaceForWorker {
public:
    // Both are borrowed and outlive the boundary.
    VornWorkerThreadBoundary(VornGuiDocument* document, VornThreadInterface* hub);
    ~VornWorkerThreadBoundary() override;
    VornWorkerThreadBoundary(const VornWorkerThreadBoundary&) = delete;
    VornWorkerThreadBoundary& operator=(const VornWorkerThreadBoundary&) = delete;

    VornGuiDocument* GetGuiDocument() override { return m_document; }
    VornThreadInterface* GetThreadInterface() override { return m_hub; }
    bool GetWorkerThreadRun() override;
    void SignalWorkerThreadStarted() override;
    void SignalWorkerThreadEnded() override;

    void SetWorkerThreadRun(bool run);
    // True while the thread runs its cycle loop; never waits.
    bool IsWorkerThreadActive() const { return m_active.load(); }

private:
    VornGuiDocument* m_document;
    VornThreadInterface* m_hub;
    ZCriticalSection m_section;
    bool m_run = true;   // under m_section
    std::atomic<bool> m_active{false};
};
