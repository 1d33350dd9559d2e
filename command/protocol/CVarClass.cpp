/*
 * Keeps typed script variables, a name-keyed table that owns them, and the folding of backslash
 * escapes in script text. A variable reaches its value through one untyped pointer, aimed either
 * at a member of its own or at storage the caller bound, and its type tag decides the cast. The
 * getters pass through one type check that swaps in a throwaway value on a mismatch, so they can
 * return a reference in every case. Predefined variables are bound to caller storage and entered
 * in the table under a "#" name.
 */
#include "command/protocol/CVarClass.h"

#include <array>
#include <utility>

#include "command/protocol/ScriptMessages.h"
#include "command/protocol/internal/ScriptTexts.h"

namespace {

// Indexed by the numeric value of CVarType, so the order here must follow that enumeration.
constexpr std::array<const char*, 4> kVarTypeNames = {"Number", "String", "Vector", "Boolean"};

}  // namespace

const char* GetVarTypeName(int type)
{
    // A value outside 0 to 3, such as -1 or 4, gives an empty string and not null.
    return type >= 0 && type < static_cast<int>(kVarTypeNames.size()) ? kVarTypeNames[type] : "";
}

CVarClass::CVarClass(std::string name, CVarType type) : m_name(std::move(name)), m_type(type)
{
    MakeOwnedDefault();
}

// A bound variable reads and writes the caller's storage directly and does not free it, so that
// storage must outlive the variable.
CVarClass::CVarClass(std::string name, double* number)
    : m_name(std::move(name)), m_type(kVarNumber), m_owns(false), m_value(number)
{
}

CVarClass::CVarClass(std::string name, std::string* text)
    : m_name(std::move(name)), m_type(kVarString), m_owns(false), m_value(text)
{
}

CVarClass::CVarClass(std::string name, CVector* vector)
    : m_name(std::move(name)), m_type(kVarVector), m_owns(false), m_value(vector)
{
}

CVarClass::CVarClass(std::string name, int32_t* boolean)
    : m_name(std::move(name)), m_type(kVarBoolean), m_owns(false), m_value(boolean)
{
}

CVarClass::~CVarClass() = default;

// Points m_value at the member that fits m_type, so the type must be set before this is called.
void CVarClass::MakeOwnedDefault()
{
    m_owns = true;
    switch (m_type) {
    case kVarNumber:
        m_ownedNumber = 0.0;
        m_value = &m_ownedNumber;
        break;
    case kVarString:
        m_ownedString.clear();
        m_value = &m_ownedString;
        break;
    case kVarVector:
        m_ownedVector = CVector();
        m_value = &m_ownedVector;
        break;
    case kVarBoolean:
        // A fresh boolean starts at 1, whereas a fresh number starts at 0.
        m_ownedBoolean = 1;
        m_value = &m_ownedBoolean;
        break;
    }
}

// False means m_fallback exists and holds fresh defaults, which the getters rely on when they
// dereference it. A wrong type is reported to the script; a right type with no value behind it
// fails silently.
bool CVarClass::Matches(CVarType requested)
{
    if (m_type == requested && m_value != nullptr) return true;
    if (m_type != requested) {
        PushScriptMessage(script_texts::Format(script_texts::kIllegalFormat, m_name.c_str(),
                                               GetVarTypeName(requested), GetVarTypeName(m_type)));
    }
    // The fallback is allocated at the first mismatch and reset at each one, so what a script
    // wrote into it does not show up in a later read.
    if (!m_fallback) m_fallback = std::make_unique<Fallback>();
    *m_fallback = Fallback();
    return false;
}

double& CVarClass::GetNumber()
{
    return Matches(kVarNumber) ? *static_cast<double*>(m_value) : m_fallback->number;
}

std::string& CVarClass::GetString()
{
    return Matches(kVarString) ? *static_cast<std::string*>(m_value) : m_fallback->text;
}

CVector& CVarClass::GetVector()
{
    return Matches(kVarVector) ? *static_cast<CVector*>(m_value) : m_fallback->vector;
}

int32_t& CVarClass::GetBoolean()
{
    return Matches(kVarBoolean) ? *static_cast<int32_t*>(m_value) : m_fallback->boolean;
}

// Differing types or a missing value on either side leave the target unchanged, with no message.
void CVarClass::CopyValue(CVarClass& other)
{
    if (other.m_type != m_type || other.m_value == nullptr || m_value == nullptr) return;
    switch (m_type) {
    case kVarNumber:
        *static_cast<double*>(m_value) = *static_cast<const double*>(other.m_value);
        break;
    case kVarString:
        if (m_value != other.m_value) *static_cast<std::string*>(m_value) = *static_cast<const std::string*>(other.m_value);
        break;
    case kVarVector:
        *static_cast<CVector*>(m_value) = *static_cast<const CVector*>(other.m_value);
        break;
    case kVarBoolean:
        *static_cast<int32_t*>(m_value) = *static_cast<const int32_t*>(other.m_value);
        break;
    }
}

// m_owns stays true, so a later Retype can give the variable a value again; until then the getters
// return the fallback.
void CVarClass::ReleaseValue()
{
    if (!m_owns) return;
    m_ownedString = std::string();
    m_value = nullptr;
}

// An owned variable loses its value even when the new type equals the old one.
void CVarClass::Retype(CVarType type)
{
    if (!m_owns) {
        // The engine's own field: its storage stays bound and keeps its type.
        return;
    }
    ReleaseValue();
    m_type = type;
    MakeOwnedDefault();
}

CVarClass* ScriptVariableTable::Find(const std::string& name) const
{
    const auto found = m_variables.find(name);
    return found == m_variables.end() ? nullptr : found->second.get();
}

// A name already in the table keeps its first variable: the result is false and the one passed in
// is destroyed.
bool ScriptVariableTable::Add(std::unique_ptr<CVarClass> variable)
{
    const std::string name = variable->GetName();
    return m_variables.emplace(name, std::move(variable)).second;
}

namespace {

// The pointer type selects the CVarClass constructor and with it the variable's type. The name
// "speed" is stored as "#speed".
template <class Storage>
bool RegisterPredefined(ScriptVariableTable& table, const std::string& name, Storage* storage)
{
    const std::string fullName = "#" + name;
    if (table.Find(fullName) != nullptr) return false;
    return table.Add(std::make_unique<CVarClass>(fullName, storage));
}

}  // namespace

bool RegisterPredefinedNumber(ScriptVariableTable& table, const std::string& name, double* storage)
{
    return RegisterPredefined(table, name, storage);
}

bool RegisterPredefinedString(ScriptVariableTable& table, const std::string& name, std::string* storage)
{
    return RegisterPredefined(table, name, storage);
}

bool RegisterPredefinedVector(ScriptVariableTable& table, const std::string& name, CVector* storage)
{
    return RegisterPredefined(table, name, storage);
}

bool RegisterPredefinedBoolean(ScriptVariableTable& table, const std::string& name, int32_t* storage)
{
    return RegisterPredefined(table, name, storage);
}

namespace {

// The escapes in the order they are replaced; the backslash pair
// comes last.
struct ScriptEscape {
    char letter;
    char replacement;
};
constexpr std::array<ScriptEscape, 7> kScriptEscapes = {{
    {'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'}, {'v', '\v'},
}};

}  // namespace

void UnescapeString(std::string& text)
{
    // The rule: per escape kind, replace the first occurrence and search
    // again from the start. A replaced letter escape leaves a
    // control character, which can start no new occurrence before it, so one
    // pass from left to right per kind gives the same text; a backslash pair
    // becomes one backslash, which pairs again with a following backslash,
    // so a run of backslashes folds to one.
    for (const ScriptEscape& escape : kScriptEscapes) {
        std::string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == escape.letter) {
                out += escape.replacement;
                ++i;
            } else {
                out += text[i];
            }
        }
        text = std::move(out);
    }
    // Folding must come after the letter escapes. Two backslashes and an n become a backslash and
    // a newline here; folding first would leave just the newline.
    std::string folded;
    folded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Moves to the last backslash of a run, which is then appended once: three in a row give
        // one. A single backslash, also at the end of the text, is kept.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            while (i + 1 < text.size() && text[i + 1] == '\\') ++i;
        }
        folded += text[i];
    }
    text = std::move(folded);
}
