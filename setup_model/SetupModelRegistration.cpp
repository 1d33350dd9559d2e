/*
 * Puts the error texts of the set-up model into the process-wide error map, after the archive and
 * settings libraries have registered theirs. The texts sit in one constant table, which a helper
 * hands out as a span and RegisterSetupModelLibrary passes to the map in a single call. A
 * function-local static guards the whole sequence, so later calls do nothing. Code that raises one
 * of these errors by its number, as ZXmlAnalogOutputDevice does for a channel number in use, needs
 * this registration to have run before the map can know the text.
 */
#include "setup_model/SetupModelRegistration.h"

#include <span>

#include "archive/ArchiveRegistration.h"
#include "core/ZErrorMap.h"
#include "settings/SettingsRegistration.h"
#include "setup_model/ZXmlAnalogOutputDevice.h"
#include "setup_model/ZXmlChannel.h"

namespace {

// The texts as every version of the system registered them; user messages
// and the error-code export key on them, so they stay byte for byte.
std::span<const ErrorText> SetupModelErrorTexts()
{
    // The array must be static: the span returned below only points at it, and a plain local would
    // be gone when the function returns. Being constexpr it is filled at compile time, so it is
    // complete even if registration runs during the start-up of another static object. A row holds
    // the code, a flag and the text. The flag is false for the GetOperand and GetOperands rows and
    // for 1223602, which report on top of an earlier error, and true for the rows that start a
    // tree. A new row needs a code not yet in use, as the compiler does not report a duplicate.
    static constexpr ErrorText kTexts[] = {
        {ZXMLCHANNEL_SETSOURCE_ONLYOUTPUTCHANNELSHAVESOURCES, true,
         "ZXmlChannel::SetSource() Error \n\t Only a channel of the typ XCT_OUTPUTCHANNEL can have a source. \n\t "
         "(ZXMLCHANNEL_SETSOURCE_ONLYOUTPUTCHANNELSHAVESOURCES)"},
        {ZXMLANALOGOUTPUTDEVICE_CREATEOUTPUTCHANNEL_NUMBERINUSE, true,
         "ZXmlAnalogOutputDevice::CreateOutputChannel() Error\n\t Channel number is already in use"},
        // Engines, conditions, events, values and the function elements. Getters of
        // operand groups cascade on top of 1120001; everything else starts a tree.
        // 1122600 carries the amplitude-valid text: no other element raises it here.
        {1120001, true, "ZXmlFunction::GetOperandGroup() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLFUNCTION_GETOPERANDGROUP_INDEXOUTOFRANGE)"},
        {1120100, true, "ZXmlConvolve::SetConvolutionLength() Error \n\t The convolutionlength cannot be 0. \n\t (ZXMLCONVOLVE_SETCONVOLUTIONLENGTH_ILLEGALVALUE)"},
        {1120101, false, "ZXmlConvolve::GetOperands() Error \n\t (ZXMLCONVOLVE_GETOPERANDS_NOFIRSTSEQUENCE)"},
        {1120102, false, "ZXmlConvolve::GetOperands() Error \n\t (ZXMLCONVOLVE_GETOPERANDS_NOSECONDSEQUENCE)"},
        {1120200, false, "ZXmlCopy::GetOperand() Error \n\t (ZXMLCOPY_GETOPERAND_NOFROMOPERAND)"},
        {1120300, false, "ZXmlDistance::GetOperands() Error \n\t (ZXMLDISTANCE_GETOPERANDS_NOPOINT1)"},
        {1120301, false, "ZXmlDistance::GetOperands() Error \n\t (ZXMLDISTANCE_GETOPERANDS_NOPOINT2)"},
        {1120400, false, "ZXmlInverseTransform::GetOperands() Error \n\t (ZXMLINVERSETRANSFORM_GETOPERANDS_NOPOSITION)"},
        {1120401, false, "ZXmlInverseTransform::GetOperands() Error \n\t (ZXMLINVERSETRANSFORM_GETOPERANDS_NOTRANSFORMATION)"},
        {1120500, true, "ZXmlRegister::SetNumberOfPoints() Error \n\t The minimal number of points for a register operation is 3. \n\t Provided number of points: ${numberOfPoints}. \n\t (ZXMLREGISTER_SETNUMBEROFPOINTS_NOTENOUGHPOINTS)"},
        {1120501, true, "ZXmlRegister::SetRankTolerance() Error \n\t The rank tolerance cannot be a negative value or 0. \n\t (ZXMLREGISTER_SETRANKTOLERANCE_NEGATIVE)"},
        {1120502, true, "ZXmlRegister::SetConditionTolerance() Error \n\t The condition tolerance cannot be smaller or equalt to 1. \n\t (ZXMLREGISTER_SETCONDITIONTOLERANCE_SMALLERTHANONE)"},
        {1120503, true, "ZXmlRegister::SetDiameterTolerance() Error \n\t The diameter tolerance should be in the range ]0, 1[. \n\t Value: ${value} \n\t (ZXMLREGISTER_SETDIAMETERTOLERANCE_VALUENOTWITHINBOUNDS)"},
        {1120504, false, "ZXmlRegister::GetOperands() Error \n\t (ZXMLREGISTER_GETOPERANDS_NORESIDUALTOLERANCE)"},
        {1120505, false, "ZXmlRegister::GetOperands() Error \n\t (ZXMLREGISTER_GETOPERANDS_NOPOSITIONS)"},
        {1120506, false, "ZXmlRegister::GetOperands() Error \n\t (ZXMLREGISTER_GETOPERANDS_NOMODEL)"},
        {1120600, false, "ZXmlTransform::GetOperands() Error \n\t (ZXMLTRANSFORM_GETOPERANDS_NOPOSITION)"},
        {1120601, false, "ZXmlTransform::GetOperands() Error \n\t (ZXMLTRANSFORM_GETOPERANDS_NOTRANSFORMATION)"},
        {1120700, true, "ZXmlVariable::SetLength() Error \n\t The length should be greater than 0. \n\t (ZXMLVARIABLE_SETLENGTH_LENGTHSMALLERTHANONE)"},
        {1120701, true, "ZXmlVariable::SetLength() Error \n\t The length of the variable can only be set when the variable is of typ XVT_STANDARD. \n\t (ZXMLVARIABLE_SETLENGTH_LENGTHOFNONSTANDARDVARIABLECANNOTBESET)"},
        {1120702, true, "ZXmlVariable::AddValue() Error \n\t A value cannot be added to a variable of type XVT_STANDARD. \n\t (ZXMLVARIABLE_ADDVALUE_NOVALUESCANBEADDTOSTANDARDVARIABLES)"},
        {1120703, true, "ZXmlVariable::AddValue() Error \n\t The provided value is of different type than the already added values. \n\t (ZXMLVARIBALE_ADDVALUE_CONFLICTINGTYPES)"},
        {1120800, true, "ZXmlConstant::AddValue() Error \n\t The provided value is of different type than the already added values. \n\t (ZXMLCONSTANT_ADDVALUE_CONFLICTINGTYPES)"},
        {1121000, true, "ZXmlRangeCondition::SetIndices() Error \n\t The fromIndex should be less or equal to the toIndex. \n\t (ZXMLRANGECONDITION_SETINDICES_FROMCANNOTBEGREATERTHANTO)"},
        {1121001, true, "ZXmlConditionCombination::SetOperands() Error \n\t A combination needs two operands. \n\t (ZXMLCONDITIONCOMBINATION_SETOPERANDS_MISSINGOPERAND)"},
        {1121100, true, "ZXmlEvent::GetAction() Error \n\t The index id out of range. \n\t Index: &{index}, max index: &{maxIndex}. \n\t (ZXMLEVENT_GETACTION_INDEXOUTOFRANGE)"},
        {1121200, true, "ZXmlEventMapping::GetFeedbackChannelGroup() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLEVENTMAPPING_GETFEEDBACKCHANNELGROUP_INDEXOUTOFRANGE)"},
        {1121201, true, "ZXmlEventMapping::GetEvent() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLEVENTMAPPING_GETEVENT_INDEXOUTOFRANGE)"},
        {1121300, true, "ZXmlAdd::SetNumberOfOperands() Error \n\t The minimum number of operands is 1. \n\t (ZXMLADD_SETNUMBEROFOPERANDS_ILLEGALVALUE)"},
        {1121301, false, "ZXmlAdd::GetOperands() Error \n\t (ZXMLADD_GETOPERANDS_NOOPERANDS)"},
        {1121400, true, "ZXmlAverageValid::SetAveragingLength() Error \n\t The minimal averaging number is 1. \n\t (ZXMLAVERAGEVALID_SETAVERAGINGLENGTH_ILLEGALVALUE)"},
        {1121401, true, "ZXmlAverageValid::SetMinimumNumberOfValidElements() Error \n\t The minimum number of valid elements cannot be 0. \n\t (ZXMLAVERAGEVALID_SETMINIMUMNUMBEROFVALIDELEMENTS_ILLEGALVALUE)"},
        {1121402, false, "ZXmlAverageValid::GetOperand() Error \n\t (ZXMLAVERAGEVALID_GETOPERAND_NOSEQUENCE)"},
        {1121500, false, "ZXmlDotProduct::GetOperands() Error \n\t (ZXMLDOTPRODUCT_GETOPERANDS_NOFIRSTVECTOR)"},
        {1121501, false, "ZXmlDotProduct::GetOperands() Error \n\t (ZXMLDOTPRODUCT_GETOPERANDS_NOSECONDVECTOR)"},
        {1121600, true, "ZXmlGetAxis::SetAxis() Error \n\t The axis to retrieve cannot be XAT_UNDEFINED. \n\t (ZXMLGETAXIS_SETAXIS_UNDEFINEDAXISNOTALOWED)"},
        {1121601, false, "ZXmlGetAxis::GetOperand() Error \n\t (ZXMLGETAXIS_GETOPERAND_NOFRAME)"},
        {1121700, false, "ZXmlGetPosition::GetOperand() Error \n\t (ZXMLGETPOSITION_GETOPERAND_NOFRAME)"},
        {1121800, true, "ZXmlMakePose::SetOrientation() Error \n\t The orientation cannot be XOT_UNDEFINED. \n\t (ZXMLMAKEPOSE_SETORIENTATION_UNDEFINEDORIENTATIONNOTALLOWED)"},
        {1121801, true, "ZXmlMakePose::SetMinimumLineAndPlaneVectorLength() Error \n\t The minimum length should be greater than 0. \n\t (ZXMLMAKEPOSE_SETMINIMUMLINEANDPLANEVECTORLENGTH_ILLEGALVALUE)"},
        {1121802, true, "ZXmlMakePose::SetMinimumCrossProductVectorLength() Error \n\t The minimum length should be greater than 0. \n\t (ZXMLMAKEPOSE_SETMINIMUCROSSPRODUCTVECTORLENGTH_ILLEGALVALUE)"},
        {1121803, false, "ZXmlMakePose::GetOperands() Error \n\t (ZXMLMAKEPOSE_GETOPERANDS_NOPOINT)"},
        {1121804, false, "ZXmlMakePose::GetOperands() Error \n\t (ZXMLMAKEPOSE_GETOPERANDS_NOLINE)"},
        {1121805, false, "ZXmlMakePose::GetOperands() Error \n\t (ZXMLMAKEPOSE_GETOPERANDS_NOPLANE)"},
        {1121900, false, "ZXmlMultiply::GetOperands() Error \n\t (ZXMLMULTIPLY_GETOPERANDS_NOFIRSTSCALAR)"},
        {1121901, false, "ZXmlMultiply::GetOperands() Error \n\t (ZXMLMULTIPLY_GETOPERANDS_NOSECONDSCALAR)"},
        {1122000, true, "ZXmlResigrationResidual::SetNumberOfPoints() Error \n\t The minimal number of points for a register operation is 3. \n\t Provided number of points: ${numberOfPoints}. \n\t (ZXMLREGISTRATIONRESIDUAL_SETNUMBEROFPOINTS_NOTENOUGHPOINTS)"},
        {1122001, true, "ZXmlRegistrationResidual::SetRankTolerance() Error \n\t the rank tolerance cannot be a negative value or 0. (ZXMLREGISTRATIONRESIDUAL_SETRANKTOLERANCE_NEGATIVE)"},
        {1122002, true, "ZXmlRegistrationResidual::SetconditionTolerance() Error \n\t The condition tolerance cannot be smaller or equal to 1. \n\t (ZXMLREGISTRATIONRESIDUAL_SETCONDITIONTOLERANCE_SMALLERTHANONE)"},
        {1122003, true, "ZXmlRegistrationResidual::SetdiameterTolerance() Error \n\t The diameter tolerance should be in the range ]0, 1[. \n\t Value: ${value}. \n\t (ZXMLREGISTRATIONRESIDUAL_SETDIAMETERTOLERANCE_VALUENOTWITHINBOUNDS)"},
        {1122004, false, "ZXmlRegistrationResidual::GetOperands() Error \n\t (ZXMLREGISTRATIONRESIDUAL_GETOPERANDS_NOPOSITIONS)"},
        {1122005, false, "ZXmlRegistrationResidual::GetOperands() Error \n\t (ZXMLREGISTRATIONRESIDUAL_GETOPERANDS_NOMODEL)"},
        {1122100, false, "ZXmlScale::GetOperands() Error \n\t (ZXMLSCALE_GETOPERANDS_NOPOSITION)"},
        {1122101, false, "ZXmlScale::GetOperands() Error \n\t (ZXMLSCALE_GETOPERANDS_NOSCALEFACTOR)"},
        {1122200, false, "ZXmlSubtract::GetOperands() Error \n\t (ZXMLSUBSTRACT_GETOPERANDS_NOFIRSTOPERAND)"},
        {1122201, false, "ZXmlSubtract::GetOperands() Error \n\t (ZXMLSUBSTRACT_GETOPERANDS_NOSECONDOPERAND)"},
        {1122300, true, "ZXmlSwitch::SetNumberOfInputs() Error \n\t The number of inputs cannot be 0. \n\t (ZXMLSWITCH_SETNUMBEROFINPUTS_ILLEGALVALUE)"},
        {1122301, true, "ZXmlSwitch::SetSwitchType() Error \n\t The type of the switch cannot be XST_UNDEFINED. \n\t (ZXMLSWITCH_SETSWITCHTYPE_UNDEFINEDTYPENOTALLOWED)"},
        {1122302, false, "ZXmlSwitch::GetOperands() Error \n\t (ZXMLSWITCH_GETOPERANDS_NOSELECTOPERANDS)"},
        {1122303, false, "ZXmlSwitch::GetOperands() Error \n\t (ZXMLSWITCH_GETOPERANDS_NOVALUEOPREANDS)"},
        {1122400, true, "ZXmlEvaluationGroup::AddEvaluation() Error \n\t The function you are trying to add is not an evaluation. \n\t (ZXMLEVALUATIONGROUP_ADDEVALUATION_NOTANEVALUATION)"},
        {1122401, true, "ZXmlEvaluationGroup::GetEvaluation() Error \n\t The index is out of range. \n\t Index: &{index}, max index: &{maxIndex}. \n\t (ZXMLEVALUATIONGROUP_GETEVALUATION_INDEXOUTOFRANGE)"},
        {1122500, true, "ZXmlEngine::GetInputChannelGroup() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLENGINE_GETINPUTCHANNELGROUP_INDEXOUTOFRANGE)"},
        {1122501, true, "ZXmlEngine::GetEvaluationGroup() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ADD_ROOT_ERRORMAP_ENTRY(ZXMLENGINE_GETEVALUATIONGROUP_INDEXOUTOFRANGE)"},
        {1122502, true, "ZXmlEngine::AddOperation() Error \n\t The provided function is not an operation. \n\t (ZXMLENGINE_ADDOPERATION_FUNCTIONISNOTANOPERATION)"},
        {1122503, true, "ZXmlEngine::GetOperation() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLENGINE_GETOPERATION_INDEXOUTOFRANGE)"},
        {1122504, true, "ZXmlEngine::GetConstant() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLENGINE_GETCONSTANT_INDEXOUTOFRANGE)"},
        {1122505, true, "ZXmlEngine::GetVaribale() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLENGINE_GETVARIABLE_INDEXOUTOFRANGE)"},
        {1122506, true, "ZXmlEngine::GetOutputChannelGroup() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLENGINE_GETOUTPUTCHANNELGROUP_INDEXOUTOFRANGE)"},
        {1122600, true, "ZXmlAmplitudeValid::SetInspectionLength() Error \n\t The inspection length cannot be 0. \n\t (ZXMLAMPLITUDEVALID_SETINSPECTIONLENGTH_ILLEGALVALUE)"},
        {1122700, true, "ZXmlAmplitudeValid::SetMinimumNumberOfValidElements() Error \n\t The minimum number of valid elements cannot be 0. \n\t (ZXMLAMPLITUDEVALID_SETMINIMUMNUMBEROFVALIDELEMENTS_ILLEGALVALUE)"},
        {1122701, false, "ZXmlAmplitudeValid::GetOperands() Error \n\t (ZXMLAMPLITUDEVALID_GETOPERANDS_NOREFERENCEVALUE)"},
        {1122702, false, "ZXmlAmplitudeValid::GetOperands() Error \n\t (ZXMLAMPLITUDEVALID_GETOPERANDS_NOSEQUENCE)"},
        {1122800, true, "ZXmlCircularIncrement::SetModulus() Error \n\t The modulus cannot be 0. \n\t (ZXMLCIRCULARINCREMENT_SETMODULUS_ILLEGALVALUE)"},
        {1122801, false, "ZXmlCircularIncrement::GetOperand() Error \n\t (ZXMLCIRCULARINCREMENT_GETOPERAND_NOSEQUENCE)"},
        // The set-up root.
        {1222900, true, "ZXmlInitialisation::GetVisualisation() Error \n\t The index is out of range. \n\t Index: ${index}, max index: ${maxIndex}. \n\t (ZXMLINITIALISATION_GETVISUALISATION_INDEXOUTOFRANGE)"},
        {1222901, true, "ZXmlInitialisation::AddOutputChannelGroup() Error \n\t The desired group number is not available. \n\t (ZXMLINITIALISATION_ADDOUTPUTCHANNELGROUP_GROUPNUMBERNOTAVAILABLE)"},
        // The camera network. 1223601 and 1223602 refuse a camera whose description
        // could not be made whole; versions before wrote a broken one.
        {1223600, true, "ZXmlZ740InputDevice::AddCamera() Error \n\t The camera ${cameraSerial} is already added. \n\t (ZXMLZ740INPUTDEVICE_ADDCAMERA_CAMERAEXCISTSALREADY)"},
        {1223601, true, "ZXmlZ740InputDevice::AddCamera() Error \n\t The cycle period ${cyclePeriod} of the camera ${cameraSerial} is shorter than 1000 us. \n\t (ZXMLZ740INPUTDEVICE_ADDCAMERA_CYCLEPERIODTOOSHORT)"},
        {1223602, false, "ZXmlZ740InputDevice::AddCamera() Error \n\t The camera settings could not be archived. \n\t (ZXMLZ740INPUTDEVICE_ADDCAMERA_SETTINGSARCHIVEFAILED)"},
        {1223700, true, "ZXmlProbeFeedbackDevice::AddProbe() Error \n\t The probe ${serial} is already added. \n\t (ZXMLPROBEFEEDBACKDEVICE_ADDPROBE)"},
        {1223800, true, "ZXmlFindProbePose::SetNumberOfPoints() Error \n\t The minimal number of points should be 3. \n\t Provided number of points: ${numberOfPoints}. \n\t (ZXMLFINDPROBEPOSE_SETNUMBEROFPOINTS_NOTENOUGHPOINTS)"},
        {1223801, true, "ZXmlFindProbePose::SetRankTolerance() Error \n\t The tolerance should be greater than 1> \n\t (ZXMLFINDPROBEPOSE_SETRANKTOLERANCE_NEGATIVE)"},
        {1223802, true, "ZXmlFindProbePose::SetConditionTolerance() Error \n\t The condition tolerance should be greater than 1. \n\t (ZXMLFINDPROBEPOSE_SETCONDITIONTOLERANCE_SMALLERTHANONE)"},
        {1223803, true, "ZXmlFindProbePose::SetDiameterTolerance() Error \n\t The diameter tolerance should be between 0 and 1>. \n\t Value: ${value}. \n\t (ZXMLFINDPROBEPOSE_SETDIAMETERTOLERANCE_VALUENOTWITHINBOUNDS)"},
        {1223804, false, "ZXmlFindProbePoseBase::GetOperands() Error \n\t (ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NORESIDUAL)"},
        {1223805, false, "ZXmlFindProbePoseBase::GetOperands() Error \n\t (ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NOPOSITIONS)"},
        {1223806, false, "ZXmlFindProbePoseBase::GetOperands() Error \n\t (ZXMLFINDPROBEPOSEBASE_GETOPERANDS_NOMODEL)"},
        {1223807, true, "ZXmlFindProbePoseBase::AddPointParameters() Error \n\t Every array needs a value for each point. \n\t Points: ${numberOfPoints}, values: ${numberOfValues}. \n\t (ZXMLFINDPROBEPOSEBASE_ADDPOINTPARAMETERS_TOOFEWVALUES)"},
    };
    // The array converts to a span that takes its length from the array type, so a row can be
    // added or removed without a count to keep in step. The span owns nothing and copies no text.
    // Placeholders such as ${numberOfPoints} in 1120500 leave here unexpanded; this table does no
    // substitution, so the names inside the braces are part of what the map receives.
    return kTexts;
}

}  // namespace

// Can be called from several places without coordination: the first call does the work, and the
// ones after it find the static already set and return at once. There is no result to check, so a
// caller learns of a failure only if one of the steps throws.
void RegisterSetupModelLibrary()
{
    // The language runs the initialiser of a local static once, and threads that arrive meanwhile
    // wait until it has finished, so nobody returns from here with the table half registered. If a
    // step throws, the static stays unset and the next call runs the lambda again from its first
    // line, including steps that had already succeeded. The steps must not call
    // RegisterSetupModelLibrary themselves: entering the initialiser again from the same thread is
    // undefined behaviour.
    static const bool registered = [] {
        // The libraries whose headers this one includes go first, so their registration is
        // complete before the set-up model adds its own rows. A caller therefore needs only this
        // one function and does not have to know about the other two. A library that this one
        // comes to depend on belongs here too, ahead of AddEntries.
        RegisterArchiveLibrary();
        // This runs inside the same guard as the other steps. If it throws, the rows of the set-up
        // model are not added in that attempt, and the next attempt begins with the archive
        // library again.
        RegisterSettingsLibrary();
        // All rows go over in one call. Since the table lives as long as the program, it makes no
        // difference to this code whether the map copies the texts or keeps pointers to them; a
        // table built at run time would have to settle that first.
        ZErrorMap::GetInstance().AddEntries(SetupModelErrorTexts());
        // The value only gives the static something to hold. It is true whenever this line is
        // reached and says nothing about whether the map accepted the rows. The cast to void after
        // the lambda keeps the compiler from warning about a variable that is never read.
        return true;
    }();
    (void)registered;
}
