/*
 * Compares the settings text of the file output device with literal strings, down to its line
 * breaks. The tests cover a fresh device, unusual field values, channels added one after another
 * and a change of the agent description. That description is set through the class and not on a
 * device, so the fixture sets it again before each test. The text is read back through
 * GetSettings, which shows what the device stored and not what a new WriteSettings call would
 * give.
 */
#include "setup_model/ZXmlFileOutputDevice.h"

#include <gtest/gtest.h>

namespace {

// The device the set-up root builds for debug output.
ZXmlFileOutputDevice DebugDevice()
{
    // Mode 2 reads "increment" and the first false reads "linear"; the true after block size 50
    // adds MergeOnClose, and the last false leaves out IgnoreDiskFullError.
    return ZXmlFileOutputDevice("___DEBUG_FILEOUT___", "DebugOut", 2, false, 0, 50, true, 101.0f, false, 1000);
}

class ZXmlFileOutputDeviceTest : public testing::Test {
protected:
    // Runs before each test, so the agent that the last test sets cannot leak into another one in
    // any run order.
    void SetUp() override { ZXmlDevice::SetAgent("Vorn", 2600, "3.1.0.0", ""); }
};

TEST_F(ZXmlFileOutputDeviceTest, FreshDeviceWritesTheDebugSettings)
{
    EXPECT_EQ(DebugDevice().GetSettings(),
              "<FileName>DebugOut</FileName>\n<ExistingFile>increment</ExistingFile>\n<BufferMode>linear</BufferMode>\n"
              "<BufferSize>0</BufferSize>\n<BlockSize>50</BlockSize>\n<MergeOnClose/>\n"
              "<PctDiskFullError>101.000000</PctDiskFullError>\n<CheckDiskSpacePeriodMs>1000</CheckDiskSpacePeriodMs>"
              "<ChannelGroup>\n</ChannelGroup>\n"
              "<Meta>\n<Agent>\n<Identity>2600</Identity>\n<Name>Vorn</Name>\n<Version>3.1.0.0</Version>\n"
              "<Settings></Settings>\n</Agent>\n</Meta>\n");
}

TEST_F(ZXmlFileOutputDeviceTest, IgnoreDiskFullSharesALineWithThePeriod)
{
    // Mode 7 has no name and leaves ExistingFile empty, and the ampersand in the file name must be
    // escaped.
    ZXmlFileOutputDevice device("F", "a&b.txt", 7, true, 10, 20, false, 95.5f, true, 250);
    const std::string settings = device.GetSettings();
    // Cuts off the agent part, which the test above already compares in full.
    EXPECT_EQ(settings.substr(0, settings.find("<Meta>")),
              "<FileName>a&amp;b.txt</FileName>\n<ExistingFile></ExistingFile>\n<BufferMode>cyclic</BufferMode>\n"
              "<BufferSize>10</BufferSize>\n<BlockSize>20</BlockSize>\n<PctDiskFullError>95.500000</PctDiskFullError>\n"
              "<IgnoreDiskFullError/><CheckDiskSpacePeriodMs>250</CheckDiskSpacePeriodMs><ChannelGroup>\n"
              "</ChannelGroup>\n");
}

TEST_F(ZXmlFileOutputDeviceTest, WritesChannelsByTheirPlace)
{
    struct Case {
        const char* name;
        int32_t dataType, rotation, nanMode;
        bool data, quality, status, stamp;
        const char *label, *quantity, *unit, *rotationUnit;
        uint32_t threshold;
        double nanValue;
        std::string body;   // the channel's text after its Number line
    };
    // Rotation code 9 appears in two rows: the 3D row must drop it along with the rotation unit,
    // the 6D row must write it by name. Type 5 has no word, and the two NaN rows cover the text
    // and the value form.
    const Case cases[] = {
        {"Plain1D", 1, 0, 0, true, false, false, false, "", "", "", "", 0, 0.0,
         "<Name>Plain1D</Name>\n<DataType>1D</DataType>\n<WriteData/>\n</Channel>\n"},
        {"ThreeDIgnoresRotation", 2, 9, 0, false, false, false, false, "", "", "mm", "deg", 0, 0.0,
         "<Name>ThreeDIgnoresRotation</Name>\n<DataType>3D</DataType>\n<Unit>mm</Unit>\n\n</Channel>\n"},
        {"SixDMatrix", 3, 9, 0, true, true, true, true, "L", "Q", "mm", "rad", 0, 0.0,
         "<Name>SixDMatrix</Name>\n<Label>L</Label>\n<Quantity>Q</Quantity>\n<DataType>6D</DataType>\n"
         "<RotationConvention>matrix-columnwise</RotationConvention>\n<Unit>mm</Unit>\n<RotationUnit>rad</RotationUnit>\n"
         "<WriteData/><WriteQuality/><WriteStatus/><WriteTimestamp/>\n</Channel>\n"},
        {"NaNText", 4, 0, 1, false, true, false, false, "", "", "", "", 3, 0.0,
         "<Name>NaNText</Name>\n<DataType>time</DataType>\n<NaNCode>NaN</NaNCode>\n"
         "<InvalidStatusThreshold>3</InvalidStatusThreshold><WriteQuality/>\n</Channel>\n"},
        {"NaNValue", 5, 0, 2, false, false, false, false, "", "", "", "", 8, -1.0,
         "<Name>NaNValue</Name>\n<DataType></DataType>\n<NaNCode>-1.000000</NaNCode>\n"
         "<InvalidStatusThreshold>8</InvalidStatusThreshold>\n</Channel>\n"},
    };
    // One device takes the channels of all rows, so the list grows through the loop.
    ZXmlFileOutputDevice device = DebugDevice();
    std::string channels;
    uint32_t expectedNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(device.AddChannel(c.name, c.dataType, c.rotation, c.data, c.quality, c.status, c.stamp, c.label,
                                    c.quantity, c.unit, c.rotationUnit, c.nanMode, c.threshold, c.nanValue),
                  expectedNumber);
        // Collects the expected text of the channels so far, so each round also checks that
        // earlier channels stayed unchanged and in place.
        channels += "<Channel>\n<Number>" + std::to_string(expectedNumber) + "</Number>\n" + c.body;
        ++expectedNumber;
        const std::string settings = device.GetSettings();
        // 15 is the length of the opening tag with its line break: 14 characters and one more.
        const size_t begin = settings.find("<ChannelGroup>\n") + 15;
        EXPECT_EQ(settings.substr(begin, settings.find("</ChannelGroup>") - begin), channels);
    }
}

TEST_F(ZXmlFileOutputDeviceTest, NewAgentReachesOnlySettingsBuiltAfterIt)
{
    ZXmlFileOutputDevice device = DebugDevice();
    ZXmlDevice::SetAgent("Ostrel", 7, "1.0", "<X/>");
    // The text was built in the constructor, before the new agent was set, so it still has the old
    // name.
    EXPECT_NE(device.GetSettings().find("<Name>Vorn</Name>"), std::string::npos);
    // Adding a channel rebuilds the whole text, which brings in the new agent.
    device.AddChannel("c", 1, 0, true, true, true, true, "", "", "", "", 0, 0, 0.0);
    // The agent's settings appear as an unescaped element.
    EXPECT_NE(device.GetSettings().find("<Identity>7</Identity>\n<Name>Ostrel</Name>\n<Version>1.0</Version>\n"
                                        "<Settings><X/></Settings>"),
              std::string::npos);
}

}  // namespace
