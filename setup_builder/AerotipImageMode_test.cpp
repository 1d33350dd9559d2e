/*
 * Checks what ZVornXmlBuilder::AerotipImageMode adds to a setup document for one probe with nine
 * LEDs. A test first defines a camera system in the builder, then makes the call, and then
 * compares document fragments, event lines or channel lines with text written out here. The
 * fixture supplies builder, cameras and settings; tests that need another camera layout, a debug
 * flag or a repeated run make their own builder. Expected texts are literal, so a renamed id or a
 * reordered event in the builder shows up as a failure here.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "setup_builder/testsupport/AerotipProbe.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/ImageModeEvents.h"

namespace {

// The pass order of the nine LEDs: triplet p, LED l.
constexpr int kPassP[9] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
// Read together with kPassP at the same index: the triplet runs fastest, so index 4 is triplet 2,
// LED 2 and index 5 is triplet 3, LED 2. Sums and events are expected in this order, while the
// output channels follow LED order instead.
constexpr int kPassL[9] = {1, 1, 1, 2, 2, 2, 3, 3, 3};

// Builds the id of a variable or operation of one LED of probe A1. The suffix brings its own
// leading blank: " Trigger Buffer" with 2 and 1 gives "Aerotip A1 Image Mode Probe 2 Led 1 Trigger
// Buffer", and an empty suffix names the LED variable itself.
std::string Led(const char* suffix, int p, int l)
{
    return "Aerotip A1 Image Mode Probe " + std::to_string(p) + " Led " + std::to_string(l) + suffix;
}

class AerotipImageModeTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a builder
    // without its cameras.
    void SetUp() override { ASSERT_EQ(cameras.Define(builder), 0); }

    // Probe name and third argument are fixed at A1 and 2; the Led ids and the channel test rely
    // on these values.
    int Run(uint32_t averaging, bool leaveOutStatus40, const std::string& camera = "C1")
    {
        return builder.AerotipImageMode(camera, "A1", 2, probe, temperature, averaging, leaveOutStatus40);
    }

    ZVornXmlBuilder builder{0};
    // Members are initialised in declaration order, so access has to follow the builder it refers
    // to.
    ZVornXmlBuilderTestAccess access{builder};
    TestCameraSystem cameras{{"C1", "C2"}, kAerotipPulses};   // 9 LEDs per camera, cycle period 10000 us
    ZProbeSettings probe;
    ZTemperatureSettings temperature;
};

// N, the buffer length k = 1.5 N (fraction dropped), at least N valid, and
// the buffer-full check on element k - 1 plus k - 1.
struct BufferCase {
    const char* name;
    uint32_t averaging;
    const char* length;         // the Length line of a buffer, "" for 1
    const char* averageParams;  // averaging length, minimum valid
    // For a length of 15 this asks that the timestamp at index 0 be the one at index 14 plus 14,
    // which a gap in the samples would break.
    const char* fullCondition;
};

class AerotipImageModeBufferTest : public AerotipImageModeTest, public testing::WithParamInterface<BufferCase> {};

TEST_P(AerotipImageModeBufferTest, SizesBuffersAndAveragesFromTheCount)
{
    const BufferCase& c = GetParam();
    ASSERT_EQ(Run(c.averaging, true), 0);
    const std::string document = access.Document();
    for (int i = 0; i < 9; ++i) {
        const int p = kPassP[i], l = kPassL[i];
        SCOPED_TRACE(i);
        // The closing tag is part of the searched text, so an empty length also proves that no
        // Length line was written for a buffer of one.
        EXPECT_NE(document.find("<Variable id=\"" + Led(" Trigger Buffer", p, l) + "\">\n<Source ref=\"" +
                                Led(" Copy To Trigger Buffer", p, l) + "\"/>\n" + c.length +
                                "</Variable>\n"),
                  std::string::npos);
        EXPECT_NE(document.find("<Evaluation id=\"" + Led(" Average Trigger Buffer", p, l) +
                                "\">\n<Function>AverageValid3D</Function>\n" + c.averageParams),
                  std::string::npos);
    }
    // The first buffer-full condition is the event after the first update.
    const std::vector<std::string> lines = EventLines(access.Root());
    // The line's position in the full event list serves below as the index for ConditionXml, so
    // the list must be taken from the start of the document and not from a later offset.
    const auto at = std::find(lines.begin(), lines.end(),
                              "Condition " + Led(" Trigger Buffer", 1, 1) + " | Stop>" +
                                  Led(" Copy To Trigger Buffer Group", 1, 1) + "; Sample>" +
                                  Led(" Average Trigger Buffer Group", 1, 1));
    // Has to be fatal: with at equal to end, the index computed next would lie one past the last
    // event.
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(ConditionXml(access.Root(), static_cast<uint32_t>(at - lines.begin())), c.fullCondition);
}

// Three shows the dropped fraction: 1.5 x 3 = 4.5 gives length 4 and last index 3. A count of 0 is
// treated as 1, and 1.5 again drops to 1, so its condition compares index 0 with itself plus 0.
// The names become part of the test names and must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Counts, AerotipImageModeBufferTest,
    testing::Values(
        BufferCase{"Ten", 10, "<Length>15</Length>\n",
                   "<Parameter>15.000000</Parameter>\n<Parameter>10.000000</Parameter>\n",
                   "<Equal>\n<Timestamp index=\"0\" modulus=\"0\"/>\n<Sum>\n<Timestamp index=\"14\" modulus=\"0\"/>\n"
                   "<Const value=\"14\"/>\n</Sum>\n</Equal>\n"},
        BufferCase{"Twenty", 20, "<Length>30</Length>\n",
                   "<Parameter>30.000000</Parameter>\n<Parameter>20.000000</Parameter>\n",
                   "<Equal>\n<Timestamp index=\"0\" modulus=\"0\"/>\n<Sum>\n<Timestamp index=\"29\" modulus=\"0\"/>\n"
                   "<Const value=\"29\"/>\n</Sum>\n</Equal>\n"},
        BufferCase{"ZeroReadsAsOne", 0, "",
                   "<Parameter>1.000000</Parameter>\n<Parameter>1.000000</Parameter>\n",
                   "<Equal>\n<Timestamp index=\"0\" modulus=\"0\"/>\n<Sum>\n<Timestamp index=\"0\" modulus=\"0\"/>\n"
                   "<Const value=\"0\"/>\n</Sum>\n</Equal>\n"},
        BufferCase{"Three", 3, "<Length>4</Length>\n",
                   "<Parameter>4.000000</Parameter>\n<Parameter>3.000000</Parameter>\n",
                   "<Equal>\n<Timestamp index=\"0\" modulus=\"0\"/>\n<Sum>\n<Timestamp index=\"3\" modulus=\"0\"/>\n"
                   "<Const value=\"3\"/>\n</Sum>\n</Equal>\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every event of the call, flag set, in the order the controller service
// receives them; N = 10 and a cycle of 10 ms give T = 10 x 15 = 150 ms.
TEST_F(AerotipImageModeTest, AddsTheThirtyNineEventsInOrder)
{
    // Events already in the document after the camera definition are counted first, so that the
    // comparison at the end covers only those added by the call.
    const uint32_t before = EventCount(access.Root());
    ASSERT_EQ(Run(10, true), 0);

    std::vector<std::string> expected = {
        "Condition Aerotip A1 Image Mode Led Verification | 8>Vorn Message Feedback; RED>A1 TriColor Led Feedback"};
    std::string readyLine = "Transition Initialised>Ready |";
    // Unlike readyLine, this text starts with a separator, because it is appended to button
    // actions that already hold other entries.
    std::string copyStarts;
    for (int i = 0; i < 9; ++i) {
        const int p = kPassP[i], l = kPassL[i];
        expected.push_back("Update " + Led(" HighPass Turbu Verified", p, l) + " | Sample>" +
                           Led(" Copy To Trigger Buffer Group", p, l));
        expected.push_back("Condition " + Led(" Trigger Buffer", p, l) + " | Stop>" +
                           Led(" Copy To Trigger Buffer Group", p, l) + "; Sample>" +
                           Led(" Average Trigger Buffer Group", p, l));
        readyLine += (i == 0 ? " " : "; ") + ("Start>" + Led(" Average Trigger Buffer Group", p, l));
        copyStarts += "; Start>" + Led(" Copy To Trigger Buffer Group", p, l);
    }
    expected.push_back(readyLine);
    // These durations belong to a count of 10 and a cycle of 10 ms; a different count or pulse set
    // in the fixture calls for new literals.
    expected.push_back(
        "Condition Combined Aerotip A1 Averaged Triggers | LED,ACQUISITION,1800,300,210>A1 Led Feedback; "
        "BEEP,1800,2000,210,0,90,2000,210,0,90,2000,210,0,90,2000,210,0,90,2000,210,0,90>A1 Beeper Feedback");
    expected.push_back("Transition Armed>Measuring | ACTIVATE>A1 TriColor Led Feedback");
    expected.push_back("Transition Measuring>Armed | DEACTIVATE>A1 TriColor Led Feedback");
    // Feedback numbers go up in fours per button: button 1 sends 5, 6 and 7 for short release,
    // long press and long release, and button 4 sends 17, 18 and 19. Button 0 fits the same rule
    // with 1, 2 and 3, and alone also reports its short press, as 0.
    for (int b = 1; b <= 4; ++b) {
        expected.push_back("Message Probe Control A1," + std::to_string(b) + ",SHORTRELEASED | " +
                           std::to_string(4 * b + 1) +
                           ">Vorn Button Feedback; BEEP,150,1500,150>A1 Beeper Feedback; "
                           "LED,ACQUISITION,150,150,150>A1 Led Feedback" +
                           copyStarts);
    }
    expected.push_back("Message Probe Control A1,0,LONGPRESSED | 2>Vorn Button Feedback");
    expected.push_back("Message Probe Control A1,0,LONGRELEASED | 3>Vorn Button Feedback");
    expected.push_back("Message Probe Control A1,0,SHORTPRESSED | 0>Vorn Button Feedback");
    expected.push_back(
        "Message Probe Control A1,0,SHORTRELEASED | BEEP,440,500,200,1000,200>A1 Beeper Feedback; "
        "1>Vorn Button Feedback");
    // Long presses of the four buttons come before the first long release, so the two loops cannot
    // be merged without changing the expected order.
    for (int b = 1; b <= 4; ++b) {
        expected.push_back("Message Probe Control A1," + std::to_string(b) + ",LONGPRESSED | " +
                           std::to_string(4 * b + 2) + ">Vorn Button Feedback; BEEP,-1,800,-1>A1 Beeper Feedback");
    }
    for (int b = 1; b <= 4; ++b) {
        expected.push_back("Message Probe Control A1," + std::to_string(b) + ",LONGRELEASED | " +
                           std::to_string(4 * b + 3) + ">Vorn Button Feedback; BEEP,0>A1 Beeper Feedback");
    }
    // Checks the expected list itself: 1 verification, 2 x 9 buffer events, 1 ready transition, 1
    // combined condition, 2 measuring transitions, 4 short releases, 4 events of button 0 and 2 x
    // 4 long events make 39.
    ASSERT_EQ(expected.size(), 39u);
    EXPECT_EQ(EventLines(access.Root(), before), expected);
}

// Clearing the flag raises the count from 39 to 41. Each added event directly follows the
// condition it belongs to: index 1 after the verification at 0, and index 22 after the combined
// condition, which moves from 20 to 21 because of the first insertion.
TEST_F(AerotipImageModeTest, WithTheFlagClearAddsTheTwoOrangeEvents)
{
    const struct {
        bool allowOrange;
        const char* word;
    } cases[] = {{true, "ORANGE"}, {false, "RED"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // A new builder for each case keeps the events and the probe of the previous case out of
        // the counts.
        ZVornXmlBuilder fresh(0);
        ASSERT_EQ(cameras.Define(fresh), 0);
        ZVornXmlBuilderTestAccess freshAccess(fresh);
        probe.SetAllowOrangeMeasurements(c.allowOrange);
        const uint32_t before = EventCount(freshAccess.Root());
        ASSERT_EQ(fresh.AerotipImageMode("C1", "A1", 2, probe, temperature, 10, false), 0);
        const std::vector<std::string> lines = EventLines(freshAccess.Root(), before);
        ASSERT_EQ(lines.size(), 41u);
        const std::string orange = std::string("6>Vorn Message Feedback; ") + c.word + ">A1 TriColor Led Feedback";
        EXPECT_EQ(lines[1], "Condition Aerotip A1 Image Mode Led Verification | " + orange);
        EXPECT_EQ(lines[22], "Condition Combined Aerotip A1 Averaged Triggers | " + orange);
        // ConditionXml counts from the start of the document, hence the offset. Status 40 has an
        // event of its own, and the plain verification event before it takes only values above 40.
        EXPECT_EQ(ConditionXml(freshAccess.Root(), before + 1),
                  "<Equal>\n<Status index=\"0\"/>\n<Const value=\"40\"/>\n</Equal>\n");
        EXPECT_EQ(ConditionXml(freshAccess.Root(), before),
                  "<Greater>\n<Status index=\"0\"/>\n<Const value=\"40\"/>\n</Greater>\n");
    }
}

// Channels are created in the order of the camera's LED channels, so LED
// (a, b) of an empty device gets 3(a - 1) + (b - 1), fed by its own copy.
TEST_F(AerotipImageModeTest, NumbersTheOutputChannelsInLedOrder)
{
    // Here the LED runs fastest, unlike the pass order: triplet 2, LED 3 is expected on channel 3
    // x 1 + 2 = 5.
    ASSERT_EQ(Run(10, true), 0);
    std::vector<std::string> expected;
    for (int a = 1; a <= 3; ++a) {
        for (int b = 1; b <= 3; ++b) {
            expected.push_back(std::to_string(3 * (a - 1) + (b - 1)) + " " + Led(" Output Channel", a, b) +
                               " <- Aerotip A1 Image Mode Output Probe " + std::to_string(a) + " Led " +
                               std::to_string(b));
        }
    }
    EXPECT_EQ(OutputChannelLines(access.Root(), 2), expected);
    // Each output copy passes on the trigger buffer of the same LED.
    EXPECT_NE(access.Document().find("<Operation id=\"Aerotip A1 Image Mode Output Probe 2 Led 1\">\n"
                                     "<Function>Copy3D</Function>\n<Operand ref=\"" +
                                     Led(" Trigger Buffer", 2, 1) + "\"/>\n</Operation>\n"),
              std::string::npos);
}

TEST_F(AerotipImageModeTest, ReadsTheLedChannelsOfItsCamera)
{
    // Camera C1 takes 10 + 10 = 20 LED channels, so those of C2 start at 21. Triplet p, LED l then
    // reads channel 20 + 3(p - 1) + l, for example 24 for triplet 2, LED 1.
    TestCameraSystem twenty({"C1", "C2"}, {10, 10, 0, 0, 0});
    ZVornXmlBuilder fresh(0);
    ASSERT_EQ(twenty.Define(fresh), 0);
    ASSERT_EQ(fresh.AerotipImageMode("C2", "A1", 2, probe, temperature, 10, true), 0);
    const std::string document = ZVornXmlBuilderTestAccess(fresh).Document();
    const struct {
        int p, l, channel;
    } cases[] = {{1, 1, 21}, {2, 1, 24}, {1, 2, 22}, {3, 3, 29}};
    for (const auto& c : cases) {
        EXPECT_NE(document.find("<Variable id=\"" + Led("", c.p, c.l) + "\">\n<Source ref=\"Led " +
                                std::to_string(c.channel) + " in\"/>\n"),
                  std::string::npos)
            << c.p << "," << c.l;
    }
    // The limit and magnitude operands must name C2 as well, which a builder that always used the
    // first camera would get wrong. The spelling "LowPas" is part of the compared id.
    EXPECT_NE(document.find("<Operation id=\"" + Led(" HighPass Turbu Verification", 2, 1) +
                            "\">\n<Function>Switch3D</Function>\n<Parameter>2.000000</Parameter>\n"
                            "<Parameter>1.000000</Parameter>\n<OperandList>\n"
                            "<Operand ref=\"Camera C2 TurbuLed Magnitude Limit\"/>\n"
                            "<Operand ref=\"Camera C2 TurbuLed Magnitude\"/>\n</OperandList>\n<OperandList>\n"
                            "<Operand ref=\"" +
                            Led(" LowPas Turbu Verified", 2, 1) +
                            "\"/>\n<Operand ref=\"Aerotip A1 Image Mode Invalid Led\"/>\n</OperandList>\n"
                            "</Operation>\n"),
              std::string::npos);
}

// The probe is first defined with camera C1 and then used in image mode with C2. Its description
// and feedback group must not be repeated, yet the recorded camera has to change to C2.
TEST_F(AerotipImageModeTest, DescribesAProbeOnlyOnce)
{
    ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A1", 2, probe, temperature), 0);
    ASSERT_EQ(Run(10, true, "C2"), 0);
    const std::string document = access.Document();
    EXPECT_EQ(CountOf(document, "<Probe>"), 1u);
    EXPECT_EQ(CountOf(document, "<Label>\nA1 Probe Feedback Group\n</Label>\n"), 1u);
    EXPECT_EQ(access.AerotipProbeCameras().at("A1"), "C2");
}

// The worker's order: the probe is defined first, so image mode adds no
// second description, channel group or control device.
TEST(AerotipImageModeAfterDefinition, AddsNothingTheDefinitionMade)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1"}, kAerotipPulses);
    ASSERT_EQ(cameras.Define(builder), 0);
    TestAerotip probe("P1", "C1");
    ASSERT_EQ(probe.Define(builder), 0);
    ZVornXmlBuilderTestAccess access(builder);
    // Taken between definition and image mode, so the loop below can show that the single
    // occurrence came from the definition and was not made later by the call.
    const std::string before = access.Document();
    ASSERT_EQ(builder.AerotipImageMode("C1", "P1", probe.tip, probe.probeSettings, probe.temperatureSettings, 10,
                                       false),
              0);
    const std::string document = access.Document();
    for (const char* once : {"<Probe>", "<Label>\nP1 Probe Feedback Group\n</Label>\n",
                             "<ControlDevice id=\"Probe Control\">"}) {
        EXPECT_EQ(CountOf(before, once), 1u) << once;
        EXPECT_EQ(CountOf(document, once), 1u) << once;
    }
    EXPECT_EQ(access.AerotipProbes().size(), 1u);
}

// Two earlier probes hold three feedback channels each, 0 to 5, so the three channels of A1 are
// expected at 6, 7 and 8.
TEST_F(AerotipImageModeTest, GivesANewProbeTheChannelsAfterThoseDefined)
{
    ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A8", 0, probe, temperature), 0);
    ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A9", 0, probe, temperature), 0);
    ASSERT_EQ(Run(10, true), 0);
    const std::string document = access.Document();
    EXPECT_EQ(CountOf(document, "nr=\"6\" id=\"A1 TriColor Led Feedback\""), 1u);
    EXPECT_EQ(CountOf(document, "nr=\"7\" id=\"A1 Led Feedback\""), 1u);
    EXPECT_EQ(CountOf(document, "nr=\"8\" id=\"A1 Beeper Feedback\""), 1u);
    EXPECT_EQ(CountOf(document, "<Probe>"), 3u);
    EXPECT_EQ(access.AerotipProbes().size(), 3u);
}

TEST_F(AerotipImageModeTest, AddsTheInvalidLedAndTheSums)
{
    ASSERT_EQ(Run(10, true), 0);
    const std::string document = access.Document();
    EXPECT_NE(document.find("<Constant id=\"Aerotip A1 Image Mode Invalid Led\">\n<Source ref=\"time-in\"/>\n"
                            "<DataType>3D</DataType>\n<Value>\n"
                            "value = [0.000000000;0.000000000;0.000000000;1.000000000];\n"
                            "quality = 0.000000000;\nstatus = 32767;\n</Value>\n</Constant>\n"),
              std::string::npos);
    // The operand lists are built in pass order and closed right after the ninth entry, so a
    // missing, extra or misplaced operand makes the search fail.
    std::string averaged = "<Operation id=\"Combine Aerotip A1 Averaged Triggers\">\n<Function>Add3D</Function>\n"
                           "<Parameter>9.000000</Parameter>\n<OperandList>\n";
    std::string verified = "<Operation id=\"Verify Aerotip A1 Image Mode Leds\">\n<Function>Add3D</Function>\n"
                           "<Parameter>9.000000</Parameter>\n<OperandList>\n";
    for (int i = 0; i < 9; ++i) {
        averaged += "<Operand ref=\"" + Led(" Averaged Trigger", kPassP[i], kPassL[i]) + "\"/>\n";
        verified += "<Operand ref=\"" + Led(" HighPass Turbu Verified", kPassP[i], kPassL[i]) + "\"/>\n";
    }
    EXPECT_NE(document.find(averaged + "</OperandList>\n</Operation>\n"), std::string::npos);
    EXPECT_NE(document.find(verified + "</OperandList>\n</Operation>\n"), std::string::npos);
}

// Each variable carries the debug categories of its stage; a document made
// with one category switched on copies exactly those variables to the
// debug file.
TEST(AerotipImageModeDebug, CopiesTheVariablesOfEachCategory)
{
    // One case per bit of the flag. Cases with empty lists matter too: they prove that those
    // categories copy nothing. For 0x10 the expected count is 2 x 9 + 1 = 19.
    const struct {
        uint8_t flag;
        std::vector<const char*> ledSuffixes;
        std::vector<std::string> others;
    } cases[] = {
        {0x01, {}, {}},
        {0x02, {""}, {}},
        {0x04, {}, {}},
        {0x08, {}, {}},
        {0x10, {"", " Averaged Trigger"}, {"Aerotip A1 Image Mode Led Verification"}},
        {0x20, {" HighPass Turbu Verified"}, {}},
        {0x40, {" LowPas Turbu Verified", " Trigger Buffer"}, {"Combined Aerotip A1 Averaged Triggers"}},
        {0x80, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flag));
        // The debug flag is handed over at construction, so every case needs its own builder.
        ZVornXmlBuilder builder(c.flag);
        TestCameraSystem cameras({"C1"}, kAerotipPulses);
        ASSERT_EQ(cameras.Define(builder), 0);
        ASSERT_EQ(builder.AerotipImageMode("C1", "A1", 1, ZProbeSettings(), ZTemperatureSettings(), 10, true), 0);
        const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
        std::vector<std::string> expected = c.others;
        for (int i = 0; i < 9; ++i) {
            for (const char* suffix : c.ledSuffixes) expected.push_back(Led(suffix, kPassP[i], kPassL[i]));
        }
        // Both lists are sorted because only the set of copied variables is tested, not their
        // order; an id copied twice still fails, since duplicates stay in the list. Ids come from
        // the whole document, so a copied camera variable would also show up as an extra entry.
        std::vector<std::string> copied = DebugOutputIds(document);
        std::sort(expected.begin(), expected.end());
        std::sort(copied.begin(), copied.end());
        EXPECT_EQ(copied, expected);
    }
}

}  // namespace
