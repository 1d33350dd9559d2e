// Camera and sensor settings: golden payloads and dumps written by hand, the
// settings-file form and the four digital lines.

#include "settings/ZZ740CameraSettings.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "settings/ZZ740SensorSettings.h"
#include "settings/testsupport/SettingsDocuments.h"
#include "settings/testsupport/WireBytes.h"

namespace {

using settings_test::Body;
using settings_test::Encoded;
using settings_test::Hex;
using settings_test::Read;
using settings_test::Without;
using settings_test::Write;

// Auto window 1, first pixel 0, window 2046 (0x7FE), exposure 0, minimum
// intensity 10, maximum 4086 (0xFF6), selected maximum 3000 (0xBB8), peak
// 500 (0x1F4), ratio 0.5 (0x3F000000).
const char kDefaultSensor[] = "01  00 00  FE 07  00 00 00 00  0A 00  F6 0F  B8 0B  F4 01  00 00 00 3F";

// The settings-file body of a sensor left at its defaults, keys in the order they are written. The
// values are those of kDefaultSensor, so a changed default has to be changed in both places: 2046
// here is FE 07 there.
std::string SensorLines(const char* autoWindow = "1")
{
    return std::string("<AutoWindowSelection>") + autoWindow +
           "</AutoWindowSelection>\n<FirstPixelIndex>0</FirstPixelIndex>\n<WindowSize>2046</WindowSize>\n"
           "<ExposureTime>0</ExposureTime>\n<MinIntensityFullWindow>10</MinIntensityFullWindow>\n"
           "<MaxIntensityFullWindow>4086</MaxIntensityFullWindow>\n"
           "<MaxIntensitySelectedWindow>3000</MaxIntensitySelectedWindow>\n"
           "<MinPeakHeightSelectedWindow>500</MinPeakHeightSelectedWindow>\n"
           "<MaxSecondPeakRatio>0.5</MaxSecondPeakRatio>\n";
}

// Each of the nine fields gets a value other than its default, so a field that is skipped shows
// up. 70000 does not fit in 16 bits, which makes the exposure time use its third byte, and 0.25 is
// exact in binary, so text and float compare without rounding.
ZZ740SensorSettings ChangedSensor(uint32_t index)
{
    ZZ740SensorSettings sensor(index);
    sensor.SetAutoWindowSelection(0);
    sensor.SetFirstPixelIndex(12);
    sensor.SetWindowSize(1000);
    sensor.SetExposureTime(70000);
    sensor.SetMinIntensityFullWindow(20);
    sensor.SetMaxIntensityFullWindow(4000);
    sensor.SetMaxIntensitySelectedWindow(2500);
    sensor.SetMinPeakHeightSelectedWindow(400);
    sensor.SetMaxSecondPeakRatio(0.25f);
    return sensor;
}

TEST(ZZ740SensorSettings, DefaultPayloadIsGolden)
{
    ZZ740SensorSettings sensor;
    // The 21 bytes are 1 + 2 + 2 + 4 + 2 + 2 + 2 + 2 + 4, lowest byte first within a field.
    EXPECT_EQ(Encoded(sensor), Hex(kDefaultSensor));
}

TEST(ZZ740SensorSettings, ChangedPayloadDecodesBack)
{
    // The sensor index is not part of the payload but counts in IsEqual. A default-constructed
    // sensor has index 0, so only with 0 here can the decoded sensor equal this one.
    ZZ740SensorSettings sensor = ChangedSensor(0);
    // 12, 1000 = 0x3E8, 70000 = 0x11170, 20, 4000 = 0xFA0, 2500 = 0x9C4, 400 = 0x190, 0.25 = 0x3E800000
    const std::vector<uint8_t> golden = Hex("00  0C 00  E8 03  70 11 01 00  14 00  A0 0F  C4 09  90 01  00 00 80 3E");
    EXPECT_EQ(Encoded(sensor), golden);
    ZZ740SensorSettings decoded;
    WireReader reader(golden.data(), golden.size());
    EXPECT_EQ(decoded.Decode(reader), 0u);
    EXPECT_TRUE(decoded.IsEqual(sensor));
}

TEST(ZZ740SensorSettings, IndexTakesPartInEqualityAndCopies)
{
    ZZ740SensorSettings second(2);
    ZZ740SensorSettings first(0);
    // Both hold default values, so the index alone makes them differ; Assign has to take it along
    // for the later checks to hold.
    EXPECT_FALSE(first.IsEqual(second));
    first.Assign(second);
    EXPECT_TRUE(first.IsEqual(second));
    EXPECT_EQ(first.GetSensorIndex(), 2u);
}

TEST(ZZ740SensorSettings, PrintsNineLines)
{
    ZZ740SensorSettings sensor = ChangedSensor(1);
    // 0xFF is -1 as a signed byte, and it must appear as that number. The index 1 appears nowhere
    // in the text, as the "Sensor #" heading comes from the camera.
    sensor.SetAutoWindowSelection(0xFF);
    std::ostringstream stream;
    sensor.Print(stream);
    EXPECT_EQ(stream.str(),
              "\n\tAuto window selection = -1"
              "\n\tFirst pixel index = 12"
              "\n\tWindow size = 1000"
              "\n\tExposure time = 70000"
              "\n\tMinimum intensity full window = 20"
              "\n\tMaximum intensity full window= 4000"
              "\n\tMaximum intensity selected window= 2500"
              "\n\tMinimum peak height = 400"
              "\n\tMaximum second peak ratio = 0.25");
}

TEST(ZZ740SensorSettings, ArchiveRoundTripAndFirstMissingKey)
{
    ZZ740SensorSettings sensor = ChangedSensor(0);
    sensor.SetAutoWindowSelection(0xFF);   // stored as a signed byte
    const std::string document = Write(sensor, "Sensor");
    EXPECT_EQ(Body(document, "Sensor"),
              "<AutoWindowSelection>-1</AutoWindowSelection>\n<FirstPixelIndex>12</FirstPixelIndex>\n"
              "<WindowSize>1000</WindowSize>\n<ExposureTime>70000</ExposureTime>\n"
              "<MinIntensityFullWindow>20</MinIntensityFullWindow>\n"
              "<MaxIntensityFullWindow>4000</MaxIntensityFullWindow>\n"
              "<MaxIntensitySelectedWindow>2500</MaxIntensitySelectedWindow>\n"
              "<MinPeakHeightSelectedWindow>400</MinPeakHeightSelectedWindow>\n"
              "<MaxSecondPeakRatio>0.25</MaxSecondPeakRatio>\n");
    ZZ740SensorSettings readBack;
    ASSERT_EQ(Read(document, "Sensor", readBack), 0);
    EXPECT_TRUE(readBack.IsEqual(sensor));

    // The order matters: the position in this list is also the offset of the error code, so
    // leaving out "WindowSize", entry 2, must report 8402.
    const char* keys[] = {"AutoWindowSelection", "FirstPixelIndex", "WindowSize", "ExposureTime",
                          "MinIntensityFullWindow", "MaxIntensityFullWindow", "MaxIntensitySelectedWindow",
                          "MinPeakHeightSelectedWindow", "MaxSecondPeakRatio"};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(keys[i]);
        ZZ740SensorSettings target;
        EXPECT_NE(Read(Without(document, keys[i]), "Sensor", target), 0);
        EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(8400 + i));
    }
}

TEST(ZZ740CameraSettings, DefaultPayloadIsGolden)
{
    ZZ740CameraSettings camera;
    // Two bytes of the camera's own and three sensors of 21: 2 + 63 = 65.
    EXPECT_EQ(camera.GetEncodedSize(), 65u);
    const std::string sensor = kDefaultSensor;
    EXPECT_EQ(Encoded(camera), Hex("00 00 " + sensor + " " + sensor + " " + sensor));
}

TEST(ZZ740CameraSettings, DigitalLinesComeBeforeCompensationOnTheWire)
{
    ZZ740CameraSettings camera;
    camera.SetDigitalIO(0x0A);
    camera.SetTemperatureCompensation(1);
    *camera.GetSensorSettings(1) = ChangedSensor(1);
    const std::vector<uint8_t> bytes = Encoded(camera);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2), Hex("0A 01"));
    // Sensor 1 follows the two camera bytes and the 21 bytes of sensor 0, so it fills positions 23
    // to 43.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 23, bytes.begin() + 44),
              Hex("00  0C 00  E8 03  70 11 01 00  14 00  A0 0F  C4 09  90 01  00 00 80 3E"));
    ZZ740CameraSettings decoded;
    WireReader reader(bytes.data(), bytes.size());
    EXPECT_EQ(decoded.Decode(reader), 0u);
    EXPECT_EQ(reader.Consumed(), 65u);
    // This holds although no index is sent: the decoded camera's own sensor 1 already has index 1,
    // the one given to ChangedSensor above.
    EXPECT_TRUE(decoded.IsEqual(camera));
}

TEST(ZZ740CameraSettings, SensorIndexAboveTwoGivesTheLast)
{
    ZZ740CameraSettings camera;
    // Comparing the pointers shows that index 5 gives the very object held as sensor 2, not an
    // equal copy.
    EXPECT_EQ(camera.GetSensorSettings(5), camera.GetSensorSettings(2));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(camera.GetSensorSettings(i)->GetSensorIndex(), i);
}

TEST(ZZ740CameraSettings, CopiesHaveTheirOwnSensors)
{
    ZZ740CameraSettings source;
    source.SetDigitalIO(9);
    *source.GetSensorSettings(2) = ChangedSensor(2);
    const ZZ740CameraSettings constructed(source);
    ZZ740CameraSettings assigned;
    assigned = source;
    const ZZ740CameraSettings* copies[] = {&constructed, &assigned};
    for (const ZZ740CameraSettings* copy : copies) {
        EXPECT_TRUE(copy->IsEqual(source));
        EXPECT_NE(copy->GetSensorSettings(2), source.GetSensorSettings(2));
    }
    // The change must stay in the source. If the copy shared its sensors, both would show window
    // size 1 and still be equal.
    source.GetSensorSettings(2)->SetWindowSize(1);
    EXPECT_FALSE(constructed.IsEqual(source));
}

TEST(ZZ740CameraSettings, PrintsDigitalLinesHighestFirst)
{
    ZZ740CameraSettings camera;
    camera.SetDigitalIO(5);
    camera.SetTemperatureCompensation(1);
    std::ostringstream stream;
    camera.Print(stream);
    std::string expected = "\n\n\nZ740 Camera Settings: \n===================== \nDigital IO 0 4 0 1\n"
                           "Temperature compensation 1\n";
    for (int i = 0; i < 3; ++i) {
        expected += "\n\nSensor #" + std::to_string(i) +
                    "\n--------"
                    "\n\tAuto window selection = 1"
                    "\n\tFirst pixel index = 0"
                    "\n\tWindow size = 2046"
                    "\n\tExposure time = 0"
                    "\n\tMinimum intensity full window = 10"
                    "\n\tMaximum intensity full window= 4086"
                    "\n\tMaximum intensity selected window= 3000"
                    "\n\tMinimum peak height = 500"
                    "\n\tMaximum second peak ratio = 0.5";
    }
    EXPECT_EQ(stream.str(), expected);

    camera.SetDigitalIO(0x0F);
    std::ostringstream allOn;
    camera.Print(allOn);
    EXPECT_NE(allOn.str().find("Digital IO 8 4 2 1\n"), std::string::npos);
}

TEST(ZZ740CameraSettings, WritesLinesAsTheirBitValues)
{
    ZZ740CameraSettings camera;
    camera.SetDigitalIO(5);
    std::string body = "<TemperatureCompensation>0</TemperatureCompensation>\n"
                       "<DigitalIO>\n<cell0>1</cell0>\n<cell1>0</cell1>\n<cell2>4</cell2>\n<cell3>0</cell3>\n"
                       "</DigitalIO>\n<SensorSettings>\n";
    for (int i = 0; i < 3; ++i) {
        const std::string cell = "SensorSettings" + std::to_string(i);
        body += "<" + cell + ">\n" + SensorLines() + "</" + cell + ">\n";
    }
    body += "</SensorSettings>\n";
    EXPECT_EQ(Body(Write(camera, "Camera"), "Camera"), body);
}

// Every line survives a write and a read. Before, the reader took only the
// lowest bit of each cell, so lines 1 to 3 (stored as 2, 4 and 8) were lost.
TEST(ZZ740CameraSettings, EveryDigitalLineSurvivesTheSettingsFile)
{
    // Four lines give 16 combinations, so each line is tried both on and off beside each setting
    // of the others.
    for (uint8_t lines = 0; lines < 16; ++lines) {
        SCOPED_TRACE(static_cast<int>(lines));
        ZZ740CameraSettings source;
        source.SetDigitalIO(lines);
        ZZ740CameraSettings target;
        ASSERT_EQ(Read(Write(source, "Camera"), "Camera", target), 0);
        EXPECT_EQ(target.GetDigitalIO(), lines);
    }
    // Files that hold 0 or 1 per cell read the same way.
    ZZ740CameraSettings source;
    std::string document = Write(source, "Camera");
    // 16 is the length of the cell's text. Should the cell not be found, replace throws on the
    // npos position and the test fails instead of passing on an unchanged document.
    document.replace(document.find("<cell1>0</cell1>"), 16, "<cell1>1</cell1>");
    document.replace(document.find("<cell3>0</cell3>"), 16, "<cell3>1</cell3>");
    ZZ740CameraSettings target;
    ASSERT_EQ(Read(document, "Camera", target), 0);
    // A cell counts as on when it is not zero, and its position gives the bit: 1 in cells 1 and 3
    // makes 2 + 8 = 0x0A.
    EXPECT_EQ(target.GetDigitalIO(), 0x0A);
}

TEST(ZZ740CameraSettings, ReadStopsAtTheFirstFailingKey)
{
    ZZ740CameraSettings source;
    source.SetDigitalIO(3);
    source.SetTemperatureCompensation(1);
    *source.GetSensorSettings(0) = ChangedSensor(0);
    *source.GetSensorSettings(1) = ChangedSensor(1);
    const std::string document = Write(source, "Camera");

    ZZ740CameraSettings noCompensation;
    EXPECT_NE(Read(Without(document, "TemperatureCompensation"), "Camera", noCompensation), 0);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(8506));
    // The document holds 3 for the lines, but the compensation is read first and its failure ends
    // the reading, so they keep their default.
    EXPECT_EQ(noCompensation.GetDigitalIO(), 0);

    std::string threeCells = document;
    threeCells = Without(threeCells, "cell3");
    ZZ740CameraSettings shortLines;
    EXPECT_NE(Read(threeCells, "Camera", shortLines), 0);
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(8504));
    EXPECT_EQ(shortLines.GetTemperatureCompensation(), 1);
    // Cells 0 and 1 were there with 1 and 2, yet nothing of them is taken over: the lines change
    // only after all four cells have been read.
    EXPECT_EQ(shortLines.GetDigitalIO(), 0);

    // Sensor 1 lacks a key: sensor 0 is read, sensor 2 is not reached.
    std::string secondSensorBroken = document;
    // The search for the key starts at sensor 1's element because sensor 0 has a "WindowSize" too.
    // The erase includes the line break, hence the + 1.
    const size_t second = secondSensorBroken.find("<SensorSettings1>");
    const size_t window = secondSensorBroken.find("<WindowSize>", second);
    secondSensorBroken.erase(window, secondSensorBroken.find('\n', window) + 1 - window);
    ZZ740CameraSettings partial;
    EXPECT_NE(Read(secondSensorBroken, "Camera", partial), 0);
    // The sensor reports its own missing key with 8402 and the camera adds 8502 on top, so both
    // codes must be present.
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(8402));
    EXPECT_TRUE(GetThreadErrorHandler()->ContainsErrorCode(8502));
    // What was read before the failure stays in the object. Unlike Decode, reading a file does not
    // restore the earlier state.
    EXPECT_TRUE(partial.GetSensorSettings(0)->IsEqual(*source.GetSensorSettings(0)));
    EXPECT_EQ(partial.GetDigitalIO(), 3);
}

}  // namespace
