#pragma once
// A list entry that reads one settings object of a fixed class through the XML
// archive's container form and hands it over owned, so a list of owned
// objects is read without copying each one.

#include <memory>

#include "core/ZAnyObject.h"

namespace app_internal {

template <class Settings>
class OwnedEntry : public ZAnyObject {
public:
    OwnedEntry() : m_object(std::make_unique<Settings>()) {}
    OwnedEntry(OwnedEntry&&) = default;
    OwnedEntry& operator=(OwnedEntry&&) = default;
    ~OwnedEntry() override = default;

    // Reads the object from the entry's element.
    [[nodiscard]] int ReadObject(ZArchive& archive) override { return m_object->ReadObject(archive); }

    std::unique_ptr<Settings> Release() { return std::move(m_object); }

private:
    std::unique_ptr<Settings> m_object;
};

}  // namespace app_internal
