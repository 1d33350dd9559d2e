#include "worker/WorkerRegistration.h"

#include "app/AppCoreRegistration.h"
#include "core/ZErrorMap.h"
#include "link/LinkRegistration.h"
#include "worker/internal/WorkerErrorTexts.h"

void RegisterWorkerLibrary()
{
    static const bool registered = [] {
        RegisterAppCoreLibrary();
        // The states raise the controller link's codes and answer its alarms.
        RegisterLinkLibrary();
        ZErrorMap& map = ZErrorMap::GetInstance();
        map.AddEntries(HardwareDescriptionErrorTexts());
        map.AddEntries(VornWorkerErrorTexts());
        map.AddEntries(VornWorkerStateErrorTexts());
        map.AddEntries(VornWorkerStatesErrorTexts());
        map.AddEntries(VornWorkerStateDataCollectorErrorTexts());
        return true;
    }();
    (void)registered;
}
