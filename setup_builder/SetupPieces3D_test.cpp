/*
 * Checks the 3D graph pieces through the XML they produce, without running the graphs. Two tests
 * compare whole documents with stored golden files, so they also fix the order of the nodes. The
 * others look for short fragments that show a single rule, such as the last count of the delay
 * timer or the separate centre constants. Every test starts from a fresh root made by BareRoot, so
 * what it finds comes from the piece it added.
 */
#include "setup_builder/SetupPieces3D.h"

#include <gtest/gtest.h>

#include "math/Vector.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_model/ZXmlInitialisation.h"

namespace {

ZXmlInitialisation BareRoot()
{
    return ZXmlInitialisation("Vorn", 2600, "1.0.0.0", "", 0, kSetupNamespaceUri);
}

TEST(SetupPieces3D, DistanceTriggerMatchesGoldenDocumentInItsEngine)
{
    ZXmlInitialisation root = BareRoot();
    DefineDistanceTrigger3D(&root, "Led 3", "Image Mode Capture Group", 2.5, Vector(10, -20.5, -4000, 1), 2,
                            "Capture");
    const std::string golden = ReadTestData("userprobe-distance-trigger-3d.xml");
    // An empty golden text means the file was not read; stopping here keeps that apart from a real
    // difference in the document.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(root.WriteXml(), golden);
    // The trigger went to engine number 2, yet the count is 1: lower-numbered engines are not
    // created to fill the gap.
    EXPECT_EQ(root.GetNumberOfEngines(), 1u);
}

TEST(SetupPieces3D, DelayTimerAndCentreCompensationMatchGoldenDocument)
{
    ZXmlInitialisation root = BareRoot();
    DefineDelayTimer(&root, "Trigger Image Mode Led 1", "time-in", "Image Mode Averaging Timer Group", 15, 0,
                     "Sample");
    // Both pieces go into one root, so the golden file also shows how their nodes are ordered
    // within the shared engine 0.
    DefineWorkpieceCenterCompensation3D(&root, "Triggered Image Mode Led 4", "Trigger Image Mode Led 4",
                                        "Camera C1 Workpiece Scale Factor", "Temperature Compensated Image Mode Led 4",
                                        Vector(100, -50.25, -4000, 1), 0);
    const std::string golden = ReadTestData("userprobe-delay-timer-and-compensation-3d.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(root.WriteXml(), golden);
}

TEST(SetupPieces3D, DelayTimerCountsToItsCountAndFiresOnce)
{
    struct Case {
        uint32_t count;
        const char* modulus;
        const char* last;
    };
    for (const Case& c : {Case{1, "<Parameter>1.000000</Parameter>", "<Const value=\"0\"/>\n"},
                          Case{15, "<Parameter>15.000000</Parameter>", "<Const value=\"14\"/>\n"},
                          Case{200, "<Parameter>200.000000</Parameter>", "<Const value=\"199\"/>\n"}}) {
        SCOPED_TRACE(c.count);
        ZXmlInitialisation root = BareRoot();
        DefineDelayTimer(&root, "Start Source", "Clock", "Target", c.count, 0, "Go");
        const std::string document = root.WriteXml();
        EXPECT_NE(document.find(c.modulus), std::string::npos);
        // The constant must be one below the modulus, for example 14 for 15. The case of 1 covers
        // the lower limit, where the comparison is with 0.
        EXPECT_NE(document.find("<Equal>\n<Value index=\"0\"/>\n" + std::string(c.last) + "</Equal>\n"),
                  std::string::npos);
        // One-shot: no Ready transition restarts it; only the trigger source does.
        EXPECT_EQ(document.find("<TransitionEvent>"), std::string::npos);
        // The message and its target group are matched together, so a message sent to another
        // group would not count.
        EXPECT_EQ(CountOf(document, "<Message>Go</Message>\n<Group ref=\"Target\"/>"), 1u);
    }
}

TEST(SetupPieces3D, DistanceTriggerFiresAtTheStepItself)
{
    ZXmlInitialisation root = BareRoot();
    DefineDistanceTrigger3D(&root, "P", "T", 0.5, Vector(0, 0, 0, 1), 0, "Sample");
    const std::string document = root.WriteXml();
    // At or above the step is expressed as an Or of Greater and Equal on the same value. With
    // Greater alone, a movement of exactly 0.5 would not fire.
    EXPECT_NE(document.find("<Or>\n<Greater>\n<Value index=\"0\"/>\n<Const value=\"0.500000\"/>\n</Greater>\n"
                            "<Equal>\n<Value index=\"0\"/>\n<Const value=\"0.500000\"/>\n</Equal>\n</Or>\n"),
              std::string::npos);
}

TEST(SetupPieces3D, EachCompensatedInputHasItsOwnCentreConstant)
{
    ZXmlInitialisation root = BareRoot();
    for (const char* input : {"A", "B"}) {
        DefineWorkpieceCenterCompensation3D(&root, input, "S", "F", std::string("Out ") + input, Vector(0, 0, 0, 1), 0);
    }
    const std::string document = root.WriteXml();
    const std::string identity =
        "value = [1.000000000,0.000000000,0.000000000,0.000000000;0.000000000,1.000000000,0.000000000,0.000000000;"
        "0.000000000,0.000000000,1.000000000,0.000000000;0.000000000,0.000000000,0.000000000,1.000000000];";
    // Both calls use the centre (0, 0, 0), which gives the identity matrix. Finding it twice shows
    // that equal centres are still written as separate constants, one for each input.
    EXPECT_EQ(CountOf(document, identity), 2u);
    EXPECT_NE(document.find("<Constant id=\"A Workpiece Center Point\">"), std::string::npos);
    EXPECT_NE(document.find("<Constant id=\"B Workpiece Center Point\">"), std::string::npos);
}

}  // namespace
