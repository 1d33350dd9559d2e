/*
 * Pins the exact XML text of single events and of the mapping that collects them. Expected strings
 * are put together from the WriteXml results of the nested actions, conditions and events, so the
 * tests check wrapping, order and omission, not the nested text itself. An event needs an action
 * before it writes anything, which is why nearly all of them are given one first. The last test
 * adds events of mixed kinds to one mapping and checks their order, a clone and the index errors.
 */
#include "setup_model/ZXmlEventMapping.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"

namespace {

// Shared by the tests as a stock action, since an event without one writes an empty string.
const ZXmlOutputAction kStart("Start", "TimerGroup");

TEST(ZXmlEvent, WritesEachKindWithItsActions)
{
    ZXmlTransitionEvent transition("Armed", "Measuring");
    transition.AddAction(&kStart);
    EXPECT_EQ(transition.WriteXml(), "<TransitionEvent>\n<FromState>Armed</FromState>\n<ToState>Measuring</ToState>\n" +
                                         kStart.WriteXml() + "</TransitionEvent>\n");

    ZXmlMessageEvent message("Probe Control", "S,2,LONGPRESSED");
    const ZXmlFeedbackAction beep("BEEP,1800,2000,210,0,90", "Beeper");
    message.AddAction(&beep);
    EXPECT_EQ(message.WriteXml(), "<MessageEvent>\n<Source ref=\"Probe Control\"/>\n<Message>S,2,LONGPRESSED</Message>\n" +
                                      beep.WriteXml() + "</MessageEvent>\n");

    ZXmlUpdateEvent update("Pose");
    update.AddAction(&kStart);
    EXPECT_EQ(update.WriteXml(), "<UpdateEvent>\n<Source ref=\"Pose\"/>\n" + kStart.WriteXml() + "</UpdateEvent>\n");

    const ZXmlStatusCondition status(0);
    const ZXmlConstCondition ninety(90);
    const ZXmlEqualCondition equal(&status, &ninety);
    ZXmlConditionEvent condition("Pose", &equal);
    condition.AddAction(&kStart);
    EXPECT_EQ(condition.WriteXml(), "<ConditionEvent>\n<Source ref=\"Pose\"/>\n<Condition>\n" + equal.WriteXml() +
                                        "</Condition>\n" + kStart.WriteXml() + "</ConditionEvent>\n");

    ZXmlExceptionEvent exception("Cams", "Overflow");
    exception.AddAction(&kStart);
    EXPECT_EQ(exception.WriteXml(), "<ExceptionEvent>\n<Source ref=\"Cams\"/>\n<Exception>\nOverflow\n</Exception>\n" +
                                        kStart.WriteXml() + "</ExceptionEvent>\n");
}

TEST(ZXmlEvent, WithoutActionsOrConditionNothingIsWritten)
{
    // Both states are given, yet the missing action alone keeps the event out of the text.
    EXPECT_EQ(ZXmlTransitionEvent("Initialised", "Ready").WriteXml(), "");
    // The reverse case: an action is present but there is no condition to test, so again nothing
    // is written.
    ZXmlConditionEvent condition("Pose", nullptr);
    condition.AddAction(&kStart);
    EXPECT_EQ(condition.WriteXml(), "");
    // Null is accepted by the setter and read back as null.
    condition.SetCondition(nullptr);
    EXPECT_EQ(condition.GetCondition(), nullptr);
    const ZXmlValueCondition value(1);
    condition.SetCondition(&value);
    EXPECT_NE(condition.WriteXml(), "");
    // This class has no element of its own, so WriteXml stays empty even with an action, while
    // WriteActionsXml still gives the action's text.
    ZXmlSourcedEvent sourced("S");
    sourced.AddAction(&kStart);
    EXPECT_EQ(sourced.WriteXml(), "");
    EXPECT_EQ(sourced.WriteActionsXml(), kStart.WriteXml());

    ZXmlAction* action = nullptr;
    // Index 0 of an empty list is already out of range and returns the error code.
    EXPECT_EQ(ZXmlUpdateEvent("x").GetAction(0, action), 1121100);
}

TEST(ZXmlEventMapping, WritesEventsInFivePassesByKind)
{
    const ZXmlStatusCondition status(0);
    ZXmlConditionEvent first("A", &status);
    first.AddAction(&kStart);
    ZXmlTransitionEvent transition("Initialised", "Ready");
    transition.AddAction(&kStart);
    ZXmlConditionEvent second("B", &status);
    second.AddAction(&kStart);
    ZXmlExceptionEvent exception("C", "E");
    exception.AddAction(&kStart);
    ZXmlMessageEvent message("D", "M");
    message.AddAction(&kStart);
    ZXmlUpdateEvent silent("E");   // no actions: not written
    ZXmlSourcedEvent plain("F");
    plain.AddAction(&kStart);

    ZXmlEventMapping mapping;
    // The order is mixed on purpose: a condition comes before the transition and the message comes
    // last, so writing in insertion order would fail below.
    for (const ZXmlEvent* event :
         std::initializer_list<const ZXmlEvent*>{&first, &transition, &silent, &second, &exception, &plain, &message}) {
        mapping.AddEvent(event);
    }
    // Null is ignored, so the count below stays at seven.
    mapping.AddEvent(nullptr);
    ZXmlFeedbackChannelGroup feedback("");
    feedback.AddChannel("Probe", 1, "Beeper");
    mapping.AddFeedbackChannelGroup(&feedback);
    // Counts stored events, including the two that write nothing.
    EXPECT_EQ(mapping.GetNumberOfEvents(), 7u);
    // The feedback group comes first, then transition, message, conditions and exception. Within a
    // kind insertion order holds: first stays before second.
    EXPECT_EQ(mapping.WriteXml(), "<EventMapping>\n" + feedback.WriteXml() + transition.WriteXml() +
                                      message.WriteXml() + first.WriteXml() + second.WriteXml() +
                                      exception.WriteXml() + "</EventMapping>\n");

    std::unique_ptr<ZXmlBuilderObject> copy;
    {
        // The source dies at the end of the block, so the clone must not point into it.
        ZXmlEventMapping source(mapping);
        copy = source.Clone();
    }
    EXPECT_EQ(copy->WriteXml(), mapping.WriteXml());

    ZXmlEvent* event = nullptr;
    EXPECT_EQ(ZXmlEventMapping().GetEvent(0, event), 1121201);
    // The highest index is the size minus one in 32 unsigned bits, so an empty mapping reports 0 -
    // 1 = 4294967295.
    EXPECT_NE(GetThreadErrorHandler()->EncodeToString().find("($index=\"0\",$maxIndex=\"4294967295\")"),
              std::string::npos);
    ZXmlFeedbackChannelGroup* group = nullptr;
    // With one group stored, index 1 is the first one out of range.
    EXPECT_EQ(mapping.GetFeedbackChannelGroup(1, group), 1121200);
    EXPECT_EQ(mapping.GetFeedbackChannelGroup(0, group), 0);
    EXPECT_NE(group, nullptr);
}

}  // namespace
