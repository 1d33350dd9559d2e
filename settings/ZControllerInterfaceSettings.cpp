/*
 * Implements a message without payload: the archive and wire methods run the shared field helpers
 * over an empty list, while copying and printing do nothing.
 */
#include "settings/ZControllerInterfaceSettings.h"

#include <ostream>

#include "settings/internal/PayloadFields.h"

VORN_DEFINE_CLASS(ZControllerInterfaceSettings, ZMessage, 89)

const auto& ZControllerInterfaceSettings::FieldList()
{
    static constexpr std::tuple<> fields;
    return fields;
}

void ZControllerInterfaceSettings::Assign(const ZAnyObject&) {}

int ZControllerInterfaceSettings::ReadObject(ZArchive& archive)
{
    return payload_fields::ReadAll(archive, *this, FieldList());
}

int ZControllerInterfaceSettings::WriteObject(ZArchive& archive)
{
    return payload_fields::WriteAll(archive, *this, FieldList());
}

uint32_t ZControllerInterfaceSettings::GetEncodedSize() const
{
    return payload_fields::SizeOf(*this, FieldList());
}

int ZControllerInterfaceSettings::Encode(WireWriter& cursor)
{
    return payload_fields::PutAll(cursor, *this, FieldList());
}

int ZControllerInterfaceSettings::Decode(WireReader& cursor)
{
    const int status = payload_fields::GetAll(cursor, *this, FieldList());
    // Running out of data is not an error of this method; other statuses are passed on.
    return status == payload_fields::kRanOut ? 0 : status;
}

// Unlike the derived boards, the bare base never equals anything: a cycle
// settings object holding one never compares equal.
bool ZControllerInterfaceSettings::IsEqual(const ZControllerInterfaceSettings&) const
{
    // Code that detects changes by comparison will therefore see a difference even between an
    // object and its copy.
    return false;
}

void ZControllerInterfaceSettings::Print(std::ostream&) const {}
