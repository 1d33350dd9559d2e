/*
 * Checks the exact XML of the action kinds and that their clones are independent. One table of
 * cases feeds both tests: the first compares the text written by the action itself, the second
 * destroys the action and compares the text written by its clone.
 */
#include "setup_model/ZXmlAction.h"

#include <gtest/gtest.h>

namespace {

// The name labels a failure through SCOPED_TRACE; the text is the full expected output.
struct ActionCase {
    const char* name;
    std::unique_ptr<ZXmlAction> action;
    std::string text;
};

// Builds new actions on each call, so the clone test can destroy its own without touching those of
// the other test.
std::vector<ActionCase> ActionCases()
{
    std::vector<ActionCase> cases;
    cases.push_back({"Base", std::make_unique<ZXmlAction>("Start"), "<Action/>"});
    cases.push_back({"Input", std::make_unique<ZXmlInputAction>("Start"),
                     "<InputAction>\n<Message>\nStart\n</Message>\n</InputAction>\n"});
    cases.push_back({"Output", std::make_unique<ZXmlOutputAction>("Sample", "TimerGroup"),
                     "<OutputAction>\n<Message>Sample</Message>\n<Group ref=\"TimerGroup\"/></OutputAction>\n"});
    cases.push_back({"OutputWithEmptyGroup", std::make_unique<ZXmlOutputAction>("Start", ""),
                     "<OutputAction>\n<Message>Start</Message>\n<Group ref=\"\"/></OutputAction>\n"});
    cases.push_back({"Feedback", std::make_unique<ZXmlFeedbackAction>("BEEP,250,0,50,1500,250", "Beeper"),
                     "<FeedbackAction>\n<Message>BEEP,250,0,50,1500,250</Message>\n<Channel ref=\"Beeper\"/>"
                     "</FeedbackAction>\n"});
    // In an output action the line feed stays raw, unlike in the feedback cases below.
    cases.push_back({"MessageWithLineFeed", std::make_unique<ZXmlOutputAction>("a\nb", "G"),
                     "<OutputAction>\n<Message>a\nb</Message>\n<Group ref=\"G\"/></OutputAction>\n"});
    // Texts from settings or peers cannot break the document: markup is escaped.
    cases.push_back({"MarkupEscaped", std::make_unique<ZXmlFeedbackAction>("x<y & z>", "a\"b"),
                     "<FeedbackAction>\n<Message>x&lt;y &amp; z&gt;</Message>\n<Channel ref=\"a&quot;b\"/>"
                     "</FeedbackAction>\n"});
    // A scanner's command ends with CR LF; the document keeps both as
    // references (the root drops raw carriage returns).
    cases.push_back({"FeedbackKeepsLineEnds", std::make_unique<ZXmlFeedbackAction>("A1\r\n", "Scanner"),
                     "<FeedbackAction>\n<Message>A1&#13;&#10;</Message>\n<Channel ref=\"Scanner\"/>"
                     "</FeedbackAction>\n"});
    // Leading, doubled and mixed characters: the carriage return becomes &#13;, each of the two
    // line feeds its own &#10;, and the ampersands of these references are not escaped again.
    cases.push_back({"FeedbackLineEndsAmongMarkup", std::make_unique<ZXmlFeedbackAction>("\r<a>\n\n&", "S"),
                     "<FeedbackAction>\n<Message>&#13;&lt;a&gt;&#10;&#10;&amp;</Message>\n<Channel ref=\"S\"/>"
                     "</FeedbackAction>\n"});
    return cases;
}

TEST(ZXmlAction, WritesEachKindAsItsTemplate)
{
    for (const ActionCase& c : ActionCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.action->WriteXml(), c.text);
    }
}

TEST(ZXmlAction, CloneWritesTheSameTextAndOutlivesItsSource)
{
    // The reference is not const because the loop resets the action it visits.
    for (ActionCase& c : ActionCases()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZXmlBuilderObject> copy = c.action->Clone();
        if (std::string(c.name) == "Base") {
            EXPECT_EQ(copy, nullptr);   // the bare base is never written on its own
            continue;
        }
        // ASSERT ends the test here, so the null copy is not dereferenced below.
        ASSERT_NE(copy, nullptr);
        // With the source gone, a clone that still leaned on its strings could not be relied on to
        // write the text.
        c.action.reset();
        EXPECT_EQ(copy->WriteXml(), c.text);
    }
}

}  // namespace
