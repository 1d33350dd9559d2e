/*
 * Registers the settings, camera-system, probe and set-up classes and adds the texts of their
 * error codes to the shared ZErrorMap. Four helpers with internal linkage each hand out one
 * constant table, whose rows hold a code, a flag and a text. RegisterSettingsLibrary, the entry
 * point for other files, runs the archive registration first and then works through four groups,
 * registering the classes of a group before adding that group's texts; the net registration runs
 * ahead of the second group. Nothing is registered merely by loading the program, so the function
 * has to be called before other code relies on these classes or texts.
 */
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
// Camera-system settings.
#include "net/NetRegistration.h"
#include "settings/ZControllerInterfaceSettings.h"
#include "settings/ZDataExchangeMode.h"
#include "settings/ZThingsToObserve.h"
#include "settings/ZTimingBoardSettings.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "settings/ZZ740SensorSettings.h"
// Probe selection, probe models and probe files.
#include "settings/ZProbeSelection.h"
#include "settings/ZUnifiedProbeModel.h"
#include "settings/ZUnifiedProbeModelArchive.h"
// Camera set-up, hardware configuration and the root of the settings tree.
#include "settings/VornHardwareConfiguration.h"
#include "settings/VornSettings.h"
#include "settings/ZCameraSetup.h"

namespace {

// Cascade texts, as every stored version registered them (two blanks before
// the line break for the 90xxx and 91xxx codes, one for the 92xxx codes).
// ZScriptSettings and ZAutoDovanSettings never registered texts for their
// codes; they read as the map's default text.
std::span<const ErrorText> SettingsErrorTexts()
{
    // The table has to be static because the function returns a span, which only points at the
    // rows; with an automatic array the caller would hold a pointer to a dead stack frame. Being
    // constexpr, the rows are also built at compile time, so they are ready even if registration
    // is started from another file's static initializer. Rows are grouped by class, not sorted:
    // 92501 stands before 92500, and the 85xxx codes follow the 91xxx ones. Code that walks the
    // span must not assume ascending codes.
    static constexpr ErrorText kTexts[] = {
        {90100, false, "ZProbeSettings::ReadObject() Error  \n\t (ZPROBESETTINGS_READOBJECT)"},
        {90101, false, "ZProbeSettings::WriteObject() Error  \n\t (ZPROBESETTINGS_WRITEOBJECT)"},
        {90200, false, "ZFileLocations::ReadObject() Error  \n\t (ZFILELOCATIONS_READOBJECT)"},
        {90201, false, "ZFileLocations::WriteObject() Error  \n\t (ZFILELOCATIONS_WRITEOBJECT)"},
        {90300, false, "ZDynRefSettings::ReadObject() Error  \n\t (ZDYNREFSETTINGS_READOBJECT)"},
        {90301, false, "ZDynRefSettings::WriteObject() Error  \n\t (ZDYNREFSETTINGS_WRITEOBJECT)"},
        {90400, false, "ZImageModeSettings::ReadObject() Error  \n\t (ZIMAGEMODESETTINGS_READOBJECT)"},
        {90401, false, "ZImageModeSettings::WriteObject() Error  \n\t (ZIMAGEMODESETTINGS_WRITEOBJECT)"},
        {90402, true,
         "ZImageModeSettings::ReadObject() Error \n\t The amounts of the marker list add up to more than "
         "2147483647. \n\t (ZIMAGEMODESETTINGS_READOBJECT_MARKERLIST_TOO_LARGE)"},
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
        // A text of our own, worded like its neighbours.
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
    // The array converts to a span that takes its length from the array type, so a new row needs
    // no count to be updated. In the rows above, an even code is not a dependable sign of a read
    // failure: 90100 is a read and 90101 a write, but for ZUserProbeSettings 92500 is the write
    // and 92501 the read. Names in ${...} mean nothing to C++ and are handed over as plain
    // characters, so renaming one, such as ${filepath} in 90806 and 90807, also concerns whatever
    // code fills it in.
    return kTexts;
}

// Texts of the camera-system settings, as the controller service's family
// has always registered them. The data-exchange mode (9100..9107) never had
// texts of its own.
std::span<const ErrorText> CameraSystemErrorTexts()
{
    // Rows are grouped by class and then by operation, so codes added out of sequence sit beside
    // their kind: 8326 and 8328 are read failures and therefore come before 8313, the first write
    // failure. For ZZ740CycleSettings the write code of a member is its read code plus 13 up to
    // 8325, for example ExposurePeriod 8301 and 8314, or UseTimeStamp 8310 and 8323. The later
    // members use neighbouring codes instead, 8326 with 8327 and 8328 with 8329. The codes 8309
    // and 8322 have no row in this table.
    static constexpr ErrorText kTexts[] = {
        {8300, false, "ZZ740CycleSettings::ReadObject(ThingsToObserve): Error \n \t (Z740CYCLESETTINGS_READOBJECT_THINGSTOOBSERVE)"},
        {8301, false, "ZZ740CycleSettings::ReadObject(ExposurePeriod): Error \n \t (Z740CYCLESETTINGS_READOBJECT_EXPOSUREPERIOD)"},
        {8302, false, "ZZ740CycleSettings::ReadObject(ExposureActiveInterval): Error \n \t (Z740CYCLESETTINGS_READOBJECT_EXPOSUREACTIVEINTERVAL)"},
        {8303, false, "ZZ740CycleSettings::ReadObject(TimeInterpolationMode): Error \n \t (Z740CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONMODE)"},
        {8304, false, "ZZ740CycleSettings::ReadObject(TimeInterpolationOffset): Error \n \t (Z740CYCLESETTINGS_READOBJECT_TIMEINTERPOLATIONOFFSET)"},
        {8305, false, "ZZ740CycleSettings::ReadObject(CyclePeriod): Error \n \t (Z740CYCLESETTINGS_READOBJECT_CYCLEPERIOD)"},
        {8306, false, "ZZ740CycleSettings::ReadObject(MeasureMode): Error \n \t (Z740CYCLESETTINGS_READOBJECT_MEASUREMODE)"},
        {8307, false, "ZZ740CycleSettings::ReadObject(TargetPeakIntensity): Error \n \t (Z740CYCLESETTINGS_READOBJECT_TARGETPEAKINTENSITY)"},
        {8308, false, "ZZ740CycleSettings::ReadObject(Voltage): Error \n \t (Z740CYCLESETTINGS_READOBJECT_VOLTAGE)"},
        {8310, false, "ZZ740CycleSettings::ReadObject(UseTimeStamp): Error \n \t (Z740CYCLESETTINGS_READOBJECT_USETIMESTAMP)"},
        {8311, false, "ZZ740CycleSettings::ReadObject(PulsesToSendToStroberPort): Error \n \t (Z740CYCLESETTINGS_READOBJECT_PULSESTOSENDTOSTROBERPORT)"},
        {8312, false, "ZZ740CycleSettings::ReadObject(GetAllCyclesAtNextCall): Error \n \t (Z740CYCLESETTINGS_READOBJECT_GETALLCYCLESATNEXTCALL)"},
        {8326, false, "ZZ740CycleSettings::ReadObject(DataExchangeMode): Error \n \t (Z740CYCLESETTINGS_READOBJECT_DATAEXCHANGEMODE)"},
        {8328, false, "ZZ740CycleSettings::ReadObject(ControllerInterfaceSettings): Error \n \t Polymorf Read failed. \n \t (Z740CYCLESETTINGS_READOBJECT_CONTROLLERINTERFACESETTINGS)"},
        {8313, false, "ZZ740CycleSettings::WriteObject(ThingsToObserve): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_THINGSTOOBSERVE)"},
        {8314, false, "ZZ740CycleSettings::WriteObject(ExposurePeriod): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_EXPOSUREPERIOD)"},
        {8315, false, "ZZ740CycleSettings::WriteObject(ExposureActiveInterval): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_EXPOSUREACTIVEINTERVAL)"},
        {8316, false, "ZZ740CycleSettings::WriteObject(TimeInterpolationMode): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONMODE)"},
        {8317, false, "ZZ740CycleSettings::WriteObject(TimeInterpolationOffset): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_TIMEINTERPOLATIONOFFSET)"},
        {8318, false, "ZZ740CycleSettings::WriteObject(CyclePeriod): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_CYCLEPERIOD)"},
        {8319, false, "ZZ740CycleSettings::WriteObject(MeasureMode): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_MEASUREMODE)"},
        {8320, false, "ZZ740CycleSettings::WriteObject(TargetPeakIntensity): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_TARGETPEAKINTENSITY)"},
        {8321, false, "ZZ740CycleSettings::WriteObject(Voltage): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_VOLTAGE)"},
        {8323, false, "ZZ740CycleSettings::WriteObject(UseTimeStamp): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_USETIMESTAMP)"},
        {8324, false, "ZZ740CycleSettings::WriteObject(PulsesToSendToStroberPort): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_PULSESTOSENDTOSTROBERPORT)"},
        {8325, false, "ZZ740CycleSettings::WriteObject(GetAllCyclesAtNextCall): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_GETALLCYCLESATNEXTCALL)"},
        {8327, false, "ZZ740CycleSettings::WriteObject(DataExchangeMode): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_DATAEXCHANGEMODE)"},
        {8329, false, "ZZ740CycleSettings::WriteObject(ControllerInterfaceSettings): Error \n \t (Z740CYCLESETTINGS_WRITEOBJECT_CONTROLLERINTERFACESETTINGS)"},
        {8330, false, "ZZ740CycleSettings::Decode(): Error \n \t (Z740CYCLESETTINGS_DECODE)"},
        {8331, true, "ZZ740CycleSettings::Decode(ControllerInterfaceSettings): Error \n \t Decode of the controllerInterface settings failed.  \n \t (Z740CYCLESETTINGS_DECODE_CONTROLLERINTERFACESETTINGS)"},
        {8332, false, "ZZ740CycleSettings::Encode(): Error \n \t (Z740CYCLESETTINGS_ENCODE)"},
        {8333, true, "ZZ740CycleSettings::IsCompatible(ControllerInterfaceSettings): Error \n \t Null pointers instead of valid DataExchangeMode.  \n \t (ZZ740CYCLESETTINGS_ISCOMPATIBLE_NODATAEXCHANGEMODE)"},
        {8334, true, "ZZ740CycleSettings::IsCompatible(ControllerInterfaceSettings): Error \n \t Strober timing parameters do not match.  \n \t (ZZ740CYCLESETTINGS_ISCOMPATIBLE_STROBERTIMING)"},
        {8335, true, "ZZ740CycleSettings::IsCompatible(ControllerInterfaceSettings): Error \n \t Number of exposures do not match.  \n \t (ZZ740CYCLESETTINGS_ISCOMPATIBLE_EXPOSURES)"},
        {8336, true, "ZZ740CycleSettings::IsCompatible(ControllerInterfaceSettings): Error \n \t Data transfer modes do not match.  \n \t (ZZ740CYCLESETTINGS_ISCOMPATIBLE_DATATRANSFERMODE)"},
        {8400, false, "ZZ740SensorSettings::ReadObject(AutoWindowSelection): Error \n \t (Z740SENSORSETTINGS_READOBJECT_AUTOWINDOWSELECTION)"},
        {8401, false, "ZZ740SensorSettings::ReadObject(FirstPixelIndex): Error \n \t (Z740SENSORSETTINGS_READOBJECT_FIRSTPIXELINDEX)"},
        {8402, false, "ZZ740SensorSettings::ReadObject(WindowSize): Error \n \t (Z740SENSORSETTINGS_READOBJECT_WINDOWSIZE)"},
        {8403, false, "ZZ740SensorSettings::ReadObject(ExposureTime): Error \n \t (Z740SENSORSETTINGS_READOBJECT_EXPOSURETIME)"},
        {8404, false, "ZZ740SensorSettings::ReadObject(MinIntensityFullWindow): Error \n \t (Z740SENSORSETTINGS_READOBJECT_MININTENSITYFULLWINDOW)"},
        {8405, false, "ZZ740SensorSettings::ReadObject(MaxIntensityFullWindow): Error \n \t (Z740SENSORSETTINGS_READOBJECT_MAXINTENSITYFULLWINDOW)"},
        {8406, false, "ZZ740SensorSettings::ReadObject(MaxIntensitySelectedWindow): Error \n \t (Z740SENSORSETTINGS_READOBJECT_MAXINTENSITYSELECTEDWINDOW)"},
        {8407, false, "ZZ740SensorSettings::ReadObject(MinPeakHeightSelectedWindow): Error \n \t (Z740SENSORSETTINGS_READOBJECT_MINPEAKHIGHTSELECTEDWINDOW)"},
        {8408, false, "ZZ740SensorSettings::ReadObject(MaxSecondPeakRatio): Error \n \t (Z740SENSORSETTINGS_READOBJECT_MAXSECONDPEAKRATIO)"},
        {8409, false, "ZZ740SensorSettings::WriteObject(AutoWindowSelection): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_AUTOWINDOWSELECTION)"},
        {8410, false, "ZZ740SensorSettings::WriteObject(FirstPixelIndex): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_FIRSTPIXELINDEX)"},
        {8411, false, "ZZ740SensorSettings::WriteObject(WindowSize): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_WINDOWSIZE)"},
        {8412, false, "ZZ740SensorSettings::WriteObject(ExposureTime): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_EXPOSURETIME)"},
        {8413, false, "ZZ740SensorSettings::WriteObject(MinIntensityFullWindow): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_MININTENSITYFULLWINDOW)"},
        {8414, false, "ZZ740SensorSettings::WriteObject(MaxIntensityFullWindow): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_MAXINTENSITYFULLWINDOW)"},
        {8415, false, "ZZ740SensorSettings::WriteObject(MaxIntensitySelectedWindow): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_MAXINTENSITYSELECTEDWINDOW)"},
        {8416, false, "ZZ740SensorSettings::WriteObject(MinPeakHightSelectedWindow): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_MINPEAKHIGHTSELECTEDWINDOW)"},
        {8417, false, "ZZ740SensorSettings::WriteObject(MaxSecondPeakRatio): Error \n \t (Z740SENSORSETTINGS_WRITEOBJECT_MAXSECONDPEAKRATIO)"},
        {8500, false, "ZZ740CameraSettings::Encode(): Error \n \t (ZZ740CAMERASETTINGS_ERROR_ENCODE)"},
        {8501, false, "ZZ740CameraSettings::Decode(): Error \n \t (ZZ740CAMERASETTINGS_ERROR_DECODE)"},
        {8502, false, "ZZ740CameraSettings::ReadObject(): Error \n \t (ZZ740CAMERASETTINGS_READOBJECT_SENSORSETTINGS)"},
        {8503, false, "ZZ740CameraSettings::WriteObject(): Error \n \t (ZZ740CAMERASETTINGS_WRITEOBJECT_SENSORSETTINGS)"},
        {8504, false, "ZZ740CameraSettings::ReadObject(): Error \n \t (ZZ740CAMERASETTINGS_READOBJECT_DIGITALIO)"},
        {8505, false, "ZZ740CameraSettings::WriteObject(): Error \n \t (ZZ740CAMERASETTINGS_WRITEOBJECT_DIGITALIO)"},
        {8506, false, "ZZ740CameraSettings::ReadObject(): Error \n \t (ZZ740CAMERASETTINGS_READOBJECT_TEMPERATURECOMPENSATION)"},
        {8507, false, "ZZ740CameraSettings::WriteObject(): Error \n \t (ZZ740CAMERASETTINGS_WRITEOBJECT_TEMPERATURECOMPENSATION)"},
        {8800, false, "ZThingsToObserve::ReadObject(Pixels): Error \n \t (ZTHINGSTOOBSERVE_READOBJECT_PIXELS)"},
        {8801, false, "ZThingsToObserve::ReadObject(Centroids): Error \n \t (ZTHINGSTOOBSERVE_READOBJECT_CENTROIDS)"},
        {8802, false, "ZThingsToObserve::ReadObject(XYZ): Error \n \t (ZTHINGSTOOBSERVE_READOBJECT_XYZ)"},
        {8803, false, "ZThingsToObserve::ReadObject(CameraTemperatures): Error \n \t (ZTHINGSTOOBSERVE_READOBJECT_CAMERATEMPERATURE)"},
        {8804, false, "ZThingsToObserve::WriteObject(Pixels): Error \n \t (ZTHINGSTOOBSERVE_WRITEOBJECT_PIXELS)"},
        {8805, false, "ZThingsToObserve::WriteObject(Centroids): Error \n \t (ZTHINGSTOOBSERVE_WRITEOBJECT_CENTROIDS)"},
        {8806, false, "ZThingsToObserve::WriteObject(XYZ): Error \n \t (ZTHINGSTOOBSERVE_WRITEOBJECT_XYZ)"},
        {8807, false, "ZThingsToObserve::WriteObject(CameraTemperatures): Error \n \t (ZTHINGSTOOBSERVE_WRITEOBJECT_CAMERATEMPERATURES)"},
        {9200, false, "ZTimingBoardSettings::ReadObject(): Error \n \t (ZTIMINGBOARDSETTINGS_READOBJECT)"},
        {9201, false, "ZTimingBoardSettings::WriteObject(): Error: \n \t (ZTIMINGBOARDSETTINGS_WRITEOBJECT)"},
    };
    // The distance between read and write codes differs from class to class in the rows above. In
    // ZZ740SensorSettings it is 9, so WindowSize has 8402 and 8411; in ZThingsToObserve it is 4,
    // so XYZ has 8802 and 8806; in ZZ740CameraSettings the write code follows directly, as in 8504
    // and 8505. The three read texts 8502, 8504 and 8506 start with the same words, and only the
    // tag in parentheses tells which part failed, so that tag must be kept when a text is edited.
    return kTexts;
}

// Probe selection, probe models and probe files. 1250607 never had a text.
std::span<const ErrorText> ProbeErrorTexts()
{
    // The codes from 1250000 on give each class a block of one hundred: 12503xx belongs to
    // ZUnifiedVeliqProbeModel and 12506xx to ZUnifiedProbeModelArchive, for example. The last two
    // digits do not mean the same in each block. In the Aerotip, Veliq, User and Ezq blocks 00 and
    // 01 are read failures and 02 and 03 write failures, while the Perivo block has just 00 for
    // reading and 01 for writing. So 1250301 reports a failed read, but 1250401 a failed write.
    static constexpr ErrorText kTexts[] = {
        {92400, false, "ZProbeSelection::ReadObject() Error \n\t (ZPROBESELECTIONREDUX_READOBJECT)"},
        {92401, false, "ZProbeSelection::WriteObject() Error \n\t (ZPROBESELECTIONREDUX_WRITEOBJECT)"},
        {92600, false, "ZProbeSelection::ReadObject() Error \n\t (ZPROBESELECTION_READOBJECT)"},
        {92601, false, "ZProbeSelection::WriteObject() Error \n\t (ZPROBESELECTION_WRITEOBJECT)"},
        // A serial number or probe name that cannot be a file name.
        {92602, true, "ZProbeSelection::LoadProbeModel() Error \n\t Invalid probe file name ${name}. \n\t (ZPROBESELECTION_LOADPROBEMODEL_INVALIDFILENAME)"},
        {1250000, true, "ZCalibrationRecord::ReadObject() Error. \n\t Failed to read the ZCalibraionRecord object. \n\t (ZCALIBRATIONRECORD_READOBJECT_FAILED)"},
        {1250001, true, "ZCalibrationRecord::WriteObject() Error. \n\t Failed to write the ZCalibrationRecord object. \n\t (ZCALIBRATIONRECORED_WRITEOBJECT_FAILED)"},
        {1250100, true, "ZUnifiedProbeModel::ReadObject() Error. \n\t Failed to read the ZUnifiedProbeModel object. \n\t (ZUNIFIEDPROBEMODEL_READOBJECT_FAILED)"},
        {1250101, true, "ZUnifiedProbeModel::WriteObject() Error. \n\t Failed to write the ZUnifiedProbeMode object. \n\t (ZUNIFIEDPROBEMODEL_WRITEOBJECT_FAILED)"},
        {1250200, false, "ZUnifiedAerotipModel::ReadObject() Error. \n\t (ZUNIFIEDAEROTIPMODEL_READOBJECT)"},
        {1250201, true, "ZUnifiedAerotipModel::ReadObject() Error. \n\t Failed to read the ZUnifiedAerotipModel object. \n\t (ZUNIFIEDAEROTIPMODEL_READOBJECT_FAILED)"},
        {1250202, false, "ZUnifiedAerotipModel::WriteObject() Error. \n\t (ZUNIFIEDAEROTIPMODEL_WRITEOBJECT)"},
        {1250203, true, "ZUnifiedAerotipModel::WriteObject() Error. \n\t Failed to write the ZUnifiedAerotipModel object. \n\t (ZUNIFIEDAEROTIPMODEL_WRITEOBJECT_FAILED)"},
        {1250300, false, "ZUnifiedVeliqProbeModel::ReadObject() Error. \n\t (ZUNIFIEDVELIQPROBEMODEL_READOBJECT)"},
        {1250301, true, "ZUnifiedVeliqProbeModel::ReadObject() Error. \n\t Failed to read the ZUnifiedVeliqProbeModel object. \n\t (ZUNIFIEDVELIQPROBEMODEL_READOBJECT_FAILED)"},
        {1250302, false, "ZUnifiedVeliqProbeModel::WriteObject() Error. \n\t (ZUNIFIEDVELIQPROBEMODEL_WRITEOBJECT)"},
        {1250303, true, "ZUnifiedVeliqProbeModel::WriteObject () Error. \n\t Failed to write the ZUnifiedVeliqProbeModel object. \n\t (ZUNIFIEDVELIQPROBEMODEL_WRITEOBJECT_FAILED)"},
        {1250400, false, "ZUnifiedPerivoProbeModel::ReadObject() Error. \n\t (ZUNIFIEDPERIVOPROBEMODEL_READOBJECT)"},
        {1250401, false, "ZUnifiedPerivoProbeModel::WriteObject() Error. \n\t (ZUNIFIEDPERIVOPROBEMODEL_WRITEOBJECT)"},
        {1250500, false, "ZUnifiedUserProbeModel::ReadObject() Error. \n\t (ZUNIFIEDUSERPROBEMODEL_READOBJECT)"},
        {1250501, true, "ZUnifiedUserProbeModel::ReadObject() Error. \n\t Failed to read the ZUnifiedUserProbeModel object. \n\t (ZUNIFIEDUSERPROBEMODEL_READOBJECT_FAILED)"},
        {1250502, false, "ZUnifiedUserProbeModel::WriteObject() Error. \n\t (ZUNIFIEDUSERPROBEMODEL_WRITEOBJECT)"},
        {1250503, true, "ZUnifiedUserProbeModel::WriteObject() Error. \n\t Failed to write the ZUnifiedUserProbeModel object. \n\t (ZUNIFIEDUSERPROBEMODEL_WRITEOBJECT_FAILED)"},
        {1250600, true, "ZUnifiedProbeModelArchive::ReadObject() Error. \n\t Failed to read the probe model archive. \n\t (ZUNIFIEDPROBEMODELARCHIVE_READOBJECT_FAILED)"},
        {1250601, true, "ZUnifiedProbeModelArchive::WriteObject() Error. \n\t Failed to write the probe model archive. \n\t (ZUNIFIEDPROBEMODELARCHIVE_WRITEOBJECT_FAILED)"},
        {1250602, true, "ZUnifiedProbeModelArchive::ReadFromFile() Error. \n\t No file specified for reading. \n\t (ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE_NOFILESPECIFIED)"},
        {1250603, true, "ZUnifiedProbeModelArchive::WriteToFile() Error. \n\t No file specified for writing. \n\t (ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE_NOFILESPECIFIED)"},
        {1250604, false, "ZUnifiedProbeModelArchive::ReadFromFile() Error. \n\t (ZUNIFIEDPROBEMODELARCHIVE_READFROMFILE)"},
        {1250605, false, "ZUnifiedProbeModelArchive::WriteToFile() Error. \n\t (ZUNIFIEDPROBEMODELARCHIVE_WRITETOFILE)"},
        {1250606, true, "ZUnifiedProbeModelArchive::ReadObject() Error. \n\t No XML archive reference provided for reading this object. \n\t (ZUNIFIEDPROBEMODELARCHIVE_READOBJECT_INVALID_ARCHIVE_TYPE)"},
        {1250700, false, "ZUnifiedEzqModel::ReadObject() Error. \n\t (ZUNIFIEDEZQMODEL_READOBJECT)"},
        {1250701, true, "ZUnifiedEzqModel::ReadObject() Error. \n\t Failed to read the ZUnifiedEzqModel object. \n\t (ZUNIFIEDEZQMODEL_READOBJECT_FAILED)"},
        {1250702, false, "ZUnifiedEzqModel::WriteObject() Error. \n\t (ZUNIFIEDEZQMODEL_WRITEOBJECT)"},
        {1250703, true, "ZUnifiedEzqModel::WriteObject() Error. \n\t Failed to write the ZUnifiedEzqModel object. \n\t (ZUNIFIEDEZQMODEL_WRITEOBJECT_FAILED)"},
        {1250704, true, "ZUnifiedEzqModel::ReadObject() Error. \n\t Model file is corrupted. \n\t (ZUNIFIEDEZQMODEL_READOBJECT_CORRUPTED)"},
    };
    // The rows 92400 and 92600 differ only in the code and in the tag in parentheses, and so do
    // 92401 and 92601, because both pairs begin with ZProbeSelection. Someone searching a log for
    // the leading words will find both, so the code or the REDUX part of the tag is what separates
    // them.
    return kTexts;
}

// Texts of the camera set-up, the hardware configuration and the root of the
// settings tree (90002 and 90003 never had texts).
std::span<const ErrorText> SettingsTreeErrorTexts()
{
    // These codes come from four separate ranges, 90000, 929xx, 98500 and 159100, and the rows
    // follow no numeric order: the lowest codes come last and 92905 stands before 92904. Within
    // ZCameraSetup the order of reading and writing also turns round: 92900 is the read and 92901
    // the write, but for the XML-only errors 92902 is the write and 92903 the read. Look at the
    // row itself before reusing a code from this block.
    static constexpr ErrorText kTexts[] = {
        {98500, false, "ZCameraSpecificSettings::ReadObject() Error  \n\t (ZCAMERASPECIFICSETTINGS_READOBJECT)"},
        {98501, false, "ZCameraSpecificSettings::WriteObject() Error  \n\t (ZCAMERASPECIFICSETTINGS_WRITEOBJECT)"},
        {92900, false, "ZCameraSetup::ReadObject() Error \n\t (ZCAMERASETUP_READOBJECT)"},
        {92901, false, "ZCameraSetup::WriteObject() Error \n\t (ZCAMERASETUP_WRITEOBJECT)"},
        {92902, true, "ZCameraSetup::WriteObject() Error \n\t WriteObject only supported on ZArchiveXML objects. \n\t (ZCAMERASETUP_WRITEOBJECT_NO_ZARCHIVEXML)"},
        {92903, true, "ZCameraSetup::ReadObject() Error \n\t ReadObject only supported on ZArchiveXML objects. \n\t (ZCAMERASETUP_READOBJECT_NO_ZARCHIVEXML)"},
        {92905, true, "ZCameraSetup::GetSetupForAvailableCameras() Error \n\t No available cameras. \n\t (ZCAMERASETUP_CHECK_NO_AVAILABLE_CAMERA)"},
        {92904, true, "ZCameraSetup::GetSetupForAvailableCameras() Error \n\t The current camera setup priorities are not valid. \n\t (ZCAMERASETUP_CHECK_CAMERAPRIORITIES)"},
        {159100, false, "VornHardwareConfiguration::ReadObject() Error \n\t (VORNHARDWARECONFIGURATION_READOBJECT)"},
        {159101, false, "VornHardwareConfiguration::WriteObject() Error \n\t (VORNHARDWARECONFIGURATION_WRITEOBJECT)"},
        {90000, false, "VornSettings::ReadObject() Error  \n\t (VORNSETTINGS_READOBJECT)"},
        {90001, false, "VornSettings::WriteObject() Error  \n\t (VORNSETTINGS_WRITEOBJECT)"},
    };
    // The span built here covers the 12 rows above, a length that comes from the array type at
    // compile time. None of these codes occurs in the other three tables, and the same holds
    // between those tables, so the order in which the four are added does not decide which text a
    // code gets. A new row should keep it that way.
    return kTexts;
}

}  // namespace

// Can be called any number of times and from several places, since the work hangs on the
// initialization of one local static; later calls find it done and return at once. To add a class,
// include its header, add a RegisterClass line to the matching group and add rows for its codes to
// the table of that group. A class left out of the list is not registered by this function, and
// nothing here reports the omission.
void RegisterSettingsLibrary()
{
    // The language runs the initializer of a local static once and makes other threads that arrive
    // meanwhile wait, so a caller that returns from here normally finds the whole list completed.
    // If a call inside the lambda throws, the static counts as not initialized and the exception
    // reaches the caller; the next call then starts again from the first line and repeats the
    // registrations that had already succeeded. Threads that do not go through this function get
    // no such waiting and could see a half-filled state.
    static const bool registered = [] {
        // Runs ahead of the first RegisterClass, so whatever the archive library registers is in
        // place before the settings classes follow. Neither this call nor another one in the
        // lambda may lead back to RegisterSettingsLibrary: entering the declaration of a local
        // static again while it is being initialized is undefined behaviour in C++.
        RegisterArchiveLibrary();
        // The class is passed only as a template argument, with no object or name alongside it, so
        // each class needs a line of its own. This first group belongs to the table of
        // SettingsErrorTexts.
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
        // This class has more rows than a plain read and write pair: 90802 to 90808 cover
        // LoadSettings, which tells a missing path name, no matching file, several matching files,
        // a failed open, a failed read and an invalid serial number apart.
        RegisterClass<ZCameraTemperatureTestSettings>();
        // The four Oxd classes that start here take their codes from two distant ranges.
        // OxdTargetPositionID, Oxd_Settings and Oxd_ResultGUISettings use 85000, 85100 and 85200
        // onwards, while Oxd_CameraInfo uses 1340700 onwards, so a search by code range has to
        // cover both.
        RegisterClass<OxdTargetPositionID>();
        RegisterClass<Oxd_Settings>();
        RegisterClass<Oxd_ResultGUISettings>();
        RegisterClass<Oxd_CameraInfo>();
        // Each of the four Dovan classes has its own block of one hundred with the read failure
        // first: 91000 for the zone tolerances, 91100 for the compensation, 91200 for the position
        // ID and 91300 for the settings. The matching write failure is one higher, for example
        // 91301.
        RegisterClass<DovanZoneTolerances>();
        RegisterClass<DovanCompensation>();
        RegisterClass<DovanPositionID>();
        RegisterClass<DovanSettings>();
        // Until this line runs, the map has received none of the first group's texts from here,
        // although its classes are already registered. The span is a temporary, but the rows it
        // points at last as long as the program, so they stay valid after the call, whatever the
        // map does with them.
        ZErrorMap::GetInstance().AddEntries(SettingsErrorTexts());
        // Camera-system settings.
        RegisterNetLibrary();
        // RegisterNetLibrary has returned by this point, so its registrations precede those of the
        // camera-system classes. The table has no rows under this class's own name; trouble with
        // such an object is reported by the cycle settings that hold it, as 8328 for a failed
        // polymorphic read, 8329 for writing and 8331 for decoding.
        RegisterClass<ZControllerInterfaceSettings>();
        RegisterClass<ZThingsToObserve>();
        RegisterClass<ZZ740CycleSettings>();
        RegisterClass<ZZ740SensorSettings>();
        RegisterClass<ZZ740CameraSettings>();
        // When this object fails as a member of ZZ740CycleSettings, the texts that apply are 8326
        // for reading and 8327 for writing. They belong to the cycle settings and are separate
        // from the codes of the class itself.
        RegisterClass<ZDataExchangeMode>();
        RegisterClass<ZTimingBoardSettings>();
        // Adds the 8xxx and 92xx codes to the same ZErrorMap instance that received the first
        // table. The codes of all four tables share one number space, so a new camera-system code
        // must be checked against the other tables as well as its own.
        ZErrorMap::GetInstance().AddEntries(CameraSystemErrorTexts());
        // Probe selection, probe models and probe files.
        RegisterClass<ZProbeSelection>();
        // Registered as a class in its own right beside ZProbeSelection, not as another name for
        // it. The two also keep separate codes, with the REDUX tags on 92400 and 92401 and the
        // plain tags on 92600 and 92601.
        RegisterClass<ZProbeSelectionRedux>();
        RegisterClass<ZCalibrationRecord>();
        RegisterClass<ZUnifiedProbeModel>();
        RegisterClass<ZUnifiedAerotipModel>();
        RegisterClass<ZUnifiedVeliqProbeModel>();
        RegisterClass<ZUnifiedPerivoProbeModel>();
        RegisterClass<ZUnifiedUserProbeModel>();
        // The archive class has codes for two levels: 1250600, 1250601 and 1250606 concern
        // ReadObject and WriteObject, while 1250602 to 1250605 concern ReadFromFile and
        // WriteToFile. Calling the file functions without a file has its own codes, 1250602 for
        // reading and 1250603 for writing.
        RegisterClass<ZUnifiedProbeModelArchive>();
        RegisterClass<ZUnifiedEzqModel>();
        // Comes after the last probe class, like the text calls of the other groups. One call
        // covers the selection classes, the calibration record, the models and the archive, so a
        // new probe class needs rows in ProbeErrorTexts but no further call here.
        ZErrorMap::GetInstance().AddEntries(ProbeErrorTexts());
        // Camera set-up, hardware configuration and the root of the settings tree.
        RegisterClass<VornSettings>();
        // ZCameraSetup and ZCameraSpecificSettings are registered separately and number their
        // errors separately, from 92900 and from 98500. In ZCameraSetup, 92904 and 92905 come from
        // GetSetupForAvailableCameras, not from reading or writing: 92905 means that no camera is
        // available, 92904 that the camera priorities are not valid.
        RegisterClass<ZCameraSetup>();
        RegisterClass<ZCameraSpecificSettings>();
        RegisterClass<VornHardwareConfiguration>();
        // The last step of the sequence. Only after it are the texts of all four groups in the
        // map, so an error raised by an earlier line of this lambda could meet a map that still
        // lacks the later tables.
        ZErrorMap::GetInstance().AddEntries(SettingsTreeErrorTexts());
        // The value carries no information, and a failure shows as an exception, not as false. The
        // lambda returns something only because the static needs a value to be initialized with,
        // and the cast to void below keeps compilers from warning about a variable that is never
        // read.
        return true;
    }();
    (void)registered;
}
