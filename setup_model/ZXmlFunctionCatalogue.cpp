/*
 * Holds the shared behaviour of the function families: constructors append the default parameters,
 * setters check one value before storing it, and getters hand back parameters or operand groups.
 * The order of the AddParameter calls in a constructor fixes the indexes used by the setters and
 * getters, so they have to change together. Counts, types and axes are kept as doubles in one list
 * and converted on the way in and out. Operand getters fetch the groups in index order and stop at
 * the first missing one, which leaves the later outputs as the caller set them.
 */
#include "setup_model/ZXmlFunctionCatalogue.h"

#include <cmath>

ZXmlAdd::ZXmlAdd(std::string functionName, int32_t kind, std::string id)
    : ZXmlFunction(std::move(functionName), kind, std::move(id), "")
{
    AddParameter(2);
}

int ZXmlAdd::SetNumberOfOperands(uint32_t count)
{
    // A uint32_t fits a double exactly, so the count is stored without rounding; 3 is written as
    // 3.000000.
    return SetCheckedParameter(0, count, count == 0, ZXMLADD_SETNUMBEROFOPERANDS_ILLEGALVALUE);
}

int ZXmlAdd::GetOperands(ZXmlOperandList*& operands) const
{
    // If group 0 is a single operand, the result is still 0 but the list pointer comes out null,
    // so a caller has to check both.
    return FetchOperand(0, ZXMLADD_GETOPERANDS_NOOPERANDS, operands);
}

ZXmlAmplitudeValid::ZXmlAmplitudeValid(std::string functionName, int32_t kind, std::string id)
    : ZXmlFunction(std::move(functionName), kind, std::move(id), "")
{
    AddParameter(1);
    AddParameter(1);
}

int ZXmlAmplitudeValid::SetInspectionLength(uint32_t length)
{
    return SetCheckedParameter(0, length, length == 0, ZXMLAMPLITUDEVALID_SETINSPECTIONLENGTH_ILLEGALVALUE);
}

int ZXmlAmplitudeValid::SetMinimumNumberOfValidElements(uint32_t count)
{
    return SetCheckedParameter(1, count, count == 0, ZXMLAMPLITUDEVALID_SETMINIMUMNUMBEROFVALIDELEMENTS_ILLEGALVALUE);
}

int ZXmlAmplitudeValid::GetOperands(ZXmlOperand*& referenceValue, ZXmlOperand*& sequence) const
{
    // A missing reference value ends the call before sequence is touched. If only the sequence is
    // missing, referenceValue is already set when 1122702 comes back.
    if (const int result = FetchOperand(0, ZXMLAMPLITUDEVALID_GETOPERANDS_NOREFERENCEVALUE, referenceValue);
        result != 0) {
        return result;
    }
    return FetchOperand(1, ZXMLAMPLITUDEVALID_GETOPERANDS_NOSEQUENCE, sequence);
}

ZXmlAverageValid::ZXmlAverageValid(std::string functionName, int32_t kind, std::string id)
    : ZXmlFunction(std::move(functionName), kind, std::move(id), "")
{
    AddParameter(1);
    AddParameter(1);
}

int ZXmlAverageValid::SetAveragingLength(uint32_t length)
{
    return SetCheckedParameter(0, length, length == 0, ZXMLAVERAGEVALID_SETAVERAGINGLENGTH_ILLEGALVALUE);
}

int ZXmlAverageValid::SetMinimumNumberOfValidElements(uint32_t count)
{
    return SetCheckedParameter(1, count, count == 0, ZXMLAVERAGEVALID_SETMINIMUMNUMBEROFVALIDELEMENTS_ILLEGALVALUE);
}

int ZXmlAverageValid::GetOperand(ZXmlOperand*& sequence) const
{
    return FetchOperand(0, ZXMLAVERAGEVALID_GETOPERAND_NOSEQUENCE, sequence);
}

ZXmlConvolve::ZXmlConvolve(std::string functionName, int32_t kind, std::string id)
    : ZXmlFunction(std::move(functionName), kind, std::move(id), "")
{
    AddParameter(1);
}

int ZXmlConvolve::SetConvolutionLength(uint32_t length)
{
    return SetCheckedParameter(0, length, length == 0, ZXMLCONVOLVE_SETCONVOLUTIONLENGTH_ILLEGALVALUE);
}

int ZXmlConvolve::GetOperands(ZXmlOperand*& first, ZXmlOperand*& second) const
{
    if (const int result = FetchOperand(0, ZXMLCONVOLVE_GETOPERANDS_NOFIRSTSEQUENCE, first); result != 0) return result;
    return FetchOperand(1, ZXMLCONVOLVE_GETOPERANDS_NOSECONDSEQUENCE, second);
}

ZXmlSwitch::ZXmlSwitch(std::string functionName, int32_t kind, std::string id)
    : ZXmlFunction(std::move(functionName), kind, std::move(id), "")
{
    AddParameter(1);
    // Until SetSwitchType replaces it, the undefined type is written like any other parameter, as
    // -1.000000.
    AddParameter(XST_UNDEFINED);
}

int ZXmlSwitch::SetNumberOfInputs(uint32_t count)
{
    return SetCheckedParameter(0, count, count == 0, ZXMLSWITCH_SETNUMBEROFINPUTS_ILLEGALVALUE);
}

int ZXmlSwitch::SetSwitchType(int32_t type)
{
    return SetCheckedParameter(1, type, type == XST_UNDEFINED, ZXMLSWITCH_SETSWITCHTYPE_UNDEFINEDTYPENOTALLOWED);
}

int32_t ZXmlSwitch::GetSwitchType() const
{
    const int32_t type = IntParameterOr(1, XST_UNDEFINED);
    // A type outside 0 to 5 can be in the list, from SetSwitchType(6) or a raw SetParameter, and
    // reads as undefined. The range is tested after truncation, so a raw 5.7 reads as 5.
    return type >= 0 && type <= 5 ? type : XST_UNDEFINED;
}

int ZXmlSwitch::GetOperands(ZXmlOperandList*& select, ZXmlOperandList*& values) const
{
    if (const int result = FetchOperand(0, ZXMLSWITCH_GETOPERANDS_NOSELECTOPERANDS, select); result != 0) return result;
    return FetchOperand(1, ZXMLSWITCH_GETOPERANDS_NOVALUEOPREANDS, values);
}

ZXmlCircularIncrement::ZXmlCircularIncrement(int32_t kind, std::string id)
    : ZXmlFunction("CircularIncrement", kind, std::move(id), "")
{
    AddParameter(1);
}

int ZXmlCircularIncrement::SetModulus(uint32_t modulus)
{
    return SetCheckedParameter(0, modulus, modulus == 0, ZXMLCIRCULARINCREMENT_SETMODULUS_ILLEGALVALUE);
}

ZXmlGetAxis::ZXmlGetAxis(int32_t kind, std::string id) : ZXmlFunction("GetAxis", kind, std::move(id), "")
{
    AddParameter(XAT_UNDEFINED);
}

int ZXmlGetAxis::SetAxis(int32_t axis)
{
    return SetCheckedParameter(0, axis, axis == XAT_UNDEFINED, ZXMLGETAXIS_SETAXIS_UNDEFINEDAXISNOTALOWED);
}

int32_t ZXmlGetAxis::GetAxis() const
{
    const int32_t axis = IntParameterOr(0, XAT_UNDEFINED);
    // The bounds rely on the axis values being consecutive, 0 to 2. A stored 7 therefore reads as
    // -1, while the XML still carries 7.000000.
    return axis >= XAT_X && axis <= XAT_Z ? axis : XAT_UNDEFINED;
}

ZXmlMakePose::ZXmlMakePose(int32_t kind, std::string id) : ZXmlFunction("MakePose", kind, std::move(id), "")
{
    AddParameter(XOT_UNDEFINED);
    AddParameter(10);
    AddParameter(10);
}

int ZXmlMakePose::SetOrientation(int32_t orientation)
{
    return SetCheckedParameter(0, orientation, orientation == XOT_UNDEFINED,
                               ZXMLMAKEPOSE_SETORIENTATION_UNDEFINEDORIENTATIONNOTALLOWED);
}

int32_t ZXmlMakePose::GetOrientation() const
{
    const int32_t orientation = IntParameterOr(0, XOT_UNDEFINED);
    // The known orientations are not one range, so they are listed singly: 21 is returned as it
    // is, 5 falls to the default and reads 0. A new orientation has to be added here, or it reads
    // as undefined although SetOrientation stores it.
    switch (orientation) {
    case 1:
    case 2:
    case 10:
    case 12:
    case 20:
    case 21: return orientation;
    default: return XOT_UNDEFINED;
    }
}

int ZXmlMakePose::SetMinimumLineAndPlaneVectorLength(double length)
{
    // The negated form matters: a comparison with NaN is false, so !(length > 0) refuses NaN along
    // with 0 and -1, where length <= 0 would let NaN through.
    return SetCheckedParameter(1, length, !(length > 0), ZXMLMAKEPOSE_SETMINIMUMLINEANDPLANEVECTORLENGTH_ILLEGALVALUE);
}

int ZXmlMakePose::SetMinimumCrossProductVectorLength(double length)
{
    return SetCheckedParameter(2, length, !(length > 0), ZXMLMAKEPOSE_SETMINIMUCROSSPRODUCTVECTORLENGTH_ILLEGALVALUE);
}

int ZXmlMakePose::GetOperands(ZXmlOperand*& point, ZXmlOperand*& line, ZXmlOperand*& plane) const
{
    if (const int result = FetchOperand(0, ZXMLMAKEPOSE_GETOPERANDS_NOPOINT, point); result != 0) return result;
    if (const int result = FetchOperand(1, ZXMLMAKEPOSE_GETOPERANDS_NOLINE, line); result != 0) return result;
    return FetchOperand(2, ZXMLMAKEPOSE_GETOPERANDS_NOPLANE, plane);
}
