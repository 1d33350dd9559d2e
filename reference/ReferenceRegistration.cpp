#include "reference/ReferenceRegistration.h"

#include "settings/SettingsRegistration.h"

// The channel, the payloads, the result files and the camera model report
// their failures through results of their own and register no error texts.
void RegisterReferenceLibrary()
{
    static const bool registered = [] {
        RegisterSettingsLibrary();
        return true;
    }();
    (void)registered;
}
