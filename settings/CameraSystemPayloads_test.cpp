// Every camera-system payload cut short anywhere: the decode fails and the
// object keeps every field it had. Golden payloads typed from the wire
// layouts; each object starts with every field away from the golden value,
// so that a field taken over from a cut payload shows.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/WireCursor.h"
#include "settings/ZDataExchangeMode.h"
#include "settings/ZTimingBoardSettings.h"
#include "settings/ZZ740CameraSettings.h"
#include "settings/ZZ740CycleSettings.h"
#include "settings/ZZ740SensorSettings.h"
#include "settings/testsupport/WireBytes.h"

namespace {

using settings_test::Hex;

// Auto window 1, first pixel 0, window 2046, exposure 0, intensities 10,
// 4086, 3000, peak 500, ratio 0.5.
const std::string kSensor = "01  00 00  FE 07  00 00 00 00  0A 00  F6 0F  B8 0B  F4 01  00 00 00 3F ";
// Board values 1 to 12 in key order.
const std::string kBoard = "01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C 00 ";

struct PayloadCase {
    std::string name;
    std::string golden;
    int shortResult;   // what Decode returns for a cut payload
    // Decodes the bytes into a changed object: its result, whether the
    // cursor ran out, and whether the object still equals a changed one.
    std::function<void(const std::vector<uint8_t>&, int&, bool&, bool&)> decode;
};

template <class T, class Change>
PayloadCase Case(std::string name, std::string golden, int shortResult, Change change)
{
    return {std::move(name), std::move(golden), shortResult,
            [change](const std::vector<uint8_t>& bytes, int& status, bool& overrun, bool& unchanged) {
                T reference;
                change(reference);
                T target;
                change(target);
                WireReader reader(bytes.data(), bytes.size());
                status = target.Decode(reader);
                overrun = reader.Overrun();
                unchanged = target.IsEqual(reference);
            }};
}

// Decoding stores what it finds, so a payload sets every field at once.
template <class T>
void DecodeFrom(T& object, const char* hex)
{
    const std::vector<uint8_t> bytes = Hex(hex);
    WireReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(object.Decode(reader), 0);
    ASSERT_EQ(reader.Consumed(), bytes.size());
}

// 0, 12, 1000, 70000, 20, 4000, 2500, 400, 0.25.
void ChangeSensor(ZZ740SensorSettings& sensor)
{
    DecodeFrom(sensor, "00  0C 00  E8 03  70 11 01 00  14 00  A0 0F  C4 09  90 01  00 00 80 3E");
}

void ChangeMode(ZDataExchangeMode& mode)
{
    DecodeFrom(mode, "05 06 07 08");
}

std::vector<PayloadCase> Cases()
{
    return {
        Case<ZZ740SensorSettings>("Sensor", kSensor, 0, ChangeSensor),
        Case<ZZ740CameraSettings>("Camera", "00 00 " + kSensor + kSensor + kSensor, 8501,
                                  [](ZZ740CameraSettings& camera) {
                                      camera.SetDigitalIO(0x0A);
                                      camera.SetTemperatureCompensation(1);
                                      for (size_t i = 0; i < 3; ++i) ChangeSensor(*camera.GetSensorSettings(i));
                                  }),
        // The default cycle (mask 16, interpolation mode 1, offset 0, 1100,
        // 800, 66666, measure mode 4, 2000, 150, delay 0, no time stamp, no
        // strober pulses, all cycles 1, stream latest) with board 92.
        Case<ZZ740CycleSettings>(
            "Cycle",
            "10 00  01 00  00 00 00 00  4C 04 00 00  20 03 00 00  6A 04 01 00  04  D0 07  96  00 00 00 00  00 00"
            "  00 00 00 00 00 00 00 00 00 00  01 00  00 01 00 00  5C 00 " + kBoard,
            8330,
            [](ZZ740CycleSettings& cycle) {
                cycle.SetThingsToObserve(28);
                cycle.SetTimeInterpolationMode(3);
                cycle.SetTimeInterpolationOffset(-12);
                cycle.SetExposurePeriod(2000);
                cycle.SetExposureActiveInterval(1500);
                cycle.SetCyclePeriod(40000);
                cycle.SetMeasureMode(65);
                cycle.SetTargetPeakIntensity(1800);
                cycle.SetVoltage(120);
                cycle.SetMarkerActivationDelay(250);
                cycle.SetUseTimeStamp(1);
                for (size_t i = 0; i < 5; ++i) cycle.SetPulsesToSendToStroberPort(i, static_cast<uint16_t>(i + 1));
                cycle.SetGetAllCyclesAtNextCall(0);
                cycle.SetDataExchangeModeCode(8);
                cycle.SetControllerInterfaceSettings(std::make_unique<ZTimingBoardSettings>());
            }),
        Case<ZTimingBoardSettings>("TimingBoard", kBoard, 0, [](ZTimingBoardSettings&) {}),
        Case<ZDataExchangeMode>("DataExchangeMode", "00 01 00 00", 0, ChangeMode),
    };
}

TEST(CameraSystemPayloads, EveryCutPayloadFailsAndChangesNothing)
{
    for (const PayloadCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> golden = Hex(c.golden);
        for (size_t size = 0; size < golden.size(); ++size) {
            SCOPED_TRACE(size);
            const std::vector<uint8_t> cut(golden.begin(), golden.begin() + static_cast<std::ptrdiff_t>(size));
            int status = -1;
            bool overrun = false;
            bool unchanged = false;
            c.decode(cut, status, overrun, unchanged);
            EXPECT_EQ(status, c.shortResult);
            EXPECT_TRUE(overrun);
            EXPECT_TRUE(unchanged);
        }
        int status = -1;
        bool overrun = true;
        bool unchanged = true;
        c.decode(golden, status, overrun, unchanged);
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(overrun);
        EXPECT_FALSE(unchanged);   // the whole payload is taken over
    }
}

}  // namespace
