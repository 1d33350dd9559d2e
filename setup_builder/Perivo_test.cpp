/*
 * Checks the XML set-up that ZVornXmlBuilder produces when a dynamic reference is defined from a
 * model of probes, together with the state it records. The fixture defines two cameras; a test
 * then calls Define, reads the whole document as text through `access` and compares single
 * elements by their ids. The expected chain has two stages: averaged LED positions are registered
 * against a probe's LED model to give its tip, then the tips are registered against the tip model
 * to give the camera's transformation. The refusal test expects an error chain and an unchanged
 * builder instead.
 */
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "math/VectorArray.h"
#include "settings/ZDynRefSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/References.h"

namespace {

// Three probes: LEDs of probe p at (100p + 10j, 7j, -300) (j = 0, 1, 2: far
// from the tips, so a shape taken over them would differ), then the tips.
VectorArray ThreeProbeModel()
{
    // Indices 0 to 8 hold the LEDs, three per probe, and 9 to 11 the tips, so twelve vectors make
    // three probes of four vectors each. The tests spell out values derived from these
    // coordinates, so moving a tip also changes the tolerances expected further down.
    return Points({{100, 0, -300}, {110, 7, -300}, {120, 14, -300},
                   {200, 0, -300}, {210, 7, -300}, {220, 14, -300},
                   {300, 0, -300}, {310, 7, -300}, {320, 14, -300},
                   {100, 0, 0},    {-100, 0, 0},   {0, 50, 0}});
}

// GoogleTest builds a new fixture for each test, so no definitions carry over between tests.
// `leds`, `settings` and `model` are handed to the builder by address; a test that needs other
// values changes them before it calls Define.
class PerivoTest : public testing::Test {
protected:
    // Runs before each test body, so C1 and C2 are defined by the time a test names them. A fatal
    // failure here makes GoogleTest skip the body.
    void SetUp() override { ASSERT_EQ(cameras.Define(builder), 0); }

    // Returns the builder's code: 0 on success, 1230004 for the models refused in the last test.
    int Define(const std::string& serial, int32_t averagingCount = 1)
    {
        return builder.DefineDynamicReference(serial, true, true, &leds, &settings, averagingCount, &model);
    }

    ZVornXmlBuilder builder{0};
    TestCameraSystem cameras{{"C1", "C2"}};   // 8 LEDs each
    // Built from `builder`, which is declared above it and therefore already constructed: members
    // are initialised in declaration order, so keep this order.
    ZVornXmlBuilderTestAccess access{builder};
    ZDynRefSettings settings;
    // The first probe's LED numbers. Those of probes 2 and 3 are expected to follow by adding 3
    // and 6.
    std::vector<int32_t> leds{5, 6, 7};
    VectorArray model = ThreeProbeModel();
};

// Writes a position the way the document does, with nine decimals and a fixed fourth component of
// 1: (100, 0, -300) becomes "[100.000000000;0.000000000;-300.000000000;1.000000000]".
std::string Vector3(double x, double y, double z)
{
    // snprintf cuts off whatever exceeds the buffer; the longest number used here,
    // "-300.000000000", takes 14 characters.
    auto number = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%.9f", v);
        return std::string(text);
    };
    std::string text = "[";
    text += number(x) + ";" + number(y) + ";" + number(z) + ";1.000000000]";
    return text;
}

// Probe p's LED j reads LED 5 + j + 3 (p - 1) of the camera: 5-7, 8-10, 11-13.
TEST_F(PerivoTest, EachProbeReadsTheFirstProbesLedsShiftedByThree)
{
    // A count of 5 instead of the default 1 makes the averaging count visible in both parameters
    // of the Average operations below.
    ASSERT_EQ(Define("C1", 5), 0);
    const std::string document = access.Document();

    EXPECT_EQ(ElementWithId(document, "Constant", "Maximum Camera C1 Perivo Reference Probe Mapping Residual"),
              "<Constant id=\"Maximum Camera C1 Perivo Reference Probe Mapping Residual\">\n<Source ref=\"time-in\"/>\n"
              "<DataType>1D</DataType>\n" + ValueText("0.200000000", "0.000000000", 0) + "</Constant>\n");
    for (int p = 1; p <= 3; ++p) {
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE("probe " + std::to_string(p) + " led " + std::to_string(j));
            // For probe 2, LED 1 this is 5 + 1 + 3 = "Led 9 in".
            const std::string input = "Led " + std::to_string(5 + j + 3 * (p - 1)) + " in";
            const std::string led =
                "Camera C1 Perivo Reference Probe " + std::to_string(p) + " Led " + std::to_string(j);
            // The buffer keeps one sample whatever the window (5 here).
            EXPECT_EQ(ElementWithId(document, "Variable", led + " Buffer"),
                      "<Variable id=\"" + led + " Buffer\">\n<Source ref=\"" + input + "\"/>\n</Variable>\n");
            EXPECT_EQ(ElementWithId(document, "Operation", "Average " + led + " Buffer"),
                      "<Operation id=\"Average " + led + " Buffer\">\n<Function>AverageValid3D</Function>\n"
                      "<Parameter>5.000000</Parameter>\n<Parameter>5.000000</Parameter>\n<Operand ref=\"" + led +
                          " Buffer\"/>\n</Operation>\n");
            // The plain id carries the averaged value, not the raw sample, and it is this id that
            // the tip registration takes as operand.
            EXPECT_EQ(ElementWithId(document, "Variable", led),
                      "<Variable id=\"" + led + "\">\n<Source ref=\"Average " + led + " Buffer\"/>\n</Variable>\n");
            // Model constants count LEDs from 1 while the measured variables count from 0, so
            // measured "Led 0" belongs to "Led 1 Model".
            const std::string ledModel = "Perivo Reference Camera C1 Probe " + std::to_string(p) + " Led " +
                                         std::to_string(j + 1) + " Model";
            // The constant takes its time from the same input as the measured LED. Its value is
            // the matching model vector, for example (210, 7, -300) for probe 2, LED 1.
            EXPECT_EQ(ElementWithId(document, "Constant", ledModel),
                      "<Constant id=\"" + ledModel + "\">\n<Source ref=\"" + input + "\"/>\n<DataType>3D</DataType>\n" +
                          ValueText(Vector3(100.0 * p + 10 * j, 7.0 * j, -300), "0.000000000", 0) + "</Constant>\n");
        }
    }
    // Twelve model vectors make three probes, so no id may name a fourth.
    EXPECT_EQ(CountOf(document, "Probe 4"), 0u);
    // The registration's residual constant takes its time from the last probe's third LED.
    EXPECT_NE(document.find("<Constant id=\"Maximal Perivo Reference Camera C1 Residual Error\">\n"
                            "<Source ref=\"Led 13 in\"/>\n"),
              std::string::npos);
}

TEST_F(PerivoTest, TheSecondCameraCountsOnPastTheFirstCamerasLeds)
{
    ASSERT_EQ(Define("C2"), 0);
    const std::string document = access.Document();
    // C1 has 8 LEDs, so LED 5 of C2 is input 8 + 5 = 13.
    EXPECT_NE(document.find("<Variable id=\"Camera C2 Perivo Reference Probe 1 Led 0 Buffer\">\n"
                            "<Source ref=\"Led 13 in\"/>\n"),
              std::string::npos);
    // The last LED of probe 3 is 5 + 2 + 6 = 13 within the camera, hence input 8 + 13 = 21.
    EXPECT_NE(document.find("<Variable id=\"Camera C2 Perivo Reference Probe 3 Led 2 Buffer\">\n"
                            "<Source ref=\"Led 21 in\"/>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<Constant id=\"Maximal Perivo Reference Camera C2 Residual Error\">\n"
                            "<Source ref=\"Led 21 in\"/>\n"),
              std::string::npos);
}

TEST_F(PerivoTest, EachProbesTipIsFoundFromItsLedsAndRegistered)
{
    ASSERT_EQ(Define("C1"), 0);
    const std::string document = access.Document();
    // The two operand lists correspond by position: the measured LEDs come first, then their model
    // points in the same order. Reordering just one of them would pair LEDs with the wrong model
    // points.
    EXPECT_EQ(ElementWithId(document, "Operation", "Find Perivo Reference Camera C1 Probe 2 Tip"),
              "<Operation id=\"Find Perivo Reference Camera C1 Probe 2 Tip\">\n<Function>RegisterPoseFiltered</Function>\n"
              "<Parameter>3.000000</Parameter>\n<Parameter>0.000010</Parameter>\n<Parameter>4.000000</Parameter>\n"
              "<Parameter>5.000000</Parameter>\n<Parameter>100.000000</Parameter>\n<Parameter>100.000000</Parameter>\n"
              "<Operand ref=\"Maximum Camera C1 Perivo Reference Probe Mapping Residual\"/>\n<OperandList>\n"
              "<Operand ref=\"Camera C1 Perivo Reference Probe 2 Led 0\"/>\n"
              "<Operand ref=\"Camera C1 Perivo Reference Probe 2 Led 1\"/>\n"
              "<Operand ref=\"Camera C1 Perivo Reference Probe 2 Led 2\"/>\n</OperandList>\n<OperandList>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Probe 2 Led 1 Model\"/>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Probe 2 Led 2 Model\"/>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Probe 2 Led 3 Model\"/>\n</OperandList>\n</Operation>\n");
    EXPECT_EQ(ElementWithId(document, "Variable", "Perivo Reference Camera C1 Probe 2 Tip"),
              "<Variable id=\"Perivo Reference Camera C1 Probe 2 Tip\">\n"
              "<Source ref=\"Find Perivo Reference Camera C1 Probe 2 Tip\"/>\n</Variable>\n");
    // The tip found above is a pose. GetPosition reduces it to a 3D position, which becomes one
    // measured point of the camera's registration.
    EXPECT_EQ(ElementWithId(document, "Operation", "Get Camera C1 Probe 2 3D Position"),
              "<Operation id=\"Get Camera C1 Probe 2 3D Position\">\n<Function>GetPosition</Function>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Probe 2 Tip\"/>\n</Operation>\n");
    EXPECT_EQ(ElementWithId(document, "Variable", "Perivo Reference Camera C1 Position 2"),
              "<Variable id=\"Perivo Reference Camera C1 Position 2\">\n"
              "<Source ref=\"Get Camera C1 Probe 2 3D Position\"/>\n</Variable>\n");
    // The tip of probe 2 is model vector 3 x 3 + 2 - 1 = 10.
    EXPECT_EQ(ElementWithId(document, "Constant", "Perivo Reference Camera C1 Position 2 Model"),
              "<Constant id=\"Perivo Reference Camera C1 Position 2 Model\">\n"
              "<Source ref=\"Get Camera C1 Probe 2 3D Position\"/>\n<DataType>3D</DataType>\n" +
                  ValueText(Vector3(-100, 0, 0), "0.000000000", 0) + "</Constant>\n");
}

// The registration runs over the three tips; its tolerances come from the
// tips alone: mean (0, 50/3, 0), S0 = 20000, S1 = 5000/3, so the condition
// is 4 x sqrt(12) and the diameter 0.25 x sqrt(20000).
TEST_F(PerivoTest, RegistersTheTipsWithTolerancesOfTheirShape)
{
    ASSERT_EQ(Define("C1"), 0);
    const std::string find =
        ElementWithId(access.Document(), "Operation", "Find Perivo Reference Camera C1 Transformation");
    // With tips at x = 100, -100 and 0, S0 is 2 x 100^2 = 20000. Their y values 0, 0 and 50 lie
    // 50/3, 50/3 and 100/3 from the mean, which gives S1 = 5000/3. The ratio is 12, so the third
    // parameter is 4 x sqrt(12) = 13.856406 and the fourth 0.25 x 141.421356 = 35.355339. Had the
    // LEDs been included, both would differ.
    EXPECT_EQ(Between(find, "<Function>", "</Operation>\n"),
              "<Function>RegisterTransformFiltered</Function>\n<Parameter>3.000000</Parameter>\n"
              "<Parameter>0.000100</Parameter>\n<Parameter>13.856406</Parameter>\n<Parameter>35.355339</Parameter>\n"
              "<Parameter>100.000000</Parameter>\n<Parameter>100.000000</Parameter>\n"
              "<Operand ref=\"Maximal Perivo Reference Camera C1 Residual Error\"/>\n<OperandList>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Position 1\"/>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Position 2\"/>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Position 3\"/>\n</OperandList>\n<OperandList>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Position 1 Model\"/>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Position 2 Model\"/>\n"
              "<Operand ref=\"Perivo Reference Camera C1 Position 3 Model\"/>\n</OperandList>\n</Operation>\n");
    // The transformation variable reads the Validate operation, not the Find operation directly.
    EXPECT_NE(access.Document().find("<Variable id=\"Dynamic Reference Camera C1 Transformation\">\n"
                                     "<Source ref=\"Validate Perivo Reference Camera C1 Transformation\"/>\n"),
              std::string::npos);
}

TEST_F(PerivoTest, StatusEventsStartWith250)
{
    ASSERT_EQ(Define("C1"), 0);
    const std::string head = "<ConditionEvent>\n<Source ref=\"Dynamic Reference Camera C1 Transformation\"/>\n";
    std::string expected;
    // Pairs each status with the message expected for it. The order of the rows is part of the
    // test, because the events are compared as one block.
    const std::pair<int, const char*> table[] = {{250, "25"}, {280, "26"}, {290, "26"}, {230, "25"}, {210, "26"},
                                                 {220, "25"}, {200, "26"}, {32767, "26"}, {22222, "26"}, {90, "28"}};
    // Joining the events into one string means a single find proves that all ten are present,
    // adjacent and in table order.
    for (const auto& [status, message] : table) {
        expected += head + "<Condition>\n<Equal>\n<Status index=\"0\"/>\n<Const value=\"" + std::to_string(status) +
                    "\"/>\n</Equal>\n</Condition>\n<FeedbackAction>\n<Message>" + message +
                    "</Message>\n<Channel ref=\"Vorn Message Feedback\"/></FeedbackAction>\n</ConditionEvent>\n";
    }
    const std::string document = access.Document();
    EXPECT_NE(document.find(expected), std::string::npos);
    // Finding the block would not reveal a further event on the same source; the count does.
    EXPECT_EQ(CountOf(document, head), 10u);
}

TEST_F(PerivoTest, RecordsTheReferenceAsPerivo)
{
    leds = {5, 6, 7, 8, 9, 10, 11, 12, 13};   // the worker passes three per probe; only the first three are read
    ASSERT_EQ(Define("C1"), 0);
    EXPECT_EQ(access.PerivoReferenceCameras(), (std::map<std::string, bool>{{"C1", true}}));
    // Fatal on purpose, since the next two checks look up the "C1" entry.
    ASSERT_EQ(access.DynamicReferenceModels().count("C1"), 1u);
    // Three probes with three LEDs and one tip each: 3 x 4 = 12.
    EXPECT_EQ(access.DynamicReferenceModels().at("C1").nominalPositions.GetCount(), 12);
    // The record keeps the list exactly as passed, all nine numbers, although only the first three
    // select inputs.
    EXPECT_EQ(access.DynamicReferenceModels().at("C1").ledNumbers, leds);
}

// The model must hold four vectors per probe and at least three probes.
struct ModelSizeCase {
    int vectors;
    int code;
    std::string parameters;
};

// The probe count is the number of vectors divided by 4, rounded down, and is judged first: 11
// vectors count as 2 probes and are refused for that, not for the uneven size. With 13 the count
// of 3 is enough, so the size error is reported, naming the next multiple of 4, which is 16.
TEST_F(PerivoTest, RefusesModelsOfTheWrongSize)
{
    const ModelSizeCase cases[] = {
        {11, 1230012, "(&numberOfPerivoProbes=\"2\")"},
        {8, 1230012, "(&numberOfPerivoProbes=\"2\")"},
        {0, 1230012, "(&numberOfPerivoProbes=\"0\")"},
        {13, 1230013, "(&numberOfModelPoints=\"13\",&requiredModelPoints=\"16\")"},
        {14, 1230013, "(&numberOfModelPoints=\"14\",&requiredModelPoints=\"16\")"},
        {17, 1230013, "(&numberOfModelPoints=\"17\",&requiredModelPoints=\"20\")"},
    };
    for (const ModelSizeCase& c : cases) {
        SCOPED_TRACE(c.vectors);
        model = PointsOnALine(c.vectors);
        // Taken anew for each case just before the call, so a change is pinned to the refusal that
        // caused it.
        const ReferenceSnapshot before(builder);
        EXPECT_EQ(Define("C1"), 1230004);
        // The handler reports the specific cause as its error code, while the general 1230004 is
        // both the return value and the entry at index 1.
        const ZErrorHandler* errors = GetThreadErrorHandler();
        EXPECT_EQ(errors->GetErrorCode(), c.code);
        const std::string root = errors->GetRootErrorText();
        // Compares only the parameter list, from the last opening parenthesis on, so the wording
        // of the message is left open.
        EXPECT_EQ(root.substr(root.rfind('(')), c.parameters);
        EXPECT_EQ(errors->GetErrorCodeAt(1), 1230004);
        before.ExpectUnchanged(builder);
    }
    // Four probes are accepted, so three is a minimum and not a fixed number. The same builder has
    // just refused six models for C1, which shows that a refusal does not block a later
    // definition.
    model = PointsOnALine(16);
    EXPECT_EQ(Define("C1"), 0);
}

}  // namespace
