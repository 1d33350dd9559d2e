#pragma once
// The script commands besides output: init, set (and "x = y"), wait,
// clearbuffer, getbuffer, add and if-then-else. The parser builds them, the
// event that owns them prepares them once and executes them when it fires.
// They borrow the variables of the engine's table and the script runtime;
// an if-then-else owns the commands of its two lists.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/protocol/CCommandClass.h"
#include "command/protocol/CEventClass.h"

// "init": does nothing.
class CInitCommandClass : public CCommandClass {
public:
    CInitCommandClass(ScriptRuntime& runtime, std::string eventName);
};

// "set(target, source)" and "target = source": copies the source's value
// into the target when both have the same type; otherwise nothing happens.
class CSetCommandClass : public CCommandClass {
public:
    CSetCommandClass(ScriptRuntime& runtime, std::string eventName, CVarClass& target, CVarClass& source);
    bool Execute() override;

private:
    CVarClass& m_target;
    CVarClass& m_source;
};

// "wait(ms)": pauses the protocol thread. The duration is read once, when
// the script is parsed (a variable that is no Number is reported and waits
// 0 ms); the pause lasts what the script asks for, however long, and ends
// within one short slice when the protocol is asked to stop.
class CWaitCommandClass : public CCommandClass {
public:
    CWaitCommandClass(ScriptRuntime& runtime, std::string eventName, CVarClass& duration);
    bool Execute() override;
    int64_t GetDurationMs() const { return m_durationMs; }

private:
    int64_t m_durationMs = 0;
};

// "clearbuffer": empties the probe-frame buffer, even while the camera-jump
// dialog holds it.
class CEmptyBufferCommandClass : public CCommandClass {
public:
    CEmptyBufferCommandClass(ScriptRuntime& runtime, std::string eventName);
    bool Execute() override;
};

// "getbuffer": takes the oldest probe frame into the trigger frame, unless
// the buffer is empty or the camera-jump dialog holds it.
class CGetBufferCommandClass : public CCommandClass {
public:
    CGetBufferCommandClass(ScriptRuntime& runtime, std::string eventName);
    bool Execute() override;
};

// "target = add(a, b, ...)": sums Numbers and Vectors, joins Strings, ORs
// Booleans. Preparation gives the target the operands' type (all operands
// must share the first one's; otherwise false without a message).
class CAddCommandClass : public CCommandClass {
public:
    CAddCommandClass(ScriptRuntime& runtime, std::string eventName, CVarClass& target,
                     std::vector<std::string> operandNames);
    bool Prepare() override;
    bool Execute() override;

private:
    CVarClass& m_target;
    std::vector<CVarClass*> m_operands;
};

// "if(a, b, ...) then ... [else ...] end": the condition holds when every
// Number among the variables is exactly 0.0 and every Boolean is not 0 (as
// older scripts rely on); variables of other types are reported at
// preparation and then ignored.
class CIfThenElseCommandClass : public CCommandClass {
public:
    CIfThenElseCommandClass(ScriptRuntime& runtime, std::string eventName, std::vector<std::string> conditionNames,
                            ScriptCommandList thenList, std::unique_ptr<ScriptCommandList> elseList);
    bool Prepare() override;
    bool Execute() override;

    const ScriptCommandList& GetThenList() const { return m_thenList; }
    // Null when the command has no else part.
    const ScriptCommandList* GetElseList() const { return m_elseList.get(); }

private:
    std::vector<CVarClass*> m_conditions;
    ScriptCommandList m_thenList;
    std::unique_ptr<ScriptCommandList> m_elseList;
};
