#include "settings/ZControllerInterfaceSettings.h"

#include <ostream>

VORN_DEFINE_CLASS(ZControllerInterfaceSettings, ZMessage, 89)

void ZControllerInterfaceSettings::Assign(const ZAnyObject&) {}

int ZControllerInterfaceSettings::ReadObject(ZArchive&)
{
    return 0;
}

int ZControllerInterfaceSettings::WriteObject(ZArchive&)
{
    return 0;
}

int ZControllerInterfaceSettings::Encode(WireWriter&)
{
    return 0;
}

int ZControllerInterfaceSettings::Decode(WireReader&)
{
    return 0;
}

bool ZControllerInterfaceSettings::IsEqual(const ZControllerInterfaceSettings&) const
{
    return false;
}

void ZControllerInterfaceSettings::Print(std::ostream&) const {}
