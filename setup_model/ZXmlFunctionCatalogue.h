/*
 * Describes processing steps as data: a caller picks an element, sets its parameters and operands,
 * and ZXmlFunction writes the result as XML. Checked setters return 0 or an error code and store
 * nothing when they refuse. Operand setters pass their arguments on in the same order in which the
 * getters fetch the groups, so argument position, group index and missing-operand code belong
 * together. A class without its own Clone inherits the one that returns null, which is why the
 * variants get theirs from a macro and the standalone classes write it out.
 */
#pragma once
// The function elements of the set-up other than registration and probe
// pose: arithmetic on measured values, steps over sequences, selection,
// copying and geometric steps on poses. A family base holds the parameters,
// their checks and the operand groups; its variants differ only in the
// function name they write (the suffix names the kind of value: 1D, 3D, 6D
// or Time). What a function computes is the controller service's business.

#include <cstdint>
#include <memory>
#include <string>

#include "setup_model/ZXmlFunction.h"

// These numbers are what parameter 0 of ZXmlGetAxis holds and what the XML carries, so renumbering
// them changes the output. Undefined is -1 because 0 already stands for X.
enum ZXmlAxisType : int32_t { XAT_UNDEFINED = -1, XAT_X = 0, XAT_Y = 1, XAT_Z = 2 };
// Undefined is 0 here, unlike the axis and switch types, and it is also what a NaN parameter reads
// as. The defined orientations have no names; ZXmlMakePose::GetOrientation lists their numbers.
enum ZXmlOrientationType : int32_t { XOT_UNDEFINED = 0 };
// Only the undefined type has a name. GetSwitchType works with the bare numbers 0 to 5.
enum ZXmlSwitchType : int32_t { XST_UNDEFINED = -1 };

// The codes run in blocks of a hundred, and a block belongs to one class. The gaps are not free:
// the registration elements raise 1120500 and 1122000, and 1122505 belongs to ZXmlEngine.
// ZErrorMap finds its texts by number, so a code that changes here has to change there too.
enum : int {
    ZXMLCONVOLVE_SETCONVOLUTIONLENGTH_ILLEGALVALUE = 1120100,
    ZXMLCONVOLVE_GETOPERANDS_NOFIRSTSEQUENCE = 1120101,
    ZXMLCONVOLVE_GETOPERANDS_NOSECONDSEQUENCE = 1120102,
    ZXMLCOPY_GETOPERAND_NOFROMOPERAND = 1120200,
    ZXMLDISTANCE_GETOPERANDS_NOPOINT1 = 1120300,
    ZXMLDISTANCE_GETOPERANDS_NOPOINT2 = 1120301,
    ZXMLINVERSETRANSFORM_GETOPERANDS_NOPOSITION = 1120400,
    ZXMLINVERSETRANSFORM_GETOPERANDS_NOTRANSFORMATION = 1120401,
    ZXMLTRANSFORM_GETOPERANDS_NOPOSITION = 1120600,
    ZXMLTRANSFORM_GETOPERANDS_NOTRANSFORMATION = 1120601,
    ZXMLADD_SETNUMBEROFOPERANDS_ILLEGALVALUE = 1121300,
    ZXMLADD_GETOPERANDS_NOOPERANDS = 1121301,
    ZXMLAVERAGEVALID_SETAVERAGINGLENGTH_ILLEGALVALUE = 1121400,
    ZXMLAVERAGEVALID_SETMINIMUMNUMBEROFVALIDELEMENTS_ILLEGALVALUE = 1121401,
    ZXMLAVERAGEVALID_GETOPERAND_NOSEQUENCE = 1121402,
    ZXMLDOTPRODUCT_GETOPERANDS_NOFIRSTVECTOR = 1121500,
    ZXMLDOTPRODUCT_GETOPERANDS_NOSECONDVECTOR = 1121501,
    ZXMLGETAXIS_SETAXIS_UNDEFINEDAXISNOTALOWED = 1121600,
    ZXMLGETAXIS_GETOPERAND_NOFRAME = 1121601,
    ZXMLGETPOSITION_GETOPERAND_NOFRAME = 1121700,
    ZXMLMAKEPOSE_SETORIENTATION_UNDEFINEDORIENTATIONNOTALLOWED = 1121800,
    ZXMLMAKEPOSE_SETMINIMUMLINEANDPLANEVECTORLENGTH_ILLEGALVALUE = 1121801,
    ZXMLMAKEPOSE_SETMINIMUCROSSPRODUCTVECTORLENGTH_ILLEGALVALUE = 1121802,
    ZXMLMAKEPOSE_GETOPERANDS_NOPOINT = 1121803,
    ZXMLMAKEPOSE_GETOPERANDS_NOLINE = 1121804,
    ZXMLMAKEPOSE_GETOPERANDS_NOPLANE = 1121805,
    ZXMLMULTIPLY_GETOPERANDS_NOFIRSTSCALAR = 1121900,
    ZXMLMULTIPLY_GETOPERANDS_NOSECONDSCALAR = 1121901,
    ZXMLSCALE_GETOPERANDS_NOPOSITION = 1122100,
    ZXMLSCALE_GETOPERANDS_NOSCALEFACTOR = 1122101,
    ZXMLSUBSTRACT_GETOPERANDS_NOFIRSTOPERAND = 1122200,
    ZXMLSUBSTRACT_GETOPERANDS_NOSECONDOPERAND = 1122201,
    ZXMLSWITCH_SETNUMBEROFINPUTS_ILLEGALVALUE = 1122300,
    ZXMLSWITCH_SETSWITCHTYPE_UNDEFINEDTYPENOTALLOWED = 1122301,
    ZXMLSWITCH_GETOPERANDS_NOSELECTOPERANDS = 1122302,
    ZXMLSWITCH_GETOPERANDS_NOVALUEOPREANDS = 1122303,
    // This code has a block to itself; the other codes of ZXmlAmplitudeValid start at 1122700.
    ZXMLAMPLITUDEVALID_SETINSPECTIONLENGTH_ILLEGALVALUE = 1122600,
    ZXMLAMPLITUDEVALID_SETMINIMUMNUMBEROFVALIDELEMENTS_ILLEGALVALUE = 1122700,
    ZXMLAMPLITUDEVALID_GETOPERANDS_NOREFERENCEVALUE = 1122701,
    ZXMLAMPLITUDEVALID_GETOPERANDS_NOSEQUENCE = 1122702,
    ZXMLCIRCULARINCREMENT_SETMODULUS_ILLEGALVALUE = 1122800,
    ZXMLCIRCULARINCREMENT_GETOPERAND_NOSEQUENCE = 1122801,
};

// A variant of a family: fixes the function name.
#define VORN_XML_FUNCTION_VARIANT(ClassName, Base, name)                                   \
    class ClassName : public Base {                                                        \
    public:                                                                                \
        ClassName(int32_t kind, std::string id) : Base(name, kind, std::move(id)) {}       \
        std::unique_ptr<ZXmlBuilderObject> Clone() const override                          \
        {                                                                                  \
            return std::make_unique<ClassName>(*this);                                     \
        }                                                                                  \
    }

// A function whose operands form one list in group 0. The count in parameter 0 and the list are
// set separately and this class does not compare them, so a caller with three operands sets both.
// The class inherits the null Clone, so a plain ZXmlAdd cannot be copied into an engine the way
// its variants can.
class ZXmlAdd : public ZXmlFunction {
public:
    ZXmlAdd(std::string functionName, int32_t kind, std::string id);   // 0: number of operands, 2
    // Refuses 0 (1121300).
    [[nodiscard]] int SetNumberOfOperands(uint32_t count);
    // One pointer is passed, so the whole list becomes group 0. A second call replaces that group,
    // and null leaves it as it was.
    void SetOperands(const ZXmlOperandList* operands) { SetOperandsInOrder({operands}); }
    [[nodiscard]] int GetOperands(ZXmlOperandList*& operands) const;
};
VORN_XML_FUNCTION_VARIANT(ZXmlAdd1D, ZXmlAdd, "Add1D");
VORN_XML_FUNCTION_VARIANT(ZXmlAdd3D, ZXmlAdd, "Add3D");
// Shares the parameter and the operand list of ZXmlAdd under another function name, so its
// refusals also come back with the codes 1121300 and 1121301.
VORN_XML_FUNCTION_VARIANT(ZXmlAverageAndSelect6D, ZXmlAdd, "AverageAndSelect6D");

// Takes a reference value as group 0 and a sequence as group 1. Each setter checks its own value
// alone and does not compare the minimum with the length, so they can be called in either order.
// This base overrides Clone, so it can be used directly with a function name given at
// construction.
class ZXmlAmplitudeValid : public ZXmlFunction {
public:
    // 0: inspection length 1; 1: minimum number of valid elements 1.
    ZXmlAmplitudeValid(std::string functionName, int32_t kind, std::string id);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlAmplitudeValid>(*this); }
    [[nodiscard]] int SetInspectionLength(uint32_t length);             // refuses 0 (1122600)
    [[nodiscard]] int SetMinimumNumberOfValidElements(uint32_t count);  // refuses 0 (1122700)
    // The fallback 1 repeats the constructor's default and applies only when the list has no entry
    // 1. A raw parameter is truncated and clamped on reading: 2.9 gives 2 and -3 gives 0.
    uint32_t GetMinimumNumberOfValidElements() const { return CountParameterOr(1, 1); }
    void SetOperands(const ZXmlOperand* referenceValue, const ZXmlOperand* sequence)
    {
        // On a new element a null referenceValue makes the sequence group 0, because an appended
        // operand takes the next free index and not its argument position.
        SetOperandsInOrder({referenceValue, sequence});
    }
    [[nodiscard]] int GetOperands(ZXmlOperand*& referenceValue, ZXmlOperand*& sequence) const;
};
// Each variant needs the Clone from the macro. The inherited one would build a plain
// ZXmlAmplitudeValid, which keeps the name and the data but loses the variant's type.
VORN_XML_FUNCTION_VARIANT(ZXmlAmplitudeValid1D, ZXmlAmplitudeValid, "AmplitudeValid1D");
VORN_XML_FUNCTION_VARIANT(ZXmlAmplitudeValid3D, ZXmlAmplitudeValid, "AmplitudeValid3D");
VORN_XML_FUNCTION_VARIANT(ZXmlAmplitudeValid6D, ZXmlAmplitudeValid, "AmplitudeValid6D");

// Works on a single sequence, group 0, with two counts laid out like those of ZXmlAmplitudeValid:
// the length at index 0 and the minimum at index 1. The base has its own Clone, so it can be
// copied under a custom function name too.
class ZXmlAverageValid : public ZXmlFunction {
public:
    // 0: averaging length 1; 1: minimum number of valid elements 1.
    ZXmlAverageValid(std::string functionName, int32_t kind, std::string id);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlAverageValid>(*this); }
    [[nodiscard]] int SetAveragingLength(uint32_t length);              // refuses 0 (1121400)
    [[nodiscard]] int SetMinimumNumberOfValidElements(uint32_t count);  // refuses 0 (1121401)
    uint32_t GetMinimumNumberOfValidElements() const { return CountParameterOr(1, 1); }
    void SetOperand(const ZXmlOperand* sequence) { SetOperandsInOrder({sequence}); }
    [[nodiscard]] int GetOperand(ZXmlOperand*& sequence) const;
};
VORN_XML_FUNCTION_VARIANT(ZXmlAverageValid3D, ZXmlAverageValid, "AverageValid3D");
VORN_XML_FUNCTION_VARIANT(ZXmlAverageValid6D, ZXmlAverageValid, "AverageValid6D");

// Takes two sequences, groups 0 and 1, and one length. The base does not override Clone and so
// gives null; the variants below supply the copy.
class ZXmlConvolve : public ZXmlFunction {
public:
    ZXmlConvolve(std::string functionName, int32_t kind, std::string id);   // 0: convolution length 1
    [[nodiscard]] int SetConvolutionLength(uint32_t length);                // refuses 0 (1120100)
    // On a new element both pointers have to be set for the groups to land at 0 and 1. Once both
    // exist, null keeps a group: SetOperands(nullptr, &b) replaces group 1 alone.
    void SetOperands(const ZXmlOperand* first, const ZXmlOperand* second) { SetOperandsInOrder({first, second}); }
    [[nodiscard]] int GetOperands(ZXmlOperand*& first, ZXmlOperand*& second) const;
};
VORN_XML_FUNCTION_VARIANT(ZXmlConvolve1D, ZXmlConvolve, "Convolve1D");
VORN_XML_FUNCTION_VARIANT(ZXmlConvolve3D, ZXmlConvolve, "Convolve3D");
VORN_XML_FUNCTION_VARIANT(ZXmlConvolve6D, ZXmlConvolve, "Convolve6D");

// The simplest shape in the catalogue: one operand and no parameters, so the XML holds the
// function name and one operand reference.
class ZXmlCopy : public ZXmlFunction {
public:
    ZXmlCopy(std::string functionName, int32_t kind, std::string id)
        : ZXmlFunction(std::move(functionName), kind, std::move(id), "")
    {
    }
    void SetOperand(const ZXmlOperand* from) { SetOperandsInOrder({from}); }
    // With no group 0 the call returns 1120200 and the caller's pointer keeps its old value.
    [[nodiscard]] int GetOperand(ZXmlOperand*& from) const { return FetchOperand(0, ZXMLCOPY_GETOPERAND_NOFROMOPERAND, from); }
};
VORN_XML_FUNCTION_VARIANT(ZXmlCopy1D, ZXmlCopy, "Copy1D");
VORN_XML_FUNCTION_VARIANT(ZXmlCopy3D, ZXmlCopy, "Copy3D");
VORN_XML_FUNCTION_VARIANT(ZXmlCopy6D, ZXmlCopy, "Copy6D");
VORN_XML_FUNCTION_VARIANT(ZXmlCopyTime, ZXmlCopy, "CopyTime");

// The operand accessors of a function with two single operands.
#define VORN_XML_TWO_OPERANDS(firstMissing, secondMissing)                                          \
    void SetOperands(const ZXmlOperand* first, const ZXmlOperand* second)                           \
    {                                                                                               \
        SetOperandsInOrder({first, second});                                                        \
    }                                                                                               \
    [[nodiscard]] int GetOperands(ZXmlOperand*& first, ZXmlOperand*& second) const                  \
    {                                                                                               \
        if (const int result = FetchOperand(0, firstMissing, first); result != 0) return result;    \
        return FetchOperand(1, secondMissing, second);                                              \
    }

// A family of two single operands and no parameters.
#define VORN_XML_TWO_OPERAND_FAMILY(ClassName, firstMissing, secondMissing)                         \
    class ClassName : public ZXmlFunction {                                                         \
    public:                                                                                         \
        ClassName(std::string functionName, int32_t kind, std::string id)                           \
            : ZXmlFunction(std::move(functionName), kind, std::move(id), "")                        \
        {                                                                                           \
        }                                                                                           \
        VORN_XML_TWO_OPERANDS(firstMissing, secondMissing)                                          \
    }

// On a new element a lone operand becomes group 0, whichever argument it came from. GetOperands
// therefore returns 1120300 when both points were null and 1120301 when just one was.
VORN_XML_TWO_OPERAND_FAMILY(ZXmlDistance, ZXMLDISTANCE_GETOPERANDS_NOPOINT1, ZXMLDISTANCE_GETOPERANDS_NOPOINT2);
VORN_XML_FUNCTION_VARIANT(ZXmlDistance3D, ZXmlDistance, "Distance3D");
VORN_XML_FUNCTION_VARIANT(ZXmlDistance6D, ZXmlDistance, "Distance6D");

// The operand order is the same as for ZXmlTransform, position first and transformation second.
// The codes differ, so an error tells which of the two elements lacks an operand.
VORN_XML_TWO_OPERAND_FAMILY(ZXmlInverseTransform, ZXMLINVERSETRANSFORM_GETOPERANDS_NOPOSITION,
                            ZXMLINVERSETRANSFORM_GETOPERANDS_NOTRANSFORMATION);
VORN_XML_FUNCTION_VARIANT(ZXmlInverseTransform3D, ZXmlInverseTransform, "InverseTransform3D");
VORN_XML_FUNCTION_VARIANT(ZXmlInverseTransform6D, ZXmlInverseTransform, "InverseTransform6D");

// The scale factor is an operand, written as a reference like the position, and not a number in
// the parameter list.
VORN_XML_TWO_OPERAND_FAMILY(ZXmlScale, ZXMLSCALE_GETOPERANDS_NOPOSITION, ZXMLSCALE_GETOPERANDS_NOSCALEFACTOR);
VORN_XML_FUNCTION_VARIANT(ZXmlScale3D, ZXmlScale, "Scale3D");
VORN_XML_FUNCTION_VARIANT(ZXmlScale6D, ZXmlScale, "Scale6D");

// The groups keep the order of the arguments. That matters for a difference, which changes sign
// when its operands are swapped.
VORN_XML_TWO_OPERAND_FAMILY(ZXmlSubtract, ZXMLSUBSTRACT_GETOPERANDS_NOFIRSTOPERAND,
                            ZXMLSUBSTRACT_GETOPERANDS_NOSECONDOPERAND);
VORN_XML_FUNCTION_VARIANT(ZXmlSubtract1D, ZXmlSubtract, "Subtract1D");
VORN_XML_FUNCTION_VARIANT(ZXmlSubtract3D, ZXmlSubtract, "Subtract3D");

// The position comes first: SetOperands(&p, &t) with references P and T writes P above T.
VORN_XML_TWO_OPERAND_FAMILY(ZXmlTransform, ZXMLTRANSFORM_GETOPERANDS_NOPOSITION,
                            ZXMLTRANSFORM_GETOPERANDS_NOTRANSFORMATION);
VORN_XML_FUNCTION_VARIANT(ZXmlTransform3D, ZXmlTransform, "Transform3D");
VORN_XML_FUNCTION_VARIANT(ZXmlTransform6D, ZXmlTransform, "Transform6D");

// No family stands behind this function, so the class fixes its name and overrides Clone itself
// and takes just the operand accessors from the macro.
class ZXmlDotProduct : public ZXmlFunction {
public:
    ZXmlDotProduct(int32_t kind, std::string id) : ZXmlFunction("DotProduct", kind, std::move(id), "") {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlDotProduct>(*this); }
    // Expands to SetOperands and GetOperands. The first code reports that group 0 is missing, the
    // second that group 1 is.
    VORN_XML_TWO_OPERANDS(ZXMLDOTPRODUCT_GETOPERANDS_NOFIRSTVECTOR, ZXMLDOTPRODUCT_GETOPERANDS_NOSECONDVECTOR)
};

// Built like ZXmlDotProduct. Both factors are operands, so a constant factor cannot be given as a
// parameter through this class's own methods.
class ZXmlMultiply : public ZXmlFunction {
public:
    ZXmlMultiply(int32_t kind, std::string id) : ZXmlFunction("Multiply", kind, std::move(id), "") {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlMultiply>(*this); }
    VORN_XML_TWO_OPERANDS(ZXMLMULTIPLY_GETOPERANDS_NOFIRSTSCALAR, ZXMLMULTIPLY_GETOPERANDS_NOSECONDSCALAR)
};

// Holds two lists, the selecting operands as group 0 and the values as group 1. The number of
// inputs is stored by itself and is not compared with the length of either list. A new element has
// the undefined type until SetSwitchType is called.
class ZXmlSwitch : public ZXmlFunction {
public:
    // 0: number of inputs 1; 1: switch type -1 (undefined).
    ZXmlSwitch(std::string functionName, int32_t kind, std::string id);
    [[nodiscard]] int SetNumberOfInputs(uint32_t count);   // refuses 0 (1122300)
    [[nodiscard]] int SetSwitchType(int32_t type);          // refuses -1 (1122301)
    // The stored type when it is one of 0 to 5, else -1.
    int32_t GetSwitchType() const;
    // On a new element a null select is skipped and the values become group 0. GetOperands then
    // hands them out as select and returns 1122303 for the missing group 1.
    void SetOperands(const ZXmlOperandList* select, const ZXmlOperandList* values) { SetOperandsInOrder({select, values}); }
    [[nodiscard]] int GetOperands(ZXmlOperandList*& select, ZXmlOperandList*& values) const;
};
VORN_XML_FUNCTION_VARIANT(ZXmlSwitch1D, ZXmlSwitch, "Switch1D");
VORN_XML_FUNCTION_VARIANT(ZXmlSwitch3D, ZXmlSwitch, "Switch3D");
VORN_XML_FUNCTION_VARIANT(ZXmlSwitch6D, ZXmlSwitch, "Switch6D");

// A standalone function with one parameter and one operand. The default modulus 1 is also the
// smallest that SetModulus accepts.
class ZXmlCircularIncrement : public ZXmlFunction {
public:
    ZXmlCircularIncrement(int32_t kind, std::string id);   // 0: modulus 1
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlCircularIncrement>(*this); }
    [[nodiscard]] int SetModulus(uint32_t modulus);         // refuses 0 (1122800)
    void SetOperand(const ZXmlOperand* sequence) { SetOperandsInOrder({sequence}); }
    [[nodiscard]] int GetOperand(ZXmlOperand*& sequence) const
    {
        return FetchOperand(0, ZXMLCIRCULARINCREMENT_GETOPERAND_NOSEQUENCE, sequence);
    }
};

// Needs a choice of axis besides its frame operand. An element written before SetAxis is called
// carries the parameter -1.000000.
class ZXmlGetAxis : public ZXmlFunction {
public:
    ZXmlGetAxis(int32_t kind, std::string id);   // 0: axis -1 (undefined)
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlGetAxis>(*this); }
    [[nodiscard]] int SetAxis(int32_t axis);      // refuses -1 (1121600)
    // The stored axis when it is 0, 1 or 2, else -1.
    int32_t GetAxis() const;
    void SetOperand(const ZXmlOperand* frame) { SetOperandsInOrder({frame}); }
    [[nodiscard]] int GetOperand(ZXmlOperand*& frame) const { return FetchOperand(0, ZXMLGETAXIS_GETOPERAND_NOFRAME, frame); }
};

// Needs no parameter, unlike ZXmlGetAxis: the frame in group 0 is its whole input.
class ZXmlGetPosition : public ZXmlFunction {
public:
    ZXmlGetPosition(int32_t kind, std::string id) : ZXmlFunction("GetPosition", kind, std::move(id), "") {}
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlGetPosition>(*this); }
    void SetOperand(const ZXmlOperand* frame) { SetOperandsInOrder({frame}); }
    [[nodiscard]] int GetOperand(ZXmlOperand*& frame) const
    {
        return FetchOperand(0, ZXMLGETPOSITION_GETOPERAND_NOFRAME, frame);
    }
};

// Takes a point, a line and a plane as groups 0 to 2. Its two length limits have usable defaults,
// while the orientation starts undefined and has to be set by the caller.
class ZXmlMakePose : public ZXmlFunction {
public:
    // 0: orientation 0 (undefined); 1: minimum line and plane vector length
    // 10; 2: minimum cross-product vector length 10.
    ZXmlMakePose(int32_t kind, std::string id);
    std::unique_ptr<ZXmlBuilderObject> Clone() const override { return std::make_unique<ZXmlMakePose>(*this); }
    [[nodiscard]] int SetOrientation(int32_t orientation);             // refuses 0 (1121800)
    // The stored orientation when it is 1, 2, 10, 12, 20 or 21, else 0.
    int32_t GetOrientation() const;
    [[nodiscard]] int SetMinimumLineAndPlaneVectorLength(double length);   // refuses <= 0 and NaN (1121801)
    // The fallback 10 repeats the default appended in the constructor, so the two have to change
    // together. It applies only when the list has fewer than two entries.
    double GetMinimumLineAndPlaneVectorLength() const { return ParameterOr(1, 10); }
    [[nodiscard]] int SetMinimumCrossProductVectorLength(double length);   // refuses <= 0 and NaN (1121802)
    // Lengths are read as doubles, without the truncation that counts go through, so 2.5 comes
    // back as 2.5.
    double GetMinimumCrossProductVectorLength() const { return ParameterOr(2, 10); }
    void SetOperands(const ZXmlOperand* point, const ZXmlOperand* line, const ZXmlOperand* plane)
    {
        // If only plane is null on a new element, groups 0 and 1 are filled and a later
        // AddOperandGroup call supplies group 2.
        SetOperandsInOrder({point, line, plane});
    }
    [[nodiscard]] int GetOperands(ZXmlOperand*& point, ZXmlOperand*& line, ZXmlOperand*& plane) const;
};
