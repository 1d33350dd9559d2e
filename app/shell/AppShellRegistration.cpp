/*
 * Registers the linked worker, remote, protocol and reference libraries first, then adds the
 * shell's own error texts to the shared ZErrorMap, one table per shell component.
 */
#include "app/shell/AppShellRegistration.h"

#include "app/shell/internal/AppShellErrorTexts.h"
#include "command/protocol/ProtocolRegistration.h"
#include "command/remote/RemoteRegistration.h"
#include "core/ZErrorMap.h"
#include "reference/ReferenceRegistration.h"
#include "worker/WorkerRegistration.h"

void RegisterAppShellLibrary()
{
    // The initialiser of a function-local static runs on the first call only, and C++ makes
    // concurrent first callers wait for it, so no table is added twice. The lambda returns true
    // merely to give the static a value.
    static const bool registered = [] {
        RegisterWorkerLibrary();
        RegisterRemoteLibrary();
        RegisterProtocolLibrary();
        RegisterReferenceLibrary();
        ZErrorMap& map = ZErrorMap::GetInstance();
        map.AddEntries(AcquisitionWindowProxyErrorTexts());
        map.AddEntries(CPComportErrorTexts());
        map.AddEntries(CPSettingsDynRefErrorTexts());
        map.AddEntries(DovanSettingsPageErrorTexts());
        map.AddEntries(LanguageSettingsErrorTexts());
        map.AddEntries(OxdSimulationErrorTexts());
        map.AddEntries(OxdUtilityErrorTexts());
        map.AddEntries(PageFormErrorTexts());
        map.AddEntries(ProcessLauncherErrorTexts());
        map.AddEntries(VornGuiControllerErrorTexts());
        map.AddEntries(VornGuiControllerBoundaryErrorTexts());
        return true;
    }();
    (void)registered;
}
