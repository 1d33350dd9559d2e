/*
 * Checks the text of an extern route, then puts a table of element classes through one shared
 * cloning check. Each table row holds a factory that builds a fresh object, filled with enough
 * content to make its text worth comparing. The loop records that text, clones the object through
 * the base class, destroys the original and compares again. A new element class is covered by
 * adding a row.
 */
#include "setup_model/ZXmlExternRoute.h"

#include <functional>
#include <typeinfo>

#include <gtest/gtest.h>

#include "setup_model/ZXmlAction.h"
#include "setup_model/ZXmlAnalogOutputDevice.h"
#include "setup_model/ZXmlCatmanOutputDevice.h"
#include "setup_model/ZXmlChannelGroup.h"
#include "setup_model/ZXmlConsoleDevices.h"
#include "setup_model/ZXmlDeviceGroup.h"
#include "setup_model/ZXmlFileOutputDevice.h"

namespace {

TEST(ZXmlExternRoute, WritesOneLine)
{
    ZXmlExternRoute route("Probe.Pose", "ProbeNode.set_transform", "");
    // An empty scale still gets its attribute instead of being left out.
    EXPECT_EQ(route.WriteXml(), "<ExternRoute from=\"Probe.Pose\" to=\"ProbeNode.set_transform\" scale=\"\"/>\n");
    route.SetScale("0.001");
    // The quote has to come out as &quot;, or it would end the from attribute.
    route.SetFrom("a\"b");
    route.SetTo("t");
    EXPECT_EQ(route.WriteXml(), "<ExternRoute from=\"a&quot;b\" to=\"t\" scale=\"0.001\"/>\n");
}

// Every element class: its clone is of the same class, writes the same text,
// and lives on when the original is gone.
TEST(SetupModelClone, EveryClassClonesDeeply)
{
    // The factory returns a base pointer, so the loop can treat unrelated classes alike and own
    // the object it later destroys.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<ZXmlBuilderObject>()> make;
    };
    // Captured by copy in the rows that need it, so the factories do not depend on this local.
    FltArray offset(3);
    offset[0] = 1;
    const std::vector<Case> cases = {
        {"InputAction", [] { return std::make_unique<ZXmlInputAction>("m"); }},
        {"OutputAction", [] { return std::make_unique<ZXmlOutputAction>("m", "g"); }},
        {"FeedbackAction", [] { return std::make_unique<ZXmlFeedbackAction>("m", "c"); }},
        {"InputDevice",
         [] {
             auto d = std::make_unique<ZXmlInputDevice>("i", "drv", "<S/>", "l", false, true, true);
             // Setting a priority gives the clone something to carry beyond the constructor
             // arguments.
             d->SetPriority(1, 2, 3, 4, 5);
             return d;
         }},
        {"OutputDevice",
         [] {
             auto d = std::make_unique<ZXmlOutputDevice>("o", "drv", "", "", false, false);
             d->SetPriority(2);
             return d;
         }},
        {"ControlDevice", [] { return std::make_unique<ZXmlControlDevice>("c", "drv", "", "", true, false); }},
        {"FeedbackDevice", [] { return std::make_unique<ZXmlFeedbackDevice>("f", "drv", "", "", false, true); }},
        {"InputDevicePriority", [] { return std::make_unique<ZXmlInputDevicePriority>(1, 2, 3, 4, 5); }},
        {"OutputDevicePriority", [] { return std::make_unique<ZXmlOutputDevicePriority>(1); }},
        {"ControlDevicePriority", [] { return std::make_unique<ZXmlControlDevicePriority>(1); }},
        {"FeedbackDevicePriority", [] { return std::make_unique<ZXmlFeedbackDevicePriority>(1); }},
        {"AnalogOutputDevice",
         [offset] {
             auto d = std::make_unique<ZXmlAnalogOutputDevice>("a", 3);
             // EXPECT is needed here because ASSERT returns without a value, which does not
             // compile in a lambda that returns a pointer. A failure is reported and the device is
             // still returned.
             EXPECT_EQ(d->CreateOutputChannel(1, offset, offset, 1), 0);
             return d;
         }},
        {"AnalogOutputChannel", [offset] { return std::make_unique<ZXmlAnalogOutputChannel>(2, offset, offset, 9); }},
        {"CatmanOutputDevice",
         [] {
             auto d = std::make_unique<ZXmlCatmanOutputDevice>("c", 1, false, 2.0f, 3.0);
             // A device with a channel shows whether the clone takes its channel list along.
             d->AddChannel("n", 3, 1, "mm");
             return d;
         }},
        {"CatmanOutputChannel", [] { return std::make_unique<ZXmlCatmanOutputChannel>(1, "n", 3, 1, "mm"); }},
        {"CatmanControlDevice", [] { return std::make_unique<ZXmlCatmanControlDevice>("cc"); }},
        {"ConsoleControlDevice", [] { return std::make_unique<ZXmlConsoleControlDevice>("k"); }},
        {"ConsoleFeedbackDevice", [] { return std::make_unique<ZXmlConsoleFeedbackDevice>("k"); }},
        {"FileOutputDevice",
         [] {
             auto d = std::make_unique<ZXmlFileOutputDevice>("f", "n", 1, true, 2, 3, true, 4.0f, true, 5);
             // Type 3 with non-empty texts and NaN mode 2 brings out the optional elements, among
             // them the rotation unit and a NaN code of 7.500000.
             d->AddChannel("x", 3, 2, true, false, true, false, "l", "q", "u", "r", 2, 6, 7.5);
             return d;
         }},
        {"FileOutputChannel",
         [] {
             // NaN mode 1 covers the other branch: the word NaN is written and 7.5 does not reach
             // the text.
             return std::make_unique<ZXmlFileOutputChannel>(0, "x", 3, 2, true, false, true, false, "l", "q", "u", "r",
                                                            1, 6, 7.5);
         }},
        {"InputChannel", [] { return std::make_unique<ZXmlInputChannel>("d", 1, "i", "l"); }},
        {"OutputChannel", [] { return std::make_unique<ZXmlOutputChannel>("d", 1, "i", "s", "l"); }},
        {"FeedbackChannel", [] { return std::make_unique<ZXmlFeedbackChannel>("d", 1, "i", ""); }},
        {"InputChannelGroup",
         [] {
             auto g = std::make_unique<ZXmlInputChannelGroup>("l");
             g->AddChannel("d", 1, "a");
             return g;
         }},
        {"OutputChannelGroup",
         [] {
             auto g = std::make_unique<ZXmlOutputChannelGroup>("");
             g->AddChannel("d", 1, "a", "s");
             return g;
         }},
        {"FeedbackChannelGroup",
         [] {
             auto g = std::make_unique<ZXmlFeedbackChannelGroup>("");
             g->AddChannel("d", 1, "a");
             return g;
         }},
        {"InputDeviceGroup",
         [] {
             auto g = std::make_unique<ZXmlInputDeviceGroup>();
             // The argument is a temporary that is gone after this statement, so the group has to
             // hold an object of its own.
             g->AddDevice(ZXmlInputDevice("i", "drv", "", "", false, false, true));
             return g;
         }},
        {"OutputDeviceGroup",
         [] {
             auto g = std::make_unique<ZXmlOutputDeviceGroup>();
             // A derived device goes in here, so the group must keep its full class and not just
             // the output device part.
             g->AddDevice(ZXmlCatmanOutputDevice("c", 1, true, 0.0f, 1.0));
             return g;
         }},
        {"ControlDeviceGroup",
         [] {
             auto g = std::make_unique<ZXmlControlDeviceGroup>();
             g->AddDevice(ZXmlConsoleControlDevice("k"));
             return g;
         }},
        {"FeedbackDeviceGroup",
         [] {
             auto g = std::make_unique<ZXmlFeedbackDeviceGroup>();
             g->AddDevice(ZXmlConsoleFeedbackDevice("k"));
             return g;
         }},
        {"ExternRoute", [] { return std::make_unique<ZXmlExternRoute>("f", "t", "1"); }},
    };
    for (const Case& c : cases) {
        // Adds the row's name to failure messages, which would otherwise all point at the same
        // lines.
        SCOPED_TRACE(c.name);
        std::unique_ptr<ZXmlBuilderObject> original = c.make();
        const std::string text = original->WriteXml();
        // With an empty text the comparisons below would pass without proving anything.
        EXPECT_FALSE(text.empty());
        // The leading x must survive, which shows that AppendXml adds to the string and does not
        // replace it.
        std::string appended = "x";
        original->AppendXml(appended);
        EXPECT_EQ(appended, "x" + text);
        std::unique_ptr<ZXmlBuilderObject> copy = original->Clone();
        // ASSERT ends the test here because the next lines dereference the copy.
        ASSERT_NE(copy, nullptr);
        const ZXmlBuilderObject& copied = *copy;
        const ZXmlBuilderObject& source = *original;
        // Through a reference to a polymorphic class typeid gives the dynamic type, so a Clone
        // inherited from a base class, which would build that base, fails here.
        EXPECT_EQ(typeid(copied), typeid(source));
        // Has to come before the last comparison: a clone that shared children with the original
        // would now refer to destroyed objects.
        original.reset();
        EXPECT_EQ(copy->WriteXml(), text);
    }
}

}  // namespace
