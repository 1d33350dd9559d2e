#include "worker/WorkerRegistration.h"

#include "app/AppCoreRegistration.h"
#include "core/ZErrorMap.h"
#include "worker/internal/WorkerErrorTexts.h"

void RegisterWorkerLibrary()
{
    static const bool registered = [] {
        RegisterAppCoreLibrary();
        ZErrorMap::GetInstance().AddEntries(HardwareDescriptionErrorTexts());
        return true;
    }();
    (void)registered;
}
