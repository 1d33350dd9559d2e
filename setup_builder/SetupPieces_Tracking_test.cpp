/*
 * Checks the jump transform and the workpiece temperature compensation that tracking chains
 * together. The first two tests build one piece in an otherwise bare root and compare the complete
 * engine block, which fixes ids, operand order and node order. The last test feeds the result of
 * the jump into the compensation, in an engine other than 0, and repeats this under different
 * debug flags to see which variables are copied to the debug output.
 */
#include "setup_builder/SetupPieces.h"

#include <gtest/gtest.h>

#include "math/Vector.h"
#include "setup_builder/testsupport/AerotipDocument.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_model/ZXmlInitialisation.h"

namespace {

// The engine block of a root that holds nothing but the piece.
std::string EngineOf(const ZXmlInitialisation& root)
{
    const std::string document = root.WriteXml();
    return aerotip_test::Element(document, "<Engine>", "Engine");
}

TEST(AddJumpTransform, TransformsThePositionIntoTheResult)
{
    ZXmlInitialisation root("", 2600, "", "", 0, "ns");
    // The %s is kept in the ids as plain text, so the expected block shows that names are joined
    // as strings and not used as a format.
    AddJumpTransform(&root, "Tip %s", "Camera C1 Jump Transformation", "Post Jump Tip", 0);
    // Operand order matters: the position comes first and the transformation second. The variable
    // then takes the operation's id as its source, which is how the result is filled.
    EXPECT_EQ(EngineOf(root),
              "<Engine>\n<Path>unbuffered</Path>\n"
              "<Operation id=\"Jump Tip %s\">\n<Function>Transform6D</Function>\n"
              "<Operand ref=\"Tip %s\"/>\n<Operand ref=\"Camera C1 Jump Transformation\"/>\n</Operation>\n"
              "<Variable id=\"Post Jump Tip\">\n<Source ref=\"Jump Tip %s\"/>\n</Variable>\n"
              "</Engine>");
}

TEST(AddWorkpieceTemperatureCompensation, ScalesAboutTheWorkpieceCentre)
{
    ZXmlInitialisation root("", 2600, "", "", 0, "ns");
    // The centre becomes the last column of a matrix with identity rotation, so 10, -20 and 30.5
    // appear at the ends of the first three rows. The pose is taken into that frame by the inverse
    // transform, scaled there, and brought back with the same constant.
    AddWorkpieceTemperatureCompensation(&root, "Tip %s", "time-in", "Camera C1 Workpiece Scale Factor", "Tracked Tip",
                                        Vector(10, -20, 30.5, 1), 0);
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

TEST(TrackingPieces, GoToTheEngineGivenAndCopyTheirDebugCategories)
{
    struct Case {
        uint8_t debugFlags;
        std::vector<std::string> copied;   // in the order the variables are added
    };
    // The two result variables answer to 0x04 and 0x10, the two intermediate ones at the centre
    // point to 0x40. The flag 0x02 belongs to neither group and copies nothing.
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
        // "Post Jump" is the output of the first piece and the input here; this shared name is the
        // whole connection between the two.
        AddWorkpieceTemperatureCompensation(&root, "Post Jump", "time-in", "Scale", "Result", Vector(0, 0, 0, 1), 1);
        // One engine, the one numbered 1, holds everything.
        ASSERT_EQ(root.GetNumberOfEngines(), 1u);
        // One variable comes from the jump and three from the compensation: the pose at the
        // centre, the scaled pose and the result.
        EXPECT_EQ(root.GetEngine(1)->GetNumberOfVariables(), 4u);
        ASSERT_EQ(root.GetNumberOfEngines(), 1u);
        EXPECT_EQ(root.GetEngine(1)->GetNumberOfConstants(), 1u);
        EXPECT_EQ(DebugOutputIds(root.WriteXml()), c.copied);
    }
}

}  // namespace
