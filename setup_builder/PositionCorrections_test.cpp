/*
 * Checks the correction chains by writing a small root to XML and comparing the text. Two tests
 * compare the complete engine block, so an extra, missing or reordered element fails them. Others
 * cover the engine number and debug categories, a golden document shared with a delay timer, and
 * the separate centre constants of two inputs.
 */
#include "setup_builder/PositionCorrections.h"

#include <gtest/gtest.h>

#include "math/Vector.h"
#include "setup_builder/Triggers.h"
#include "setup_builder/testsupport/AerotipDocument.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_model/ZXmlInitialisation.h"

namespace {

// A root with nothing in it but what the test adds.
ZXmlInitialisation BareRoot()
{
    return ZXmlInitialisation("Vorn", 2600, "1.0.0.0", "", 0, kSetupNamespaceUri);
}

// The engine block of a root that holds nothing but what the call added.
std::string EngineOf(const ZXmlInitialisation& root)
{
    // Serialises the whole root and cuts out the engine element, so the header attributes don't
    // matter to the comparison.
    const std::string document = root.WriteXml();
    return aerotip_test::Element(document, "<Engine>", "Engine");
}

TEST(AddJumpTransform, TransformsThePositionIntoTheResult)
{
    // The literal "%s" in the position name shows that names are not used as format strings: it
    // must come out untouched in every id and reference.
    ZXmlInitialisation root("", 2600, "", "", 0, "ns");
    AddJumpTransform(&root, "Tip %s", "Camera C1 Jump Transformation", "Post Jump Tip", 0);
    EXPECT_EQ(EngineOf(root),
              "<Engine>\n<Path>unbuffered</Path>\n"
              "<Operation id=\"Jump Tip %s\">\n<Function>Transform6D</Function>\n"
              "<Operand ref=\"Tip %s\"/>\n<Operand ref=\"Camera C1 Jump Transformation\"/>\n</Operation>\n"
              "<Variable id=\"Post Jump Tip\">\n<Source ref=\"Jump Tip %s\"/>\n</Variable>\n"
              "</Engine>");
}

TEST(AddWorkpieceTemperatureCompensation, ScalesAboutTheWorkpieceCentre)
{
    // The centre has three different coordinates, one of them negative and one fractional, so a
    // swapped axis or a lost sign would show in the expected matrix.
    ZXmlInitialisation root("", 2600, "", "", 0, "ns");
    AddWorkpieceTemperatureCompensation(&root, "Tip %s", "time-in", "Camera C1 Workpiece Scale Factor", "Tracked Tip",
                                        Vector(10, -20, 30.5, 1), 0);
    // The block lists operations, then constants, then variables, although the code adds the
    // constant first and alternates operations with variables. In the constant, the centre (10,
    // -20, 30.5) fills the last column beside an identity rotation.
    EXPECT_EQ(EngineOf(root),
              "<Engine>\n<Path>unbuffered</Path>\n"
              "<Operation id=\"Transform Tip %s To Workpiece Center Point\">\n"
              "<Function>InverseTransform6D</Function>\n"
              "<Operand ref=\"Tip %s\"/>\n<Operand ref=\"Tip %s Workpiece Center Point\"/>\n</Operation>\n"
              "<Operation id=\"Perform Temperature Compensation on Tip %s At Workpiece Center Point\">\n"
              "<Function>Scale6D</Function>\n"
              "<Operand ref=\"Tip %s At Workpiece Center Point\"/>\n"
              "<Operand ref=\"Camera C1 Workpiece Scale Factor\"/>\n</Operation>\n"
              "<Operation id=\"Transfrom Tip %s Back From Workpiece Center Point\">\n"
              "<Function>Transform6D</Function>\n"
              "<Operand ref=\"Temperature Compensated Tip %s At Workpiece Center Point\"/>\n"
              "<Operand ref=\"Tip %s Workpiece Center Point\"/>\n</Operation>\n"
              "<Constant id=\"Tip %s Workpiece Center Point\">\n<Source ref=\"time-in\"/>\n<DataType>6D</DataType>\n"
              "<Value>\nvalue = [1.000000000,0.000000000,0.000000000,10.000000000;"
              "0.000000000,1.000000000,0.000000000,-20.000000000;"
              "0.000000000,0.000000000,1.000000000,30.500000000;"
              "0.000000000,0.000000000,0.000000000,1.000000000];\n"
              "quality = 0.000000000;\nstatus = 0;\n</Value>\n</Constant>\n"
              "<Variable id=\"Tip %s At Workpiece Center Point\">\n"
              "<Source ref=\"Transform Tip %s To Workpiece Center Point\"/>\n</Variable>\n"
              "<Variable id=\"Temperature Compensated Tip %s At Workpiece Center Point\">\n"
              "<Source ref=\"Perform Temperature Compensation on Tip %s At Workpiece Center Point\"/>\n</Variable>\n"
              "<Variable id=\"Tracked Tip\">\n"
              "<Source ref=\"Transfrom Tip %s Back From Workpiece Center Point\"/>\n</Variable>\n"
              "</Engine>");
}

// Both corrections are run in sequence, the jump result "Post Jump" being the input of the
// compensation, and the root's debug flags decide which variables are copied to the debug output.
TEST(PositionCorrections, GoToTheEngineGivenAndCopyTheirDebugCategories)
{
    struct Case {
        uint8_t debugFlags;
        std::vector<std::string> copied;   // in the order the variables are added
    };
    // Final results are marked 0x14, so either bit, 0x04 or 0x10, is enough to copy them. 0x40
    // selects the two intermediate values, and 0x02 matches neither mark, so nothing is copied.
    const Case cases[] = {
        {0x04, {"Post Jump", "Result"}},
        {0x10, {"Post Jump", "Result"}},
        {0x40, {"Post Jump At Workpiece Center Point", "Temperature Compensated Post Jump At Workpiece Center Point"}},
        {0x02, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.debugFlags));
        ZXmlInitialisation root("", 2600, "", "", c.debugFlags, "ns");
        AddJumpTransform(&root, "Tip", "Jump", "Post Jump", 1);
        AddWorkpieceTemperatureCompensation(&root, "Post Jump", "time-in", "Scale", "Result", Vector(0, 0, 0, 1), 1);
        // One engine, the one numbered 1, holds everything.
        ASSERT_EQ(root.GetNumberOfEngines(), 1u);
        // One variable from the jump and three from the compensation: at the centre, scaled, and
        // the result.
        EXPECT_EQ(root.GetEngine(1)->GetNumberOfVariables(), 4u);
        ASSERT_EQ(root.GetNumberOfEngines(), 1u);
        // The centre pose is the only constant; the jump transform adds none.
        EXPECT_EQ(root.GetEngine(1)->GetNumberOfConstants(), 1u);
        EXPECT_EQ(DebugOutputIds(root.WriteXml()), c.copied);
    }
}

TEST(DefineWorkpieceCenterCompensation3D, MatchesGoldenDocumentBesideADelayTimer)
{
    ZXmlInitialisation root = BareRoot();
    // The timer shares the root and engine with the compensation, so the golden text also fixes
    // how the elements of both are arranged together.
    DefineDelayTimer(&root, "Trigger Image Mode Led 1", "time-in", "Image Mode Averaging Timer Group", 15, 0,
                     "Sample");
    DefineWorkpieceCenterCompensation3D(&root, "Triggered Image Mode Led 4", "Trigger Image Mode Led 4",
                                        "Camera C1 Workpiece Scale Factor", "Temperature Compensated Image Mode Led 4",
                                        Vector(100, -50.25, -4000, 1), 0);
    const std::string golden = ReadTestData("userprobe-delay-timer-and-compensation-3d.xml");
    // Stops here if the golden text is empty, before the full comparison.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(root.WriteXml(), golden);
}

TEST(DefineWorkpieceCenterCompensation3D, EachInputHasItsOwnCentreConstant)
{
    ZXmlInitialisation root = BareRoot();
    for (const char* input : {"A", "B"}) {
        // Source, factor and centre are equal in both calls, so only the input and output names
        // can tell the two chains apart.
        DefineWorkpieceCenterCompensation3D(&root, input, "S", "F", std::string("Out ") + input, Vector(0, 0, 0, 1), 0);
    }
    const std::string document = root.WriteXml();
    // A centre at the origin gives a plain identity matrix.
    const std::string identity =
        "value = [1.000000000,0.000000000,0.000000000,0.000000000;0.000000000,1.000000000,0.000000000,0.000000000;"
        "0.000000000,0.000000000,1.000000000,0.000000000;0.000000000,0.000000000,0.000000000,1.000000000];";
    // Two equal matrices prove that the constant is not shared between inputs, even when the
    // centres are the same.
    EXPECT_EQ(CountOf(document, identity), 2u);
    EXPECT_NE(document.find("<Constant id=\"A Workpiece Center Point\">"), std::string::npos);
    EXPECT_NE(document.find("<Constant id=\"B Workpiece Center Point\">"), std::string::npos);
}

}  // namespace
