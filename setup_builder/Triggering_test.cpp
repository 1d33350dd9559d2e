/*
 * Checks what TriggerAerotip, TriggerAerotipPreTouch and ExclusiveScanningAerotip add to a set-up
 * document, and when they refuse. Most tests define a probe, take the document's text, run one
 * operation through TriggerCall and search the added lines for exact XML pieces put together by
 * the small helpers at the top. Parameterised suites cover the derived numbers, the debug copies
 * and the refusals, and two tests compare the whole addition with golden files. The snapshot has
 * to be taken after the probe is defined, or the probe's own elements would count as part of the
 * addition.
 */
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/TriggeringSetup.h"

namespace {

// Button n has its long press at 4n + 2 and its release at 4n + 3, so button 1 gives 6 and 7 and
// button 4 gives 18 and 19. The refusal cases use 4 and 13, a short press and a short release, to
// provoke a conflict.
const std::vector<int32_t> kWorkerStarts = {6, 10, 14, 18};   // long presses of buttons 1-4
const std::vector<int32_t> kWorkerStops = {7, 11, 15, 19};    // their releases

// The tests use trigger mode 0 for scanning without a step, 1 for a time step and 7 for a position
// step. The time step is set in every mode; the position step is left to the caller, as the test
// with mode 7 does.
ZProbeSettings ScanSettings(int32_t buttonMode, int32_t triggerMode, double timeStep_ms = 1000.0)
{
    ZProbeSettings settings;
    settings.SetScanButtonMode(buttonMode);
    settings.SetScanTriggerMode(triggerMode);
    settings.SetScanTimeStep_ms(timeStep_ms);
    return settings;
}

// The arguments of TriggerAerotip; the defaults are those of a plain set-up.
struct TriggerCall {
    // With 6 averaged poses the buffer holds 6 + 3 = 9, the first case of the counts table below.
    uint32_t averaging = 6;
    int32_t delay_s = 0;
    std::vector<int32_t> starts;
    std::vector<int32_t> stops;
    bool noButtonTrigger = false;
    bool allowOrange = false;
    bool beepOnLongPress = false;
    bool outputTriggerBuffer = false;

    // Const, so that one call object can be run on several builders or repeated on the same one,
    // as the exclusion test does.
    int Run(ZVornXmlBuilder& builder, const std::string& serial = kTestAerotip) const
    {
        // The options are filled by position and four bools follow each other, so two swapped
        // flags would still compile. Keep this order in step with the options type.
        return builder.TriggerAerotip(
            serial, averaging, delay_s,
            {starts, stops, noButtonTrigger, allowOrange, beepOnLongPress, outputTriggerBuffer});
    }
    int RunPreTouch(ZVornXmlBuilder& builder, const std::string& serial = kTestAerotip) const
    {
        // Leaves outputTriggerBuffer out, so setting that field has no effect on a pre-touch run.
        // The last argument is the pre-touch delay; a test below shows that the document does not
        // depend on it.
        return builder.TriggerAerotipPreTouch(serial, averaging, delay_s,
                                              {starts, stops, noButtonTrigger, allowOrange, beepOnLongPress}, 350);
    }
};

// Adds the quotes of an attribute value and escapes nothing, so it suits only text without quotes
// or markup characters.
std::string Q(const std::string& text)
{
    return "\"" + text + "\"";
}

// The lines of a condition event on `source` up to its constant.
std::string ConstOn(const std::string& source, const std::string& value)
{
    // Fits only events that name the value first and the constant second. The pre-touch and touch
    // events have the operands the other way round and have to be written out by hand.
    return "<Source ref=" + Q(source) + "/>\n<Condition>\n<Equal>\n<Value index=\"0\"/>\n<Const value=" + Q(value) +
           "/>\n</Equal>\n";
}

// The closing tag follows the channel without a line break, and a line break ends the piece.
// Pieces can thus be joined with + to demand actions that follow each other directly and in this
// order.
std::string TriggerFeedback(const std::string& message, const std::string& channel)
{
    return "<FeedbackAction>\n<Message>" + message + "</Message>\n<Channel ref=" + Q(channel) + "/></FeedbackAction>\n";
}

// The counterpart for actions on an evaluation group; the message is Start, Stop or Sample in
// these tests. It joins with the feedback pieces in the same way.
std::string Output(const std::string& message, const std::string& group)
{
    return "<OutputAction>\n<Message>" + message + "</Message>\n<Group ref=" + Q(group) + "/></OutputAction>\n";
}

// The channel numbers in each channel group of "Pylo output driver".
std::vector<std::string> DeviceChannels(const std::string& document)
{
    // If the device is not in the document, this is npos, the searches from there find nothing
    // either, and the result is an empty vector.
    const size_t device = document.find("<OutputDevice id=\"Pylo output driver\">");
    const size_t end = document.find("</OutputDevice>", device);
    std::vector<std::string> groups;
    // The bound also ends the loop when no further group exists, since npos is never less than
    // end. Groups of later devices lie behind end and are left out.
    for (size_t at = document.find("<ChannelGroup>", device); at < end; at = document.find("<ChannelGroup>", at + 1)) {
        const size_t groupEnd = document.find("</ChannelGroup>", at);
        // The numbers of one group are joined without a separator, so channels 1 and 2 in the same
        // group would read "12". A group without channels gives an empty string and keeps its
        // place in the list.
        std::string numbers;
        for (size_t n = document.find("<Number>", at); n < groupEnd; n = document.find("<Number>", n + 1)) {
            // 8 is the length of the opening Number tag, so the copied text runs from just behind
            // it to the next angle bracket.
            numbers += document.substr(n + 8, document.find('<', n + 8) - n - 8);
        }
        groups.push_back(numbers);
    }
    return groups;
}

// The search resumes one character after each hit, so overlapping matches count separately: "aa"
// occurs twice in "aaa". The XML pieces searched for here start with a tag or a message and do not
// overlap themselves.
size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// ---- the numbers a trigger is made of ------------------------------------

struct CountsCase {
    // Becomes part of the gtest name, which allows only letters, digits and underscores and has to
    // be unique within the suite.
    const char* name;
    uint32_t averaging;
    int32_t delay_s;
    // In microseconds. 0 stands for a set-up without cameras, as the test passes cyclePeriod != 0
    // for its camera flag.
    uint32_t cyclePeriod;
    // The expected numbers are kept as text because they are compared with text; this also lets an
    // empty delayLast mean that no delay timer may exist.
    const char* bufferLength;    // the buffer variable's length, the averaging length
    const char* bufferTimerLast;  // the constant of the buffer timer's event, L - 1
    const char* led;             // the trigger flash
    const char* beep;            // the trigger beep
    const char* delayLast;       // the constant of the delay event, D - 1 ("" without delay)
};

class TriggerCountsTest : public testing::TestWithParam<CountsCase> {};

// Runs each case for the plain and the pre-touch trigger, each on a fresh set-up, because a second
// trigger on the same builder would be refused. Both have to derive the same lengths, timer ends,
// flash and beep from the averaging, the delay and the cycle period.
TEST_P(TriggerCountsTest, WritesTheDerivedNumbers)
{
    const CountsCase& c = GetParam();
    for (const bool preTouch : {false, true}) {
        SCOPED_TRACE(preTouch ? "pre-touch" : "plain");
        TriggeringSetup setup(c.cyclePeriod, c.cyclePeriod != 0);
        setup.DefineProbe();
        TriggerCall call;
        call.averaging = c.averaging;
        call.delay_s = c.delay_s;
        ASSERT_EQ(preTouch ? call.RunPreTouch(setup.builder) : call.Run(setup.builder), 0);
        const std::string document = setup.Document();
        // With a delay the buffer collects the delayed copy of the trigger point; without one it
        // reads the recorded triggers directly.
        const std::string source = c.delay_s > 0 ? "Aerotip AT-7 Trigger Point Delay Copy" : "Record Aerotip AT-7 Triggers";
        // a standard variable's length 1 goes without saying
        const std::string length = std::string(c.bufferLength) == "1" ? "" : "<Length>" + std::string(c.bufferLength) + "</Length>\n";
        EXPECT_NE(document.find("<Variable id=\"Aerotip AT-7 Trigger Buffer\">\n<Source ref=" + Q(source) + "/>\n" +
                                length + "</Variable>\n"),
                  std::string::npos);
        // The averaging takes two parameters, the buffer length and the number of poses wanted,
        // both printed with six decimals: 9.000000 and 6.000000 in the first case.
        EXPECT_NE(document.find("<Function>AverageValid6D</Function>\n<Parameter>" + std::string(c.bufferLength) +
                                ".000000</Parameter>\n<Parameter>" + std::to_string(c.averaging) + ".000000</Parameter>\n"),
                  std::string::npos);
        // The timer counts from 0, so a buffer of 9 poses is full when it shows 8.
        EXPECT_NE(document.find(ConstOn("Aerotip AT-7 Trigger Timer Timer", c.bufferTimerLast)), std::string::npos);
        const std::string flash = TriggerFeedback(c.led, "AT-7 Led Feedback") + TriggerFeedback(c.beep, "AT-7 Beeper Feedback");
        // Flash and beep are the same in both operations, but what stands before them differs.
        // Pre-touch first ends a running beep with BEEP,0, while the plain trigger hangs them
        // directly on its beep value.
        if (preTouch) {
            EXPECT_NE(document.find(TriggerFeedback("BEEP,0", "AT-7 Beeper Feedback") + flash), std::string::npos);
        } else {
            EXPECT_NE(document.find("<Source ref=\"Aerotip AT-7 Beep On Trigger Value\"/>\n" + flash), std::string::npos);
        }
        if (*c.delayLast != '\0') {
            EXPECT_NE(document.find(ConstOn("Aerotip AT-7 Trigger Delay Timer Timer", c.delayLast)), std::string::npos);
        } else {
            // A delay of 0 must leave out the timer altogether, not write one that ends at once.
            EXPECT_EQ(document.find("Trigger Delay Timer"), std::string::npos);
        }
    }
}

// L is the averaging plus its half, rounded down: 7 + 3 = 10 and 1 + 0 = 1. The cycle c is the
// period in whole milliseconds, d is c x L but at least 200, p is a tenth of d but at least 50,
// and t = d + p. The flash repeats t three times; the beep carries t, 0, p, 1500 and t. D is the
// delay in whole cycles, and its event waits for D - 1.
INSTANTIATE_TEST_SUITE_P(
    Triggers, TriggerCountsTest,
    testing::Values(
        // L = 9, d = max(10 x 9, 200) = 200, p = max(20, 50) = 50, t = 250
        CountsCase{"Six", 6, 0, 10000, "9", "8", "LED,ACQUISITION,250,250,250", "BEEP,250,0,50,1500,250", ""},
        // L = 60, d = 600, p = 60, t = 660
        CountsCase{"Forty", 40, 0, 10000, "60", "59", "LED,ACQUISITION,660,660,660", "BEEP,660,0,60,1500,660", ""},
        CountsCase{"Seven", 7, 0, 10000, "10", "9", "LED,ACQUISITION,250,250,250", "BEEP,250,0,50,1500,250", ""},
        CountsCase{"One", 1, 0, 10000, "1", "0", "LED,ACQUISITION,250,250,250", "BEEP,250,0,50,1500,250", ""},
        // D = 2 000 000 / 10 000 = 200
        CountsCase{"DelayTwo", 6, 2, 10000, "9", "8", "LED,ACQUISITION,250,250,250", "BEEP,250,0,50,1500,250", "199"},
        // c = 16: d = floor(16 x 60) = 960, p = 96, t = 1056; D = 2 000 000 / 16667 = 119.99 -> 119
        CountsCase{"SlowCycle", 40, 2, 16667, "60", "59", "LED,ACQUISITION,1056,1056,1056", "BEEP,1056,0,96,1500,1056",
                   "118"},
        // the largest averaging whose buffer fits: L = 2147483647; without cameras c = 0 and t = 200 + 50
        CountsCase{"LargestBuffer", 1431655765, 0, 0, "2147483647", "2147483646", "LED,ACQUISITION,250,250,250",
                   "BEEP,250,0,50,1500,250", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the pieces the arguments and settings select ---------------------------

const char kMessageFeedback[] = "Vorn Message Feedback";
// The two names below belong to the probe AT-7, while the message feedback above is named without
// a serial.
const char kTriColor[] = "AT-7 TriColor Led Feedback";
const char kBeeper[] = "AT-7 Beeper Feedback";

// Leaves the event open after the message, so callers append the actions they expect and, where
// nothing else may follow, the closing tag.
std::string MessageEvent(const std::string& message)
{
    return "<Source ref=\"Probe Control\"/>\n<Message>" + message + "</Message>\n";
}

// What a call adds to a set-up with the probe's settings.
std::string Triggered(const TriggerCall& call, const ZProbeSettings& settings = {}, bool preTouch = false)
{
    // Each call works on a set-up of its own, so a test can compare several variants without one
    // trigger blocking the next. The result check is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    TriggeringSetup setup;
    setup.DefineProbe(settings);
    const std::string before = setup.Document();
    EXPECT_EQ(preTouch ? call.RunPreTouch(setup.builder) : call.Run(setup.builder), 0);
    return AddedLines(before, setup.Document());
}

// Scan button mode 2 with worker lists turns the long press of each listed button into the start
// of scanning and its release into the end. The test demands both events for all four buttons.
TEST(TriggerAerotip, WorkerScanningListsMakeLongPressesScan)
{
    TriggerCall call;
    call.starts = kWorkerStarts;
    call.stops = kWorkerStops;
    call.beepOnLongPress = true;
    const std::string document = Triggered(call, ScanSettings(2, 0));
    for (const char* button : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(button);
        // The closing tag makes this the complete event: while scanning, the beep updater and the
        // trigger output are stopped and the scan group is started. The beep ends in 5 here,
        // without a time step; with ten cycles per point the last number grows to 95, as a later
        // test shows.
        const std::string start = MessageEvent(std::string("AT-7,") + button + ",LONGPRESSED") +
                                  Output("Stop", "Aerotip AT-7 Beep On Trigger Updater Group") +
                                  Output("Stop", "Send Aerotip AT-7 Trigger Out Group") +
                                  TriggerFeedback("LED,EXTERIORBUTTON,-1,-1,-1", "AT-7 Led Feedback") +
                                  Output("Start", "Aerotip AT-7 Take Scan Points Group") +
                                  TriggerFeedback("BEEP,-1,1000,5,0,5", kBeeper) + "</MessageEvent>\n";
        EXPECT_EQ(Count(document, start), 1u);
        // Undoes the start event action by action: the same two groups run again, the light goes
        // to 0, the scan group stops and BEEP,0 ends the beep that was started without limit.
        const std::string stop = MessageEvent(std::string("AT-7,") + button + ",LONGRELEASED") +
                                 Output("Start", "Aerotip AT-7 Beep On Trigger Updater Group") +
                                 Output("Start", "Send Aerotip AT-7 Trigger Out Group") +
                                 TriggerFeedback("LED,EXTERIORBUTTON,0,0,0", "AT-7 Led Feedback") +
                                 Output("Stop", "Aerotip AT-7 Take Scan Points Group") +
                                 TriggerFeedback("BEEP,0", kBeeper) + "</MessageEvent>\n";
        EXPECT_EQ(Count(document, stop), 1u);
    }
    EXPECT_NE(document.find("<Operation id=\"Aerotip AT-7 Send Scan Point Out\">"), std::string::npos);
    // Without a time step no separate output group may exist. That group belongs to the timed
    // variant, where a timer decides when a point goes out.
    EXPECT_EQ(document.find("Aerotip AT-7 Send Scan Point Out Group"), std::string::npos);
    // scanning takes the long presses: no continuous beep on them
    EXPECT_EQ(document.find("BEEP,-1,800,-1"), std::string::npos);
}

// With scan button mode 0 neither the lists nor the step are looked at, so conflicting buttons and
// a step of -5 ms pass where mode 2 would refuse them.
TEST(TriggerAerotip, ScanButtonModeZeroSetsUpNoScanning)
{
    TriggerCall call;
    call.starts = {4, 6};   // would conflict if scanning were set up
    call.stops = {13};
    call.beepOnLongPress = true;
    const std::string document = Triggered(call, ScanSettings(0, 1, -5.0));
    EXPECT_EQ(document.find("Aerotip Scanning Output"), std::string::npos);
    EXPECT_EQ(document.find("Send Scan Point Out"), std::string::npos);
    // As scanning does not claim the long presses here, the continuous beep goes on all four
    // buttons, and the four releases each stop it.
    EXPECT_EQ(Count(document, TriggerFeedback("BEEP,-1,800,-1", kBeeper)), 4u);
    EXPECT_EQ(Count(document, TriggerFeedback("BEEP,0", kBeeper)), 4u);
    EXPECT_NE(document.find(MessageEvent("AT-7,4,LONGRELEASED") + TriggerFeedback("BEEP,0", kBeeper)), std::string::npos);
    // the take-scan-points pieces are there in every case
    EXPECT_NE(document.find("<EvaluationGroup id=\"Aerotip AT-7 Take Scan Points Group\">"), std::string::npos);
}

// Only mode 1 adds an event on the short release of button 0 that sends STARTSCANNING. The call
// has empty lists, so none of the modes, 2 included, may create a scanning output.
TEST(TriggerAerotip, OnlyScanButtonModeOneStartsScanningFromButtonZero)
{
    const std::string startScanning =
        MessageEvent("AT-7,0,SHORTRELEASED") + TriggerFeedback("STARTSCANNING", "Vorn Command Feedback");
    for (const int32_t mode : {0, 1, 2, 3}) {
        SCOPED_TRACE(mode);
        const std::string document = Triggered(TriggerCall{}, ScanSettings(mode, 0));
        EXPECT_EQ(Count(document, startScanning), mode == 1 ? 1u : 0u);
        EXPECT_EQ(document.find("Aerotip Scanning Output"), std::string::npos);
    }
}

// Compares the two ways of spacing scan points. A time step counts cycles with a timer and sets
// the rhythm of the beep started by the long press; a position step sends a point after a distance
// and beeps for each point instead.
TEST(TriggerAerotip, TimeAndPositionStepsPickTheirScanPieces)
{
    TriggerCall call;
    call.starts = kWorkerStarts;
    call.stops = kWorkerStops;
    // N = 100 000 / 10 000 = 10, h = 5, h + 9 c = 95
    const std::string timed = Triggered(call, ScanSettings(2, 1, 100.0));
    EXPECT_EQ(Count(timed, TriggerFeedback("BEEP,-1,1000,5,0,95", kBeeper)), 4u);
    // Ten cycles of 10 ms make the step of 100 ms, and the timer, counting from 0, ends at 9.
    EXPECT_NE(timed.find(ConstOn("Aerotip AT-7 Send Scan Point Out Group Timer", "9")), std::string::npos);
    EXPECT_NE(timed.find(Output("Start", "Aerotip AT-7 Send Scan Point Out Group") + "</TransitionEvent>\n"),
              std::string::npos);

    ZProbeSettings position = ScanSettings(2, 7);
    position.SetScanPositionStep_mm(0.5);
    const std::string stepped = Triggered(call, position);
    // With a position step the long press starts no beep, so the releases need no BEEP,0 either
    // and the count has to be zero.
    EXPECT_EQ(stepped.find("BEEP,-1,1000"), std::string::npos);
    EXPECT_EQ(Count(stepped, TriggerFeedback("BEEP,0", kBeeper)), 0u);
    EXPECT_NE(stepped.find("<Source ref=\"Aerotip AT-7 Distance Triggered Scan Point\"/>\n" +
                           TriggerFeedback("BEEP,501,0,1,1000,500", kBeeper)),
              std::string::npos);
    // The distance is compared with the step in millimetres, printed with six decimals.
    EXPECT_NE(stepped.find("<Const value=\"0.500000\"/>"), std::string::npos);
}

// With noButtonTrigger the short releases of the buttons set off nothing, and the TAKETRIGGER
// message remains as the way to trigger.
TEST(TriggerAerotip, NoButtonTriggerLeavesOnlyTheProgramsTrigger)
{
    TriggerCall call;
    call.noButtonTrigger = true;
    const std::string document = Triggered(call);
    EXPECT_EQ(document.find("SHORTRELEASED"), std::string::npos);
    EXPECT_NE(document.find("<Source ref=\"Vorn Control\"/>\n<Message>TAKETRIGGER</Message>\n" +
                            Output("Sample", "Aerotip AT-7 Beep On Trigger Updater Group") +
                            Output("Start", "Record Aerotip AT-7 Triggers Group")),
              std::string::npos);
    // The same call with the flag cleared shows the contrast: each of the four buttons now samples
    // the beep updater on its short release.
    call.noButtonTrigger = false;
    EXPECT_EQ(Count(Triggered(call), "SHORTRELEASED</Message>\n" + Output("Sample", "Aerotip AT-7 Beep On Trigger Updater Group")),
              4u);
}

// With outputTriggerBuffer the output copies the buffer itself instead of the averaged pose.
// Sending then needs no evaluation group, and the events that judge the averaged point, for tip
// slip and for status 40, are gone.
TEST(TriggerAerotip, OutputTriggerBufferSendsTheBufferWithoutSlipGate)
{
    TriggerCall call;
    call.outputTriggerBuffer = true;
    // Scanning is switched on as well because its start and stop events name the trigger output
    // group in the ordinary case; the search below proves that they do not refer to it here.
    call.starts = kWorkerStarts;
    call.stops = kWorkerStops;
    const std::string document = Triggered(call, ScanSettings(2, 0));
    EXPECT_NE(document.find("<Operation id=\"Send Aerotip AT-7 Trigger Out\">\n<Function>Copy6D</Function>\n"
                            "<Operand ref=\"Aerotip AT-7 Trigger Buffer\"/>\n"),
              std::string::npos);
    EXPECT_EQ(document.find("Send Aerotip AT-7 Trigger Out Group"), std::string::npos);
    EXPECT_EQ(document.find("<Source ref=\"Aerotip AT-7 Tip Slip Error\"/>"), std::string::npos);
    EXPECT_EQ(document.find("<Status index=\"0\"/>\n<Const value=\"40\"/>\n</Equal>"), std::string::npos);
    // the status alarms stay
    EXPECT_EQ(Count(document, TriggerFeedback("RED", kTriColor)), 2u);
}

// A status of exactly 40 marks a doubtful point. It gives message 6 either way, and the setting
// only chooses between an orange and a red light, for plain and pre-touch triggers alike.
TEST(TriggerAerotip, OrangePointsFollowTheSetting)
{
    for (const bool preTouch : {false, true}) {
        for (const bool allow : {false, true}) {
            SCOPED_TRACE(std::to_string(preTouch) + std::to_string(allow));
            TriggerCall call;
            call.allowOrange = allow;
            const std::string document = Triggered(call, {}, preTouch);
            // The closing tag at the end rules out further actions. The order matters too: this
            // event sends the message before the light, whereas the alarm above 40 sends the light
            // first.
            const std::string doubtful =
                "<Source ref=\"Averaged Aerotip AT-7 Trigger\"/>\n<Condition>\n<Equal>\n<Status index=\"0\"/>\n"
                "<Const value=\"40\"/>\n</Equal>\n</Condition>\n" +
                TriggerFeedback("6", kMessageFeedback) + TriggerFeedback(allow ? "ORANGE" : "RED", kTriColor) + "</ConditionEvent>\n";
            EXPECT_EQ(Count(document, doubtful), 1u);
            // above 40: the alarm with "RED" and message 8 in both cases
            EXPECT_NE(document.find("<Const value=\"40\"/>\n</Greater>"), std::string::npos);
            EXPECT_NE(document.find(TriggerFeedback("RED", kTriColor) + TriggerFeedback("8", kMessageFeedback)), std::string::npos);
        }
    }
}

// Both outputs have to lie in the one group labelled for triggers, in the order trigger, then
// scanning.
TEST(TriggerAerotip, OutputChannelsLieInTheTriggerGroup)
{
    TriggeringSetup setup;
    setup.DefineProbe(ScanSettings(2, 0));
    TriggerCall call;
    call.starts = kWorkerStarts;
    call.stops = kWorkerStops;
    ASSERT_EQ(call.Run(setup.builder), 0);
    const std::string document = setup.Document();
    // channel 0 is the tracking output
    EXPECT_NE(document.find("<OutputChannelGroup>\n<Label>\nVorn Trigger Out\n</Label>\n"
                            "<OutputChannel device=\"Pylo output driver\" nr=\"1\" id=\"Aerotip Trigger Output\">\n"
                            "<Source ref=\"Send Aerotip AT-7 Trigger Out\"/>\n</OutputChannel>\n"
                            "<OutputChannel device=\"Pylo output driver\" nr=\"2\" id=\"Aerotip Scanning Output\">\n"
                            "<Source ref=\"Aerotip AT-7 Send Scan Point Out\"/>\n</OutputChannel>\n"),
              std::string::npos);
    // One entry per channel group of the device: the trigger output is in the first, tracking in
    // the second and scanning in the fourth. The numbers follow the order of creation, which is
    // why the first group holds channel 1 and not 0.
    EXPECT_EQ(DeviceChannels(document), (std::vector<std::string>{"1", "0", "", "2", ""}));
}

// Whichever trigger comes first, both kinds are refused afterwards with 1230014 and exclusive
// scanning with 1230034. The successful call records the probe as triggered and leaves it tracked.
TEST(TriggerAerotip, ExcludesTheOtherTriggeringAndExclusiveScanning)
{
    for (const bool preTouchFirst : {false, true}) {
        SCOPED_TRACE(preTouchFirst);
        TriggeringSetup setup;
        setup.DefineProbe();
        const TriggerCall call;
        ASSERT_EQ(preTouchFirst ? call.RunPreTouch(setup.builder) : call.Run(setup.builder), 0);
        EXPECT_EQ(setup.access.TriggeredAerotipSerial(), kTestAerotip);
        EXPECT_EQ(setup.access.TrackedAerotipSerial(), kTestAerotip);
        EXPECT_FALSE(setup.access.ExclusiveScanningDefined());
        EXPECT_EQ(call.Run(setup.builder), 1230014);
        EXPECT_EQ(call.RunPreTouch(setup.builder), 1230014);
        EXPECT_EQ(setup.builder.ExclusiveScanningAerotip(kTestAerotip), 1230034);
    }
}

// An empty tracked serial is no conflict, unlike the serial of another probe, which the refusal
// cases expect to fail with 1230015. Triggering does not start tracking on its own.
TEST(TriggerAerotip, AcceptsAnUntrackedProbe)
{
    TriggeringSetup setup;
    setup.DefineProbe();
    setup.access.SetTrackedAerotipSerial("");
    EXPECT_EQ(TriggerCall{}.Run(setup.builder), 0);
    EXPECT_EQ(setup.access.TrackedAerotipSerial(), "");
}

// The lists would conflict and the settings ask for time-step scanning, yet the document has to
// equal that of a call with empty lists.
TEST(TriggerAerotipPreTouch, IgnoresScanningListsAndPreTouchDelay)
{
    TriggerCall plain;
    TriggerCall lists;
    lists.starts = {4, 6};
    lists.stops = {13};
    const ZProbeSettings settings = ScanSettings(2, 1, 100.0);
    const std::string document = Triggered(plain, settings, true);
    EXPECT_EQ(Triggered(lists, settings, true), document);
    TriggeringSetup setup;
    setup.DefineProbe(settings);
    const std::string before = setup.Document();
    // Calls the builder directly because RunPreTouch fixes the pre-touch delay at 350. Even -70000
    // is accepted and gives the same text, so the value neither gets checked nor reaches the
    // document.
    ASSERT_EQ(setup.builder.TriggerAerotipPreTouch(kTestAerotip, 6, 0, {}, -70000), 0);
    EXPECT_EQ(AddedLines(before, setup.Document()), document);
    EXPECT_EQ(document.find("Scan Point"), std::string::npos);
}

// For the plain trigger these lists hand the long presses to scanning and suppress the beep.
// Pre-touch sets up no scanning, so all four buttons keep it.
TEST(TriggerAerotipPreTouch, BeepsOnLongPressWhateverTheLists)
{
    TriggerCall call;
    call.starts = kWorkerStarts;
    call.stops = kWorkerStops;
    call.beepOnLongPress = true;
    const std::string document = Triggered(call, ScanSettings(2, 0), true);
    EXPECT_EQ(Count(document, TriggerFeedback("BEEP,-1,800,-1", kBeeper)), 4u);
}

// A pre-touch trigger must not send a point by itself. The output group is sampled in a single
// place, and what goes out is the pose computed from pre-touch and touch, not the averaged
// trigger.
TEST(TriggerAerotipPreTouch, OnlyTheTouchSendsThePoint)
{
    const std::string document = Triggered(TriggerCall{}, {}, true);
    EXPECT_EQ(document.find("<Source ref=\"Aerotip AT-7 Tip Slip Error\"/>"), std::string::npos);
    EXPECT_EQ(document.find("<UpdateEvent>\n<Source ref=\"Aerotip AT-7 Beep On Trigger Value\"/>"), std::string::npos);
    EXPECT_EQ(Count(document, TriggerFeedback("19", kMessageFeedback)), 1u);
    EXPECT_EQ(Count(document, Output("Sample", "Send Aerotip AT-7 Trigger Out Group")), 1u);
    EXPECT_NE(document.find("<Evaluation id=\"Send Aerotip AT-7 Trigger Out\">\n<Function>Copy6D</Function>\n"
                            "<Operand ref=\"Aerotip AT-7 PretouchPose\"/>\n"),
              std::string::npos);
    // the pre-touch and touch events close the condition events
    const std::string touch = ConstOn("Aerotip AT-7 Beep On Trigger Value", "0");
    // The events are told apart by the beep value: 0 for the pre-touch and 1 for the touch. Both
    // write the constant before the value, so ConstOn cannot describe them.
    const size_t preTouchAt = document.find("<Source ref=\"Aerotip AT-7 Beep On Trigger Value\"/>\n<Condition>\n<Equal>\n"
                                            "<Const value=\"0\"/>\n<Value index=\"0\"/>\n");
    const size_t touchAt = document.find("<Source ref=\"Aerotip AT-7 Beep On Trigger Value\"/>\n<Condition>\n<Equal>\n"
                                         "<Const value=\"1\"/>\n<Value index=\"0\"/>\n");
    ASSERT_NE(preTouchAt, std::string::npos);
    ASSERT_NE(touchAt, std::string::npos);
    EXPECT_LT(preTouchAt, touchAt);
    // touchAt lies inside its event, behind the opening tag, so any tag found from here on would
    // belong to a later event.
    EXPECT_EQ(document.find("<ConditionEvent>", touchAt), std::string::npos);
    // Rules out the usual operand order with value first, so the event for 0 exists only in the
    // form searched for above.
    EXPECT_EQ(document.find(touch), std::string::npos);
}

// The smallest counts the checks let through (L = 1, D = 1, N = 1) are all
// values the set-up elements take: no element raises an error of its own
// under the operation's success.
TEST(TriggerAerotip, SmallestCountsRaiseNoModelError)
{
    // Variant 0 is the plain trigger, 1 the pre-touch and 2 exclusive scanning; all use the same
    // small settings.
    for (const int variant : {0, 1, 2}) {
        SCOPED_TRACE(variant);
        TriggeringSetup setup(1000000);   // D = 1 s x 10^6 / 10^6 us = 1
        setup.DefineProbe(ScanSettings(2, 1, 0.0));
        // Plants an error of a known code. An element that raised one of its own would change the
        // code or the count, and an operation that cleared the handler would lose 4711, so the
        // checks below notice both.
        GetThreadErrorHandler()->SetRootError(4711, "before the call");
        TriggerCall call;
        call.averaging = 1;
        call.delay_s = 1;
        call.starts = kWorkerStarts;
        call.stops = kWorkerStops;
        const int result = variant == 0   ? call.Run(setup.builder)
                           : variant == 1 ? call.RunPreTouch(setup.builder)
                                          : setup.builder.ExclusiveScanningAerotip(kTestAerotip);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 4711);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
    }
}

// ---- debug masks and value types of the variables -------------------------

struct DebugVariable {
    const char* id;
    // A variable gets a debug copy when its mask shares a bit with the set-up's category: 0x12 is
    // copied for 0x02 and for 0x10, but not for 0x01.
    uint32_t mask;
    const char* copy;   // the debug copy's function: the variable's value type
};

// The variables an operation adds, in order, with their debug masks.
struct TriggerDebugCase {
    const char* name;
    std::vector<DebugVariable> variables;
    // Receives a set-up whose probe is already defined with time-step scanning, and returns the
    // operation's result code.
    int (*run)(TriggeringSetup&);
};

class TriggeringDebugMaskTest : public testing::TestWithParam<TriggerDebugCase> {};

// For each category, collects the ids of the debug channels in the added text and compares them
// with the table's variables whose mask matches. Comparing whole vectors also catches a wrong
// order, a duplicate or a copy that the table does not list.
TEST_P(TriggeringDebugMaskTest, CopiesTheVariablesOfEachDebugCategory)
{
    // No variable in the tables carries 0x04, so that category has to yield no copies at all,
    // while 0xFF has to yield every one.
    for (const uint8_t category : {0x01, 0x02, 0x04, 0x10, 0x20, 0x40, 0xFF}) {
        SCOPED_TRACE(category);
        TriggeringSetup setup(10000, true, category);
        setup.DefineProbe(ScanSettings(2, 1, 100.0));
        const std::string before = setup.Document();
        ASSERT_EQ(GetParam().run(setup), 0);
        const std::string added = AddedLines(before, setup.Document());
        std::vector<std::string> copied;
        // The space after the tag name keeps the search from stopping at OutputChannelGroup tags.
        for (size_t at = added.find("<OutputChannel "); at != std::string::npos;
             at = added.find("<OutputChannel ", at + 1)) {
            // 5 is the length of the searched text, from the space to the opening quote, so id
            // points at the first character of the name.
            const size_t id = added.find(" id=\"", at) + 5;
            const std::string channel = added.substr(id, added.find('"', id) - id);
            // Ordinary channels such as the trigger output lack this suffix and are skipped;
            // cutting it off leaves the variable's id.
            const size_t suffix = channel.rfind(" Debug Output");
            if (suffix != std::string::npos) copied.push_back(channel.substr(0, suffix));
        }
        std::vector<std::string> expected;
        for (const DebugVariable& variable : GetParam().variables) {
            if ((variable.mask & category) == 0) continue;
            expected.push_back(variable.id);
            // The copy function has to fit the variable's value, one number, a position or a pose,
            // so the function name stands in the table as well.
            EXPECT_NE(added.find(std::string("<Function>") + variable.copy + "</Function>\n<Operand ref=\"" +
                                 variable.id + "\"/>\n</Operation>"),
                      std::string::npos)
                << variable.id;
        }
        EXPECT_EQ(copied, expected);
    }
}

// The delay brings in the delay timer and the point held for it, and the lists bring in the scan
// variables, so this one run covers all the optional variables of its table.
int RunTrigger(TriggeringSetup& setup)
{
    TriggerCall call;
    call.delay_s = 2;
    call.starts = kWorkerStarts;
    call.stops = kWorkerStops;
    return call.Run(setup.builder);
}

// Needs no lists, as pre-touch ignores them along with the scan settings; its table therefore has
// no scan variables.
int RunPreTouch(TriggeringSetup& setup)
{
    return TriggerCall{}.RunPreTouch(setup.builder);
}

int RunExclusive(TriggeringSetup& setup)
{
    return setup.builder.ExclusiveScanningAerotip(kTestAerotip);
}

// Each table is in the order in which the operation adds its variables, which the test compares. A
// new variable has to be entered at its place, not at the end.
INSTANTIATE_TEST_SUITE_P(
    Operations, TriggeringDebugMaskTest,
    testing::Values(
        TriggerDebugCase{"TriggerWithDelayAndTimeStep",
                  {{"Aerotip AT-7 Trigger Point For Delaying", 0x40, "Copy6D"},
                   {"Aerotip AT-7 Trigger Buffer", 0x12, "Copy6D"},
                   {"Aerotip AT-7 Trigger Delay Timer Timer", 0x40, "Copy1D"},
                   {"Averaged Aerotip AT-7 Trigger", 0x11, "Copy6D"},
                   {"Maximal Aerotip AT-7 Tip Amplitude", 0x20, "Copy1D"},
                   {"Aerotip AT-7 Tip Slip Error", 0x20, "Copy1D"},
                   {"Aerotip AT-7 Beep On Trigger Value", 0x40, "Copy1D"},
                   {"Aerotip AT-7 Scanned Point", 0x10, "Copy6D"},
                   {"Aerotip AT-7 Trigger Timer Timer", 0x40, "Copy1D"},
                   {"Aerotip AT-7 Send Scan Point Out Group Timer", 0x40, "Copy1D"},
                   {"Aerotip AT-7 Scanned Point Output", 0x10, "Copy6D"}},
                  RunTrigger},
        TriggerDebugCase{"PreTouch",
                  {{"Aerotip AT-7 Trigger Buffer", 0x12, "Copy6D"},
                   {"Averaged Aerotip AT-7 Trigger", 0x11, "Copy6D"},
                   {"Maximal Aerotip AT-7 Tip Amplitude", 0x20, "Copy1D"},
                   {"Aerotip AT-7 Tip Slip Error", 0x20, "Copy1D"},
                   {"Aerotip AT-7 Beep On Trigger Value", 0x40, "Copy1D"},
                   {"Aerotip AT-7 Trigger Timer Timer", 0x40, "Copy1D"},
                   {"Aerotip AT-7 Pretouch Point", 0x12, "Copy6D"},
                   {"Aerotip AT-7 Pretouch3DPos", 0x12, "Copy3D"},
                   {"Aerotip AT-7 Touch3DPos", 0x12, "Copy3D"},
                   {"Aerotip AT-7 PretouchDistanceVector", 0x12, "Copy3D"},
                   {"Aerotip AT-7 PretouchZAxis", 0x12, "Copy3D"},
                   {"Aerotip AT-7 PretouchPose", 0x11, "Copy6D"}},
                  RunPreTouch},
        TriggerDebugCase{"ExclusiveTimeStep",
                  {{"Aerotip AT-7 Toggler", 0x10, "Copy1D"},
                   {"Aerotip AT-7 Scanned Point", 0x11, "Copy6D"},
                   {"Aerotip AT-7 Send Scan Point Out Group Timer", 0x40, "Copy1D"},
                   {"Aerotip AT-7 Scanned Point Output", 0x10, "Copy6D"}},
                  RunExclusive}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- whole pieces, written out from the tables ---------------------------

// What TriggerAerotip adds for a probe tracked on a camera of 10000 us, with
// 6 averaged poses after a delay of 2 s and the worker's scanning buttons,
// one scan point per 100 ms (ScanButtonMode 2, ScanTriggerMode 1).
TEST(TriggerAerotip, GoldenWithDelayAndTimeStepScanning)
{
    TriggeringSetup setup;
    setup.DefineProbe(ScanSettings(2, 1, 100.0));
    const std::string before = setup.Document();
    TriggerCall call;
    call.delay_s = 2;
    call.starts = kWorkerStarts;
    call.stops = kWorkerStops;
    call.allowOrange = true;
    call.beepOnLongPress = true;
    ASSERT_EQ(call.Run(setup.builder), 0);
    const std::string golden = TriggeringGolden("triggering-delay-scanning.xml");
    // Stops on an empty golden text, so that a file without content cannot match an addition that
    // is empty as well.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(AddedLines(before, setup.Document()), golden);
}

// TriggerAerotipPreTouch with 6 averaged poses, no delay, orange refused.
TEST(TriggerAerotipPreTouch, Golden)
{
    TriggeringSetup setup;
    setup.DefineProbe();
    // Taken between defining the probe and triggering, so the golden file holds only what the
    // trigger adds.
    const std::string before = setup.Document();
    ASSERT_EQ(TriggerCall{}.RunPreTouch(setup.builder), 0);
    const std::string golden = TriggeringGolden("triggering-pretouch.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(AddedLines(before, setup.Document()), golden);
}

// ---- every refusal ------------------------------------------------------

enum class TriggerOperation { Trigger, PreTouch, Exclusive };

// The defaults describe a set-up that all three operations accept: cameras at 10 ms, the probe
// defined and tracked, nothing triggered. A case changes only what its refusal needs, and
// sometimes a later condition to prove the order of the checks.
struct TriggerRefusal {
    std::string name;
    TriggerOperation operation;
    int code;
    // Written without the parentheses; the test adds them when it puts the expected error text
    // together. The values inside are text as the builder prints them, such as 1e+12 or nan.
    const char* parameters;   // the parameter string after the text, "" for none
    uint32_t cyclePeriod = 10000;
    bool cameras = true;
    bool defineProbe = true;
    bool exclusive = false;
    const char* triggered = "";
    const char* tracked = "AT-7";
    TriggerCall call = {};
    ZProbeSettings settings = {};
};

class TriggeringRefusalTest : public testing::TestWithParam<TriggerRefusal> {};

// Forces the state a case asks for, runs its operation and demands the right code, exactly one
// error with the right text, and a document and records that are the same as before the call.
TEST_P(TriggeringRefusalTest, RefusesBeforeAnyChange)
{
    const TriggerRefusal& c = GetParam();
    TriggeringSetup setup(c.cyclePeriod, c.cameras);
    if (c.defineProbe) setup.DefineProbe(c.settings);
    // The serials and the exclusive flag are set directly, after the probe is defined, so a state
    // can be built without running the operation that normally leads to it. The snapshots below
    // have to follow, or these changes would count as made by the call.
    setup.access.SetTrackedAerotipSerial(c.tracked);
    setup.access.SetTriggeredAerotipSerial(c.triggered);
    setup.access.SetExclusiveScanningDefined(c.exclusive);
    const std::string document = setup.Document();
    const std::string records = setup.Records();

    int result = 0;
    switch (c.operation) {
    case TriggerOperation::Trigger: result = c.call.Run(setup.builder); break;
    case TriggerOperation::PreTouch: result = c.call.RunPreTouch(setup.builder); break;
    case TriggerOperation::Exclusive: result = setup.builder.ExclusiveScanningAerotip(kTestAerotip); break;
    }

    EXPECT_EQ(result, c.code);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.code);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
    std::string text = ZErrorMap::GetInstance().GetErrorText(c.code);
    // Makes sure the code has an entry in the error map; otherwise the comparison below could
    // match on the fallback text.
    EXPECT_NE(text, "Undocumented error code");
    if (*c.parameters != '\0') text += std::string("(") + c.parameters + ")";
    EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(), text);
    EXPECT_EQ(setup.Document(), document);
    EXPECT_EQ(setup.Records(), records);
}

// The name is copied, so a temporary string will do, but parameters is kept as a pointer. Pass
// string literals, which outlive the cases.
TriggerRefusal Refusal(const char* name, TriggerOperation operation, int code, const char* parameters = "")
{
    TriggerRefusal c;
    c.name = name;
    c.operation = operation;
    c.code = code;
    c.parameters = parameters;
    return c;
}

// Builds the cases with small helpers that append one and return a reference to it for further
// changes. The next append may move the vector's elements, so finish with one reference before
// adding another case.
std::vector<TriggerRefusal> TriggerRefusalCases()
{
    std::vector<TriggerRefusal> cases;
    for (const TriggerOperation operation : {TriggerOperation::Trigger, TriggerOperation::PreTouch}) {
        const std::string op = operation == TriggerOperation::Trigger ? "Trigger" : "PreTouch";
        // Puts the operation in front of the name, since both triggers go through the same list
        // and test names have to be unique.
        const auto add = [&](const char* name, int code, const char* parameters = "") -> TriggerRefusal& {
            cases.push_back(Refusal((op + name).c_str(), operation, code, parameters));
            return cases.back();
        };
        // exclusive scanning is tested before the probe
        TriggerRefusal& exclusive = add("ExclusiveScanning", 1230033);
        exclusive.exclusive = true;
        exclusive.defineProbe = false;
        // each with the later conditions failing too, to show the order
        TriggerRefusal& undefined = add("ProbeNotDefined", 1230030, "&serial=\"AT-7\"");
        undefined.defineProbe = false;
        undefined.triggered = "AT-9";
        // Another probe is tracked as well, so getting 1230014 shows that the triggered serial is
        // tested before the tracked one.
        TriggerRefusal& triggered = add("AlreadyTriggered", 1230014);
        triggered.triggered = "AT-7";
        triggered.tracked = "AT-9";
        TriggerRefusal& tracked = add("OtherProbeTracked", 1230015);
        tracked.tracked = "AT-9";
        tracked.call.averaging = 0;
        // The negative delay would be refused too, with 1230061; the averaging is tested first.
        TriggerRefusal& noAveraging = add("NoAveraging", 1230005);
        noAveraging.call.averaging = 0;
        noAveraging.call.delay_s = -1;
        add("NegativeDelay", 1230061, "&triggerPointDelay_s=\"-1\"").call.delay_s = -1;
        // Without cameras there is no cycle period, so a delay in seconds cannot be turned into
        // cycles. With a delay of 0 the same set-up is accepted, as the LargestBuffer case shows.
        TriggerRefusal& noCycle = add("DelayWithoutCameras", 1230060);
        noCycle.cameras = false;
        noCycle.call.delay_s = 1;
        // 1 000 000 us / 2 000 000 us: D = 0
        TriggerRefusal& shortDelay = add("DelayUnderOneCycle", 1230061, "&triggerPointDelay_s=\"1\"");
        shortDelay.cyclePeriod = 2000000;
        shortDelay.call.delay_s = 1;
        // 2147483647 x 10^6 / 1000 cycles do not fit 32 bits
        TriggerRefusal& longDelay = add("DelayBeyondCounter", 1230061, "&triggerPointDelay_s=\"2147483647\"");
        longDelay.cyclePeriod = 1000;
        longDelay.call.delay_s = std::numeric_limits<int32_t>::max();
        // L = 1431655766 + 715827883 > 2147483647; without cameras the beep stays 250
        TriggerRefusal& longBuffer = add("BufferBeyond32Bits", 1230062, "&triggerAveraging=\"1431655766\"");
        longBuffer.cameras = false;
        longBuffer.call.averaging = 1431655766;
        // c = 4294: d = 4294 x 1.5 x 333334 = 2147004294, and with p the beep passes 2147483647
        TriggerRefusal& longBeep = add("BeepBeyond32Bits", 1230062, "&triggerAveraging=\"333334\"");
        longBeep.cyclePeriod = 4294000;
        longBeep.call.averaging = 333334;
    }
    // These cases run the plain trigger only, because pre-touch ignores the lists and the scan
    // settings.
    const auto scanning = [&](const char* name, int code, const char* parameters, ZProbeSettings settings,
                              std::vector<int32_t> starts, std::vector<int32_t> stops) -> TriggerRefusal& {
        cases.push_back(Refusal(name, TriggerOperation::Trigger, code, parameters));
        cases.back().settings = settings;
        cases.back().call.starts = std::move(starts);
        cases.back().call.stops = std::move(stops);
        return cases.back();
    };
    // the conflict comes before the checks of the numbers
    scanning("TriggerStartOnShortPress", 1230032, "", ScanSettings(2, 0), {6, 4}, {7}).call.delay_s = -1;
    // 13 is the short release of button 3 (4 x 3 + 1). One such entry among the stops is enough
    // for the conflict, even though the starts are all long presses.
    scanning("TriggerStopOnShortRelease", 1230032, "", ScanSettings(2, 0), kWorkerStarts, {7, 13});
    scanning("TriggerScanStepNegative", 1230063, "&scanTimeStep_ms=\"-100\"", ScanSettings(2, 1, -100.0),
             kWorkerStarts, kWorkerStops);
    // NaN compares false with every number, so a check for a negative step alone would let it
    // through.
    scanning("TriggerScanStepNotANumber", 1230063, "&scanTimeStep_ms=\"nan\"", ScanSettings(2, 1, std::nan("")),
             kWorkerStarts, kWorkerStops);
    // 10^12 ms is 10^11 cycles
    scanning("TriggerScanStepBeyondCounter", 1230063, "&scanTimeStep_ms=\"1e+12\"", ScanSettings(2, 1, 1e12),
             kWorkerStarts, kWorkerStops);
    // A time step, like the delay, has to be counted in cycles and so needs a camera's period.
    scanning("TriggerScanStepWithoutCameras", 1230060, "", ScanSettings(2, 1, 100.0), kWorkerStarts, kWorkerStops)
        .cameras = false;

    // Leaves out an operation argument, and the call field of these cases stays unused, since
    // exclusive scanning takes only the serial.
    const auto exclusive = [&](const char* name, int code, const char* parameters = "") -> TriggerRefusal& {
        cases.push_back(Refusal(name, TriggerOperation::Exclusive, code, parameters));
        return cases.back();
    };
    // each refusal with the later conditions failing too, to show the order
    TriggerRefusal& again = exclusive("ExclusiveAlreadyDefined", 1230036);
    again.exclusive = true;
    again.triggered = "AT-7";
    again.defineProbe = false;
    // The triggered probe is AT-9, not the AT-7 of the call: any triggered probe stands in the way
    // of exclusive scanning.
    TriggerRefusal& triggered = exclusive("ExclusiveProbeTriggered", 1230034);
    triggered.triggered = "AT-9";
    triggered.defineProbe = false;
    exclusive("ExclusiveProbeNotDefined", 1230037, "&serial=\"AT-7\"").defineProbe = false;
    // Scan button mode 0 does not skip the step here as it does for TriggerAerotip; exclusive
    // scanning looks at the step whatever the button mode.
    TriggerRefusal& noCycle = exclusive("ExclusiveTimeStepWithoutCameras", 1230060);
    noCycle.cameras = false;
    noCycle.settings = ScanSettings(0, 1, 100.0);
    exclusive("ExclusiveTimeStepNegative", 1230063, "&scanTimeStep_ms=\"-0.5\"").settings = ScanSettings(0, 1, -0.5);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, TriggeringRefusalTest, testing::ValuesIn(TriggerRefusalCases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
