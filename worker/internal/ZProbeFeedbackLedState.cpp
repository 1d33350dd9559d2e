/*
 * Blinks a probe feedback LED through three states that share the LED's times and watches. Update
 * compares a watch with its limit and asks the LED to change state when the limit is passed. The
 * new state's Enter then calls the matching leaving hook on the old one, which restarts watches or
 * clears times before the change is logged. The period watch starts with the on phase and runs on
 * through the off phase after it, so the two together fill one period. A limit of -1 never runs
 * out.
 */
#include "worker/internal/ZProbeFeedbackLedState.h"

#include "core/ZLogger.h"

namespace {

void LogProbeFeedbackLedLifetime(int eventType, int classNumber, const void* object)
{
    ZLogger::GetInstance()->Log(eventType, 0, classNumber, 0, object, nullptr);
}

}  // namespace

// ---- base ------------------------------------------------------------------------

ZProbeFeedbackLedState::ZProbeFeedbackLedState(ZProbeFeedbackLed* led) : m_led(led)
{
    // Runs ahead of the derived constructor, so each state object leaves two construction records,
    // the first of them under the base module.
    ZLogger::GetInstance()->RegisterClassName(kProbeFeedbackLedStateModule, "ZProbeFeedbackLedState");
    LogProbeFeedbackLedLifetime(kLogConstruction, kProbeFeedbackLedStateModule, this);
}

ZProbeFeedbackLedState::~ZProbeFeedbackLedState()
{
    LogProbeFeedbackLedLifetime(kLogDestruction, kProbeFeedbackLedStateModule, this);
}

// A state overrides only the hooks that have work to do. Neither active state overrides
// LeaveToActiveOff, so going from on to off leaves the period watch running.
void ZProbeFeedbackLedState::LeaveToActiveOff(ZProbeFeedbackLedState*) {}
void ZProbeFeedbackLedState::LeaveToActiveOn(ZProbeFeedbackLedState*) {}
void ZProbeFeedbackLedState::LeaveToNotActive(ZProbeFeedbackLedState*) {}

void ZProbeFeedbackLedState::ClearTimes()
{
    // The times become 0, not -1, so they still act as limits: an active state entered without new
    // times would end as soon as the total watch passes 0 ms.
    SetDuration(0);
    SetPeriod(0);
    SetOnTime(0);
}

void ZProbeFeedbackLedState::RestartOnPhase()
{
    // Both watches start together. With an on time of 200 ms and a period of 1000 ms, the on phase
    // ends just after 200 ms and the off phase just after 1000 ms, about 800 ms later.
    GetOnPhaseTimer().Start();
    GetOffPhaseTimer().Start();
}

bool ZProbeFeedbackLedState::EndIfDurationOver()
{
    // The limit itself still counts as running: with a duration of 500, an elapsed 500 ms returns
    // false and 501 ms ends the blinking. After a true result Update must return, as the state has
    // already been asked to change.
    if (GetDuration() == -1 || GetTotalTimer().GetElapsedMs() <= GetDuration()) return false;
    SetLedState(ZProbeFeedbackLed::NOTACTIVE);
    return true;
}

void ZProbeFeedbackLedState::LogEntered(int classNumber, int32_t state) const
{
    // Records the LED and not the state object, so the changes of one LED can be followed by one
    // address across the three modules.
    ZLogger::GetInstance()->Log(kLogStateChange, state, classNumber, 0, m_led, nullptr);
}

// ---- not active --------------------------------------------------------------------

ZProbeFeedbackLedStateNotActive::ZProbeFeedbackLedStateNotActive(ZProbeFeedbackLed* led)
    : ZProbeFeedbackLedState(led)
{
    ZLogger::GetInstance()->RegisterClassName(kProbeFeedbackLedNotActiveModule, "ZProbeFeedbackLedStateNotActive");
    LogProbeFeedbackLedLifetime(kLogConstruction, kProbeFeedbackLedNotActiveModule, this);
}

ZProbeFeedbackLedStateNotActive::~ZProbeFeedbackLedStateNotActive()
{
    LogProbeFeedbackLedLifetime(kLogDestruction, kProbeFeedbackLedNotActiveModule, this);
}

void ZProbeFeedbackLedStateNotActive::Update() {}

void ZProbeFeedbackLedStateNotActive::Enter(ZProbeFeedbackLedState* oldState)
{
    // The hook is called on the old state, so what is restarted or cleared depends on both ends of
    // the change. oldState must not be null.
    oldState->LeaveToNotActive(this);
    LogEntered(kProbeFeedbackLedNotActiveModule, ZProbeFeedbackLed::NOTACTIVE);
}

void ZProbeFeedbackLedStateNotActive::LeaveToActiveOff(ZProbeFeedbackLedState*)
{
    // An LED that begins in the off phase stays dark for a full period before it first lights.
    GetOffPhaseTimer().Start();
}

void ZProbeFeedbackLedStateNotActive::LeaveToActiveOn(ZProbeFeedbackLedState*)
{
    RestartOnPhase();
}

// ---- active, off phase -------------------------------------------------------------

ZProbeFeedbackLedStateActiveOff::ZProbeFeedbackLedStateActiveOff(ZProbeFeedbackLed* led)
    : ZProbeFeedbackLedState(led)
{
    ZLogger::GetInstance()->RegisterClassName(kProbeFeedbackLedActiveOffModule, "ZProbeFeedbackLedStateActiveOff");
    LogProbeFeedbackLedLifetime(kLogConstruction, kProbeFeedbackLedActiveOffModule, this);
}

ZProbeFeedbackLedStateActiveOff::~ZProbeFeedbackLedStateActiveOff()
{
    LogProbeFeedbackLedLifetime(kLogDestruction, kProbeFeedbackLedActiveOffModule, this);
}

void ZProbeFeedbackLedStateActiveOff::Update()
{
    // Comes first so that an LED whose total time is over is switched off instead of starting
    // another on phase.
    if (EndIfDurationOver()) return;
    if (GetPeriod() != -1 && GetOffPhaseTimer().GetElapsedMs() > GetPeriod()) {
        // An on time of 0 keeps the LED in its off phase, period after period.
        if (GetOnTime() > 0) SetLedState(ZProbeFeedbackLed::ACTIVEON);
        // Begins the next period also when no on phase follows; without it the check above would
        // succeed at every later Update.
        GetOffPhaseTimer().Start();
    }
}

void ZProbeFeedbackLedStateActiveOff::Enter(ZProbeFeedbackLedState* oldState)
{
    oldState->LeaveToActiveOff(this);
    LogEntered(kProbeFeedbackLedActiveOffModule, ZProbeFeedbackLed::ACTIVEOFF);
}

void ZProbeFeedbackLedStateActiveOff::LeaveToActiveOn(ZProbeFeedbackLedState*)
{
    RestartOnPhase();
}

void ZProbeFeedbackLedStateActiveOff::LeaveToNotActive(ZProbeFeedbackLedState*)
{
    // The times are cleared on any change to NOTACTIVE, not only when the duration ran out.
    ClearTimes();
}

// ---- active, on phase ----------------------------------------------------------------

ZProbeFeedbackLedStateActiveOn::ZProbeFeedbackLedStateActiveOn(ZProbeFeedbackLed* led)
    : ZProbeFeedbackLedState(led)
{
    ZLogger::GetInstance()->RegisterClassName(kProbeFeedbackLedActiveOnModule, "ZProbeFeedbackLedStateActiveOn");
    LogProbeFeedbackLedLifetime(kLogConstruction, kProbeFeedbackLedActiveOnModule, this);
}

ZProbeFeedbackLedStateActiveOn::~ZProbeFeedbackLedStateActiveOn()
{
    LogProbeFeedbackLedLifetime(kLogDestruction, kProbeFeedbackLedActiveOnModule, this);
}

void ZProbeFeedbackLedStateActiveOn::Update()
{
    if (EndIfDurationOver()) return;
    // The period watch runs on, so the period counts from the start of the on phase.
    if (GetOnTime() != -1 && GetOnPhaseTimer().GetElapsedMs() > GetOnTime()) {
        // Not reached with an on time of -1: the LED then stays lit until its duration ends or
        // another state is set.
        SetLedState(ZProbeFeedbackLed::ACTIVEOFF);
    }
}

void ZProbeFeedbackLedStateActiveOn::Enter(ZProbeFeedbackLedState* oldState)
{
    oldState->LeaveToActiveOn(this);
    LogEntered(kProbeFeedbackLedActiveOnModule, ZProbeFeedbackLed::ACTIVEON);
}

void ZProbeFeedbackLedStateActiveOn::LeaveToActiveOn(ZProbeFeedbackLedState*)
{
    // When one on phase follows another directly, both watches begin again, so the new one gets
    // its full on time.
    RestartOnPhase();
}

void ZProbeFeedbackLedStateActiveOn::LeaveToNotActive(ZProbeFeedbackLedState*)
{
    ClearTimes();
}
