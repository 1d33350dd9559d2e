/*
 * Checks DefineUserProbe through the document it produces, and its refusals together with those of
 * DefineAutoZolt. One test compares a whole delayed probe with a golden file; the others look for
 * single fragments, so a failure points at one part: the trigger buffer, the delay, the LED
 * inputs, the pose chain, the outputs or the reported messages. The refusal tests run one table
 * through one body, which compares the document and the builder's records before and after the
 * call. Small helpers write the fragments that recur, and most probes are named "P" on camera C1.
 */
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/UserProbeBuilder.h"

namespace {

// Gives markers that do not lie on one line from three on: (0, 0, 0), (10, 5, -2.5), (20, 0, -5).
// The y value alternates between 0 and 5 to achieve that. BuildsThePoseChainInOrder expects the
// third of them in the document, so changing the formula changes that text too.
VectorArray ProbeMarkers(int count)
{
    VectorArray markers(count, 1.0);
    for (int i = 0; i < count; ++i) markers.SetVector(i, Vector(10.0 * i, 5.0 * (i % 2), -2.5 * i, 1));
    return markers;
}

// The workpiece centre handed to each probe built here.
const Vector kCentre(0, 0, -4000, 1);

// DefineUserProbe for the probe "P" on C1 with three LEDs 1, 2, 3.
int DefineProbe(ZVornXmlBuilder& builder, int32_t averaging, int32_t delay)
{
    return builder.DefineUserProbe("C1", "P", averaging, delay, ProbeMarkers(3), {1, 2, 3}, 2.0, kCentre);
}

// `timer` is the name the timer was made from, and " Timer" is added to it as the builder's timers
// do. A name that already ends in "Timer" therefore gives "... Timer Timer", which is the real id.
// `last` is the modulus less one.
std::string TimerCondition(const std::string& timer, int last, const std::string& actions)
{
    return "<ConditionEvent>\n<Source ref=\"" + timer + " Timer\"/>\n<Condition>\n<Equal>\n<Value index=\"0\"/>\n"
           "<Const value=\"" + std::to_string(last) + "\"/>\n</Equal>\n</Condition>\n" + actions + "</ConditionEvent>\n";
}

// Fragments of this kind can be joined to check several actions of one event; their order in the
// text is then part of the check.
std::string Action(const std::string& message, const std::string& group)
{
    return "<OutputAction>\n<Message>" + message + "</Message>\n<Group ref=\"" + group + "\"/></OutputAction>\n";
}

// Stops after the parameter, so it matches the head of the evaluation and leaves the operand
// unchecked.
std::string Modulus(const std::string& timer, int modulus)
{
    return "<Evaluation id=\"" + timer + " Timer Counter\">\n<Function>CircularIncrement</Function>\n<Parameter>" +
           std::to_string(modulus) + ".000000</Parameter>\n";
}

// Covers the full document of a probe with both averaging and a delay. A delay of 2 at a cycle
// period of 10000 is 200 cycles, and an averaging of 10 gives a buffer of 15. The LED numbers 2, 4
// and 6 have gaps, so they cannot be confused with the marker numbers 1 to 3.
TEST(DefineUserProbe, DelayedProbeMatchesGoldenDocument)
{
    UserProbeTestBuilder builder({"C1"}, 8, 10000);
    VectorArray markers(3, 1.0);
    markers.SetVector(0, Vector(0, 0, 0, 1));
    markers.SetVector(1, Vector(30, 0, 0, 1));
    markers.SetVector(2, Vector(0, 40, -2.5, 1));
    ASSERT_EQ(builder.DefineUserProbe("C1", "UP", 10, 2, markers, {2, 4, 6}, 2.0, kCentre), 0);
    const std::string golden = ReadTestData("userprobe-user-probe-delayed.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ZVornXmlBuilderTestAccess(builder).Document(), golden);
}

// The buffer is one and a half times the averaging, rounded down: 10 gives 15 and 3 gives 4, from
// 4.5. An averaging of 0 is treated like 1, for the length as well as for the number of valid
// samples needed.
TEST(DefineUserProbe, TriggerBufferIsHalfAgainTheAveraging)
{
    struct Case {
        int32_t averaging;
        int buffer;        // floor(1.5 x averaging), with 0 read as 1
        int minimumValid;
    };
    for (const Case& c : {Case{10, 15, 10}, Case{1, 1, 1}, Case{0, 1, 1}, Case{3, 4, 3}}) {
        SCOPED_TRACE(c.averaging);
        UserProbeTestBuilder builder({"C1"}, 8, 10000);
        // Puts one error in place beforehand. The count must still be 1 after the call, so a value
        // refused inside the model shows up even though DefineUserProbe returns 0.
        GetThreadErrorHandler()->SetRootError(1, "before");
        ASSERT_EQ(DefineProbe(builder, c.averaging, 0), 0);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1) << "a model setter refused a value";
        const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
        // A buffer of one sample is written without a Length element, so the expected text leaves
        // it out instead of looking for a length of 1.
        const std::string length = c.buffer > 1 ? "<Length>" + std::to_string(c.buffer) + "</Length>\n" : "";
        EXPECT_NE(document.find("<Variable id=\"User Probe P Trigger Buffer\">\n<Source ref=\"Trigger User Probe P\"/>\n" +
                                length + "</Variable>\n"),
                  std::string::npos);
        EXPECT_NE(document.find("<Evaluation id=\"Average User Probe P Trigger Buffer\">\n<Function>AverageValid6D</Function>\n"
                                "<Parameter>" + std::to_string(c.buffer) + ".000000</Parameter>\n<Parameter>" +
                                std::to_string(c.minimumValid) + ".000000</Parameter>\n"
                                "<Operand ref=\"User Probe P Trigger Buffer\"/>\n</Evaluation>\n"),
                  std::string::npos);
        // The buffer length is also the period of the trigger timer, and the timer's last count
        // ends the sampling: for a buffer of 15 the group is stopped at 14 and the average is
        // sampled. If the two numbers differed, the average would be taken over a buffer that is
        // not full or has already moved on.
        EXPECT_NE(document.find(Modulus("User Probe P Trigger Timer", c.buffer)), std::string::npos);
        EXPECT_NE(document.find(TimerCondition("User Probe P Trigger Timer", c.buffer - 1,
                                               Action("Stop", "Trigger User Probe P Group") +
                                                   Action("Sample", "Average User Probe P Trigger Buffer Group"))),
                  std::string::npos);
    }
}

// Converts the delay to whole cycles, rounding down: 2 at a period of 10000 gives 200, 1 at 7000
// gives 142 from 142.86, and 3 at 1000000 gives 3. The averaging stays at 10, so the buffer length
// of 15 and the last count of 14 are the same in each case.
TEST(DefineUserProbe, TriggerPointDelayCountsCycles)
{
    struct Case {
        int32_t delay;
        uint32_t cyclePeriod;
        int cycles;   // floor(delay x 1000000 / cycle period)
    };
    for (const Case& c : {Case{2, 10000, 200}, Case{1, 7000, 142}, Case{3, 1000000, 3}}) {
        SCOPED_TRACE(c.cycles);
        UserProbeTestBuilder builder({"C1"}, 8, c.cyclePeriod);
        GetThreadErrorHandler()->SetRootError(1, "before");
        ASSERT_EQ(DefineProbe(builder, 10, c.delay), 0);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1) << "a model setter refused a value";
        const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
        const std::string copyGroup = "User Probe P Trigger Point Delay Copy Group";
        EXPECT_NE(document.find("<Variable id=\"User Probe P Trigger Point For Delaying\">\n"
                                "<Source ref=\"Trigger User Probe P\"/>\n</Variable>\n"),
                  std::string::npos);
        // With a delay the trigger buffer reads the delayed copy and no longer the trigger
        // evaluation itself, which now feeds the variable "For Delaying".
        EXPECT_NE(document.find("<Variable id=\"User Probe P Trigger Buffer\">\n"
                                "<Source ref=\"User Probe P Trigger Point Delay Copy\"/>\n<Length>15</Length>\n"),
                  std::string::npos);
        EXPECT_NE(document.find(Modulus("User Probe P Trigger Delay Timer", c.cycles)), std::string::npos);
        // As with the other timers the condition is the modulus less one, so 200 cycles end at
        // count 199, where the copy group is started.
        EXPECT_NE(document.find(TimerCondition("User Probe P Trigger Delay Timer", c.cycles - 1,
                                               Action("Start", copyGroup))),
                  std::string::npos);
        EXPECT_NE(document.find("<UpdateEvent>\n<Source ref=\"User Probe P Trigger Point Delay Copy\"/>\n" +
                                Action("Sample", "User Probe P Trigger Delay Timer Timer Counter Group")),
                  std::string::npos);
        EXPECT_NE(document.find("<UpdateEvent>\n<Source ref=\"User Probe P Trigger Point For Delaying\"/>\n" +
                                Action("Sample", copyGroup) + "</UpdateEvent>\n"),
                  std::string::npos);
        // With a delay the end of the buffer has one more action than without: the copy group is
        // stopped too, ahead of the trigger group. The undelayed form of this event is checked in
        // NoDelayOrNegativeDelayBuildsNoDelayChain.
        EXPECT_NE(document.find(TimerCondition("User Probe P Trigger Timer", 14,
                                               Action("Stop", copyGroup) + Action("Stop", "Trigger User Probe P Group") +
                                                   Action("Sample", "Average User Probe P Trigger Buffer Group"))),
                  std::string::npos);
    }
}

// A negative delay is accepted and means the same as 0, whereas a negative averaging is refused.
// The test looks for parts of the ids that just the delay chain uses, and then for the timer event
// with its two remaining actions.
TEST(DefineUserProbe, NoDelayOrNegativeDelayBuildsNoDelayChain)
{
    for (const int32_t delay : {0, -3}) {
        SCOPED_TRACE(delay);
        UserProbeTestBuilder builder({"C1"}, 8, 10000);
        ASSERT_EQ(DefineProbe(builder, 10, delay), 0);
        const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
        EXPECT_EQ(document.find("Trigger Point"), std::string::npos);
        EXPECT_EQ(document.find("Delay Timer"), std::string::npos);
        EXPECT_NE(document.find(TimerCondition("User Probe P Trigger Timer", 14,
                                               Action("Stop", "Trigger User Probe P Group") +
                                                   Action("Sample", "Average User Probe P Trigger Buffer Group"))),
                  std::string::npos);
    }
}

// LED numbers are counted per camera from 1, while the inputs are numbered through all cameras:
// the input is the camera's index times the LEDs per camera, plus the LED number. LED 5 of the
// third camera with 16 each is 2 * 16 + 5 = 37, and LED 7 of the second with 8 each is 15. The
// first camera has no offset, so its numbers stay as they are.
TEST(DefineUserProbe, LedInputsAreOffsetByTheCameraIndex)
{
    struct Case {
        std::vector<std::string> cameras;
        uint16_t ledsPerCamera;
        const char* camera;
        std::vector<int32_t> leds;
        std::vector<int> channels;
    };
    const Case cases[] = {
        {{"C1", "C2", "C3"}, 16, "C3", {5, 6, 7}, {37, 38, 39}},
        {{"C1", "C2"}, 8, "C2", {7, 1, 2}, {15, 9, 10}},
        {{"C1", "C2"}, 8, "C1", {8, 3, 4, 1}, {8, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        ZVornXmlBuilder builder(0);
        TestCameraSystem cameras(c.cameras, {c.ledsPerCamera, 0, 0, 0, 0});
        ASSERT_EQ(cameras.Define(builder), 0);
        const int count = static_cast<int>(c.leds.size());
        ASSERT_EQ(builder.DefineUserProbe(c.camera, "P", 1, 0, ProbeMarkers(count), c.leds, 2.0, kCentre), 0);
        const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
        // The constants that belong to the whole probe take the input of the first LED in the
        // caller's list as their source. It is the first in order and not the lowest: the list 8,
        // 3, 4, 1 gives input 8.
        const std::string first = "<Source ref=\"Led " + std::to_string(c.channels[0]) + " in\"/>\n";
        EXPECT_NE(document.find("<Constant id=\"User Probe P Invalid Position\">\n" + first), std::string::npos);
        EXPECT_NE(document.find("<Constant id=\"User Probe P Max Mapping Residual\">\n" + first), std::string::npos);
        for (int i = 0; i < count; ++i) {
            // The ids count the markers from 1 in list order, whatever LED each one uses, so "Led
            // 1" of a probe may well read input 15.
            const std::string n = std::to_string(i + 1);
            const std::string source = "<Source ref=\"Led " + std::to_string(c.channels[size_t(i)]) + " in\"/>\n";
            EXPECT_NE(document.find("<Variable id=\"User Probe P Led " + n + "\">\n" + source), std::string::npos) << n;
            EXPECT_NE(document.find("<Constant id=\"User Probe P Led " + n + " Model\">\n" + source), std::string::npos)
                << n;
        }
    }
}

// Follows the pose from the LED inputs to the tracked result, by the ids in document order and
// then by the operands of chosen nodes. The probe sits on the second of two cameras with 8 LEDs
// each, so its inputs are 9 to 11. The spellings "TurbeLed" and "Transfrom" are part of the ids
// and have to match to the letter.
TEST(DefineUserProbe, BuildsThePoseChainInOrder)
{
    UserProbeTestBuilder builder({"C0", "C1"}, 8, 10000);
    ASSERT_EQ(DefineProbe(builder, 10, 0), 0);
    const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
    const std::string pj = "Post Jump User Probe P";
    // Lists are compared as a whole, so a missing, added or swapped operation fails. The jump
    // correction comes after both turbulence checks, and the temperature compensation is enclosed
    // by the move to the workpiece centre and the move back.
    EXPECT_EQ(IdsAfter(document, "<Operation id=\""),
              (std::vector<std::string>{"Find User Probe P Mapping", "Dynamic Reference User Probe P",
                                        "LowPass Turbu Verification User Probe P",
                                        "HighPass Turbu Verification User Probe P",
                                        "Jump TurbeLed Verified User Probe P",
                                        "Transform " + pj + " To Workpiece Center Point",
                                        "Perform Temperature Compensation on " + pj + " At Workpiece Center Point",
                                        "Transfrom " + pj + " Back From Workpiece Center Point",
                                        "Track User Probe P"}));
    EXPECT_EQ(IdsAfter(document, "<Constant id=\""),
              (std::vector<std::string>{"User Probe P Invalid Position", "User Probe P Led 1 Model",
                                        "User Probe P Led 2 Model", "User Probe P Led 3 Model",
                                        "User Probe P Max Mapping Residual", pj + " Workpiece Center Point"}));
    EXPECT_EQ(IdsAfter(document, "<Variable id=\""),
              (std::vector<std::string>{"User Probe P Led 1", "User Probe P Led 2", "User Probe P Led 3",
                                        "User Probe P Position", "Dynamic Referenced User Probe P",
                                        "LowPass Turbu Verified User Probe P", "TurbeLed Verified User Probe P", pj,
                                        pj + " At Workpiece Center Point",
                                        "Temperature Compensated " + pj + " At Workpiece Center Point",
                                        "Post Temperature Compensation User Probe P", "User Probe P Trigger Buffer",
                                        "Triggered User Probe P", "User Probe P Trigger Timer Timer"}));
    EXPECT_EQ(IdsAfter(document, "<EvaluationGroup id=\""),
              (std::vector<std::string>{"Trigger User Probe P Group", "Average User Probe P Trigger Buffer Group",
                                        "User Probe P Trigger Timer Timer Counter Group"}));

    // The pose used as the invalid one is the identity matrix, so its status of 32767 is what sets
    // it apart from a real result, not its value.
    EXPECT_NE(document.find("<Constant id=\"User Probe P Invalid Position\">\n<Source ref=\"Led 9 in\"/>\n<DataType>6D</DataType>\n"
                            "<Value>\nvalue = [1.000000000,0.000000000,0.000000000,0.000000000;0.000000000,1.000000000,"
                            "0.000000000,0.000000000;0.000000000,0.000000000,1.000000000,0.000000000;0.000000000,"
                            "0.000000000,0.000000000,1.000000000];\nquality = 0.000000000;\nstatus = 32767;\n</Value>\n"),
              std::string::npos);
    // Marker 3 is (20, 0, -5) from ProbeMarkers, and its source is input 8 + 3 = 11.
    EXPECT_NE(document.find("<Constant id=\"User Probe P Led 3 Model\">\n<Source ref=\"Led 11 in\"/>\n<DataType>3D</DataType>\n"
                            "<Value>\nvalue = [20.000000000;0.000000000;-5.000000000;1.000000000];\n"),
              std::string::npos);
    // Measured LEDs and model points are two separate operand lists, both in marker order. Each
    // LED has to stand at the same place as its model point, or the pose would be fitted to the
    // wrong pairs.
    EXPECT_NE(document.find("<Operation id=\"Find User Probe P Mapping\">\n<Function>RegisterPoseFiltered</Function>\n"
                            "<Parameter>3.000000</Parameter>\n<Parameter>0.000010</Parameter>\n<Parameter>4.000000</Parameter>\n"
                            "<Parameter>5.000000</Parameter>\n<Parameter>100.000000</Parameter>\n<Parameter>100.000000</Parameter>\n"
                            "<Operand ref=\"User Probe P Max Mapping Residual\"/>\n<OperandList>\n"
                            "<Operand ref=\"User Probe P Led 1\"/>\n<Operand ref=\"User Probe P Led 2\"/>\n"
                            "<Operand ref=\"User Probe P Led 3\"/>\n</OperandList>\n<OperandList>\n"
                            "<Operand ref=\"User Probe P Led 1 Model\"/>\n<Operand ref=\"User Probe P Led 2 Model\"/>\n"
                            "<Operand ref=\"User Probe P Led 3 Model\"/>\n</OperandList>\n</Operation>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<Operation id=\"Dynamic Reference User Probe P\">\n<Function>Transform6D</Function>\n"
                            "<Operand ref=\"User Probe P Position\"/>\n"
                            "<Operand ref=\"Dynamic Reference Camera C1 Transformation\"/>\n</Operation>\n"),
              std::string::npos);
    // The pose to pass on is the result of the low-pass check, so the two checks work in series,
    // and the invalid pose is the alternative in the same list. The limit stands ahead of the
    // magnitude; with the order reversed the comparison would be turned round.
    EXPECT_NE(document.find("<Operation id=\"HighPass Turbu Verification User Probe P\">\n<Function>Switch6D</Function>\n"
                            "<Parameter>2.000000</Parameter>\n<Parameter>1.000000</Parameter>\n<OperandList>\n"
                            "<Operand ref=\"Camera C1 TurbuLed Magnitude Limit\"/>\n<Operand ref=\"Camera C1 TurbuLed Magnitude\"/>\n"
                            "</OperandList>\n<OperandList>\n<Operand ref=\"LowPass Turbu Verified User Probe P\"/>\n"
                            "<Operand ref=\"User Probe P Invalid Position\"/>\n</OperandList>\n</Operation>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<Operation id=\"Jump TurbeLed Verified User Probe P\">\n<Function>Transform6D</Function>\n"
                            "<Operand ref=\"TurbeLed Verified User Probe P\"/>\n"
                            "<Operand ref=\"Camera C1 Jump Transformation\"/>\n</Operation>\n"),
              std::string::npos);
    // The constant takes the high-pass operation as its source, although its value is the fixed
    // centre point.
    EXPECT_NE(document.find("<Constant id=\"" + pj + " Workpiece Center Point\">\n"
                            "<Source ref=\"HighPass Turbu Verification User Probe P\"/>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<Operand ref=\"Camera C1 Workpiece Scale Factor\"/>"), std::string::npos);
    EXPECT_NE(document.find("<Variable id=\"Triggered User Probe P\">\n<Source ref=\"Trigger User Probe P\"/>\n"),
              std::string::npos);
}

// The two outputs have crossed numbers: tracking is channel 0 but sits in the second group, and
// the trigger is channel 1 in the first group. The settings text lists the groups in order, so the
// number 1 appears there before the 0.
TEST(DefineUserProbe, StreamsTrackingAndTriggerOutputs)
{
    UserProbeTestBuilder builder({"C1"}, 8, 10000);
    ASSERT_EQ(DefineProbe(builder, 10, 0), 0);
    const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
    // Tracking first: channel 0 in the device's group 1, then the trigger
    // channel 1 in group 0.
    EXPECT_NE(document.find("<Settings>\n<BufferSize>1000</BufferSize>\n<ChannelGroup>\n<Channel>\n<Number>1</Number>\n"
                            "<DataType>6D</DataType>\n</Channel>\n</ChannelGroup><ChannelGroup>\n<Channel>\n"
                            "<Number>0</Number>\n<DataType>6D</DataType>\n</Channel>\n</ChannelGroup><ChannelGroup>\n"),
              std::string::npos);
    // The trigger output sends the averaged pose and the tracking output the tracked one;
    // exchanging the two sources would leave both channels valid in type, since both are 6D.
    EXPECT_NE(document.find("<Label>\nVorn Trigger Out\n</Label>\n<OutputChannel device=\"Pylo output driver\" nr=\"1\" "
                            "id=\"User Probe P Trigger Output\">\n<Source ref=\"Average User Probe P Trigger Buffer\"/>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<Label>\nVorn Tracking Out\n</Label>\n<OutputChannel device=\"Pylo output driver\" nr=\"0\" "
                            "id=\"User Probe P Tracking Output\">\n<Source ref=\"Track User Probe P\"/>\n"),
              std::string::npos);
}

// Looks at the events around a probe: what starts and samples its groups, and which message goes
// out for which status. The status events are joined into one text, which must be found unbroken.
TEST(DefineUserProbe, ReportsTriggerAndPoseStatusToTheWorker)
{
    UserProbeTestBuilder builder({"C1"}, 8, 10000);
    ASSERT_EQ(DefineProbe(builder, 10, 0), 0);
    const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
    auto feedback = [](const std::string& message) {
        return "<FeedbackAction>\n<Message>" + message + "</Message>\n<Channel ref=\"Vorn Message Feedback\"/></FeedbackAction>\n";
    };
    std::string statusEvents;
    // A list of pairs and not a map, because the events are expected in just this order, with 210
    // ahead of 220. Several statuses share a message: 280, 32767 and 22222 all give "22".
    const std::pair<int, const char*> table[] = {{280, "22"}, {250, "23"}, {230, "24"},   {210, "23"},
                                                 {220, "24"}, {200, "26"}, {32767, "22"}, {22222, "22"}};
    for (const auto& [status, message] : table) {
        statusEvents += "<ConditionEvent>\n<Source ref=\"Post Temperature Compensation User Probe P\"/>\n<Condition>\n"
                        "<Equal>\n<Status index=\"0\"/>\n<Const value=\"" + std::to_string(status) +
                        "\"/>\n</Equal>\n</Condition>\n" + feedback(message) + "</ConditionEvent>\n";
    }
    // The comparison is strict, so a triggered pose with status 100 sends nothing and 101 does.
    // The closing tag of the mapping is included, which makes these events the last ones in it.
    statusEvents += "<ConditionEvent>\n<Source ref=\"Triggered User Probe P\"/>\n<Condition>\n<Greater>\n"
                    "<Status index=\"0\"/>\n<Const value=\"100\"/>\n</Greater>\n</Condition>\n" + feedback("21") +
                    "</ConditionEvent>\n</EventMapping>\n";
    EXPECT_NE(document.find(statusEvents), std::string::npos);
    EXPECT_NE(document.find("<UpdateEvent>\n<Source ref=\"User Probe P Trigger Buffer\"/>\n" + feedback("20")),
              std::string::npos);
    // A trigger takes two steps: the TAKETRIGGER message starts the trigger group, and each update
    // of the compensated pose then samples it. The averaging group and the timer's counter are
    // started once, on Ready.
    EXPECT_NE(document.find("<MessageEvent>\n<Source ref=\"Vorn Control\"/>\n<Message>TAKETRIGGER</Message>\n" +
                            Action("Start", "Trigger User Probe P Group") + "</MessageEvent>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<TransitionEvent>\n<FromState>Initialised</FromState>\n<ToState>Ready</ToState>\n" +
                            Action("Start", "Average User Probe P Trigger Buffer Group") + "</TransitionEvent>\n"
                            "<TransitionEvent>\n<FromState>Initialised</FromState>\n<ToState>Ready</ToState>\n" +
                            Action("Start", "User Probe P Trigger Timer Timer Counter Group")),
              std::string::npos);
    EXPECT_NE(document.find("<UpdateEvent>\n<Source ref=\"Post Temperature Compensation User Probe P\"/>\n" +
                            Action("Sample", "Trigger User Probe P Group")),
              std::string::npos);
}

// Every refusal of the user probe and the reference bar: the code, the
// thread's root error (registered text and parameters), and nothing changed.
struct UserProbeRefusal {
    const char* name;
    // Takes the builder as its argument, so a row describes the call and the test body supplies a
    // fresh builder for it.
    std::function<int(ZVornXmlBuilder&)> call;
    int code;
    const char* text;         // the registered text, or the end of it
    const char* parameters;
};

// Six of each, so that a DefineAutoZolt row differs in one thing at a time: the camera, or one of
// the two lists cut to five.
const VectorArray kSixMarkers = ProbeMarkers(6);
const std::vector<int> kSixIndices = {1, 2, 3, 4, 5, 6};

class RefusalTest : public testing::TestWithParam<UserProbeRefusal> {};

TEST_P(RefusalTest, LeavesDocumentAndRecordsUnchanged)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1", "C2"});
    ASSERT_EQ(cameras.Define(builder), 0);
    ZVornXmlBuilderTestAccess access(builder);
    // The row's name has an effect here: a name containing "AfterReset" has the builder reset
    // before the call. Renaming such a row would silently change what it tests. The snapshot is
    // taken afterwards, so the reset itself does not count as a change.
    if (std::string(GetParam().name).find("AfterReset") != std::string::npos) builder.Reset(0);
    const std::string before = DocumentAndRecords(access);

    EXPECT_EQ(GetParam().call(builder), GetParam().code);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), GetParam().code);
    // A refusal must report one error, not a chain of them.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
    const std::string text = GetThreadErrorHandler()->GetRootErrorText();
    const std::string ending = std::string(GetParam().text) + "(" + GetParam().parameters + ")";
    // Needed before the subtraction below: the sizes are unsigned, so a text shorter than the
    // ending would wrap to a huge start position and substr would throw.
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
    EXPECT_EQ(DocumentAndRecords(access), before);
}

// The placeholder stays unfilled in the expected text; the actual serial follows in the parameters
// at the end of the message.
const char kUserProbeCamera[] =
    "ZVornXmlBuilder::DefineUserProbe() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
    "(ZVORNXMLBUILDER_DEFINEUSERPROBE_CAMERANOTDEFINED)";
const char kAutoZoltCamera[] =
    "ZVornXmlBuilder::DefineAutoZolt() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
    "(ZVORNXMLBUILDER_DEFINEAUTOZOLT_CAMERANOTDEFINED)";

// Takes the marker count and the LED list separately, so that a row can make them disagree, which
// DefineProbe cannot do.
int UserProbe(ZVornXmlBuilder& b, const char* camera, int32_t averaging, int32_t delay, int markers,
              std::vector<int32_t> leds)
{
    return b.DefineUserProbe(camera, "P", averaging, delay, ProbeMarkers(markers), leds, 2.0, kCentre);
}

// Several rows sit just past a limit. An averaging of 1431655766 gives a buffer of 2147483649,
// over the largest int32_t, while one less would round down to exactly that maximum. The largest
// delay at a period of 10000 is 214748364700 cycles, more than 32 bits hold. Two markers are
// refused where three are accepted, LED 0 lies below the first number, and LED 9 would be the
// first of the next camera. The reset row still finds camera C1 and fails on the cycle period of 0
// instead.
INSTANTIATE_TEST_SUITE_P(
    UserProbeAndBar, RefusalTest,
    testing::Values(
        UserProbeRefusal{"UserProbeUnknownCamera", [](auto& b) { return UserProbe(b, "C9", 10, 0, 3, {1, 2, 3}); }, 1230047,
                kUserProbeCamera, "&cameraSerial=\"C9\""},
        UserProbeRefusal{"UserProbeEmptyCamera", [](auto& b) { return UserProbe(b, "", 10, 0, 3, {1, 2, 3}); }, 1230047,
                kUserProbeCamera, "&cameraSerial=\"\""},
        UserProbeRefusal{"UserProbeCameraCaseDiffers", [](auto& b) { return UserProbe(b, "c1", 10, 0, 3, {1, 2, 3}); }, 1230047,
                kUserProbeCamera, "&cameraSerial=\"c1\""},
        UserProbeRefusal{"UserProbeDelayAfterResetWithoutCyclePeriod",
                [](auto& b) { return UserProbe(b, "C1", 10, 2, 3, {1, 2, 3}); }, 1230085,
                "(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERPOINTDELAY)",
                "&triggerPointDelay=\"2\",&cyclePeriod=\"0\""},
        UserProbeRefusal{"UserProbeDelayBeyondCounter",
                [](auto& b) { return UserProbe(b, "C1", 10, std::numeric_limits<int32_t>::max(), 3, {1, 2, 3}); },
                1230085, "(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERPOINTDELAY)",
                "&triggerPointDelay=\"2147483647\",&cyclePeriod=\"10000\""},
        UserProbeRefusal{"UserProbeNegativeAveraging", [](auto& b) { return UserProbe(b, "C1", -1, 0, 3, {1, 2, 3}); }, 1230086,
                "(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERAVERAGING)", "&triggerAveraging=\"-1\""},
        UserProbeRefusal{"UserProbeAveragingBeyondCounter",
                [](auto& b) { return UserProbe(b, "C1", 1431655766, 0, 3, {1, 2, 3}); }, 1230086,
                "(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDTRIGGERAVERAGING)", "&triggerAveraging=\"1431655766\""},
        UserProbeRefusal{"UserProbeTwoMarkers", [](auto& b) { return UserProbe(b, "C1", 10, 0, 2, {1, 2}); }, 1230087,
                "(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDMODEL)",
                "&numberOfLeds=\"8\",&numberOfMarkers=\"2\",&numberOfLedNumbers=\"2\""},
        UserProbeRefusal{"UserProbeFewerLedsThanMarkers", [](auto& b) { return UserProbe(b, "C1", 10, 0, 4, {1, 2, 3}); },
                1230087, "(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDMODEL)",
                "&numberOfLeds=\"8\",&numberOfMarkers=\"4\",&numberOfLedNumbers=\"3\""},
        UserProbeRefusal{"UserProbeLedZero", [](auto& b) { return UserProbe(b, "C1", 10, 0, 3, {1, 0, 3}); }, 1230087,
                "(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDMODEL)",
                "&numberOfLeds=\"8\",&numberOfMarkers=\"3\",&numberOfLedNumbers=\"3\""},
        UserProbeRefusal{"UserProbeLedOfNextCamera", [](auto& b) { return UserProbe(b, "C1", 10, 0, 3, {1, 2, 9}); }, 1230087,
                "(ZVORNXMLBUILDER_DEFINEUSERPROBE_INVALIDMODEL)",
                "&numberOfLeds=\"8\",&numberOfMarkers=\"3\",&numberOfLedNumbers=\"3\""},
        UserProbeRefusal{"AutoZoltUnknownCamera",
                [](auto& b) { return b.DefineAutoZolt("C9", "B", kSixMarkers, kSixIndices, 50, 0.2, 8); }, 1230048,
                kAutoZoltCamera, "&cameraSerial=\"C9\""},
        UserProbeRefusal{"AutoZoltEmptyCamera",
                [](auto& b) { return b.DefineAutoZolt("", "B", kSixMarkers, kSixIndices, 50, 0.2, 8); }, 1230048,
                kAutoZoltCamera, "&cameraSerial=\"\""},
        UserProbeRefusal{"AutoZoltFiveMarkers",
                [](auto& b) { return b.DefineAutoZolt("C1", "B", ProbeMarkers(5), kSixIndices, 50, 0.2, 8); },
                1230088, "(ZVORNXMLBUILDER_DEFINEAUTOZOLT_NOTENOUGHMARKERS)",
                "&numberOfMarkers=\"5\",&numberOfExposureIndices=\"6\""},
        UserProbeRefusal{"AutoZoltFiveExposureIndices",
                [](auto& b) { return b.DefineAutoZolt("C1", "B", kSixMarkers, {1, 2, 3, 4, 5}, 50, 0.2, 8); },
                1230088, "(ZVORNXMLBUILDER_DEFINEAUTOZOLT_NOTENOUGHMARKERS)",
                "&numberOfMarkers=\"6\",&numberOfExposureIndices=\"5\""}),
    [](const auto& info) { return std::string(info.param.name); });

// A cycle period of 2000000 makes a delay of 1 only half a cycle. Rounded down that is 0 cycles,
// which no counter can count, so the call is refused rather than built without a delay.
TEST(DefineUserProbe, RefusesDelayShorterThanOneCycle)
{
    UserProbeTestBuilder builder({"C1"}, 8, 2000000);
    ZVornXmlBuilderTestAccess access(builder);
    const std::string before = DocumentAndRecords(access);
    EXPECT_EQ(DefineProbe(builder, 10, 1), 1230085);
    EXPECT_EQ(DocumentAndRecords(access), before);
    // The same probe name is accepted here, so the refused call has not reserved it.
    EXPECT_EQ(DefineProbe(builder, 10, 2), 0);   // one whole cycle
}

// After the reset the camera is still known but the cycle period is 0. Without a delay nothing is
// divided by that period, so the probe can be defined; the table's AfterReset row shows the
// refusal of the same set-up with a delay.
TEST(DefineUserProbe, WithoutDelayNeedsNoCyclePeriod)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1"});
    ASSERT_EQ(cameras.Define(builder), 0);
    builder.Reset(0);
    EXPECT_EQ(DefineProbe(builder, 10, 0), 0);
}

}  // namespace
