/*
 * Keeps the values and access levels of one settings object in two vectors parallel to its key
 * descriptors, and moves them to and from an archive. Read and Write each make two passes, values
 * first and then levels; keys marked custom go to the owner's CustomValues instead. Failures only
 * set a flag on the way, so a single cascaded code is added at the end however many keys failed.
 */
#include "settings/SettingKeys.h"

#include "archive/ZArchive.h"
#include "core/ZErrorReport.h"

namespace settings_keys {

// Only a view of the descriptors is kept, so the array must outlive the table.
Table::Table(std::span<const Key> keys) : m_keys(keys)
{
    m_values.reserve(keys.size());
    m_levels.reserve(keys.size());
    for (const Key& key : keys) {
        m_values.push_back(key.defaultValue);
        m_levels.push_back(key.defaultLevel);
    }
}

// The descriptors are not copied: both tables must be built on the same keys, or indices and value
// types stop matching.
void Table::CopyFrom(const Table& other)
{
    m_values = other.m_values;
    m_levels = other.m_levels;
}

namespace {

std::string LevelName(const Key& key)
{
    return std::string(key.name) + "_AL";
}

// Counts one key's result: true when it makes the object fail.
bool Fails(int result, const Key& key, const void* owner)
{
    if (result == 0) return false;
    switch (key.tolerance) {
    case Tolerance::Required: return true;
    case Tolerance::Ignored: return false;
    case Tolerance::DismissedDefault:
    case Tolerance::Dismissed: LogDismissedError(result, owner); return false;
    }
    return true;
}

}  // namespace

int Table::Read(ZArchive& archive, const void* owner, int readCode, CustomValues* custom)
{
    bool failed = false;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const Key& key = m_keys[i];
        if (!key.hasValue) continue;
        int result = 0;
        if (key.custom) {
            result = custom != nullptr ? custom->ReadCustom(archive, i) : 0;
        } else {
            // The visit reads into the alternative the variant already holds, so the type of the
            // default decides the type that is read.
            result = std::visit([&](auto& value) { return archive.ReadObject(key.name, &value); }, m_values[i]);
        }
        if (Fails(result, key, owner)) failed = true;
        // Custom keys are left out because their table slot does not hold their value.
        if (result != 0 && key.tolerance == Tolerance::DismissedDefault && !key.custom) m_values[i] = key.defaultValue;
    }
    // Runs even when values failed to read.
    if (custom != nullptr) custom->AfterValuesRead();
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const Key& key = m_keys[i];
        if (!key.hasLevel) continue;
        const int result = archive.ReadObject(LevelName(key), &m_levels[i]);
        if (Fails(result, key, owner)) failed = true;
        if (result != 0 && key.tolerance == Tolerance::DismissedDefault) m_levels[i] = key.defaultLevel;
    }
    return failed ? AddCascadedError(readCode, owner) : 0;
}

int Table::Write(ZArchive& archive, const void* owner, int writeCode, CustomValues* custom)
{
    bool failed = false;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const Key& key = m_keys[i];
        if (!key.hasValue) continue;
        int result = 0;
        if (key.custom) {
            result = custom != nullptr ? custom->WriteCustom(archive, i) : 0;
        } else {
            result = std::visit([&](const auto& value) { return archive.WriteObject(key.name, value); }, m_values[i]);
        }
        if (result != 0) failed = true;
    }
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const Key& key = m_keys[i];
        if (!key.hasLevel) continue;
        if (archive.WriteObject(LevelName(key), m_levels[i]) != 0) failed = true;
    }
    return failed ? AddCascadedError(writeCode, owner) : 0;
}

}  // namespace settings_keys
