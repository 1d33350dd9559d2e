/*
 * Enters the probe library into the program's registers: error texts into the ZErrorMap singleton,
 * source file names into the file register, and one prototype for each registered class.
 * RegisterProbeCalibrationLibrary drives it all behind a static guard, and the two helpers above
 * it supply the texts and the file entries. The settings library is registered first, and the
 * error texts go in before the files and prototypes.
 */
#include "probe_calibration/ProbeCalibrationRegistration.h"

#include <span>

#include "core/Status.h"
#include "core/ZErrorMap.h"
#include "probe_calibration/LibraryMessages.h"
#include "probe_calibration/ProbeCalibrationErrors.h"
#include "probe_calibration/TObject.h"
#include "settings/SettingsRegistration.h"

namespace {

// Returns a view of the table and copies nothing. Each row pairs a code from
// ProbeCalibrationErrors.h with its text, which ends in the code's own name, so a copied row needs
// the name changed in both places. A code added to that header needs a row here to have a text.
std::span<const ErrorText> ProbeLibraryErrorTexts()
{
    // Must stay static: the returned span does not own the rows and would dangle if the array
    // ended with the call.
    static constexpr ErrorText kTexts[] = {
        {PROBELIB_READOBJECT, true, "TObject::ReadObject() Error \n\t The text does not hold the expected object (PROBELIB_READOBJECT)"},
        {PROBELIB_READOBJECT_TOODEEP, true, "TObject::ReadObject() Error \n\t Objects are nested too deeply (PROBELIB_READOBJECT_TOODEEP)"},
        {PROBELIB_READOBJECTFROMFILE, false, "ReadObjectFromFile() Error \n\t While reading (PROBELIB_READOBJECTFROMFILE)"},
        {PROBELIB_WRITETOFILE, true, "TObject::WriteToFile() Error \n\t Error opening or writing the file (PROBELIB_WRITETOFILE)"},
        {PROBELIB_OPENFORREADING, false, "OpenForReading() Error \n\t Error opening the file (PROBELIB_OPENFORREADING)"},
        {PROBELIB_FILENOTFOUND, true, "FindInSearchPath() Error \n\t The file is not in the search path (PROBELIB_FILENOTFOUND)"},
        {PROBELIB_FATALERROR, true, "FatalError() Error \n\t The probe library cannot go on (PROBELIB_FATALERROR)"},
        {PROBELIB_FILEREGISTER_FULL, true, "RegisterFile() Error \n\t The file register is full (PROBELIB_FILEREGISTER_FULL)"},
        {PROBELIB_DEVICEREGISTER_FULL, true, "TInputDevice::Register() Error \n\t The device register is full (PROBELIB_DEVICEREGISTER_FULL)"},
        {PROBELIB_DEVICE_NOTREGISTERED, true, "TInputDevice::Unregister() Error \n\t The device is not registered (PROBELIB_DEVICE_NOTREGISTERED)"},
        {PROBELIB_DATAFILE_ENDLOOP, true, "TFileInputDevice::GetData() Error \n\t Unexpected endloop (PROBELIB_DATAFILE_ENDLOOP)"},
        {PROBELIB_DATAFILE_LOOPDEPTH, true, "TFileInputDevice::GetData() Error \n\t Loops nested too deeply (PROBELIB_DATAFILE_LOOPDEPTH)"},
        {PROBELIB_TOOMANYCHANNELS, true, "TInputDevice Error \n\t More channels than a device may have (PROBELIB_TOOMANYCHANNELS)"},
        {PROBELIB_KEYTRIGGERLIST_FULL, true, "TKeyTrigger::TKeyTrigger() Error \n\t Too many key triggers at once (PROBELIB_KEYTRIGGERLIST_FULL)"},
        {PROBELIB_TEXTTOOLONG, true, "TTrigger Error \n\t The text is longer than its limit (PROBELIB_TEXTTOOLONG)"},
        {PROBELIB_CALIBRATETIP_NOMODEL, true, "T6DProbe::CalibrateTip() Error \n\t The samples share too few markers to build one model (PROBELIB_CALIBRATETIP_NOMODEL)"},
        {PROBELIB_CALIBRATETIP_NOPIVOT, true, "T6DProbe::CalibrateTip() Error \n\t The samples do not determine a pivot point (PROBELIB_CALIBRATETIP_NOPIVOT)"},
        {PROBELIB_MARKERLIST, true, "T6DProbe::ReadMembers() Error \n\t Error in 6DProbe parameters (PROBELIB_MARKERLIST)"},
        {PROBELIB_PARALLELMOTIONS, true, "T6DProbe::CalibrateSecondAxis() Error \n\t The two motions run along one direction (PROBELIB_PARALLELMOTIONS)"},
        {PROBELIB_ERRORLOG, true, "OpenErrorLog() Error \n\t ERROR.LOG cannot be opened (PROBELIB_ERRORLOG)"},
        {OSTREL_SAVE_TIPNUMBER, true, "SaveAerotipTip() Error \n\t Only tips numbered 1 to 9 are stored (OSTREL_SAVE_TIPNUMBER)"},
        {OSTREL_SAVE_SERIAL, true, "SaveAerotipTip() Error \n\t The probe file belongs to another probe (OSTREL_SAVE_SERIAL)"},
        {OSTREL_SAVE_NOSERIAL, true, "SaveAerotipTip() Error \n\t The probe file's name gives no serial number (OSTREL_SAVE_NOSERIAL)"},
        {OSTREL_SAVE, true, "SaveAerotipTip() Error \n\t The calibrated tip was not stored (OSTREL_SAVE)"},
        {OSTREL_IMPORT, true, "ImportAerotipTip() Error \n\t The probe file could not be read (OSTREL_IMPORT)"},
        {OSTREL_IMPORT_NOTIP, true, "ImportAerotipTip() Error \n\t The probe file holds no model of this tip (OSTREL_IMPORT_NOTIP)"},
        {OSTREL_SAVE_CHANGED, true, "ProbeCalibrationSession::Save() Error \n\t Another calibration changed the probe file after Ostrel read it (OSTREL_SAVE_CHANGED)"},
    };
    // The span takes its length from the array type, so a new row needs no count to be adjusted.
    return kTexts;
}

// The library's source files in their established list; the stamp is this
// build's.
void RegisterProbeLibraryFiles()
{
    // Each pair is a file name and its version, passed to RegisterFile in this order.
    static constexpr const char* kProbeLibraryFiles[][2] = {
        {"Errorhan", "V1.2"}, {"Fitting", "V1.2a"}, {"Inputdev", "V1.1"}, {"Messageh", "V1.0c"},
        {"N3ddevic", "V1.4"}, {"Probe", "V1.1a"},   {"Trigger", "V1.1b"},
    };
    // __DATE__ and __TIME__ are fixed when this source is compiled, so all seven entries carry the
    // same stamp, and a change in another source alone does not move it. The function returns
    // nothing, so callers do not learn of an entry that failed.
    for (const auto& file : kProbeLibraryFiles) BestEffort(RegisterFile(file[0], file[1], __DATE__, __TIME__));
}

}  // namespace

// Takes effect on the first call; later calls find the static already initialized and return.
void RegisterProbeCalibrationLibrary()
{
    // Initialization of a local static runs once even when several threads arrive together: the
    // others wait until it is complete. If an exception leaves the lambda, the static counts as
    // uninitialized and the next call repeats every step from the start. None of the steps may
    // call this function again, since re-entering the initialization is undefined behaviour.
    static const bool registered = [] {
        RegisterSettingsLibrary();
        // Placed ahead of the steps below so that a code from this table raised there, such as
        // PROBELIB_FILEREGISTER_FULL, already has its text.
        ZErrorMap::GetInstance().AddEntries(ProbeLibraryErrorTexts());
        RegisterProbeLibraryFiles();
        // Every prototype exists from start-up, as it always did: the key
        // trigger's holds its place in the key-trigger list.
        for (const TClassInfo* info : GetRegisteredClasses()) info->prototype();
        // The value carries no result; it only gives the static something to be initialized with.
        return true;
    }();
    (void)registered;
}
