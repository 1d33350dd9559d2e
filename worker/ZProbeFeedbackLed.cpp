/*
 * Drives the indicator through three state objects, one per state number, which borrow the LED.
 * Activate stores the times and enters a state; from then on time takes effect only when GetState
 * lets the current state object update. ChangeState hands over from one object to the next and
 * then records the new number.
 */
#include "worker/ZProbeFeedbackLed.h"

#include <utility>

#include "core/ZLogger.h"
#include "worker/internal/ZProbeFeedbackLedState.h"

namespace {

void RegisterProbeFeedbackLedNames()
{
    ZLogger* logger = ZLogger::GetInstance();
    logger->RegisterClassName(kProbeFeedbackLedModule, "ZProbeFeedbackLed");
    logger->RegisterStateName(kProbeFeedbackLedNotActiveModule, ZProbeFeedbackLed::NOTACTIVE, "NOTACTIVE");
    logger->RegisterStateName(kProbeFeedbackLedActiveOnModule, ZProbeFeedbackLed::ACTIVEON, "ACTIVEON");
    logger->RegisterStateName(kProbeFeedbackLedActiveOffModule, ZProbeFeedbackLed::ACTIVEOFF, "ACTIVEOFF");
}

}  // namespace

ZProbeFeedbackLed::ZProbeFeedbackLed(Clock clock) : m_clock(std::move(clock))
{
    RegisterProbeFeedbackLedNames();
    m_states[NOTACTIVE] = std::make_unique<ZProbeFeedbackLedStateNotActive>(this);
    m_states[ACTIVEOFF] = std::make_unique<ZProbeFeedbackLedStateActiveOff>(this);
    m_states[ACTIVEON] = std::make_unique<ZProbeFeedbackLedStateActiveOn>(this);
    ZLogger::GetInstance()->Log(kLogConstruction, 0, kProbeFeedbackLedModule, 0, this, nullptr);
}

ZProbeFeedbackLed::~ZProbeFeedbackLed()
{
    ZLogger::GetInstance()->Log(kLogDestruction, 0, kProbeFeedbackLedModule, 0, this, nullptr);
}

void ZProbeFeedbackLed::Activate(int32_t duration, int32_t period, int32_t onTime)
{
    m_duration = duration;
    m_period = period;
    m_onTime = onTime;
    ChangeState(duration != 0 ? ACTIVEON : NOTACTIVE);
    // Restarted on every call, even when the LED is already on: with a duration of 800, a second
    // call at 700 ms keeps it active through 1500.
    m_totalTimer.Start();
}

int32_t ZProbeFeedbackLed::Deactivate()
{
    ChangeState(NOTACTIVE);
    return m_state;
}

int32_t ZProbeFeedbackLed::GetState()
{
    // Update may change the state, so m_state is read only afterwards.
    m_states[m_state]->Update();
    return m_state;
}

void ZProbeFeedbackLed::ChangeState(int32_t state)
{
    // The number indexes m_states, so it is checked first. The current state is not filtered out:
    // going from 2 to 2 enters the on phase afresh, which lets a repeated Activate restart it.
    // m_state still holds the old number while Enter runs.
    if (state < NOTACTIVE || state > ACTIVEON) return;
    m_states[state]->Enter(m_states[m_state].get());
    m_state = state;
}
