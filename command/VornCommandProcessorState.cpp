#include "command/VornCommandProcessorState.h"

#include "command/CommandErrors.h"
#include "command/VornCommandProcessor.h"
#include "core/Status.h"
#include "core/ZErrorReport.h"

// ---------------------------------------------------------------- base

int VornCommandProcessorState::OnWorkerStateChange(int, int)
{
    return 0;
}

int VornCommandProcessorState::TransitionTo(VornCommandProcessorStateError*)
{
    return 0;
}
int VornCommandProcessorState::TransitionTo(VornCommandProcessorStateInactiveInterrupted*)
{
    return SetRootErrorFromMap(VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_INACTIVEINTERRUPTED, this);
}
int VornCommandProcessorState::TransitionTo(VornCommandProcessorStateActiveInterrupted*)
{
    return SetRootErrorFromMap(VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_ACTIVEINTERRUPTED, this);
}
int VornCommandProcessorState::TransitionTo(VornCommandProcessorStateInactiveUpdating*)
{
    return SetRootErrorFromMap(VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_INACTIVEUPDATING, this);
}
int VornCommandProcessorState::TransitionTo(VornCommandProcessorStateActiveUpdating*)
{
    return SetRootErrorFromMap(VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_ACTIVEUPDATING, this);
}
int VornCommandProcessorState::TransitionTo(VornCommandProcessorStateInactive*)
{
    return SetRootErrorFromMap(VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_INACTIVE, this);
}
int VornCommandProcessorState::TransitionTo(VornCommandProcessorStateActive*)
{
    return SetRootErrorFromMap(VORNCOMMANDPROCESSORSTATE_TRANSITIONTO_ACTIVE, this);
}

int VornCommandProcessorState::ExecuteCommand(int commandCode, unsigned int commandId)
{
    return m_processor->ExecuteCommand(commandCode, commandId);
}

int VornCommandProcessorState::RequestStateChange(int fromState, int toState)
{
    if (m_processor->GetCurrentStateId() != fromState) return 0;
    if (m_processor->ChangeState(toState) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSORSTATE_REQUESTSTATECHANGE, this);
    }
    return 0;
}

int VornCommandProcessorState::GetTargetWorkerState() const
{
    return m_processor->GetTargetWorkerState();
}

void VornCommandProcessorState::ResetTargetWorkerState()
{
    m_processor->ResetTargetWorkerState();
}

// ---------------------------------------------------------------- ACTIVE

int VornCommandProcessorStateActive::HandleWorkerEvents()
{
    return Processor()->HandleWorkerEvents();
}
int VornCommandProcessorStateActive::EnterFrom(VornCommandProcessorState& current)
{
    return current.TransitionTo(this);
}
int VornCommandProcessorStateActive::TransitionTo(VornCommandProcessorStateError*)
{
    // Measuring stops while the error is handled; nobody waits for this answer.
    // ERROR is entered all the same: a refused STOP (a worker that takes no
    // commands) is in the error tree and the log, and handling the error
    // must not wait for the worker.
    BestEffort(ExecuteCommand(kWorkerCommandStop, 0));
    return 0;
}
int VornCommandProcessorStateActive::TransitionTo(VornCommandProcessorStateActiveInterrupted*)
{
    // A calibration asked for while measuring stops the measurement first;
    // without the STOP queued, the state does not change.
    return ExecuteCommand(kWorkerCommandStop, 0);
}
int VornCommandProcessorStateActive::TransitionTo(VornCommandProcessorStateActiveUpdating*)
{
    return 0;
}
int VornCommandProcessorStateActive::TransitionTo(VornCommandProcessorStateInactive*)
{
    return 0;
}
int VornCommandProcessorStateActive::TransitionTo(VornCommandProcessorStateActive*)
{
    return 0;
}

// ---------------------------------------------------------------- INACTIVE

int VornCommandProcessorStateInactive::HandleWorkerEvents()
{
    return Processor()->HandleWorkerEvents();
}
int VornCommandProcessorStateInactive::EnterFrom(VornCommandProcessorState& current)
{
    return current.TransitionTo(this);
}
int VornCommandProcessorStateInactive::TransitionTo(VornCommandProcessorStateInactiveInterrupted*)
{
    return 0;
}
int VornCommandProcessorStateInactive::TransitionTo(VornCommandProcessorStateInactiveUpdating*)
{
    return 0;
}
int VornCommandProcessorStateInactive::TransitionTo(VornCommandProcessorStateInactive*)
{
    return 0;
}
int VornCommandProcessorStateInactive::TransitionTo(VornCommandProcessorStateActive*)
{
    return 0;
}

// ---------------------------------------------------------------- the updating states

int VornCommandProcessorStateActiveUpdating::EnterFrom(VornCommandProcessorState& current)
{
    return current.TransitionTo(this);
}
int VornCommandProcessorStateActiveUpdating::TransitionTo(VornCommandProcessorStateError*)
{
    // The worker measures while a source holds the settings lock: as from
    // ACTIVE, it stops while the error is handled, so that it is idle when
    // the error is resumed and the processor takes it as INACTIVE (a
    // calibration queued then finds it ready). ERROR is entered all the same.
    BestEffort(ExecuteCommand(kWorkerCommandStop, 0));
    return 0;
}
int VornCommandProcessorStateActiveUpdating::TransitionTo(VornCommandProcessorStateActive*)
{
    return 0;
}

int VornCommandProcessorStateInactiveUpdating::EnterFrom(VornCommandProcessorState& current)
{
    return current.TransitionTo(this);
}
int VornCommandProcessorStateInactiveUpdating::TransitionTo(VornCommandProcessorStateInactive*)
{
    return 0;
}

// ---------------------------------------------------------------- the interrupted states

int VornCommandProcessorStateInterrupted::HandleWorkerEvents()
{
    return Processor()->HandleWorkerEvents();
}

int VornCommandProcessorStateInterrupted::OnWorkerStateChange(int previousReported, int newReported)
{
    const int target = GetTargetWorkerState();
    int status = 0;
    if (!m_targetReached && target != VornCommandProcessor::kNoTarget && previousReported != target &&
        newReported == target) {
        m_targetReached = true;
        status = OnWorkerTargetStateReached();
    } else if (m_targetReached && previousReported == target && newReported != target) {
        m_targetReached = false;
        status = OnWorkerTargetStateLeft();
    } else {
        return 0;
    }
    return status != 0 ? AddCascadedError(WatchErrorCode(), this) : 0;
}

int VornCommandProcessorStateActiveInterrupted::EnterFrom(VornCommandProcessorState& current)
{
    return current.TransitionTo(this);
}
int VornCommandProcessorStateActiveInterrupted::TransitionTo(VornCommandProcessorStateActive*)
{
    // Back to measuring: restart it unless the interruption was ended by hand.
    // Without the START queued, the state and its target stay as they are.
    if (GetTargetWorkerState() != VornCommandProcessor::kNoTarget) {
        const int status = Processor()->QueueStartAfterInterruption();
        if (status != 0) return status;
    }
    ResetTargetWorkerState();
    return 0;
}
int VornCommandProcessorStateActiveInterrupted::OnWorkerTargetStateLeft()
{
    if (RequestStateChange(ACTIVEINTERRUPTED, ACTIVE) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSORSTATEACTIVEINTERRUPTED_ONWORKERTARGETSTATELEFT, this);
    }
    return 0;
}
int VornCommandProcessorStateActiveInterrupted::WatchErrorCode() const
{
    return VORNCOMMANDPROCESSORSTATEACTIVEINTERRUPTED_ONWORKERSTATECHANGE;
}

int VornCommandProcessorStateInactiveInterrupted::EnterFrom(VornCommandProcessorState& current)
{
    return current.TransitionTo(this);
}
int VornCommandProcessorStateInactiveInterrupted::TransitionTo(VornCommandProcessorStateInactive*)
{
    return 0;
}
int VornCommandProcessorStateInactiveInterrupted::OnWorkerTargetStateLeft()
{
    ResetTargetWorkerState();
    if (RequestStateChange(INACTIVEINTERRUPTED, INACTIVE) != 0) {
        return AddCascadedError(VORNCOMMANDPROCESSORSTATEINACTIVEINTERRUPTED_ONWORKERTARGETSTATELEFT, this);
    }
    return 0;
}
int VornCommandProcessorStateInactiveInterrupted::WatchErrorCode() const
{
    return VORNCOMMANDPROCESSORSTATEINACTIVEINTERRUPTED_ONWORKERSTATECHANGE;
}

// ---------------------------------------------------------------- ERROR

int VornCommandProcessorStateError::EnterFrom(VornCommandProcessorState& current)
{
    return current.TransitionTo(this);
}
int VornCommandProcessorStateError::TransitionTo(VornCommandProcessorStateInactive*)
{
    return 0;
}
int VornCommandProcessorStateError::TransitionTo(VornCommandProcessorStateInactiveInterrupted*)
{
    // The error is resumed while the worker is still in a calibration (one
    // that does not concern the worker, as a client's connection lost): the
    // calibration runs on, and its end is watched as before the error.
    return 0;
}
