/*
 * Defines active and inactive VeliqProbes through ZVornXmlBuilder and holds the document, the
 * builder's records and the thread's error handler against expected values. The usual path is a
 * VeliqBuilder with two cameras, a VeliqProbeArguments whose fields are changed for the case, a
 * call to Define, and a search in the document's text. Refused calls come from one table, whose
 * rows prepare a builder, make the call and name the error. The order of calls matters throughout:
 * cameras come before probes, a probe before its stream, and the probes known so far decide the
 * next probe's feedback channel numbers.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/AerotipProbe.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/VeliqProbeArguments.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlProbeDevices.h"

namespace {

// The text from the first occurrence of `first` to the end of the first
// `last` after it; empty when either is missing.
std::string Section(const std::string& text, const std::string& first, const std::string& last)
{
    // The result includes both marks. For the text "abXcdY" with the marks "X" and "Y", begin is 2
    // and end is 5, so the length is 5 + 1 - 2 = 4 and the result "XcdY".
    const size_t begin = text.find(first);
    if (begin == std::string::npos) return {};
    const size_t end = text.find(last, begin);
    if (end == std::string::npos) return {};
    return text.substr(begin, end + last.size() - begin);
}

// The lines of `text` that start with `start`, in order.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // Searching backwards from position 0 can match at position 0 alone, which makes this a
        // prefix test that does not scan the rest of the line. An indented line does not count.
        if (line.rfind(start, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// A builder with the cameras C1 and C2, 16 LEDs each.
struct VeliqBuilder {
    VeliqBuilder() : builder(0), access(builder)
    {
        TestCameraSystem cameras({"C1", "C2"}, {8, 8, 0, 0, 0});
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from its function
        // and cannot be used in a constructor. A test therefore runs on after a failure here.
        EXPECT_EQ(cameras.Define(builder), 0);
    }
    std::string Document() { return access.Document(); }

    // Must stay declared before access: members are initialised in the order of declaration, and
    // access is constructed from the builder.
    ZVornXmlBuilder builder;
    ZVornXmlBuilderTestAccess access;
};

// Everything a refused call must leave as it was.
// Made on first use: the settings' key tables are not ready before main.
const VeliqProbeSettings& DefaultVeliq()
{
    static const VeliqProbeSettings settings;
    return settings;
}
const ZTemperatureSettings& DefaultTemperatures()
{
    static const ZTemperatureSettings settings;
    return settings;
}

// One refused call. setUp runs before the state is captured, so what it leaves behind is part of
// what the call must not change. The code is expected both as the return value and in the error
// handler, and text is the complete root error text, arguments included.
struct VeliqRefusal {
    const char* name;
    std::function<void(VeliqBuilder&)> setUp;
    std::function<int(ZVornXmlBuilder&)> call;
    int code;
    std::string text;
};

// Builds the table in three steps: the message templates, small functions that prepare a builder
// or make a call, and the rows that combine them. The placeholders such as ${serial} stay unfilled
// in the expected text; the values follow in brackets at its end, after & for a serial and after $
// for a count.
std::vector<VeliqRefusal> Refusals()
{
    const std::string cameraText =
        "ZVornXmlBuilder::DefineVeliqProbe() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
        "(ZVORNXMLBUILDER_DEFINEVELIQPROBE_CAMERANOTDEFINED)";
    const std::string ledsText =
        "ZVornXmlBuilder::DefineVeliqProbe() Error \n\t The model of the VeliqProbe should consist out of "
        "${expectedNumberOfLeds} markers. \n\t The supplied model has ${numberOfLeds} markers. \n\t "
        "(ZVORNXMLBUILDER_DEFINEVELIQPROBE_INCORRECTNUMBEROFLEDSINMODEL)";
    const std::string definedText =
        "ZVornXmlBuilder::DefineVeliqProbe() Error \n\t The VeliqProbe ${serial} is already defined. \n\t "
        "(ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDEFINED)";
    const std::string normalsText =
        "ZVornXmlBuilder::DefineVeliqProbe() Error. \n\t The normal model does not conform the Veliq model. \n\t "
        "(ZVORNXMLBUILDER_DEFINEVELIQPROBE_INVALIDNORMALMODEL)";
    const std::string parametersText =
        "ZVornXmlBuilder::DefineVeliqProbe() Error. \n\t The parameters do not conform to the Veliq model. \n\t "
        "(ZVORNXMLBUILDER_DEFINEVELIQPROBE_INVALIDMODELPARAMS)";
    const std::string inactiveCameraText =
        "ZVornXmlBuilder::DefineInactiveVeliqProbe() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
        "(ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_CAMERANOTDEFINED)";
    const std::string inactiveDefinedText =
        "ZVornXmlBuilder::DefineInactiveVeliqProbe() Error \n\t The VeliqProbe ${serial} is already defined. \n\t "
        "(ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDEFINED)";
    const std::string streamText =
        "ZVornXmlBuilder::StreamVeliqProbe() Error \n\t The VeliqProbe ${serial} is not defined. \n\t "
        "(ZVORNXMLBUILDER_STREAMVELIQPROBE_PROBENOTDEFINED)";

    const std::string describedText =
        "ZVornXmlBuilder::DefineVeliqProbe() Error \n\t The probe ${serial} is already described on the probe "
        "feedback device. \n\t (ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDESCRIBED)";
    const std::string inactiveDescribedText =
        "ZVornXmlBuilder::DefineInactiveVeliqProbe() Error \n\t The probe ${serial} is already described on the "
        "probe feedback device. \n\t (ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDESCRIBED)";
    const std::string streamedText =
        "ZVornXmlBuilder::StreamVeliqProbe() Error \n\t The VeliqProbe ${serial} is already streamed. \n\t "
        "(ZVORNXMLBUILDER_STREAMVELIQPROBE_ALREADYSTREAMED)";

    // For rows where the two cameras of VeliqBuilder are all the call needs.
    auto nothing = [](VeliqBuilder&) {};
    // What an Aerotip of the same serial leaves on the probe feedback device.
    auto describeV1 = [](VeliqBuilder& b) {
        // Writes to the device alone and leaves the builder's probe records untouched. That way
        // the call gets past the check for a defined probe and meets the separate one for a serial
        // the device already describes.
        auto* feedback = dynamic_cast<ZXmlProbeFeedbackDevice*>(
            b.access.Root().GetFeedbackDeviceGroup()->GetDevice("Probe Feedback"));
        // A fatal assertion leaves this lambda only. The test that called it goes on with the row,
        // so further failures may follow this one.
        ASSERT_NE(feedback, nullptr);
        ASSERT_EQ(feedback->AddProbe("V1", 1, 0, 0, 0, 0, 0, FltMatrix(), 0, 0), 0);
    };
    // The stream has to be preceded by the definition, or the second stream would be refused for
    // the missing probe and not for the repetition.
    auto streamV1 = [](VeliqBuilder& b) {
        ASSERT_EQ(VeliqProbeArguments().Define(b.builder), 0);
        ASSERT_EQ(b.builder.StreamVeliqProbe("V1", false, 0), 0);
    };
    auto defineV1 = [](VeliqBuilder& b) { ASSERT_EQ(VeliqProbeArguments().Define(b.builder), 0); };
    auto defineInactiveV1 = [](VeliqBuilder& b) {
        ASSERT_EQ(b.builder.DefineInactiveVeliqProbe("C1", "V1", DefaultVeliq(), DefaultTemperatures()), 0);
    };
    // Starts from arguments that are accepted as they stand and applies one change, so the refusal
    // comes from that change or from what setUp did. The change is captured by value because the
    // returned function is called long after this one has ended.
    auto define = [](std::function<void(VeliqProbeArguments&)> change) {
        return [change](ZVornXmlBuilder& builder) {
            VeliqProbeArguments veliq;
            change(veliq);
            return veliq.Define(builder);
        };
    };
    // The strings are captured by value for the same reason: the row outlives the call that made
    // it.
    auto inactive = [](std::string camera, std::string serial) {
        return [camera, serial](ZVornXmlBuilder& builder) {
            return builder.DefineInactiveVeliqProbe(camera, serial, DefaultVeliq(), DefaultTemperatures());
        };
    };
    auto stream = [](std::string serial) {
        return [serial](ZVornXmlBuilder& builder) { return builder.StreamVeliqProbe(serial, true, 40); };
    };

    // The LED rows show where the two counts come from: the expected number is the count of LED
    // numbers, the other the count of markers. One LED number less than the nine markers gives 8
    // and 9, one more gives 10 and 9. With eight markers both are 8 and agree, yet the call is
    // refused, since nine is the least accepted. Several rows also use a builder on which V1 is
    // already defined, to fix which check answers first.
    return {
        {"CameraNotDefinedWhateverElseIsWrong", defineV1,
         define([](VeliqProbeArguments& v) {
             // Four faults at once: an unknown camera, too few markers, no normals, and a serial
             // that setUp has already defined. The camera's code is expected, so that check has to
             // stay ahead of the others.
             v.camera = "C9";
             v.SetMarkers(8);
             v.normals = VectorArray();
         }),
         1230025, cameraText + "(&cameraSerial=\"C9\")"},
        {"CameraSerialsDifferInCase", nothing, define([](VeliqProbeArguments& v) { v.camera = "c2"; }), 1230025,
         cameraText + "(&cameraSerial=\"c2\")"},
        {"EightMarkers", nothing, define([](VeliqProbeArguments& v) { v.SetMarkers(8); }), 1230026,
         ledsText + "($expectedNumberOfLeds=\"8\"$numberOfLeds=\"8\")"},
        {"NoMarkers", nothing, define([](VeliqProbeArguments& v) { v.SetMarkers(0); }), 1230026,
         ledsText + "($expectedNumberOfLeds=\"0\"$numberOfLeds=\"0\")"},
        {"FewerLedNumbersThanMarkers", nothing, define([](VeliqProbeArguments& v) { v.ledNumbers.pop_back(); }),
         1230026, ledsText + "($expectedNumberOfLeds=\"8\"$numberOfLeds=\"9\")"},
        {"MoreLedNumbersThanMarkers", nothing, define([](VeliqProbeArguments& v) { v.ledNumbers.push_back(12); }),
         1230026, ledsText + "($expectedNumberOfLeds=\"10\"$numberOfLeds=\"9\")"},
        {"AlreadyDefined", defineV1, define([](VeliqProbeArguments&) {}), 1230027,
         definedText + "(&serial=\"V1\")"},
        {"AlreadyDefinedAsInactive", defineInactiveV1, define([](VeliqProbeArguments&) {}), 1230027,
         definedText + "(&serial=\"V1\")"},
        {"MoreNormalsThanMarkers", nothing, define([](VeliqProbeArguments& v) { v.normals = VectorArray(10, 0.0); }),
         1230043, normalsText},
        {"ThreeNormalsForNineMarkers", nothing,
         define([](VeliqProbeArguments& v) { v.normals = VectorArray(3, 0.0); }), 1230043, normalsText},
        {"NoNormals", nothing, define([](VeliqProbeArguments& v) { v.normals = VectorArray(); }), 1230043,
         normalsText},
        {"OneParameterColumnTooMany", nothing,
         define([](VeliqProbeArguments& v) {
             // Ten columns for nine markers, with the right number of rows. The loop fills column
             // by column: i = 0 and 1 set rows 0 and 1 of column 0, and i = 19 sets row 1 of
             // column 9.
             v.parameters = FltMatrix(2, 10);
             for (int i = 0; i < 20; ++i) v.parameters(i % 2, i / 2) = 0.0;
         }),
         1230044, parametersText},
        {"ParametersOfOneRow", nothing,
         define([](VeliqProbeArguments& v) {
             // Here the nine columns fit the markers, which leaves the missing second row as the
             // one reason for the refusal.
             v.parameters = FltMatrix(1, 9);
             for (int i = 0; i < 9; ++i) v.parameters(0, i) = 0.0;
         }),
         1230044, parametersText},
        {"AlreadyDescribedByAnotherProbe", describeV1, define([](VeliqProbeArguments&) {}), 1230070,
         describedText + "(&serial=\"V1\")"},
        {"InactiveCameraNotDefinedEvenForADefinedProbe", defineInactiveV1, inactive("C9", "V1"), 1230040,
         inactiveCameraText + "(&cameraSerial=\"C9\")"},
        {"InactiveAlreadyDefined", defineInactiveV1, inactive("C2", "V1"), 1230041,
         inactiveDefinedText + "(&serial=\"V1\")"},
        {"InactiveAlreadyDefinedAsActive", defineV1, inactive("C2", "V1"), 1230041,
         inactiveDefinedText + "(&serial=\"V1\")"},
        {"InactiveAlreadyDescribedByAnotherProbe", describeV1, inactive("C2", "V1"), 1230071,
         inactiveDescribedText + "(&serial=\"V1\")"},
        {"StreamTwice", streamV1, stream("V1"), 1230072, streamedText + "(&serial=\"V1\")"},
        {"StreamNotDefined", defineV1, stream("V9"), 1230029, streamText + "(&serial=\"V9\")"},
        {"StreamEmptySerial", defineV1, stream(""), 1230029, streamText + "(&serial=\"\")"},
        {"StreamAnAerotip", [](VeliqBuilder& b) { b.access.RecordAerotipProbe("A1", "C1"); }, stream("A1"), 1230029,
         streamText + "(&serial=\"A1\")"},
    };
}

// Runs each row on its own builder and checks four things: the returned code, the code and text in
// the thread's error handler, the number of errors there, and that the document and records are
// the same as before the call.
TEST(VeliqProbe, RefusedCallsChangeNothing)
{
    for (const VeliqRefusal& refusal : Refusals()) {
        SCOPED_TRACE(refusal.name);
        VeliqBuilder b;
        refusal.setUp(b);
        // Taken after setUp, because a prepared probe or stream belongs to the state that must be
        // kept.
        const std::string before = DocumentAndRecords(b.access);
        // Puts an older error in place first. The count of 1 and the new code below show that a
        // refusal replaces the root error instead of being added behind it or hidden by it.
        GetThreadErrorHandler()->SetRootError(1, "earlier");
        EXPECT_EQ(refusal.call(b.builder), refusal.code);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), refusal.code);
        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
        EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(), refusal.text);
        // Catches a call that writes part of a probe before its last check fails; such remains
        // would end up in the document of the next accepted probe.
        EXPECT_EQ(DocumentAndRecords(b.access), before);
    }
}

TEST(VeliqProbe, AcceptsNineMarkersAndMore)
{
    // Nine is the lower limit, as the refusal of eight markers shows, and twelve stands for a
    // larger model.
    for (int markers : {9, 12}) {
        SCOPED_TRACE(markers);
        VeliqBuilder b;
        VeliqProbeArguments veliq(markers);
        EXPECT_EQ(veliq.Define(b.builder), 0);
        const std::string document = b.Document();
        // The closing quote belongs to the search: it keeps the number from matching a longer one,
        // and the variable from matching an id that goes on after the number. The search for one
        // marker more shows that the count stops where it should.
        EXPECT_NE(document.find("<Variable id=\"VeliqProbe V1 Led " + std::to_string(markers) + "\">"),
                  std::string::npos);
        EXPECT_EQ(document.find("<Variable id=\"VeliqProbe V1 Led " + std::to_string(markers + 1) + "\">"),
                  std::string::npos);
        // C2 is the camera the default arguments name; the record ties the serial to it.
        EXPECT_EQ(b.access.VeliqProbeCameras().at("V1"), "C2");
    }
}

// k = Aerotips + Veliqs defined before; channels 3k, 3k + 1, 3k + 2.
TEST(VeliqProbe, FeedbackChannelsAreNumberedAfterTheAerotipProbes)
{
    struct Case {
        const char* name;
        int aerotips;
        std::vector<std::string> veliqsBefore;
        const char* tri;
        const char* led;
        const char* beeper;
    };
    // The third row gives k = 1 + 1 = 2 and so the channels 6, 7 and 8; the last gives k = 2 + 1 =
    // 3 and 9, 10 and 11. The probes in veliqsBefore are inactive and have no beeper channel, yet
    // each still uses up three numbers.
    const Case cases[] = {
        {"First probe", 0, {}, "0", "1", "2"},
        {"AfterOneAerotip", 1, {}, "3", "4", "5"},
        {"SecondVeliqAfterOneAerotip", 1, {"V0"}, "6", "7", "8"},
        {"AfterTwoAerotipsAndAnInactiveVeliq", 2, {"V0"}, "9", "10", "11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VeliqBuilder b;
        // The Aerotips are entered in the records without being defined. The numbers must
        // therefore come from the recorded probes, not from counting the channels already in the
        // document.
        for (int i = 0; i < c.aerotips; ++i) b.access.RecordAerotipProbe(std::string("A").append(std::to_string(i)), "C1");
        for (const std::string& serial : c.veliqsBefore) {
            ASSERT_EQ(b.builder.DefineInactiveVeliqProbe("C1", serial, DefaultVeliq(), DefaultTemperatures()), 0);
        }
        ASSERT_EQ(VeliqProbeArguments().Define(b.builder), 0);
        // Starts with a std::string because two character pointers cannot be joined with +. The
        // label and the closing tag are part of the text, so the group must hold these three
        // channels in this order and no others.
        const std::string expected =
            std::string("<FeedbackChannelGroup>\n<Label>\nV1 Probe Feedback Group\n</Label>\n") +
            "<FeedbackChannel device=\"Probe Feedback\" nr=\"" + c.tri + "\" id=\"V1 TriColor Led Feedback\"/>\n" +
            "<FeedbackChannel device=\"Probe Feedback\" nr=\"" + c.led + "\" id=\"V1 Led Feedback\"/>\n" +
            "<FeedbackChannel device=\"Probe Feedback\" nr=\"" + c.beeper + "\" id=\"V1 Beeper Feedback\"/>\n" +
            "</FeedbackChannelGroup>\n";
        EXPECT_NE(b.Document().find(expected), std::string::npos);
    }
}

// The measuring worker defines the Aerotip probes first.
TEST(VeliqProbe, FollowsADefinedAerotipOnTheProbeFeedbackDevice)
{
    // Uses its own camera system in place of VeliqBuilder, because here the Aerotip is really
    // defined and takes the pulses of kAerotipPulses.
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    TestCameraSystem cameras({"C1"}, kAerotipPulses);
    ASSERT_EQ(cameras.Define(builder), 0);
    ASSERT_EQ(TestAerotip("P1", "C1").Define(builder), 0);
    VeliqProbeArguments veliq;
    // The default camera C2 does not exist in this system, so the probe moves to C1. The nine LED
    // numbers still have to match the nine markers.
    veliq.camera = "C1";
    veliq.ledNumbers = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(veliq.Define(builder), 0);
    VeliqProbeArguments second = veliq;
    second.serial = "V2";
    ASSERT_EQ(second.Define(builder), 0);
    const std::string document = access.Document();
    // Three probes with three channels each, numbered in the order of definition: P1 has k = 0 and
    // takes 0 to 2, V1 has k = 1 and takes 3 to 5, V2 has k = 2 and takes 6 to 8.
    for (const auto& [number, id] : std::vector<std::pair<int, std::string>>{{0, "P1 TriColor Led Feedback"},
                                                                              {1, "P1 Led Feedback"},
                                                                              {2, "P1 Beeper Feedback"},
                                                                              {3, "V1 TriColor Led Feedback"},
                                                                              {4, "V1 Led Feedback"},
                                                                              {5, "V1 Beeper Feedback"},
                                                                              {6, "V2 TriColor Led Feedback"},
                                                                              {7, "V2 Led Feedback"},
                                                                              {8, "V2 Beeper Feedback"}}) {
        SCOPED_TRACE(id);
        // The first count ties the number to its id. The second leaves out the id, so it also
        // catches another channel that uses the same number under a different name.
        EXPECT_EQ(CountOf(document, "<FeedbackChannel device=\"Probe Feedback\" nr=\"" + std::to_string(number) +
                                      "\" id=\"" + id + "\"/>\n"),
                  1u);
        EXPECT_EQ(CountOf(document, "device=\"Probe Feedback\" nr=\"" + std::to_string(number) + "\""), 1u);
    }

    // A Veliq of the Aerotip's serial would take over its channels.
    const std::string before = DocumentAndRecords(access);
    // P1 is recorded as an Aerotip and not as a Veliq, so it is the description on the feedback
    // device that refuses the twin. The inactive definition has the same check with a code of its
    // own.
    VeliqProbeArguments twin = veliq;
    twin.serial = "P1";
    EXPECT_EQ(twin.Define(builder), ZVORNXMLBUILDER_DEFINEVELIQPROBE_PROBEALREADYDESCRIBED);
    EXPECT_EQ(builder.DefineInactiveVeliqProbe("C1", "P1", DefaultVeliq(), DefaultTemperatures()),
              ZVORNXMLBUILDER_DEFINEINACTIVEVELIQPROBE_PROBEALREADYDESCRIBED);
    EXPECT_EQ(DocumentAndRecords(access), before);
}

// k = Aerotips + Veliqs defined before; the LED channel 3k + 1 is listed
// before the tri-colour channel 3k, and no beeper channel is made.
TEST(InactiveVeliqProbe, ChannelsAreNumberedAfterTheOtherProbes)
{
    struct Case {
        const char* name;
        int aerotips;
        bool activeVeliqBefore;
        const char* led;
        const char* tri;
    };
    // Two Aerotips give k = 2, so the LED channel is 3 x 2 + 1 = 7 and the tri-colour channel 6.
    // After one active Veliq k is 1, which gives 4 and 3.
    const Case cases[] = {
        {"FirstProbe", 0, false, "1", "0"},
        {"AfterTwoAerotips", 2, false, "7", "6"},
        {"AfterTheActiveVeliq", 0, true, "4", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VeliqBuilder b;
        for (int i = 0; i < c.aerotips; ++i) b.access.RecordAerotipProbe(std::string("A").append(std::to_string(i)), "C1");
        // V0 leaves the serial V1 free for the inactive probe under test. It is on the default
        // camera C2, which shows that the numbering runs on across cameras.
        if (c.activeVeliqBefore) {
            VeliqProbeArguments active;
            active.serial = "V0";
            ASSERT_EQ(active.Define(b.builder), 0);
        }
        ASSERT_EQ(b.builder.DefineInactiveVeliqProbe("C1", "V1", DefaultVeliq(), DefaultTemperatures()), 0);
        const std::string expected =
            std::string("<FeedbackChannelGroup>\n<Label>\nV1 Probe Feedback Group\n</Label>\n") +
            "<FeedbackChannel device=\"Probe Feedback\" nr=\"" + c.led + "\" id=\"V1 Led Feedback\"/>\n" +
            "<FeedbackChannel device=\"Probe Feedback\" nr=\"" + c.tri + "\" id=\"V1 TriColor Led Feedback\"/>\n" +
            "</FeedbackChannelGroup>\n";
        const std::string document = b.Document();
        EXPECT_NE(document.find(expected), std::string::npos);
        // The group above already ends without a beeper; this search covers the rest of the
        // document, where an action could still name the missing channel.
        EXPECT_EQ(document.find("V1 Beeper Feedback"), std::string::npos);
        EXPECT_EQ(b.access.VeliqProbeCameras().at("V1"), "C1");
    }
}

TEST(VeliqProbe, LifetickGrowsWithTheCameras)
{
    struct Case {
        const char* name;
        std::vector<std::string> cameras;
        bool active;
        const char* ask;
        const char* timeout;
    };
    // The three rows fit 7500 ms plus 2500 ms for each camera, so one camera gives 10000, two give
    // 12500 and three 15000. The timeout is twice that. Active and inactive probes follow the same
    // rule.
    const Case cases[] = {
        {"InactiveOneCamera", {"C1"}, false, "10000", "20000"},
        {"InactiveThreeCameras", {"C1", "C2", "C3"}, false, "15000", "30000"},
        {"ActiveTwoCameras", {"C1", "C2"}, true, "12500", "25000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVornXmlBuilder builder(0);
        ZVornXmlBuilderTestAccess access(builder);
        TestCameraSystem system(c.cameras, {8, 8, 0, 0, 0});
        ASSERT_EQ(system.Define(builder), 0);
        // The active arguments place the probe on C2, so an active row needs at least two cameras;
        // the inactive call names C1, which every row has.
        const int result = c.active ? VeliqProbeArguments().Define(builder)
                                    : builder.DefineInactiveVeliqProbe("C1", "V1", DefaultVeliq(), DefaultTemperatures());
        ASSERT_EQ(result, 0);
        const std::string document = access.Document();
        // The closing Probe tag belongs to the search: the two times are the last settings of the
        // probe.
        EXPECT_NE(document.find(std::string("<TimeToAskLifetickFromPylo_ms>") + c.ask +
                                "</TimeToAskLifetickFromPylo_ms>\n<LifetickTimeout_ms>" + c.timeout +
                                "</LifetickTimeout_ms>\n</Probe>"),
                  std::string::npos);
    }
}

// 0 is the loudest setting, the driver's 2; values outside 0 to 2 are taken
// as the nearest of them.
TEST(VeliqProbe, ProbeVolumeGivesTheReversedBeeperVolume)
{
    // The volume is first limited to 0 to 2 and then taken from 2: -1 counts as 0 and gives 2, 3
    // counts as 2 and gives 0. The extremes guard that order, since 2 - INT_MIN does not fit in 32
    // bits.
    const std::pair<int32_t, const char*> cases[] = {{0, "2"},  {1, "1"},       {2, "0"},
                                                     {-1, "2"}, {3, "0"},       {INT_MIN, "2"},
                                                     {INT_MAX, "0"}};
    for (bool active : {false, true}) {
        for (const auto& [volume, beeper] : cases) {
            SCOPED_TRACE(std::to_string(volume) + (active ? " active" : " inactive"));
            // A new builder for every pair, as the serial V1 can be defined once only.
            VeliqBuilder b;
            VeliqProbeSettings settings;
            settings.SetProbeVolume(volume);
            VeliqProbeArguments veliq;
            veliq.settings = settings;
            ASSERT_EQ(active ? veliq.Define(b.builder)
                             : b.builder.DefineInactiveVeliqProbe("C1", "V1", settings, DefaultTemperatures()),
                      0);
            // Identity and tip are included in the search so that the volume is found in this
            // probe's description and not elsewhere in the document.
            EXPECT_NE(b.Document().find(std::string("<Identity>V1</Identity>\n<Tip>12</Tip>\n<BeeperVolume>") +
                                        beeper + "</BeeperVolume>\n"),
                      std::string::npos);
            EXPECT_EQ(b.access.VeliqProbes().at("V1").GetProbeVolume(), volume);   // the settings as given
        }
    }
    // Settings left alone give the beeper volume 1, which by the table above corresponds to a
    // probe volume of 1.
    VeliqBuilder b;
    ASSERT_EQ(b.builder.DefineInactiveVeliqProbe("C1", "V1", DefaultVeliq(), DefaultTemperatures()), 0);
    EXPECT_NE(b.Document().find("<BeeperVolume>1</BeeperVolume>"), std::string::npos);
}

TEST(VeliqProbe, DescribesTheProbeWithItsTemperatureLimits)
{
    VeliqBuilder b;
    VeliqProbeArguments veliq;
    // The two limits differ from each other and one has a fraction, so swapped limits or a rounded
    // value would change the matrix below.
    veliq.temperatures.SetMinProbeTemperature(15.5);
    veliq.temperatures.SetMaxProbeTemperature(40);
    ASSERT_EQ(veliq.Define(b.builder), 0);
    // The matrix has seven rows of four equal values: lower limit, upper limit, the same pair
    // again, then three rows of zeros. The 40 is written without decimals. The lifetick times are
    // those of the two cameras, and the text runs from the start of the device to the end of its
    // settings, so V1 is the single probe described.
    EXPECT_NE(b.Document().find("<FeedbackDevice id=\"Probe Feedback\">\n<Identity>Probe feedback driver</Identity>\n"
                                "<Settings>\n<Probe>\n<Identity>V1</Identity>\n<Tip>12</Tip>\n"
                                "<BeeperVolume>1</BeeperVolume>\n<LongButtonPressDelay>1500</LongButtonPressDelay>\n"
                                "<ThreeColouredLedHoldTime>500</ThreeColouredLedHoldTime>\n"
                                "<ErrorRefreshPeriod>400</ErrorRefreshPeriod>\n"
                                "<TemperatureChangeThreshold>5</TemperatureChangeThreshold>\n"
                                "<TemperatureMonitoring>\n"
                                "<Parameters>[15.5, 15.5, 15.5, 15.5;\n 40, 40, 40, 40;\n 15.5, 15.5, 15.5, 15.5;\n"
                                " 40, 40, 40, 40;\n 0, 0, 0, 0;\n 0, 0, 0, 0;\n 0, 0, 0, 0]</Parameters>\n"
                                "<AlarmRefreshPeriod>400</AlarmRefreshPeriod>\n</TemperatureMonitoring>\n"
                                "<TimeToAskLifetickFromPylo_ms>12500</TimeToAskLifetickFromPylo_ms>\n"
                                "<LifetickTimeout_ms>25000</LifetickTimeout_ms>\n</Probe>\n</Settings>\n"),
              std::string::npos);
}

TEST(VeliqProbe, AddsOneProbeControlDeviceForAllProbes)
{
    VeliqBuilder b;
    // Cameras alone bring no control device; the first probe adds it.
    EXPECT_EQ(CountOf(b.Document(), "<ControlDevice id=\"Probe Control\">"), 0u);
    ASSERT_EQ(VeliqProbeArguments().Define(b.builder), 0);
    EXPECT_EQ(CountOf(b.Document(), "<ControlDevice id=\"Probe Control\">"), 1u);
    VeliqProbeArguments second;
    second.serial = "V2";
    ASSERT_EQ(second.Define(b.builder), 0);
    // The inactive definition has to find and reuse the device as well. Otherwise the id would
    // appear twice and a reference to Probe Control would be ambiguous.
    ASSERT_EQ(b.builder.DefineInactiveVeliqProbe("C1", "V3", DefaultVeliq(), DefaultTemperatures()), 0);
    EXPECT_EQ(CountOf(b.Document(), "<ControlDevice id=\"Probe Control\">"), 1u);
    // Counting the driver's identity too would reveal a second device added under another id.
    EXPECT_EQ(CountOf(b.Document(), "<Identity>Probe control driver</Identity>"), 1u);
}

// LED 3 of the camera at index 1 with 16 LEDs a camera is input 19.
TEST(VeliqProbe, ReadsTheLedsOfItsCamera)
{
    VeliqBuilder b;
    ASSERT_EQ(VeliqProbeArguments().Define(b.builder), 0);
    const std::string document = b.Document();
    // These three constants belong to the probe as a whole and not to one marker, and they take
    // the input of its first LED as their source.
    for (const char* constant :
         {"VeliqProbe V1 Invalid Led", "Invalid VeliqProbe V1 Position", "VeliqProbe V1 Maximal Mapping Residual"}) {
        SCOPED_TRACE(constant);
        EXPECT_NE(document.find(std::string("<Constant id=\"") + constant + "\">\n<Source ref=\"Led 19 in\"/>\n"),
                  std::string::npos);
    }
    // Marker 1 reads input 19 and marker 9 input 27. The variable with the measured position and
    // the constant with the model position must name the same input for a marker.
    for (int marker = 1; marker <= 9; ++marker) {
        SCOPED_TRACE(marker);
        const std::string input = "<Source ref=\"Led " + std::to_string(18 + marker) + " in\"/>\n";
        EXPECT_NE(document.find("<Variable id=\"VeliqProbe V1 Led " + std::to_string(marker) + "\">\n" + input),
                  std::string::npos);
        EXPECT_NE(document.find("<Constant id=\"VeliqProbe V1 Led " + std::to_string(marker) + " Model\">\n" + input),
                  std::string::npos);
    }
    // Marker 5 (index 4) sits at (4, 8, 12); the value is written with its w.
    EXPECT_NE(document.find("<Constant id=\"VeliqProbe V1 Led 5 Model\">\n<Source ref=\"Led 23 in\"/>\n"
                            "<DataType>3D</DataType>\n<Value>\nvalue = [4.000000000;8.000000000;12.000000000;1.000000000];\n"
                            "quality = 0.000000000;\nstatus = 0;\n</Value>\n</Constant>\n"),
              std::string::npos);
}

// The pose search's parameters: 22 fixed, then per marker its two model
// parameters and its normal.
TEST(VeliqProbe, PoseSearchTakesTheSettingsAndOneBlockPerMarker)
{
    // The flag changes three of the parameters; both runs expect the remaining ones to be the
    // same.
    for (bool allowOrange : {false, true}) {
        SCOPED_TRACE(allowOrange);
        VeliqBuilder b;
        VeliqProbeArguments veliq;
        veliq.allowOrange = allowOrange;
        // The values set here are all different, so two settings written in each other's place
        // would show up in the comparison.
        veliq.settings.SetMinimumTotalWeight(3.5);
        veliq.settings.SetReflectionTolerancePrimaryFactor(4.25);
        veliq.settings.SetReflectionTolerancePrimaryDivider(0.75);
        veliq.settings.SetReflectionToleranceSecondaryFactor(2.5);
        veliq.settings.SetReflectionToleranceSecondaryDivider(0.125);
        veliq.settings.SetC1Tolerance_mappingResiduGreenOrange(150);
        veliq.settings.SetC2Tolerance_mappingResiduGreenOrange(4);
        veliq.settings.SetC3Tolerance_mappingResiduGreenOrange(5);
        veliq.settings.SetC1Tolerance_mappingResiduOrangeRed(210);
        veliq.settings.SetC2Tolerance_mappingResiduOrangeRed(7);
        veliq.settings.SetC3Tolerance_mappingResiduOrangeRed(8);
        ASSERT_EQ(veliq.Define(b.builder), 0);
        const std::string find =
            Section(b.Document(), "<Operation id=\"Find VeliqProbe V1 Mapping\">", "</Operation>\n");
        // Section gives an empty text when the operation is missing; stopping here names that
        // cause before the comparisons below fail one after another.
        ASSERT_FALSE(find.empty());
        std::vector<std::string> expected = {
            "9.000000",   "0.000010", "6.000000", "0.100000", "79.000000", "100.000000",   // 0-5
            "3.500000",   "4.250000", "0.750000", "2.500000", "0.125000",                  // 6-10
            "210.000000", "7.000000", "8.000000",                                           // 11-13
            "1.000000",                                                                      // 14
        };
        // Positions 15 to 17 depend on the flag. With orange allowed they take the green to orange
        // tolerances 150, 4 and 5, otherwise the orange to red ones 210, 7 and 8, which already
        // stand at 11 to 13.
        for (const char* value : allowOrange ? std::vector<const char*>{"150.000000", "4.000000", "5.000000"}
                                             : std::vector<const char*>{"210.000000", "7.000000", "8.000000"}) {
            expected.push_back(value);   // 15-17
        }
        // Positions 18 to 21, which complete the 22 fixed parameters: 15 from the list, 3 chosen
        // by the flag and these 4.
        for (const char* value : {"1.000000", "210.000000", "7.000000", "8.000000"}) expected.push_back(value);
        // Marker j: (10 + j, j / 2) and the normal (j / 4, -1, 0.5).
        const char* halves[] = {"0.000000", "0.500000", "1.000000", "1.500000", "2.000000",
                                "2.500000", "3.000000", "3.500000", "4.000000"};
        const char* quarters[] = {"0.000000", "0.250000", "0.500000", "0.750000", "1.000000",
                                  "1.250000", "1.500000", "1.750000", "2.000000"};
        // Adds five values for each marker. Marker index 4 gives 14 and 2.0 as its model
        // parameters and (1.0, -1, 0.5) as its normal, so the whole list has 22 + 9 x 5 = 67
        // entries.
        for (int j = 0; j < 9; ++j) {
            expected.push_back(std::to_string(10 + j) + ".000000");
            expected.push_back(halves[j]);
            expected.push_back(quarters[j]);
            expected.push_back("-1.000000");
            expected.push_back("0.500000");
        }
        std::vector<std::string> written;
        for (const std::string& line : LinesStartingWith(find, "<Parameter>")) {
            // Cuts off the opening tag of 11 characters and the closing tag of 12. A line with
            // 9.000000 between the tags is 31 characters long and leaves 31 - 11 - 12 = 8.
            written.push_back(line.substr(11, line.size() - 11 - 12));
        }
        // Comparing whole vectors checks the number and the order of the parameters along with
        // their values; the operation takes them by position, so one extra entry would shift all
        // that follow.
        EXPECT_EQ(written, expected);

        // The residual limit stands alone, ahead of two lists. The measured LEDs and the model
        // points are matched by their place in these lists, so both must run through the markers
        // in the same order.
        std::string operands = "<Operand ref=\"VeliqProbe V1 Maximal Mapping Residual\"/>\n<OperandList>\n";
        for (int i = 1; i <= 9; ++i) operands += "<Operand ref=\"VeliqProbe V1 Led " + std::to_string(i) + "\"/>\n";
        operands += "</OperandList>\n<OperandList>\n";
        for (int i = 1; i <= 9; ++i) {
            operands += "<Operand ref=\"VeliqProbe V1 Led " + std::to_string(i) + " Model\"/>\n";
        }
        operands += "</OperandList>\n</Operation>\n";
        // Checking the end of the section also shows that no further operand follows the two
        // lists.
        EXPECT_TRUE(find.ends_with(operands));
        EXPECT_TRUE(find.starts_with("<Operation id=\"Find VeliqProbe V1 Mapping\">\n"
                                     "<Function>FindProbePoseReflectionFiltered</Function>\n"));
    }
}

// Eleven checks of the pose's status, in order; with orange measurements
// allowed the status 40 shows orange, else red.
TEST(VeliqProbe, ReportsThePoseStatus)
{
    for (bool allowOrange : {false, true}) {
        SCOPED_TRACE(allowOrange);
        VeliqBuilder b;
        VeliqProbeArguments veliq;
        veliq.allowOrange = allowOrange;
        ASSERT_EQ(veliq.Define(b.builder), 0);
        // One expected check: the pose's status is compared with the given value, for equality or,
        // with greater set, for being above it. The actions are listed in the order in which they
        // must be written.
        struct Row {
            bool greater;
            int32_t status;
            std::vector<std::pair<const char*, const char*>> actions;
        };
        const char* tri = "V1 TriColor Led Feedback";
        const char* message = "Vorn Message Feedback";
        // The order of the rows and of the actions within a row is part of the expectation, as the
        // rows are joined into one text. The row for 40 is the one that puts its message before
        // the colour, and the last row is the one that uses the greater condition.
        const Row rows[] = {
            {false, 280, {{"RED", tri}, {"15", message}}},
            {false, 250, {{"RED", tri}, {"15", message}}},
            {false, 230, {{"RED", tri}, {"15", message}}},
            {false, 210, {{"RED", tri}, {"15", message}}},
            {false, 70, {{"ORANGE", tri}, {"14", message}}},
            {false, 220, {{"RED", tri}, {"14", message}}},
            {false, 200, {{"RED", tri}, {"15", message}}},
            {false, 90, {{"RED", tri}, {"16", message}}},
            {false, 20, {{"RED", tri}, {"14", message}}},
            {false, 40, {{"6", message}, {allowOrange ? "ORANGE" : "RED", tri}}},
            {true, 70, {{"RED", tri}, {"15", message}}},
        };
        std::string expected;
        for (const Row& row : rows) {
            // The conditions write their own XML here, so this test depends on their operands and
            // kind but not on their format. Both operands are passed by address and have to live
            // until WriteXml has returned.
            const ZXmlStatusCondition status(0);
            const ZXmlConstCondition level(row.status);
            const std::string condition = row.greater ? ZXmlGreaterCondition(&status, &level).WriteXml()
                                                      : ZXmlEqualCondition(&status, &level).WriteXml();
            expected += "<ConditionEvent>\n<Source ref=\"VeliqProbe V1 Position\"/>\n<Condition>\n" + condition +
                        "</Condition>\n";
            for (const auto& [text, channel] : row.actions) {
                expected += std::string("<FeedbackAction>\n<Message>") + text + "</Message>\n<Channel ref=\"" +
                            channel + "\"/></FeedbackAction>\n";
            }
            expected += "</ConditionEvent>\n";
        }
        // The end tag makes these checks the last entries of the event mapping, with no twelfth
        // one behind them.
        EXPECT_NE(b.Document().find(expected + "</EventMapping>\n"), std::string::npos);
    }
}

// Verified pose, dynamic reference of the camera, jump, temperature
// compensation about the workpiece centre.
TEST(VeliqProbe, CorrectsThePoseForTheCamerasReferenceJumpAndTemperature)
{
    VeliqBuilder b;
    VeliqProbeArguments veliq;
    // Three different coordinates, so that a mixed-up axis would be noticed in the centre frame.
    veliq.centre = Vector(100, 200, 300, 1);
    ASSERT_EQ(veliq.Define(b.builder), 0);
    const std::string document = b.Document();
    // The pieces follow the pose from step to step, and an id written by one is the operand of a
    // later one: found, verified, referenced to the camera, corrected for the jump, moved to the
    // workpiece centre, scaled and moved back. Both transformations and the scale factor must name
    // C2, the probe's own camera.
    const std::string pieces[] = {
        "<Variable id=\"VeliqProbe V1 Position\">\n<Source ref=\"Find VeliqProbe V1 Mapping\"/>\n</Variable>\n",
        "<Variable id=\"Verified VeliqProbe V1 Position\">\n<Source ref=\"Find VeliqProbe V1 Mapping\"/>\n</Variable>\n",
        "<Operation id=\"Dynamic Reference VeliqProbe V1\">\n<Function>Transform6D</Function>\n"
        "<Operand ref=\"Verified VeliqProbe V1 Position\"/>\n"
        "<Operand ref=\"Dynamic Reference Camera C2 Transformation\"/>\n</Operation>\n",
        "<Variable id=\"Dynamic Referenced VeliqProbe V1\">\n<Source ref=\"Dynamic Reference VeliqProbe V1\"/>\n"
        "</Variable>\n",
        "<Operation id=\"Jump Dynamic Referenced VeliqProbe V1\">\n<Function>Transform6D</Function>\n"
        "<Operand ref=\"Dynamic Referenced VeliqProbe V1\"/>\n<Operand ref=\"Camera C2 Jump Transformation\"/>\n"
        "</Operation>\n",
        "<Variable id=\"Post Jump VeliqProbe V1 Position\">\n"
        "<Source ref=\"Jump Dynamic Referenced VeliqProbe V1\"/>\n</Variable>\n",
        "<Constant id=\"Post Jump VeliqProbe V1 Position Workpiece Center Point\">\n"
        "<Source ref=\"Find VeliqProbe V1 Mapping\"/>\n<DataType>6D</DataType>\n",
        "<Operation id=\"Perform Temperature Compensation on Post Jump VeliqProbe V1 Position At Workpiece Center "
        "Point\">\n<Function>Scale6D</Function>\n"
        "<Operand ref=\"Post Jump VeliqProbe V1 Position At Workpiece Center Point\"/>\n"
        "<Operand ref=\"Camera C2 Workpiece Scale Factor\"/>\n</Operation>\n",
        "<Variable id=\"Post Temperature Compensation VeliqProbe V1 Position\">\n"
        "<Source ref=\"Transfrom Post Jump VeliqProbe V1 Position Back From Workpiece Center Point\"/>\n"
        "</Variable>\n",
    };
    // Searching piece by piece makes the trace of a failure name the step that is missing.
    for (const std::string& piece : pieces) {
        SCOPED_TRACE(piece);
        EXPECT_NE(document.find(piece), std::string::npos);
    }
    // The first row of the frame's matrix: no rotation, and the centre's x of 100 as the shift.
    EXPECT_NE(document.find("value = [1.000000000,0.000000000,0.000000000,100.000000000;"), std::string::npos)
        << "the centre is the origin of the centre frame";
}

TEST(VeliqProbe, LightsTheProbeWhileMeasuringAndReportsEveryButton)
{
    VeliqBuilder b;
    ASSERT_EQ(VeliqProbeArguments().Define(b.builder), 0);
    const std::string document = b.Document();
    // The two transitions are a pair: the light switched on when measuring starts is switched off
    // again on the way back to Armed.
    EXPECT_NE(document.find("<TransitionEvent>\n<FromState>Armed</FromState>\n<ToState>Measuring</ToState>\n"
                            "<FeedbackAction>\n<Message>ACTIVATE</Message>\n<Channel ref=\"V1 TriColor Led Feedback\"/>"
                            "</FeedbackAction>\n</TransitionEvent>\n<TransitionEvent>\n<FromState>Measuring</FromState>\n"
                            "<ToState>Armed</ToState>\n<FeedbackAction>\n<Message>DEACTIVATE</Message>\n"
                            "<Channel ref=\"V1 TriColor Led Feedback\"/></FeedbackAction>\n</TransitionEvent>\n"),
              std::string::npos);
    // Button 0 sends 20 to 23, each of the buttons 1 to 4 sends 24 to 27.
    const char* words[] = {"SHORTPRESSED", "SHORTRELEASED", "LONGPRESSED", "LONGRELEASED"};
    // The first index separates button 0 from the others, the second is the position in words.
    // Button 3 held long is thus codes[1][2], so V1,3,LONGPRESSED sends 26; the buttons 1 to 4
    // share their codes.
    const char* codes[2][4] = {{"20", "21", "22", "23"}, {"24", "25", "26", "27"}};
    std::string expected;
    for (int button = 0; button <= 4; ++button) {
        for (int word = 0; word < 4; ++word) {
            expected += "<MessageEvent>\n<Source ref=\"Probe Control\"/>\n<Message>V1," + std::to_string(button) + "," +
                        words[word] + "</Message>\n<FeedbackAction>\n<Message>" + codes[button == 0 ? 0 : 1][word] +
                        "</Message>\n<Channel ref=\"Vorn Button Feedback\"/></FeedbackAction>\n</MessageEvent>\n";
        }
    }
    // The neighbouring tags fix the order of the mapping: transitions, then buttons, then status
    // checks, with nothing in between.
    EXPECT_NE(document.find("</TransitionEvent>\n" + expected + "<ConditionEvent>"), std::string::npos);
    // Five buttons with four words each. Unlike the stream to the scanner, this list includes
    // LONGPRESSED.
    EXPECT_EQ(CountOf(document, "<MessageEvent>"), 20u);
}

TEST(InactiveVeliqProbe, ReportsButtonsZeroAndOneOnly)
{
    VeliqBuilder b;
    ASSERT_EQ(b.builder.DefineInactiveVeliqProbe("C1", "V1", DefaultVeliq(), DefaultTemperatures()), 0);
    const std::string document = b.Document();
    // Two buttons with four words each make 8, against 20 for an active probe.
    EXPECT_EQ(CountOf(document, "<MessageEvent>"), 8u);
    EXPECT_EQ(document.find("V1,2,"), std::string::npos);
    // One transition in place of the active probe's two: the one that switches the light on is
    // left out.
    EXPECT_EQ(CountOf(document, "<TransitionEvent>"), 1u);
    // The angle brackets keep the search from matching inside DEACTIVATE.
    EXPECT_EQ(document.find(">ACTIVATE<"), std::string::npos);
}

// The whole document of a measured probe after one Aerotip, by hand from
// the tables of the probe's definition.
TEST(VeliqProbe, WritesTheGoldenDocument)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    // Enters the cameras in the records without defining them, so the stored document needs no
    // camera definitions. The order and the 16 LEDs matter: C2 is at index 1, and its LED 3
    // becomes input 16 + 3 = 19.
    access.RecordCameras({"C1", "C2"}, 16);
    // The recorded Aerotip makes k = 1, so the probe's channels in the stored document are 3, 4
    // and 5.
    access.RecordAerotipProbe("A1", "C1");
    ASSERT_EQ(VeliqProbeArguments().Define(builder), 0);
    const std::string expected = ReadTestData("veliq-active.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(access.Document(), expected);
}

// The whole document of an inactive probe after one Aerotip, by hand from
// the description of the probe's devices.
TEST(InactiveVeliqProbe, WritesTheGoldenDocument)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    access.RecordCameras({"C1"}, 8);
    access.RecordAerotipProbe("A1", "C1");
    VeliqProbeSettings settings;
    // A volume of 0 is reversed to the beeper volume 2, which differs from the default of 1 and so
    // shows that the settings passed in are used.
    settings.SetProbeVolume(0);
    ZTemperatureSettings temperatures;
    // The limits differ from those of the other tests, and one has a fraction, so the stored
    // matrix must show both values in their own rows.
    temperatures.SetMinProbeTemperature(15);
    temperatures.SetMaxProbeTemperature(35.5);
    // One camera gives the lifetick times 10000 and 20000, and the Aerotip recorded before moves
    // the LED channel to 4 and the tri-colour channel to 3.
    ASSERT_EQ(builder.DefineInactiveVeliqProbe("C1", "V7", settings, temperatures), 0);
    const std::string expected = ReadTestData("veliq-inactive.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(access.Document(), expected);
}

}  // namespace
