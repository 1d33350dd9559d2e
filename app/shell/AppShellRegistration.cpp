#include "app/shell/AppShellRegistration.h"

#include "command/protocol/ProtocolRegistration.h"
#include "command/remote/RemoteRegistration.h"
#include "reference/ReferenceRegistration.h"
#include "worker/WorkerRegistration.h"

void RegisterAppShellLibrary()
{
    static const bool registered = [] {
        RegisterWorkerLibrary();
        RegisterRemoteLibrary();
        RegisterProtocolLibrary();
        RegisterReferenceLibrary();
        return true;
    }();
    (void)registered;
}
