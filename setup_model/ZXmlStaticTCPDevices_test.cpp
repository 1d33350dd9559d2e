/*
 * Checks the exact text that the static TCP devices write, since the output is compared character
 * by character, line feeds included. The cases go from a device without channels, through one
 * channel each of three value types, to copies that must work after their source is gone.
 */
#include "setup_model/ZXmlStaticTCPDevices.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(ZXmlStaticTCPOutputDevice, WithoutChannelsWritesTheThresholdAlone)
{
    const ZXmlStaticTCPOutputDevice device("ScannerOut", 0, -1);
    EXPECT_EQ(device.GetSettings(), "<InvalidThreshold>-1</InvalidThreshold>\n");
    // The settings text ends with its own line feed and the device writes another after it, hence
    // the empty line before the closing tag.
    EXPECT_EQ(device.WriteXml(),
              "<OutputDevice id=\"ScannerOut\">\n<Identity>Static TCP interface output driver</Identity>\n"
              "<Settings>\n<InvalidThreshold>-1</InvalidThreshold>\n\n</Settings>\n</OutputDevice>\n");
}

TEST(ZXmlStaticTCPOutputDevice, WritesChannelsInOneGroup)
{
    ZXmlStaticTCPOutputDevice device("ScannerOut", 16, 3);
    EXPECT_EQ(device.AddChannel(3, "%.3f %.3f %.3f %.5f %.5f %.5f\r\n", "<none>", 3), 0u);
    // Passes representation 3 for a 3D value to show that no RotationConvention element results.
    EXPECT_EQ(device.AddChannel(2, "%f;%f;%f", "x", 3), 1u);
    // Type 4 is a time, whose DataType element is expected to be empty.
    EXPECT_EQ(device.AddChannel(4, "%f", "-", 0), 2u);
    EXPECT_EQ(device.GetSettings(),
              "<BufferSize>16</BufferSize>\n"
              "<InvalidThreshold>3</InvalidThreshold>\n"
              "<ChannelGroup>\n"
              "<Channel>\n<Number>0</Number>\n<DataType>6D</DataType>\n"
              "<RotationConvention>roll-pitch-yaw</RotationConvention>\n"
              "<ValidFormatString>%.3f %.3f %.3f %.5f %.5f %.5f\r\n</ValidFormatString>\n"
              "<InvalidFormatString>&lt;none&gt;</InvalidFormatString></Channel>\n"
              "<Channel>\n<Number>1</Number>\n<DataType>3D</DataType>\n"
              "<ValidFormatString>%f;%f;%f</ValidFormatString>\n"
              "<InvalidFormatString>x</InvalidFormatString></Channel>\n"
              "<Channel>\n<Number>2</Number>\n<DataType></DataType>\n"
              "<ValidFormatString>%f</ValidFormatString>\n"
              "<InvalidFormatString>-</InvalidFormatString></Channel>\n"
              "</ChannelGroup>\n");
}

TEST(ZXmlStaticTCPOutputDevice, CloneOutlivesItsSource)
{
    auto device = std::make_unique<ZXmlStaticTCPOutputDevice>("ScannerOut", 0, -1);
    device->AddChannel(3, "%f", "n", 9);
    const std::string text = device->WriteXml();
    std::unique_ptr<ZXmlStaticTCPOutputDevice> clone = CloneAs(*device);
    device.reset();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->WriteXml(), text);
    // Number 1 shows that the clone holds the copied channel itself and not just the finished
    // text; a clone with an empty list would return 0.
    EXPECT_EQ(clone->AddChannel(1, "%f", "n", 0), 1u);

    const ZXmlStaticTCPFeedbackDevice feedback("ScannerFb");
    EXPECT_EQ(feedback.WriteXml(),
              "<FeedbackDevice id=\"ScannerFb\">\n<Identity>Static TCP interface feedback driver</Identity>\n"
              "<Settings/>\n</FeedbackDevice>\n");
    EXPECT_EQ(feedback.Clone()->WriteXml(), feedback.WriteXml());
}

}  // namespace
