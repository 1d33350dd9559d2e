#include "net/internal/ConnectionRegistration.h"

#include "core/CoreRegistration.h"

void RegisterConnectionLayer()
{
    static const bool registered = [] {
        RegisterCoreLibrary();
        ZErrorMap& map = ZErrorMap::GetInstance();
        map.AddEntries(NetObjectEthernetTcpErrorTexts());
        map.AddEntries(NetObjectEthernetUdpErrorTexts());
        return true;
    }();
    (void)registered;
}
