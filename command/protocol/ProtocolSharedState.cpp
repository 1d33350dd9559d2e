/*
 * Guards the echo output with one lock and provides the process-wide shared state.
 */
#include "command/protocol/ProtocolSharedState.h"

#include <utility>

#include "core/NoDestructor.h"

void ProtocolSharedState::SetDebugOutput(DebugOutput output)
{
    ZScopedLock lock(m_debugSection);
    m_debugOutput = std::move(output);
}

void ProtocolSharedState::WithdrawDebugOutput()
{
    ZScopedLock lock(m_debugSection);
    m_debugOutput = nullptr;
}

void ProtocolSharedState::WriteDebugOutput(const std::string& text)
{
    // The lock is held during the callback, so WithdrawDebugOutput returns only once a running
    // call has ended.
    ZScopedLock lock(m_debugSection);
    if (m_debugOutput) m_debugOutput(text);
}

ProtocolSharedState& GetProtocolSharedState()
{
    static NoDestructor<ProtocolSharedState> shared;
    return *shared;
}
