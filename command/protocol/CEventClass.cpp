/*
 * Decides in each cycle which script events fire and runs their commands. Test raises m_fired when
 * an event's condition holds, and Execute runs the commands and clears it, so conditions are
 * settled before commands change anything. Initialise must come first: it prepares the commands,
 * starts the timer and runs the initialise event. Receive events differ from the rest, as they
 * share one buffer and one state machine in ProtocolSharedState.
 */
#include "command/protocol/CEventClass.h"

#include <cmath>
#include <limits>
#include <utility>

#include "app_data/VornThreadInterface.h"
#include "command/protocol/CCommandClass.h"
#include "command/protocol/CVarClass.h"
#include "command/protocol/ProtocolSharedState.h"
#include "command/protocol/ScriptMessages.h"
#include "command/protocol/internal/ScriptTexts.h"
#include "command/protocol/internal/ScriptValues.h"
#include "core/Status.h"

CEventClass::CEventClass(std::string name) : m_name(std::move(name)) {}

CEventClass::~CEventClass() = default;

void CEventClass::PrepareCommands()
{
    for (const auto& command : m_commands) BestEffort(command->Prepare());
}

void CEventClass::RunCommands()
{
    // The loop does not look at the results, so a command that fails does not keep the later ones
    // from running.
    for (const auto& command : m_commands) BestEffort(command->Execute());
}

bool CEventClass::Initialise()
{
    PrepareCommands();
    return true;
}

bool CEventClass::Test()
{
    return false;
}

// m_fired is a count, but the commands run once however high it is. It is cleared after they ran,
// so they still see the event as fired.
void CEventClass::Execute()
{
    if (m_fired == 0) return;
    RunCommands();
    m_fired = 0;
}

CInitEventClass::CInitEventClass() : CEventClass("Init")
{
    m_fired = 1;
}

bool CInitEventClass::Initialise()
{
    // Every command is prepared before the first one runs.
    PrepareCommands();
    RunCommands();
    return true;
}

CErrorEvent::CErrorEvent(int32_t errorCode, std::string errorText)
    : CEventClass("Error"), m_errorCode(errorCode), m_errorText(std::move(errorText))
{
}

bool CErrorEvent::Test()
{
    if (m_errorCode != 0) return false;
    ++m_fired;
    return true;
}

// Keeps a reference, not a copy: Test must see the count as it stands when its turn in the list
// comes.
CIdleEvent::CIdleEvent(const int32_t& firedEventCount) : CEventClass("Idle"), m_firedEventCount(firedEventCount) {}

bool CIdleEvent::Test()
{
    if (m_firedEventCount != 0) return false;
    ++m_fired;
    return true;
}

CBitSetEvent::CBitSetEvent(int bitNumber, const ScriptVariableTable& variables)
    : CEventClass("Button"), m_button(variables.Find("#Button"))
{
    // Button 2 gives mask 2 and button 32 gives 0x80000000. Other numbers leave the mask 0, which
    // Test takes as no button; shifting by them would be undefined.
    if (bitNumber >= 1 && bitNumber <= 32) m_mask = 1u << (bitNumber - 1);
    if (m_button == nullptr) PushScriptMessage(script_texts::UnknownVariable("#Button"));
}

bool CBitSetEvent::Test()
{
    if (m_button == nullptr || m_mask == 0) return false;
    // Going through 64 bits keeps all 32 button bits: 4294967295 does not fit an int32_t.
    const uint32_t bits = static_cast<uint32_t>(script_values::TruncateToInt64(m_button->GetNumber()));
    m_current = (bits & m_mask) == m_mask ? 1 : 0;
    // Fires on the change from 1 to 0 only. As m_previous starts at 0, a button that is up at the
    // start does not count as released.
    const bool released = m_current == 0 && m_previous == 1;
    m_previous = m_current;
    if (!released) return false;
    ++m_fired;
    return true;
}

CTimerEvent::CTimerEvent(CVarClass& interval, const Clock& clock)
    : CEventClass("Time"), m_intervalVariable(interval), m_clock(clock)
{
}

bool CTimerEvent::Initialise()
{
    // Later changes of the variable have no effect until the event is initialised again.
    m_intervalMs = script_values::TruncateToInt64(m_intervalVariable.GetNumber());
    m_start = m_clock.Now();
    PrepareCommands();
    return true;
}

bool CTimerEvent::Test()
{
    // A negative interval never elapses; it is no huge unsigned one.
    if (m_intervalMs < 0) return false;
    if (m_clock.ElapsedMs(m_start) < m_intervalMs) return false;
    // Counts from now, not from the moment the interval ended, so a late cycle is not made up for.
    // With 1000 ms and a cycle every 400 ms it fires at 1200 and 2400.
    m_start = m_clock.Now();
    ++m_fired;
    return true;
}

CTriggerEvent::CTriggerEvent(CProbeFrame& triggerFrame) : CEventClass("Trigger"), m_triggerFrame(triggerFrame) {}

bool CTriggerEvent::Test()
{
    // Must come before the pop, which takes the frame out of the buffer; this way frames wait
    // there until the dialog is done.
    if (VornThreadInterface::GetDialogReservation() != 0) return false;
    if (VornThreadInterface::PopProbeFrame(m_triggerFrame) == 0) return false;
    ++m_fired;
    return true;
}

CReceiveEvent::CReceiveEvent(ProtocolSharedState& shared, std::string pattern, Clock clock)
    : CEventClass("Receive"), m_shared(shared), m_pattern(std::move(pattern)), m_clock(std::move(clock))
{
    // Step compares a message as often as this count says, so the constructor and destructor must
    // keep it equal to the number of living receive events.
    ++m_shared.receive.eventCount;
    // A script parsed anew (the protocol restarted) tells a failed read
    // again; the engine that parsed it gives the gate its log.
    m_shared.receive.readFailures = RepeatedFailureGate();
    if (m_pattern.size() > m_shared.receive.longestPattern) m_shared.receive.longestPattern = m_pattern.size();
}

CReceiveEvent::~CReceiveEvent()
{
    --m_shared.receive.eventCount;
}

bool CReceiveEvent::Test()
{
    ScriptReceiveState& receive = m_shared.receive;
    // A missing port counts as a failed read. Step still runs afterwards, so text received earlier
    // is matched even while the line is down.
    if (m_shared.serialPort == nullptr || !m_shared.serialPort->ReadAvailable(receive.received, kReceiveReadBytes)) {
        if (receive.readFailures.Note(m_clock.Now(), script_texts::kReadSerialFailed)) {
            PushScriptMessage(script_texts::kReadSerialFailed);
        }
    } else {
        receive.readFailures.NoteSuccess(m_clock.Now());
    }
    if (receive.received.size() > kMaxReceivedBytes) {
        receive.received.erase(0, receive.received.size() - kMaxReceivedBytes);
    }
    Step();
    return m_fired != 0;
}

// Makes one move for each call: 0 resets, 1 looks for the start marker, 2 cuts out a message, 3
// compares it. With a single event a match takes four tests; with several, they share the moves in
// list order.
void CReceiveEvent::Step()
{
    ScriptReceiveState& receive = m_shared.receive;
    switch (receive.state) {
    case 0:
        receive.compared = 0;
        receive.matched = 0;
        receive.message.clear();
        receive.state = 1;
        break;
    case 1: {
        if (m_shared.StartString.empty()) {
            receive.state = 2;
            break;
        }
        const size_t start = receive.received.find(m_shared.StartString);
        if (start == std::string::npos) break;
        // Drops the marker and all before it: "xx$ABC*$DE" becomes "ABC*$DE". State 2 then cuts
        // out "ABC" and leaves "$DE".
        receive.received.erase(0, start + m_shared.StartString.size());
        receive.message = receive.received;
        receive.state = 2;
        break;
    }
    case 2: {
        size_t cut = std::string::npos;
        size_t skip = 0;
        if (!m_shared.EndString.empty()) {
            cut = receive.received.find(m_shared.EndString);
            skip = m_shared.EndString.size();
        } else if (receive.received.size() >= receive.longestPattern) {
            // Without an end marker, messages have the length of the longest pattern, so a shorter
            // pattern cannot equal one.
            cut = receive.longestPattern;
        }
        if (cut == std::string::npos) break;
        receive.message = receive.received.substr(0, cut);
        receive.received.erase(0, cut + skip);
        receive.state = 3;
        break;
    }
    case 3:
        if (receive.message == m_pattern) {
            receive.matched = 1;
            ++m_fired;
        }
        ++receive.compared;
        // The message stays until as many comparisons were made as there are events, so each event
        // gets its turn. Without a match the way back to 0 takes one more step, through 4.
        if (receive.compared >= receive.eventCount) receive.state = receive.matched != 0 ? 0 : 4;
        break;
    default:
        receive.state = 0;
        break;
    }
}
