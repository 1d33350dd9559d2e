/*
 * Fills the process-wide error map with the connection layer's texts and registers its message
 * classes, after the core library.
 */
#include "net/internal/ConnectionRegistration.h"

#include "core/CoreRegistration.h"
#include "net/ZDoubleConnectionMessages.h"
#include "net/ZRouterHelperMessages.h"

void RegisterConnectionLayer()
{
    // The initialiser of a local static runs once, and a second thread arriving meanwhile waits
    // until it is done.
    static const bool registered = [] {
        RegisterCoreLibrary();
        ZErrorMap& map = ZErrorMap::GetInstance();
        map.AddEntries(NetObjectEthernetTcpErrorTexts());
        map.AddEntries(NetObjectEthernetUdpErrorTexts());
        map.AddEntries(DoubleConnectionAcceptorErrorTexts());
        map.AddEntries(RouterHelperMessageErrorTexts());
        map.AddEntries(RouterHelperProxyErrorTexts());
        map.AddEntries(NetworkStateMachineErrorTexts());
        RegisterDoubleConnectionMessageClasses();
        RegisterRouterHelperMessageClasses();
        return true;
    }();
    (void)registered;
}
