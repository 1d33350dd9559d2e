/*
 * Streams VeliqProbes through ZVornXmlBuilder and looks for the expected pieces of the scanner
 * link in the document the builder writes. A probe has to be known to the builder before
 * StreamVeliqProbe accepts it: some tests put it straight into the builder's records through the
 * test access, others define the cameras first and then the probe on one of them. The document is
 * then searched, counted or compared whole with a stored file.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/VeliqProbeArguments.h"

namespace {

// The scanner's line formats carry the escapes \r\n as four characters; the
// service formats with them.
TEST(VeliqStreaming, FormatsLinesForTheTriggerSource)
{
    struct Case {
        const char* name;
        bool internalTriggers;
        int32_t threshold;
        const char* valid;
        const char* invalid;
    };
    const Case cases[] = {
        {"Internal", true, 40, R"(T%+012.4f, %+012.4f, %+012.4f, %+.10f, %+.10f, %+.10f;\r\n)", R"(I\r\n)"},
        {"External", false, 0, R"(M%+012.4f, %+012.4f, %+012.4f, %+.10f, %+.10f, %+.10f;\r\n)", R"(V\r\n)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh builder for each case, since a second stream of V1 on the same builder is
        // refused as already streamed.
        ZVornXmlBuilder builder(0);
        ZVornXmlBuilderTestAccess access(builder);
        access.RecordVeliqProbe("V1", "C1");
        ASSERT_EQ(builder.StreamVeliqProbe("V1", c.internalTriggers, c.threshold), 0);
        const std::string device =
            "<OutputDevice id=\"VeliqProbe V1 Output Device\">\n"
            "<Identity>Static TCP interface output driver</Identity>\n<Settings>\n<BufferSize>10</BufferSize>\n"
            "<InvalidThreshold>" + std::to_string(c.threshold) + "</InvalidThreshold>\n<ChannelGroup>\n<Channel>\n"
            "<Number>0</Number>\n<DataType>6D</DataType>\n<RotationConvention>zyz-euler</RotationConvention>\n"
            "<ValidFormatString>" + c.valid + "</ValidFormatString>\n"
            "<InvalidFormatString>" + c.invalid + "</InvalidFormatString></Channel>\n</ChannelGroup>\n\n"
            "</Settings>\n</OutputDevice>\n";
        const std::string document = access.Document();
        EXPECT_NE(document.find(device), std::string::npos);
        // Each of the two format elements holds this text in its opening and its closing tag, 2 x
        // 2 = 4. A second channel would raise the count to 8.
        EXPECT_EQ(CountOf(document, "FormatString>"), 4u);
    }
}

// Button 0 is "A" to the scanner, every other button "B"; the commands end
// with CR LF, kept in the document as character references.
TEST(VeliqStreaming, PassesButtonsOnToTheScanner)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    access.RecordVeliqProbe("V1", "C1");
    ASSERT_EQ(builder.StreamVeliqProbe("V1", false, 0), 0);
    auto action = [](const std::string& message, const std::string& channel) {
        return "<FeedbackAction>\n<Message>" + message + "</Message>\n<Channel ref=\"" + channel +
               "\"/></FeedbackAction>\n";
    };
    auto event = [](const std::string& message, const std::string& actions) {
        return "<MessageEvent>\n<Source ref=\"Probe Control\"/>\n<Message>" + message + "</Message>\n" + actions +
               "</MessageEvent>\n";
    };
    // Button 0 lights no LED, so its events have one action. A short and a long release both send
    // A0.
    std::string expected = event("V1,0,SHORTPRESSED", action("A1&#13;&#10;", "VeliqFeedback")) +
                           event("V1,0,SHORTRELEASED", action("A0&#13;&#10;", "VeliqFeedback")) +
                           event("V1,0,LONGRELEASED", action("A0&#13;&#10;", "VeliqFeedback"));
    for (const char* button : {"1", "2", "3", "4"}) {
        const std::string serial = std::string("V1,") + button + ",";
        // The search is for one unbroken text, so the order counts: the LED action first, the
        // scanner's message second.
        expected += event(serial + "SHORTPRESSED", action("LED,ACQUISITION,-1,-1,-1", "V1 Led Feedback") +
                                                       action("B1&#13;&#10;", "VeliqFeedback"));
        expected += event(serial + "SHORTRELEASED", action("LED,ACQUISITION,0,0,0", "V1 Led Feedback") +
                                                        action("B0&#13;&#10;", "VeliqFeedback"));
        expected += event(serial + "LONGRELEASED", action("LED,ACQUISITION,0,0,0", "V1 Led Feedback") +
                                                       action("B0&#13;&#10;", "VeliqFeedback"));
    }
    const std::string document = access.Document();
    // The closing tag pins these events as the last ones of the mapping.
    EXPECT_NE(document.find(expected + "</EventMapping>\n"), std::string::npos);
    // Five buttons with three words each; LONGPRESSED gets no event.
    EXPECT_EQ(CountOf(document, "<MessageEvent>"), 15u);
    EXPECT_EQ(document.find("LONGPRESSED"), std::string::npos);
    // An XML parser turns a raw CR LF into a single LF, so the carriage return survives reading
    // only as a character reference.
    EXPECT_EQ(document.find('\r'), std::string::npos);
}

// The position it sends is the one the probe's definition ends with.
TEST(VeliqStreaming, SendsThePositionOfTheDefinedProbe)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    // Both cameras are needed: the default VeliqProbeArguments put the probe on C2.
    TestCameraSystem cameras({"C1", "C2"}, {8, 8, 0, 0, 0});
    ASSERT_EQ(cameras.Define(builder), 0);
    ASSERT_EQ(VeliqProbeArguments().Define(builder), 0);
    ASSERT_EQ(builder.StreamVeliqProbe("V1", true, 40), 0);
    const std::string document = access.Document();
    EXPECT_NE(document.find("<Variable id=\"Post Temperature Compensation VeliqProbe V1 Position\">"),
              std::string::npos);
    // The operand is the id of the variable checked above, and the output channel below reads this
    // copy, which completes the path to the device.
    EXPECT_NE(document.find("<Operation id=\"Send VeliqProbe V1 Out\">\n<Function>Copy6D</Function>\n"
                            "<Operand ref=\"Post Temperature Compensation VeliqProbe V1 Position\"/>\n</Operation>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<OutputChannel device=\"VeliqProbe V1 Output Device\" nr=\"0\" "
                            "id=\"VeliqProbe V1 Output Channel\">\n<Source ref=\"Send VeliqProbe V1 Out\"/>\n"),
              std::string::npos);
    EXPECT_TRUE(access.VeliqProbes().count("V1") == 1);
}

// The inactive definition records the probe as well; the stream only asks
// whether it is recorded.
TEST(VeliqStreaming, AcceptsAProbeOfEitherDefinition)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1", "C2"}, {8, 8, 0, 0, 0});
    ASSERT_EQ(cameras.Define(builder), 0);
    ASSERT_EQ(builder.DefineInactiveVeliqProbe("C1", "V5", VeliqProbeSettings(), ZTemperatureSettings()), 0);
    ASSERT_EQ(VeliqProbeArguments().Define(builder), 0);
    EXPECT_EQ(builder.StreamVeliqProbe("V5", true, 40), 0);
    // Accepted after V5 was streamed: the check for a repeated stream goes by serial, not by
    // builder.
    EXPECT_EQ(builder.StreamVeliqProbe("V1", true, 40), 0);
}

// The whole document of a streamed probe, by hand from the description of
// the scanner link.
TEST(VeliqStreaming, WritesTheGoldenDocument)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    access.RecordVeliqProbe("V7", "C1");
    ASSERT_EQ(builder.StreamVeliqProbe("V7", true, 40), 0);
    const std::string expected = ReadTestData("veliq-streaming.xml");
    // Stops when no stored text was read, instead of reporting the whole document as a difference.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(access.Document(), expected);
}

}  // namespace
