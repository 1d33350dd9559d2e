#pragma once
// A list entry whose object is created from the class registry by a fixed class
// id, so that a list of another library's settings objects can be read through
// the XML archive's container form without this library naming their classes.

#include <memory>

#include "archive/ZArchiveXML.h"
#include "core/ZAnyObject.h"
#include "core/ZErrorReport.h"

namespace app_internal {

template <short ClassId>
class RegisteredEntry : public ZAnyObject {
public:
    RegisteredEntry() : m_object(ZAnyObject::CreateObject(ClassId)) {}
    RegisteredEntry(RegisteredEntry&&) = default;
    RegisteredEntry& operator=(RegisteredEntry&&) = default;
    ~RegisteredEntry() override = default;

    // Reads the created object from the entry's element; 1102 when the class
    // is not registered.
    [[nodiscard]] int ReadObject(ZArchive& archive) override
    {
        if (m_object == nullptr) {
            return SetRootErrorFromMap(ZARCHIVEXML_READOBJECT_ANYOBJECT_RUNTIMEINSTANTIATIONFAILED, this);
        }
        return m_object->ReadObject(archive);
    }

    std::unique_ptr<ZAnyObject> Release() { return std::move(m_object); }

private:
    std::unique_ptr<ZAnyObject> m_object;
};

}  // namespace app_internal
