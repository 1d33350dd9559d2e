/*
 * Enters Aerotip probes that are connected but not measured, and checks what each leaves in the
 * document and in the builder's records. A probe gets a description for the drivers, three
 * feedback channels and events that turn its buttons into numbers. The cameras must be defined
 * first, since a probe is entered for one of them and their count sets the lifetick times.
 * Numbering carries over from probe to probe in the order of the calls, including a measured probe
 * defined before, so the order of definition is part of what is tested.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "setup_builder/testsupport/AerotipProbe.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/ImageModeEvents.h"

namespace {

// The cameras are made without a pulse list. Unlike a measured Aerotip, the inactive one is
// entered without the nine-LED pulses that the measured probe's test passes. The settings are
// members so that a test can change them before it defines the probe.
class InactiveAerotipTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cameras.Define(builder), 0); }

    ZVornXmlBuilder builder{0};
    ZVornXmlBuilderTestAccess access{builder};
    TestCameraSystem cameras{{"C1", "C2"}};
    ZProbeSettings probe;
    ZTemperatureSettings temperature;
};

TEST_F(InactiveAerotipTest, AddsChannelsDeactivationAndTwentyButtonNumbers)
{
    // Events with an index below this one come from the cameras and are left out of the
    // comparison.
    const uint32_t before = EventCount(access.Root());
    ASSERT_EQ(builder.DefineInactiveAerotip("C2", "A7", 3, probe, temperature), 0);

    // The number is four times the button plus the place of the action in the order short pressed,
    // short released, long pressed, long released: button 3 with LONGPRESSED gives 4 x 3 + 2 = 14.
    // Five buttons give 0 to 19. Both transitions come before the buttons; the first has no
    // action, and the second switches the three-coloured LED off when measuring starts.
    const std::vector<std::string> expected = {
        "Transition Initialised>Ready |",
        "Transition Armed>Measuring | DEACTIVATE>A7 TriColor Led Feedback",
        "Message Probe Control A7,0,SHORTPRESSED | 0>Vorn Button Feedback",
        "Message Probe Control A7,0,SHORTRELEASED | 1>Vorn Button Feedback",
        "Message Probe Control A7,0,LONGPRESSED | 2>Vorn Button Feedback",
        "Message Probe Control A7,0,LONGRELEASED | 3>Vorn Button Feedback",
        "Message Probe Control A7,1,SHORTPRESSED | 4>Vorn Button Feedback",
        "Message Probe Control A7,1,SHORTRELEASED | 5>Vorn Button Feedback",
        "Message Probe Control A7,1,LONGPRESSED | 6>Vorn Button Feedback",
        "Message Probe Control A7,1,LONGRELEASED | 7>Vorn Button Feedback",
        "Message Probe Control A7,2,SHORTPRESSED | 8>Vorn Button Feedback",
        "Message Probe Control A7,2,SHORTRELEASED | 9>Vorn Button Feedback",
        "Message Probe Control A7,2,LONGPRESSED | 10>Vorn Button Feedback",
        "Message Probe Control A7,2,LONGRELEASED | 11>Vorn Button Feedback",
        "Message Probe Control A7,3,SHORTPRESSED | 12>Vorn Button Feedback",
        "Message Probe Control A7,3,SHORTRELEASED | 13>Vorn Button Feedback",
        "Message Probe Control A7,3,LONGPRESSED | 14>Vorn Button Feedback",
        "Message Probe Control A7,3,LONGRELEASED | 15>Vorn Button Feedback",
        "Message Probe Control A7,4,SHORTPRESSED | 16>Vorn Button Feedback",
        "Message Probe Control A7,4,SHORTRELEASED | 17>Vorn Button Feedback",
        "Message Probe Control A7,4,LONGPRESSED | 18>Vorn Button Feedback",
        "Message Probe Control A7,4,LONGRELEASED | 19>Vorn Button Feedback",
    };
    EXPECT_EQ(EventLines(access.Root(), before), expected);

    const std::string document = access.Document();
    EXPECT_NE(document.find("<FeedbackChannelGroup>\n<Label>\nA7 Probe Feedback Group\n</Label>\n"
                            "<FeedbackChannel device=\"Probe Feedback\" nr=\"0\" id=\"A7 TriColor Led Feedback\"/>\n"
                            "<FeedbackChannel device=\"Probe Feedback\" nr=\"1\" id=\"A7 Led Feedback\"/>\n"
                            "<FeedbackChannel device=\"Probe Feedback\" nr=\"2\" id=\"A7 Beeper Feedback\"/>\n"),
              std::string::npos);
    // The camera is kept under the probe's serial, apart from the set of probes. at() throws when
    // the entry is missing, which also fails the test.
    EXPECT_EQ(access.AerotipProbeCameras().at("A7"), "C2");
    EXPECT_EQ(access.AerotipProbes().count("A7"), 1u);
}

TEST_F(InactiveAerotipTest, DescribesTheProbeForTheDrivers)
{
    // Values other than the defaults, so that each can be followed into the description: 700
    // becomes the delay for a long button press, and the two temperatures fill the rows of the
    // monitoring matrix in turn, 5 in the first and third and 45.5 in the second and fourth. The
    // last three rows stay 0.
    probe.SetScanningButtonDelay_ms(700);
    temperature.SetMinProbeTemperature(5.0);
    temperature.SetMaxProbeTemperature(45.5);
    ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A7", 3, probe, temperature), 0);

    // Two cameras: the drivers wait 5000 ms per camera and three more for a
    // lifetick, and ask for one at half that time.
    const std::string expected =
        "<Probe>\n<Identity>A7</Identity>\n<Tip>3</Tip>\n<BeeperVolume>1</BeeperVolume>\n"
        "<LongButtonPressDelay>700</LongButtonPressDelay>\n<ThreeColouredLedHoldTime>500</ThreeColouredLedHoldTime>\n"
        "<ErrorRefreshPeriod>400</ErrorRefreshPeriod>\n<TemperatureChangeThreshold>5</TemperatureChangeThreshold>\n"
        "<TemperatureMonitoring>\n<Parameters>[5, 5, 5, 5;\n 45.5, 45.5, 45.5, 45.5;\n 5, 5, 5, 5;\n"
        " 45.5, 45.5, 45.5, 45.5;\n 0, 0, 0, 0;\n 0, 0, 0, 0;\n 0, 0, 0, 0]</Parameters>\n"
        "<AlarmRefreshPeriod>400</AlarmRefreshPeriod>\n</TemperatureMonitoring>\n"
        "<TimeToAskLifetickFromPylo_ms>12500</TimeToAskLifetickFromPylo_ms>\n"
        "<LifetickTimeout_ms>25000</LifetickTimeout_ms>\n</Probe>";
    const std::string document = access.Document();
    // On a failure only the start of the document is printed, which keeps the report readable.
    EXPECT_NE(document.find(expected), std::string::npos) << document.substr(0, 3000);
    EXPECT_EQ(CountOf(document, "<ControlDevice id=\"Probe Control\">"), 1u);
}

// Each probe takes three channels, so the probe at place n, counted from 0, starts at 3 x n: A2 at
// 3 and A3 at 6. The count runs on across cameras, as A3 on C2 shows.
TEST_F(InactiveAerotipTest, NumbersTheChannelsOfEachFurtherProbe)
{
    ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A1", 0, probe, temperature), 0);
    ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A2", 0, probe, temperature), 0);
    ASSERT_EQ(builder.DefineInactiveAerotip("C2", "A3", 0, probe, temperature), 0);
    const std::string document = access.Document();
    for (const char* channel : {"nr=\"3\" id=\"A2 TriColor Led Feedback\"", "nr=\"4\" id=\"A2 Led Feedback\"",
                                "nr=\"5\" id=\"A2 Beeper Feedback\"", "nr=\"6\" id=\"A3 TriColor Led Feedback\"",
                                "nr=\"7\" id=\"A3 Led Feedback\"", "nr=\"8\" id=\"A3 Beeper Feedback\""}) {
        // Exactly one match is required, so a channel entered twice fails just as a missing one
        // does.
        EXPECT_EQ(CountOf(document, channel), 1u) << channel;
    }
    // One probe control device however many probes.
    EXPECT_EQ(CountOf(document, "<ControlDevice id=\"Probe Control\">"), 1u);
    EXPECT_EQ(CountOf(document, "<Probe>"), 3u);
}

// The measured probe, defined first, holds the channels 0 to 2.
TEST(InactiveAerotipAfterMeasured, TakesTheChannelsAfterTheMeasuredProbe)
{
    ZVornXmlBuilder builder(0);
    // The measured probe needs nine LEDs on its camera, hence the pulses given here.
    TestCameraSystem cameras({"C1"}, kAerotipPulses);
    ASSERT_EQ(cameras.Define(builder), 0);
    TestAerotip measured("P1", "C1");
    ASSERT_EQ(measured.Define(builder), 0);
    ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A2", 0, ZProbeSettings(), ZTemperatureSettings()), 0);
    const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
    EXPECT_EQ(CountOf(document, "nr=\"3\" id=\"A2 TriColor Led Feedback\""), 1u);
    EXPECT_EQ(CountOf(document, "nr=\"4\" id=\"A2 Led Feedback\""), 1u);
    EXPECT_EQ(CountOf(document, "nr=\"5\" id=\"A2 Beeper Feedback\""), 1u);
    // The second probe joins the device that the measured one has already made, so the document
    // has two descriptions under one device.
    EXPECT_EQ(CountOf(document, "<ControlDevice id=\"Probe Control\">"), 1u);
    EXPECT_EQ(CountOf(document, "<Probe>"), 2u);
}

// Repeating a serial is not refused. The description stays single, but the channels are added
// again: the first call took 0 to 2, and the second starts at 3 because the probe entered before
// is counted, even though it is the same one.
TEST_F(InactiveAerotipTest, SecondCallKeepsOneDescriptionAndCountsTheProbeAlreadyEntered)
{
    ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A1", 0, probe, temperature), 0);
    ASSERT_EQ(builder.DefineInactiveAerotip("C2", "A1", 0, probe, temperature), 0);
    const std::string document = access.Document();
    EXPECT_EQ(CountOf(document, "<Probe>"), 1u);
    EXPECT_EQ(CountOf(document, "nr=\"3\" id=\"A1 TriColor Led Feedback\""), 1u);
    // The later call wins: the probe now belongs to C2, while the set of probes still has one
    // entry.
    EXPECT_EQ(access.AerotipProbeCameras().at("A1"), "C2");
    EXPECT_EQ(access.AerotipProbes().size(), 1u);
}

// The settings offer the volumes 0 to 2 (2 the quietest for the drivers);
// values outside, from hand-edited files, read as the nearest one.
TEST_F(InactiveAerotipTest, ClampsProbeVolumeIntoTheBeeperRange)
{
    // The written volume is 2 minus the setting after it has been limited to 0 to 2: 7 is limited
    // to 2 and gives 0, and -3 is limited to 0 and gives 2.
    const struct {
        int32_t probeVolume;
        const char* beeperVolume;
    } cases[] = {{-3, "2"}, {0, "2"}, {1, "1"}, {2, "0"}, {7, "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.probeVolume);
        // A repeated serial keeps a single description, so each volume needs a builder that has
        // not seen A1 yet.
        ZVornXmlBuilder fresh(0);
        ASSERT_EQ(cameras.Define(fresh), 0);
        probe.SetProbeVolume(c.probeVolume);
        ASSERT_EQ(fresh.DefineInactiveAerotip("C1", "A1", 0, probe, temperature), 0);
        const std::string document = ZVornXmlBuilderTestAccess(fresh).Document();
        EXPECT_NE(document.find(std::string("<BeeperVolume>") + c.beeperVolume + "</BeeperVolume>"),
                  std::string::npos);
    }
}

}  // namespace
