/*
 * Pins the exact XML text that channels and channel groups write, and the rules by which a group
 * finds, creates and copies its channels. Single channels are tested first, then groups, mostly by
 * comparing whole strings, so a changed line feed or attribute order fails here. AddChannel
 * doubles as the lookup: given an id the group already holds, it returns the existing channel. The
 * pointers it returns stay owned by the group, and the rename tests change ids through them.
 */
#include "setup_model/ZXmlChannelGroup.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"

namespace {

TEST(ZXmlChannel, WritesShortAndLongForms)
{
    struct Case {
        const char* name;
        std::unique_ptr<ZXmlChannel> channel;
        std::string text;
    };
    // Rows are pushed one at a time because a Case holds a unique_ptr and cannot be copied, which
    // a braced list of rows would require.
    std::vector<Case> cases;
    cases.push_back({"InputWithoutLabelOneLine", std::make_unique<ZXmlInputChannel>("Cams", 4, "Led4", ""),
                     "<InputChannel device=\"Cams\" nr=\"4\" id=\"Led4\"/>\n"});
    cases.push_back({"InputWithLabel", std::make_unique<ZXmlInputChannel>("Cams", 0, "L", "first"),
                     "<InputChannel device=\"Cams\" nr=\"0\" id=\"L\">\n<Label>\nfirst\n</Label>\n</InputChannel>\n"});
    // An output channel keeps its Source element even when the reference is empty, so it has no
    // one-line form here.
    cases.push_back({"OutputAlwaysLongWithSource", std::make_unique<ZXmlOutputChannel>("Pylo", 2, "P", "", ""),
                     "<OutputChannel device=\"Pylo\" nr=\"2\" id=\"P\">\n<Source ref=\"\"/>\n</OutputChannel>\n"});
    // The constructor takes the source before the label, but the text has the label first. The
    // number -1 is written as it stands.
    cases.push_back({"OutputWithLabelAndSource", std::make_unique<ZXmlOutputChannel>("Pylo", -1, "P", "Pose", "lbl"),
                     "<OutputChannel device=\"Pylo\" nr=\"-1\" id=\"P\">\n<Label>\nlbl\n</Label>\n"
                     "<Source ref=\"Pose\"/>\n</OutputChannel>\n"});
    cases.push_back({"Feedback", std::make_unique<ZXmlFeedbackChannel>("Probe", 1, "Beep", ""),
                     "<FeedbackChannel device=\"Probe\" nr=\"1\" id=\"Beep\"/>\n"});
    cases.push_back({"NoneWritesNothing", std::make_unique<ZXmlChannel>(XCT_NONE, "d", 1, "i", "s", "l"), ""});
    // Kind 7 is not treated like XCT_NONE: the attributes are still written, after an empty
    // element name.
    cases.push_back({"UnknownKindHasNoElementName", std::make_unique<ZXmlChannel>(7, "d", 1, "i", "", ""),
                     "< device=\"d\" nr=\"1\" id=\"i\"/>\n"});
    for (const Case& c : cases) {
        // All rows share one expectation, so the trace is what names the failing row.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.channel->WriteXml(), c.text);
    }
}

TEST(ZXmlChannel, OnlyOutputChannelsTakeASource)
{
    ZXmlInputChannel input("Cams", 1, "Led1", "");
    // The text taken before the refused call shows afterwards that the refusal changed nothing.
    const std::string before = input.WriteXml();
    EXPECT_EQ(input.SetSource("Pose"), 1120900);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1120900);
    EXPECT_EQ(input.WriteXml(), before);
    // Without a source the reference is the channel's own id; the output channel below answers
    // with its source instead.
    EXPECT_EQ(input.GetReference(), "Led1");

    ZXmlOutputChannel output("Pylo", 1, "Out", "", "");
    EXPECT_EQ(output.SetSource("Pose"), 0);
    EXPECT_EQ(output.GetReference(), "Pose");
    // A source handed to a channel of another kind at construction is dropped.
    EXPECT_EQ(ZXmlChannel(XCT_INPUTCHANNEL, "d", 0, "i", "src", "").WriteXml(), "<InputChannel device=\"d\" nr=\"0\" id=\"i\"/>\n");
}

TEST(ZXmlChannelGroup, FindsOrCreatesChannelsByExactId)
{
    ZXmlInputChannelGroup group("");
    ZXmlInputChannel* first = group.AddChannel("Cams", 1, "Led");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(group.AddChannel("Other", 9, "Led"), first);   // same id: the first channel, unchanged
    EXPECT_EQ(first->GetNumber(), 1);
    EXPECT_NE(group.AddChannel("Cams", 2, "led"), first);    // ids differ in case: a second channel
    // "Le" is only the beginning of "Led", so the match must cover the whole id.
    EXPECT_NE(group.AddChannel("Cams", 3, "Le"), first);
    // Channels come out in the order they were added, and "Other" and 9 from the repeated "Led"
    // appear nowhere.
    EXPECT_EQ(group.WriteXml(), "<InputChannelGroup>\n<InputChannel device=\"Cams\" nr=\"1\" id=\"Led\"/>\n"
                                "<InputChannel device=\"Cams\" nr=\"2\" id=\"led\"/>\n"
                                "<InputChannel device=\"Cams\" nr=\"3\" id=\"Le\"/>\n</InputChannelGroup>\n");
}

TEST(ZXmlChannelGroup, FindsARenamedChannelByItsNewId)
{
    ZXmlFeedbackChannelGroup group("");
    ZXmlFeedbackChannel* beep = group.AddChannel("Probe", 1, "Beep");
    // The rename goes straight to the channel, not through the group, yet the next lookup must
    // follow it.
    beep->SetId("Buzz");
    EXPECT_EQ(group.AddChannel("Probe", 2, "Buzz"), beep);
    // "Beep" is free again after the rename, so this makes a second channel and the count becomes
    // 2.
    EXPECT_NE(group.AddChannel("Probe", 3, "Beep"), beep);
    EXPECT_EQ(group.GetChannelCount(), 2u);
}

TEST(ZXmlChannelGroup, WritesEmptyAndLabelledForms)
{
    EXPECT_EQ(ZXmlInputChannelGroup("").WriteXml(), "<InputChannelGroup/>\n");
    EXPECT_EQ(ZXmlOutputChannelGroup("").WriteXml(), "<OutputChannelGroup/>");   // no line feed
    EXPECT_EQ(ZXmlFeedbackChannelGroup("").WriteXml(), "<FeedbackChannelGroup/>\n");
    // A label alone is enough for the open form, which does end in a line feed.
    EXPECT_EQ(ZXmlOutputChannelGroup("Poses").WriteXml(),
              "<OutputChannelGroup>\n<Label>\nPoses\n</Label>\n</OutputChannelGroup>\n");

    ZXmlOutputChannelGroup outputs("");
    outputs.AddChannel("Pylo", 0, "X", "PoseX");
    EXPECT_EQ(outputs.WriteXml(), "<OutputChannelGroup>\n<OutputChannel device=\"Pylo\" nr=\"0\" id=\"X\">\n"
                                  "<Source ref=\"PoseX\"/>\n</OutputChannel>\n</OutputChannelGroup>\n");
    // The content is the channels' text without the enclosing group element.
    EXPECT_EQ(outputs.WriteContent(), "<OutputChannel device=\"Pylo\" nr=\"0\" id=\"X\">\n<Source ref=\"PoseX\"/>\n"
                                      "</OutputChannel>\n");
}

TEST(ZXmlChannelGroup, CopyIsDeepAndKeepsFindingItsOwnChannels)
{
    ZXmlOutputChannelGroup group("g");
    group.AddChannel("Pylo", 0, "A", "SA");
    group.AddChannel("Pylo", 1, "B", "SB");
    std::unique_ptr<ZXmlOutputChannelGroup> copy = CloneAs(group);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->WriteXml(), group.WriteXml());
    // "B" exists in the copy as its second channel, so that one is returned and the other
    // arguments are ignored.
    ZXmlOutputChannel* copied = copy->AddChannel("x", 5, "B", "x");
    EXPECT_EQ(copied, copy->GetChannelAt(1));
    EXPECT_NE(copied, group.GetChannelAt(1));
    copied->SetId("C");   // renaming in the copy leaves the original's index alone
    EXPECT_EQ(group.AddChannel("x", 5, "B", "x"), group.GetChannelAt(1));
}

}  // namespace
