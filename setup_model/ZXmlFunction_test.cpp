/*
 * Tests the function elements through the XML they write, the values they read back and the errors
 * they leave behind. Two tables carry most of the work: one lists classes with their function
 * names and defaults, the other lists checked setters with refused and accepted values. The
 * remaining tests cover operand groups, values outside the known enumerations, point parameters
 * and error texts. Failures go to the thread's error handler, which the tests share, so each check
 * reads it straight after the call that failed.
 */
#include "setup_model/ZXmlFunction.h"

#include <cmath>
#include <functional>
#include <limits>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "setup_model/ZXmlFunctionCatalogue.h"
#include "setup_model/ZXmlRegister.h"

namespace {

// Builds the expected lines of a parameter list. The values are given as text, so a test states
// the exact digits instead of repeating the formatting that it checks.
std::string ParameterLines(std::initializer_list<const char*> values)
{
    std::string lines;
    for (const char* value : values) lines += std::string("<Parameter>") + value + "</Parameter>\n";
    return lines;
}

TEST(ZXmlFunction, WritesOperationsAndEvaluations)
{
    ZXmlTransform6D transform(XFK_OPERATION, "Probe Pose");
    const ZXmlOperand p("P"), t("T");
    transform.SetOperands(&p, &t);
    // The label is empty and Transform6D has no parameters, so neither appears; the operands
    // follow the function name in argument order.
    EXPECT_EQ(transform.WriteXml(), "<Operation id=\"Probe Pose\">\n<Function>Transform6D</Function>\n"
                                    "<Operand ref=\"P\"/>\n<Operand ref=\"T\"/>\n</Operation>\n");

    ZXmlCircularIncrement counter(XFK_EVALUATION, "Counter");
    counter.SetLabel("Cycle counter");
    const ZXmlOperand s("S");
    counter.SetOperand(&s);
    // With every part present, the order is label, function, parameters, operands. The 1.000000 is
    // the default modulus, since SetModulus was not called.
    EXPECT_EQ(counter.WriteXml(), "<Evaluation id=\"Counter\">\n<Label>Cycle counter</Label>\n"
                                  "<Function>CircularIncrement</Function>\n<Parameter>1.000000</Parameter>\n"
                                  "<Operand ref=\"S\"/>\n</Evaluation>\n");
    EXPECT_EQ(counter.WriteXml(), counter.WriteXml());   // writing changes nothing

    // The kind is read at each write, so changing it on a finished element is enough to silence it
    // or to switch its tag.
    counter.SetKind(XFK_NONE);
    EXPECT_EQ(counter.WriteXml(), "");
    // 3 has no name in ZXmlFunctionKind and still writes an Evaluation. The first 12 characters
    // cover the tag name and the space after it, so a longer tag name would fail.
    counter.SetKind(3);
    EXPECT_EQ(counter.WriteXml().substr(0, 12), "<Evaluation ");
}

TEST(ZXmlFunction, ParametersAreWrittenWholeWithSixDecimals)
{
    ZXmlFunction function("F", XFK_OPERATION, "f", "");
    // The values probe fixed notation with six decimals: 1e-7 rounds to 0.000000, 0.00001 keeps
    // its last digit as 0.000010, and 1e30 is written in full without an exponent, with the digits
    // of the nearest double.
    for (double value : {1e-7, 0.0, 3.0, 0.00001, -1.0, 1e30}) function.AddParameter(value);
    EXPECT_EQ(function.WriteXml(), "<Operation id=\"f\">\n<Function>F</Function>\n" +
                                       ParameterLines({"0.000000", "0.000000", "3.000000", "0.000010", "-1.000000",
                                                       "1000000000000000019884624838656.000000"}) +
                                       "</Operation>\n");
    // Six values take the indexes 0 to 5, so 6 is the first index past the list.
    EXPECT_FALSE(function.SetParameter(6, 1.0));
    EXPECT_EQ(function.GetNumberOfParameters(), 6u);
    // 42 is a marker: it is still there after the failed read, so the getter did not write to its
    // output.
    double value = 42;
    EXPECT_FALSE(function.GetParameter(6, value));
    EXPECT_EQ(value, 42);
    // ZXmlFunction itself has no copy to offer; the derived classes override Clone.
    EXPECT_EQ(function.Clone(), nullptr);
}

TEST(ZXmlFunction, OperandGroupsFollowTheSetterConvention)
{
    ZXmlDistance3D distance(XFK_OPERATION, "d");
    const ZXmlOperand b("B");
    distance.SetOperands(nullptr, &b);   // a null first operand: the second becomes group 0
    ASSERT_EQ(distance.GetNumberOfOperandGroups(), 1u);

    ZXmlOperand* first = nullptr;
    ZXmlOperand* second = nullptr;
    // B sits in group 0, so the first fetch succeeds and fills first. The second asks for group 1
    // and fails, which gives the code for the second point although the null was the first
    // argument.
    EXPECT_EQ(distance.GetOperands(first, second), 1120301);
    EXPECT_EQ(first->GetRef(), "B");
    // The root error of the group lookup comes first and the getter's own code is added after it.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "1120001:1120301");
    // One group exists, so the largest index is 0 and the index asked for is 1.
    EXPECT_NE(GetThreadErrorHandler()->EncodeToString().find("$index=\"1\",$maxIndex=\"0\""), std::string::npos);

    const ZXmlOperand a("A");
    // Null succeeds and changes nothing, an index one past the single group fails, and only the
    // last of the three calls replaces B by A. The number of groups stays 1 throughout.
    EXPECT_TRUE(distance.SetOperandGroup(0, nullptr));
    EXPECT_FALSE(distance.SetOperandGroup(1, &a));
    EXPECT_TRUE(distance.SetOperandGroup(0, &a));
    EXPECT_EQ(distance.GetNumberOfOperandGroups(), 1u);

    ZXmlFunction empty("F", XFK_OPERATION, "f", "");
    ZXmlAbstractOperand* group = nullptr;
    EXPECT_EQ(empty.GetOperandGroup(0, group), 1120001);
    EXPECT_EQ(group, nullptr);
    // The largest index is the size minus one in unsigned arithmetic, so an empty list gives 0 - 1
    // = 4294967295.
    EXPECT_NE(GetThreadErrorHandler()->EncodeToString().find("$index=\"0\",$maxIndex=\"4294967295\""),
              std::string::npos);
}

TEST(ZXmlFunction, GettersReturnTheExpectedKindOfGroup)
{
    ZXmlAdd1D add(XFK_OPERATION, "a");
    const ZXmlOperand single("x");
    // A null list adds no group, so the single operand added next becomes group 0, where the
    // getter expects a list.
    add.SetOperands(nullptr);
    add.AddOperandGroup(&single);
    // The sentinel makes the pointer non-null beforehand, so the check below proves that the
    // getter wrote null rather than leaving the pointer alone.
    ZXmlOperandList sentinel;
    ZXmlOperandList* list = &sentinel;
    EXPECT_EQ(add.GetOperands(list), 0);
    EXPECT_EQ(list, nullptr);

    ZXmlRegisterPose pose(XFK_OPERATION, "r");
    const ZXmlOperand residual("res");
    // The two null lists are skipped, and the single operands added next take groups 1 and 2,
    // where the getter expects lists. The call still returns 0, because the groups exist and
    // merely have the other kind.
    pose.SetOperands(&residual, nullptr, nullptr);
    pose.AddOperandGroup(&single);
    pose.AddOperandGroup(&single);
    ZXmlOperand* residualOut = nullptr;
    ZXmlOperandList* positions = list;
    ZXmlOperandList* model = nullptr;
    EXPECT_EQ(pose.GetOperands(residualOut, positions, model), 0);
    EXPECT_NE(residualOut, nullptr);
    EXPECT_EQ(positions, nullptr);

    ZXmlMakePose make(XFK_OPERATION, "m");
    // Only the plane is missing, so groups 0 and 1 are read before the lookup of group 2 fails.
    // The outputs show this: point and line are set, plane is still null.
    make.SetOperands(&single, &single, nullptr);
    ZXmlOperand* point = nullptr;
    ZXmlOperand* line = nullptr;
    ZXmlOperand* plane = nullptr;
    EXPECT_EQ(make.GetOperands(point, line, plane), 1121805);
    EXPECT_NE(point, nullptr);
    EXPECT_NE(line, nullptr);
    EXPECT_EQ(plane, nullptr);
}

// Every class of the catalogue: its function name, its default parameters
// and what clone gives.
struct CatalogueCase {
    // Labels the case in failure messages. It can differ from functionName, as for RegisterPose,
    // which writes RegisterPoseFiltered.
    const char* name;
    // A factory and not an instance, so the table can hold classes of different types and the test
    // gets a fresh element.
    std::function<std::unique_ptr<ZXmlFunction>()> make;
    const char* functionName;
    std::vector<const char*> defaults;
    // False where the class inherits the Clone that returns null, as the plain ZXmlAdd does.
    bool clones;
};

std::vector<CatalogueCase> Catalogue()
{
    // The tag carries a type into the lambda; its value is not used. This factory suits classes
    // whose constructor takes just a kind and an id.
    auto make = [](auto tag) {
        using T = typename decltype(tag)::type;
        return std::function<std::unique_ptr<ZXmlFunction>()>([] { return std::make_unique<T>(XFK_EVALUATION, "e"); });
    };
    // For bases whose constructor also takes the function name. The inner lambda copies the
    // pointer only, which works because the names passed are string literals and live as long as
    // the program.
    auto base = [](auto tag, const char* name) {
        using T = typename decltype(tag)::type;
        return std::function<std::unique_ptr<ZXmlFunction>()>(
            [name] { return std::make_unique<T>(name, XFK_EVALUATION, "e"); });
    };
    const std::vector<const char*> none;
    // The defaults of the registration elements. They differ from fit at index 3 alone, 5 against
    // 0.1.
    const std::vector<const char*> reg{"3.000000", "0.000010", "4.000000", "5.000000", "100.000000", "100.000000"};
    const std::vector<const char*> fit{"3.000000", "0.000010", "4.000000", "0.100000", "100.000000", "100.000000"};
    // Starts with the six values of fit and adds sixteen, which gives 22 defaults. The point
    // parameters tested further down therefore start at index 22.
    std::vector<const char*> reflection = fit;
    for (const char* v : {"3.000000", "4.000000", "0.200000", "2.000000", "0.200000", "200.000000", "5.000000",
                          "6.000000", "1.000000", "170.000000", "5.000000", "6.000000", "1.000000", "200.000000",
                          "5.000000", "6.000000"}) {
        reflection.push_back(v);
    }
    return {
        {"Add1D", make(std::type_identity<ZXmlAdd1D>{}), "Add1D", {"2.000000"}, true},
        {"Add3D", make(std::type_identity<ZXmlAdd3D>{}), "Add3D", {"2.000000"}, true},
        {"AverageAndSelect6D", make(std::type_identity<ZXmlAverageAndSelect6D>{}), "AverageAndSelect6D", {"2.000000"}, true},
        {"AddBase", base(std::type_identity<ZXmlAdd>{}, "X"), "X", {"2.000000"}, false},
        {"AmplitudeValid1D", make(std::type_identity<ZXmlAmplitudeValid1D>{}), "AmplitudeValid1D", {"1.000000", "1.000000"}, true},
        {"AmplitudeValid3D", make(std::type_identity<ZXmlAmplitudeValid3D>{}), "AmplitudeValid3D", {"1.000000", "1.000000"}, true},
        {"AmplitudeValid6D", make(std::type_identity<ZXmlAmplitudeValid6D>{}), "AmplitudeValid6D", {"1.000000", "1.000000"}, true},
        {"AmplitudeValidBase", base(std::type_identity<ZXmlAmplitudeValid>{}, "Y"), "Y", {"1.000000", "1.000000"}, true},
        {"AverageValid3D", make(std::type_identity<ZXmlAverageValid3D>{}), "AverageValid3D", {"1.000000", "1.000000"}, true},
        {"AverageValid6D", make(std::type_identity<ZXmlAverageValid6D>{}), "AverageValid6D", {"1.000000", "1.000000"}, true},
        {"AverageValidBase", base(std::type_identity<ZXmlAverageValid>{}, "Z"), "Z", {"1.000000", "1.000000"}, true},
        {"Convolve1D", make(std::type_identity<ZXmlConvolve1D>{}), "Convolve1D", {"1.000000"}, true},
        {"Convolve3D", make(std::type_identity<ZXmlConvolve3D>{}), "Convolve3D", {"1.000000"}, true},
        {"Convolve6D", make(std::type_identity<ZXmlConvolve6D>{}), "Convolve6D", {"1.000000"}, true},
        {"Copy1D", make(std::type_identity<ZXmlCopy1D>{}), "Copy1D", none, true},
        {"Copy3D", make(std::type_identity<ZXmlCopy3D>{}), "Copy3D", none, true},
        {"Copy6D", make(std::type_identity<ZXmlCopy6D>{}), "Copy6D", none, true},
        {"CopyTime", make(std::type_identity<ZXmlCopyTime>{}), "CopyTime", none, true},
        {"Distance3D", make(std::type_identity<ZXmlDistance3D>{}), "Distance3D", none, true},
        {"Distance6D", make(std::type_identity<ZXmlDistance6D>{}), "Distance6D", none, true},
        {"InverseTransform3D", make(std::type_identity<ZXmlInverseTransform3D>{}), "InverseTransform3D", none, true},
        {"InverseTransform6D", make(std::type_identity<ZXmlInverseTransform6D>{}), "InverseTransform6D", none, true},
        {"Scale3D", make(std::type_identity<ZXmlScale3D>{}), "Scale3D", none, true},
        {"Scale6D", make(std::type_identity<ZXmlScale6D>{}), "Scale6D", none, true},
        {"Subtract1D", make(std::type_identity<ZXmlSubtract1D>{}), "Subtract1D", none, true},
        {"Subtract3D", make(std::type_identity<ZXmlSubtract3D>{}), "Subtract3D", none, true},
        {"Switch1D", make(std::type_identity<ZXmlSwitch1D>{}), "Switch1D", {"1.000000", "-1.000000"}, true},
        {"Switch3D", make(std::type_identity<ZXmlSwitch3D>{}), "Switch3D", {"1.000000", "-1.000000"}, true},
        {"Switch6D", make(std::type_identity<ZXmlSwitch6D>{}), "Switch6D", {"1.000000", "-1.000000"}, true},
        {"Transform3D", make(std::type_identity<ZXmlTransform3D>{}), "Transform3D", none, true},
        {"Transform6D", make(std::type_identity<ZXmlTransform6D>{}), "Transform6D", none, true},
        {"CircularIncrement", make(std::type_identity<ZXmlCircularIncrement>{}), "CircularIncrement", {"1.000000"}, true},
        {"DotProduct", make(std::type_identity<ZXmlDotProduct>{}), "DotProduct", none, true},
        {"GetAxis", make(std::type_identity<ZXmlGetAxis>{}), "GetAxis", {"-1.000000"}, true},
        {"GetPosition", make(std::type_identity<ZXmlGetPosition>{}), "GetPosition", none, true},
        {"MakePose", make(std::type_identity<ZXmlMakePose>{}), "MakePose", {"0.000000", "10.000000", "10.000000"}, true},
        {"Multiply", make(std::type_identity<ZXmlMultiply>{}), "Multiply", none, true},
        {"RegisterTransform", make(std::type_identity<ZXmlRegisterTransform>{}), "RegisterTransformFiltered", reg, true},
        {"RegisterPose", make(std::type_identity<ZXmlRegisterPose>{}), "RegisterPoseFiltered", reg, true},
        {"RegisterBase", base(std::type_identity<ZXmlRegister>{}, "R"), "R", reg, true},
        {"RegistrationResidual", make(std::type_identity<ZXmlRegistrationResidual>{}), "RegistrationResidualFiltered", fit, true},
        {"FindProbePoseWeighted", make(std::type_identity<ZXmlFindProbePoseWeighted>{}), "FindProbePoseFiltered", fit, true},
        {"FindProbePoseReflectionFiltered", make(std::type_identity<ZXmlFindProbePoseReflectionFiltered>{}),
         "FindProbePoseReflectionFiltered", reflection, true},
    };
}

TEST(ZXmlFunctionCatalogue, EveryClassWritesItsNameAndDefaults)
{
    for (const CatalogueCase& c : Catalogue()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZXmlFunction> function = c.make();
        // No operands are set and the label is empty, so the function name and the parameters are
        // all that stands between the tags.
        std::string expected = "<Evaluation id=\"e\">\n<Function>" + std::string(c.functionName) + "</Function>\n";
        for (const char* value : c.defaults) expected += std::string("<Parameter>") + value + "</Parameter>\n";
        expected += "</Evaluation>\n";
        EXPECT_EQ(function->WriteXml(), expected);
        std::unique_ptr<ZXmlBuilderObject> copy = function->Clone();
        if (!c.clones) {
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        // typeid gives the dynamic type for a reference to a polymorphic object. Comparing the two
        // catches a class that inherits its parent's Clone and so yields an object of the parent's
        // type, which the XML alone would not reveal.
        const ZXmlBuilderObject& copied = *copy;
        const auto& source = *function;
        EXPECT_EQ(typeid(copied), typeid(source));
        // Destroying the source first shows that the copy holds its own name, id and parameters
        // and does not refer back to the original.
        function.reset();
        EXPECT_EQ(copy->WriteXml(), expected);
    }
}

// Each checked setter: the values it refuses with their code, one it
// accepts, and the parameter it writes.
struct SetterCase {
    const char* name;
    std::function<std::unique_ptr<ZXmlFunction>()> make;
    // Takes a double whatever the real setter takes, so that one loop can drive setters for
    // counts, enumerations and lengths; Setter below does the conversion.
    std::function<int(ZXmlFunction&, double)> set;
    // The values have to be valid for the setter's argument type. The cases for counts list 0 or 2
    // and leave out negative numbers, since converting those from double to unsigned is undefined.
    std::vector<double> refused;
    int code;
    double accepted;
    // The parameter index that the accepted value has to reach, which catches a setter that writes
    // to a neighbouring parameter.
    uint32_t index;
};

// The counterpart of the factory in Catalogue for classes whose constructor takes a kind and an
// id, here with the operation kind.
template <class T>
std::function<std::unique_ptr<ZXmlFunction>()> Make()
{
    return [] { return std::make_unique<T>(XFK_OPERATION, "f"); };
}

// Wraps a setter of type T in a call on the base class; both T and the argument type are deduced
// from the member pointer. The downcast is unchecked, so the factory of a case has to make a T or
// a class derived from it: ZXmlAdd1D works with a setter of ZXmlAdd.
template <class T, class Arg>
std::function<int(ZXmlFunction&, double)> Setter(int (T::*setter)(Arg))
{
    return [setter](ZXmlFunction& f, double v) { return (static_cast<T&>(f).*setter)(static_cast<Arg>(v)); };
}

TEST(ZXmlFunctionCatalogue, SettersRefuseTheirIllegalValues)
{
    // Listed for setters that take a double. They have to refuse it explicitly, as NaN fails every
    // ordered comparison.
    const double nan = std::nan("");
    const std::vector<SetterCase> cases = {
        {"AddOperands", Make<ZXmlAdd1D>(), Setter(&ZXmlAdd::SetNumberOfOperands), {0}, 1121300, 3, 0},
        {"AmplitudeInspection", Make<ZXmlAmplitudeValid3D>(), Setter(&ZXmlAmplitudeValid::SetInspectionLength), {0}, 1122600, 5, 0},
        {"AmplitudeMinimum", Make<ZXmlAmplitudeValid3D>(), Setter(&ZXmlAmplitudeValid::SetMinimumNumberOfValidElements), {0}, 1122700, 2, 1},
        {"AverageLength", Make<ZXmlAverageValid6D>(), Setter(&ZXmlAverageValid::SetAveragingLength), {0}, 1121400, 4, 0},
        {"AverageMinimum", Make<ZXmlAverageValid6D>(), Setter(&ZXmlAverageValid::SetMinimumNumberOfValidElements), {0}, 1121401, 2, 1},
        {"Modulus", Make<ZXmlCircularIncrement>(), Setter(&ZXmlCircularIncrement::SetModulus), {0}, 1122800, 8, 0},
        {"Convolution", Make<ZXmlConvolve1D>(), Setter(&ZXmlConvolve::SetConvolutionLength), {0}, 1120100, 9, 0},
        {"Axis", Make<ZXmlGetAxis>(), Setter(&ZXmlGetAxis::SetAxis), {-1}, 1121600, 2, 0},
        {"Orientation", Make<ZXmlMakePose>(), Setter(&ZXmlMakePose::SetOrientation), {0}, 1121800, 20, 0},
        {"LineLength", Make<ZXmlMakePose>(), Setter(&ZXmlMakePose::SetMinimumLineAndPlaneVectorLength), {0.0, -1.0, nan}, 1121801, 0.5, 1},
        {"CrossLength", Make<ZXmlMakePose>(), Setter(&ZXmlMakePose::SetMinimumCrossProductVectorLength), {0.0, -1.0, nan}, 1121802, 2.5, 2},
        {"Inputs", Make<ZXmlSwitch6D>(), Setter(&ZXmlSwitch::SetNumberOfInputs), {0}, 1122300, 2, 0},
        {"SwitchType", Make<ZXmlSwitch6D>(), Setter(&ZXmlSwitch::SetSwitchType), {-1}, 1122301, 4, 1},
        {"RegisterPoints", Make<ZXmlRegisterPose>(), Setter(&ZXmlRegister::SetNumberOfPoints), {0, 2}, 1120500, 3, 0},
        {"RegisterRank", Make<ZXmlRegisterPose>(), Setter(&ZXmlRegister::SetRankTolerance), {0, -1, nan}, 1120501, 0.000001, 1},
        {"RegisterCondition", Make<ZXmlRegisterPose>(), Setter(&ZXmlRegister::SetConditionTolerance), {1.0, 0.5, nan}, 1120502, 1.0001, 2},
        {"ResidualPoints", Make<ZXmlRegistrationResidual>(), Setter(&ZXmlRegistrationResidual::SetNumberOfPoints), {2}, 1122000, 4, 0},
        {"ResidualRank", Make<ZXmlRegistrationResidual>(), Setter(&ZXmlRegistrationResidual::SetRankTolerance), {0, nan}, 1122001, 1, 1},
        {"ResidualCondition", Make<ZXmlRegistrationResidual>(), Setter(&ZXmlRegistrationResidual::SetconditionTolerance), {1, nan}, 1122002, 2, 2},
        {"ResidualDiameter", Make<ZXmlRegistrationResidual>(), Setter(&ZXmlRegistrationResidual::SetdiameterTolerance), {0, 1, -0.5, 1.5, nan}, 1122003, 0.5, 3},
        {"ProbePoints", Make<ZXmlFindProbePoseWeighted>(), Setter(&ZXmlFindProbePoseBase::SetNumberOfPoints), {2}, 1223800, 5, 0},
        {"ProbeRank", Make<ZXmlFindProbePoseWeighted>(), Setter(&ZXmlFindProbePoseBase::SetRankTolerance), {0, nan}, 1223801, 0.5, 1},
        {"ProbeCondition", Make<ZXmlFindProbePoseWeighted>(), Setter(&ZXmlFindProbePoseBase::SetConditionTolerance), {1, nan}, 1223802, 3, 2},
        {"ProbeDiameter", Make<ZXmlFindProbePoseReflectionFiltered>(), Setter(&ZXmlFindProbePoseBase::SetDiameterTolerance), {0, 1, -0.5, 1.5}, 1223803, 0.5, 3},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZXmlFunction> function = c.make();
        // The whole XML serves as a snapshot, so a refusal that alters any written part is
        // noticed, not only a change to the parameter concerned.
        const std::string before = function->WriteXml();
        for (double value : c.refused) {
            SCOPED_TRACE(value);
            EXPECT_EQ(c.set(*function, value), c.code);
            // The setter's code has to arrive both as the return value and in the thread's error
            // handler.
            EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.code);
            EXPECT_EQ(function->WriteXml(), before);
        }
        // The same element is used after its refusals, which shows that they do not block a later
        // legal value.
        EXPECT_EQ(c.set(*function, c.accepted), 0);
        double stored = 0;
        ASSERT_TRUE(function->GetParameter(c.index, stored));
        // Exact equality is right here: the accepted values pass through their argument types
        // without loss, and the stored double is not rounded. Rounding to six decimals happens
        // only in the XML.
        EXPECT_EQ(stored, c.accepted);
    }
}

TEST(ZXmlFunctionCatalogue, RefusalsCarryTheirParameters)
{
    ZXmlRegisterPose pose(XFK_OPERATION, "r");
    EXPECT_EQ(pose.SetNumberOfPoints(2), 1120500);
    // The refused value travels with the error under the name of the setter's argument; a count
    // appears without decimals.
    EXPECT_NE(GetThreadErrorHandler()->EncodeToString().find("(&numberOfPoints=\"2\")"), std::string::npos);
    ZXmlFindProbePoseWeighted probe(XFK_OPERATION, "p");
    EXPECT_EQ(probe.SetDiameterTolerance(1.5), 1223803);
    // A refused double appears in short form, 1.5, and not with the six decimals of the XML.
    EXPECT_NE(GetThreadErrorHandler()->EncodeToString().find("(&value=\"1.5\")"), std::string::npos);
    // Unchecked setters of the registration accept anything.
    EXPECT_EQ(pose.SetDiameterTolerance(5), 0);
    EXPECT_EQ(pose.SetDiameterTolerance(-1), 0);
}

TEST(ZXmlFunctionCatalogue, EnumerationGettersKnowTheirValues)
{
    ZXmlGetAxis axis(XFK_OPERATION, "a");
    // 7 is not the undefined axis, so the setter takes it. The getter then reports -1 while the
    // XML keeps 7.000000, so the two views differ on purpose in this test.
    EXPECT_EQ(axis.SetAxis(7), 0);
    EXPECT_EQ(axis.GetAxis(), -1);
    EXPECT_NE(axis.WriteXml().find("<Parameter>7.000000</Parameter>"), std::string::npos);
    EXPECT_EQ(axis.SetAxis(2), 0);
    EXPECT_EQ(axis.GetAxis(), 2);

    ZXmlMakePose pose(XFK_OPERATION, "m");
    // 5 is stored but is not one of the listed orientations, so it reads as 0. 21 is the largest
    // listed one and comes back unchanged.
    EXPECT_EQ(pose.SetOrientation(5), 0);
    EXPECT_EQ(pose.GetOrientation(), 0);
    EXPECT_EQ(pose.SetOrientation(21), 0);
    EXPECT_EQ(pose.GetOrientation(), 21);
    // The length limit at index 1 still has its default, so setting the orientation at index 0 did
    // not touch it.
    EXPECT_EQ(pose.GetMinimumLineAndPlaneVectorLength(), 10);

    ZXmlSwitch1D select(XFK_OPERATION, "s");
    // 6 and 5 lie on either side of the upper bound: the first reads as undefined, the second as
    // itself.
    EXPECT_EQ(select.SetSwitchType(6), 0);
    EXPECT_EQ(select.GetSwitchType(), -1);
    EXPECT_EQ(select.SetSwitchType(5), 0);
    EXPECT_EQ(select.GetSwitchType(), 5);

    // A raw parameter far outside the integer range reads back clamped, never undefined.
    ZXmlFindProbePoseWeighted probe(XFK_OPERATION, "p");
    // SetParameter goes past the check in SetNumberOfPoints, which is how 1e300 gets in. Reading
    // it as a count gives the largest uint32_t, 4294967295.
    ASSERT_TRUE(probe.SetParameter(0, 1e300));
    EXPECT_EQ(probe.GetNumberOfPoints(), std::numeric_limits<uint32_t>::max());
    // NaN has no nearest integer, so the reading rule gives it a fixed result, 0.
    ASSERT_TRUE(probe.SetParameter(4, std::nan("")));
    EXPECT_EQ(probe.GetParameter4(), 0);
}

TEST(ZXmlFindProbePose, AppendsFiveValuesPerPoint)
{
    ZXmlFindProbePoseReflectionFiltered probe(XFK_OPERATION, "p");
    ASSERT_EQ(probe.SetNumberOfPoints(4), 0);
    // The tens digit names the array and the units digit the point, so a value read back shows
    // where it came from: 43 is the third point of d.
    const std::vector<double> a{11, 12, 13, 14}, b{21, 22, 23, 24}, c{31, 32, 33, 34}, d{41, 42, 43, 44},
        e{51, 52, 53, 54};
    ASSERT_EQ(probe.AddPointParameters(a, b, c, d, e), 0);
    // 22 defaults plus 4 points with 5 values each make 42.
    ASSERT_EQ(probe.GetNumberOfParameters(), 42u);
    double value = 0;
    // The values are stored point by point, one from each array, at index 22 + 5 * point + array.
    // Index 22 is a[0] = 11, index 27 is a[1] = 12, and the last one, 22 + 5 * 3 + 4 = 41, is e[3]
    // = 54.
    ASSERT_TRUE(probe.GetParameter(22, value));
    EXPECT_EQ(value, 11);
    ASSERT_TRUE(probe.GetParameter(27, value));
    EXPECT_EQ(value, 12);
    ASSERT_TRUE(probe.GetParameter(41, value));
    EXPECT_EQ(value, 54);

    // Left without values because the getter fills them; the ASSERT ends the test before they are
    // read if it fails.
    double pf, pd, sf, sd, c1, c2, c3;
    ZXmlFindProbePoseReflectionFiltered fresh(XFK_OPERATION, "q");
    ASSERT_TRUE(fresh.GetReflectionTolerances(pf, pd, sf, sd, c1, c2, c3));
    // These seven values match entries 7 to 13 of the reflection defaults in Catalogue.
    EXPECT_EQ(std::vector<double>({pf, pd, sf, sd, c1, c2, c3}), std::vector<double>({4, 0.2, 2, 0.2, 200, 5, 6}));

    ZXmlFindProbePoseWeighted weighted(XFK_OPERATION, "w");   // three points unless told
    // The arrays hold four entries but the element counts three points, so longer arrays are
    // accepted and the surplus is ignored: 6 defaults plus 3 * 5 values make 21.
    ASSERT_EQ(weighted.AddPointParameters(a, b, c, d, e), 0);
    EXPECT_EQ(weighted.GetNumberOfParameters(), 21u);
}

TEST(ZXmlFindProbePose, RefusesArraysShorterThanThePoints)
{
    // Before, the arrays were read past their end.
    ZXmlFindProbePoseWeighted probe(XFK_OPERATION, "p");
    ASSERT_EQ(probe.SetNumberOfPoints(4), 0);
    const std::vector<double> four{1, 2, 3, 4}, three{1, 2, 3};
    // Only the third array is too short for four points, so a single short one is enough for a
    // refusal.
    EXPECT_EQ(probe.AddPointParameters(four, four, three, four, four), 1223807);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1223807);
    // The count is still the six defaults: the values of the first three points were not appended
    // before the refusal.
    EXPECT_EQ(probe.GetNumberOfParameters(), 6u);
}

TEST(SetupModelErrorTexts, InspectionLengthCarriesItsOwnText)
{
    // Looks the text up by number without raising an error, so this checks the map's entry alone.
    const std::string text = ZErrorMap::GetInstance().GetErrorText(1122600);
    EXPECT_EQ(text, "ZXmlAmplitudeValid::SetInspectionLength() Error \n\t The inspection length cannot be 0. \n\t "
                    "(ZXMLAMPLITUDEVALID_SETINSPECTIONLENGTH_ILLEGALVALUE)");
    // Without an actual error the placeholders stay in the text. Their names match the $index and
    // $maxIndex parameters that index errors pass along.
    EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(1122505),
              "ZXmlEngine::GetVaribale() Error \n\t The index is out of range. \n\t Index: ${index}, max index: "
              "${maxIndex}. \n\t (ZXMLENGINE_GETVARIABLE_INDEXOUTOFRANGE)");
}

}  // namespace
