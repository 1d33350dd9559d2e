#include "command/protocol/RepeatedFailureGate.h"

bool RepeatedFailureGate::Note(Clock::TimePoint now)
{
    // Every failure, told or not, restarts the quiet spell.
    const bool tell = !m_last || now - *m_last >= kQuietSpell;
    m_last = now;
    return tell;
}
