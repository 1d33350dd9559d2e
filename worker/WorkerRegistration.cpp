/*
 * Fills the shared ZErrorMap instance: the first call runs the registration of four other
 * libraries, then adds the worker's own text tables one by one.
 */
#include "worker/WorkerRegistration.h"

#include "app_data/AppCoreRegistration.h"
#include "command/CommandRegistration.h"
#include "link/LinkRegistration.h"
#include "setup_builder/SetupBuilderRegistration.h"
#include "core/ZErrorMap.h"
#include "link/LinkRegistration.h"
#include "worker/internal/WorkerErrorTexts.h"

void RegisterWorkerLibrary()
{
    // The initializer of a function-local static runs once; a thread that calls meanwhile waits
    // for it, so no caller returns with only part of the tables added. If something in it throws,
    // the static stays uninitialized and the next call repeats the list from the top.
    static const bool registered = [] {
        RegisterAppCoreLibrary();
        RegisterLinkLibrary();
        RegisterSetupBuilderLibrary();
        RegisterCommandLibrary();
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
        map.AddEntries(VornWorkerStateMeasuringErrorTexts());
        map.AddEntries(VornWorkerStateCalibrateJumpErrorTexts());
        map.AddEntries(VornWorkerStateDataCollectorErrorTexts());
        // Reports no outcome; the static just needs a value to hold.
        return true;
    }();
    (void)registered;
}
