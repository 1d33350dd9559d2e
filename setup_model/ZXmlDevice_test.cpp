/*
 * Pins down the exact text a device writes and how it follows the settings: the template of
 * elements, the priority block, and the independence of a clone. The last test turns from single
 * devices to the agent description, which is set and read through static calls and so is shared
 * between threads.
 */
#include "setup_model/ZXmlDevice.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "setup_model/ZXmlConsoleDevices.h"

namespace {

TEST(ZXmlDevice, WritesTheDeviceTemplate)
{
    struct Case {
        const char* name;
        std::unique_ptr<ZXmlDevice> device;
        std::string text;
    };
    // Filled one by one because a Case owns its device through a unique_ptr, and an initialiser
    // list would have to copy it.
    std::vector<Case> cases;
    // Empty texts are treated differently: Identity keeps its pair of tags, Settings shrinks to a
    // single tag and Label disappears.
    cases.push_back({"EmptyFieldsFourLines", std::make_unique<ZXmlOutputDevice>("D", "", "", "", false, false),
                     "<OutputDevice id=\"D\">\n<Identity></Identity>\n<Settings/>\n</OutputDevice>\n"});
    cases.push_back({"LabelSettingsCriticalMaster",
                     std::make_unique<ZXmlInputDevice>("Cams", "Z-Network driver", "<Rate>1</Rate>", "Cameras", false,
                                                       true, true),
                     "<InputDevice id=\"Cams\">\n<Label>\nCameras\n</Label>\n<Identity>Z-Network driver</Identity>\n"
                     "<Settings>\n<Rate>1</Rate>\n</Settings>\n<Critical/>\n<Master/>\n</InputDevice>\n"});
    // The settings text and the critical flag are both given, yet neither is written while the
    // device is disabled; Master is written all the same.
    cases.push_back({"DisabledWritesDisableInPlaceOfSettingsAndCritical",
                     std::make_unique<ZXmlInputDevice>("X", "drv", "<A/>", "", true, true, true),
                     "<InputDevice id=\"X\">\n<Identity>drv</Identity>\n<Disable/>\n<Master/>\n</InputDevice>\n"});
    cases.push_back({"ControlKind", std::make_unique<ZXmlControlDevice>("C", "Console control driver", "", "", false,
                                                                         false),
                     "<ControlDevice id=\"C\">\n<Identity>Console control driver</Identity>\n<Settings/>\n"
                     "</ControlDevice>\n"});
    cases.push_back({"ConsoleFeedback", std::make_unique<ZXmlConsoleFeedbackDevice>("F"),
                     "<FeedbackDevice id=\"F\">\n<Identity>Console feedback driver</Identity>\n<Settings/>\n"
                     "</FeedbackDevice>\n"});
    // The settings are XML that a device built: pasted raw. The id and label
    // are texts: escaped.
    cases.push_back({"TextsEscapedSettingsRaw",
                     std::make_unique<ZXmlOutputDevice>("a\"<b", "d&d", "<S>x</S>", "1 < 2", false, false),
                     "<OutputDevice id=\"a&quot;&lt;b\">\n<Label>\n1 &lt; 2\n</Label>\n<Identity>d&amp;d</Identity>\n"
                     "<Settings>\n<S>x</S>\n</Settings>\n</OutputDevice>\n"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.device->WriteXml(), c.text);
    }
}

TEST(ZXmlDevice, InputPriorityNeedsOneValueNotNegative)
{
    ZXmlInputDevice device("I", "drv", "", "", false, false, false);
    // A single 0 among the five values is enough, since 0 counts as set. The whole block is then
    // written, with the -1 entries included.
    device.SetPriority(-1, 0, -1, -1, -1);
    EXPECT_EQ(device.WriteXml(),
              "<InputDevice id=\"I\">\n<Identity>drv</Identity>\n<Priority>\n<Initialise>\n-1\n</Initialise>\n"
              "<Arm>\n0\n</Arm>\n<Start>\n-1\n</Start>\n<Stop>\n-1\n</Stop>\n<Disarm>\n-1\n</Disarm>\n</Priority>\n"
              "<Settings/>\n</InputDevice>\n");
    // With all five negative, the block written before goes away again, so SetPriority also serves
    // to clear a priority.
    device.SetPriority(-1, -1, -1, -1, -1);
    EXPECT_EQ(device.WriteXml(), "<InputDevice id=\"I\">\n<Identity>drv</Identity>\n<Settings/>\n</InputDevice>\n");
}

TEST(ZXmlDevice, OtherKindsTakeOnePriorityValue)
{
    ZXmlOutputDevice device("O", "drv", "", "", false, false);
    // The single value lands in Initialise; the other four steps that an input device writes are
    // absent.
    device.SetPriority(0);
    EXPECT_EQ(device.WriteXml(), "<OutputDevice id=\"O\">\n<Identity>drv</Identity>\n<Priority>\n<Initialise>\n0\n"
                                 "</Initialise>\n</Priority>\n<Settings/>\n</OutputDevice>\n");
    device.SetPriority(-1);
    EXPECT_EQ(device.WriteXml(), "<OutputDevice id=\"O\">\n<Identity>drv</Identity>\n<Settings/>\n</OutputDevice>\n");
}

TEST(ZXmlDevice, CloneHasItsOwnPriority)
{
    auto first = std::make_unique<ZXmlFeedbackDevice>("F", "drv", "", "", false, false);
    first->SetPriority(3);
    const std::string firstText = first->WriteXml();
    std::unique_ptr<ZXmlFeedbackDevice> copy = CloneAs(*first);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->WriteXml(), firstText);

    // Two ways of sharing are ruled out: setting 7 on the copy must not reach the first device,
    // and the copy, back at 3, must still write its text after the first is destroyed.
    copy->SetPriority(7);
    EXPECT_EQ(first->WriteXml(), firstText);
    copy->SetPriority(3);
    first.reset();
    EXPECT_EQ(copy->WriteXml(), firstText);
}

TEST(ZXmlDevice, AgentDescriptionSurvivesConcurrentSetUps)
{
    // Two threads building set-ups each set the agent and read it back whole:
    // a reader never sees the fields of two different writers mixed.
    std::vector<std::thread> threads;
    std::atomic<int> torn{0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while threads run;
        // the counter is shared by reference and outlives the threads, which are joined below.
        threads.emplace_back([t, &torn] {
            const std::string name = "agent" + std::to_string(t) + std::string(64, 'x');
            for (int i = 0; i < 2000; ++i) {
                ZXmlDevice::SetAgent(name, t, name, name);
                const ZXmlAgentDescription seen = ZXmlDevice::GetAgent();
                // Another thread may have set the agent in between, so the expected text is built
                // from the identity read, not from t: identity 2 must come with agent2 and 64 x's
                // in all three strings.
                const std::string expected = "agent" + std::to_string(seen.identity) + std::string(64, 'x');
                if (seen.name != expected || seen.version != expected || seen.settings != expected) ++torn;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
