#include "worker/WorkerRegistration.h"

#include "core/CoreRegistration.h"
#include "core/ZErrorMap.h"
#include "worker/internal/WorkerErrorTexts.h"

void RegisterWorkerLibrary()
{
    static const bool registered = [] {
        RegisterCoreLibrary();
        ZErrorMap::GetInstance().AddEntries(HardwareDescriptionErrorTexts());
        return true;
    }();
    (void)registered;
}
