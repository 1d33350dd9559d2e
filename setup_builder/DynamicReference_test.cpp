/*
 * Checks what ZVornXmlBuilder writes, records and reports for jump transformations and for a
 * camera's dynamic reference, be it the default, the identity or a measured one. The fixture
 * defines two cameras, a test makes its call, and the result is read back through the access
 * object, often as one element cut out by its id. Tables of cases drive the averaging window, the
 * registration tolerances, the debug copies and the refusals. For a refusal the order matters:
 * prepare the builder, take the snapshot, mark the error tree, then make the call, so that both
 * comparisons concern that call alone.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "math/Frame.h"
#include "math/Vector.h"
#include "settings/ZDynRefSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/References.h"

namespace {

// Two cameras of 8 LEDs each.
class DynamicReferenceTest : public testing::Test {
protected:
    // The cameras must exist before a measured reference is defined, or it is refused as 1230010
    // or 1230009. A fatal failure here makes the test framework skip the test body.
    void SetUp() override { ASSERT_EQ(cameras.Define(builder), 0); }

    // Reads the document anew on each call, so a text fetched before a definition does not show
    // it.
    std::string Document() { return access.Document(); }

    // Must stay above the access object, which is constructed from the builder; members are
    // initialised in the order of their declaration.
    ZVornXmlBuilder builder{0};
    TestCameraSystem cameras{{"C1", "C2"}};
    ZVornXmlBuilderTestAccess access{builder};
    // Starts with averaging off; tests that want the frozen copy switch it on.
    ZDynRefSettings settings;
};

// Builds the expected constant around a 4 x 4 matrix given as text: rows parted by semicolons,
// columns by commas, nine decimals. The status is the part that tells a plain identity (0) from
// one standing in for a reference (22222).
std::string FrameConstant(const std::string& id, const std::string& numbers, int status)
{
    return "<Constant id=\"" + id + "\">\n<Source ref=\"time-in\"/>\n<DataType>6D</DataType>\n" +
           ValueText(numbers, "0.000000000", status) + "</Constant>\n";
}

TEST_F(DynamicReferenceTest, JumpTransformationIsAConstantOfTheFrame)
{
    Frame jump;
    // The last column holds the translation, and the rest of a default Frame is the identity, as
    // the expected text shows. Three different numbers, one of them negative, would reveal swapped
    // rows or a lost sign.
    jump(0, 3) = 1.5;
    jump(1, 3) = -2.0;
    jump(2, 3) = 3.25;
    ASSERT_EQ(builder.DefineJumpTransformation("C1", jump), 0);

    EXPECT_EQ(ElementWithId(Document(), "Constant", "Camera C1 Jump Transformation"),
              FrameConstant("Camera C1 Jump Transformation",
                            "[1.000000000,0.000000000,0.000000000,1.500000000;"
                            "0.000000000,1.000000000,0.000000000,-2.000000000;"
                            "0.000000000,0.000000000,1.000000000,3.250000000;"
                            "0.000000000,0.000000000,0.000000000,1.000000000]",
                            0));
    EXPECT_EQ(access.JumpTransformationCameras(), (std::set<std::string>{"C1"}));
    // The record is kept per camera, so a definition for C1 does not stand in the way of one for
    // C2.
    EXPECT_EQ(builder.DefineJumpTransformation("C2", Frame()), 0);
    EXPECT_EQ(access.JumpTransformationCameras(), (std::set<std::string>{"C1", "C2"}));
}

TEST_F(DynamicReferenceTest, SecondJumpTransformationOfACameraIsRefused)
{
    ASSERT_EQ(builder.DefineJumpTransformation("C1", Frame()), 0);
    // Taken after the first, accepted definition, so it holds that one and the refused call must
    // add nothing to it.
    const ReferenceSnapshot before(builder);
    EXPECT_EQ(builder.DefineJumpTransformation("C1", Frame()), 1230017);
    before.ExpectUnchanged(builder);
    EXPECT_EQ(CountOf(Document(), "<Constant id=\"Camera C1 Jump Transformation\">"), 1u);
}

TEST_F(DynamicReferenceTest, DefaultIsThePlainIdentityAndRecordsNothing)
{
    // A return value of 0 alone would not show an error reported along the way, so the error tree
    // is marked first and checked after the call.
    MarkErrorTree();
    ASSERT_EQ(builder.DefineDefaultDynamicReference("C1"), 0);
    EXPECT_TRUE(ErrorTreeUntouched());
    const std::string document = Document();
    EXPECT_EQ(ElementWithId(document, "Constant", "Dynamic Reference Camera C1 Transformation"),
              FrameConstant("Dynamic Reference Camera C1 Transformation", IdentityNumbers(), 0));
    // The id occurs just in the head of the constant. An event would name it again as its Source
    // and bring the count to 2.
    EXPECT_EQ(CountOf(document, "Dynamic Reference Camera C1 Transformation"), 1u);   // no event
    // In contrast to the identity reference, the default enters the camera in neither record.
    EXPECT_TRUE(access.DynamicReferenceCameras().empty());
    EXPECT_TRUE(access.PerivoReferenceCameras().empty());
}

TEST_F(DynamicReferenceTest, IdentityStandsInWithItsStatusAndMessage)
{
    // The same matrix as the default, but with status 22222 and an event that sends message 27
    // whenever the constant is updated.
    ASSERT_EQ(builder.DefineIdentityDynamicReference("C1"), 0);
    const std::string document = Document();
    EXPECT_EQ(ElementWithId(document, "Constant", "Dynamic Reference Camera C1 Transformation"),
              FrameConstant("Dynamic Reference Camera C1 Transformation", IdentityNumbers(), 22222));
    EXPECT_NE(document.find("<UpdateEvent>\n<Source ref=\"Dynamic Reference Camera C1 Transformation\"/>\n"
                            "<FeedbackAction>\n<Message>27</Message>\n<Channel ref=\"Vorn Message Feedback\"/>"
                            "</FeedbackAction>\n</UpdateEvent>\n"),
              std::string::npos);
    // This entry is what makes a later DefineDynamicReference for C1 fail with 1230016; see the
    // first of the refusal cases.
    EXPECT_EQ(access.DynamicReferenceCameras(), (std::set<std::string>{"C1"}));
    EXPECT_TRUE(access.PerivoReferenceCameras().empty());

    // No check of its own: a second call adds a second constant.
    ASSERT_EQ(builder.DefineIdentityDynamicReference("C1"), 0);
    EXPECT_EQ(CountOf(Document(), "<Constant id=\"Dynamic Reference Camera C1 Transformation\">"), 2u);
}

// The serial is put between two fixed pieces of text that each bring their own blank, so an empty
// one leaves both blanks side by side. Neither operation refuses an empty serial.
TEST_F(DynamicReferenceTest, EmptySerialLeavesTwoBlanks)
{
    ASSERT_EQ(builder.DefineJumpTransformation("", Frame()), 0);
    ASSERT_EQ(builder.DefineIdentityDynamicReference(""), 0);
    const std::string document = Document();
    EXPECT_NE(document.find("<Constant id=\"Camera  Jump Transformation\">"), std::string::npos);
    EXPECT_NE(document.find("<Constant id=\"Dynamic Reference Camera  Transformation\">"), std::string::npos);
}

// ---- the measured reference --------------------------------------------

TEST_F(DynamicReferenceTest, InactiveReferenceWithAveragingGetsTheIdentityAndTheFrozenCopy)
{
    // Averaging is what brings the copy group into the document; with it off, an inactive
    // reference writes none of it.
    settings.SetAveragingActive(true);
    const std::vector<int32_t> leds{1, 2, 3};
    MarkErrorTree();
    // Perivo without a model is accepted here because the reference is inactive. The same call
    // with an active reference is refused with 1230021.
    ASSERT_EQ(builder.DefineDynamicReference("C1", false, true, &leds, &settings, 1, nullptr), 0);
    EXPECT_TRUE(ErrorTreeUntouched());

    const std::string document = Document();
    EXPECT_EQ(ElementWithId(document, "Constant", "Dynamic Reference Camera C1 Transformation"),
              FrameConstant("Dynamic Reference Camera C1 Transformation", IdentityNumbers(), 0));
    // The copy is a chain: the evaluation copies the transformation, and the variable below takes
    // the result. The events further down decide when the group runs and when it stops.
    EXPECT_EQ(ElementWithId(document, "EvaluationGroup", "Copy Dynamic Reference Camera C1 Transformation Group"),
              "<EvaluationGroup id=\"Copy Dynamic Reference Camera C1 Transformation Group\">\n"
              "<Evaluation id=\"Copy Dynamic Reference Camera C1 Transformation\">\n<Function>Copy6D</Function>\n"
              "<Operand ref=\"Dynamic Reference Camera C1 Transformation\"/>\n</Evaluation>\n</EvaluationGroup>\n");
    EXPECT_EQ(ElementWithId(document, "Variable", "Copied Dynamic Reference Camera C1 Transformation"),
              "<Variable id=\"Copied Dynamic Reference Camera C1 Transformation\">\n"
              "<Source ref=\"Copy Dynamic Reference Camera C1 Transformation\"/>\n</Variable>\n");
    const std::string group = "Copy Dynamic Reference Camera C1 Transformation Group";
    // Reaching Ready starts the group and each update samples it. The two conditions on the copied
    // status split the whole numbers between them: at 100 or below the group stops, which freezes
    // the copy, and at 101 or above message 29 goes out while sampling goes on. Status 0, for
    // example, fails "greater than 100" but meets "101 greater than status". The conditions form
    // one string, so their being adjacent is checked as well.
    for (const std::string& event : {
             "<TransitionEvent>\n<FromState>Initialised</FromState>\n<ToState>Ready</ToState>\n<OutputAction>\n"
             "<Message>Start</Message>\n<Group ref=\"" + group + "\"/></OutputAction>\n</TransitionEvent>\n",
             "<UpdateEvent>\n<Source ref=\"Dynamic Reference Camera C1 Transformation\"/>\n<OutputAction>\n"
             "<Message>Sample</Message>\n<Group ref=\"" + group + "\"/></OutputAction>\n</UpdateEvent>\n",
             "<ConditionEvent>\n<Source ref=\"Copied Dynamic Reference Camera C1 Transformation\"/>\n<Condition>\n"
             "<Greater>\n<Status index=\"0\"/>\n<Const value=\"100\"/>\n</Greater>\n</Condition>\n<FeedbackAction>\n"
             "<Message>29</Message>\n<Channel ref=\"Vorn Message Feedback\"/></FeedbackAction>\n</ConditionEvent>\n"
             "<ConditionEvent>\n<Source ref=\"Copied Dynamic Reference Camera C1 Transformation\"/>\n<Condition>\n"
             "<Greater>\n<Const value=\"101\"/>\n<Status index=\"0\"/>\n</Greater>\n</Condition>\n<OutputAction>\n"
             "<Message>Stop</Message>\n<Group ref=\"" + group + "\"/></OutputAction>\n</ConditionEvent>\n"}) {
        EXPECT_NE(document.find(event), std::string::npos) << event;
    }
    EXPECT_EQ(access.DynamicReferenceCameras(), (std::set<std::string>{"C1"}));
    // The perivo flag is recorded even though nothing is measured.
    EXPECT_EQ(access.PerivoReferenceCameras(), (std::map<std::string, bool>{{"C1", true}}));
    // No model was given, so the LED list alone makes no entry.
    EXPECT_TRUE(access.DynamicReferenceModels().empty());
}

TEST_F(DynamicReferenceTest, InactiveReferenceWithoutModelNeedsNoLedList)
{
    // Both pointers may be null because the reference is inactive and has no model. The settings
    // may not: without them even an inactive reference is refused.
    ASSERT_EQ(builder.DefineDynamicReference("C1", false, false, nullptr, &settings, 1, nullptr), 0);
    EXPECT_EQ(CountOf(Document(), "Copy Dynamic Reference Camera C1"), 0u);   // averaging is off
    EXPECT_EQ(access.PerivoReferenceCameras(), (std::map<std::string, bool>{{"C1", false}}));
}

// The temperature chains read the model of an inactive reference too.
TEST_F(DynamicReferenceTest, InactiveReferenceRecordsAGivenModel)
{
    // LEDs and model points match in number, four each. The model is passed although the reference
    // stays inactive, and that is enough to have both recorded.
    const std::vector<int32_t> leds{4, 5, 6, 7};
    const VectorArray model = PointsOnALine(4);
    ASSERT_EQ(builder.DefineDynamicReference("C1", false, false, &leds, &settings, 1, &model), 0);
    // Recording the model must not bring in the measuring: no position variable is written for an
    // inactive reference.
    EXPECT_EQ(CountOf(Document(), "Dynamic Reference Camera C1 Position"), 0u);
    ASSERT_EQ(access.DynamicReferenceModels().count("C1"), 1u);
    EXPECT_EQ(access.DynamicReferenceModels().at("C1").ledNumbers, leds);
    EXPECT_EQ(access.DynamicReferenceModels().at("C1").nominalPositions.GetCount(), 4);
}

TEST_F(DynamicReferenceTest, RecordsCopiesOfTheModelAndTheLedList)
{
    std::vector<int32_t> leds{3, 1, 2};
    VectorArray model = Points({{0, 0, 0}, {50, 0, 0}, {0, 40, 0}});
    ASSERT_EQ(builder.DefineDynamicReference("C2", true, false, &leds, &settings, 1, &model), 0);
    // The caller's list and model are changed after the call. The record must still hold LED 3 and
    // coordinate 0, so it may not refer to the caller's objects.
    leds[0] = 7;
    model(0, 0) = 99.0;

    const auto& models = access.DynamicReferenceModels();
    ASSERT_EQ(models.count("C2"), 1u);
    // The order is that of the caller, not sorted, because point i of the model belongs to entry i
    // of the list.
    EXPECT_EQ(models.at("C2").ledNumbers, (std::vector<int32_t>{3, 1, 2}));
    EXPECT_EQ(models.at("C2").nominalPositions.GetCount(), 3);
    EXPECT_EQ(models.at("C2").nominalPositions(0, 0), 0.0);
    EXPECT_EQ(access.PerivoReferenceCameras(), (std::map<std::string, bool>{{"C2", false}}));
    EXPECT_EQ(access.DynamicReferenceCameras(), (std::set<std::string>{"C2"}));
}

// Each point reads its LED's input, counted on past the first camera's 8.
TEST_F(DynamicReferenceTest, PointsOfTheSecondCameraReadItsLedInputs)
{
    // C1 takes inputs 1 to 8, so LEDs 1, 2 and 8 of C2 become inputs 9, 10 and 16. The last one is
    // the upper end of the camera's range.
    const std::vector<int32_t> leds{1, 2, 8};
    const VectorArray model = Points({{1, 2, 3}, {-4, 5, 6}, {7, 8, -9.5}});
    ASSERT_EQ(builder.DefineDynamicReference("C2", true, false, &leds, &settings, 1, &model), 0);
    const std::string document = Document();
    const char* const inputs[] = {"Led 9 in", "Led 10 in", "Led 16 in"};
    const char* const values[] = {"[1.000000000;2.000000000;3.000000000;1.000000000]",
                                  "[-4.000000000;5.000000000;6.000000000;1.000000000]",
                                  "[7.000000000;8.000000000;-9.500000000;1.000000000]"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const std::string point = "Dynamic Reference Camera C2 Position " + std::to_string(i + 1);
        // The data runs from the LED input to the buffer, from there to the averaging operation
        // and on to the point's variable. The averaging names the buffer in its own id, which the
        // next check relies on.
        EXPECT_EQ(ElementWithId(document, "Variable", point + " Buffer"),
                  "<Variable id=\"" + point + " Buffer\">\n<Source ref=\"" + inputs[i] + "\"/>\n</Variable>\n");
        EXPECT_EQ(ElementWithId(document, "Variable", point),
                  "<Variable id=\"" + point + "\">\n<Source ref=\"Average " + point + " Buffer\"/>\n</Variable>\n");
        // The nominal position is a constant whose source is the same LED input as the buffer's,
        // with status 0 and a fourth component of 1.
        EXPECT_EQ(ElementWithId(document, "Constant", point + " Model"),
                  "<Constant id=\"" + point + " Model\">\n<Source ref=\"" + inputs[i] +
                      "\"/>\n<DataType>3D</DataType>\n" + ValueText(values[i], "0.000000000", 0) + "</Constant>\n");
    }
    // The id is left open at the end, so the count would catch a fourth point as well as its
    // buffer.
    EXPECT_EQ(CountOf(document, "<Variable id=\"Dynamic Reference Camera C2 Position 4"), 0u);
}

// LED numbers come from a file: one near the top of the range still names
// its input, counted in 64 bits past the first camera's 8.
TEST_F(DynamicReferenceTest, LargeLedNumbersDoNotOverflow)
{
    // 2147483647 is the largest 32-bit value. Adding the 8 inputs of C1 gives 2147483655, which a
    // signed 32-bit sum could not hold. The LED number itself is not checked against the camera's
    // 8.
    const std::vector<int32_t> leds{2147483647, 1, 2};
    const VectorArray model = PointsOnALine(3);
    ASSERT_EQ(builder.DefineDynamicReference("C2", true, false, &leds, &settings, 1, &model), 0);
    EXPECT_NE(Document().find("<Variable id=\"Dynamic Reference Camera C2 Position 1 Buffer\">\n"
                              "<Source ref=\"Led 2147483655 in\"/>\n"),
              std::string::npos);
}

// The window is the count widened by the whole part of (1 + the share of
// invisible samples); counts 0 and 1 give 1.
struct AveragingCase {
    const char* name;
    // The number of valid samples wanted; the window is derived from it and from the share below.
    int32_t count;
    double pctInvisibles;
    // A buffer of one sample is written without a <Length> element, hence the empty text for a
    // window of 1.
    const char* length;        // the buffer's <Length>, "" when 1
    const char* window;        // parameter 0 of the averaging
    // Follows the count and not the window, but never drops below 1.
    const char* minimumValid;  // parameter 1
};

class AveragingWindowTest : public DynamicReferenceTest, public testing::WithParamInterface<AveragingCase> {};

TEST_P(AveragingWindowTest, SizesBufferAndAveraging)
{
    const AveragingCase& c = GetParam();
    // Must be set before the definition, which works out the window from the settings passed to
    // it.
    settings.SetAveragingPctInvisiblesAllowed(c.pctInvisibles);
    const std::vector<int32_t> leds{1, 2, 3};
    const VectorArray model = PointsOnALine(3);
    MarkErrorTree();
    ASSERT_EQ(builder.DefineDynamicReference("C1", true, false, &leds, &settings, c.count, &model), 0);
    // A count of 0 keeps the averaging's minimum of 1 without a refusal.
    EXPECT_TRUE(ErrorTreeUntouched());

    const std::string document = Document();
    // Looks at the first character of the text: an empty string starts with its terminator, so no
    // <Length> line is expected then.
    const std::string length = *c.length == 0 ? "" : std::string("<Length>") + c.length + "</Length>\n";
    // The second point stands for all three, since they share one window.
    EXPECT_EQ(ElementWithId(document, "Variable", "Dynamic Reference Camera C1 Position 2 Buffer"),
              "<Variable id=\"Dynamic Reference Camera C1 Position 2 Buffer\">\n<Source ref=\"Led 2 in\"/>\n" + length +
                  "</Variable>\n");
    EXPECT_EQ(ElementWithId(document, "Operation", "Average Dynamic Reference Camera C1 Position 2 Buffer"),
              std::string("<Operation id=\"Average Dynamic Reference Camera C1 Position 2 Buffer\">\n"
                          "<Function>AverageValid3D</Function>\n<Parameter>") +
                  c.window + "</Parameter>\n<Parameter>" + c.minimumValid +
                  "</Parameter>\n<Operand ref=\"Dynamic Reference Camera C1 Position 2 Buffer\"/>\n</Operation>\n");
}

// The window is the count times the whole part of 1 + share. For 5 and 1.0 that is 5 x 2 = 10
// samples, of which 5 must be valid. For 5 and 0.99 the whole part of 1.99 is 1, so the window
// stays at 5. A count of 1 ignores even a share of 3.0, which would otherwise give 4.
INSTANTIATE_TEST_SUITE_P(
    Counts, AveragingWindowTest,
    testing::Values(AveragingCase{"CountOne", 1, 0.2, "", "1.000000", "1.000000"},
                    AveragingCase{"CountZero", 0, 0.2, "", "1.000000", "1.000000"},
                    AveragingCase{"CountFive", 5, 0.2, "5", "5.000000", "5.000000"},
                    AveragingCase{"AllInvisibleDoubles", 5, 1.0, "10", "10.000000", "5.000000"},
                    AveragingCase{"JustBelowOneKeepsCount", 5, 0.99, "5", "5.000000", "5.000000"},
                    AveragingCase{"CountOneIgnoresShare", 1, 3.0, "", "1.000000", "1.000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The registration's condition and diameter tolerances from the model's
// shape: with the scatter's singular values S0 >= S1, mappingCondition x
// sqrt(S0 / S1) (mappingCondition when S1 is 0) and shapeSizeLimit x
// sqrt(S0). The registration keeps its own 4 for a condition not above 1.
struct ShapeCase {
    const char* name;
    std::vector<std::array<double, 3>> points;
    int32_t mappingCondition;
    double shapeSizeLimit;
    // The three expected texts are parameters of the registration, written with six decimals: the
    // point count first, the condition third and the diameter fourth.
    const char* numberOfPoints;
    const char* condition;
    const char* diameter;
};

class ShapeToleranceTest : public DynamicReferenceTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeToleranceTest, SetsTheRegistrationTolerances)
{
    const ShapeCase& c = GetParam();
    settings.SetMappingCondition(c.mappingCondition);
    settings.SetShapeSizeLimit(c.shapeSizeLimit);
    // The second argument fills the array; the loop overwrites rows 0 to 2 only, so the fourth row
    // keeps the 1 of a homogeneous point.
    VectorArray model(static_cast<int>(c.points.size()), 1.0);
    std::vector<int32_t> leds;
    for (size_t i = 0; i < c.points.size(); ++i) {
        for (int row = 0; row < 3; ++row) model(row, static_cast<int>(i)) = c.points[i][static_cast<size_t>(row)];
        // One LED per point, numbered from 1, because a list of another length than the model is
        // refused with 1230078.
        leds.push_back(static_cast<int32_t>(i + 1));
    }
    MarkErrorTree();
    ASSERT_EQ(builder.DefineDynamicReference("C1", true, false, &leds, &settings, 1, &model), 0);
    EXPECT_TRUE(ErrorTreeUntouched());

    const std::string find = ElementWithId(Document(), "Operation", "Find Dynamic Reference Camera C1 Transformation");
    // Compares the whole run of six parameters up to the first operand, so a parameter added,
    // dropped or moved fails, not just a wrong condition or diameter.
    EXPECT_EQ(Between(find, "<Parameter>", "<Operand"),
              std::string("<Parameter>") + c.numberOfPoints + "</Parameter>\n<Parameter>0.000100</Parameter>\n<Parameter>" +
                  c.condition + "</Parameter>\n<Parameter>" + c.diameter +
                  "</Parameter>\n<Parameter>100.000000</Parameter>\n<Parameter>100.000000</Parameter>\n<Operand");
}

// In the shifted rhombus the mean is (10, 5, 7). Taking it out leaves the points of the first
// case, so the ratio is again 2 and the root of S0 141.42: 3 x 2 = 6 and 0.5 x 141.42 = 70.71. For
// the square, S0 = S1 = 200 gives 1 x 1 = 1, which is not above 1 and so becomes 4, while the
// diameter is still 1 x 14.142136.
INSTANTIATE_TEST_SUITE_P(
    Models, ShapeToleranceTest,
    testing::Values(
        // S0 = 2 x 100^2, S1 = 2 x 50^2: 4 x 2 and 0.25 x 141.421356...
        ShapeCase{"Rhombus", {{100, 0, 0}, {-100, 0, 0}, {0, 50, 0}, {0, -50, 0}}, 4, 0.25, "4.000000", "8.000000",
                  "35.355339"},
        // Shifted away from the origin: the mean is taken out.
        ShapeCase{"ShiftedRhombus", {{110, 5, 7}, {-90, 5, 7}, {10, 55, 7}, {10, -45, 7}}, 3, 0.5, "4.000000",
                  "6.000000", "70.710678"},
        // A line: S1 = 0 keeps the mapping condition; S0 = 200.
        ShapeCase{"Line", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, 4, 0.25, "3.000000", "4.000000", "3.535534"},
        // One point three times: both singular values 0.
        ShapeCase{"SamePoint", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 6, 0.25, "3.000000", "6.000000", "0.000000"},
        // A square gives S0 = S1: a condition of exactly 1 keeps the default.
        ShapeCase{"ConditionOne", {{10, 0, 0}, {-10, 0, 0}, {0, 10, 0}, {0, -10, 0}}, 1, 1.0, "4.000000",
                  "4.000000", "14.142136"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DynamicReferenceTest, StatusEventsReportTheRegistrationToTheWorker)
{
    const std::vector<int32_t> leds{1, 2, 3};
    const VectorArray model = PointsOnALine(3);
    ASSERT_EQ(builder.DefineDynamicReference("C1", true, false, &leds, &settings, 1, &model), 0);
    const std::string document = Document();
    // Shared by all the expected events, and counted at the end to rule out any further one on the
    // transformation.
    const std::string head = "<ConditionEvent>\n<Source ref=\"Dynamic Reference Camera C1 Transformation\"/>\n";
    std::string expected;
    // Pairs of registration status and message for the worker. Statuses 250, 230 and 220 send
    // message 25, status 90 sends 28 and the others send 26. The order is the order in the
    // document.
    const std::pair<int, const char*> table[] = {{280, "26"}, {290, "26"}, {250, "25"}, {230, "25"}, {210, "26"},
                                                 {220, "25"}, {200, "26"}, {32767, "26"}, {22222, "26"}, {90, "28"}};
    for (const auto& [status, message] : table) {
        // The events are joined into one text, so the search below proves their order and that
        // nothing stands between them, on top of their contents.
        expected += head + "<Condition>\n<Equal>\n<Status index=\"0\"/>\n<Const value=\"" + std::to_string(status) +
                    "\"/>\n</Equal>\n</Condition>\n<FeedbackAction>\n<Message>" + message +
                    "</Message>\n<Channel ref=\"Vorn Message Feedback\"/></FeedbackAction>\n</ConditionEvent>\n";
    }
    EXPECT_NE(document.find(expected), std::string::npos);
    EXPECT_EQ(CountOf(document, head), 10u);
}

// A 4-point reference with averaging on, written by hand: the engine and the
// event mapping of the document. (What comes before the engine, the camera
// system's devices, is left as it was.)
TEST_F(DynamicReferenceTest, FourPointReferenceWithAveragingMatchesGolden)
{
    // Uses a builder of its own, because the golden file describes a system with one camera while
    // the fixture's builder already has two.
    ZVornXmlBuilder oneCamera(0);
    TestCameraSystem system({"C1"}, {4, 0, 0, 0, 0});
    ASSERT_EQ(system.Define(oneCamera), 0);
    ZVornXmlBuilderTestAccess oneAccess(oneCamera);
    // The document with just the camera in it, needed to show that defining the reference touches
    // nothing ahead of the engine.
    const std::string before = oneAccess.Document();

    settings.SetAveragingActive(true);
    const std::vector<int32_t> leds{1, 2, 3, 4};
    const VectorArray model = Points({{100, 0, 0}, {-100, 0, 0}, {0, 50, 0}, {0, -50, 0}});
    // All LEDs are on a single camera, so LED and input numbers coincide. The count of 5 gives
    // buffers longer than one sample.
    ASSERT_EQ(oneCamera.DefineDynamicReference("C1", true, false, &leds, &settings, 5, &model), 0);

    const std::string document = oneAccess.Document();
    const size_t engine = document.find("<Engine>\n");
    ASSERT_NE(engine, std::string::npos);
    // The position of the engine is looked up in each text separately, so a change of length ahead
    // of it shows up as a difference between the two parts.
    EXPECT_EQ(document.substr(0, engine), before.substr(0, before.find("<Engine>\n")));
    // Opened in binary mode so that line ends are not translated and the comparison stays exact.
    // The golden file starts at the engine and holds nothing of what precedes it.
    std::ifstream file(VORN_TESTDATA_DIR "/references-dynamic-reference-4-points.xml", std::ios::binary);
    ASSERT_TRUE(file.good());
    std::ostringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(document.substr(engine), golden.str());
}

// Which variables the document copies to the debug file for each debug
// flag: the debug mask each variable is added with.
struct DebugCase {
    // Also the name of the test, so it must be unique and made of letters and digits.
    const char* name;
    uint8_t flags;
    bool perivo;
    // The ids in document order; the lists are compared whole, so one variable too many fails too.
    std::vector<std::string> copied;
};

class DebugMaskTest : public testing::TestWithParam<DebugCase> {};

TEST_P(DebugMaskTest, CopiesTheVariablesOfTheFlag)
{
    const DebugCase& c = GetParam();
    // The flags are given at construction. That is why this suite does not build on the fixture,
    // whose builder is made with 0.
    ZVornXmlBuilder builder(c.flags);
    TestCameraSystem cameras({"C1"});
    ASSERT_EQ(cameras.Define(builder), 0);
    ZDynRefSettings settings;
    // Averaging brings the copied transformation into the document, which the list for flag 0x40
    // expects at its end.
    settings.SetAveragingActive(true);
    const std::vector<int32_t> leds{1, 2, 3};
    // A perivo probe takes four model vectors, so 12 make the minimum of three probes. A reference
    // of points needs one vector per LED, which is 3 here.
    const VectorArray model = PointsOnALine(c.perivo ? 12 : 3);
    ASSERT_EQ(builder.DefineDynamicReference("C1", true, c.perivo, &leds, &settings, 1, &model), 0);

    EXPECT_EQ(DebugOutputIds(ZVornXmlBuilderTestAccess(builder).Document()), c.copied);
}

// The common start of the ids below; the lists add what differs.
const std::string kR = "Dynamic Reference Camera C1";
const std::string kH = " For Distance Check Hack";

// A variable may belong to several flags: the position buffers are copied for 0x02 and for 0x10,
// the transformation for 0x04 and for 0x10. In the perivo case 0x02 gives nine buffers, three LEDs
// for each of three probes, with probes numbered from 1 and LEDs from 0.
INSTANTIATE_TEST_SUITE_P(
    Flags, DebugMaskTest,
    testing::Values(
        DebugCase{"Buffers", 0x02, false, {kR + " Position 1 Buffer", kR + " Position 2 Buffer", kR + " Position 3 Buffer"}},
        DebugCase{"Result", 0x04, false, {kR + " Transformation"}},
        DebugCase{"Measured",
                  0x10,
                  false,
                  {kR + " Position 1 Buffer", kR + " Position 1", kR + " Position 2 Buffer", kR + " Position 2",
                   kR + " Position 3 Buffer", kR + " Position 3", "Found " + kR + " Transformation",
                   kR + " Transformation"}},
        DebugCase{"Backups",
                  0x20,
                  false,
                  {"Backuped Valid " + kR + " Position 1", "Backuped Valid " + kR + " Position 2",
                   "Backuped Valid " + kR + " Position 3"}},
        DebugCase{"Checks",
                  0x40,
                  false,
                  {kR + " Position 1 Distance", "1D From " + kR + " Led 1", kR + " Position 2 Distance",
                   "1D From " + kR + " Led 2", kR + " Position 3 Distance", "1D From " + kR + " Led 3",
                   "Last Known Good " + kR + " Transformation", kR + " Found Reference 3D" + kH,
                   kR + " Found Reference 1D" + kH, kR + " Intermediate Distance Hack Value",
                   kR + " Distance Hack Value Out Of Tolerance", kR + " Intermediate Distance Hack Value2",
                   kR + " Distance Hack Value No Points", kR + " Distance Hack Value",
                   "Maximum " + kR + " Distance Deviation", "Copied " + kR + " Transformation"}},
        DebugCase{"PerivoTipsAndBackups",
                  0x20,
                  true,
                  {"Perivo Reference Camera C1 Probe 1 Tip", "Perivo Reference Camera C1 Probe 2 Tip",
                   "Perivo Reference Camera C1 Probe 3 Tip", "Backuped Valid Perivo Reference Camera C1 Position 1",
                   "Backuped Valid Perivo Reference Camera C1 Position 2",
                   "Backuped Valid Perivo Reference Camera C1 Position 3"}},
        DebugCase{"PerivoLedBuffers",
                  0x02,
                  true,
                  {"Camera C1 Perivo Reference Probe 1 Led 0 Buffer", "Camera C1 Perivo Reference Probe 1 Led 1 Buffer",
                   "Camera C1 Perivo Reference Probe 1 Led 2 Buffer", "Camera C1 Perivo Reference Probe 2 Led 0 Buffer",
                   "Camera C1 Perivo Reference Probe 2 Led 1 Buffer", "Camera C1 Perivo Reference Probe 2 Led 2 Buffer",
                   "Camera C1 Perivo Reference Probe 3 Led 0 Buffer", "Camera C1 Perivo Reference Probe 3 Led 1 Buffer",
                   "Camera C1 Perivo Reference Probe 3 Led 2 Buffer"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- every refusal ------------------------------------------------------

using ReferenceCall = std::function<int(ZVornXmlBuilder&, const ZDynRefSettings&)>;

// One refused call with what it must report. The preparation runs before the snapshot is taken, so
// whatever it defines counts as the state to be kept.
struct RefusalCase {
    const char* name;
    std::function<void(ZVornXmlBuilder&)> setUp;
    ReferenceCall call;
    int code;
    // Holds the message with its ${...} placeholders unfilled; the values follow in brackets at
    // the end of the text.
    std::string rootText;
    bool cascaded;   // 1230004 on top of the root
};

// Packs the arguments of one call for later. They are captured by value because the call runs long
// after this function has returned; the addresses handed to the builder are those of the captured
// copies. A negative number of model points stands for a null model, and the two switches at the
// end pass null for the LED list or the settings.
ReferenceCall Reference(std::string serial, bool active, bool perivo, std::vector<int32_t> leds, int32_t count,
                        int modelPoints, bool withLeds = true, bool withSettings = true)
{
    return [=](ZVornXmlBuilder& builder, const ZDynRefSettings& settings) {
        const VectorArray model = PointsOnALine(modelPoints);
        return builder.DefineDynamicReference(serial, active, perivo, withLeds ? &leds : nullptr,
                                              withSettings ? &settings : nullptr, count,
                                              modelPoints < 0 ? nullptr : &model);
    };
}

// Accepts the settings just to fit the common call type, and ignores them.
ReferenceCall Jump(std::string serial)
{
    return [=](ZVornXmlBuilder& builder, const ZDynRefSettings&) { return builder.DefineJumpTransformation(serial, Frame()); };
}

// For cases that are refused on a builder with nothing but the cameras defined.
void Nothing(ZVornXmlBuilder&) {}

// Differs from 0, which would pass a model without points instead of no model.
constexpr int kNoModel = -1;
const std::string kAlreadyDefined =
    "ZVornXmlBuilder::DefineDynamicReference() \n\t The dynamic reference has already been defined. \n\t "
    "(ZVORNXMLBUILDER_DEFINEDYNAMICREFEREND_DYNAMICREFERENCEALREADYDEFINED)";

// Checks made on the arguments report one error. Those made while building the points or the
// perivo reference, such as an unknown camera or too few points, get 1230004 on top. For perivo
// the vectors are counted in fours: 11 make 2 whole probes, one short of the minimum, while 13 are
// enough for three but leave one over, so 16 are asked for. Camera serials are compared with case,
// so "c1" is unknown although C1 exists.
std::vector<RefusalCase> RefusalCases()
{
    return {
        {"AlreadyDefinedByIdentity", [](ZVornXmlBuilder& b) { EXPECT_EQ(b.DefineIdentityDynamicReference("C1"), 0); },
         Reference("C1", true, false, {1, 2, 3}, 1, 3), 1230016, kAlreadyDefined, false},
        {"AlreadyDefinedInactive",
         [](ZVornXmlBuilder& b) {
             // An inactive reference counts as defined as well, so a second one is refused even if
             // it is inactive too.
             const ZDynRefSettings s;
             EXPECT_EQ(b.DefineDynamicReference("C1", false, false, nullptr, &s, 1, nullptr), 0);
         },
         Reference("C1", false, false, {}, 1, kNoModel), 1230016, kAlreadyDefined, false},
        {"PerivoWithoutModel", Nothing, Reference("C1", true, true, {1, 2, 3}, 1, kNoModel), 1230021,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t A perivo reference cannot be defined without a nominal "
         "model. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_PERIVOREFERENCENEEDSMODEL)",
         false},
        {"PointsWithoutModel", Nothing, Reference("C1", true, false, {1, 2, 3}, 1, kNoModel), 1230020,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t A dynamic reference cannot be defined without a nominal "
         "model. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_DYNAMICREFERENCENEEDSMODEL)",
         false},
        {"PointsCameraOfOtherCase", Nothing, Reference("c1", true, false, {1, 2, 3}, 1, 3), 1230010,
         "ZVornXmlBuilder::DefineDynRef() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
         "(ZVORNXMLBUILDER_DEFINEDYNREF_CAMERANOTDEFINED)(&cameraSerial=\"c1\")",
         true},
        {"PointsEmptyCamera", Nothing, Reference("", true, false, {1, 2, 3}, 1, 3), 1230010,
         "ZVornXmlBuilder::DefineDynRef() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
         "(ZVORNXMLBUILDER_DEFINEDYNREF_CAMERANOTDEFINED)(&cameraSerial=\"\")",
         true},
        {"PointsTwoModelPoints", Nothing, Reference("C1", true, false, {1, 2}, 1, 2), 1230011,
         "ZVornXmlBuilder::DefineDynRef() Error \n\t The dynamic reference should consist out of at least 3 points. "
         "\n\t Current number of points: ${numberOfDynRefPoints}. \n\t "
         "(ZVORNXMLBUILDER_DEFINEDYNREF_NOTENOUGHMODELPOINTS)(&numberOfDynRefPoints=\"2\")",
         true},
        {"PerivoCameraNotDefined", Nothing, Reference("C3", true, true, {1, 2, 3}, 1, 12), 1230009,
         "ZVornXmlBuilder::DefinePerivoRef() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
         "(ZVORNXMLBUILDER_DEFINEPERIVOREF_CAMERANOTDEFINED)(&cameraSerial=\"C3\")",
         true},
        {"PerivoElevenVectors", Nothing, Reference("C1", true, true, {1, 2, 3}, 1, 11), 1230012,
         "ZVornXmlBuilder::DefinePerivoRef() Error \n\t The perivo reference should consist out of at least 3 probes. "
         "\n\t Current number of probes: ${numberOfPerivoProbes}. \n\t "
         "(ZVORNXMLBUILDER_DEFINEPERIVOREF_NOTENOUGHPROBES)(&numberOfPerivoProbes=\"2\")",
         true},
        {"PerivoThirteenVectors", Nothing, Reference("C1", true, true, {1, 2, 3}, 1, 13), 1230013,
         "ZVornXmlBuilder::DefinePerivoRef() Error \n\t There are not enough model points for the number of "
         "perivoprobes provided. \n\t Current number of modelpoints: ${numberOfModelPoints}, required number of model "
         "points: ${requiredModelPoints}. \n\t (ZVORNXMLBUIDLER_DEFINEPERIVOREF_NUMBEROFPROBESDOESNOTMATCHNUMBEROFLEDS)"
         "(&numberOfModelPoints=\"13\",&requiredModelPoints=\"16\")",
         true},
        {"JumpTwice", [](ZVornXmlBuilder& b) { EXPECT_EQ(b.DefineJumpTransformation("C1", Frame()), 0); }, Jump("C1"),
         1230017,
         "ZVornXmlBuilder::DefineJumpTransformation() \n\t The jump transformation has already been defined. \n\t "
         "(ZVORNXMLBUILDER_DEFINEJUMPTRANSFORMATION_JUMPTRANSFORMATIONALREADYDEFINED)",
         false},
        {"NoSettings", Nothing, Reference("C1", true, false, {1, 2, 3}, 1, 3, true, false), 1230075,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t No dynamic reference settings were given. \n\t "
         "(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOSETTINGS)",
         false},
        {"NoSettingsInactive", Nothing, Reference("C1", false, false, {}, 1, kNoModel, true, false), 1230075,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t No dynamic reference settings were given. \n\t "
         "(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOSETTINGS)",
         false},
        {"NoLedsActive", Nothing, Reference("C1", true, false, {}, 1, 3, false), 1230076,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t No led list was given for the dynamic reference. \n\t "
         "(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOLEDS)",
         false},
        {"NoLedsInactiveWithModel", Nothing, Reference("C1", false, false, {}, 1, 3, false), 1230076,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t No led list was given for the dynamic reference. \n\t "
         "(ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_NOLEDS)",
         false},
        {"NegativeAveragingCount", Nothing, Reference("C1", true, false, {1, 2, 3}, -3, 3), 1230077,
         "ZVornXmlBuilder::DefineDynamicReference() Error \n\t The averaging count ${averagingCount} gives no valid "
         "averaging window. \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE_INVALIDAVERAGINGCOUNT)(&averagingCount=\"-3\")",
         false},
        {"MoreLedsThanPoints", Nothing, Reference("C1", true, false, {1, 2, 3, 4, 5}, 1, 4), 1230078,
         "ZVornXmlBuilder::DefineDynRef() Error \n\t The number of leds ${numberOfLeds} differs from the number of model "
         "points ${numberOfDynRefPoints}. \n\t (ZVORNXMLBUILDER_DEFINEDYNREF_NUMBEROFLEDSDOESNOTMATCHMODEL)"
         "(&numberOfLeds=\"5\",&numberOfDynRefPoints=\"4\")",
         true},
        {"FewerLedsThanPoints", Nothing, Reference("C1", true, false, {1, 2, 3}, 1, 4), 1230078,
         "ZVornXmlBuilder::DefineDynRef() Error \n\t The number of leds ${numberOfLeds} differs from the number of model "
         "points ${numberOfDynRefPoints}. \n\t (ZVORNXMLBUILDER_DEFINEDYNREF_NUMBEROFLEDSDOESNOTMATCHMODEL)"
         "(&numberOfLeds=\"3\",&numberOfDynRefPoints=\"4\")",
         true},
        {"PerivoTwoLeds", Nothing, Reference("C1", true, true, {5, 6}, 1, 12), 1230079,
         "ZVornXmlBuilder::DefinePerivoRef() Error \n\t The perivo reference needs at least 3 leds. \n\t Current number "
         "of leds: ${numberOfLeds}. \n\t (ZVORNXMLBUILDER_DEFINEPERIVOREF_NOTENOUGHLEDS)(&numberOfLeds=\"2\")",
         true},
    };
}

class ReferenceRefusalTest : public DynamicReferenceTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(ReferenceRefusalTest, ReportsAndChangesNothing)
{
    const RefusalCase& c = GetParam();
    settings.SetAveragingActive(true);   // the frozen copy must not come either
    // Comes before the snapshot and the mark, since several cases define something here that must
    // not be taken for an effect of the refused call.
    c.setUp(builder);
    const ReferenceSnapshot before(builder);
    MarkErrorTree();

    // The caller gets the code on top of the tree: 1230004 if the error was passed on, otherwise
    // the code of the root.
    EXPECT_EQ(c.call(builder, settings), c.cascaded ? 1230004 : c.code);

    const ZErrorHandler* errors = GetThreadErrorHandler();
    // The handler's own code stays that of the root cause, even where the call returned 1230004.
    EXPECT_EQ(errors->GetErrorCode(), c.code);
    EXPECT_EQ(errors->GetRootErrorText(), c.rootText);
    // Fatal on a wrong count, so that entry 1 is not read when there is none.
    ASSERT_EQ(errors->GetErrorCount(), c.cascaded ? 2 : 1);
    if (c.cascaded) {
        EXPECT_EQ(errors->GetErrorCodeAt(1), 1230004);
        EXPECT_EQ(errors->GetErrorTextAt(1), "ZVornXmlBuilder() Error \n\t (ZVORNXMLBUILDER_DEFINEDYNAMICREFERENCE)");
    }
    // Covers the document and the records: a refusal has to come before the first write, or an
    // unfinished reference would stay behind.
    before.ExpectUnchanged(builder);
}

// The case name becomes part of the test name, so a failure says which refusal broke.
INSTANTIATE_TEST_SUITE_P(Checks, ReferenceRefusalTest, testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A share of invisible samples that makes the window 0, NaN or wider than
// 32 bits is refused like a negative count.
TEST_F(DynamicReferenceTest, AveragingShareWithoutWindowIsRefused)
{
    const std::vector<int32_t> leds{1, 2, 3};
    const VectorArray model = PointsOnALine(3);
    // With a count of 2, a share of -0.5 gives the whole part of 0.5, which is 0, and so a window
    // of 0; -3.0 gives 2 x -2 = -4. A share of 3e9 gives about 6e9, beyond 32 bits, and 1e300 lies
    // far beyond that.
    for (const double share : {-0.5, -3.0, std::nan(""), 3e9, 1e300}) {
        SCOPED_TRACE(share);
        settings.SetAveragingPctInvisiblesAllowed(share);
        const ReferenceSnapshot before(builder);
        // The same camera serves for all the shares. That works because a refused call leaves no
        // record; otherwise the second round would report 1230016 instead.
        EXPECT_EQ(builder.DefineDynamicReference("C1", true, false, &leds, &settings, 2, &model), 1230077);
        before.ExpectUnchanged(builder);
    }
    // An inactive reference has no window to check.
    EXPECT_EQ(builder.DefineDynamicReference("C1", false, false, &leds, &settings, -1, &model), 0);
}

}  // namespace
