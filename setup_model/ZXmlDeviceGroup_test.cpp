/*
 * Checks the device groups mainly through the text they write: an id is unique within a group, a
 * group keeps its own copies, and an empty group still has both tags. The devices are real console
 * and file devices, so adding, lookup and writing run together.
 */
#include "setup_model/ZXmlDeviceGroup.h"

#include <gtest/gtest.h>

#include "setup_model/ZXmlConsoleDevices.h"
#include "setup_model/ZXmlFileOutputDevice.h"

namespace {

TEST(ZXmlDeviceGroup, RefusesASecondDeviceWithTheSameId)
{
    ZXmlFeedbackDeviceGroup group;
    EXPECT_TRUE(group.AddDevice(ZXmlConsoleFeedbackDevice("F")));
    // Only the id matches here, the driver text differs; the add still fails, since the id alone
    // decides.
    EXPECT_FALSE(group.AddDevice(ZXmlFeedbackDevice("F", "other driver", "", "", false, false)));
    EXPECT_TRUE(group.AddDevice(ZXmlConsoleFeedbackDevice("FF")));   // "F" and "FF" differ
    EXPECT_EQ(group.GetDeviceCount(), 2u);
    EXPECT_EQ(group.WriteXml(), "<Feedback>\n"
                                "<FeedbackDevice id=\"F\">\n<Identity>Console feedback driver</Identity>\n<Settings/>\n"
                                "</FeedbackDevice>\n"
                                "<FeedbackDevice id=\"FF\">\n<Identity>Console feedback driver</Identity>\n"
                                "<Settings/>\n</FeedbackDevice>\n"
                                "</Feedback>\n");
    EXPECT_NE(group.GetDevice("FF"), nullptr);
    EXPECT_EQ(group.GetDevice("f"), nullptr);   // exact, case-sensitive
}

TEST(ZXmlDeviceGroup, KeepsTheDeviceAsItWasWhenAdded)
{
    ZXmlControlDeviceGroup group;
    ZXmlConsoleControlDevice device("C");
    ASSERT_TRUE(group.AddDevice(device));
    // These setters run after AddDevice has cloned the device, so the expected text has neither a
    // label nor a critical mark.
    device.SetLabel("changed later");
    device.SetCritical(true);
    EXPECT_EQ(group.WriteXml(), "<Control>\n<ControlDevice id=\"C\">\n<Identity>Console control driver</Identity>\n"
                                "<Settings/>\n</ControlDevice>\n</Control>\n");
}

TEST(ZXmlDeviceGroup, WritesEmptyGroupsOnTwoLines)
{
    EXPECT_EQ(ZXmlOutputDeviceGroup().WriteXml(), "<Output>\n</Output>\n");
    EXPECT_EQ(ZXmlInputDeviceGroup().WriteXml(), "<Input>\n</Input>\n");
}

TEST(ZXmlDeviceGroup, OutputGroupHandsOutItsOwnCopyForChannels)
{
    ZXmlOutputDeviceGroup group;
    ZXmlFileOutputDevice device("Log", "out", 1, false, 0, 50, false, 90.0f, false, 1000);
    ASSERT_TRUE(group.AddDevice(device));
    ZXmlOutputDevice* found = nullptr;
    group.GetDevice("Log", found);
    ASSERT_NE(found, nullptr);
    auto* file = dynamic_cast<ZXmlFileOutputDevice*>(found);
    ASSERT_NE(file, nullptr);
    // The pointer leads to the device the group owns, so a channel added through it becomes part
    // of what the group writes.
    EXPECT_EQ(file->AddChannel("x", 1, 0, true, false, false, false, "", "", "", "", 0, 0, 0.0), 0u);
    EXPECT_NE(group.WriteXml().find("<Name>x</Name>"), std::string::npos);
    EXPECT_EQ(device.WriteXml().find("<Name>x</Name>"), std::string::npos);   // the caller's device is untouched

    // The pointer still holds the earlier device, so null afterwards shows that a failed lookup
    // overwrites it.
    group.GetDevice("missing", found);
    EXPECT_EQ(found, nullptr);

    // The copy is taken after channel x went in, so equal text shows that it carries changes made
    // to the stored device.
    std::unique_ptr<ZXmlOutputDeviceGroup> copy = CloneAs(group);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->WriteXml(), group.WriteXml());
}

}  // namespace
