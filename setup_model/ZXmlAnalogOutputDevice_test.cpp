/*
 * Checks the analog output and Catman devices through the text they write and the values they
 * return. Most expectations compare whole strings, line feeds included, so a changed space, line
 * end or element order in a writer fails here. Each test builds its own device, because channel
 * numbers and settings text build up with every channel added. The refusal test also reads the
 * thread's error handler, where the failed call leaves its root error.
 */
#include "setup_model/ZXmlAnalogOutputDevice.h"

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "setup_model/ZXmlCatmanOutputDevice.h"

namespace {

// The array takes its size from the braces, so three values make a three-component offset or scale
// and one value a single component.
FltArray Values(std::initializer_list<double> values)
{
    FltArray array(static_cast<int>(values.size()));
    int i = 0;
    for (double value : values) array[i++] = value;
    return array;
}

TEST(ZXmlAnalogOutputDevice, KeepsItsSettingsInStepWithItsChannels)
{
    ZXmlAnalogOutputDevice device("Analog", 5);
    // Read before a channel is added: the constructor alone must already have written the
    // settings, with an empty channel group.
    EXPECT_EQ(device.GetSettings(), "<InvalidStatusThreshold>5</InvalidStatusThreshold>\n<ChannelGroup></ChannelGroup>");
    EXPECT_EQ(device.CreateOutputChannel(1, Values({0.5, -1, 2}), Values({1, 1, 1}), 1), 0);
    // Rotation code 1 is written as quaternion. Offset components print in short form (0.5, -1,
    // 2), unlike the six decimals of the Catman settings.
    EXPECT_EQ(device.GetSettings(),
              "<InvalidStatusThreshold>5</InvalidStatusThreshold>\n<ChannelGroup><Channel>\n<Number>1</Number>\n"
              "<RotationConvention>quaternion</RotationConvention>\n<Offset>[0.5;\n -1;\n 2]</Offset>\n"
              "<Scale>[1;\n 1;\n 1]</Scale>\n</Channel>\n</ChannelGroup>");
    EXPECT_EQ(device.WriteXml(), "<OutputDevice id=\"Analog\">\n<Identity>Analog output driver for sarvelin</Identity>\n"
                                 "<Settings>\n" + device.GetSettings() + "\n</Settings>\n</OutputDevice>\n");
}

TEST(ZXmlAnalogOutputDevice, RefusesANumberInUse)
{
    ZXmlAnalogOutputDevice device("Analog", 0);
    EXPECT_EQ(device.CreateOutputChannel(1, Values({0}), Values({1}), 0), 0);
    EXPECT_EQ(device.CreateOutputChannel(2, Values({0}), Values({1}), 0), 0);
    const std::string before = device.GetSettings();
    // Offset, scale and rotation code all differ from those stored for channel 1, so overwriting
    // it instead of refusing would change the text compared with the snapshot.
    EXPECT_EQ(device.CreateOutputChannel(1, Values({9}), Values({9}), 3), 1224000);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), 1224000);
    // The hex escape ends after A7 only because Z is not a hex digit; a message starting with 0-9
    // or A-F would need a split literal.
    EXPECT_EQ(GetThreadErrorHandler()->EncodeToString(),
              "1224000\xA7ZXmlAnalogOutputDevice::CreateOutputChannel() Error\n\t Channel number is already in use");
    EXPECT_EQ(device.GetSettings(), before);
    // A rotation code outside the table is named "none", never read past it.
    EXPECT_EQ(device.CreateOutputChannel(3, Values({0}), Values({1}), 99), 0);
    EXPECT_NE(device.GetSettings().find("<Number>3</Number>\n<RotationConvention>none</RotationConvention>"),
              std::string::npos);
}

TEST(ZXmlCatmanOutputDevice, NumbersChannelsByTheValuesTheyOccupy)
{
    ZXmlCatmanOutputDevice device("Catman", 100, true, 0.0f, 50.0);
    // Each step is three plus the values of the rotation code: a quaternion gives 1 + 3 + 4 = 8,
    // Euler angles 8 + 3 + 3 = 14, code 0 adds three alone (17, then 20), and a matrix 20 + 3 + 9
    // = 32.
    EXPECT_EQ(device.AddChannel("Pose", 3, 1, "mm"), 1);
    EXPECT_EQ(device.AddChannel("Euler", 3, 4, "mm"), 8);
    EXPECT_EQ(device.AddChannel("Tip", 2, 0, "mm"), 14);
    EXPECT_EQ(device.AddChannel("Next", 1, 0, ""), 17);
    EXPECT_EQ(device.AddChannel("Matrix", 3, 9, ""), 20);
    // Data type 4 has no word, so its element is written empty.
    EXPECT_EQ(device.AddChannel("Time", 4, 0, "s"), 32);
    EXPECT_EQ(device.GetSettings(),
              "<BufferSize>100</BufferSize>\n<SendInvalidAs>NaN</SendInvalidAs>\n<MaxFrequency_Hz>50.000000"
              "</MaxFrequency_Hz><ChannelGroup>\n"
              "<Channel>\n<Number>1</Number>\n<Name>Pose</Name><DataType>6D</DataType>"
              "<RotationConvention>quaternion</RotationConvention><Unit>mm</Unit></Channel>\n"
              "<Channel>\n<Number>8</Number>\n<Name>Euler</Name><DataType>6D</DataType>"
              "<RotationConvention>zyz-euler</RotationConvention><Unit>mm</Unit></Channel>\n"
              "<Channel>\n<Number>14</Number>\n<Name>Tip</Name><DataType>3D</DataType><Unit>mm</Unit></Channel>\n"
              "<Channel>\n<Number>17</Number>\n<Name>Next</Name><DataType>1D</DataType><Unit></Unit></Channel>\n"
              "<Channel>\n<Number>20</Number>\n<Name>Matrix</Name><DataType>6D</DataType>"
              "<RotationConvention>matrix-columnwise</RotationConvention><Unit></Unit></Channel>\n"
              "<Channel>\n<Number>32</Number>\n<Name>Time</Name><DataType></DataType><Unit>s</Unit></Channel>\n"
              "</ChannelGroup>");
}

TEST(ZXmlCatmanOutputDevice, WritesTheInvalidValueOnTheFrequencyLine)
{
    ZXmlCatmanOutputDevice device("Catman", -1, false, -1.5f, 1000.25);
    // A numeric invalid value is followed by the frequency on the same line, whereas NaN ends its
    // line. Both -1.5 and 1000.25 are exact in binary, so their six decimals are exact too.
    EXPECT_EQ(device.GetSettings(), "<BufferSize>-1</BufferSize>\n<SendInvalidAs>-1.500000</SendInvalidAs>"
                                    "<MaxFrequency_Hz>1000.250000</MaxFrequency_Hz><ChannelGroup>\n</ChannelGroup>");
}

TEST(ZXmlCatmanOutputDevice, CloneFollowsItsOwnNumbering)
{
    ZXmlCatmanOutputDevice device("Catman", 100, true, 0.0f, 50.0);
    device.AddChannel("Pose", 3, 1, "mm");
    const std::string settings = device.GetSettings();
    // Original and copy both stand at next number 8. Each then hands out 8 for itself, and adding
    // to the copy leaves the original's settings alone.
    std::unique_ptr<ZXmlCatmanOutputDevice> copy = CloneAs(device);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->AddChannel("More", 1, 0, ""), 8);
    EXPECT_EQ(device.GetSettings(), settings);
    EXPECT_EQ(device.AddChannel("Own", 1, 0, ""), 8);
}

TEST(ZXmlCatmanControlDevice, WritesItsIdentity)
{
    EXPECT_EQ(ZXmlCatmanControlDevice("C").WriteXml(),
              "<ControlDevice id=\"C\">\n<Identity>Catman control driver</Identity>\n<Settings/>\n</ControlDevice>\n");
}

}  // namespace
