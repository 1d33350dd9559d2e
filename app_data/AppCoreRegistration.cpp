/*
 * Makes the library's three classes creatable by id and gives their error codes texts. All of it
 * hangs on one call, which registers the settings library first, then the classes, then the texts.
 * It takes effect once per process, so main() and single tests can each call it.
 */
#include "app_data/AppCoreRegistration.h"

#include <span>

#include "app_data/CDynRefConfiguration.h"
#include "app_data/VornAppFileLocations.h"
#include "app_data/VornAppSettings.h"
#include "core/ZErrorMap.h"
#include "settings/SettingsRegistration.h"

namespace {

// The texts as every stored version registered them: two blanks before the
// line break for 98400 and 98401, and 98402 named after the class it was
// copied from.
std::span<const ErrorText> AppCoreErrorTexts()
{
    // Static, because the returned span only points at the array and would dangle if the array
    // ended with the function.
    static constexpr ErrorText kTexts[] = {
        {90900, false, "CDynRefConfiguration::ReadObject() Error. \n\t (CDYNREFCONFIGURATION_READOBJECT)"},
        {90901, false, "CDynRefConfiguration::WriteObject() Error. \n\t (CDYNREFCONFIGURATION_WRITEOBJECT)"},
        {98300, false, "VornAppFileLocations::ReadObject() Error \n\t (VORNAPPFILELOCATIONS_READOBJECT)"},
        {98301, false, "VornAppFileLocations::WriteObject() Error \n\t (VORNAPPFILELOCATIONS_WRITEOBJECT)"},
        {98400, false, "VornAppSettings::ReadObject() Error  \n\t (VORNAPPSETTINGS_READOBJECT)"},
        {98401, false, "VornAppSettings::WriteObject() Error  \n\t (VORNAPPSETTINGS_WRITEOBJECT)"},
        {98402, true,
         "VornAppSettings::WriteObject() Error \n\t WriteObject only supported on ZArchiveXML objects. \n\t "
         "(ZCAMERASETUP_WRITEOBJECT_NO_ZARCHIVEXML)"},
        {98403, true,
         "VornAppSettings::ReadObject() Error \n\t ReadObject only supported on ZArchiveXML objects. \n\t "
         "(VORNAPPSETTINGS_READOBJECT_NO_ZARCHIVEXML)"},
        {98404, true,
         "VornAppSettings::ReadObject() Error \n\t Incorrect number of camera system settings found. \n\t "
         "(VORNAPPSETTINGS_READOBJECT_WRONGNUMBEROFCAMERA_SETTINGS)"},
    };
    return kTexts;
}

}  // namespace

void RegisterAppCoreLibrary()
{
    // The language runs this initializer once, and a second thread calling meanwhile waits until
    // it is done. Later calls fall straight through.
    static const bool registered = [] {
        RegisterSettingsLibrary();
        RegisterClass<VornAppFileLocations>();
        RegisterClass<VornAppSettings>();
        RegisterClass<CDynRefConfiguration>();
        // A code added to a class needs its entry in the table above as well;
        // AppCoreRegistration_test.cpp compares each text character for character.
        ZErrorMap::GetInstance().AddEntries(AppCoreErrorTexts());
        return true;
    }();
    (void)registered;
}
