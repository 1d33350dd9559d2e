/*
 * Builds setup documents with ZVornXmlBuilder for an Aerotip probe and checks the XML text that
 * comes out, the records kept beside it and the errors set on refusal. A case creates an
 * AerotipSetUp, changes the probe's public settings, then defines the probe and reads the document
 * back, picking out constants, operations, variables or events by id. Settings therefore have to
 * be in place before the probe is defined. Tracking comes after that, because it needs a probe the
 * builder already knows. Most expectations are exact text, so number formatting, line breaks and
 * element order count as part of the result.
 */
#include "setup_builder/ZVornXmlBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/AerotipDocument.h"
#include "setup_builder/testsupport/AerotipProbe.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_model/ZXmlDevice.h"
#include "setup_model/ZXmlDeviceGroup.h"
#include "setup_model/ZXmlInitialisation.h"

namespace {

using aerotip_test::Constant;
using aerotip_test::Elements;
using aerotip_test::Operation;
using aerotip_test::ValueLine;
using aerotip_test::Variable;

// A builder with the cameras and the probe P1 on C1 defined.
struct AerotipSetUp {
    // The camera list and pulses shape the LED numbering, and the debug level goes straight to the
    // builder's constructor. The probe is built for camera C1, so a case that passes other serials
    // or wants another camera sets probe.camera itself.
    explicit AerotipSetUp(std::vector<std::string> cameraSerials = {"C1"},
                          std::array<uint16_t, 5> pulses = kAerotipPulses, uint8_t debugLevel = 0)
        : builder(debugLevel), access(builder), cameras(std::move(cameraSerials), pulses), probe("P1", "C1")
    {
        // The cameras go in first because defining a probe on a camera the builder does not know
        // is refused. EXPECT is used since ASSERT returns from the enclosing function in a way a
        // constructor does not allow.
        EXPECT_EQ(cameras.Define(builder), 0);
    }
    // Defines the probe with whatever settings it has at this moment and returns the whole
    // document. Later changes to the probe do not reach that text, and a second call would define
    // the probe once more. ASSERT cannot be used here because the function returns a value.
    std::string Defined()
    {
        EXPECT_EQ(probe.Define(builder), 0);
        return access.Document();
    }

    // The builder must stay declared before access: members are initialised in declaration order,
    // and access is constructed from the builder.
    ZVornXmlBuilder builder;
    ZVornXmlBuilderTestAccess access;
    TestCameraSystem cameras;
    TestAerotip probe;
};

// ---- the quality levels -----------------------------------------------------

using ToleranceSetter = std::function<void(ZProbeSettings&, double, double, double)>;
// Pastes the suffix onto the three setter names and yields a lambda that fills one tolerance
// triple. Pasting also lets a suffix start with a digit, as in 3x3TipMaxDistanceGreenOrange,
// because the joined name starts with a letter.
#define VORN_TOLERANCE_SETTER(suffix)                                                  \
    [](ZProbeSettings& s, double c1, double c2, double c3) {                           \
        s.SetC1Tolerance_##suffix(c1);                                                 \
        s.SetC2Tolerance_##suffix(c2);                                                 \
        s.SetC3Tolerance_##suffix(c3);                                                 \
    }

// One quality level with the tolerances to set and the coefficient texts expected from them. a0,
// a1 and a2 belong to the powers 0, 1 and 2 of the depth and are compared as text with nine
// decimals.
struct LevelCase {
    const char* level;       // the variable id after "Aerotip P1 "
    bool allowOrange;
    ToleranceSetter set;
    double c1, c2, c3;
    ToleranceSetter setOther;   // a second triple the level must not take
    const char* a0;
    const char* a1;
    const char* a2;
};

// Sets one tolerance triple per case and reads the three coefficients back from the document. For
// the triple 5, 3, 2 the constant term is (5 - 3 + 2) / 1000 = 0.004, the linear one (3 - 4) /
// 10^6 = -0.000001 and the square one 2 / 10^9 = 0.000000002.
TEST(AerotipQualityLevels, CoefficientsComeFromTheLevelsTolerances)
{
    // Stands in for the second triple where a level has no competing one, so the loop can call
    // setOther without a check.
    const ToleranceSetter none = [](ZProbeSettings&, double, double, double) {};
    // a0 = (C1 - C2 + C3) / 1000, a1 = (C2 - 2 C3) / 10^6, a2 = C3 / 10^9,
    // worked out by hand.
    const LevelCase cases[] = {
        {"3x3 Residual Warning Level", true, VORN_TOLERANCE_SETTER(sum3x3mappingResiduGreenOrange), 100, 0, 0, none,
         "0.100000000", "0.000000000", "0.000000000"},
        {"3x3 Residual Error Level", true, VORN_TOLERANCE_SETTER(sum3x3mappingResiduOrangeRed), 0, 1000, 0,
         VORN_TOLERANCE_SETTER(sum3x3mappingResiduGreenOrange), "-1.000000000", "0.001000000", "0.000000000"},
        {"1x9 Residual Warning Level", true, VORN_TOLERANCE_SETTER(sum1x9mappingResiduGreenOrange), 1000, 2000, 3000,
         none, "2.000000000", "-0.004000000", "0.000003000"},
        {"1x9 Residual Error Level", true, VORN_TOLERANCE_SETTER(sum1x9mappingResiduOrangeRed), 5, 3, 2,
         VORN_TOLERANCE_SETTER(sum1x9mappingResiduGreenOrange), "0.004000000", "-0.000001000", "0.000000002"},
        {"Tip Distance Warning Level", true, VORN_TOLERANCE_SETTER(3x3TipMaxDistanceGreenOrange), 100, 0, 0, none,
         "0.100000000", "0.000000000", "0.000000000"},
        {"Tip Distance Error Level", true, VORN_TOLERANCE_SETTER(3x3TipMaxDistanceOrangeRed), 0, 1000, 0,
         VORN_TOLERANCE_SETTER(3x3TipMaxDistanceGreenOrange), "-1.000000000", "0.001000000", "0.000000000"},
        {"Tip Slip Error Level", true, VORN_TOLERANCE_SETTER(ProbeMaxTipSlipGreenRed), 1000, 2000, 3000, none,
         "2.000000000", "-0.004000000", "0.000003000"},
        // Without orange measurements the error levels take the warning
        // coefficients; the orange/red ones have no effect.
        {"3x3 Residual Error Level", false, VORN_TOLERANCE_SETTER(sum3x3mappingResiduGreenOrange), 100, 0, 0,
         VORN_TOLERANCE_SETTER(sum3x3mappingResiduOrangeRed), "0.100000000", "0.000000000", "0.000000000"},
        {"1x9 Residual Error Level", false, VORN_TOLERANCE_SETTER(sum1x9mappingResiduGreenOrange), 0, 1000, 0,
         VORN_TOLERANCE_SETTER(sum1x9mappingResiduOrangeRed), "-1.000000000", "0.001000000", "0.000000000"},
        {"Tip Distance Error Level", false, VORN_TOLERANCE_SETTER(3x3TipMaxDistanceGreenOrange), 5, 3, 2,
         VORN_TOLERANCE_SETTER(3x3TipMaxDistanceOrangeRed), "0.004000000", "-0.000001000", "0.000000002"},
        {"Tip Slip Error Level", false, VORN_TOLERANCE_SETTER(ProbeMaxTipSlipGreenRed), 0, 1000, 0, none,
         "-1.000000000", "0.001000000", "0.000000000"},
    };
    // A new setup per case keeps tolerances and ids of one level out of the next, since the probe
    // is P1 each time.
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(std::string(c.level) + (c.allowOrange ? " with orange" : " without orange"));
        AerotipSetUp setUp;
        setUp.probe.probeSettings.SetAllowOrangeMeasurements(c.allowOrange);
        // The second triple is chosen to show up if it is used by mistake: 7, 77, 777 would give a
        // constant term of (7 - 77 + 777) / 1000 = 0.707, which no case expects.
        c.setOther(setUp.probe.probeSettings, 7, 77, 777);
        c.set(setUp.probe.probeSettings, c.c1, c.c2, c.c3);
        const std::string document = setUp.Defined();
        const std::string level = std::string("Aerotip P1 ") + c.level;
        // The highest power has no "Const" in its id, while the lower ones do. The plain name of a
        // lower power is kept for the intermediate result of the evaluation, such as "Power 1", so
        // the constant needs a name of its own.
        EXPECT_EQ(ValueLine(Constant(document, level + " Power 2")), std::string("value = ") + c.a2 + ";");
        EXPECT_EQ(ValueLine(Constant(document, level + " Power 1 Const")), std::string("value = ") + c.a1 + ";");
        EXPECT_EQ(ValueLine(Constant(document, level + " Power 0 Const")), std::string("value = ") + c.a0 + ";");
    }
}

// The level is evaluated by Horner's scheme: the square coefficient times the depth plus the
// linear one gives "Power 1", and that times the depth plus the constant term gives the level.
// This test looks at the start, the last multiplication and the final variable.
TEST(AerotipQualityLevels, PolynomialsAreEvaluatedAtTheDepth)
{
    AerotipSetUp setUp;
    const std::string document = setUp.Defined();
    const char* levels[] = {"3x3 Residual Warning Level", "3x3 Residual Error Level", "1x9 Residual Warning Level",
                            "1x9 Residual Error Level",   "Tip Distance Warning Level", "Tip Distance Error Level",
                            "Tip Slip Error Level"};
    for (const char* name : levels) {
        SCOPED_TRACE(name);
        const std::string level = std::string("Aerotip P1 ") + name;
        // The first constant has the depth calculation as its source, which ties the evaluation of
        // the level to a newly found depth.
        EXPECT_NE(Constant(document, level + " Power 2").find("<Source ref=\"Find Aerotip P1 Z-Depth\"/>"),
                  std::string::npos);
        // The complete element is compared, so the running value has to stay the first operand and
        // the depth the second.
        EXPECT_EQ(Operation(document, level + " Multiply To Coefficient 1"),
                  "<Operation id=\"" + level + " Multiply To Coefficient 1\">\n<Function>Multiply</Function>\n"
                  "<Operand ref=\"" + level + " Power 1\"/>\n<Operand ref=\"Aerotip P1 Z-Depth\"/>\n</Operation>");
        // The result of the last addition carries the bare level name, the id under which other
        // parts of the document can refer to the level.
        EXPECT_EQ(Variable(document, level),
                  "<Variable id=\"" + level + "\">\n<Source ref=\"" + level + " Add To Coefficient 1\"/>\n</Variable>");
    }
}

// ---- the polynomial piece ---------------------------------------------------------

TEST(DefinePolynomial, AddsOneStepPerCoefficientAboveTheFirst)
{
    // Coefficients are listed from the lowest power up, while the expected ids follow the
    // evaluation from the highest power down. For {1, 2, 3}, that is 1 + 2x + 3x^2, the steps are
    // 3x + 2 and then (3x + 2)x + 1; at x = 2 they give 8 and 17.
    struct Case {
        std::vector<double> coefficients;
        std::vector<std::string> constants;   // id=value
        std::vector<std::string> operations;
        std::vector<std::string> variables;
    };
    // A single coefficient needs no arithmetic, so its constant carries the result name L itself.
    // With n coefficients, n above zero, there are n - 1 multiplications and n - 1 additions, each
    // followed by a variable holding its result.
    const Case cases[] = {
        // An empty array is outside what callers pass: nothing is added.
        {{}, {}, {}, {}},
        {{2.5}, {"L=value = 2.500000000;"}, {}, {}},
        {{1, 3},
         {"L Power 1=value = 3.000000000;", "L Power 0 Const=value = 1.000000000;"},
         {"L Multiply To Coefficient 1", "L Add To Coefficient 1"},
         {"L Multiplied To Coefficient 1", "L"}},
        {{1, 2, 3},
         {"L Power 2=value = 3.000000000;", "L Power 1 Const=value = 2.000000000;",
          "L Power 0 Const=value = 1.000000000;"},
         {"L Multiply To Coefficient 2", "L Add To Coefficient 2", "L Multiply To Coefficient 1",
          "L Add To Coefficient 1"},
         {"L Multiplied To Coefficient 2", "L Power 1", "L Multiplied To Coefficient 1", "L"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coefficients.size());
        // The polynomial is written into an empty root without a builder, so the ids found later
        // come from this one call.
        ZXmlInitialisation root("", 2600, "", "", 0, "ns");
        FltArray coefficients(static_cast<int>(c.coefficients.size()));
        for (size_t i = 0; i < c.coefficients.size(); ++i) coefficients[static_cast<int>(i)] = c.coefficients[i];
        ZVornXmlBuilder::DefinePolynomial(&root, coefficients, "x", "src", "L", 0);
        // An engine appears in the root only when there is something to compute; for the empty
        // array the count has to stay at zero.
        ASSERT_EQ(root.GetNumberOfEngines(), c.constants.empty() ? 0u : 1u);
        // With no coefficients there are no constants to look up, and the name of the first one
        // below would be worked out from a size of zero minus one.
        if (c.constants.empty()) continue;
        const std::string document = root.WriteXml();
        std::vector<std::string> constants, operations, variables;
        // Ids are collected as vectors and compared in sequence, so a step written in the wrong
        // place fails even when all the names are present.
        for (const std::string& id : IdsAfter(document, "<Constant id=\"")) {
            constants.push_back(id + "=" + ValueLine(Constant(document, id)));
        }
        operations = IdsAfter(document, "<Operation id=\"");
        variables = IdsAfter(document, "<Variable id=\"");
        EXPECT_EQ(constants, c.constants);
        EXPECT_EQ(operations, c.operations);
        EXPECT_EQ(variables, c.variables);
        // The first constant has the caller's source, each later one its
        // multiplication.
        const std::string first = c.coefficients.size() == 1 ? "L" : "L Power " + std::to_string(c.coefficients.size() - 1);
        // The id looked up depends on the count: three coefficients start at "L Power 2", two at
        // "L Power 1", and one at plain "L".
        EXPECT_NE(Constant(document, first).find("<Source ref=\"src\"/>"), std::string::npos);
        // A single constant has no multiplication or addition to look at, so the linking of steps
        // is checked from two coefficients on.
        if (c.coefficients.size() > 1) {
            EXPECT_NE(Constant(document, "L Power 0 Const").find("<Source ref=\"L Multiply To Coefficient 1\"/>"),
                      std::string::npos);
            EXPECT_NE(Operation(document, "L Add To Coefficient 1")
                          .find("<OperandList>\n<Operand ref=\"L Multiplied To Coefficient 1\"/>\n<Operand "
                                "ref=\"L Power 0 Const\"/>\n</OperandList>"),
                      std::string::npos);
        }
    }
}

// ---- LED channels, models and the probe description --------------------------------

TEST(DefineAerotip, LedChannelsFollowTheCameraIndex)
{
    // The number of LEDs per camera is the sum of the five pulse counts: {10, 10, 0, 0, 0} gives
    // 20, so C2 at index 1 starts after channel 20. The default pulses give 9 per camera, which
    // puts the base of C3 at 2 * 9 = 18.
    struct Case {
        std::vector<std::string> cameras;
        std::array<uint16_t, 5> pulses;
        const char* camera;
        int base;   // camera index times LEDs per camera
    };
    const Case cases[] = {
        {{"C1"}, kAerotipPulses, "C1", 0},
        {{"C1", "C2"}, {10, 10, 0, 0, 0}, "C2", 20},
        {{"C1", "C2", "C3"}, kAerotipPulses, "C3", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera);
        AerotipSetUp setUp(c.cameras, c.pulses);
        setUp.probe.camera = c.camera;
        const std::string document = setUp.Defined();
        // Channel numbers start at 1 and run on across the cameras. On C3, LED 3 of probe 2 is
        // channel 18 + 3 * 1 + 3 = 24, looked up as "Led 24 in".
        const auto led = [&](int n) { return "<Source ref=\"Led " + std::to_string(c.base + n) + " in\"/>"; };
        // LED (p, l) reads channel base + 3 (p - 1) + l.
        EXPECT_NE(Variable(document, "Aerotip P1 Probe 1 Led 1").find(led(1)), std::string::npos);
        EXPECT_NE(Variable(document, "Aerotip P1 Probe 2 Led 3").find(led(6)), std::string::npos);
        EXPECT_NE(Variable(document, "Aerotip P1 Probe 3 Led 1").find(led(7)), std::string::npos);
        EXPECT_NE(Variable(document, "Aerotip P1 Probe 3 Led 3").find(led(9)), std::string::npos);
        // Constants of the probe have its first LED channel as their source, even those that
        // describe another LED such as Probe 3 Led 2. With a second or third camera that channel
        // moves along with the base.
        for (const char* constant : {"P1 Invalid Led", "Aerotip P1 Maximal Mapping Residual Error",
                                     "Aerotip P1 Probe 3 Led 2 Model", "Aerotip P1 Probe 2 Led 1 Orientation Model",
                                     "Aerotip P1 Angle Towards Camera Limit"}) {
            EXPECT_NE(Constant(document, constant).find(led(1)), std::string::npos) << constant;
        }
    }
}

TEST(DefineAerotip, ModelVectorsFollowTheLedChannels)
{
    AerotipSetUp setUp;
    const std::string document = setUp.Defined();
    // Model vector i is (i + 1, 10 (i + 1), 100 (i + 1), 1); LED (p, l) takes
    // vector 3 (p - 1) + l - 1.
    EXPECT_EQ(ValueLine(Constant(document, "Aerotip P1 Probe 2 Led 3 Model")),
              "value = [6.000000000;60.000000000;600.000000000;1.000000000];");
    // LED 1 of probe 3 takes vector 3 * 2 + 1 - 1 = 6, counted from zero, and vector 6 holds 7,
    // 70, 700.
    EXPECT_EQ(ValueLine(Constant(document, "Aerotip P1 Probe 3 Led 1 Model")),
              "value = [7.000000000;70.000000000;700.000000000;1.000000000];");
    EXPECT_EQ(ValueLine(Constant(document, "Aerotip P1 Probe 3 Led 1 Orientation Model")),
              "value = [-3.000000000;0.000000000;0.000000000;1.000000000];");
    // All nine in pass order: triplets within each LED number.
    std::string expected = "<OperandList>\n";
    // The LED number is the outer loop here, the reverse of the channel order: the list starts
    // with Probe 1 Led 1, Probe 2 Led 1, Probe 3 Led 1, and then goes on to Led 2.
    for (int l = 1; l <= 3; ++l) {
        for (int p = 1; p <= 3; ++p) {
            expected += "<Operand ref=\"Aerotip P1 Probe " + std::to_string(p) + " Led " + std::to_string(l) + "\"/>\n";
        }
    }
    expected += "</OperandList>";
    EXPECT_NE(Operation(document, "Find Aerotip P1 Full Mapping Residual Error").find(expected), std::string::npos);
}

TEST(DefineAerotip, OrientationModelOfThreeVectorsIsEnough)
{
    AerotipSetUp setUp;
    // The default model has to stay at exactly three vectors, or the definition below would no
    // longer exercise the lower bound. Two vectors are refused, as the refusal table further down
    // shows.
    ASSERT_EQ(setUp.probe.orientationModel.GetCount(), 3);
    EXPECT_EQ(setUp.probe.Define(setUp.builder), 0);
}

// The written value is 2 minus the probe volume after that is limited to 0 through 2. A volume of
// 3 is first taken as 2 and gives 0, while -1 is taken as 0 and gives 2.
TEST(DefineAerotip, BeeperVolumeRunsAgainstProbeVolume)
{
    // Low, Medium, High; values outside are taken as the nearest choice.
    const std::pair<int32_t, const char*> cases[] = {{-1, "2"}, {0, "2"}, {1, "1"}, {2, "0"}, {3, "0"}};
    for (const auto& [probeVolume, beeper] : cases) {
        SCOPED_TRACE(probeVolume);
        AerotipSetUp setUp;
        setUp.probe.probeSettings.SetProbeVolume(probeVolume);
        EXPECT_NE(setUp.Defined().find(std::string("<BeeperVolume>") + beeper + "</BeeperVolume>"), std::string::npos);
    }
}

TEST(DefineAerotip, LifetickGrowsWithTheCameras)
{
    AerotipSetUp setUp({"C1", "C2", "C3"});
    const std::string document = setUp.Defined();
    // Both values are matched as one piece of text, so they must stay next to each other and in
    // this order. For three cameras the timeout is twice the asking interval.
    EXPECT_NE(document.find("<TimeToAskLifetickFromPylo_ms>15000</TimeToAskLifetickFromPylo_ms>\n"
                            "<LifetickTimeout_ms>30000</LifetickTimeout_ms>"),
              std::string::npos);
}

TEST(DefineAerotip, AngleLimitIsTheCosineOfTheFeedbackAngle)
{
    AerotipSetUp setUp;
    const std::string document = setUp.Defined();
    // The limit is a cosine, and 0.5 belongs to 60 degrees. It is written twice in different
    // forms: nine decimals in the constant and six in the event condition below.
    EXPECT_EQ(ValueLine(Constant(document, "Aerotip P1 Angle Towards Camera Limit")), "value = 0.500000000;");
    // The limit stands first in the comparison because a cosine falls as the angle grows: an angle
    // that is too wide shows as a limit greater than the measured value.
    EXPECT_NE(document.find("<Greater>\n<Const value=\"0.500000\"/>\n<Value index=\"0\"/>\n</Greater>"),
              std::string::npos);
}

TEST(DefineAerotip, FeedbackChannelsAreNumberedByTheProbesPlace)
{
    AerotipSetUp setUp;
    // The numbering depends on the order of definition, so P1 has to come before the two others.
    ASSERT_EQ(setUp.probe.Define(setUp.builder), 0);
    for (const char* serial : {"P2", "P3"}) {
        TestAerotip other(serial, "C1");
        ASSERT_EQ(other.Define(setUp.builder), 0);
    }
    // A second definition of P1 comes fourth and adds no second description.
    ASSERT_EQ(setUp.probe.Define(setUp.builder), 0);
    const std::string document = setUp.access.Document();
    // Expected text of a probe's channels when it was defined as number k, counted from zero.
    // Three channels are taken per definition, so P2 with k = 1 has the numbers 3, 4 and 5, and
    // the repeated P1 with k = 3 has 9, 10 and 11.
    const auto channels = [](const char* serial, int k) {
        const std::string s = serial;
        return "<Label>\n" + s + " Probe Feedback Group\n</Label>\n" +
               "<FeedbackChannel device=\"Probe Feedback\" nr=\"" + std::to_string(3 * k) + "\" id=\"" + s +
               " TriColor Led Feedback\"/>\n<FeedbackChannel device=\"Probe Feedback\" nr=\"" +
               std::to_string(3 * k + 1) + "\" id=\"" + s + " Led Feedback\"/>\n" +
               "<FeedbackChannel device=\"Probe Feedback\" nr=\"" + std::to_string(3 * k + 2) + "\" id=\"" + s +
               " Beeper Feedback\"/>\n</FeedbackChannelGroup>";
    };
    EXPECT_NE(document.find(channels("P1", 0)), std::string::npos);
    EXPECT_NE(document.find(channels("P2", 1)), std::string::npos);
    EXPECT_NE(document.find(channels("P3", 2)), std::string::npos);
    EXPECT_NE(document.find(channels("P1", 3)), std::string::npos);
    // Four definitions leave three descriptions and three records, since P1 is counted once by its
    // serial. The control device is shared and must not be added again for later probes.
    EXPECT_EQ(CountOf(document, "<Probe>"), 3u);
    EXPECT_EQ(CountOf(document, "<ControlDevice id=\"Probe Control\">"), 1u);
    EXPECT_EQ(setUp.access.AerotipProbes().size(), 3u);
}

// ---- events -----------------------------------------------------------------------

// Each condition event as "source: message, message ...".
std::vector<std::string> ConditionEvents(const std::string& document)
{
    // Reduces events to short lines, in document order, so a whole table of them can be compared
    // at once. An event with the messages 7 and RED from the tip position becomes "Aerotip P1 Tip
    // Position: 7 RED".
    std::vector<std::string> events;
    for (const std::string& event : Elements(document, "ConditionEvent")) {
        // 13 is the length of the searched text, so source points at the first character of the
        // id. The code counts on a Source element being present in the event, as there is no check
        // for a failed search.
        const size_t source = event.find("<Source ref=\"") + 13;
        std::string line = event.substr(source, event.find('"', source) - source) + ":";
        // Messages are appended in the order they are written, which is why "RED 7" and "7 RED"
        // are different results. The 9 below is the length of the opening tag.
        for (size_t at = event.find("<Message>"); at != std::string::npos; at = event.find("<Message>", at + 1)) {
            line += ' ';
            line += event.substr(at + 9, event.find("</Message>", at) - at - 9);
        }
        events.push_back(line);
    }
    return events;
}

TEST(DefineAerotip, ConditionEventsColourTheProbeAndTellTheProgram)
{
    // Two settings act independently: orange measurements decide between the 6 ORANGE and 6 RED
    // events and between 9 ORANGE and RED 12 for the angle, while the second flag drops the status
    // 40 event whatever the colour setting.
    struct Case {
        bool allowOrange;
        bool withoutStatus40Event;
        const char* status40;   // nullptr: no event
        const char* angle;
    };
    const Case cases[] = {
        {true, false, "Aerotip P1 Tip Position: 6 ORANGE", "Aerotip P1 Angle Towards Camera: 9 ORANGE"},
        {false, false, "Aerotip P1 Tip Position: 6 RED", "Aerotip P1 Angle Towards Camera: RED 12"},
        {true, true, nullptr, "Aerotip P1 Angle Towards Camera: 9 ORANGE"},
        {false, true, nullptr, "Aerotip P1 Angle Towards Camera: RED 12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.allowOrange) + std::to_string(c.withoutStatus40Event));
        AerotipSetUp setUp;
        setUp.probe.probeSettings.SetAllowOrangeMeasurements(c.allowOrange);
        ASSERT_EQ(setUp.probe.Define(setUp.builder, c.withoutStatus40Event), 0);
        // The list is put together in the order the events are written: the optional status 40
        // event sits directly after the first one, so it cannot simply be added at the end.
        std::vector<std::string> expected = {"Aerotip P1 Tip Position: 7 RED"};
        if (c.status40 != nullptr) expected.push_back(c.status40);
        const std::vector<std::string> rest = {
            "Averaged Aerotip P1 Tip Position: RED 8",
            "Aerotip P1 Tip Distance Error Verification: 7 RED",
            "Aerotip P1 Tip Distance Error Verification: Sample",
            "Aerotip P1 Tip Distance Warning Verification: ORANGE",
            c.angle,
            "Aerotip P1 1x9 Error Verification: 7 RED",
            "Aerotip P1 1x9 Error Verification: Sample",
            "Aerotip P1 Tip 3x3 Error Verification: 7 RED",
            "Aerotip P1 Tip 3x3 Error Verification: Sample",
            "Aerotip P1 Tip 1x9 Warning Verification: ORANGE",
            "Aerotip P1 Tip 1x9 Warning Verification: Sample",
            "Aerotip P1 Tip 3x3 Warning Verification: ORANGE",
            "Aerotip P1 Tip Position: RED 7",
            "Aerotip P1 Position: 8",
        };
        expected.insert(expected.end(), rest.begin(), rest.end());
        // The full sequence is compared, so an extra, missing or moved condition event fails here,
        // even one that belongs to none of the varied settings.
        EXPECT_EQ(ConditionEvents(setUp.access.Document()), expected);
    }
}

TEST(DefineAerotip, ChecksAreSampledInAChain)
{
    AerotipSetUp setUp;
    const std::string document = setUp.Defined();
    // Finds the group that a verification triggers. A verification can have several events, for
    // example one that sends 7 RED and one that samples, so events without a Group are passed
    // over. An empty string comes back when none has one, and the comparison then fails.
    const auto sampled = [&](const std::string& verification) {
        for (const std::string& event : Elements(document, "ConditionEvent")) {
            if (event.find("<Source ref=\"" + verification + "\"/>") == std::string::npos) continue;
            const size_t group = event.find("<Group ref=\"");
            if (group != std::string::npos) return event.substr(group + 12, event.find('"', group + 12) - group - 12);
        }
        return std::string();
    };
    EXPECT_EQ(sampled("Aerotip P1 Tip Distance Error Verification"), "Check Aerotip P1 Tip Distance Warning Group");
    // This and the next two lines follow one chain: the 1x9 error check leads to the 3x3 error
    // check, that one to the 1x9 warning check, and that one to the 3x3 warning check. The tip
    // distance checks form a separate link from error to warning.
    EXPECT_EQ(sampled("Aerotip P1 1x9 Error Verification"), "Check Aerotip P1 Tip 3x3 Error Group");
    EXPECT_EQ(sampled("Aerotip P1 Tip 3x3 Error Verification"), "Check Aerotip P1 Tip 1x9 Warning Group");
    EXPECT_EQ(sampled("Aerotip P1 Tip 1x9 Warning Verification"), "Check Aerotip P1 Tip 3x3 Warning Group");
}

TEST(DefineAerotip, ButtonMessagesMapToButtonNumbers)
{
    AerotipSetUp setUp;
    const std::string document = setUp.Defined();
    const std::vector<std::string> events = Elements(document, "MessageEvent");
    // Five buttons with four messages each give 20 events. The check is an ASSERT because element
    // 10 is read further down.
    ASSERT_EQ(events.size(), 20u);
    // The number is 4 times the button plus the place of the message kind, from 0 for SHORTPRESSED
    // to 3 for LONGRELEASED. Button 2 with LONGRELEASED gives 4 * 2 + 3 = 11.
    const std::pair<const char*, const char*> cases[] = {
        {"P1,0,SHORTPRESSED", "0"}, {"P1,0,LONGRELEASED", "3"}, {"P1,2,LONGRELEASED", "11"},
        {"P1,4,SHORTPRESSED", "16"}, {"P1,4,LONGRELEASED", "19"},
    };
    for (const auto& [message, number] : cases) {
        SCOPED_TRACE(message);
        const std::string expected = std::string("<MessageEvent>\n<Source ref=\"Probe Control\"/>\n<Message>") +
                                     message + "</Message>\n<FeedbackAction>\n<Message>" + number +
                                     "</Message>\n<Channel ref=\"Vorn Button Feedback\"/></FeedbackAction>\n"
                                     "</MessageEvent>";
        EXPECT_NE(std::find(events.begin(), events.end(), expected), events.end());
    }
    // Position and number agree: button 2 with LONGPRESSED is 4 * 2 + 2 = 10, so the events are
    // written in the order of their numbers.
    EXPECT_NE(events[10].find("<Message>P1,2,LONGPRESSED</Message>"), std::string::npos);
}

// ---- the verification chain -----------------------------------------------------------

TEST(DefineAerotip, AngleStageInvalidatesTheTipOnlyWithoutOrange)
{
    // The first operand list holds the measured cosine and its limit, the second the two possible
    // results. With orange allowed both results are the same tip, so the comparison cannot
    // invalidate it; without orange the second one is the invalid position.
    for (const bool allowOrange : {true, false}) {
        SCOPED_TRACE(allowOrange);
        AerotipSetUp setUp;
        setUp.probe.probeSettings.SetAllowOrangeMeasurements(allowOrange);
        const std::string stage = Operation(setUp.Defined(), "Aerotip P1 angle verification");
        const std::string second =
            allowOrange ? "Post Mapping Verification Aerotip P1 Tip" : "Invalid Aerotip P1 Tip Position";
        EXPECT_NE(stage.find("<OperandList>\n<Operand ref=\"Aerotip P1 Angle Towards Camera\"/>\n"
                             "<Operand ref=\"Aerotip P1 Angle Towards Camera Limit\"/>\n</OperandList>\n"
                             "<OperandList>\n<Operand ref=\"Post Mapping Verification Aerotip P1 Tip\"/>\n"
                             "<Operand ref=\"" + second + "\"/>\n</OperandList>"),
                  std::string::npos);
    }
}

TEST(DefineAerotip, TipPassesThroughTheCamerasReferenceAndTurbulenceChecks)
{
    AerotipSetUp setUp({"C1", "C2"});
    // The probe sits on the second camera, so a reference to the first one, or to a fixed name,
    // would show up in the operands below.
    setUp.probe.camera = "C2";
    const std::string document = setUp.Defined();
    // The stages are linked by name: the tip left by the angle check goes through the reference
    // transformation of the camera, then through the TurbuLed check, and the output of that last
    // stage is the published tip position.
    EXPECT_NE(Operation(document, "Dynamic Reference Aerotip P1 Tip")
                  .find("<Operand ref=\"Post Aerotip P1 angle verification Tip\"/>\n"
                        "<Operand ref=\"Dynamic Reference Camera C2 Transformation\"/>"),
              std::string::npos);
    EXPECT_NE(Operation(document, "HighPass TurbuLed Verification Aerotip P1 Tip")
                  .find("<Operand ref=\"Camera C2 TurbuLed Magnitude Limit\"/>\n"
                        "<Operand ref=\"Camera C2 TurbuLed Magnitude\"/>"),
              std::string::npos);
    EXPECT_EQ(Variable(document, "Aerotip P1 Tip Position"),
              "<Variable id=\"Aerotip P1 Tip Position\">\n<Source ref=\"HighPass TurbuLed Verification Aerotip P1 "
              "Tip\"/>\n</Variable>");
    // The builder also records which camera a probe belongs to, keyed by probe serial. A missing
    // entry makes at() throw, which fails the test.
    EXPECT_EQ(setUp.access.AerotipProbeCameras().at("P1"), "C2");
}

// Which variables a debug category copies to the debug file: the debug
// masks of the probe's variables.
TEST(DefineAerotip, DebugCategoriesCopyTheirVariables)
{
    // A debug level is a bit mask, and the cases set one bit at a time so that the variables of
    // each category are seen on their own. Bit 0x08 is expected to copy nothing for a probe.
    const std::string level = "Aerotip P1 ";
    struct Case {
        uint8_t debugLevel;
        std::set<std::string> variables;
    };
    std::set<std::string> leds;
    for (int p = 1; p <= 3; ++p) {
        for (int l = 1; l <= 3; ++l) leds.insert(level + "Probe " + std::to_string(p) + " Led " + std::to_string(l));
    }
    std::set<std::string> levels;
    for (const char* name : {"3x3 Residual Warning Level", "3x3 Residual Error Level", "1x9 Residual Warning Level",
                             "1x9 Residual Error Level", "Tip Distance Warning Level", "Tip Distance Error Level",
                             "Tip Slip Error Level"}) {
        levels.insert(level + name);
    }
    // These two belong to the tracked tip rather than to the quality levels, but share their debug
    // category.
    levels.insert("Post Jump Aerotip P1 Tip Position");
    levels.insert("Tracked Aerotip P1 Tip");
    const Case cases[] = {
        {0x01, {"Aerotip P1 Tip Position"}},
        {0x02, leds},
        {0x04, levels},
        {0x08, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.debugLevel));
        AerotipSetUp setUp({"C1"}, kAerotipPulses, c.debugLevel);
        ASSERT_EQ(setUp.probe.Define(setUp.builder), 0);
        // Tracking is switched on as well, because the expected set for 0x04 contains variables of
        // the tracked tip.
        ASSERT_EQ(setUp.builder.TrackAerotip("P1", Vector(0, 0, 0, 1)), 0);
        const std::string document = setUp.access.Document();
        const std::vector<std::string> ids = DebugOutputIds(document);
        // Turning the list into a set leaves order and repetition out of the comparison; what
        // counts is which variables are copied.
        const std::set<std::string> copied(ids.begin(), ids.end());
        EXPECT_EQ(copied, c.variables);
    }
}

// Value types show in the copy a debug category makes of each variable.
TEST(DefineAerotip, VariablesHaveTheirValueTypes)
{
    // With all eight bits set, a variable is copied whichever category it belongs to, so the copy
    // function can be read for any entry of the table.
    AerotipSetUp setUp({"C1"}, kAerotipPulses, 0xFF);
    const std::string document = setUp.Defined();
    const std::pair<const char*, const char*> cases[] = {
        {"Aerotip P1 Probe 2 Led 3", "Copy3D"},        {"Aerotip P1 Probe 2 Tip", "Copy6D"},
        {"Aerotip P1 Probe 2 Tip Residual", "Copy1D"}, {"Aerotip P1 Tip Distance 3", "Copy1D"},
        {"Aerotip P1 Position Towards Camera", "Copy6D"}, {"Aerotip P1 Y Axis", "Copy3D"},
        {"Aerotip P1 Angle Towards Camera", "Copy1D"}, {"Aerotip P1 Position", "Copy3D"},
        {"Aerotip P1 Z-Depth", "Copy1D"},             {"Averaged Aerotip P1 Tip Position", "Copy6D"},
        {"Max Aerotip P1 Tip Distance", "Copy1D"},    {"Aerotip P1 Tip 3x3 Warning Verification", "Copy1D"},
        {"Aerotip P1 Tip Position", "Copy6D"},        {"Aerotip P1 Tip Slip Error Level", "Copy1D"},
    };
    for (const auto& [variable, copy] : cases) {
        SCOPED_TRACE(variable);
        // The function name and its operand are matched as adjoining text. This ties the copy type
        // to this variable and not to a neighbouring copy.
        EXPECT_NE(document.find(std::string("<Function>") + copy + "</Function>\n<Operand ref=\"" + variable + "\"/>"),
                  std::string::npos);
    }
}

TEST(DefineAerotip, SerialsAreNeverTemplatesAndNeverCut)
{
    // The first serial would change if it were used as a printf format, the second would be
    // shortened by a text buffer of fixed size smaller than 600 characters.
    for (const std::string& serial : {std::string("A%sB%d"), std::string(600, 'x')}) {
        SCOPED_TRACE(serial.size());
        AerotipSetUp setUp;
        setUp.probe.serial = serial;
        const std::string document = setUp.Defined();
        // The serial is looked up in four kinds of places: a variable id, a constant id, a button
        // message and a feedback channel id. Names put together in different ways are covered like
        // this.
        EXPECT_NE(Variable(document, "Aerotip " + serial + " Tip Position"), "");
        EXPECT_NE(Constant(document, serial + " Camera -Z"), "");
        EXPECT_NE(document.find("<Message>" + serial + ",4,LONGRELEASED</Message>"), std::string::npos);
        EXPECT_NE(document.find("id=\"" + serial + " Beeper Feedback\""), std::string::npos);
    }
}

// ---- refusals -----------------------------------------------------------------------

struct Refusal {
    const char* name;
    std::array<uint16_t, 5> pulses;
    // Brings the setup into the state in which the call must fail. What it changes is part of the
    // snapshot taken before the call, so it does not count as a side effect of the refusal.
    std::function<void(AerotipSetUp&)> prepare;
    std::function<int(AerotipSetUp&)> call;
    int code;
    const char* parameters;   // nullptr: none
};

// Renames the device in whichever of the three groups holds it, so that a later lookup by the old
// id misses it or finds another device. An id found in none of the groups changes nothing and is
// not reported.
void RenameDevice(AerotipSetUp& setUp, const std::string& id, const std::string& newId)
{
    ZXmlInitialisation& root = setUp.access.Root();
    for (ZXmlDeviceGroup* group : std::initializer_list<ZXmlDeviceGroup*>{
             root.GetFeedbackDeviceGroup(), root.GetOutputDeviceGroup(), root.GetControlDeviceGroup()}) {
        if (ZXmlDevice* device = group->GetDevice(id)) device->SetId(newId);
    }
}

TEST(AerotipRefusals, LeaveDocumentAndRecordsAsTheyWere)
{
    const auto nothing = [](AerotipSetUp&) {};
    // An ASSERT inside these lambdas leaves the lambda, not the test. The failure is still
    // recorded, and the loop goes on with the call.
    const auto defineP1 = [](AerotipSetUp& s) { ASSERT_EQ(s.probe.Define(s.builder), 0); };
    // P2 is defined as well, so that tracking it is refused because P1 is already active and not
    // because P2 is unknown.
    const auto trackP1 = [](AerotipSetUp& s) {
        ASSERT_EQ(s.probe.Define(s.builder), 0);
        TestAerotip p2("P2", "C1");
        ASSERT_EQ(p2.Define(s.builder), 0);
        ASSERT_EQ(s.builder.TrackAerotip("P1", Vector(0, 0, 0, 1)), 0);
    };
    const auto define = [](AerotipSetUp& s) { return s.probe.Define(s.builder); };
    // Returns a call bound to a serial. The pointer is captured as it is, which works because the
    // table passes string literals and those last for the whole program.
    const auto track = [](const char* serial) {
        return [serial](AerotipSetUp& s) { return s.builder.TrackAerotip(serial, Vector(0, 0, 0, 1)); };
    };
    const Refusal cases[] = {
        {"UnknownCameraComesFirst", kAerotipPulses,
         [](AerotipSetUp& s) {
             // Three things are wrong at once, and the expected code is that of the camera. This
             // fixes the order of the checks: camera first, before the LED model and the
             // orientation model.
             s.probe.camera = "C9";
             s.probe.ledModel = VectorArray(8, 1.0);
             s.probe.orientationModel = VectorArray(2, 1.0);
         },
         define, ZVORNXMLBUILDER_DEFINEAEROTIP_CAMERANOTDEFINED, "&cameraSerial=\"C9\""},
        {"EightLedsInModel", kAerotipPulses,
         [](AerotipSetUp& s) {
             // Both models are too small here, and the expected code shows that the LED model is
             // checked before the orientation model.
             s.probe.ledModel = VectorArray(8, 1.0);
             s.probe.orientationModel = VectorArray(2, 1.0);
         },
         define, ZVORNXMLBUILDER_DEFINEAEROTIP_INCORRECTNUMBEROFLEDSINMODEL,
         "$expectedNumberOfLeds=\"9\"$numberOfLeds=\"8\""},
        {"TenLedsInModel", kAerotipPulses, [](AerotipSetUp& s) { s.probe.ledModel = VectorArray(10, 1.0); }, define,
         ZVORNXMLBUILDER_DEFINEAEROTIP_INCORRECTNUMBEROFLEDSINMODEL, "$expectedNumberOfLeds=\"9\"$numberOfLeds=\"10\""},
        {"TwoOrientationVectors", kAerotipPulses,
         [](AerotipSetUp& s) { s.probe.orientationModel = VectorArray(2, 1.0); }, define,
         ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSINORIENTATIONMODEL, nullptr},
        {"CameraOfEightLeds", {5, 3, 0, 0, 0}, nothing, define, ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSPERCAMERA,
         "&cameraSerial=\"C1\",$numberOfLeds=\"8\""},
        {"NegativeButtonDelay", kAerotipPulses,
         [](AerotipSetUp& s) { s.probe.probeSettings.SetScanningButtonDelay_ms(-1); }, define,
         ZVORNXMLBUILDER_DEFINEAEROTIP_NEGATIVEBUTTONDELAY, "$scanningButtonDelay=\"-1\""},
        // A document whose standard devices were changed behind the
        // builder's back: refused, not dereferenced.
        {"NoProbeFeedbackDevice", kAerotipPulses,
         [](AerotipSetUp& s) { RenameDevice(s, "Probe Feedback", "Elsewhere"); }, define,
         ZVORNXMLBUILDER_DEFINEAEROTIP_NOPROBEFEEDBACKDEVICE, nullptr},
        {"ProbeFeedbackOfAnotherKind", kAerotipPulses,
         [](AerotipSetUp& s) {
             // The order matters: the real device has to give up its id first, otherwise two
             // devices would share it and the second rename could hit either. Afterwards a device
             // of another kind answers to the id, and the same refusal as for a missing device is
             // expected.
             RenameDevice(s, "Probe Feedback", "Elsewhere");
             RenameDevice(s, "Vorn Feedback", "Probe Feedback");
         },
         define, ZVORNXMLBUILDER_DEFINEAEROTIP_NOPROBEFEEDBACKDEVICE, nullptr},
        {"NoTrackingOutputDevice", kAerotipPulses,
         [](AerotipSetUp& s) {
             // The probe is defined while the devices are still intact, so the refusal comes from
             // tracking and its missing output device.
             ASSERT_EQ(s.probe.Define(s.builder), 0);
             RenameDevice(s, "Pylo output driver", "Elsewhere");
         },
         track("P1"), ZVORNXMLBUILDER_TRACKAEROTIP_NOTRACKINGOUTPUT, nullptr},
        {"TrackUnknownProbe", kAerotipPulses, defineP1, track("P9"), ZVORNXMLBUILDER_TRACKAEROTIP_PROBENOTDEFINED,
         "&serial=\"P9\""},
        {"TrackSameProbeTwice", kAerotipPulses, trackP1, track("P1"),
         ZVORNXMLBUILDER_TRACKAEROTIP_ACTIVEPROBEALREADYDEFINED, nullptr},
        {"TrackSecondProbe", kAerotipPulses, trackP1, track("P2"),
         ZVORNXMLBUILDER_TRACKAEROTIP_ACTIVEPROBEALREADYDEFINED, nullptr},
        {"TrackOtherThanTriggered", kAerotipPulses,
         [](AerotipSetUp& s) {
             // The triggered serial is set directly through the access object, which creates a
             // conflict with P1 without defining a second probe.
             ASSERT_EQ(s.probe.Define(s.builder), 0);
             s.access.SetTriggeredAerotipSerial("P2");
         },
         track("P1"), ZVORNXMLBUILDER_TRACKAEROTIP_CANNOTTRACKPROBEDIFFERENTFROMTRIGGERPORBE, nullptr},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        AerotipSetUp setUp({"C1"}, c.pulses);
        c.prepare(setUp);
        // The snapshot holds the document and the builder's records together, so a refusal that
        // leaves either of them half changed is noticed by the comparison at the end.
        const std::string before = DocumentAndRecords(setUp.access);
        // An older error is put in place first. The checks after the call then show that the
        // refusal replaces it, in both code and text, and does not just add to it or leave it
        // standing.
        GetThreadErrorHandler()->SetRootError(1, "before");

        EXPECT_EQ(c.call(setUp), c.code);

        EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), c.code);
        const std::string text = ZErrorMap::GetInstance().GetErrorText(c.code);
        // Code -1 serves as an unregistered code, so a refusal code that gives the same text has
        // no text of its own.
        EXPECT_NE(text, ZErrorMap::GetInstance().GetErrorText(-1)) << "text not registered";
        // Parameters follow the registered text in brackets, and a refusal without parameters must
        // not have the brackets at all.
        EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(),
                  c.parameters == nullptr ? text : text + "(" + c.parameters + ")");
        EXPECT_EQ(DocumentAndRecords(setUp.access), before);
    }
}

}  // namespace

namespace {

// The document without what the camera system wrote (its input device and
// input channels), which its own tests cover.
std::string WithoutCameraSystem(std::string document)
{
    // The newline is part of the tags, so the line break after the closing tag is removed too and
    // no empty line remains. The first block found for each pair is cut out.
    for (const auto& [open, close] : {std::pair<std::string, std::string>{"<Input>\n", "</Input>\n"},
                                      {"<InputChannelGroup>\n", "</InputChannelGroup>\n"}}) {
        const size_t start = document.find(open);
        // If the opening tag is missing, start is npos, and a search from there finds nothing
        // either; the test on the next line then leaves the document unchanged.
        const size_t end = document.find(close, start);
        // The length runs to the end of the closing tag: with "<Input>" at 100 and "</Input>" at
        // 160, 160 + 9 - 100 = 69 characters go.
        if (start != std::string::npos && end != std::string::npos) document.erase(start, end + close.size() - start);
    }
    return document;
}

// Compares the document of a defined and tracked probe with a stored file, character for
// character. A wanted change in the output, even in spacing or order, has to be made in the stored
// file too.
TEST(AerotipGolden, OneTrackedProbeOnOneCamera)
{
    AerotipSetUp setUp;
    // The tolerances must be set before the definition, since the coefficients are written into
    // the document at that point.
    setUp.probe.SetGoldenTolerances();
    ASSERT_EQ(setUp.probe.Define(setUp.builder), 0);
    ASSERT_EQ(setUp.builder.TrackAerotip("P1", Vector(0, 0, 0, 1)), 0);
    const std::string expected = ReadTestData("aerotip-one-probe.xml");
    // Stops here when the stored text came back empty, which tells a missing or empty file apart
    // from a real difference in the document.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(WithoutCameraSystem(setUp.access.Document()), expected);
}

}  // namespace
