#pragma once
// The events of an output-protocol script. The parser builds each event with
// its commands; the protocol engine initialises every event once and then,
// every cycle, first asks every event whether it fired (Test) and then lets
// every event run its commands if it did (Execute).
//
//   for (auto& event : events) if (event->Test()) ++shared.firedEventCount;
//   for (auto& event : events) event->Execute();
//
// Events belong to the protocol thread; they borrow the script runtime,
// which outlives them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/protocol/CCommandClass.h"
#include "core/Clock.h"

class CVarClass;
class ScriptVariableTable;
class ProtocolSharedState;
struct CProbeFrame;
struct ScriptRuntime;

using ScriptCommandList = std::vector<std::unique_ptr<CCommandClass>>;

class CEventClass {
public:
    explicit CEventClass(std::string name);
    virtual ~CEventClass();
    CEventClass(const CEventClass&) = delete;
    CEventClass& operator=(const CEventClass&) = delete;

    // Prepares every command in order; true.
    [[nodiscard]] virtual bool Initialise();
    // Whether the event fires in this cycle; a true answer also counts in
    // GetFired. The base never fires.
    virtual bool Test();
    // When the event fired, runs every command in order and clears the count.
    virtual void Execute();

    const std::string& GetName() const { return m_name; }
    int32_t GetFired() const { return m_fired; }
    void SetCommands(ScriptCommandList commands) { m_commands = std::move(commands); }
    const ScriptCommandList& GetCommands() const { return m_commands; }

protected:
    void PrepareCommands();
    void RunCommands();

    int32_t m_fired = 0;
    ScriptCommandList m_commands;
    std::string m_name;
};

// "initialise": its commands run once, when the protocol initialises.
class CInitEventClass : public CEventClass {
public:
    CInitEventClass();
    bool Initialise() override;  // prepares, then runs every command
    void Execute() override {}
};

// "error": fires while its error code is 0, which nothing ever sets.
class CErrorEvent : public CEventClass {
public:
    CErrorEvent(int32_t errorCode, std::string errorText);
    bool Test() override;

private:
    int32_t m_errorCode;
    std::string m_errorText;
};

// "idle": fires when no event before it in the list fired in this cycle.
class CIdleEvent : public CEventClass {
public:
    // Borrows the engine's count of events fired in this cycle.
    explicit CIdleEvent(const int32_t& firedEventCount);
    bool Test() override;

private:
    const int32_t& m_firedEventCount;
};

// "button(n)": fires when probe button n (1 to 32) is released. A number
// outside 1 to 32 names no button, and the event never fires.
class CBitSetEvent : public CEventClass {
public:
    // Looks "#Button" up in the table; without it the event reports and
    // never fires.
    CBitSetEvent(int bitNumber, const ScriptVariableTable& variables);
    bool Test() override;

private:
    uint32_t m_mask = 0;
    int32_t m_current = 0;
    int32_t m_previous = 0;
    CVarClass* m_button = nullptr;  // in the engine's table
};

// "time(ms)": fires when its interval, read once at initialisation, has
// passed since it last fired. A negative interval never fires.
class CTimerEvent : public CEventClass {
public:
    CTimerEvent(CVarClass& interval, const Clock& clock);
    bool Initialise() override;
    bool Test() override;

private:
    CVarClass& m_intervalVariable;  // in the engine's table
    int64_t m_intervalMs = 0;
    Clock m_clock;
    Clock::TimePoint m_start{};
};

// "trigger": fires when it took a probe frame from the probe-frame buffer
// into the trigger frame; one frame a cycle, none while the camera-jump
// dialog holds the buffer.
class CTriggerEvent : public CEventClass {
public:
    explicit CTriggerEvent(CProbeFrame& triggerFrame);
    bool Test() override;

private:
    CProbeFrame& m_triggerFrame;  // the engine's
};

// "receive(text)": fires when a message received on the serial port equals
// its text. Every receive event steps the one state machine of the shared
// state by one step a test.
class CReceiveEvent : public CEventClass {
public:
    // clock: when a failed read is told again (ScriptReceiveState::readFailures).
    CReceiveEvent(ProtocolSharedState& shared, std::string pattern, Clock clock = {});
    ~CReceiveEvent() override;
    bool Test() override;

private:
    void Step();

    ProtocolSharedState& m_shared;
    std::string m_pattern;
    Clock m_clock;
};

// The most a receive event reads from the port in one test.
constexpr size_t kReceiveReadBytes = 200;
// Received text kept while no message is cut out of it: beyond this, the
// oldest bytes are dropped, so a host that never sends an end marker cannot
// fill the memory.
constexpr size_t kMaxReceivedBytes = 1 << 16;
