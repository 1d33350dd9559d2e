/*
 * Puts the application's integer requests and answers into the queues of m_boundary, one queue for
 * each kind, through a shared helper that reports a failed push.
 */
#include "app/shell/VornAppControllerBoundary.h"

#include "core/DebugOutput.h"

namespace {

// A full queue means its reader is gone; the request is dropped with a line.
void Push(ZLockedList<int>& queue, int value, const char* what)
{
    // The callers get no result, so a lost value shows only in this line, for example "VornApp: a
    // GUI request dropped, its queue is full".
    if (!queue.PushBack(value)) DebugLine(std::string("VornApp: ") + what + " dropped, its queue is full\n");
}

}  // namespace

void VornAppControllerBoundary::PushRequest(int request)
{
    Push(m_boundary.GetGuiCommandQueue(), request, "a GUI request");
}

void VornAppControllerBoundary::PostProbeMonitorAnswer(int answer)
{
    Push(m_boundary.GetNewTipAnswerQueue(), answer, "an answer to the probe monitor");
}

void VornAppControllerBoundary::PostProtocolRestarterAnswer(int answer)
{
    Push(m_boundary.GetProtocolRestartAnswerQueue(), answer, "an answer to the protocol restarter");
}

void VornAppControllerBoundary::PostDynRefFileAnswer(int answer)
{
    Push(m_boundary.GetDynRefFileEventQueue(), answer, "a dynamic-reference file change");
}
