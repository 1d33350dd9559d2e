#include "settings/SettingsRegistration.h"

#include <span>

#include "archive/ArchiveRegistration.h"
#include "core/ZErrorMap.h"
#include "settings/CToolbarConfig.h"
#include "settings/VeliqProbeSettings.h"
#include "settings/ZAutoDovanSettings.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZFileLocations.h"
#include "settings/ZImageModeSettings.h"
#include "settings/ZProbeSettings.h"
#include "settings/ZScriptSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "settings/ZUserProbeSettings.h"
#include "settings/ZCameraTemperatureTestSettings.h"
#include "settings/DovanSettings.h"
#include "settings/Oxd_Settings.h"

namespace {

// Cascade texts, as every stored version registered them (two blanks before
// the line break for the 90xxx and 91xxx codes, one for the 92xxx codes).
// ZScriptSettings and ZAutoDovanSettings never registered texts for their
// codes; they read as the map's default text.
std::span<const ErrorText> SettingsErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {90100, false, "ZProbeSettings::ReadObject() Error  \n\t (ZPROBESETTINGS_READOBJECT)"},
        {90101, false, "ZProbeSettings::WriteObject() Error  \n\t (ZPROBESETTINGS_WRITEOBJECT)"},
        {90200, false, "ZFileLocations::ReadObject() Error  \n\t (ZFILELOCATIONS_READOBJECT)"},
        {90201, false, "ZFileLocations::WriteObject() Error  \n\t (ZFILELOCATIONS_WRITEOBJECT)"},
        {90300, false, "ZDynRefSettings::ReadObject() Error  \n\t (ZDYNREFSETTINGS_READOBJECT)"},
        {90301, false, "ZDynRefSettings::WriteObject() Error  \n\t (ZDYNREFSETTINGS_WRITEOBJECT)"},
        {90400, false, "ZImageModeSettings::ReadObject() Error  \n\t (ZIMAGEMODESETTINGS_READOBJECT)"},
        {90401, false, "ZImageModeSettings::WriteObject() Error  \n\t (ZIMAGEMODESETTINGS_WRITEOBJECT)"},
        {90600, false, "ZTemperatureSettings::ReadObject() Error  \n\t (ZTEMPERATURESETTINGS_READOBJECT)"},
        {90601, false, "ZTemperatureSettings::WriteObject() Error  \n\t (ZTEMPERATURESETTINGS_WRITEOBJECT)"},
        {91400, false, "CToolbarConfig::ReadObject() Error  \n\t (CTOOLBARCONFIG_READOBJECT)"},
        {91401, false, "CToolbarConfig::WriteObject() Error  \n\t (CTOOLBARCONFIG_WRITEOBJECT)"},
        {92200, false, "VeliqProbeSettings::ReadObject() Error \n\t (VELIQPROBESETTINGS_READOBJECT)"},
        {92201, false, "VeliqProbeSettings::WriteObject() Error \n\t (VELIQPROBESETTINGS_WRITEOBJECT)"},
        {92501, false, "ZUserProbeSettings::ReadObject() Error \n\t (ZUSERPROBESETTINGS_READOBJECT)"},
        {92500, false, "ZUserProbeSettings::WriteObject() Error \n\t (ZUSERPROBESETTINGS_WRITEOBJECT)"},
        // Camera temperature test files, reference verification, automatic reference procedure.
        {90800, false, "ZCameraTemperatureTestSettings::ReadObject() Error  \n\t (ZCAMERATEMPERATURETESTSETTINGS_READOBJECT)"},
        {90801, false, "ZCameraTemperatureTestSettings::WriteObject() Error  \n\t (ZCAMERATEMPERATURETESTSETTINGS_WRITEOBJECT)"},
        {90802, false, "ZCameraTemperatureTestSettings::LoadSettings() Error  \n\t (ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS)"},
        {90803, true, "ZCameraTemperatureTestSettings::LoadSettings() Error  \n\t No pathname. (ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOPATHNAME)"},
        {90804, true, "ZCameraTemperatureTestSettings::LoadSettings() Error  \n\t No CTT file found for camera ${serialNumber} in the folder ${path}. \n\t(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_NOFILESFOUND)"},
        {90805, true, "ZCameraTemperatureTestSettings::LoadSettings() Error  \n\t More than one matching file found. (ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_MULTIPLEFILESFOUND)"},
        {90806, true, "ZCameraTemperatureTestSettings::LoadSettings() Error \n\t Failed to open the CTT settings file ${filepath}.\n\t(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_OPEN)"},
        {90807, true, "ZCameraTemperatureTestSettings::LoadSettings() Error \n\t Failed to read the CTT settings file ${filepath}.\n\t(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_READFILE)"},
        // A serial number that cannot be part of a file name.
        {90808, true, "ZCameraTemperatureTestSettings::LoadSettings() Error  \n\t Invalid camera serial number ${serialNumber}. \n\t(ZCAMERATEMPERATURETESTSETTINGS_LOADSETTINGS_INVALIDSERIALNUMBER)"},
        {91000, false, "DovanZoneTolerances::ReadObject() Error  \n\t (DOVANZONETOLERANCES_READOBJECT)"},
        {91001, false, "DovanZoneTolerances::WriteObject() Error  \n\t (DOVANZONETOLERANCES_WRITEOBJECT)"},
        {91100, false, "DovanCompensation::ReadObject() Error  \n\t (DOVANCOMPENSATION_READOBJECT)"},
        // Older versions named this code without a text; it reads like its neighbours.
        {91101, false, "DovanCompensation::WriteObject() Error  \n\t (DOVANCOMPENSATION_WRITEOBJECT)"},
        {91200, false, "DovanPositionID::ReadObject() Error  \n\t (DOVANPOSITIONID_READOBJECT)"},
        {91201, false, "DovanPositionID::WriteObject() Error  \n\t (DOVANPOSITIONID_WRITEOBJECT)"},
        {91300, false, "DovanSettings::ReadObject() Error  \n\t (DOVANSETTINGS_READOBJECT)"},
        {91301, false, "DovanSettings::WriteObject() Error  \n\t (DOVANSETTINGS_WRITEOBJECT)"},
        // The camera records' read failures (1340703, ...) never had texts.
        {85000, false, "OxdTargetPositionID::ReadObject() Error  \n\t (OXDTARGETPOSITIONID_READOBJECT)"},
        {85001, false, "OxdTargetPositionID::WriteObject() Error  \n\t (OXDTARGETPOSITIONID_WRITEOBJECT)"},
        {85100, false, "Oxd_Settings::ReadObject() Error  \n\t (OXD_SETTINGS_READOBJECT)"},
        {85101, false, "Oxd_Settings::WriteObject() Error  \n\t (OXD_SETTINGS_WRITEOBJECT)"},
        {85102, true, "Oxd_Settings::ReadObject() Error: \n\t Only allowed to read from XML format. \n\t (OXD_SETTINGS_READOBJECT_NO_ZARCHIVEXML)"},
        {85103, true, "Oxd_Settings::WriteObject() Error: \n\t Only allowed to write to XML format. \n\t (OXD_SETTINGS_WRITEOBJECT_NO_ZARCHIVEXML)"},
        {85200, false, "Oxd_ResultGUISettings::ReadObject() Error \n\t( OXD_GUISETTIGS_READOBJECT)"},
        {85201, false, "Oxd_ResultGUISettings::WriteObject() Error \n\t( OXD_GUISETTIGS_WRITEOBJECT)"},
        {1340700, true, "Oxd_CameraInfo::ReadObject() Error: \n\t Only allowed to read from XML format. \n\t (OXD_CAMERAINFO_READOBJECT_NO_ZARCHIVEXML)"},
        {1340701, true, "Oxd_CameraInfo::WriteObject() Error: \n\t Only allowed to write to XML format. \n\t (OXD_CAMERAINFO_WRITEOBJECT_NO_ZARCHIVEXML)"},
        {1340702, true, "Oxd_CameraInfo::ReadObject() Error: \n\t Zero on negative X size found. \n\t (OXD_CAMERAINFO_READOBJECT_INVALID_X_SIZE)"},
        {1340704, true, "Oxd_CameraInfo::ReadObject() Error: \n\t Zero on negative Y size found. \n\t (OXD_CAMERAINFO_READOBJECT_INVALID_Y_SIZE)"},
        {1340706, true, "Oxd_CameraInfo::ReadObject() Error: \n\t Zero on negative Z size found. \n\t (OXD_CAMERAINFO_READOBJECT_INVALID_Z_SIZE)"},
        {1340708, true, "Oxd_CameraInfo::ReadObject() Error: \n\t Empty camera model name found. \n\t (OXD_CAMERAINFO_READOBJECT_EMPTY_MODEL_NAME)"},
        {1340711, false, "Oxd_CameraInfo::ReadObject() Error: \n\t Empty vector with target positions found. \n\t (OXD_CAMERAINFO_READOBJECT_NO_TARGET_POSITIONS)"},
        {1340714, true, "Oxd_CameraInfo::WriteObject() Error: \n\t Zero on negative X size found. \n\t (OXD_CAMERAINFO_WRITEOBJECT_INVALID_X_SIZE)"},
        {1340715, true, "Oxd_CameraInfo::WriteObject() Error: \n\t Zero on negative Y size found. \n\t (OXD_CAMERAINFO_WRITEOBJECT_INVALID_Y_SIZE)"},
        {1340716, true, "Oxd_CameraInfo::WriteObject() Error: \n\t Zero on negative Z size found. \n\t (OXD_CAMERAINFO_WRITEOBJECT_INVALID_Z_SIZE)"},
        {1340717, true, "Oxd_CameraInfo::WriteObject() Error: \n\t Empty camera model name found. \n\t (OXD_CAMERAINFO_WRITEOBJECT_EMPTY_MODEL_NAME)"},
        {1340718, true, "Oxd_CameraInfo::WriteObject() Error: \n\t Empty vector with target positions found. \n\t (OXD_CAMERAINFO_WRITEOBJECT_NO_TARGET_POSITIONS)"},
    };
    return kTexts;
}

}  // namespace

void RegisterSettingsLibrary()
{
    static const bool registered = [] {
        RegisterArchiveLibrary();
        RegisterClass<ZProbeSettings>();
        RegisterClass<VeliqProbeSettings>();
        RegisterClass<ZFileLocations>();
        RegisterClass<ZDynRefSettings>();
        RegisterClass<ZImageModeSettings>();
        RegisterClass<ZTemperatureSettings>();
        RegisterClass<CToolbarConfig>();
        RegisterClass<ZScriptSettings>();
        RegisterClass<ZUserProbeSettings>();
        RegisterClass<ZAutoDovanSettings>();
        RegisterClass<ZCameraTemperatureTestSettings>();
        RegisterClass<OxdTargetPositionID>();
        RegisterClass<Oxd_Settings>();
        RegisterClass<Oxd_ResultGUISettings>();
        RegisterClass<Oxd_CameraInfo>();
        RegisterClass<DovanZoneTolerances>();
        RegisterClass<DovanCompensation>();
        RegisterClass<DovanPositionID>();
        RegisterClass<DovanSettings>();
        ZErrorMap::GetInstance().AddEntries(SettingsErrorTexts());
        return true;
    }();
    (void)registered;
}
