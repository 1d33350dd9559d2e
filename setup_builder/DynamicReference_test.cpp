#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "settings/ZDynRefSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/References.h"

namespace {

// Two cameras of 8 LEDs each.
class DynamicReferenceTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cameras.Define(builder), 0); }

    std::string Document() { return access.Document(); }

    ZVornXmlBuilder builder{0};
    TestCameraSystem cameras{{"C1", "C2"}};
    ZVornXmlBuilderTestAccess access{builder};
    ZDynRefSettings settings;
};

std::string FrameConstant(const std::string& id, const std::string& numbers, int status)
{
    return "<Constant id=\"" + id + "\">\n<Source ref=\"time-in\"/>\n<DataType>6D</DataType>\n" +
           ValueText(numbers, "0.000000000", status) + "</Constant>\n";
}

TEST_F(DynamicReferenceTest, JumpTransformationIsAConstantOfTheFrame)
{
    Frame jump;
    jump(0, 3) = 1.5;
    jump(1, 3) = -2.0;
    jump(2, 3) = 3.25;
    ASSERT_EQ(builder.DefineJumpTransformation("C1", jump), 0);

    EXPECT_EQ(ElementWithId(Document(), "Constant", "Camera C1 Jump Transformation"),
              FrameConstant("Camera C1 Jump Transformation",
                            "[1.000000000,0.000000000,0.000000000,1.500000000;"
                            "0.000000000,1.000000000,0.000000000,-2.000000000;"
                            "0.000000000,0.000000000,1.000000000,3.250000000;"
                            "0.000000000,0.000000000,0.000000000,1.000000000]",
                            0));
    EXPECT_EQ(access.JumpTransformationCameras(), (std::set<std::string>{"C1"}));
    EXPECT_EQ(builder.DefineJumpTransformation("C2", Frame()), 0);
    EXPECT_EQ(access.JumpTransformationCameras(), (std::set<std::string>{"C1", "C2"}));
}

TEST_F(DynamicReferenceTest, SecondJumpTransformationOfACameraIsRefused)
{
    ASSERT_EQ(builder.DefineJumpTransformation("C1", Frame()), 0);
    const ReferenceSnapshot before(builder);
    EXPECT_EQ(builder.DefineJumpTransformation("C1", Frame()), 1230017);
    before.ExpectUnchanged(builder);
    EXPECT_EQ(CountOf(Document(), "<Constant id=\"Camera C1 Jump Transformation\">"), 1u);
}

TEST_F(DynamicReferenceTest, DefaultIsThePlainIdentityAndRecordsNothing)
{
    MarkErrorTree();
    ASSERT_EQ(builder.DefineDefaultDynamicReference("C1"), 0);
    EXPECT_TRUE(ErrorTreeUntouched());
    const std::string document = Document();
    EXPECT_EQ(ElementWithId(document, "Constant", "Dynamic Reference Camera C1 Transformation"),
              FrameConstant("Dynamic Reference Camera C1 Transformation", IdentityNumbers(), 0));
    EXPECT_EQ(CountOf(document, "Dynamic Reference Camera C1 Transformation"), 1u);   // no event
    EXPECT_TRUE(access.DynamicReferenceCameras().empty());
    EXPECT_TRUE(access.PerivoReferenceCameras().empty());
}

TEST_F(DynamicReferenceTest, IdentityStandsInWithItsStatusAndMessage)
{
    ASSERT_EQ(builder.DefineIdentityDynamicReference("C1"), 0);
    const std::string document = Document();
    EXPECT_EQ(ElementWithId(document, "Constant", "Dynamic Reference Camera C1 Transformation"),
              FrameConstant("Dynamic Reference Camera C1 Transformation", IdentityNumbers(), 22222));
    EXPECT_NE(document.find("<UpdateEvent>\n<Source ref=\"Dynamic Reference Camera C1 Transformation\"/>\n"
                            "<FeedbackAction>\n<Message>27</Message>\n<Channel ref=\"Vorn Message Feedback\"/>"
                            "</FeedbackAction>\n</UpdateEvent>\n"),
              std::string::npos);
    EXPECT_EQ(access.DynamicReferenceCameras(), (std::set<std::string>{"C1"}));
    EXPECT_TRUE(access.PerivoReferenceCameras().empty());

    // No check of its own: a second call adds a second constant.
    ASSERT_EQ(builder.DefineIdentityDynamicReference("C1"), 0);
    EXPECT_EQ(CountOf(Document(), "<Constant id=\"Dynamic Reference Camera C1 Transformation\">"), 2u);
}

TEST_F(DynamicReferenceTest, EmptySerialLeavesTwoBlanks)
{
    ASSERT_EQ(builder.DefineJumpTransformation("", Frame()), 0);
    ASSERT_EQ(builder.DefineIdentityDynamicReference(""), 0);
    const std::string document = Document();
    EXPECT_NE(document.find("<Constant id=\"Camera  Jump Transformation\">"), std::string::npos);
    EXPECT_NE(document.find("<Constant id=\"Dynamic Reference Camera  Transformation\">"), std::string::npos);
}

}  // namespace
