/*
 * Fills the shared error map and the class registry for the link, after running the net and
 * archive registrations it builds on.
 */
#include "link/LinkRegistration.h"

#include "archive/ArchiveRegistration.h"
#include "core/ZErrorMap.h"
#include "link/ZPyloClientInfo.h"
#include "link/internal/LinkErrorTexts.h"
#include "net/NetRegistration.h"

void RegisterLinkLibrary()
{
    // A function-local static is initialised once; threads that arrive meanwhile wait for it, so
    // each caller returns with the texts and classes in place.
    static const bool registered = [] {
        RegisterNetLibrary();
        RegisterArchiveLibrary();
        ZErrorMap& map = ZErrorMap::GetInstance();
        map.AddEntries(CoreEventErrorTexts());
        map.AddEntries(PyloConnectorErrorTexts());
        map.AddEntries(DoubleConnectionConnectorErrorTexts());
        map.AddEntries(PyloConnectionClientErrorTexts());
        map.AddEntries(PyloConnectionClientStateErrorTexts());
        map.AddEntries(PyloMessageErrorTexts());
        map.AddEntries(CycleTimingErrorTexts());
        map.AddEntries(PyloConnectionErrorTexts());
        map.AddEntries(SynchronousPyloConnectionErrorTexts());
        map.AddEntries(WorkerErrorTexts());
        map.AddEntries(WorkerStateErrorTexts());
        map.AddEntries(WorkerGenericStateErrorTexts());
        map.AddEntries(WorkerRunningErrorTexts());
        map.AddEntries(WorkerRunningPartErrorTexts());
        RegisterClass<ZPyloClientInfo>();
        RegisterCoreEventClasses();
        RegisterPyloMessageClasses();
        RegisterPyloConfigurationClasses();
        // The value itself means nothing: it gives the static something to hold, so that the
        // lambda's work is tied to its one initialisation.
        return true;
    }();
    (void)registered;
}
