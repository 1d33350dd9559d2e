#include "worker/WorkerRegistration.h"

#include "app/AppCoreRegistration.h"
#include "core/ZErrorMap.h"
#include "worker/internal/WorkerErrorTexts.h"

void RegisterWorkerLibrary()
{
    static const bool registered = [] {
        RegisterAppCoreLibrary();
        ZErrorMap& map = ZErrorMap::GetInstance();
        map.AddEntries(HardwareDescriptionErrorTexts());
        map.AddEntries(InitialDynamicReferenceErrorTexts());
        map.AddEntries(VornWorkerErrorTexts());
        map.AddEntries(VornWorkerStateErrorTexts());
        map.AddEntries(VornWorkerStateCalibrateLedsErrorTexts());
        map.AddEntries(VornWorkerStateCalibrateAerotipErrorTexts());
        map.AddEntries(VornWorkerStateCalibrateCameraErrorTexts());
        map.AddEntries(VornWorkerStateCalibrateCameraOxdErrorTexts());
        map.AddEntries(VornWorkerStatesErrorTexts());
        map.AddEntries(SetupCreationErrorTexts());
        return true;
    }();
    (void)registered;
}
