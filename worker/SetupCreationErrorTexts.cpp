// The texts of set-up creation's codes and of the loaders it uses, also of
// the codes that nothing raises any more: older logs and peers name them.

#include "worker/SetupCreation.h"
#include "worker/internal/WorkerErrorTexts.h"

// Hands out one constant table in which a row joins a numeric error code, a flag and the message
// text. Nothing is looked up or raised here: the set-up phases and the loaders raise a code by its
// constant and give the values for its text as named parameters. The texts carry matching
// placeholders, so a message comes together from two places that have to agree on the names. The
// returned span only views the table, which is never changed, so repeated calls give the same
// rows.
std::span<const ErrorText> SetupCreationErrorTexts()
{
    // Static, because the returned span points at these rows after the function has ended; a plain
    // local array would be gone by then. The flag is true where the text has a sentence of its own
    // and false where it gives just the method and the constant's name, as for 96916, which mostly
    // serves as the outer error above a more precise one. The codes rise but have gaps, so a row's
    // place does not give its code: the sixth row is 96920, not 96919. A row must therefore be
    // found by its code, never by its distance from 96914.
    static constexpr ErrorText kTexts[] = {
        {96914, true, "VornWorker::CreateXml() Error. \n\t There is no active camera defined. \n\t (VORNWORKER_CREATEXML_NOACTIVECAMERA)"},
        {96915, true, "VornWorker::CreateXml() Error. \n\t There are multiple cameras with the same priority defined. \n\t (VORNWORKER_CREATEXML_CHECK_CAMERAPRIORITIES)"},
        {96916, false, "VornWorker::CreateXml() Error. \n\t (VORNWORKER_CREATEXML)"},
        {96917, true, "VornWorker::CreateXml() Error. \n\t There is no Aerotip selected. \n\t (VORNWORKER_CREATEXML_NOAEROTIPSELECTEDTOCONFIGURE)"},
        {96918, true, "VornWorker::CreateXml() Error. \n\t There is no VeliqProbe selected. \n\t (VORNWORKER_CREATEXML_NOVELIQPROBESELECTEDTOCONFIGURE)"},
        {96920, true, "VornWorker::LoadTPCParametersFromFile() Error. \n\t Cannot find TPC file for camera ${camera} at location ${fileLocation}, or multiple files found. \n\t (VORNWORKER_LOADTPCPARAMETERSFROMFILE_FILENAME)"},
        {96921, true, "VornWorker::LoadTPCParametersFromFile() Error. \n\t Error loading TPC file. \n\t (VORNWORKER_LOADTPCPARAMETERSFROMFILE_LOAD)"},
        {96924, true, "VornWorker::CreateXml() Error. \n\t The Aerotip ${SERIALNBR} is not calibrated with tip number ${TIP_NBR}. \n\t (VORNWORKER_CREATEXML_AEROTIPNOTCALIBRATEDWITHCURRENTTIP)"},
        {96925, true, "VornWorker::LoadDynRef() Error. \n\t The dynamic reference file ${dynRefFile} could not be found at location ${fileLocation}. \n\t (VORNWORKER_LOADDYNREF_NODYNREFFILES)"},
        {96926, true, "VornWorker::LoadDynRef() Error. \n\t The dynamic reference file ${dynRefFile} at location ${fileLocation} could not be opened. \n\t (VORNWORKER_LOADDYNREF_FILEOPENERROR)"},
        {96927, true, "VornWorker::LoadDynRef() Error. \n\t The dynamic reference file ${dynRefFile} at location ${fileLocation} is corrupt. \n\t (VORNWORKER_LOADDYNREF_CONFIGFILEERROR)"},
        {96929, true, "VornWorker::CreateXml() Error. \n\t There are no leds defined. Vorn cannot measure without any active leds. (VORNWORKER_CREATEXML_NOLEDSDEFINED)"},
        {96930, true, "VornWorker::CreateXml() Error. \n\t Too many LEDs selected for the measurement. With the current \nsettings a total of ${MaxNumberOfLeds} LEDs can be measured.\n\t(VORNWORKER_CREATEXML_TOOMANYLEDSDEFINED)"},
        {96931, true, "VornWorker::CreateXml() Error. \n\t The VeliqProbe has not enough leds defined.\n\t Expected number of leds: ${expectedNumberOfLeds}, defined number of leds: ${definedNumberOfLeds}. \n\t (VORNWORKER_CREATEXML_NOVELIQPROBELEDSDEFINED)"},
        {96932, true, "VornWorker::CreateXml() Error. \n\t Error initialising the Aerotip Image Mode. (VORNWORKER_CREATEXML_AEROTIPIMAGEMODE)"},
        {96933, true, "VornWorker::LoadVeliqModel() Error. \n\t The Veliq model could not be opened. \n\t (VORNWORKER_LOADVELIQMODEL_ERROROPENINGFILE)"},
        {96934, false, "VornWorker::LoadVeliqModel() Error. \n\t (VORNWORKER_LOADVELIQMODEL_ERRORREADINGFILE)"},
        {96935, false, "VornWorker::CreateXml() Error. \n\t (VORNWORKER_CREATEXML_LOADINGVELIQPROBEMODELFAILED)"},
        {96937, true, "VornWorker::LoadPerivoRef() Error. \n\t Failed to open the perivo reference file ${perivoFile}. \n\t (VORNWORKER_LOADPERIVOREF_FAILEDTOOPENPERIVOEFFILE)"},
        {96940, true, "VornWorker::CreateXml() Error. \n\t The number of leds defined for the dynamic reference does not comform the number of leds per perivo reference probe. (VORNWORKER_CREATEXML_INVALIDNUMBEROFLEDSDEFINEDFORPERIVOREFERENCE)"},
        {96943, true, "VornWorker::LoadVeliqModel() Error. \n\t The model cannot be loaded. \n\t (VORNWORKER_LOADVELIQMODEL_ERRORREADINGMODEL)"},
        {96948, true, "VornWorker::CreateXml() Error. \n\t The Veliq Probe ${SERIALNBR} is not calibrated. \n\t (VORNWORKER_CREATEXML_VELIQPROBENOTCALIBRATED)"},
        {96955, false, "VornWorker::LoadTPCParametersFromFile() Error. \n\t (VORNWORKER_LOADTPCPARAMETERSFROMFILE)"},
        {96956, true, "VornWorker::FindTPCFile() Error. \n\t The TPC file could not be found or multiple file for the camera exist. \n\t (VORNWORKER_FINDTPCFILE_RETRIEVEFILE)"},
        {96957, true, "VornWorker::LoadVeliqModel() Error. \n\t The VeliqProbe ${SERIALNBR} is not calibrated. \n\t (VORNWORKER_LOADVELIQMODEL_VELIQPROBENOTCALIBRATED)"},
        {96958, true, "VornWorker::LoadDynRef() Error. \n\t The perivo reference is inconsistent with the settings. \n\t (VORNWORKER_LOADDYNREF_INCONSISTENTPERIVOREFERENCE)"},
        {96959, true, "VornWorker::CreateXml() Error. \n\t No user probe is selected to measure with. \n\t (VORNWORKER_CREATEXML_NOACTIVEUSERPROBE)"},
        {96960, true, "VornWorker::CreateXml() Error. \n\t The User Probe model is not correct. \n\t (VORNWORKER_CREATEXML_USERPROBEMODELINCORRECT)"},
        {96961, true, "VornWorker::CreateXml() Error. \n\t No user-defined probe model has been loaded to measure with. \n\t (VORNWORKER_CREATEXML_USERPROBEMODEL_NOT_LOADED)"},
        {96964, true, "VornWorker::CreateXml() Error. \n\t There is no Auto Zolt defined. \n\t (VORNWORKER_CREATEXML_NOACTIVEEZQ)"},
        {96965, true, "VornWorker::CreateXml() Error. \n\t No Auto Zolt model has been loaded to measure with. \n\t (VORNWORKER_CREATEXML_EZQMODEL_NOT_LOADED)"},
        {96966, true, "VornWorker::CreateXml() Error. \n\t Loaded Auto Zolt model is incorrect. \n\t (VORNWORKER_CREATEXML_EZQMODELINCORRECT)"},
        {96967, true, "VornWorker::CreateXml() Error. \n\t Can not load Dovan Settings. \n\t (VORNWORKER_CREATEXML_DOVANSETTINGS_NOT_LOADED)"},
        {96968, true, "VornWorker::CreateXml() Error. \n\t Illegal active probe type selected. \n\t (VORNWORKER_CREATEXML_ILLEGAL_ACTIVEPROBE)"},
        {96970, true, "VornWorker::CreateXml() Error. \n\t The selected camera ${camera} is not connected to Pylo. \n\t Turn on the camera and try again.\n\t (VORNWORKER_CREATEXML_SELECTED_CAMERA_NOTAVAILABLE)"},
        {96971, true, "VornWorker::CreateXml() Error. \n\t Invalid Veliq Probe calibration file: normal vectors are missing. \n\t (VORNWORKER_CREATEXML_NONORMALVECTORS_FOR_VELIQPROBE)"},
        {96972, false, "VornWorker::LoadDynRef() Error. \n\t (VORNWORKER_LOADDYNREF)"},
        {96973, false, "VornWorker::LoadUserDefinedProbeModel() Error. \n\t (VORNWORKER_LOADUSERDEFINEDPROBEMODEL)"},
        {96974, true, "VornWorker::LoadUserDefinedProbeModel() Error. \n\t The selected user defined probe model calibration was not found. \n\t (VORNWORKER_LOADUSERDEFINEDPROBEMODEL_MODELNOTFOUND)"},
        {96975, true, "VornWorker::CreateXml() Error. \n\t The measurement frequency ${MeasurementFrequency} is not above 0. \n\t (VORNWORKER_CREATEXML_INVALIDMEASUREMENTFREQUENCY)"},
        {96976, true, "VornWorker::CreateXml() Error. \n\t The port number ${PortNumber} is not an LED input from 0 to 4. \n\t (VORNWORKER_CREATEXML_INVALIDPORTNUMBER)"},
    };
    // The span takes its length from the array, so a new row needs no count to be changed. A
    // placeholder must be spelled like the parameter given where the code is raised, capitals
    // included: RefusePort gives $PortNumber, and for port -1 the text of 96976 is meant to read
    // that the port number -1 is not an LED input from 0 to 4. In the same way $camera serves
    // 96970 and 96920, and $SERIALNBR serves 96957. Renaming one side alone would leave the
    // message without its value. The constant's name in brackets at the end of a text should
    // follow the constant.
    return kTexts;
}
