/*
 * Pins down the text that the output device builds from its groups and channels, and the bare
 * elements of the control and feedback devices. The tests drive a device through its constructor,
 * CreateOutputChannel, AddChannelGroup and SetSettings, then compare GetSettings or WriteXml with
 * complete literal texts, so a moved line feed fails as surely as a wrong number. Cloning is
 * checked the same way, by comparing the written text of copy and source.
 */
#include "setup_model/ZXmlPyloDevices.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(ZXmlPyloOutputDevice, NewDeviceWritesBufferSizeOneAndEmptyGroups)
{
    // The settings end at the last group tag without a line feed, yet WriteXml puts one before the
    // closing Settings tag.
    const ZXmlPyloOutputDevice device("PyloOut", 2, 0, 0);
    EXPECT_EQ(device.GetSettings(), "<BufferSize>1</BufferSize>\n<ChannelGroup>\n</ChannelGroup><ChannelGroup>\n</ChannelGroup>");
    EXPECT_EQ(device.WriteXml(),
              "<OutputDevice id=\"PyloOut\">\n<Identity>Pylo output driver</Identity>\n<Settings>\n"
              "<BufferSize>1</BufferSize>\n<ChannelGroup>\n</ChannelGroup><ChannelGroup>\n</ChannelGroup>\n"
              "</Settings>\n</OutputDevice>\n");
    // Without groups the text ends in its own line feed. A diagnostic block size above 0 adds its
    // element after the buffer size.
    EXPECT_EQ(ZXmlPyloOutputDevice("P", 0, 250, 16).GetSettings(),
              "<BufferSize>250</BufferSize>\n<DiagnosticBlockSize>16</DiagnosticBlockSize>\n");
}

TEST(ZXmlPyloOutputDevice, NumbersChannelsOverTheWholeDevice)
{
    ZXmlPyloOutputDevice device("PyloOut", 2, 1, 0);
    // Creating in groups 1, 0, 1 gives numbers 0, 1, 2, so group 1 holds 0 and 2 while group 0,
    // written first, holds 1.
    const struct {
        uint32_t group, valueType, number;
    } steps[] = {{1, 3, 0}, {0, 1, 1}, {1, 4, 2}};
    for (const auto& step : steps) {
        // 99 is none of the expected numbers, so the call has to overwrite it.
        uint32_t number = 99;
        EXPECT_TRUE(device.CreateOutputChannel(step.valueType, number, step.group));
        EXPECT_EQ(number, step.number);
    }
    EXPECT_EQ(device.GetSettings(),
              "<BufferSize>1</BufferSize>\n"
              "<ChannelGroup>\n"
              "<Channel>\n<Number>1</Number>\n<DataType>1D</DataType>\n</Channel>\n"
              "</ChannelGroup>"
              "<ChannelGroup>\n"
              "<Channel>\n<Number>0</Number>\n<DataType>6D</DataType>\n</Channel>\n"
              "<Channel>\n<Number>2</Number>\n<DataType>time</DataType>\n</Channel>\n"
              "</ChannelGroup>");
}

TEST(ZXmlPyloOutputDevice, RefusesAGroupOutOfRangeButReportsTheCount)
{
    ZXmlPyloOutputDevice device("PyloOut", 1, 1, 0);
    uint32_t number = 0;
    ASSERT_TRUE(device.CreateOutputChannel(2, number, 0));
    const std::string before = device.GetSettings();
    number = 99;
    // With one group, index 1 is the first that names none. The count of 1 is still reported.
    EXPECT_FALSE(device.CreateOutputChannel(2, number, 1));
    EXPECT_EQ(number, 1u);
    EXPECT_EQ(device.GetSettings(), before);
}

TEST(ZXmlPyloOutputDevice, AddedGroupWritesItsCyclePeriod)
{
    ZXmlPyloOutputDevice device("PyloOut", 0, 1, 0);
    device.AddChannelGroup(66);
    uint32_t number = 0;
    // Value type 5 has no name: the channel is accepted and its DataType is written empty.
    ASSERT_TRUE(device.CreateOutputChannel(5, number, 0));
    EXPECT_EQ(device.GetNumberOfChannelGroups(), 1u);
    EXPECT_EQ(device.GetSettings(),
              "<BufferSize>1</BufferSize>\n<ChannelGroup>\n<CyclePeriod>66</CyclePeriod>\n"
              "<Channel>\n<Number>0</Number>\n<DataType></DataType>\n</Channel>\n</ChannelGroup>");
}

// A text of the caller's stands until the next channel or group makes the
// device's own again.
TEST(ZXmlPyloOutputDevice, KeepsACallersSettingsUntilTheNextChannel)
{
    ZXmlPyloOutputDevice device("PyloOut", 1, 1, 0);
    device.SetSettings("<Own/>");
    EXPECT_EQ(device.GetSettings(), "<Own/>");
    EXPECT_EQ(device.WriteXml(),
              "<OutputDevice id=\"PyloOut\">\n<Identity>Pylo output driver</Identity>\n<Settings>\n<Own/>\n"
              "</Settings>\n</OutputDevice>\n");
    // A copy takes over the caller's text as well as the groups.
    EXPECT_EQ(CloneAs(device)->GetSettings(), "<Own/>");
    uint32_t number = 0;
    ASSERT_TRUE(device.CreateOutputChannel(2, number, 0));
    EXPECT_EQ(device.GetSettings(),
              "<BufferSize>1</BufferSize>\n<ChannelGroup>\n"
              "<Channel>\n<Number>0</Number>\n<DataType>3D</DataType>\n</Channel>\n</ChannelGroup>");
    // An empty text collapses the element to a self-closing Settings tag.
    device.SetSettings("");
    EXPECT_EQ(device.WriteXml(),
              "<OutputDevice id=\"PyloOut\">\n<Identity>Pylo output driver</Identity>\n<Settings/>\n"
              "</OutputDevice>\n");
    // Adding a group also brings the built text back. Channel 0 reappears because SetSettings
    // replaced the text and left the groups alone.
    device.AddChannelGroup(0);
    EXPECT_EQ(device.GetSettings(),
              "<BufferSize>1</BufferSize>\n<ChannelGroup>\n"
              "<Channel>\n<Number>0</Number>\n<DataType>3D</DataType>\n</Channel>\n</ChannelGroup>"
              "<ChannelGroup>\n</ChannelGroup>");
}

TEST(ZXmlPyloOutputDevice, CloneOutlivesItsSource)
{
    auto device = std::make_unique<ZXmlPyloOutputDevice>("PyloOut", 2, 8, 4);
    uint32_t number = 0;
    ASSERT_TRUE(device->CreateOutputChannel(2, number, 1));
    const std::string text = device->WriteXml();
    std::unique_ptr<ZXmlPyloOutputDevice> clone = CloneAs(*device);
    // The source goes first, so a clone that shared its groups would be left with dangling
    // pointers.
    device.reset();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->WriteXml(), text);
    // The clone keeps numbering where the source stopped.
    ASSERT_TRUE(clone->CreateOutputChannel(1, number, 0));
    // Number 1 in group 0, although the earlier channel sits in group 1.
    EXPECT_EQ(number, 1u);
}

TEST(ZXmlPyloDevices, ControlAndFeedbackWriteOnlyTheDeviceBase)
{
    const ZXmlPyloControlDevice control("PyloCtl");
    const ZXmlPyloFeedbackDevice feedback("PyloFb");
    EXPECT_EQ(control.WriteXml(),
              "<ControlDevice id=\"PyloCtl\">\n<Identity>Pylo control driver</Identity>\n<Settings/>\n"
              "</ControlDevice>\n");
    EXPECT_EQ(feedback.WriteXml(),
              "<FeedbackDevice id=\"PyloFb\">\n<Identity>Pylo feedback driver</Identity>\n<Settings/>\n"
              "</FeedbackDevice>\n");
    // Clone returns a pointer to the base class, so this also checks that the copy still writes as
    // its own type.
    EXPECT_EQ(control.Clone()->WriteXml(), control.WriteXml());
    EXPECT_EQ(feedback.Clone()->WriteXml(), feedback.WriteXml());
}

}  // namespace
