#pragma once
// The key table behind every settings object: one descriptor per key (name,
// type, default, access-level default, whether older files may lack it),
// from which defaults, typed access, copying, reading and writing all come,
// so the stored order and the defaults are written down once per class.
//
// Reading attempts every key, values first and then access levels, each in
// table order; a failing key sets the failure flag unless it is tolerated,
// and at the end a failed read appends the class's code as a cascaded error.
// Writing does the same with the class's write code and tolerates nothing.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

class ZArchive;

namespace settings_keys {

using Value = std::variant<std::string, bool, int32_t, double, float>;

enum class Tolerance {
    Required,          // a failed read fails the object
    Ignored,           // a failed read leaves the member as it was
    DismissedDefault,  // a failed read is logged as dismissed and the default restored
    Dismissed,         // a failed read is logged as dismissed, the member kept
};

struct Key {
    const char* name;
    Value defaultValue;     // for a Custom key: unused
    int32_t defaultLevel;   // the access level's default
    Tolerance tolerance = Tolerance::Required;
    bool hasValue = true;   // false: an access level that gates the interface only
    bool hasLevel = true;   // false: a value without access level
    bool custom = false;    // the value is read and written by the class itself
};

// A class's own handling of the values the table cannot carry (a marker
// list, a point stored as matrix text).
class CustomValues {
public:
    [[nodiscard]] virtual int ReadCustom(ZArchive& archive, size_t index) = 0;
    [[nodiscard]] virtual int WriteCustom(ZArchive& archive, size_t index) = 0;
    // Runs between the values and the access levels.
    virtual void AfterValuesRead() {}

protected:
    ~CustomValues() = default;
};

class Table {
public:
    explicit Table(std::span<const Key> keys);

    template <class T>
    T Get(size_t index, int* accessLevel) const
    {
        if (accessLevel != nullptr) *accessLevel = m_levels[index];
        return std::get<T>(m_values[index]);
    }
    template <class T>
    void Set(size_t index, T value, const int* accessLevel)
    {
        m_values[index] = std::move(value);
        if (accessLevel != nullptr) m_levels[index] = *accessLevel;
    }
    int GetLevel(size_t index) const { return m_levels[index]; }
    void SetLevel(size_t index, int level) { m_levels[index] = level; }
    // The value as stored, for tests and dumps.
    const Value& ValueAt(size_t index) const { return m_values[index]; }
    std::span<const Key> Keys() const { return m_keys; }

    // Every value and access level of another table of the same class.
    void CopyFrom(const Table& other);

    // 0, or readCode appended as a cascaded error above the archive's error.
    [[nodiscard]] int Read(ZArchive& archive, const void* owner, int readCode, CustomValues* custom = nullptr);
    [[nodiscard]] int Write(ZArchive& archive, const void* owner, int writeCode, CustomValues* custom = nullptr);

private:
    std::span<const Key> m_keys;
    std::vector<Value> m_values;
    std::vector<int32_t> m_levels;
};

}  // namespace settings_keys

// Getter and setter of one key, named after it; the class declares the
// key's index as k<Key>.
#define VORN_SETTING(Type, Name)                                                                   \
    Type Get##Name(int* accessLevel = nullptr) const { return m_keys.Get<Type>(k##Name, accessLevel); } \
    void Set##Name(Type value, const int* accessLevel = nullptr)                                   \
    {                                                                                              \
        m_keys.Set<Type>(k##Name, std::move(value), accessLevel);                                  \
    }

// The members every settings class declares alike: construction with the
// defaults, deep copies, the archive operations and the key table. Put it
// in the public part of the class; the class then defines Copy, ReadObject
// and WriteObject and declares its key indices as k<Key>.
#define VORN_SETTINGS_OBJECT(ClassName)                                              \
    ClassName();                                                                     \
    ClassName(const ClassName& other);                                               \
    ClassName& operator=(const ClassName& other);                                    \
    ~ClassName() override;                                                           \
    /* Every value and access level of the other object. */                          \
    void Copy(const ClassName& other);                                               \
    /* 0, or the class's read or write code above the archive's error. */            \
    [[nodiscard]] int ReadObject(ZArchive& archive) override;                        \
    [[nodiscard]] int WriteObject(ZArchive& archive) override;                       \
    /* The key table, for tests that walk every class alike. */                      \
    static std::span<const settings_keys::Key> KeyTable();                           \
    const settings_keys::Table& Keys() const { return m_keys; }

// The definitions that go with VORN_SETTINGS_OBJECT, for a class whose keys
// are in the array `keys` and whose table member is m_keys.
#define VORN_DEFINE_SETTINGS_OBJECT(ClassName, keys)                                \
    std::span<const settings_keys::Key> ClassName::KeyTable() { return keys; }       \
    ClassName::ClassName() : m_keys(keys) {}                                         \
    ClassName::ClassName(const ClassName& other) : ZAnyObject(other), m_keys(keys)   \
    {                                                                                \
        Copy(other);                                                                 \
    }                                                                                \
    ClassName& ClassName::operator=(const ClassName& other)                          \
    {                                                                                \
        ZAnyObject::operator=(other);                                                \
        Copy(other);                                                                 \
        return *this;                                                                \
    }                                                                                \
    ClassName::~ClassName() = default;
