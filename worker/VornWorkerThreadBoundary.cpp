/*
 * Keeps two independent marks: clearing the run flag leaves the active mark alone, which changes
 * only when the started or ended signal is called.
 */
#include "worker/VornWorkerThreadBoundary.h"

#include "core/DebugOutput.h"

VornWorkerThreadBoundaryInterfaceForWorker::~VornWorkerThreadBoundaryInterfaceForWorker() = default;

VornWorkerThreadBoundary::VornWorkerThreadBoundary(VornGuiDocument* document, VornThreadInterface* hub)
    : m_document(document), m_hub(hub)
{
}

VornWorkerThreadBoundary::~VornWorkerThreadBoundary() = default;

bool VornWorkerThreadBoundary::GetWorkerThreadRun()
{
    ZScopedLock lock(m_section);
    return m_run;
}

void VornWorkerThreadBoundary::SetWorkerThreadRun(bool run)
{
    ZScopedLock lock(m_section);
    // Wakes nobody; the worker sees it at its next GetWorkerThreadRun().
    m_run = run;
}

void VornWorkerThreadBoundary::SignalWorkerThreadStarted()
{
    m_active = true;
}

void VornWorkerThreadBoundary::SignalWorkerThreadEnded()
{
    DebugLine("VornWorkerThreadBoundary::SignalWorkerThreadEnded()\n");
    // Cleared last, so DebugLine has returned before IsWorkerThreadActive() turns false.
    m_active = false;
}
