/*
 * Makes the error texts of the set-up builder known to the process-wide ZErrorMap. The texts sit
 * in a constant table that is handed over as a span, and RegisterSetupBuilderLibrary is the one
 * function here that can be reached from outside. Its first call registers the set-up model
 * library and then adds the whole table; later calls find the work done and return. Nothing is
 * registered by merely linking the code, so the function has to be called before anyone looks up a
 * builder text in the map.
 */
#include "setup_builder/SetupBuilderRegistration.h"

#include <span>

#include "core/ZErrorMap.h"
#include "setup_builder/ZVornXmlBuilderErrors.h"
#include "setup_model/SetupModelRegistration.h"

namespace {

// The builder's texts as every version registered them (misspellings
// included: user messages and the error-code export key on them). Every text
// starts a tree except 1230004, which the dynamic reference cascades.
std::span<const ErrorText> SetupBuilderErrorTexts()
{
    // Each row holds an error code, the flag for starting a tree, and the text. The ${...} parts
    // are plain characters here and nothing in this code fills them in, so renaming one, such as
    // ${cameraSerial}, has to go together with the code that supplies the value. Each text ends
    // with the name of its own constant in brackets, spelled exactly as the constant is, odd
    // spellings included; a new row should keep to that. The array takes its length from the rows,
    // so there is no count to update. The last row is worded as a warning but carries the same
    // flag as the errors.
    static constexpr ErrorText kTexts[] = {
        {ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_ALREADYDEFINED, true,
         "ZVornXmlBuilder::DefineZ740Systems() Error \n\t The Z740 camerasystems are already defined. You can only define one group of systems. \n\t (ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_ALREADYDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEAEROTIP_INCORRECTNUMBEROFLEDSINMODEL, true,
         "ZVornXmlBuilder::DefineAerotip() Error \n\t The Aerotip model should consist out of ${expectedNumberOfLeds} markers. \n\t The supplied model has ${numberOfLeds} markers. \n\t (ZVORNXMLBUILDER_DEFINEAEROTIP_INCORRECTNUMBEROFLEDSINMODEL)"},
        {ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSINORIENTATIONMODEL, true,
         "ZVornXmlBuilder::DefineAerotip() Error \n\t The orientation model of the Aerotip should consist out of at least 3 led positions. \n\t (ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSINORIENTATIONMODEL)"},
        {ZVORNXMLBUILDER_DEFINEAEROTIP_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::DefineAerotip() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEAEROTIP_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE, false,
         "ZVornXmlBuilder() Error \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE)"},
        {ZVORNXMLBUILDER_TRIGGERAEROTIP_NOTENOUGHAVERAGINGPOINTS, true,
         "ZVornXmlBuilder::TriggerAerotip() Error \n\t The number of averaging points for the trigger should be greater than 0. \n\t (ZVORNXMLBUILDER_TRIGGERAEROTIP_NOTENOUGHAVERAGINGPOINTS)"},
        {ZVORNXMLBUILDER_TRACKAEROTIP_ACTIVEPROBEALREADYDEFINED, true,
         "ZVornXmlBuilder::TrackAerotip() Error \n\t There is already an active Aerotip. \n\t (ZVORNXMLBUILDER_TRACKAEROTIP_ACTIVEPROBEALREADYDEFINED)"},
        {ZVORNXMLBUILDER_TRACKAEROTIP_CANNOTTRACKPROBEDIFFERENTFROMTRIGGERPORBE, true,
         "ZVornXmlBuilder::TrackAerotip() \n\t The tracked Aerotip should be the same as the triggered Aerotip. \n\t (ZVORNXMLBUILDER_TRACKAEROTIP_CANNOTTRACKPROBEDIFFERENTFROMTRIGGERPORBE)"},
        {ZVORNXMLBUILDER_DEFINEPERIVOREF_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::DefinePerivoRef() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEPERIVOREF_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEDYNREF_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::DefineDynRef() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEDYNREF_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEDYNREF_NOTENOUGHMODELPOINTS, true,
         "ZVornXmlBuilder::DefineDynRef() Error \n\t The dynamic reference should consist out of at least 3 points. \n\t Current number of points: ${numberOfDynRefPoints}. \n\t (ZVORNXMLBUILDER_DEFINEDYNREF_NOTENOUGHMODELPOINTS)"},
        {ZVORNXMLBUILDER_DEFINEPERIVOREF_NOTENOUGHPROBES, true,
         "ZVornXmlBuilder::DefinePerivoRef() Error \n\t The perivo reference should consist out of at least 3 probes. \n\t Current number of probes: ${numberOfPerivoProbes}. \n\t (ZVORNXMLBUILDER_DEFINEPERIVOREF_NOTENOUGHPROBES)"},
        {ZVORNXMLBUIDLER_DEFINEPERIVOREF_NUMBEROFPROBESDOESNOTMATCHNUMBEROFLEDS, true,
         "ZVornXmlBuilder::DefinePerivoRef() Error \n\t There are not enough model points for the number of perivoprobes provided. \n\t Current number of modelpoints: ${numberOfModelPoints}, required number of model points: ${requiredModelPoints}. \n\t (ZVORNXMLBUIDLER_DEFINEPERIVOREF_NUMBEROFPROBESDOESNOTMATCHNUMBEROFLEDS)"},
        {ZVORNXMLBUILDER_TIRGGERAEROTIP_ACTIVEPROBEALREADYDEFINED, true,
         "ZVornXmlBuilder::TriggerAerotip() \n\t There is already an active Aerotip. \n\t (ZVORNXMLBUILDER_TIRGGERAEROTIP_ACTIVEPROBEALREADYDEFINED)"},
        {ZVORNXMLBUILDER_TRIGGERAEROTIP_CANNOTTRIGGERPROBEDIFFERENTFROMTRACKEDPROBE, true,
         "ZVornXmlBuilder::TriggerAerotip() \n\t The triggered Aerotip should be the same as the tracked Aerotip. \n\t (ZVORNXMLBUILDER_TRIGGERAEROTIP_CANNOTTRIGGERPROBEDIFFERENTFROMTRACKEDPROBE)"},
        {ZVORNXMLBUILDER_DEFINEDYNAMICREFEREND_DYNAMICREFERENCEALREADYDEFINED, true,
         "ZVornXmlBuilder::DefineDynamicReference() \n\t The dynamic reference has already been defined. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFEREND_DYNAMICREFERENCEALREADYDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEJUMPTRANSFORMATION_JUMPTRANSFORMATIONALREADYDEFINED, true,
         "ZVornXmlBuilder::DefineJumpTransformation() \n\t The jump transformation has already been defined. \n\t (ZVORNXMLBUILDER_DEFINEJUMPTRANSFORMATION_JUMPTRANSFORMATIONALREADYDEFINED)"},
        {ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE, true,
         "ZVornXmlBuilder::DefineTemperatureCompensation() \n\t There is no valid dynamic reference present in order to perform a temperature compensation on a dynamic reference. \n\t (ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE)"},
        {ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_DYNAMICREFERENCENEEDSMODEL, true,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t A dynamic reference cannot be defined without a nominal model. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_DYNAMICREFERENCENEEDSMODEL)"},
        {ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_PERIVOREFERENCENEEDSMODEL, true,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t A perivo reference cannot be defined without a nominal model. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_PERIVOREFERENCENEEDSMODEL)"},
        {ZVORNXMLBUILDER_DEFINEIMAGEMODE_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder:DefineImageMode() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEIMAGEMODE_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEIMAGEMODE_NOIMAGELEDS, true,
         "ZVornXmlBuilder::DefineImageMode() Error \n\t There are no leds defined for the image mode. \n\t (ZVORNXMLBUILDER_DEFINEIMAGEMODE_NOIMAGELEDS)"},
        {ZVORNXMLBUILDER_DEFINEVELIQPROBE_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::DefineVeliqProbe() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEVELIQPROBE_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEVELIQPROBE_INCORRECTNUMBEROFLEDSINMODEL, true,
         "ZVornXmlBuilder::DefineVeliqProbe() Error \n\t The model of the VeliqProbe should consist out of ${expectedNumberOfLeds} markers. \n\t The supplied model has ${numberOfLeds} markers. \n\t (ZVORNXMLBUILDER_DEFINEVELIQPROBE_INCORRECTNUMBEROFLEDSINMODEL)"},
        {ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDEFINED, true,
         "ZVornXmlBuilder::DefineVeliqProbe() Error \n\t The VeliqProbe ${serial} is already defined. \n\t (ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDEFINED)"},
        {ZVORNXMLBUILDER_DEFINETURBULED_TURBULEDALREADYDEFINED, true,
         "ZVornXmlBuilder::DefineTrubuLed() Error \n\t The turbu led has already been defined. \n\t (ZVORNXMLBUILDER_DEFINETURBULED_TURBULEDALREADYDEFINED)"},
        {ZVORNXMLBUILDER_STREAMVELIQPROBE_PROBENOTDEFINED, true,
         "ZVornXmlBuilder::StreamVeliqProbe() Error \n\t The VeliqProbe ${serial} is not defined. \n\t (ZVORNXMLBUILDER_STREAMVELIQPROBE_PROBENOTDEFINED)"},
        {ZVORNXMLBUILDER_TRIGGERAEROTIP_PROBENOTDEFINED, true,
         "ZVornXmlBuilder::TriggerAerotip() Error \n\t The Aerotip ${serial} is not defined. \n\t (ZVORNXMLBUILDER_TRIGGERAEROTIP_PROBENOTDEFINED)"},
        {ZVORNXMLBUILDER_TRACKAEROTIP_PROBENOTDEFINED, true,
         "ZVornXmlBuilder::TrackAerotip() Error \n\t The Aerotip ${serial} is not defined. (ZVORNXMLBUILDER_TRACKAEROTIP_PROBENOTDEFINED)"},
        {ZVORNXMLBUILDER_TRIGGERAEROTIP_CONFLICTWITHREGULARTRIGGERING, true,
         "ZVornXmlBuilder::TriggerAerotip() Error \n\t The Start and Stop triggers for scanning with the Aerotip confilct with the regular triggering. (ZVORNXMLBUILDER_TRIGGERAEROTIP_CONFLICTWITHREGULARTRIGGERING)"},
        {ZVORNXMLBUILDER_TRIGGERAEROTIP_EXCLUSIVESCANNINGISENABLED, true,
         "ZVornXmlBuilder::TriggerAerotip() Error \n\t The Aerotip cannot be triggerd when in exclusive scanning mode. (ZVORNXMLBUILDER_TRIGGERAEROTIP_EXCLUSIVESCANNINGISENABLED)"},
        {ZVORNXMLBUILDER_EXCLUSIVESCANNINGAEROTIP_AEROTIPTRIGGERINGISENABLED, true,
         "ZVornXmlBuilder::ExclusiveScanningAerotip() Error \n\t The Aerotip cannot be set to exclusive scanning mode when Aerotip triggering is enabled. (ZVORNXMLBUILDER_EXCLUSIVESCANNINGAEROTIP_AEROTIPTRIGGERINGISENABLED)"},
        {ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, true,
         "ZVornXmlBuilder::DefineZ740Systems() Error \n\t The settings are invalid. (ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS)"},
        {ZVORNXMLBUILDER_EXCLUSIVESCANNINGAEROTIP_EXCLUSIVESCANNINGISALREADYDEFINED, true,
         "ZVornXmlBuilder::ExclusiveScanningAerotip() Error \n\t The Exclusive scanning is already defined. (ZVORNXMLBUILDER_EXCLUSIVESCANNINGAEROTIP_EXCLUSIVESCANNINGISALREADYDEFINED)"},
        {ZVORNXMLBUIDLER_EXCLUSIVESCANNINGAEROTIP_AEROTIPNOTDEFINED, true,
         "ZVornXmlBuilder::ExclusiveScanningAerotip() Error \n\t The Aerotip ${serial} is not defined. (ZVORNXMLBUIDLER_EXCLUSIVESCANNINGAEROTIP_AEROTIPNOTDEFINED)"},
        {ZVORNXMLBUILDER_AEROTIPIMAGEMODE_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::AerotipImageMode() Error. \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_AEROTIPIMAGEMODE_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::DefineInactiveVeliqProbe() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDEFINED, true,
         "ZVornXmlBuilder::DefineInactiveVeliqProbe() Error \n\t The VeliqProbe ${serial} is already defined. \n\t (ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEINACTIVEAEROTIP_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::DefineInactiveAerotip() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEINACTIVEAEROTIP_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEVELIQPROBE_INVALIDNORMALMODEL, true,
         "ZVornXmlBuilder::DefineVeliqProbe() Error. \n\t The normal model does not conform the Veliq model. \n\t (ZVORNXMLBUILDER_DEFINEVELIQPROBE_INVALIDNORMALMODEL)"},
        {ZVORNXMLBUILDER_DEFINEVELIQPROBE_INVALIDMODELPARAMS, true,
         "ZVornXmlBuilder::DefineVeliqProbe() Error. \n\t The parameters do not conform to the Veliq model. \n\t (ZVORNXMLBUILDER_DEFINEVELIQPROBE_INVALIDMODELPARAMS)"},
        {ZVORNXMLBUILDER_DEFINEUSERPROBE_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::DefineUserProbe() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEUSERPROBE_CAMERANOTDEFINED)"},
        {ZVORNXMLBUILDER_DEFINEAUTOZOLT_CAMERANOTDEFINED, true,
         "ZVornXmlBuilder::DefineAutoZolt() Error \n\t The camera ${cameraSerial} is not defined. \n\t (ZVORNXMLBUILDER_DEFINEAUTOZOLT_CAMERANOTDEFINED)"},

        // the Aerotip probe, its tip checks and feedback events (AEROTIP)
        {ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSPERCAMERA, true,
         "ZVornXmlBuilder::DefineAerotip() Error \n\t The camera ${cameraSerial} has ${numberOfLeds} leds, an Aerotip needs 9. \n\t (ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSPERCAMERA)"},
        {ZVORNXMLBUILDER_DEFINEAEROTIP_NEGATIVEBUTTONDELAY, true,
         "ZVornXmlBuilder::DefineAerotip() Error \n\t The scanning button delay ${scanningButtonDelay} is negative. \n\t (ZVORNXMLBUILDER_DEFINEAEROTIP_NEGATIVEBUTTONDELAY)"},
        {ZVORNXMLBUILDER_DEFINEAEROTIP_NOPROBEFEEDBACKDEVICE, true,
         "ZVornXmlBuilder::DefineAerotip() Error \n\t The probe feedback device is not defined. \n\t (ZVORNXMLBUILDER_DEFINEAEROTIP_NOPROBEFEEDBACKDEVICE)"},
        {ZVORNXMLBUILDER_TRACKAEROTIP_NOTRACKINGOUTPUT, true,
         "ZVornXmlBuilder::TrackAerotip() Error \n\t The tracking output is not defined. \n\t (ZVORNXMLBUILDER_TRACKAEROTIP_NOTRACKINGOUTPUT)"},

        // the camera system, completion and the idle set-up (CAMERAS)
        {ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_NEGATIVEDEVICESETTING, true,
         "ZVornXmlBuilder::DefineZ740Systems() Error \n\t The alarm refresh period ${alarmRefreshPeriod} and the buffer size ${bufferSize} of the camera network cannot be negative. \n\t (ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_NEGATIVEDEVICESETTING)"},

        // timers, triggering, pre-touch and exclusive scanning (TRIGGERING)
        {ZVORNXMLBUILDER_AEROTIPTRIGGERING_CYCLEPERIODISZERO, true,
         "ZVornXmlBuilder Error \n\t The cycle period is 0: the camera systems must be defined before the Aerotip is triggered or scanned. \n\t (ZVORNXMLBUILDER_AEROTIPTRIGGERING_CYCLEPERIODISZERO)"},
        {ZVORNXMLBUILDER_TRIGGERAEROTIP_INVALIDTRIGGERPOINTDELAY, true,
         "ZVornXmlBuilder::TriggerAerotip() Error \n\t The trigger point delay of ${triggerPointDelay_s} s should be 0, or last at least one cycle and at most 4294967295 cycles. \n\t (ZVORNXMLBUILDER_TRIGGERAEROTIP_INVALIDTRIGGERPOINTDELAY)"},
        {ZVORNXMLBUILDER_TRIGGERAEROTIP_TOOMANYAVERAGINGPOINTS, true,
         "ZVornXmlBuilder::TriggerAerotip() Error \n\t The number of averaging points ${triggerAveraging} makes the trigger buffer or the trigger beep too long. \n\t (ZVORNXMLBUILDER_TRIGGERAEROTIP_TOOMANYAVERAGINGPOINTS)"},
        {ZVORNXMLBUILDER_AEROTIPSCANNING_INVALIDSCANTIMESTEP, true,
         "ZVornXmlBuilder Error \n\t The scan time step of ${scanTimeStep_ms} ms of the Aerotip should be 0 or more and not too long. \n\t (ZVORNXMLBUILDER_AEROTIPSCANNING_INVALIDSCANTIMESTEP)"},
        {ZVORNXMLBUILDER_AEROTIPTRIGGERING_SETUPREFUSEDPIECE, true,
         "ZVornXmlBuilder Error \n\t The set-up refused a piece of the Aerotip triggering or scanning. \n\t (ZVORNXMLBUILDER_AEROTIPTRIGGERING_SETUPREFUSEDPIECE)"},

        // the inactive Aerotip and the image modes (IMAGEMODE)
        {ZVORNXMLBUILDER_DEFINEIMAGEMODE_CYCLEPERIODISZERO, true,
         "ZVornXmlBuilder::DefineImageMode() Error \n\t The cycle period is 0: the time and distance triggers need the camera system. \n\t (ZVORNXMLBUILDER_DEFINEIMAGEMODE_CYCLEPERIODISZERO)"},
        {ZVORNXMLBUILDER_DEFINEIMAGEMODE_NEGATIVEAVERAGING, true,
         "ZVornXmlBuilder::DefineImageMode() Error \n\t The averaging count ${averaging} is negative. \n\t (ZVORNXMLBUILDER_DEFINEIMAGEMODE_NEGATIVEAVERAGING)"},
        {ZVORNXMLBUILDER_DEFINEIMAGEMODE_NEGATIVETRIGGERTIME, true,
         "ZVornXmlBuilder::DefineImageMode() Error \n\t The trigger time or delay is negative. \n\t (ZVORNXMLBUILDER_DEFINEIMAGEMODE_NEGATIVETRIGGERTIME)"},
        {ZVORNXMLBUILDER_AEROTIPIMAGEMODE_AVERAGINGTOOLARGE, true,
         "ZVornXmlBuilder::AerotipImageMode() Error \n\t The averaging count ${averaging} gives a trigger buffer or an acquisition time that is too long. \n\t (ZVORNXMLBUILDER_AEROTIPIMAGEMODE_AVERAGINGTOOLARGE)"},

        // the Veliq probe (VELIQ)
        {ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDESCRIBED, true,
         "ZVornXmlBuilder::DefineVeliqProbe() Error \n\t The probe ${serial} is already described on the probe feedback device. \n\t (ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDESCRIBED)"},
        {ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDESCRIBED, true,
         "ZVornXmlBuilder::DefineInactiveVeliqProbe() Error \n\t The probe ${serial} is already described on the probe feedback device. \n\t (ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDESCRIBED)"},
        {ZVORNXMLBUILDER_STREAMVELIQPROBE_ALREADYSTREAMED, true,
         "ZVornXmlBuilder::StreamVeliqProbe() Error \n\t The VeliqProbe ${serial} is already streamed. \n\t (ZVORNXMLBUILDER_STREAMVELIQPROBE_ALREADYSTREAMED)"},

        // dynamic references and jump transformations (REFERENCES)
        {ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOSETTINGS, true,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t No dynamic reference settings were given. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOSETTINGS)"},
        {ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOLEDS, true,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t No led list was given for the dynamic reference. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOLEDS)"},
        {ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_INVALIDAVERAGINGCOUNT, true,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t The averaging count ${averagingCount} gives no valid averaging window. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_INVALIDAVERAGINGCOUNT)"},
        {ZVORNXMLBUILDER_DEFINEDYNREF_NUMBEROFLEDSDOESNOTMATCHMODEL, true,
         "ZVornXmlBuilder::DefineDynRef() Error \n\t The number of leds ${numberOfLeds} differs from the number of model points ${numberOfDynRefPoints}. \n\t (ZVORNXMLBUILDER_DEFINEDYNREF_NUMBEROFLEDSDOESNOTMATCHMODEL)"},
        {ZVORNXMLBUILDER_DEFINEPERIVOREF_NOTENOUGHLEDS, true,
         "ZVornXmlBuilder::DefinePerivoRef() Error \n\t The perivo reference needs at least 3 leds. \n\t Current number of leds: ${numberOfLeds}. \n\t (ZVORNXMLBUILDER_DEFINEPERIVOREF_NOTENOUGHLEDS)"},

        // temperature compensation and LED turbulence (TEMPERATURE)
        {ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_MODELDOESNOTFITLEDS, true,
         "ZVornXmlBuilder::DefineTemperatureCompensation() Error \n\t The dynamic reference model of camera ${cameraSerial} with ${numberOfModelPoints} points does not fit its ${numberOfLeds} leds. \n\t (ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_MODELDOESNOTFITLEDS)"},
        {ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOTENOUGHREFERENCEPOSITIONS, true,
         "ZVornXmlBuilder::DefineTemperatureCompensation() Error \n\t The dynamic reference of camera ${cameraSerial} has ${numberOfPositions} positions, at least 3 are needed. \n\t (ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOTENOUGHREFERENCEPOSITIONS)"},

        // the user-defined probe, delay timers and the reference bar (USERPROBE)
        {ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERPOINTDELAY, true,
         "ZVornXmlBuilder::DefineUserProbe() Error \n\t The trigger point delay of ${triggerPointDelay} s cannot be counted in cycles of ${cyclePeriod} us. \n\t (ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERPOINTDELAY)"},
        {ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERAVERAGING, true,
         "ZVornXmlBuilder::DefineUserProbe() Error \n\t The trigger averaging ${triggerAveraging} is negative or too large. \n\t (ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERAVERAGING)"},
        {ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDMODEL, true,
         "ZVornXmlBuilder::DefineUserProbe() Error \n\t The user probe model needs at least 3 markers, one camera led (1 to ${numberOfLeds}) per marker. \n\t The model has ${numberOfMarkers} markers and ${numberOfLedNumbers} led numbers. \n\t (ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDMODEL)"},
        {ZVORNXMLBUILDER_DEFINEAUTOZOLT_NOTENOUGHMARKERS, true,
         "ZVornXmlBuilder::DefineAutoZolt() Error \n\t The Ezq model needs at least 6 markers and 6 exposure indices. \n\t The model has ${numberOfMarkers} markers and ${numberOfExposureIndices} exposure indices. \n\t (ZVORNXMLBUILDER_DEFINEAUTOZOLT_NOTENOUGHMARKERS)"},
        {ZVORNXMLBUILDER_DEFINEAUTOZOLT_INVALIDCONDITIONTOLERANCE, true,
         "ZVornXmlBuilder::DefineAutoZolt() Warning \n\t The maximal mapping condition tolerance is not above 1: the registration keeps its default 4. \n\t (ZVORNXMLBUILDER_DEFINEAUTOZOLT_INVALIDCONDITIONTOLERANCE)"},

    };
    // The array converts to a span that carries its length, so a row added to the table reaches
    // the map without any change here. A span does not own what it points to. The view stays valid
    // after the return only because the table is static; with an ordinary local array the caller
    // would read storage that no longer exists. The string literals also last as long as the
    // program, so a pointer to a text remains good as well. The elements are const, which keeps
    // callers from altering the shared table.
    return kTexts;
}

}  // namespace

// May be called any number of times and from several threads. The language guards the
// initialisation of a local static: threads that arrive during the first call wait until it has
// finished, so whichever call returns normally, the registration is complete by then. If a step
// throws, the exception reaches the caller, the static counts as not initialised, and the next
// call starts again from the first step. The function must not be entered again from within its
// own registration steps, because initialising a local static recursively is undefined behaviour.
void RegisterSetupBuilderLibrary()
{
    // The lambda is called on the spot, and its run is what matters, not the value it leaves.
    // Being the initialiser of a static ties it to the first pass through this line: of three
    // calls to the function, the first runs both steps and the other two only test the guard.
    // Without static, every call would hand the whole table to the map again. A variable at
    // namespace scope would instead run at program start, where the order relative to statics in
    // other translation units is not fixed.
    static const bool registered = [] {
        // The model library comes first, so its registration has returned before any text of the
        // builder is added, and a caller of the builder needs no separate call for it. If it
        // throws, the map has received nothing from the table yet. It may run more than once: when
        // the step after it throws, the next attempt begins here again, so it has to tolerate a
        // repeated call. It must not call back into RegisterSetupBuilderLibrary, whose static is
        // still being initialised at this point.
        RegisterSetupModelLibrary();
        // The whole table goes over in one call, in the order of its rows. The map is a shared
        // instance, so the entries are there for the entire process and not just for the caller.
        // The span itself is a temporary that ends with this statement, but the rows it points to
        // do not. Should the call throw, the next attempt offers every row again from the first
        // one, including any that had already been taken in.
        ZErrorMap::GetInstance().AddEntries(SetupBuilderErrorTexts());
        // Reached only when both steps have returned without an exception, so an initialised
        // static means that the registration ran through. The value is always true and is not a
        // result to test; it merely gives the static something to hold. The cast to void after the
        // lambda uses the variable once, so that compilers do not warn about an unused one.
        return true;
    }();
    (void)registered;
}
