/*
 * Tests how the builder obtains a camera's workpiece scale factor: as a constant from fixed
 * settings, as the constant 1 when compensation is off, or as a variable estimated from a dynamic
 * reference. Most tests call the builder, then search the document text or compare node counts
 * taken before and after. References are often written straight into the builder's records through
 * the test access, which allows states to be set up without defining a whole reference. The
 * refusals must leave document and records unchanged, and a final test compares a complete
 * document with a stored file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/ZErrorHandler.h"
#include "core/testsupport/TempFolder.h"
#include "math/Vector.h"
#include "math/VectorArray.h"
#include "settings/ZDynRefSettings.h"
#include "settings/ZTemperatureSettings.h"
#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_model/ZXmlEngine.h"
#include "setup_model/ZXmlEventMapping.h"

namespace {

// count distinct points of a reference fixture.
VectorArray Model(int count)
{
    VectorArray model(count, 1.0);
    // The quadratic y keeps the points off a common line: the first four are (0, 0), (100, 10),
    // (200, 40) and (300, 90), with z fixed at 5.
    for (int i = 0; i < count; ++i) model.SetVector(i, Vector(100.0 * i, 10.0 * i * i, 5.0, 1.0));
    return model;
}

std::string Constant1D(const std::string& id, const std::string& source, const std::string& value)
{
    // The value is text, already in the document's nine decimals, so the comparison covers
    // rounding as well. Joining several results into one search string additionally requires the
    // constants to be adjacent and in that order.
    return "<Constant id=\"" + id + "\">\n<Source ref=\"" + source + "\"/>\n<DataType>1D</DataType>\n<Value>\nvalue = " +
           value + ";\nquality = 0.000000000;\nstatus = 0;\n</Value>\n</Constant>\n";
}

// Sets the two switches and leaves temperature, reference temperature and expansion coefficient at
// their defaults. With compensation false, the builder ignores the estimate switch.
ZTemperatureSettings Settings(bool compensation, bool estimate)
{
    ZTemperatureSettings settings;
    settings.SetWorkpieceCompensation(compensation);
    settings.SetWorkpieceEstimateFromDynRef(estimate);
    return settings;
}

// The order of the fields matters, because expectations are written as bare lists: {1, 0, 0, 0, 0}
// means one new constant and nothing else.
struct Counts {
    uint32_t constants = 0, variables = 0, operations = 0, evaluationGroups = 0, events = 0;
    bool operator==(const Counts&) const = default;
};

Counts CountNodes(ZVornXmlBuilderTestAccess& access)
{
    Counts counts;
    // The engine may not exist yet, in which case its counts stay at 0 and a later difference
    // still comes out right. Events belong to the root's mapping and are counted in either case.
    if (ZXmlEngine* engine = access.Root().GetEngine(0)) {
        counts.constants = engine->GetNumberOfConstants();
        counts.variables = engine->GetNumberOfVariables();
        counts.operations = engine->GetNumberOfOperations();
        counts.evaluationGroups = engine->GetNumberOfEvaluationGroups();
    }
    counts.events = access.Root().GetEventMapping()->GetNumberOfEvents();
    return counts;
}

Counts Difference(const Counts& after, const Counts& before)
{
    // The fields are unsigned, so a node that disappeared would show as a huge number (2 - 3 gives
    // 4294967295) and fail the comparison instead of passing unnoticed.
    return {after.constants - before.constants, after.variables - before.variables,
            after.operations - before.operations, after.evaluationGroups - before.evaluationGroups,
            after.events - before.events};
}

// GoogleTest finds this function through the argument's namespace and uses it in failure messages;
// without it a mismatch would be shown as raw bytes.
void PrintTo(const Counts& c, std::ostream* out)
{
    *out << c.constants << " constants, " << c.variables << " variables, " << c.operations << " operations, "
         << c.evaluationGroups << " groups, " << c.events << " events";
}

// ---- fixed and default factor ----------------------------------------------

struct FixedCase {
    const char* name;
    // These are floats on purpose: the expected factors depend on the rounding of the inputs to
    // single precision, and doubles would change the third case in its last printed digit.
    float temperature, reference, coefficient;
    const char* factor;
};

// Shows a failing case by its name, since the numbers alone would not say what the case is about.
void PrintTo(const FixedCase& c, std::ostream* out)
{
    *out << c.name;
}

class FixedScaleFactor : public testing::TestWithParam<FixedCase> {};

// The factor 1 + coefficient x (temperature - reference), by hand:
// - 25, 20, 1.2e-5: the float coefficient is 1.19999996e-5, times 5 plus 1 in
//   double 1.0000599999998 (single precision throughout would give 1.000059962).
// - 64.2, 0.7, 1e-4: the floats are 64.1999969 and 0.699999988; their exact
//   difference 63.4999969602 rounds in single precision to 63.4999961853
//   (spacing 3.8e-6 there); times 9.99999975e-5 that gives 1.0063499994581
//   against 1.0063499995356 for a difference taken in double precision.
// - 15, 20, 2.3e-5: 1 - 5 x 2.3e-5 = 0.999885.
TEST_P(FixedScaleFactor, IsAConstantOnTheFirstLedInput)
{
    const FixedCase& c = GetParam();
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    ZTemperatureSettings settings = Settings(true, false);
    settings.SetWorkpieceTemperature(c.temperature);
    settings.SetWorkpieceReferenceTemperature(c.reference);
    settings.SetWorkpieceExpansionCoeff(c.coefficient);
    // Taken after the builder is constructed, so nodes that construction itself may add do not
    // enter the difference.
    const Counts before = CountNodes(access);

    // No dynamic reference is needed for the fixed factor.
    ASSERT_EQ(builder.DefineTemperatureCompensation("C1", settings), 0);

    // The fixed factor is clocked by the first LED input, unlike the factor 1 of switched-off
    // compensation, which has time-in as its source.
    EXPECT_NE(access.Document().find(Constant1D("Camera C1 Workpiece Scale Factor", "Led 1 in", c.factor)),
              std::string::npos);
    // One constant and no other node: the factor is worked out while the document is built, not by
    // operations inside it.
    EXPECT_EQ(Difference(CountNodes(access), before), (Counts{1, 0, 0, 0, 0}));
    EXPECT_EQ(access.TemperatureCompensationCameras(), std::set<std::string>{"C1"});
}

// The third case separates the two ways of subtracting: 1.0063499994581 prints as 1.006349999,
// while a difference taken in double would give 1.0063499995356 and print as 1.006350000. The last
// argument uses the case names as test names, so they must be unique and limited to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FixedScaleFactor,
                         testing::Values(FixedCase{"SteelFiveDegreesWarm", 25.0f, 20.0f, 1.2e-5f, "1.000060000"},
                                         FixedCase{"AtReferenceTemperature", 20.0f, 20.0f, 1.2e-5f, "1.000000000"},
                                         FixedCase{"DifferenceInSinglePrecision", 64.2f, 0.7f, 1e-4f,
                                                   "1.006349999"},
                                         FixedCase{"Colder", 15.0f, 20.0f, 2.3e-5f, "0.999885000"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefineTemperatureCompensation, WithoutCompensationTheFactorIsOne)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    const Counts before = CountNodes(access);

    // Off wins over the estimate, which would need a dynamic reference.
    ASSERT_EQ(builder.DefineTemperatureCompensation("C1", Settings(false, true)), 0);

    // The factor is still written as a constant of the usual id, so nodes that refer to it need no
    // special case when compensation is off.
    EXPECT_NE(access.Document().find(Constant1D("Camera C1 Workpiece Scale Factor", "time-in", "1.000000000")),
              std::string::npos);
    EXPECT_EQ(Difference(CountNodes(access), before), (Counts{1, 0, 0, 0, 0}));
}

TEST(DefineTemperatureCompensation, ASecondCallForACameraAddsNothing)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    ASSERT_EQ(builder.DefineTemperatureCompensation("C1", Settings(true, false)), 0);
    // This snapshot is the reference for both later calls. They ask for a different result each,
    // so an unchanged document shows that the camera's existing entry decides and not the
    // settings.
    const std::string document = access.Document();

    // Whatever the settings: not even the estimate's checks run again.
    EXPECT_EQ(builder.DefineTemperatureCompensation("C1", Settings(false, false)), 0);
    EXPECT_EQ(builder.DefineTemperatureCompensation("C1", Settings(true, true)), 0);

    EXPECT_EQ(access.Document(), document);
    EXPECT_EQ(access.TemperatureCompensationCameras(), std::set<std::string>{"C1"});
}

// ---- estimate from the dynamic reference ------------------------------------

class TemperatureEstimate : public testing::Test {
protected:
    // Gives the second camera, C2, a reference of four points on LEDs 7 to 10, written directly
    // into the records. The model size equals the LED count because the reference is not a Perivo
    // one. The three temperature settings are distinct, so each can be recognised in the document:
    // 22.5 as the start value, 20 as the calibration temperature and 0.000023 as the coefficient.
    void SetUp() override
    {
        ASSERT_EQ(cameras.Define(builder), 0);
        access.AddDynamicReferenceCamera("C2");
        access.SetDynamicReferenceModel("C2", Model(4), {7, 8, 9, 10});
        access.SetPerivoReference("C2", false);
        settings.SetWorkpieceTemperature(22.5f);
        settings.SetWorkpieceReferenceTemperature(20.0f);
        settings.SetWorkpieceExpansionCoeff(2.3e-5f);
    }

    // Members are constructed in the order of declaration, and the access object takes a reference
    // to the builder, so the builder has to stay first.
    ZVornXmlBuilder builder{0};
    ZVornXmlBuilderTestAccess access{builder};
    TestCameraSystem cameras{{"C1", "C2"}};
    ZTemperatureSettings settings = Settings(true, true);
};

TEST_F(TemperatureEstimate, ClocksItsConstantsByTheFirstReferenceLed)
{
    // The expected text is one string, so the six constants must follow each other without a gap.
    // The first four are clocked by Led 7, the head of the LED list; the last two are clocked by
    // nodes of the estimate itself, the start temperature evaluation and the workpiece expansion
    // operation.
    ASSERT_EQ(builder.DefineTemperatureCompensation("C2", settings), 0);

    // The entry of the LED list as it stands, not shifted to the second
    // camera's inputs. 2.3e-5 as a float is 2.29999999e-5.
    EXPECT_NE(access.Document().find(
                  Constant1D("Camera C2 Calibration Temperature", "Led 7 in", "20.000000000") +
                  Constant1D("Camera C2 Fixture Expansion Coefficient", "Led 7 in", "0.000023000") +
                  Constant1D("Camera C2 Fixture Expansion Coefficient To Fixture Scale Factor Constant", "Led 7 in",
                             "1.000000000") +
                  Constant1D("Camera C2 Delta T", "Led 7 in", "0.010000000") +
                  Constant1D("Camera C2 Avoid Invalid Temperature", "Camera C2 Create Thermometer Start Temperature",
                             "1000000.000000000") +
                  Constant1D("Camera C2 Workpiece Expansion To Workpiece Scale Factor Constant",
                             "Camera C2 Find Workpiece Expansion", "1.000000000")),
              std::string::npos);
    EXPECT_EQ(access.TemperatureCompensationCameras(), std::set<std::string>{"C2"});
}

// The estimate is a loop. The start temperature and its neighbours 0.01 below and above, here
// 22.5, 22.49 and 22.51, each get a residual error, and a switch chooses the optimal temperature
// from them. The choice is copied to the current temperature, whose update samples the start
// temperature again for the next round. The scale factor is derived from the optimal temperature
// beside this loop.
TEST_F(TemperatureEstimate, AddsTheSearchThreeResidualChainsAndTwoEvents)
{
    // With four reference points a chain has 4 + 4 = 8 variables, so the call adds 8 + 3 x 8 = 32
    // variables and 7 + 3 x 8 = 31 operations. The single group holds the copy into the start
    // temperature, and the two events drive that group.
    const Counts before = CountNodes(access);
    ASSERT_EQ(builder.DefineTemperatureCompensation("C2", settings), 0);

    // 6 constants; 8 variables and 7 operations of the search; per candidate
    // chain 4 + 4 points variables and as many operations.
    EXPECT_EQ(Difference(CountNodes(access), before), (Counts{6, 8 + 3 * 8, 7 + 3 * 8, 1, 2}));
    const std::string document = access.Document();
    // Each entry is a run of neighbouring nodes, so order and adjacency inside it are checked too.
    // The third one ends with the opening tag of the first residual chain, which fixes that the
    // chains follow directly after the two candidate temperatures. In the switch, the fourth
    // residual is the constant 1000000 and is paired with the start temperature again, so that
    // temperature appears twice in the second list. The transition event sends Start before
    // Sample, which gives the loop its first start temperature from the stored 22.5.
    const char* const pieces[] = {
        ("<EvaluationGroup id=\"Camera C2 Create Thermometer Start Temperature Group\">\n"
         "<Evaluation id=\"Camera C2 Create Thermometer Start Temperature\">\n<Function>Copy1D</Function>\n"
         "<Operand ref=\"Camera C2 Current Temperature\"/>\n</Evaluation>\n</EvaluationGroup>\n"),

        ("<Variable id=\"Camera C2 Current Temperature\">\n"
         "<Source ref=\"Camera C2 Copy Optimal Temperature To Current Temperature\"/>\n"
         "<Value>\nvalue = 22.500000000;\nquality = 0.000000000;\nstatus = 0;\n</Value>\n</Variable>\n"
         "<Variable id=\"Camera C2 Start Temperature\">\n"
         "<Source ref=\"Camera C2 Create Thermometer Start Temperature\"/>\n</Variable>\n"),

        ("<Operation id=\"Camera C2 Decrease Temperature\">\n<Function>Subtract1D</Function>\n"
         "<Operand ref=\"Camera C2 Start Temperature\"/>\n<Operand ref=\"Camera C2 Delta T\"/>\n</Operation>\n"
         "<Operation id=\"Camera C2 Increase Temperature\">\n<Function>Add1D</Function>\n"
         "<Parameter>2.000000</Parameter>\n<OperandList>\n<Operand ref=\"Camera C2 Start Temperature\"/>\n"
         "<Operand ref=\"Camera C2 Delta T\"/>\n</OperandList>\n</Operation>\n"
         "<Operation id=\"Find Camera C2 Start Temperature Temperature Deviation\">\n"),

        ("<Operation id=\"Camera C2 Find Optimal Temperature\">\n<Function>Switch1D</Function>\n"
         "<Parameter>4.000000</Parameter>\n<Parameter>0.000000</Parameter>\n<OperandList>\n"
         "<Operand ref=\"Camera C2 Start Temperature Residual Error\"/>\n"
         "<Operand ref=\"Camera C2 Decreased Temperature Residual Error\"/>\n"
         "<Operand ref=\"Camera C2 Increased Temperature Residual Error\"/>\n"
         "<Operand ref=\"Camera C2 Avoid Invalid Temperature\"/>\n</OperandList>\n<OperandList>\n"
         "<Operand ref=\"Camera C2 Start Temperature\"/>\n<Operand ref=\"Camera C2 Decreased Temperature\"/>\n"
         "<Operand ref=\"Camera C2 Increased Temperature\"/>\n<Operand ref=\"Camera C2 Start Temperature\"/>\n"
         "</OperandList>\n</Operation>\n"
         "<Operation id=\"Camera C2 Copy Optimal Temperature To Current Temperature\">\n<Function>Copy1D</Function>\n"
         "<Operand ref=\"Camera C2 Optimal Temperature\"/>\n</Operation>\n"
         "<Operation id=\"Camera C2 Find Temperature Deviation\">\n<Function>Subtract1D</Function>\n"
         "<Operand ref=\"Camera C2 Optimal Temperature\"/>\n<Operand ref=\"Camera C2 Calibration Temperature\"/>\n"
         "</Operation>\n"
         "<Operation id=\"Camera C2 Find Workpiece Expansion\">\n<Function>Multiply</Function>\n"
         "<Operand ref=\"Camera C2 Temperature Deviation\"/>\n"
         "<Operand ref=\"Camera C2 Fixture Expansion Coefficient\"/>\n</Operation>\n"
         "<Operation id=\"Camera C2 Find Workpiece Scale Factor\">\n<Function>Add1D</Function>\n"
         "<Parameter>2.000000</Parameter>\n<OperandList>\n<Operand ref=\"Camera C2 Workpiece Expansion\"/>\n"
         "<Operand ref=\"Camera C2 Workpiece Expansion To Workpiece Scale Factor Constant\"/>\n</OperandList>\n"
         "</Operation>\n"),

        ("<Variable id=\"Camera C2 Optimal Temperature\">\n<Source ref=\"Camera C2 Find Optimal Temperature\"/>\n"
         "</Variable>\n<Variable id=\"Camera C2 Temperature Deviation\">\n"
         "<Source ref=\"Camera C2 Find Temperature Deviation\"/>\n</Variable>\n"
         "<Variable id=\"Camera C2 Workpiece Expansion\">\n<Source ref=\"Camera C2 Find Workpiece Expansion\"/>\n"
         "</Variable>\n<Variable id=\"Camera C2 Workpiece Scale Factor\">\n"
         "<Source ref=\"Camera C2 Find Workpiece Scale Factor\"/>\n</Variable>\n"),

        ("<TransitionEvent>\n<FromState>Initialised</FromState>\n<ToState>Ready</ToState>\n"
         "<OutputAction>\n<Message>Start</Message>\n"
         "<Group ref=\"Camera C2 Create Thermometer Start Temperature Group\"/></OutputAction>\n"
         "<OutputAction>\n<Message>Sample</Message>\n"
         "<Group ref=\"Camera C2 Create Thermometer Start Temperature Group\"/></OutputAction>\n</TransitionEvent>\n"),

        ("<UpdateEvent>\n<Source ref=\"Camera C2 Current Temperature\"/>\n<OutputAction>\n<Message>Sample</Message>\n"
         "<Group ref=\"Camera C2 Create Thermometer Start Temperature Group\"/></OutputAction>\n</UpdateEvent>\n"),
    };
    for (const char* piece : pieces) {
        // The whole fragment is put in the trace, because a failed search would otherwise not tell
        // which one is missing.
        SCOPED_TRACE(piece);
        EXPECT_NE(document.find(piece), std::string::npos);
    }
    // In this mode the factor is a variable; no constant of that id.
    EXPECT_EQ(document.find("<Constant id=\"Camera C2 Workpiece Scale Factor\">"), std::string::npos);
    // The three chains are named after their candidates, in candidate order.
    const size_t start = document.find("<Operation id=\"Find Residual Error For Camera C2 Start Temperature\">");
    const size_t decreased = document.find("<Operation id=\"Find Residual Error For Camera C2 Decreased Temperature\">");
    const size_t increased = document.find("<Operation id=\"Find Residual Error For Camera C2 Increased Temperature\">");
    // Checking the last position is enough. A failed find returns npos, the largest size_t, which
    // cannot be less than another position, so a missing first or second chain fails one of the
    // comparisons below.
    ASSERT_NE(increased, std::string::npos);
    EXPECT_LT(start, decreased);
    EXPECT_LT(decreased, increased);
}

// Each debug bit of the document selects the variables whose mask has it.
TEST_F(TemperatureEstimate, GivesEachVariableItsDebugMask)
{
    // The chain variables are listed for the increased candidate alone, as a sample of the three
    // chains, and the scaled model for the last of its four points.
    const std::map<std::string, uint8_t> masks = {
        {"Camera C2 Current Temperature", 0x42},
        {"Camera C2 Start Temperature", 0x10},
        {"Camera C2 Decreased Temperature", 0x10},
        {"Camera C2 Increased Temperature", 0x10},
        {"Camera C2 Optimal Temperature", 0x10},
        {"Camera C2 Temperature Deviation", 0x20},
        {"Camera C2 Workpiece Expansion", 0x40},
        {"Camera C2 Workpiece Scale Factor", 0x11},
        {"Camera C2 Increased Temperature Temperature Deviation", 0x18},
        {"Camera C2 Increased Temperature Temperature Expansion", 0x40},
        {"Camera C2 Increased Temperature Temperature Scale Factor", 0x20},
        {"Scaled Reference 4 Model For Camera C2 Increased Temperature", 0x20},
        {"Camera C2 Increased Temperature Residual Error", 0x14},
    };
    // Runs through the seven flags 0x01 to 0x40 one at a time; the shift to 0x80 ends the loop. A
    // single flag per document makes it possible to see which bit of a mask caused a copy.
    for (uint8_t bit = 1; bit != 0x80; bit = static_cast<uint8_t>(bit << 1)) {
        SCOPED_TRACE(static_cast<int>(bit));
        // The debug flags are fixed when a builder is constructed, so each flag needs a new
        // builder with its own reference. The fixture contributes just the settings here.
        ZVornXmlBuilder debugBuilder(bit);
        ZVornXmlBuilderTestAccess debugAccess(debugBuilder);
        debugAccess.AddDynamicReferenceCamera("C2");
        debugAccess.SetDynamicReferenceModel("C2", Model(4), {7, 8, 9, 10});
        ASSERT_EQ(debugBuilder.DefineTemperatureCompensation("C2", settings), 0);
        const std::string document = debugAccess.Document();
        for (const auto& [variable, mask] : masks) {
            SCOPED_TRACE(variable);
            // The search includes the opening quote of the id, so a variable whose id merely ends
            // with the same words is not taken for this one.
            const bool copied = document.find(" id=\"" + variable + " Debug Output\"") != std::string::npos;
            // For the mask 0x42 a copy must exist in the documents of flags 0x02 and 0x40 and be
            // absent in the other five.
            EXPECT_EQ(copied, (mask & bit) != 0);
        }
    }
}

// Goes through the builder's own reference definition instead of writing records, so it also
// covers what that definition leaves behind for the estimate to use.
TEST(PerivoTemperatureEstimate, FitsTheProbeTipsOfItsProbes)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    TestCameraSystem cameras({"C1"});
    ASSERT_EQ(cameras.Define(builder), 0);
    const std::vector<int32_t> leds = {5, 6, 7};
    // Twelve points for three LED entries are four points for each probe. The residual then works
    // with three probe positions, not with twelve points.
    const VectorArray model = Model(12);
    const ZDynRefSettings reference;
    ASSERT_EQ(builder.DefineDynamicReference("C1", true, true, &leds, &reference, 1, &model), 0);

    ASSERT_EQ(builder.DefineTemperatureCompensation("C1", Settings(true, true)), 0);

    const std::string document = access.Document();
    // The clock is Led 5, the first entry of the list, just as for a reference that is not a
    // Perivo one.
    EXPECT_NE(document.find(Constant1D("Camera C1 Delta T", "Led 5 in", "0.010000000")), std::string::npos);
    EXPECT_NE(document.find("<Operand ref=\"Perivo Reference Camera C1 Position 3 Model\"/>\n"
                            "<Operand ref=\"Camera C1 Start Temperature Temperature Scale Factor\"/>\n"),
              std::string::npos);
    // Together with the third position found above, the absence of a fourth scaling shows that the
    // number of positions is 12 / 4 = 3.
    EXPECT_EQ(document.find("Scale Reference 4 Model For Camera C1 Start Temperature"), std::string::npos);
}

// ---- residual error of a candidate -------------------------------------------

TEST(DefineTemperatureResidual, RegistersTheScaledModelOfEveryReferencePoint)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    access.SetDynamicReferenceModel("C1", Model(5), {1, 2, 3, 4, 5});
    access.SetPerivoReference("C1", false);
    const Counts before = CountNodes(access);

    // Calls the step for one candidate directly, with the short name T, so the text of a single
    // chain can be compared in full.
    access.DefineTemperatureResidual("C1", "T");

    // No constants are added: the chain refers to Calibration, Coefficient and One by id alone.
    // The 4 stands for deviation, expansion, scale factor and residual, the 5 for one scaled model
    // point per reference point.
    EXPECT_EQ(Difference(CountNodes(access), before), (Counts{0, 4 + 5, 4 + 5, 0, 0}));
    // One loop fills four lists because the points appear in four places: as measured operands, as
    // scaled operands, as scaling operations and as the variables that hold the scaled points.
    // Point numbers start at 1, and both operand lists use the same order, so measured and scaled
    // points correspond by position.
    std::string measured, scaled, scaling, scaledVariables;
    for (int i = 1; i <= 5; ++i) {
        const std::string n = std::to_string(i);
        measured += "<Operand ref=\"Dynamic Reference Camera C1 Position " + n + "\"/>\n";
        scaled += "<Operand ref=\"Scaled Reference " + n + " Model For T\"/>\n";
        scaling += "<Operation id=\"Scale Reference " + n + " Model For T\">\n<Function>Scale3D</Function>\n" +
                   "<Operand ref=\"Dynamic Reference Camera C1 Position " + n + " Model\"/>\n" +
                   "<Operand ref=\"T Temperature Scale Factor\"/>\n</Operation>\n";
        scaledVariables += "<Variable id=\"Scaled Reference " + n + " Model For T\">\n" +
                           "<Source ref=\"Scale Reference " + n + " Model For T\"/>\n</Variable>\n";
    }
    // The first parameter of the residual equals the number of points, 5 here and 3 in the Perivo
    // case below, while the other five parameters are the same in both. The scale factor is built
    // in the order deviation, expansion, plus one, and the scalings use it before the residual
    // reads their results.
    const std::string operations =
        "<Operation id=\"Find T Temperature Deviation\">\n<Function>Subtract1D</Function>\n"
        "<Operand ref=\"T\"/>\n<Operand ref=\"Calibration\"/>\n</Operation>\n"
        "<Operation id=\"Find T Temperature Expansion\">\n<Function>Multiply</Function>\n"
        "<Operand ref=\"T Temperature Deviation\"/>\n<Operand ref=\"Coefficient\"/>\n</Operation>\n"
        "<Operation id=\"Find T Temperature Scale Factor\">\n<Function>Add1D</Function>\n"
        "<Parameter>2.000000</Parameter>\n<OperandList>\n<Operand ref=\"T Temperature Expansion\"/>\n"
        "<Operand ref=\"One\"/>\n</OperandList>\n</Operation>\n" +
        scaling +
        "<Operation id=\"Find Residual Error For T\">\n<Function>RegistrationResidualFiltered</Function>\n"
        "<Parameter>5.000000</Parameter>\n<Parameter>0.000010</Parameter>\n<Parameter>4.000000</Parameter>\n"
        "<Parameter>0.100000</Parameter>\n<Parameter>100.000000</Parameter>\n<Parameter>100.000000</Parameter>\n"
        "<OperandList>\n" +
        measured + "</OperandList>\n<OperandList>\n" + scaled + "</OperandList>\n</Operation>\n";
    // Variables are compared separately from operations, because the engine writes its operations
    // as one block and its variables as another.
    const std::string variables =
        "<Variable id=\"T Temperature Deviation\">\n<Source ref=\"Find T Temperature Deviation\"/>\n</Variable>\n"
        "<Variable id=\"T Temperature Expansion\">\n<Source ref=\"Find T Temperature Expansion\"/>\n</Variable>\n"
        "<Variable id=\"T Temperature Scale Factor\">\n<Source ref=\"Find T Temperature Scale Factor\"/>\n"
        "</Variable>\n" +
        scaledVariables +
        "<Variable id=\"T Residual Error\">\n<Source ref=\"Find Residual Error For T\"/>\n</Variable>\n";
    const std::string document = access.Document();
    EXPECT_NE(document.find(operations), std::string::npos);
    EXPECT_NE(document.find(variables), std::string::npos);
}

TEST(DefineTemperatureResidual, FitsOnePositionPerPerivoProbe)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    // The record holds 12 model points but three entries; with the Perivo flag set on the next
    // line the step must take three positions from it.
    access.SetDynamicReferenceModel("C1", Model(12), {5, 6, 7});
    access.SetPerivoReference("C1", true);

    access.DefineTemperatureResidual("C1", "T");

    const std::string document = access.Document();
    EXPECT_NE(document.find("<Parameter>3.000000</Parameter>\n<Parameter>0.000010</Parameter>\n"
                            "<Parameter>4.000000</Parameter>\n<Parameter>0.100000</Parameter>\n"
                            "<Parameter>100.000000</Parameter>\n<Parameter>100.000000</Parameter>\n<OperandList>\n"
                            "<Operand ref=\"Perivo Reference Camera C1 Position 1\"/>\n"
                            "<Operand ref=\"Perivo Reference Camera C1 Position 2\"/>\n"
                            "<Operand ref=\"Perivo Reference Camera C1 Position 3\"/>\n</OperandList>\n"),
              std::string::npos);
    // The scaled operand comes from the model of the probe position, under the Perivo prefix, and
    // not from one of the twelve model points.
    EXPECT_NE(document.find("<Operand ref=\"Perivo Reference Camera C1 Position 3 Model\"/>\n"), std::string::npos);
    EXPECT_EQ(document.find("Scale Reference 4 Model For T"), std::string::npos);
}

TEST(DefineTemperatureResidual, TakesACameraWithoutAPerivoRecordAsAReferenceOfPoints)
{
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    // No Perivo flag is recorded for C1 here, which is the situation under test.
    access.SetDynamicReferenceModel("C1", Model(3), {1, 2, 3});

    access.DefineTemperatureResidual("C1", "T");

    EXPECT_NE(access.Document().find("<Operand ref=\"Dynamic Reference Camera C1 Position 3\"/>\n"),
              std::string::npos);
    // The lookup leaves an entry behind: after the call C1 is recorded with false, although
    // nothing had set it. A caller that compares these records before and after has to expect it.
    EXPECT_EQ(access.PerivoReferenceCameras(), (std::map<std::string, bool>{{"C1", false}}));
}

// ---- every refusal -----------------------------------------------------------

struct TemperatureRefusal {
    // One refusal: setUp brings builder and records into the starting state, call makes the
    // request that must fail, and code and text are the exact error expected. The state is
    // captured between the two, so whatever setUp changes does not count as a change made by the
    // refused call.
    const char* name;
    std::function<void(ZVornXmlBuilder&, ZVornXmlBuilderTestAccess&)> setUp;
    std::function<int(ZVornXmlBuilder&)> call;
    int code;
    std::string text;
};

// Shared by the cases in which no usable reference is found: none at all, an identity reference, a
// model without a registered camera, another camera's reference and an empty LED list.
const std::string kNoValidReference =
    "ZVornXmlBuilder::DefineTemperatureCompensation() \n\t There is no valid dynamic reference present in order to "
    "perform a temperature compensation on a dynamic reference. \n\t "
    "(ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE)";

// The placeholders stay unexpanded in the expected text, and the actual values follow as a
// parameter list in the last brackets. The caller passes that list exactly as it is written,
// quotes and commas included.
std::string ModelDoesNotFit(const std::string& parameters)
{
    return "ZVornXmlBuilder::DefineTemperatureCompensation() Error \n\t The dynamic reference model of camera "
           "${cameraSerial} with ${numberOfModelPoints} points does not fit its ${numberOfLeds} leds. \n\t "
           "(ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_MODELDOESNOTFITLEDS)(" +
           parameters + ")";
}

// Follows the same pattern as the model error, with the number of positions in the parameters. For
// a Perivo reference that is the number of probes, not of model points.
std::string TooFewPositions(const std::string& parameters)
{
    return "ZVornXmlBuilder::DefineTemperatureCompensation() Error \n\t The dynamic reference of camera "
           "${cameraSerial} has ${numberOfPositions} positions, at least 3 are needed. \n\t "
           "(ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOTENOUGHREFERENCEPOSITIONS)(" +
           parameters + ")";
}

// Has the signature of the call member, so it can be used there directly by the cases that
// estimate for C1.
int Estimate(ZVornXmlBuilder& builder)
{
    return builder.DefineTemperatureCompensation("C1", Settings(true, true));
}

// Writes the three records of a reference without going through DefineDynamicReference, so that
// model and LED list can be given sizes that do not match.
void Reference(ZVornXmlBuilderTestAccess& access, int points, std::vector<int32_t> leds, bool perivo)
{
    access.AddDynamicReferenceCamera("C1");
    access.SetDynamicReferenceModel("C1", Model(points), std::move(leds));
    access.SetPerivoReference("C1", perivo);
}

// The cases sit close to the limits. Without Perivo the model needs one point per LED, so 5 and 3
// points against 4 LEDs are both refused. With Perivo, 13 points cannot be split into probes of
// four, whereas 8 points can and give 8 / 4 = 2 positions, which passes the fit check and is then
// refused as fewer than three. The case that asks for "c1" shows that serials are compared with
// regard to upper and lower case.
std::vector<TemperatureRefusal> TemperatureRefusalCases()
{
    return {
        {"TurbuLedTwice", [](auto& builder, auto&) { ASSERT_EQ(builder.DefineTrubuLed("C1"), 0); },
         [](auto& builder) { return builder.DefineTrubuLed("C1"); },
         ZVORNXMLBUILDER_DEFINETURBULED_TURBULEDALREADYDEFINED,
         "ZVornXmlBuilder::DefineTrubuLed() Error \n\t The turbu led has already been defined. \n\t "
         "(ZVORNXMLBUILDER_DEFINETURBULED_TURBULEDALREADYDEFINED)"},
        {"EstimateWithoutReference", [](auto&, auto&) {}, Estimate,
         ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE, kNoValidReference},
        {"EstimateOnIdentityReference",
         [](auto& builder, auto&) { ASSERT_EQ(builder.DefineIdentityDynamicReference("C1"), 0); }, Estimate,
         ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE, kNoValidReference},
        {"EstimateOnModelWithoutReference",
         [](auto&, auto& access) { access.SetDynamicReferenceModel("C1", Model(4), {1, 2, 3, 4}); }, Estimate,
         ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE, kNoValidReference},
        {"EstimateOnOtherCamerasReference", [](auto&, auto& access) { Reference(access, 4, {1, 2, 3, 4}, false); },
         [](auto& builder) { return builder.DefineTemperatureCompensation("c1", Settings(true, true)); },
         ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE, kNoValidReference},
        {"EstimateWithEmptyLedList", [](auto&, auto& access) { Reference(access, 4, {}, false); }, Estimate,
         ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOVALIDDYNAMICREFERENCE, kNoValidReference},
        {"EstimateWithMoreModelPointsThanLeds", [](auto&, auto& access) { Reference(access, 5, {1, 2, 3, 4}, false); },
         Estimate, ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_MODELDOESNOTFITLEDS,
         ModelDoesNotFit("&cameraSerial=\"C1\",&numberOfModelPoints=\"5\",&numberOfLeds=\"4\"")},
        {"EstimateWithFewerModelPointsThanLeds", [](auto&, auto& access) { Reference(access, 3, {1, 2, 3, 4}, false); },
         Estimate, ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_MODELDOESNOTFITLEDS,
         ModelDoesNotFit("&cameraSerial=\"C1\",&numberOfModelPoints=\"3\",&numberOfLeds=\"4\"")},
        {"EstimateWithPerivoModelOfPartProbes", [](auto&, auto& access) { Reference(access, 13, {1, 2, 3}, true); },
         Estimate, ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_MODELDOESNOTFITLEDS,
         ModelDoesNotFit("&cameraSerial=\"C1\",&numberOfModelPoints=\"13\",&numberOfLeds=\"3\"")},
        {"EstimateWithTwoPoints", [](auto&, auto& access) { Reference(access, 2, {1, 2}, false); }, Estimate,
         ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOTENOUGHREFERENCEPOSITIONS,
         TooFewPositions("&cameraSerial=\"C1\",&numberOfPositions=\"2\"")},
        {"EstimateWithTwoPerivoProbes", [](auto&, auto& access) { Reference(access, 8, {1, 2, 3}, true); }, Estimate,
         ZVORNXMLBUILDER_DEFINETEMPERATURECOMPENSATION_NOTENOUGHREFERENCEPOSITIONS,
         TooFewPositions("&cameraSerial=\"C1\",&numberOfPositions=\"2\"")},
    };
}

TEST(TemperatureRefusals, LeaveDocumentAndRecordsAsTheyWere)
{
    for (const TemperatureRefusal& c : TemperatureRefusalCases()) {
        SCOPED_TRACE(c.name);
        ZVornXmlBuilder builder(0);
        ZVornXmlBuilderTestAccess access(builder);
        TestCameraSystem cameras({"C1"});
        ASSERT_EQ(cameras.Define(builder), 0);
        c.setUp(builder, access);
        // Captured after the set-up step, since several cases define a reference or a first turbu
        // led there. The comparison below covers the records too, so a refused camera must not be
        // remembered as compensated.
        const std::string before = DocumentAndRecords(access);

        EXPECT_EQ(c.call(builder), c.code);

        EXPECT_EQ(DocumentAndRecords(access), before);
        ZErrorHandler* handler = GetThreadErrorHandler();
        // Compares the complete list, so the refusal has to report exactly one code, with nothing
        // left from the set-up or from the case before.
        EXPECT_EQ(handler->GetErrorCodeList(), std::to_string(c.code));
        EXPECT_EQ(handler->GetRootErrorText(), c.text);
    }
}

// ---- a whole document ----------------------------------------------------------

// The document without the camera-network device, which holds the camera
// settings and has tests of its own; everything else byte for byte.
std::string WithoutInputDevices(std::string document)
{
    const size_t begin = document.find("<Input>\n");
    const size_t end = document.find("</Input>\n");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return document;
    // The 8 is the length of the opening tag with its line break, so both tags stay and just the
    // content between them goes. If a tag is missing or they are in the wrong order, the document
    // is returned unchanged by the line above, and the comparison with the stored file then shows
    // the difference.
    return document.erase(begin + 8, end - begin - 8);
}

// Two cameras; C1 with a reference of four points on LEDs 2 to 5, averaged
// over five samples and frozen once valid, and its workpiece temperature
// estimated from that reference; the completion gives C2 its defaults.
// The reference's model spans 200 x 100 mm about (10, 20, 30): its scatter
// has the singular values 40000 and 10000, so the condition tolerance is
// 4 x sqrt(4) = 8 and the diameter tolerance 0.25 x sqrt(40000) = 50.
TEST(TemperatureDocument, TwoCamerasWithEstimateFromAveragedDynamicReference)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1", "C2"});
    ASSERT_EQ(cameras.Define(builder), 0);
    VectorArray model(4, 1.0);
    model.SetVector(0, Vector(110.0, 70.0, 30.0, 1.0));
    model.SetVector(1, Vector(-90.0, 70.0, 30.0, 1.0));
    model.SetVector(2, Vector(-90.0, -30.0, 30.0, 1.0));
    model.SetVector(3, Vector(110.0, -30.0, 30.0, 1.0));
    const std::vector<int32_t> leds = {2, 3, 4, 5};
    ZDynRefSettings reference;
    // Averaging has to be switched on in the settings as well; the 5 in the call below gives the
    // number of samples.
    reference.SetAveragingActive(true);
    ASSERT_EQ(builder.DefineDynamicReference("C1", true, false, &leds, &reference, 5, &model), 0);
    ZTemperatureSettings temperature = Settings(true, true);
    // Only the workpiece temperature is changed, so the stored document also depends on the
    // default reference temperature and expansion coefficient of the settings.
    temperature.SetWorkpieceTemperature(21.5f);
    ASSERT_EQ(builder.DefineTemperatureCompensation("C1", temperature), 0);

    // GetXml is the public way to the finished text, and the builder is used here without the test
    // access. Calling it completes the document, which is where C2 receives its defaults.
    EXPECT_EQ(WithoutInputDevices(builder.GetXml()),
              ReadWholeFile(VORN_TESTDATA_DIR "/two-cameras-dynamic-reference.xml"));
}

}  // namespace
