/*
 * Pins the XML that the timer and distance trigger functions add to a document, down to the order
 * of its nodes. Small helpers assemble the expected fragments for the counter, its events and the
 * firing condition, and the tests join them in document order. BlockRoot isolates the text added
 * by one call, while the tests on a bare root look at the whole document or compare it with a
 * golden file. The order in the text is the order by node kind, not the order of the calls, so one
 * test also reads the event mapping directly.
 */
#include "setup_builder/Triggers.h"

#include <string>

#include <gtest/gtest.h>

#include "math/Vector.h"
#include "setup_builder/testsupport/DocumentText.h"
#include "setup_builder/testsupport/TriggeringSetup.h"
#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlCondition.h"
#include "setup_model/ZXmlElement.h"
#include "setup_model/ZXmlEventMapping.h"
#include "setup_model/ZXmlInitialisation.h"

namespace {

// A root whose engine 0 and event mapping exist already, so that the text a
// call adds is that block alone.
struct BlockRoot {
    // The snapshot is taken last, after the engine and the event mapping exist. Taken earlier,
    // their own tags would count as added text and each expected block would have to include them.
    BlockRoot()
    {
        const ZXmlVariable existing("Existing", "", 1, 0);
        root.AddVariable(0, &existing, 0);
        root.GetEventMapping();
        before = root.WriteXml();
    }
    std::string Added() { return AddedLines(before, root.WriteXml()); }

    // Filled before the constructor body runs, which then adds to it and writes it out into
    // `before`.
    ZXmlInitialisation root{"Vorn", 2600, "1.0.0.0", "", 0, kSetupNamespaceUri};
    std::string before;
};

// A root with nothing in it but what the test adds.
ZXmlInitialisation TriggersBareRoot()
{
    return ZXmlInitialisation("Vorn", 2600, "1.0.0.0", "", 0, kSetupNamespaceUri);
}

// Gives the group and the variable of a counter as they appear in the added text. A "..." line
// stands where the added runs are not adjacent in the document: groups, variables and events each
// have their own place. `modulus` is text with six decimals, such as "5.000000".
std::string Counter(const std::string& name, const std::string& modulus)
{
    return "<EvaluationGroup id=\"" + name + " Timer Counter Group\">\n<Evaluation id=\"" + name +
           " Timer Counter\">\n<Function>CircularIncrement</Function>\n<Parameter>" + modulus +
           "</Parameter>\n<Operand ref=\"" + name + " Timer\"/>\n</Evaluation>\n</EvaluationGroup>\n...\n"
           "<Variable id=\"" + name + " Timer\">\n<Source ref=\"" + name + " Timer Counter\"/>\n</Variable>\n...\n";
}

// The two events that drive the counter, in written order: the start on Ready, then the sample on
// each update of the source. Caller events are not part of it, so the same fragment serves both
// kinds of periodic timer.
std::string CounterEvents(const std::string& source, const std::string& name)
{
    return "<TransitionEvent>\n<FromState>Initialised</FromState>\n<ToState>Ready</ToState>\n<OutputAction>\n"
           "<Message>Start</Message>\n<Group ref=\"" + name + " Timer Counter Group\"/></OutputAction>\n"
           "</TransitionEvent>\n<UpdateEvent>\n<Source ref=\"" + source + "\"/>\n<OutputAction>\n"
           "<Message>Sample</Message>\n<Group ref=\"" + name + " Timer Counter Group\"/></OutputAction>\n"
           "</UpdateEvent>\n";
}

// The condition event for one count. `timer` is the full id of the variable, with " Timer" already
// at its end, unlike the `name` of the two helpers above.
std::string Reached(const std::string& timer, const std::string& last, const std::string& message,
                    const std::string& group)
{
    return "<ConditionEvent>\n<Source ref=\"" + timer + "\"/>\n<Condition>\n<Equal>\n<Value index=\"0\"/>\n"
           "<Const value=\"" + last + "\"/>\n</Equal>\n</Condition>\n<OutputAction>\n<Message>" + message +
           "</Message>\n<Group ref=\"" + group + "\"/></OutputAction>\n</ConditionEvent>\n";
}

// One period with the two texts derived from it: the modulus is the period as a decimal number,
// and the constant is the period less one as an integer.
struct TimerCase {
    const char* name;
    uint32_t period;
    const char* modulus;
    const char* last;
};

class AddTimerTest : public testing::TestWithParam<TimerCase> {};

// The added text is compared as a whole, so an extra node fails the test just as a missing one
// does.
TEST_P(AddTimerTest, CountsUpdatesAndFiresOncePerPeriod)
{
    BlockRoot block;
    AddTimer(&block.root, "time-in", "Scan Group", GetParam().period, 0, "Sample");
    EXPECT_EQ(block.Added(), Counter("Scan Group", GetParam().modulus) + CounterEvents("time-in", "Scan Group") +
                                 Reached("Scan Group Timer", GetParam().last, "Sample", "Scan Group"));
}

// A period of 1 is the lower edge, where the last count is 0 and each update fires. For the
// largest period the last count is 4294967294, which as a signed 32-bit number is -2.
INSTANTIATE_TEST_SUITE_P(Periods, AddTimerTest,
                         testing::Values(TimerCase{"One", 1, "1.000000", "0"}, TimerCase{"Five", 5, "5.000000", "4"},
                                         // above the signed range the constant reads negative, as the service expects
                                         TimerCase{"Largest", 4294967295u, "4294967295.000000", "-2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs the function first without events, where a null array is accepted and just the counter is
// added, and then with two events on counts 1 and 2 of a period of 3. The second event starts with
// another source, to show that the function replaces it.
TEST(AddTimerWithEvents, CallerEventsListenToTheTimerAndComeFirst)
{
    BlockRoot none;
    AddTimerWithEvents(&none.root, "time-in", "Delay", 0, nullptr, 3, 0);
    EXPECT_EQ(none.Added(), Counter("Delay", "3.000000") + CounterEvents("time-in", "Delay"));

    BlockRoot two;
    ZXmlConditionEvent events[2] = {ZXmlConditionEvent("", nullptr), ZXmlConditionEvent("stale source", nullptr)};
    const ZXmlValueCondition value(0);
    const ZXmlConstCondition first(static_cast<uint32_t>(1));
    const ZXmlConstCondition second(static_cast<uint32_t>(2));
    const ZXmlEqualCondition atFirst(&value, &first);
    const ZXmlEqualCondition atSecond(&value, &second);
    events[0].SetCondition(&atFirst);
    events[1].SetCondition(&atSecond);
    const ZXmlOutputAction startA("Start", "A");
    const ZXmlOutputAction stopB("Stop", "B");
    events[0].AddAction(&startA);
    events[1].AddAction(&stopB);
    AddTimerWithEvents(&two.root, "Probe Pose", "Delay", 2, events, 3, 0);
    EXPECT_EQ(events[1].GetSource(), "Delay Timer");
    // condition events are written after the transition and update events
    // whatever the order they were added in; their order among themselves
    // is the array's
    EXPECT_EQ(two.Added(), Counter("Delay", "3.000000") + CounterEvents("Probe Pose", "Delay") +
                               Reached("Delay Timer", "1", "Start", "A") + Reached("Delay Timer", "2", "Stop", "B"));
    // The text cannot show the order of adding, so the mapping is asked by index: 0 and 1 are the
    // caller's events, 2 is the Ready transition of the counter. GetEvent answers 0 on success.
    ZXmlEvent* event = nullptr;
    ASSERT_EQ(two.root.GetEventMapping()->GetEvent(0, event), 0);
    EXPECT_NE(dynamic_cast<ZXmlConditionEvent*>(event), nullptr);
    ASSERT_EQ(two.root.GetEventMapping()->GetEvent(2, event), 0);
    EXPECT_NE(dynamic_cast<ZXmlTransitionEvent*>(event), nullptr);
}

// The snapshot after the first timer is the base of the comparison, so `second` holds just what
// the second call added. Finding "First" in it would mean that the new nodes refer to the other
// timer.
TEST(AddTimer, TimersWithOtherNamesShareNoNode)
{
    BlockRoot block;
    AddTimer(&block.root, "time-in", "First", 2, 0, "Sample");
    const std::string afterFirst = block.root.WriteXml();
    AddTimer(&block.root, "time-in", "Second", 2, 0, "Sample");
    const std::string second = AddedLines(afterFirst, block.root.WriteXml());
    EXPECT_EQ(second.find("First"), std::string::npos);
    // each event kind has a list of its own, after the first timer's events
    std::string events = CounterEvents("time-in", "Second");
    // Here the transition list already has an entry of the first timer, and so has the update
    // list, so the two new events are no longer adjacent. The "..." line marks that gap.
    events.insert(events.find("<UpdateEvent>"), "...\n");
    EXPECT_EQ(second, Counter("Second", "2.000000") + events + "...\n" + Reached("Second Timer", "1", "Sample", "Second"));
}

// Spells out the whole block of a pose trigger. Both evaluation groups stand before both
// variables, although the function adds them in turn. The point (1, 2, 3) must show up in the last
// column of the matrix, and the start variable alone carries a value, since the distance is not
// known until it is measured.
TEST(Add6DDistanceTrigger, FiresOnceTheSourceHasMovedTheStep)
{
    BlockRoot block;
    Add6DDistanceTrigger(&block.root, "Scanned Point", "Send Group", 0.5, Vector(1.0, 2.0, 3.0, 1.0), 0, "Sample");
    const std::string save = "Save Send Group Position As Start Position For 6D Distance Trigger";
    const std::string saveGroup = "Save Send Group Poisition As Start Position For 6D Distance Trigger Group";
    const std::string find = "Find Send Group Distance From Start Point For 6D Distance Trigger";
    const std::string start = "6D Distance Trigger Send Group Start Point";
    const std::string distance = "Send Group Distance For 6D Distance Trigger";
    const std::string expected =
        "<EvaluationGroup id=\"" + saveGroup + "\">\n<Evaluation id=\"" + save +
        "\">\n<Function>Copy6D</Function>\n<Operand ref=\"Scanned Point\"/>\n</Evaluation>\n</EvaluationGroup>\n"
        "<EvaluationGroup id=\"" + find + " Group\">\n<Evaluation id=\"" + find +
        "\">\n<Function>Distance6D</Function>\n<Operand ref=\"Scanned Point\"/>\n<Operand ref=\"" + start +
        "\"/>\n</Evaluation>\n</EvaluationGroup>\n...\n"
        "<Variable id=\"" + start + "\">\n<Source ref=\"" + save + "\"/>\n<Value>\n"
        // the pose with the identity rotation and the origin (1, 2, 3), row by row
        "value = [1.000000000,0.000000000,0.000000000,1.000000000;0.000000000,1.000000000,0.000000000,2.000000000;"
        "0.000000000,0.000000000,1.000000000,3.000000000;0.000000000,0.000000000,0.000000000,1.000000000];\n"
        "quality = 0.000000000;\nstatus = 0;\n</Value>\n"
        "</Variable>\n"
        "<Variable id=\"" + distance + "\">\n<Source ref=\"" + find + "\"/>\n</Variable>\n...\n"
        "<TransitionEvent>\n<FromState>Initialised</FromState>\n<ToState>Ready</ToState>\n"
        "<OutputAction>\n<Message>Start</Message>\n<Group ref=\"" + saveGroup + "\"/></OutputAction>\n"
        "<OutputAction>\n<Message>Start</Message>\n<Group ref=\"" + find + " Group\"/></OutputAction>\n"
        "</TransitionEvent>\n"
        "<UpdateEvent>\n<Source ref=\"" + start + "\"/>\n"
        "<OutputAction>\n<Message>Stop</Message>\n<Group ref=\"" + saveGroup + "\"/></OutputAction>\n"
        "</UpdateEvent>\n"
        "<ConditionEvent>\n<Source ref=\"Scanned Point\"/>\n<Condition>\n<Greater>\n<Const value=\"1\"/>\n"
        "<Status index=\"0\"/>\n</Greater>\n</Condition>\n"
        "<OutputAction>\n<Message>Sample</Message>\n<Group ref=\"" + find + " Group\"/></OutputAction>\n"
        "<OutputAction>\n<Message>Sample</Message>\n<Group ref=\"" + saveGroup + "\"/></OutputAction>\n"
        "</ConditionEvent>\n"
        "<ConditionEvent>\n<Source ref=\"" + distance + "\"/>\n<Condition>\n<Or>\n<Greater>\n<Value index=\"0\"/>\n"
        "<Const value=\"0.500000\"/>\n</Greater>\n<Equal>\n<Value index=\"0\"/>\n<Const value=\"0.500000\"/>\n"
        "</Equal>\n</Or>\n</Condition>\n"
        "<OutputAction>\n<Message>Start</Message>\n<Group ref=\"" + saveGroup + "\"/></OutputAction>\n"
        "<OutputAction>\n<Message>Sample</Message>\n<Group ref=\"" + saveGroup + "\"/></OutputAction>\n"
        "<OutputAction>\n<Message>Sample</Message>\n<Group ref=\"Send Group\"/></OutputAction>\n"
        "</ConditionEvent>\n";
    EXPECT_EQ(block.Added(), expected);
}

// Uses engine 2 on an empty root and still expects a single engine, so the call must not fill the
// numbers below it with engines of their own. The empty check comes first, so that a golden file
// without content is reported as such and not as a long text difference.
TEST(DefineDistanceTrigger3D, MatchesGoldenDocumentInItsEngine)
{
    ZXmlInitialisation root = TriggersBareRoot();
    DefineDistanceTrigger3D(&root, "Led 3", "Image Mode Capture Group", 2.5, Vector(10, -20.5, -4000, 1), 2,
                            "Capture");
    const std::string golden = ReadTestData("userprobe-distance-trigger-3d.xml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(root.WriteXml(), golden);
    EXPECT_EQ(root.GetNumberOfEngines(), 1u);
}

// Checks the pair of modulus and last count for several counts: 1 gives 0, 15 gives 14 and 200
// gives 199. A modulus and a constant that drift apart would make the timer fire early or not at
// all.
TEST(DefineDelayTimer, CountsToItsCountAndFiresOnce)
{
    struct Case {
        uint32_t count;
        const char* modulus;
        const char* last;
    };
    for (const Case& c : {Case{1, "<Parameter>1.000000</Parameter>", "<Const value=\"0\"/>\n"},
                          Case{15, "<Parameter>15.000000</Parameter>", "<Const value=\"14\"/>\n"},
                          Case{200, "<Parameter>200.000000</Parameter>", "<Const value=\"199\"/>\n"}}) {
        SCOPED_TRACE(c.count);
        ZXmlInitialisation root = TriggersBareRoot();
        DefineDelayTimer(&root, "Start Source", "Clock", "Target", c.count, 0, "Go");
        const std::string document = root.WriteXml();
        EXPECT_NE(document.find(c.modulus), std::string::npos);
        EXPECT_NE(document.find("<Equal>\n<Value index=\"0\"/>\n" + std::string(c.last) + "</Equal>\n"),
                  std::string::npos);
        // One-shot: no Ready transition restarts it; only the trigger source does.
        EXPECT_EQ(document.find("<TransitionEvent>"), std::string::npos);
        // Exactly one action may send the message; a second one would fire the target twice for
        // one start.
        EXPECT_EQ(CountOf(document, "<Message>Go</Message>\n<Group ref=\"Target\"/>"), 1u);
    }
}

// The same limit has to stand in both the Greater and the Equal branch. If the Equal branch were
// lost, a move of exactly 0.5 would no longer fire.
TEST(DefineDistanceTrigger3D, FiresAtTheStepItself)
{
    ZXmlInitialisation root = TriggersBareRoot();
    DefineDistanceTrigger3D(&root, "P", "T", 0.5, Vector(0, 0, 0, 1), 0, "Sample");
    const std::string document = root.WriteXml();
    EXPECT_NE(document.find("<Or>\n<Greater>\n<Value index=\"0\"/>\n<Const value=\"0.500000\"/>\n</Greater>\n"
                            "<Equal>\n<Value index=\"0\"/>\n<Const value=\"0.500000\"/>\n</Equal>\n</Or>\n"),
              std::string::npos);
}

}  // namespace
