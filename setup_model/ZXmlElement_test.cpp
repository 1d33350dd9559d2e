/*
 * Checks the texts and error codes of values, variables, constants, operands and paths. Where a
 * variable or constant holds a value, the expected text reuses that value's own WriteXml, so the
 * number format is pinned once, in the first test, and the later ones look only at what surrounds
 * it.
 */
#include "setup_model/ZXmlElement.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "setup_model/ZXmlOperand.h"
#include "setup_model/ZXmlPath.h"

namespace {

TEST(ZXmlValue, WritesEachKindWithNineDecimals)
{
    EXPECT_EQ(ZXmlValue1D(2.5, 0, 0).WriteXml(),
              "<Value>\nvalue = 2.500000000;\nquality = 0.000000000;\nstatus = 0;\n</Value>\n");
    EXPECT_EQ(ZXmlValue3D(Vector(1, -2, 0.5, 1), 0.25, 7).WriteXml(),
              "<Value>\nvalue = [1.000000000;-2.000000000;0.500000000;1.000000000];\nquality = 0.250000000;\n"
              "status = 7;\n</Value>\n");
    Frame pose;   // identity
    // Row 0, column 3: the 10 must appear as the fourth number, which shows that the matrix is
    // written row by row, with commas within a row and semicolons between rows.
    pose(0, 3) = 10;
    EXPECT_EQ(ZXmlValue6D(pose, 1, -1).WriteXml(),
              "<Value>\nvalue = [1.000000000,0.000000000,0.000000000,10.000000000;"
              "0.000000000,1.000000000,0.000000000,0.000000000;0.000000000,0.000000000,1.000000000,0.000000000;"
              "0.000000000,0.000000000,0.000000000,1.000000000];\nquality = 1.000000000;\nstatus = -1;\n</Value>\n");
}

TEST(ZXmlVariable, WritesLengthOnlyAboveOne)
{
    ZXmlVariable variable("Counter", "", 1, XVT_STANDARD);
    // The starting length is 1, so no Length element appears until SetLength raises it.
    EXPECT_EQ(variable.WriteXml(), "<Variable id=\"Counter\">\n<Source ref=\"\"/>\n</Variable>\n");
    EXPECT_EQ(variable.SetLength(5), 0);
    variable.SetLabel("cycles");
    EXPECT_EQ(variable.WriteXml(),
              "<Variable id=\"Counter\">\n<Label>\ncycles\n</Label>\n<Source ref=\"\"/>\n<Length>5</Length>\n"
              "</Variable>\n");
    EXPECT_EQ(variable.SetLength(0), 1120700);
    const ZXmlValue1D value(1, 0, 0);
    // The value has the variable's own type 1, so the refusal comes from the standard kind alone.
    EXPECT_EQ(variable.AddValue(&value), 1120702);
}

TEST(ZXmlVariable, InitialisedVariableTakesValuesOfOneType)
{
    // Type 0 leaves the type open: null does not fix it, the 1D value sets it to 1, and the 3D
    // value is then refused and missing from the text.
    ZXmlVariable variable("Start", "Src", 0, 1);
    EXPECT_EQ(variable.SetLength(0), 1120701);   // the kind is checked first
    const ZXmlValue1D one(1, 0, 0);
    const ZXmlValue3D point(Vector(0, 0, 0, 1), 0, 0);
    EXPECT_EQ(variable.AddValue(nullptr), 0);
    EXPECT_EQ(variable.AddValue(&one), 0);
    EXPECT_EQ(variable.GetValueType(), 1u);
    EXPECT_EQ(variable.AddValue(&point), 1120703);
    // The code is left in the thread's error handler as well as returned.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1120703);
    EXPECT_EQ(variable.WriteXml(), "<Variable id=\"Start\">\n<Source ref=\"Src\"/>\n" + one.WriteXml() + "</Variable>\n");
}

TEST(ZXmlConstant, RefusesAValueOfAnotherType)
{
    const ZXmlValue1D one(90, 0, 0);
    // The constructor fixes the type here, so even the first AddValue can be refused.
    ZXmlConstant constant("Ninety", "", &one);
    const ZXmlValue3D point(Vector(0, 0, 0, 1), 0, 0);
    EXPECT_EQ(constant.AddValue(&point), 1120800);
    EXPECT_EQ(constant.GetNumberOfValues(), 1u);
    EXPECT_EQ(constant.WriteXml(), "<Constant id=\"Ninety\">\n<Source ref=\"\"/>\n<DataType>1D</DataType>\n" +
                                       one.WriteXml() + "</Constant>\n");
    std::unique_ptr<ZXmlConstant> copy = CloneAs(constant);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->WriteXml(), constant.WriteXml());
}

TEST(ZXmlOperand, ListsNestAndBaseWritesNothing)
{
    ZXmlOperandList inner;
    const ZXmlOperand b("B");
    inner.AddOperand(&b);
    ZXmlOperandList outer;
    const ZXmlOperand a("A");
    outer.AddOperand(&a);
    outer.AddOperand(&inner);
    outer.AddOperand(nullptr);
    EXPECT_EQ(outer.WriteXml(),
              "<OperandList>\n<Operand ref=\"A\"/>\n<OperandList>\n<Operand ref=\"B\"/>\n</OperandList>\n"
              "</OperandList>\n");
    // Two operands are stored, at 0 and 1; an index past the end gives null.
    EXPECT_EQ(outer.GetOperand(2), nullptr);
    EXPECT_EQ(ZXmlAbstractOperand().WriteXml(), "");
    EXPECT_EQ(ZXmlElement("i", "s", "l").WriteXml(), "");
}

TEST(ZXmlPath, EngineZeroRunsUnbuffered)
{
    EXPECT_EQ(ZXmlPath(0).WriteXml(), "<Path>unbuffered</Path>\n");
    EXPECT_EQ(ZXmlPath(1).WriteXml(), "<Path>buffered</Path>\n");
    // Engine 2 is tried as well, to show that buffered is not special to engine 1.
    EXPECT_EQ(ZXmlPath(2).WriteXml(), "<Path>buffered</Path>\n");
}

}  // namespace
