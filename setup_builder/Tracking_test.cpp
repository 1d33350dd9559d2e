/*
 * Builds a set-up of two cameras and a probe, calls TrackAerotip and compares the XML the builder
 * writes with exact text. The first test follows the tip through the chain of operations: the jump
 * of the probe's camera, the temperature compensation about the workpiece centre, and the copy to
 * the tracking output channel. The others vary the state found before the call: channels already
 * taken on the output device, a probe already triggered, and a document reset after the probe was
 * registered. Each test makes its own TrackingSetUp, so no builder state passes from one to the
 * next.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include <gtest/gtest.h>

#include "math/Vector.h"
#include "setup_builder/testsupport/AerotipDocument.h"
#include "setup_builder/testsupport/AerotipProbe.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_model/ZXmlDeviceGroup.h"
#include "setup_model/ZXmlPyloDevices.h"

namespace {

using aerotip_test::Constant;
using aerotip_test::Elements;
using aerotip_test::Operation;
using aerotip_test::Variable;

// Two cameras, the probe P1 defined on the second.
struct TrackingSetUp {
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a constructor.
    // A failing definition is therefore reported, but the test body still runs.
    TrackingSetUp() : builder(0), access(builder), cameras({"C1", "C2"}, kAerotipPulses), probe("P1", "C2")
    {
        EXPECT_EQ(cameras.Define(builder), 0);
        EXPECT_EQ(probe.Define(builder), 0);
    }
    // Members are constructed in the order of declaration, and access takes a reference to or a
    // view of this builder in its constructor call, so builder has to stay declared first.
    ZVornXmlBuilder builder;
    ZVornXmlBuilderTestAccess access;
    TestCameraSystem cameras;
    TestAerotip probe;
};

TEST(TrackAerotip, CorrectsTheTipAndStreamsIt)
{
    TrackingSetUp setUp;
    // The centre uses three different coordinates, so that a swapped axis would show in the
    // constant checked below.
    ASSERT_EQ(setUp.builder.TrackAerotip("P1", Vector(10, 20, 30, 1)), 0);
    EXPECT_EQ(setUp.access.TrackedAerotipSerial(), "P1");
    const std::string document = setUp.access.Document();

    // Tip position, jump of the probe's camera, temperature compensation
    // about the workpiece centre, copy, output channel.
    EXPECT_EQ(Operation(document, "Jump Aerotip P1 Tip Position"),
              "<Operation id=\"Jump Aerotip P1 Tip Position\">\n<Function>Transform6D</Function>\n"
              "<Operand ref=\"Aerotip P1 Tip Position\"/>\n<Operand ref=\"Camera C2 Jump Transformation\"/>\n"
              "</Operation>");
    EXPECT_EQ(Variable(document, "Post Jump Aerotip P1 Tip Position"),
              "<Variable id=\"Post Jump Aerotip P1 Tip Position\">\n"
              "<Source ref=\"Jump Aerotip P1 Tip Position\"/>\n</Variable>");
    // The centre point arrives as a 4x4 matrix written row by row: an identity rotation with 10,
    // 20 and 30 in the last column.
    EXPECT_EQ(Constant(document, "Post Jump Aerotip P1 Tip Position Workpiece Center Point"),
              "<Constant id=\"Post Jump Aerotip P1 Tip Position Workpiece Center Point\">\n"
              "<Source ref=\"time-in\"/>\n<DataType>6D</DataType>\n"
              "<Value>\nvalue = [1.000000000,0.000000000,0.000000000,10.000000000;"
              "0.000000000,1.000000000,0.000000000,20.000000000;"
              "0.000000000,0.000000000,1.000000000,30.000000000;"
              "0.000000000,0.000000000,0.000000000,1.000000000];\n"
              "quality = 0.000000000;\nstatus = 0;\n</Value>\n</Constant>");
    EXPECT_EQ(Operation(document, "Perform Temperature Compensation on Post Jump Aerotip P1 Tip Position At "
                                  "Workpiece Center Point"),
              "<Operation id=\"Perform Temperature Compensation on Post Jump Aerotip P1 Tip Position At Workpiece "
              "Center Point\">\n<Function>Scale6D</Function>\n"
              "<Operand ref=\"Post Jump Aerotip P1 Tip Position At Workpiece Center Point\"/>\n"
              "<Operand ref=\"Camera C2 Workpiece Scale Factor\"/>\n</Operation>");
    // The tracked tip takes its value from the step that moves back from the centre point, not
    // from the scaled pose, which is still relative to that centre.
    EXPECT_EQ(Variable(document, "Tracked Aerotip P1 Tip"),
              "<Variable id=\"Tracked Aerotip P1 Tip\">\n"
              "<Source ref=\"Transfrom Post Jump Aerotip P1 Tip Position Back From Workpiece Center Point\"/>\n"
              "</Variable>");
    EXPECT_EQ(Operation(document, "Output Tracked Aerotip P1 Tip"),
              "<Operation id=\"Output Tracked Aerotip P1 Tip\">\n<Function>Copy6D</Function>\n"
              "<Operand ref=\"Tracked Aerotip P1 Tip\"/>\n</Operation>");
    // The label stands directly before the channel and the closing tag directly after it, so this
    // one match also proves that the group holds no other channel.
    EXPECT_NE(document.find("<Label>\nVorn Tracking Out\n</Label>\n"
                            "<OutputChannel device=\"Pylo output driver\" nr=\"0\" id=\"Aerotip Tracking Output\">\n"
                            "<Source ref=\"Output Tracked Aerotip P1 Tip\"/>\n</OutputChannel>\n"
                            "</OutputChannelGroup>"),
              std::string::npos);
    EXPECT_NE(document.find("<ChannelGroup>\n</ChannelGroup><ChannelGroup>\n<Channel>\n<Number>0</Number>\n"
                            "<DataType>6D</DataType>\n</Channel>\n</ChannelGroup>"),
              std::string::npos);
    // Tracking's alarm is expected as the last condition event. The emptiness check must come
    // first, since back() on an empty vector is undefined.
    const std::vector<std::string> events = Elements(document, "ConditionEvent");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(),
              "<ConditionEvent>\n<Source ref=\"Tracked Aerotip P1 Tip\"/>\n<Condition>\n<Equal>\n"
              "<Status index=\"0\"/>\n<Const value=\"90\"/>\n</Equal>\n</Condition>\n"
              "<FeedbackAction>\n<Message>RED</Message>\n<Channel ref=\"P1 TriColor Led Feedback\"/></FeedbackAction>\n"
              "<FeedbackAction>\n<Message>10</Message>\n<Channel ref=\"Vorn Message Feedback\"/></FeedbackAction>\n"
              "</ConditionEvent>");
}

TEST(TrackAerotip, OutputChannelTakesTheDevicesNextNumber)
{
    TrackingSetUp setUp;
    // Two channels made before on the device, in other groups.
    ZXmlOutputDevice* device = nullptr;
    setUp.access.Root().GetOutputDeviceGroup()->GetDevice("Pylo output driver", device);
    // The cast gives null both for a device that was not found and for one of another type, so the
    // next line covers both cases.
    auto* pylo = dynamic_cast<ZXmlPyloOutputDevice*>(device);
    ASSERT_NE(pylo, nullptr);
    uint32_t number = 0;
    ASSERT_TRUE(pylo->CreateOutputChannel(3, number, 0));
    ASSERT_TRUE(pylo->CreateOutputChannel(2, number, 2));

    ASSERT_EQ(setUp.builder.TrackAerotip("P1", Vector(0, 0, 0, 1)), 0);
    const std::string document = setUp.access.Document();
    // The two channels made above hold numbers 0 and 1, so tracking gets 2. The same number has to
    // appear in the channel's nr attribute and in the device's channel list, which the next check
    // looks at.
    EXPECT_NE(document.find("<OutputChannel device=\"Pylo output driver\" nr=\"2\" id=\"Aerotip Tracking Output\">"),
              std::string::npos);
    EXPECT_NE(document.find("<ChannelGroup>\n<Channel>\n<Number>2</Number>\n<DataType>6D</DataType>"),
              std::string::npos);
}

TEST(TrackAerotip, TracksTheTriggeredProbe)
{
    TrackingSetUp setUp;
    // Sets the triggered serial directly, without running a trigger operation, so the test depends
    // on the recorded serial alone.
    setUp.access.SetTriggeredAerotipSerial("P1");
    EXPECT_EQ(setUp.builder.TrackAerotip("P1", Vector(0, 0, 0, 1)), 0);
    EXPECT_EQ(setUp.access.TrackedAerotipSerial(), "P1");
}

}  // namespace

namespace {

// A probe the registry knows but whose tip this document does not define
// (as after a new document): tracking still refers to the tip by name.
TEST(TrackAerotip, RefersToTheTipByNameOnly)
{
    TrackingSetUp setUp;
    // The reset drops the tip's variable from the document but leaves P1 in the registry, which
    // the next line confirms before tracking relies on it.
    setUp.builder.Reset(0);
    ASSERT_EQ(setUp.access.AerotipProbes().count("P1"), 1u);
    ASSERT_EQ(setUp.builder.TrackAerotip("P1", Vector(0, 0, 0, 1)), 0);
    const std::string document = setUp.access.Document();
    // An empty result shows that the variable is absent, while the jump operation below still
    // names it as an operand.
    EXPECT_EQ(Variable(document, "Aerotip P1 Tip Position"), "");
    EXPECT_NE(Operation(document, "Jump Aerotip P1 Tip Position").find("<Operand ref=\"Aerotip P1 Tip Position\"/>"),
              std::string::npos);
    EXPECT_NE(document.find("id=\"Aerotip Tracking Output\""), std::string::npos);
}

}  // namespace
