/*
 * Defines image modes on builders that already have their cameras, then reads the resulting
 * document and its event list back. The checks follow a position from the LED's input channel
 * through its chain of variables into a buffer, from there into an average, and out on a channel
 * of its own. The averaging timer decides when that average is taken, and the trigger type decides
 * what starts the timer. Cameras must be defined first, because they supply the channel numbers
 * and the cycle period. Tests that compare events count those already present beforehand and look
 * only at the ones added after them.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "setup_builder/testsupport/AerotipProbe.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/ImageModeEvents.h"

namespace {

// Builds settings in which only the given values differ from the defaults. The type is 0 for a
// command, 1 for the distance and 2 for the time; 3 stands for a type that the builder does not
// know. The time matters to type 2, the delay and the distance to type 1.
ZImageModeSettings Trigger(int32_t type, int32_t time_ms = 1000, int32_t delay_ms = 1000, double distance_mm = 1.0)
{
    ZImageModeSettings settings;
    settings.SetTriggerType(type);
    settings.SetTriggerTime_ms(time_ms);
    settings.SetDistanceTriggerDelay_ms(delay_ms);
    settings.SetTriggerDistance_mm(distance_mm);
    return settings;
}

const Vector kOrigin(0.0, 0.0, 0.0, 1.0);

// Gives each test a builder with two cameras. Tests that need another camera layout, or a new
// document for each case, make their own builder and leave this one unused.
class ImageModeTest : public testing::Test {
protected:
    // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so no test works on a
    // builder without cameras.
    void SetUp() override { ASSERT_EQ(cameras.Define(builder), 0); }

    // Declared before `access`, which is bound to it: members are built in the order of
    // declaration.
    ZVornXmlBuilder builder{0};
    ZVornXmlBuilderTestAccess access{builder};
    TestCameraSystem cameras{{"C1", "C2"}};   // 8 LEDs per camera, cycle period 10000 us
};

// The window M holds half as many positions again as must be valid (A),
// rounded: the buffers, the averaging, the timer's modulus and the value at
// which the timer fires all follow it.
TEST_F(ImageModeTest, SizesTheWindowFromTheAveragingCount)
{
    // 1.5 x 3 = 4.5 becomes 5 and 1.5 x 5 = 7.5 becomes 8, so halves round up. The counts 0 and 1
    // both mean a single position: window 1 with one valid position.
    const struct {
        int averaging;
        uint32_t window;
        uint32_t minimumValid;
    } cases[] = {{0, 1, 1}, {1, 1, 1}, {2, 3, 2}, {3, 5, 3}, {4, 6, 4}, {5, 8, 5}, {6, 9, 6}, {10, 15, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.averaging);
        // A new builder for each case: in a shared document the search could find the text of an
        // earlier case and pass.
        ZVornXmlBuilder fresh(0);
        ASSERT_EQ(cameras.Define(fresh), 0);
        ZVornXmlBuilderTestAccess freshAccess(fresh);
        // Type 3 adds no trigger, so the timer found below can only be the averaging timer.
        ASSERT_EQ(fresh.DefineImageMode("C1", Trigger(3), {4}, kOrigin, c.averaging), 0);
        const std::string document = freshAccess.Document();
        const std::string m = std::to_string(c.window);
        // A window of one position is written without a Length element, so the two counts that
        // give it expect the buffer to close right after its source.
        const std::string length = c.window > 1 ? "<Length>" + m + "</Length>\n" : "";
        EXPECT_NE(document.find("<Variable id=\"Image Mode Led 1 Buffer\">\n<Source ref=\"Copy Compensated Image Mode "
                                "Led 1 To Buffer\"/>\n" +
                                length + "</Variable>\n"),
                  std::string::npos);
        // The first parameter is the window, the second the positions that must be valid. For a
        // count of 6 they are 9 and 6, so up to three of the nine positions may be missing.
        EXPECT_NE(document.find("<Evaluation id=\"Copy Final Image Mode Led 1\">\n<Function>AverageValid3D</Function>\n"
                                "<Parameter>" +
                                m + ".000000</Parameter>\n<Parameter>" + std::to_string(c.minimumValid) +
                                ".000000</Parameter>\n"),
                  std::string::npos);
        EXPECT_NE(document.find("<Evaluation id=\"Image Mode Averaging Timer\">\n"
                                "<Function>CircularIncrement</Function>\n<Parameter>" +
                                m + ".000000</Parameter>\n"),
                  std::string::npos);
        // The timer counts from 0 and wraps at the window, so its last value is one less: a window
        // of 9 fires at 8, after nine samples. A window of 1 fires at 0, on the first one.
        EXPECT_NE(document.find("<Source ref=\"Image Mode Averaging Timer Value\"/>\n<Condition>\n<Equal>\n"
                                "<Const value=\"" +
                                std::to_string(c.window - 1) + "\"/>\n<Value index=\"0\"/>\n</Equal>\n"),
                  std::string::npos);
    }
}

// The chain is numbered by the LED's place in the list; only its input
// names the LED's channel among all cameras'.
TEST_F(ImageModeTest, NamesTheChainByPlaceAndReadsTheCamerasChannel)
{
    // Twelve LEDs a camera put LED 3 of C2 on channel 12 + 3 = 15, a number that cannot be
    // mistaken for the LED number or for its place.
    TestCameraSystem twelve({"C1", "C2"}, {12, 0, 0, 0, 0});
    ZVornXmlBuilder fresh(0);
    ASSERT_EQ(twelve.Define(fresh), 0);
    ASSERT_EQ(fresh.DefineImageMode("C2", Trigger(0), {3}, kOrigin, 6), 0);
    const std::string document = ZVornXmlBuilderTestAccess(fresh).Document();
    EXPECT_NE(document.find("<Variable id=\"Image Mode Led 1\">\n<Source ref=\"Led 15 in\"/>\n"), std::string::npos);
    EXPECT_NE(document.find("<Operand ref=\"Dynamic Reference Camera C2 Transformation\"/>"), std::string::npos);
    EXPECT_NE(document.find("<Operand ref=\"Camera C2 Workpiece Scale Factor\"/>"), std::string::npos);
    // LED 3 is the only one listed, so its place is 1 and no name in the document may carry the 3.
    EXPECT_EQ(document.find("Image Mode Led 3"), std::string::npos);
}

TEST_F(ImageModeTest, CommandTriggerStartsTheTimerAndAcknowledges)
{
    // The cameras have already added events of their own. Their number is also the index of the
    // first event that the image mode adds.
    const uint32_t before = EventCount(access.Root());
    ASSERT_EQ(builder.DefineImageMode("C1", Trigger(0), {2, 5}, kOrigin, 6), 0);
    // The order of the events is part of the expectation. LEDs 2 and 5 appear by their places 1
    // and 2, each with a condition that sends 17. The message starts the averaging timer and sends
    // 18; from then on each update of the first LED advances the timer, until its last value stops
    // it and samples the final averages.
    const std::vector<std::string> expected = {
        "Condition Image Mode Led 1 | 17>Vorn Message Feedback",
        "Condition Image Mode Led 2 | 17>Vorn Message Feedback",
        "Condition Image Mode Averaging Timer Value | Stop>Image Mode Averaging Timer Group; "
        "Sample>Copy Final Image Mode Led Group",
        "Message Vorn Control TAKEIMAGETRIGGER | Start>Image Mode Averaging Timer Group; 18>Vorn Message Feedback",
        "Update Image Mode Led 1 | Sample>Image Mode Averaging Timer Group",
        "Transition Initialised>Ready | Start>Copy Final Image Mode Led Group",
    };
    EXPECT_EQ(EventLines(access.Root(), before), expected);
    // Looks at the first added event, the condition of LED 1, which tests a status and not a
    // position.
    EXPECT_EQ(ConditionXml(access.Root(), before), "<Equal>\n<Status index=\"0\"/>\n<Const value=\"90\"/>\n</Equal>\n");
}

// Without a trigger nothing starts the averaging timer.
TEST_F(ImageModeTest, UnknownTriggerTypeBuildsNoTrigger)
{
    const uint32_t before = EventCount(access.Root());
    ASSERT_EQ(builder.DefineImageMode("C1", Trigger(3), {2}, kOrigin, 6), 0);
    // The same events as for the command trigger except the message line. The timer can still be
    // sampled and stopped, but no Start for its group is left.
    const std::vector<std::string> expected = {
        "Condition Image Mode Led 1 | 17>Vorn Message Feedback",
        "Condition Image Mode Averaging Timer Value | Stop>Image Mode Averaging Timer Group; "
        "Sample>Copy Final Image Mode Led Group",
        "Update Image Mode Led 1 | Sample>Image Mode Averaging Timer Group",
        "Transition Initialised>Ready | Start>Copy Final Image Mode Led Group",
    };
    EXPECT_EQ(EventLines(access.Root(), before), expected);
}

// The time trigger counts cycles of the last listed LED: 1000 ms at
// 66666 us are 15 cycles (15.0002 truncated); shorter than a cycle is 1.
TEST_F(ImageModeTest, TimeTriggerCountsWholeCycles)
{
    // 4295000 ms are 4295000000 us, which is more than the 4294967295 that 32 bits hold, so the
    // conversion needs a wider type. At a cycle of 1000 us the result is 4295000 cycles again.
    const struct {
        int32_t time_ms;
        uint32_t cyclePeriod;
        int cycles;
    } cases[] = {{1000, 66666, 15}, {50, 66666, 1}, {0, 66666, 1}, {1000, 10000, 100}, {4295000, 1000, 4295000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time_ms);
        TestCameraSystem system({"C1"}, {8, 0, 0, 0, 0}, c.cyclePeriod);
        ZVornXmlBuilder fresh(0);
        ASSERT_EQ(system.Define(fresh), 0);
        ZVornXmlBuilderTestAccess freshAccess(fresh);
        const uint32_t before = EventCount(freshAccess.Root());
        // Three LEDs that are not in sequence show which one drives what: the trigger's counter is
        // sampled with the last, place 3, and the averaging timer with the first, place 1.
        ASSERT_EQ(fresh.DefineImageMode("C1", Trigger(2, c.time_ms), {1, 4, 6}, kOrigin, 1), 0);
        const std::string group = "Image Mode Averaging Timer Group";
        // Here the counter starts by itself on the change to Ready, and its condition starts the
        // averaging timer. The 18 goes out with the update of the timer's value, not with a
        // message as for the command trigger.
        const std::vector<std::string> expected = {
            "Condition Image Mode Led 1 | 17>Vorn Message Feedback",
            "Condition Image Mode Led 2 | 17>Vorn Message Feedback",
            "Condition Image Mode Led 3 | 17>Vorn Message Feedback",
            "Condition Image Mode Averaging Timer Value | Stop>" + group + "; Sample>Copy Final Image Mode Led Group",
            "Transition Initialised>Ready | Start>" + group + " Timer Counter Group",
            "Update Post Dynamic Reference Image Mode Led 3 | Sample>" + group + " Timer Counter Group",
            "Condition " + group + " Timer | Start>" + group,
            "Update Image Mode Averaging Timer Value | 18>Vorn Message Feedback",
            "Update Image Mode Led 1 | Sample>" + group,
            "Transition Initialised>Ready | Start>Copy Final Image Mode Led Group",
        };
        EXPECT_EQ(EventLines(freshAccess.Root(), before), expected);
        // The seventh added event, hence the offset of 6, is the condition that fires the trigger.
        // The counter starts at 0, so 15 cycles are complete at the value 14, and a single cycle
        // at 0.
        EXPECT_EQ(ConditionXml(freshAccess.Root(), before + 6),
                  "<Equal>\n<Value index=\"0\"/>\n<Const value=\"" + std::to_string(c.cycles - 1) + "\"/>\n</Equal>\n");
        EXPECT_NE(freshAccess.Document().find("<Evaluation id=\"" + group +
                                              " Timer Counter\">\n<Function>CircularIncrement</Function>\n"
                                              "<Parameter>" +
                                              std::to_string(c.cycles) + ".000000</Parameter>\n"),
                  std::string::npos);
    }
}

// A command trigger divides by nothing, so a document whose cycle period was
// cleared by a new start still takes it.
TEST_F(ImageModeTest, CommandTriggerNeedsNoCyclePeriod)
{
    builder.Reset(0);
    // Makes sure that Reset has really cleared the period; otherwise the next line would pass
    // without showing anything.
    ASSERT_EQ(access.CyclePeriod(), 0u);
    EXPECT_EQ(builder.DefineImageMode("C1", Trigger(0), {1}, kOrigin, 6), 0);
}

// Each listed LED adds a channel to the image group; those of the Aerotip
// image mode, made earlier, keep the first numbers.
TEST(ImageModeAfterAerotipImageMode, ChannelsFollowThoseOfTheAerotipImageMode)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    TestCameraSystem cameras({"C1", "C2"}, kAerotipPulses);
    ASSERT_EQ(cameras.Define(builder), 0);
    ASSERT_EQ(builder.AerotipImageMode("C1", "A1", 1, ZProbeSettings(), ZTemperatureSettings(), 10, true), 0);
    ASSERT_EQ(builder.DefineImageMode("C2", Trigger(0), {1, 7}, kOrigin, 6), 0);
    const std::vector<std::string> channels = OutputChannelLines(access.Root(), 2);
    // Nine channels of the Aerotip image mode, 0 to 8, and two for the listed LEDs. The ASSERT
    // also keeps the indexes below inside the list.
    ASSERT_EQ(channels.size(), 11u);
    EXPECT_EQ(channels[8], "8 Aerotip A1 Image Mode Probe 3 Led 3 Output Channel <- Aerotip A1 Image Mode Output "
                           "Probe 3 Led 3");
    // The names follow the place in the list and the numbers follow the group: LED 1 of C2 is
    // place 1 on channel 9, and LED 7 is place 2 on channel 10.
    EXPECT_EQ(channels[9], "9 Image Mode Led 1 Output <- Send Image Mode Led 1 Out");
    EXPECT_EQ(channels[10], "10 Image Mode Led 2 Output <- Send Image Mode Led 2 Out");
}

// Each variable carries the debug categories of its stage; a document made
// with one category switched on copies exactly those variables to the debug
// file.
TEST(ImageModeDebug, CopiesTheVariablesOfEachCategory)
{
    // Each flag is a single bit. A variable may belong to more than one category: "Image Mode Led
    // %d" is copied for 0x02 and again for 0x10. The categories 0x08 and 0x80 take nothing from
    // the image mode, so for them the list must be empty.
    const struct {
        uint8_t flag;
        std::vector<const char*> perLed;   // %d is the LED's place
        std::vector<std::string> others;
    } cases[] = {
        {0x01, {"Final Image Mode Led %d"}, {}},
        {0x02, {"Image Mode Led %d"}, {}},
        {0x04, {"Temperature Compensated Image Mode Led %d"}, {}},
        {0x08, {}, {}},
        {0x10,
         {"Image Mode Led %d", "Post Dynamic Reference Image Mode Led %d", "Final Image Mode Led %d",
          "Temperature Compensated Image Mode Led %d"},
         {}},
        {0x20, {"Triggered Image Mode Led %d", "Image Mode Led %d Buffer"}, {}},
        {0x40,
         {"Triggered Image Mode Led %d At Workpiece Center Point",
          "Temperature Compensated Triggered Image Mode Led %d At Workpiece Center Point"},
         {"Image Mode Averaging Timer Value"}},
        {0x80, {}, {}},
    };
    for (const auto& c : cases) {
        // The cast makes the trace show a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.flag));
        ZVornXmlBuilder builder(c.flag);
        TestCameraSystem cameras({"C1"});
        ASSERT_EQ(cameras.Define(builder), 0);
        ASSERT_EQ(builder.DefineImageMode("C1", Trigger(0), {1, 3}, kOrigin, 6), 0);
        const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
        std::vector<std::string> expected = c.others;
        for (const char* format : c.perLed) {
            // The LEDs 1 and 3 are listed, so the names carry the places 1 and 2.
            for (const char* place : {"1", "2"}) {
                std::string id = format;
                id.replace(id.find("%d"), 2, place);
                expected.push_back(id);
            }
        }
        std::vector<std::string> copied = DebugOutputIds(document);
        // Sorting both lists leaves the order in the document open. They stay lists and do not
        // become sets, so a variable copied twice still fails.
        std::sort(expected.begin(), expected.end());
        std::sort(copied.begin(), copied.end());
        EXPECT_EQ(copied, expected);
    }
}

// One LED, distance trigger 2.5 mm with 50 ms delay (5 cycles of 10 ms),
// averaging 2 (window 3), workpiece centre (10, 20, 30): everything the
// operation writes into the engine and the event mapping.
TEST(ImageModeGolden, DistanceTriggerDocument)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1"}, {3, 0, 0, 0, 0});
    ASSERT_EQ(cameras.Define(builder), 0);
    ASSERT_EQ(builder.DefineImageMode("C1", Trigger(1, 1000, 50, 2.5), {2}, Vector(10.0, 20.0, 30.0, 1.0), 2), 0);
    const std::string document = ZVornXmlBuilderTestAccess(builder).Document();

    const std::string inputsEnd = "</InputChannelGroup>\n";
    // The comparison starts behind the input channels, which come from the cameras, and runs to
    // the end of the document. A change to anything written after that point needs the reference
    // file renewed.
    const size_t from = document.find(inputsEnd);
    // With npos the start computed below would wrap round to a small offset and compare the wrong
    // part, so the test has to end here.
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(document.substr(from + inputsEnd.size()), ReadTestData("imagemode-distance-trigger.xml"));
    // The output channel stands in the settings, ahead of the part compared above, and is checked
    // on its own: of the five groups only the third has a channel, number 0 with 3D data for the
    // one LED.
    EXPECT_NE(document.find("<BufferSize>1000</BufferSize>\n<ChannelGroup>\n</ChannelGroup><ChannelGroup>\n"
                            "</ChannelGroup><ChannelGroup>\n<Channel>\n<Number>0</Number>\n<DataType>3D</DataType>\n"
                            "</Channel>\n</ChannelGroup><ChannelGroup>\n</ChannelGroup><ChannelGroup>\n"
                            "</ChannelGroup>\n</Settings>\n"),
              std::string::npos);
}

}  // namespace
