#pragma once
// The named, typed variables an output-protocol script works on: constants
// written in the script, variables the script assigns, and the predefined
// variables ("#Origin", "#Log" ...) that the protocol engine binds to its own
// fields. A variable either owns its value or is bound to storage that
// someone else owns (the engine's fields, which outlive every variable).
//
//   ScriptVariableTable table;
//   double scale = 1.0;
//   RegisterPredefinedNumber(table, "ScaleFactor", &scale);   // "#ScaleFactor"
//   table.Find("#ScaleFactor")->GetNumber() = 2.0;             // scale is 2.0
//
// The accessors check the type: asking a Number for its String puts
// "Illegal format for variable ..." into the script's pending messages
// (ScriptMessages.h) and hands out a default value of the requested type,
// leaving the variable unchanged. Variables belong to the protocol thread.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "app_data/VornThreadInterface.h"

enum CVarType : int32_t {
    kVarNumber = 0,   // one double
    kVarString = 1,   // a text (bytes)
    kVarVector = 2,   // a CVector
    kVarBoolean = 3,  // an int; also LED numbers and flags
};

// "Number", "String", "Vector", "Boolean"; "" for any other value.
const char* GetVarTypeName(int type);

class CVarClass {
public:
    // An owned default value of the type: 0.0, "", (0, 0, 0), 1 (true).
    CVarClass(std::string name, CVarType type);
    // Bound to storage that outlives the variable; never freed by it.
    CVarClass(std::string name, double* number);
    CVarClass(std::string name, std::string* text);
    CVarClass(std::string name, CVector* vector);
    CVarClass(std::string name, int32_t* boolean);
    virtual ~CVarClass();
    CVarClass(const CVarClass&) = delete;
    CVarClass& operator=(const CVarClass&) = delete;

    const std::string& GetName() const { return m_name; }
    CVarType GetType() const { return m_type; }
    bool OwnsValue() const { return m_owns; }

    // The value's storage for reading and writing; on a type mismatch a
    // reported default of the requested type.
    double& GetNumber();
    std::string& GetString();
    CVector& GetVector();
    int32_t& GetBoolean();

    // Copies the other's value into this variable's storage when both have
    // the same type; otherwise nothing happens.
    void CopyValue(CVarClass& other);
    // Frees an owned value (the variable then reads as a reported default);
    // a bound value is left alone.
    virtual void ReleaseValue();
    // Releases the value as above and gives the variable a fresh owned
    // default value of the type. A bound variable keeps its binding and only
    // takes the type when it already has it (the engine's fields keep theirs).
    void Retype(CVarType type);

private:
    void MakeOwnedDefault();
    bool Matches(CVarType requested);

    std::string m_name;
    CVarType m_type;
    bool m_owns = true;
    void* m_value = nullptr;  // the owned value below, or the bound storage
    // Owned values; the one of m_type is live while m_owns and m_value are set.
    double m_ownedNumber = 0.0;
    std::string m_ownedString;
    CVector m_ownedVector;
    int32_t m_ownedBoolean = 1;
    // What a mismatched accessor hands out, reset on every mismatch.
    struct Fallback {
        double number = 0.0;
        std::string text;
        CVector vector;
        int32_t boolean = 1;
    };
    std::unique_ptr<Fallback> m_fallback;
};

// The protocol's variables by exact (case-sensitive) name; owns them.
class ScriptVariableTable {
public:
    // The variable, or null.
    CVarClass* Find(const std::string& name) const;
    // Adds the variable; false (and the variable is dropped) when the name
    // is taken.
    [[nodiscard]] bool Add(std::unique_ptr<CVarClass> variable);
    size_t Size() const { return m_variables.size(); }
    void Clear() { m_variables.clear(); }

private:
    std::unordered_map<std::string, std::unique_ptr<CVarClass>> m_variables;
};

// Binds a predefined variable "#" + name to the engine's storage; false, and
// the first binding stays, when that name is already in the table.
[[nodiscard]] bool RegisterPredefinedNumber(ScriptVariableTable& table, const std::string& name, double* storage);
[[nodiscard]] bool RegisterPredefinedString(ScriptVariableTable& table, const std::string& name, std::string* storage);
[[nodiscard]] bool RegisterPredefinedVector(ScriptVariableTable& table, const std::string& name, CVector* storage);
[[nodiscard]] bool RegisterPredefinedBoolean(ScriptVariableTable& table, const std::string& name, int32_t* storage);

// Replaces, in place, the escapes \a \b \f \n \r \t \v of a script's string
// literal by their characters and a run of backslashes by one backslash.
// The escapes are taken one kind after the other in that order, so "\\n"
// (two backslashes and n) becomes a backslash and a line feed; a backslash
// before any other character stays. Linear in the text's length.
void UnescapeString(std::string& text);
