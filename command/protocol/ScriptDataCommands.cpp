/*
 * Implements the script commands that work on variables, pauses, the probe frame buffer and
 * branches. The constructors hand the event name, command name and argument names to
 * CCommandClass; add and if then else look those names up in Prepare and keep the variable
 * pointers, which Execute then uses. Prepare must therefore come before Execute for these two.
 * Each Execute here returns true, so what goes wrong inside a command doesn't show in its result.
 */
#include "command/protocol/ScriptDataCommands.h"

#include <algorithm>
#include <utility>

#include "app_data/VornThreadInterface.h"
#include "command/protocol/CVarClass.h"
#include "command/protocol/ScriptRuntime.h"
#include "command/protocol/internal/ScriptTexts.h"
#include "command/protocol/internal/ScriptValues.h"
#include "core/Status.h"

CInitCommandClass::CInitCommandClass(ScriptRuntime& runtime, std::string eventName)
    : CCommandClass(runtime, std::move(eventName), "initialize", {})
{
}

CSetCommandClass::CSetCommandClass(ScriptRuntime& runtime, std::string eventName, CVarClass& target,
                                   CVarClass& source)
    : CCommandClass(runtime, std::move(eventName), "set", {target.GetName(), source.GetName()}),
      m_target(target),
      m_source(source)
{
}

bool CSetCommandClass::Execute()
{
    // The source is read at each execution, so the target gets the value it holds at that moment,
    // not the one from parsing.
    m_target.CopyValue(m_source);
    return true;
}

CWaitCommandClass::CWaitCommandClass(ScriptRuntime& runtime, std::string eventName, CVarClass& duration)
    : CCommandClass(runtime, std::move(eventName), "wait", {duration.GetName()})
{
    if (duration.GetType() != kVarNumber) {
        Report(script_texts::kWaitNeedsNumber);
        return;
    }
    // The duration is taken once, at construction; a later change of the variable doesn't alter
    // the pause.
    m_durationMs = script_values::TruncateToInt64(duration.GetNumber());
}

bool CWaitCommandClass::Execute()
{
    // Short slices, so that a stop request ends the pause within one.
    constexpr int64_t kWaitSliceMs = 10;
    // A negative duration counts as zero, so the command ends without sleeping.
    const int64_t total = std::max<int64_t>(m_durationMs, 0);
    const Clock::TimePoint start = m_runtime.clock.Now();
    for (;;) {
        // Asked before each slice, the first included; stopRequested may be empty, and then only
        // the time ends the pause.
        if (m_runtime.stopRequested && m_runtime.stopRequested()) break;
        // The rest is measured from the start, not by adding up slices, so sleeping too long in
        // one slice shortens what follows. A wait of 25 ms sleeps 10, 10 and 5 ms if each sleep is
        // exact.
        const int64_t left = total - m_runtime.clock.ElapsedMs(start);
        if (left <= 0) break;
        m_runtime.clock.SleepMs(static_cast<uint32_t>(std::min(left, kWaitSliceMs)));
    }
    return true;
}

CEmptyBufferCommandClass::CEmptyBufferCommandClass(ScriptRuntime& runtime, std::string eventName)
    : CCommandClass(runtime, std::move(eventName), "emptybuffer", {})
{
}

bool CEmptyBufferCommandClass::Execute()
{
    VornThreadInterface::ClearProbeFrames();
    // The hook is optional; it is called after the clearing so that it finds the buffer already
    // empty.
    if (m_runtime.bufferChanged) m_runtime.bufferChanged();
    return true;
}

CGetBufferCommandClass::CGetBufferCommandClass(ScriptRuntime& runtime, std::string eventName)
    : CCommandClass(runtime, std::move(eventName), "getbuffer", {})
{
}

bool CGetBufferCommandClass::Execute()
{
    // While a dialog holds the reservation, or when there is no trigger frame to fill, the buffer
    // stays untouched and the script carries on.
    if (VornThreadInterface::GetDialogReservation() != 0 || m_runtime.triggerFrame == nullptr) return true;
    // Pops into the frame that triggerFrame points to. The outcome is dropped, so bufferChanged is
    // called below whether or not a frame came out.
    BestEffort(VornThreadInterface::PopProbeFrame(*m_runtime.triggerFrame));
    if (m_runtime.bufferChanged) m_runtime.bufferChanged();
    return true;
}

CAddCommandClass::CAddCommandClass(ScriptRuntime& runtime, std::string eventName, CVarClass& target,
                                   std::vector<std::string> operandNames)
    : CCommandClass(runtime, std::move(eventName), "add", std::move(operandNames)), m_target(target)
{
}

bool CAddCommandClass::Prepare()
{
    bool ok = CCommandClass::Prepare();
    // Cleared first, so that preparing the command again doesn't add each operand twice.
    m_operands.clear();
    for (const std::string& name : GetArgumentNames()) {
        if (!ok) break;
        CVarClass* operand = m_runtime.variables->Find(name);
        if (operand == nullptr) ok = false;
        else m_operands.push_back(operand);
    }
    if (ok && !m_operands.empty()) {
        // The first operand sets the type and the others must match it: number, number passes,
        // while number, string makes Prepare fail. Only after that check does the target take on
        // the type, so a rejected mix leaves it as it was.
        const CVarType type = m_operands[0]->GetType();
        ok = std::all_of(m_operands.begin(), m_operands.end(),
                         [type](const CVarClass* operand) { return operand->GetType() == type; });
        if (ok) m_target.Retype(type);
    }
    return ok;
}

bool CAddCommandClass::Execute()
{
    // Results gather in locals and reach the target only at the end, because the target may also
    // be an operand. With s holding "ab", s = add(s, s) reads "ab" twice and then stores "abab".
    double sum = 0.0;
    std::string text;
    CVector vector;
    int32_t boolean = 0;
    for (CVarClass* operand : m_operands) {
        switch (operand->GetType()) {
        case kVarNumber: sum += operand->GetNumber(); break;
        case kVarString: text += operand->GetString(); break;
        case kVarVector:
            for (int i = 0; i < 3; ++i) vector[i] += operand->GetVector()[i];
            break;
        case kVarBoolean:
            // For booleans adding means a logical or: 0, 1, 1 gives 1, not 2.
            if (operand->GetBoolean() != 0) boolean = 1;
            break;
        }
    }
    // A script can double a text with every cycle ("s = add(s, s)"): it stops
    // growing at the longest text an output command can hand on.
    if (text.size() > kMaxScriptOutputChars) text.resize(kMaxScriptOutputChars);
    switch (m_target.GetType()) {
    case kVarNumber: m_target.GetNumber() = sum; break;
    case kVarString: m_target.GetString() = std::move(text); break;
    case kVarVector: m_target.GetVector() = vector; break;
    case kVarBoolean: m_target.GetBoolean() = boolean; break;
    }
    return true;
}

// Takes ownership of both command lists; a null elseList stands for a statement without an else
// branch.
CIfThenElseCommandClass::CIfThenElseCommandClass(ScriptRuntime& runtime, std::string eventName,
                                                 std::vector<std::string> conditionNames, ScriptCommandList thenList,
                                                 std::unique_ptr<ScriptCommandList> elseList)
    : CCommandClass(runtime, std::move(eventName), "if then else", std::move(conditionNames)),
      m_thenList(std::move(thenList)),
      m_elseList(std::move(elseList))
{
}

bool CIfThenElseCommandClass::Prepare()
{
    m_conditions.clear();
    if (CCommandClass::Prepare()) {
        for (const std::string& name : GetArgumentNames()) {
            CVarClass* variable = m_runtime.variables->Find(name);
            m_conditions.push_back(variable);
            // The report alone doesn't make Prepare return false; only a nested command that fails
            // to prepare does.
            if (variable->GetType() != kVarNumber && variable->GetType() != kVarBoolean) {
                Report(script_texts::Format(script_texts::kIfNeedsBoolOrNumber, name.c_str()));
            }
        }
    }
    // Both branches are prepared, since the choice between them is made anew at each Execute. The
    // first command that fails ends the preparation.
    for (const auto& command : m_thenList) {
        if (!command->Prepare()) return false;
    }
    if (m_elseList) {
        for (const auto& command : *m_elseList) {
            if (!command->Prepare()) return false;
        }
    }
    return true;
}

bool CIfThenElseCommandClass::Execute()
{
    bool condition = true;
    // The conditions are joined by a logical and, and their present values count. With booleans 1,
    // 0, 1 the loop stops before the third and the else branch is chosen.
    for (CVarClass* variable : m_conditions) {
        if (!condition) break;
        if (variable->GetType() == kVarNumber) condition = variable->GetNumber() == 0.0;
        else if (variable->GetType() == kVarBoolean) condition = variable->GetBoolean() != 0;
    }
    const ScriptCommandList* branch = condition ? &m_thenList : m_elseList.get();
    if (branch == nullptr) return true;
    // Each command's result is dropped, so one that fails doesn't keep the rest of the branch from
    // running.
    for (const auto& command : *branch) BestEffort(command->Execute());
    return true;
}
