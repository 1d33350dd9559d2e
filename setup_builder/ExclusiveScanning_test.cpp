/*
 * Checks the XML that exclusive scanning adds to a setup document for the aerotip kTestAerotip.
 * Each test builds its own TriggeringSetup, defines a probe, calls ExclusiveScanningAerotip and
 * then searches the document for exact fragments. Defining the probe comes first, because its
 * settings carry the trigger mode and time step that shape the output. The parameterized test
 * covers the differences between modes, and the remaining tests cover a full golden comparison,
 * the button events and the error codes of repeated or conflicting calls.
 */
#include <string>

#include <gtest/gtest.h>

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/TriggeringSetup.h"

namespace {

// The fragment ends with a newline, so a caller can append the closing tag of the enclosing event
// and thereby require that nothing follows the feedback.
std::string Feedback(const std::string& message, const std::string& channel)
{
    return "<FeedbackAction>\n<Message>" + message + "</Message>\n<Channel ref=\"" + channel +
           "\"/></FeedbackAction>\n";
}

// The start event E1 up to its beep, and the stop event E2.
std::string Toggled(const char* value, const char* action)
{
    // The text stops before the closing tag of the event. What the caller appends decides the
    // check: a Feedback fragment demands a beep next, while a bare closing tag demands that there
    // is none.
    return std::string("<Source ref=\"Aerotip AT-7 Toggler\"/>\n<Condition>\n<Equal>\n<Value index=\"0\"/>\n") +
           "<Const value=\"" + value + "\"/>\n</Equal>\n</Condition>\n<OutputAction>\n<Message>" + action +
           "</Message>\n<Group ref=\"Aerotip AT-7 Take Scan Points Group\"/></OutputAction>\n";
}

struct ModeCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only characters
    // that googletest accepts there.
    const char* name;
    int32_t mode;
    // In microseconds, whereas the time step below is in milliseconds; 100.0 ms over a period of
    // 10000 gives 10 cycles per point.
    uint32_t cyclePeriod;
    double timeStep_ms;
    // An empty string also switches the expectation for E2 and moves the beep to the distance
    // triggered scan point.
    const char* startBeep;   // E1's beep, "" for none
    const char* timerLast;   // the constant of the time-step timer, "" for none
};

class ExclusiveScanningModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(ExclusiveScanningModeTest, SendsScanPointsAsTheModeSays)
{
    const ModeCase& c = GetParam();
    TriggeringSetup setup(c.cyclePeriod);
    ZProbeSettings settings;
    settings.SetScanTriggerMode(c.mode);
    settings.SetScanTimeStep_ms(c.timeStep_ms);
    setup.DefineProbe(settings);
    // Taken after the probe is defined, so that the probe's own XML is already part of the
    // baseline.
    const std::string before = setup.Document();
    ASSERT_EQ(setup.builder.ExclusiveScanningAerotip(kTestAerotip), 0);
    EXPECT_TRUE(setup.access.ExclusiveScanningDefined());
    EXPECT_EQ(setup.access.TriggeredAerotipSerial(), kTestAerotip);
    const std::string document = AddedLines(before, setup.Document());

    const std::string beeper = "AT-7 Beeper Feedback";
    if (*c.startBeep != '\0') {
        EXPECT_NE(document.find(Toggled("0", "Start") + Feedback(c.startBeep, beeper) + "</ConditionEvent>\n"),
                  std::string::npos);
        EXPECT_NE(document.find(Toggled("1", "Stop") + Feedback("BEEP,0", beeper) + "</ConditionEvent>\n"),
                  std::string::npos);
    } else {
        // With the closing tag directly after the action, a beep in either toggle event would
        // break the match.
        EXPECT_NE(document.find(Toggled("0", "Start") + "</ConditionEvent>\n"), std::string::npos);
        EXPECT_NE(document.find(Toggled("1", "Stop") + "</ConditionEvent>\n"), std::string::npos);
        EXPECT_NE(document.find("<Source ref=\"Aerotip AT-7 Distance Triggered Scan Point\"/>\n" +
                                Feedback("BEEP,501,0,1,1000,500", beeper)),
                  std::string::npos);
    }
    // Any mode other than 0 expects the grouped form, which is why the case with mode 7 behaves
    // like mode 2.
    const bool grouped = c.mode != 0;
    // Each comparison works both ways: the fragment must be present in one form and absent in the
    // other. The closing quote in the search text keeps the plain id from matching the longer id
    // that ends in Group.
    EXPECT_EQ(document.find("<Operation id=\"Aerotip AT-7 Send Scan Point Out\">") != std::string::npos, !grouped);
    EXPECT_EQ(document.find("<EvaluationGroup id=\"Aerotip AT-7 Send Scan Point Out Group\">") != std::string::npos,
              grouped);
    EXPECT_EQ(document.find("<Variable id=\"Aerotip AT-7 Scanned Point Output\">") != std::string::npos, grouped);
    EXPECT_EQ(document.find("<ToState>Ready</ToState>\n<OutputAction>\n<Message>Start</Message>\n"
                            "<Group ref=\"Aerotip AT-7 Send Scan Point Out Group\"/></OutputAction>\n"
                            "</TransitionEvent>\n") != std::string::npos,
              grouped);
    if (*c.timerLast != '\0') {
        // The timer constant is N - 1, one less than the cycles per point: with N = 10 the
        // expected value is 9.
        EXPECT_NE(document.find("<Source ref=\"Aerotip AT-7 Send Scan Point Out Group Timer\"/>\n<Condition>\n<Equal>\n"
                                "<Value index=\"0\"/>\n<Const value=\"" + std::string(c.timerLast) + "\"/>\n"),
                  std::string::npos);
    } else {
        EXPECT_EQ(document.find("Send Scan Point Out Group Timer"), std::string::npos);
    }
    // every mode: the device channel in the scanning group (after the
    // tracking output in group 1), the program's channel in the trigger group
    const std::string whole = setup.Document();
    EXPECT_NE(whole.find("<Label>\nVorn Trigger Out\n</Label>\n<OutputChannel device=\"Pylo output driver\" nr=\"1\" "
                         "id=\"Aerotip Scanning Output\">\n<Source ref=\"Aerotip AT-7 Send Scan Point Out\"/>\n"),
              std::string::npos);
    // Pins the position as well as the content: the channel sits in the next to last group, with
    // an empty group on either side and the end of the settings right after.
    EXPECT_NE(whole.find("</ChannelGroup><ChannelGroup>\n</ChannelGroup><ChannelGroup>\n<Channel>\n<Number>1</Number>\n"
                         "<DataType>6D</DataType>\n</Channel>\n</ChannelGroup><ChannelGroup>\n</ChannelGroup>\n</Settings>"),
              std::string::npos);
}

// With c the period in whole milliseconds and h half of it rounded up, the last number of the beep
// is h + (N - 1) x c. Mode 0 behaves as N = 1, so its time step of 1000 ms has no effect on the
// expected text. The position step rows expect neither a start beep nor a timer.
INSTANTIATE_TEST_SUITE_P(
    Modes, ExclusiveScanningModeTest,
    testing::Values(
        // c = 10, h = 5
        ModeCase{"EveryPoint", 0, 10000, 1000.0, "BEEP,-1,1000,5,0,5", ""},
        // c = 16, h = ceil(8.0) = 8
        ModeCase{"EveryPointAt16667", 0, 16667, 1000.0, "BEEP,-1,1000,8,0,8", ""},
        // c = 15, h = ceil(7.5) = 8
        ModeCase{"EveryPointAt15000", 0, 15000, 1000.0, "BEEP,-1,1000,8,0,8", ""},
        // N = 100 000 / 10 000 = 10: 5 + 9 x 10 = 95
        ModeCase{"TimeStep", 1, 10000, 100.0, "BEEP,-1,1000,5,0,95", "9"},
        // N = 100 000 / 16 667 = 5.99 -> 5: 8 + 4 x 16 = 72
        ModeCase{"TimeStepAt16667", 1, 16667, 100.0, "BEEP,-1,1000,8,0,72", "4"},
        // shorter than a cycle: N = 0 becomes 1, every point goes out
        ModeCase{"TimeStepUnderOneCycle", 1, 10000, 5.0, "BEEP,-1,1000,5,0,5", "0"},
        ModeCase{"TimeStepZero", 1, 10000, 0.0, "BEEP,-1,1000,5,0,5", "0"},
        ModeCase{"PositionStep", 2, 10000, 1000.0, "", ""},
        ModeCase{"OtherModeIsPositionStep", 7, 10000, 1000.0, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Exclusive scanning of a probe tracked on a camera of 10000 us, one scan
// point per 100 ms.
TEST(ExclusiveScanningAerotip, GoldenWithTimeStep)
{
    TriggeringSetup setup;
    ZProbeSettings settings;
    settings.SetScanTriggerMode(1);
    settings.SetScanTimeStep_ms(100.0);
    setup.DefineProbe(settings);
    const std::string before = setup.Document();
    ASSERT_EQ(setup.builder.ExclusiveScanningAerotip(kTestAerotip), 0);
    const std::string golden = TriggeringGolden("triggering-exclusive-scanning-time-step.xml");
    // Stops here on an empty golden text, which could otherwise equal an empty set of added lines
    // and let the test pass.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(AddedLines(before, setup.Document()), golden);
}

TEST(ExclusiveScanningAerotip, ButtonsToggleAndButtonZeroAsksToStop)
{
    TriggeringSetup setup;
    setup.DefineProbe();
    const std::string before = setup.Document();
    ASSERT_EQ(setup.builder.ExclusiveScanningAerotip(kTestAerotip), 0);
    const std::string document = AddedLines(before, setup.Document());
    // Buttons 1 to 4 are interchangeable: each short release sends the same Sample message to the
    // toggle group.
    for (const char* button : {"1", "2", "3", "4"}) {
        EXPECT_NE(document.find(std::string("<Source ref=\"Probe Control\"/>\n<Message>AT-7,") + button +
                                ",SHORTRELEASED</Message>\n<OutputAction>\n<Message>Sample</Message>\n"
                                "<Group ref=\"Aerotip AT-7 Toggle Scanning Group\"/></OutputAction>\n</MessageEvent>\n"),
                  std::string::npos);
    }
    // The event closes right after the feedback, so button 0 sends only the command and does not
    // sample the toggle group itself.
    EXPECT_NE(document.find("<Source ref=\"Probe Control\"/>\n<Message>AT-7,0,SHORTRELEASED</Message>\n" +
                            Feedback("STOPSCANNING", "Vorn Command Feedback") + "</MessageEvent>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<ToState>Ready</ToState>\n<OutputAction>\n<Message>Start</Message>\n"
                            "<Group ref=\"Aerotip AT-7 Toggle Scanning Group\"/></OutputAction>\n" +
                            Feedback("LED,EXTERIORBUTTON,-1,-1,-1", "AT-7 Led Feedback") + "</TransitionEvent>\n"),
              std::string::npos);
}

TEST(ExclusiveScanningAerotip, ExcludesTriggeringAndItself)
{
    TriggeringSetup setup;
    setup.DefineProbe();
    ASSERT_EQ(setup.builder.ExclusiveScanningAerotip(kTestAerotip), 0);
    // Captured after the one successful call, as the reference for the refused calls that follow.
    const std::string document = setup.Document();
    // A repeat of exclusive scanning has its own error code, distinct from the one that both
    // triggering calls return.
    EXPECT_EQ(setup.builder.ExclusiveScanningAerotip(kTestAerotip), 1230036);
    EXPECT_EQ(setup.builder.TriggerAerotip(kTestAerotip, 6, 0, {}), 1230033);
    EXPECT_EQ(setup.builder.TriggerAerotipPreTouch(kTestAerotip, 6, 0, {}, 0), 1230033);
    // A refused call must leave the document exactly as it was, with no partly written elements.
    EXPECT_EQ(setup.Document(), document);
}

}  // namespace
