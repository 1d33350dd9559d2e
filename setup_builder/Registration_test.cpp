/*
 * Builds a reference registration in an otherwise fresh set-up document and checks the XML that
 * comes out. Each test fills a RegistrationArguments, passes it to Register, and compares pieces
 * cut from the returned text by the helpers in testsupport. The expectations are exact strings, so
 * names, number formats, line breaks and the order of nodes all count. Two of the tests also mark
 * the thread's error tree before building and check it afterwards, which only works in that order.
 */
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup_builder/ZVornXmlBuilder.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/References.h"
#include "setup_model/ZXmlInitialisation.h"

namespace {

// Opens the registration to the tests; it works on any document root.
class Registration : public ZVornXmlBuilder {
public:
    using ZVornXmlBuilder::DefineReferenceRegistration;
};

// The defaults describe a valid registration of three points, so a test sets only the field it is
// about. The prefix goes into the names of the generated nodes: "Ref X" with point 2 gives "Backup
// Valid Ref X Position 2".
struct RegistrationArguments {
    uint32_t points = 3;
    double rankTolerance = 0.0001;
    double conditionTolerance = 6.5;
    std::string prefix = "Ref X";
};

std::string Register(const RegistrationArguments& arguments)
{
    // A new root for each call keeps the ids of one test out of the document of another.
    ZXmlInitialisation root("Vorn", 2600, "1.0.0.0", "", 0, kSetupNamespaceUri);
    // The fixed values differ from each other so that each can be recognised in the output. 0.25
    // comes back as the residual error constant, 0.125 as the distance deviation limit and 7.5 as
    // the fourth parameter of the registration operation. "clock" becomes the source of the
    // residual error constant, and "Result Pose" the id of the final variable.
    Registration::DefineReferenceRegistration(&root, arguments.points, 0.25, 0.125, arguments.rankTolerance,
                                              arguments.conditionTolerance, 7.5, arguments.prefix, "clock",
                                              "Result Pose", 0);
    return root.WriteXml();
}

// The ids of the elements `<tag id="...">` in document order.
std::vector<std::string> Ids(const std::string& document, const std::string& tag)
{
    // The search text includes the closing quote's opening partner and the full tag, so asking for
    // "Evaluation" does not also collect "EvaluationGroup" elements.
    return IdsAfter(document, "<" + tag + " id=\"");
}

TEST(ReferenceRegistration, AddsEveryNodeInItsOrder)
{
    const std::string document = Register({});
    // The vectors are compared in document order, so a node that is added, lost, renamed or moved
    // fails here even when the others are right.
    EXPECT_EQ(Ids(document, "EvaluationGroup"),
              (std::vector<std::string>{"Backup Valid Ref X Position Group", "Check Ref X Position Distance Group",
                                        "Save Valid Ref X Transformation Group", "Validate Ref X Transformation Group"}));
    // With three points there are 3 backups, 3 distance checks and 2 evaluations for the whole
    // reference, 8 in all. The points of one kind stay together, in rising order, before the next
    // kind begins.
    EXPECT_EQ(Ids(document, "Evaluation"),
              (std::vector<std::string>{"Backup Valid Ref X Position 1", "Backup Valid Ref X Position 2",
                                        "Backup Valid Ref X Position 3", "Check Ref X Position 1 Distance",
                                        "Check Ref X Position 2 Distance", "Check Ref X Position 3 Distance",
                                        "Save Valid Ref X Transformation", "Validate Ref X Transformation"}));
    // Three operations depend on the number of points, one per led; the other nine are made once.
    // The first of those nine finds the transformation, the last takes the maximum over the
    // distances, and those in between work out the hack value that the maximum also takes in.
    EXPECT_EQ(Ids(document, "Operation"),
              (std::vector<std::string>{"Create 1D From Ref X Led 1", "Create 1D From Ref X Led 2",
                                        "Create 1D From Ref X Led 3", "Find Ref X Transformation",
                                        "Ref X Get Found Reference 3D For Distance Check Hack",
                                        "Ref X Get Found Reference 1D For Distance Check Hack",
                                        "Ref X Distance Check Hack Switch Min", "Ref X Distance Check Hack Switch Max",
                                        "Ref X Distance Check Hack Switch Min2", "Ref X Distance Check Hack Switch Max2",
                                        "Combine Ref X Distance Hack Values", "Find Maximum Ref X Distance Deviation"}));
    EXPECT_EQ(Ids(document, "Constant"),
              (std::vector<std::string>{"Maximal Ref X Residual Error",
                                        "Ref X Out Of Tolerance Constant For Distance Check Hack",
                                        "Ref X No Points For Distance Check Hack",
                                        "Ref X Very Large Constant For Distance Check Hack",
                                        "Ref X Zero Constant For Distance Check Hack",
                                        "Maximum Ref X Distance Deviation Limit"}));
    // Variables are grouped by point, unlike the evaluations: backup, distance and 1D value of
    // point 1 come before those of point 2. Three points give 9 of them, followed by 11 shared
    // ones, and the caller's "Result Pose" closes the list.
    EXPECT_EQ(Ids(document, "Variable"),
              (std::vector<std::string>{
                  "Backuped Valid Ref X Position 1", "Ref X Position 1 Distance", "1D From Ref X Led 1",
                  "Backuped Valid Ref X Position 2", "Ref X Position 2 Distance", "1D From Ref X Led 2",
                  "Backuped Valid Ref X Position 3", "Ref X Position 3 Distance", "1D From Ref X Led 3",
                  "Found Ref X Transformation", "Last Known Good Ref X Transformation",
                  "Ref X Found Reference 3D For Distance Check Hack", "Ref X Found Reference 1D For Distance Check Hack",
                  "Ref X Intermediate Distance Hack Value", "Ref X Distance Hack Value Out Of Tolerance",
                  "Ref X Intermediate Distance Hack Value2", "Ref X Distance Hack Value No Points",
                  "Ref X Distance Hack Value", "Maximum Ref X Distance Deviation", "Result Pose"}));

    // The argument 0.25 is written with nine decimals as a constant, while operation parameters
    // elsewhere in the document have six.
    EXPECT_EQ(ElementWithId(document, "Constant", "Maximal Ref X Residual Error"),
              "<Constant id=\"Maximal Ref X Residual Error\">\n<Source ref=\"clock\"/>\n<DataType>1D</DataType>\n" +
                  ValueText("0.250000000", "0.000000000", 0) + "</Constant>\n");
    EXPECT_EQ(ElementWithId(document, "Constant", "Maximum Ref X Distance Deviation Limit"),
              "<Constant id=\"Maximum Ref X Distance Deviation Limit\">\n"
              "<Source ref=\"Find Maximum Ref X Distance Deviation\"/>\n<DataType>1D</DataType>\n" +
                  ValueText("0.125000000", "0.000000000", 0) + "</Constant>\n");
    // The result variable takes its value from the validation and not directly from the found
    // transformation, so the choice made there is what readers of "Result Pose" get.
    EXPECT_EQ(ElementWithId(document, "Variable", "Result Pose"),
              "<Variable id=\"Result Pose\">\n<Source ref=\"Validate Ref X Transformation\"/>\n</Variable>\n");
    // This variable has a value before its source has delivered anything: identity numbers, with
    // 22222 where the constants above have 0. The validation can therefore refer to it from the
    // start.
    EXPECT_EQ(ElementWithId(document, "Variable", "Last Known Good Ref X Transformation"),
              "<Variable id=\"Last Known Good Ref X Transformation\">\n"
              "<Source ref=\"Save Valid Ref X Transformation\"/>\n" +
                  ValueText(IdentityNumbers(), "0.000000000", 22222) + "</Variable>\n");
}

TEST(ReferenceRegistration, ComparesEveryPointsMovementAndTheHackValue)
{
    const std::string document = Register({});
    // Both operands must carry the same index. Point 2 is compared with the backup of point 2, so
    // the distance is the movement of that one point since the backup was taken.
    EXPECT_EQ(ElementWithId(document, "Evaluation", "Check Ref X Position 2 Distance"),
              "<Evaluation id=\"Check Ref X Position 2 Distance\">\n<Function>Distance3D</Function>\n"
              "<Operand ref=\"Ref X Position 2\"/>\n<Operand ref=\"Backuped Valid Ref X Position 2\"/>\n</Evaluation>\n");
    // The first parameter counts the operands of one list: 3 point distances plus the hack value
    // make 4. The same four operands appear in both lists, in the same order.
    EXPECT_EQ(ElementWithId(document, "Operation", "Find Maximum Ref X Distance Deviation"),
              "<Operation id=\"Find Maximum Ref X Distance Deviation\">\n<Function>Switch1D</Function>\n"
              "<Parameter>4.000000</Parameter>\n<Parameter>1.000000</Parameter>\n<OperandList>\n"
              "<Operand ref=\"Ref X Position 1 Distance\"/>\n<Operand ref=\"Ref X Position 2 Distance\"/>\n"
              "<Operand ref=\"Ref X Position 3 Distance\"/>\n<Operand ref=\"Ref X Distance Hack Value\"/>\n"
              "</OperandList>\n<OperandList>\n"
              "<Operand ref=\"Ref X Position 1 Distance\"/>\n<Operand ref=\"Ref X Position 2 Distance\"/>\n"
              "<Operand ref=\"Ref X Position 3 Distance\"/>\n<Operand ref=\"Ref X Distance Hack Value\"/>\n"
              "</OperandList>\n</Operation>\n");
    // Here each list holds two operands, hence the first parameter 2. The found reference's 1D
    // value stands opposite the second intermediate value, and the no-points constant opposite the
    // zero constant.
    EXPECT_EQ(ElementWithId(document, "Operation", "Ref X Distance Check Hack Switch Max2"),
              "<Operation id=\"Ref X Distance Check Hack Switch Max2\">\n<Function>Switch1D</Function>\n"
              "<Parameter>2.000000</Parameter>\n<Parameter>5.000000</Parameter>\n<OperandList>\n"
              "<Operand ref=\"Ref X Found Reference 1D For Distance Check Hack\"/>\n"
              "<Operand ref=\"Ref X No Points For Distance Check Hack\"/>\n</OperandList>\n<OperandList>\n"
              "<Operand ref=\"Ref X Intermediate Distance Hack Value2\"/>\n"
              "<Operand ref=\"Ref X Zero Constant For Distance Check Hack\"/>\n</OperandList>\n</Operation>\n");
    // The two lists belong together by position: the maximum deviation stands opposite the last
    // known good pose, and the limit opposite the newly found one. Swapping the operands of one
    // list alone would pair each pose with the wrong value.
    EXPECT_EQ(ElementWithId(document, "Evaluation", "Validate Ref X Transformation"),
              "<Evaluation id=\"Validate Ref X Transformation\">\n<Function>Switch6D</Function>\n"
              "<Parameter>2.000000</Parameter>\n<Parameter>0.000000</Parameter>\n<OperandList>\n"
              "<Operand ref=\"Maximum Ref X Distance Deviation\"/>\n"
              "<Operand ref=\"Maximum Ref X Distance Deviation Limit\"/>\n</OperandList>\n<OperandList>\n"
              "<Operand ref=\"Last Known Good Ref X Transformation\"/>\n<Operand ref=\"Found Ref X Transformation\"/>\n"
              "</OperandList>\n</Evaluation>\n");
}

TEST(ReferenceRegistration, EventsStartSampleAndValidate)
{
    const std::string document = Register({});
    // The missing line break between the Group element and the closing OutputAction is part of the
    // expected text, as in the Start actions below.
    auto sample = [](const std::string& group) {
        return "<OutputAction>\n<Message>Sample</Message>\n<Group ref=\"" + group + "\"/></OutputAction>\n";
    };
    // All four groups are started on the one transition from Initialised to Ready, in the order in
    // which they were created. Validation is then sampled from two sides, by an update of the last
    // known good pose and by an update of the maximum deviation, so a change of either input
    // renews the result.
    std::string expected =
        "<TransitionEvent>\n<FromState>Initialised</FromState>\n<ToState>Ready</ToState>\n"
        "<OutputAction>\n<Message>Start</Message>\n<Group ref=\"Backup Valid Ref X Position Group\"/></OutputAction>\n"
        "<OutputAction>\n<Message>Start</Message>\n<Group ref=\"Check Ref X Position Distance Group\"/></OutputAction>\n"
        "<OutputAction>\n<Message>Start</Message>\n<Group ref=\"Save Valid Ref X Transformation Group\"/></OutputAction>\n"
        "<OutputAction>\n<Message>Start</Message>\n<Group ref=\"Validate Ref X Transformation Group\"/></OutputAction>\n"
        "</TransitionEvent>\n"
        "<UpdateEvent>\n<Source ref=\"Last Known Good Ref X Transformation\"/>\n" +
        sample("Validate Ref X Transformation Group") +
        "</UpdateEvent>\n"
        "<UpdateEvent>\n<Source ref=\"Maximum Ref X Distance Deviation\"/>\n" +
        sample("Validate Ref X Transformation Group") + "</UpdateEvent>\n";
    const std::string found = "<ConditionEvent>\n<Source ref=\"Found Ref X Transformation\"/>\n<Condition>\n";
    // One condition samples two groups, the backup of the positions first and the saving of the
    // transformation after it. Both therefore belong to the same found transformation.
    expected += found + "<Greater>\n<Const value=\"101\"/>\n<Status index=\"0\"/>\n</Greater>\n</Condition>\n" +
                sample("Backup Valid Ref X Position Group") + sample("Save Valid Ref X Transformation Group") +
                "</ConditionEvent>\n";
    // Each of these statuses has a condition event of its own, in this order, and each samples
    // only the distance check. The backup and save groups are not sampled here, so the stored
    // positions and pose stay as they were for the comparison.
    for (const int status : {200, 210, 220, 230, 250, 280, 290}) {
        expected += found + "<Equal>\n<Const value=\"" + std::to_string(status) +
                    "\"/>\n<Status index=\"0\"/>\n</Equal>\n</Condition>\n" +
                    sample("Check Ref X Position Distance Group") + "</ConditionEvent>\n";
    }
    // The cut runs from the first transition event to the end of the mapping, both included, so an
    // extra or repeated event anywhere between them fails the comparison as well.
    EXPECT_EQ(Between(document, "<TransitionEvent>", "</EventMapping>\n"), expected + "</EventMapping>\n");
}

// Without points the chain is still whole: empty groups (still started),
// empty lists, a maximum over the hack value alone, and the registration
// keeps its own number of points.
TEST(ReferenceRegistration, NoPointsStillBuildsTheWholeChain)
{
    RegistrationArguments arguments;
    arguments.points = 0;
    // The mark has to be set before the document is built, since the check after it tells whether
    // building left anything on the error tree.
    MarkErrorTree();
    const std::string document = Register(arguments);
    EXPECT_TRUE(ErrorTreeUntouched());
    EXPECT_EQ(ElementWithId(document, "EvaluationGroup", "Backup Valid Ref X Position Group"),
              "<EvaluationGroup id=\"Backup Valid Ref X Position Group\">\n</EvaluationGroup>\n");
    EXPECT_EQ(ElementWithId(document, "EvaluationGroup", "Check Ref X Position Distance Group"),
              "<EvaluationGroup id=\"Check Ref X Position Distance Group\">\n</EvaluationGroup>\n");
    // "Position 1" is part of the backup, distance and variable names of the first point, so a
    // count of 0 shows that no node or operand of a point slipped in.
    EXPECT_EQ(CountOf(document, "Position 1"), 0u);
    // The first parameter is still 3 although no points were asked for, while both operand lists
    // are empty. The tolerances are taken as usual: 0.0001 is written as 0.000100 and 6.5 as
    // 6.500000.
    EXPECT_EQ(Between(ElementWithId(document, "Operation", "Find Ref X Transformation"), "<Parameter>", "</Operation>\n"),
              "<Parameter>3.000000</Parameter>\n<Parameter>0.000100</Parameter>\n<Parameter>6.500000</Parameter>\n"
              "<Parameter>7.500000</Parameter>\n<Parameter>100.000000</Parameter>\n<Parameter>100.000000</Parameter>\n"
              "<Operand ref=\"Maximal Ref X Residual Error\"/>\n<OperandList>\n</OperandList>\n<OperandList>\n"
              "</OperandList>\n</Operation>\n");
    // The operand count follows the same sum as with points: 0 distances plus the hack value give
    // 1, and each list holds that one operand.
    EXPECT_EQ(Between(ElementWithId(document, "Operation", "Find Maximum Ref X Distance Deviation"), "<Parameter>",
                      "</Operation>\n"),
              "<Parameter>1.000000</Parameter>\n<Parameter>1.000000</Parameter>\n<OperandList>\n"
              "<Operand ref=\"Ref X Distance Hack Value\"/>\n</OperandList>\n<OperandList>\n"
              "<Operand ref=\"Ref X Distance Hack Value\"/>\n</OperandList>\n</Operation>\n");
    EXPECT_NE(document.find("<Group ref=\"Check Ref X Position Distance Group\"/></OutputAction>\n"
                            "<OutputAction>\n<Message>Start</Message>\n"),
              std::string::npos);
}

// Tolerances the registration cannot take leave its defaults (rank 1e-05,
// condition 4), without a refusal left on the thread.
struct ToleranceCase {
    // Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores and wants no duplicates.
    const char* name;
    double rank;
    double condition;
    // The expected texts are written out with six decimals instead of being formatted from the
    // numbers, because for a refused tolerance they show the default and not the input.
    const char* rankText;
    const char* conditionText;
};

class RegistrationToleranceTest : public testing::TestWithParam<ToleranceCase> {};

TEST_P(RegistrationToleranceTest, WritesWhatTheRegistrationTakes)
{
    const ToleranceCase& c = GetParam();
    RegistrationArguments arguments;
    arguments.rankTolerance = c.rank;
    arguments.conditionTolerance = c.condition;
    MarkErrorTree();
    const std::string document = Register(arguments);
    EXPECT_TRUE(ErrorTreeUntouched());
    // The cut ends at the first operand, so it covers all six parameters. Only the second and
    // third vary between the cases; the rest must stay the same when a tolerance is refused.
    EXPECT_EQ(Between(ElementWithId(document, "Operation", "Find Ref X Transformation"), "<Parameter>", "<Operand"),
              std::string("<Parameter>3.000000</Parameter>\n<Parameter>") + c.rankText +
                  "</Parameter>\n<Parameter>" + c.conditionText +
                  "</Parameter>\n<Parameter>7.500000</Parameter>\n<Parameter>100.000000</Parameter>\n"
                  "<Parameter>100.000000</Parameter>\n<Operand");
}

// In each refused case the other tolerance is valid and must still be written, which shows that
// the two are taken independently. A condition of exactly 1 is refused like 0.5, so the bound
// itself is outside the range, and a rank of 0 is refused like -1. The rank default 1e-05 appears
// as 0.000010.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistrationToleranceTest,
    testing::Values(ToleranceCase{"Taken", 0.001, 1.5, "0.001000", "1.500000"},
                    ToleranceCase{"ConditionOfOne", 0.0001, 1.0, "0.000100", "4.000000"},
                    ToleranceCase{"ConditionBelowOne", 0.0001, 0.5, "0.000100", "4.000000"},
                    ToleranceCase{"RankOfZero", 0.0, 6.5, "0.000010", "6.500000"},
                    ToleranceCase{"NegativeRank", -1.0, 6.5, "0.000010", "6.500000"}),
    [](const auto& info) { return std::string(info.param.name); });

// A serial is text in the names, never a format.
TEST(ReferenceRegistration, PercentSignsInThePrefixStand)
{
    RegistrationArguments arguments;
    // Used as a printf format, this prefix would consume arguments for %s and %d, and the names
    // would come out changed. The checks below look at an evaluation, an operand and a constant,
    // since each name is put together separately.
    arguments.prefix = "Cam %s %d";
    const std::string document = Register(arguments);
    EXPECT_NE(document.find("<Evaluation id=\"Backup Valid Cam %s %d Position 2\">\n<Function>Copy3D</Function>\n"
                            "<Operand ref=\"Cam %s %d Position 2\"/>\n"),
              std::string::npos);
    EXPECT_NE(document.find("<Operand ref=\"Cam %s %d Position 3 Model\"/>\n"), std::string::npos);
    EXPECT_NE(document.find("<Constant id=\"Cam %s %d Zero Constant For Distance Check Hack\">"), std::string::npos);
}

}  // namespace
