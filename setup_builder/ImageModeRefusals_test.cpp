// Every refusal of the inactive Aerotip and the two image modes: the code, the
// thread's root error text with its parameters, and a document and records
// exactly as they were before the call.

#include "setup_builder/ZVornXmlBuilder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "setup_builder/testsupport/AerotipProbe.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"

namespace {

// One refused call with the state it starts from. The first five fields are given by each case;
// the last two have defaults, so a case names them only when it needs a special state. A case that
// changes the pulses but prepares nothing passes {} for `prepare` to reach the last field.
struct ImageModeRefusal {
    const char* name;
    bool defineCameras;   // C1, C2 with the LEDs of `pulses` and a cycle of 10000 us
    // Runs the operation under test and hands back its return code, which must equal `code`, as
    // must the thread's error code.
    std::function<int(ZVornXmlBuilder&)> call;
    int code;
    std::string text;     // the root error text with its parameters
    std::function<void(ZVornXmlBuilder&)> prepare = {};   // after the cameras, before the call
    std::array<uint16_t, 5> pulses = kAerotipPulses;       // 9 LEDs a camera
};

// Names the case in a failure report instead of dumping its bytes.
void PrintTo(const ImageModeRefusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class ImageModeRefusalTest : public testing::TestWithParam<ImageModeRefusal> {};

// Takes a snapshot of the document and the records just before the call and compares both
// afterwards. A refusal therefore has to be decided before the first write, or whatever was
// written must be taken back. An operation that gains a new check needs a case here for it.
TEST_P(ImageModeRefusalTest, ReportsAndLeavesEverythingAsItWas)
{
    const ImageModeRefusal& refusal = GetParam();
    ZVornXmlBuilder builder(0);
    ZVornXmlBuilderTestAccess access(builder);
    // Built for every case but handed to the builder only when the case asks for it. Without
    // Define the builder knows no camera, and even "C1" is refused.
    TestCameraSystem cameras({"C1", "C2"}, refusal.pulses);
    if (refusal.defineCameras) {
        ASSERT_EQ(cameras.Define(builder), 0);
        // A probe already in the records, which a refusal must not touch.
        ASSERT_EQ(builder.DefineInactiveAerotip("C1", "A0", 1, ZProbeSettings(), ZTemperatureSettings()), 0);
    }
    // Calling an empty std::function throws, so cases without a preparation skip this step.
    if (refusal.prepare) refusal.prepare(builder);
    // The snapshot comes after the preparation: what Reset changes in a case that starts anew
    // belongs to the state before the call and is not held against the refusal.
    const std::string document = access.Document();
    const std::string records = RecordsText(access);

    EXPECT_EQ(refusal.call(builder), refusal.code);
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCode(), refusal.code);
    // A count of 1 means that the refusal is reported once, with no second error added by an outer
    // operation on the way back.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 1);
    // The text holds the unfilled placeholders followed by the parameters in brackets, so a
    // changed parameter name or order fails here even when the code is right.
    EXPECT_EQ(GetThreadErrorHandler()->GetRootErrorText(), refusal.text);
    EXPECT_EQ(access.Document(), document);
    EXPECT_EQ(RecordsText(access), records);
}

// Leaves the other settings at their defaults, so the button delay is the only probe setting that
// can cause a refusal.
ZProbeSettings ProbeWithButtonDelay(int32_t delay_ms)
{
    ZProbeSettings probe;
    probe.SetScanningButtonDelay_ms(delay_ms);
    return probe;
}

// Uses the serial A1, while the probe entered beforehand is A0. A record written in spite of the
// refusal would show as an additional probe and could not hide behind an existing entry.
int InactiveAerotip(ZVornXmlBuilder& builder, const std::string& camera, int32_t buttonDelay_ms = 0)
{
    return builder.DefineInactiveAerotip(camera, "A1", 1, ProbeWithButtonDelay(buttonDelay_ms), ZTemperatureSettings());
}

// The count is unsigned, so the cases can pass values up to 4294967295; the type itself rules out
// a negative one.
int AerotipImageMode(ZVornXmlBuilder& builder, const std::string& camera, uint32_t averaging,
                     int32_t buttonDelay_ms = 0)
{
    return builder.AerotipImageMode(camera, "A1", 1, ProbeWithButtonDelay(buttonDelay_ms), ZTemperatureSettings(),
                                    averaging, false);
}

// The count is signed here, unlike that of the Aerotip image mode, which is why a negative one has
// a refusal of its own. The default of 6 is accepted, so a case that leaves it out is refused for
// another argument. The trigger types used are 0 for a command, 1 for the distance and 2 for the
// time.
int ImageMode(ZVornXmlBuilder& builder, const std::string& camera, std::vector<int> leds, int32_t type,
              int32_t time_ms, int32_t delay_ms, int averaging = 6)
{
    ZImageModeSettings settings;
    settings.SetTriggerType(type);
    settings.SetTriggerTime_ms(time_ms);
    settings.SetDistanceTriggerDelay_ms(delay_ms);
    return builder.DefineImageMode(camera, settings, leds, Vector(0.0, 0.0, 0.0, 1.0), averaging);
}

// A document started anew keeps its cameras but has no cycle period.
void StartAnew(ZVornXmlBuilder& builder)
{
    builder.Reset(0);
}

// The constants below end before the parameters. Each case appends its own, such as
// (&cameraSerial="C3"), and a refusal without parameters uses the constant alone.
const std::string kImageCamera =
    "ZVornXmlBuilder:DefineImageMode() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
    "(ZVORNXMLBUILDER_DEFINEIMAGEMODE_CAMERANOTDEFINED)";
const std::string kImageNoLeds =
    "ZVornXmlBuilder::DefineImageMode() Error \n\t There are no leds defined for the image mode. \n\t "
    "(ZVORNXMLBUILDER_DEFINEIMAGEMODE_NOIMAGELEDS)";
// Only the time and distance triggers can meet this refusal, because they turn milliseconds into
// cycles and divide by the period. A command trigger is accepted with a period of 0.
const std::string kImageCyclePeriod =
    "ZVornXmlBuilder::DefineImageMode() Error \n\t The cycle period is 0: the time and distance triggers need the "
    "camera system. \n\t (ZVORNXMLBUILDER_DEFINEIMAGEMODE_CYCLEPERIODISZERO)";
const std::string kImageAveraging =
    "ZVornXmlBuilder::DefineImageMode() Error \n\t The averaging count ${averaging} is negative. \n\t "
    "(ZVORNXMLBUILDER_DEFINEIMAGEMODE_NEGATIVEAVERAGING)";
// Shared by two checks. The parameter tells them apart: triggerTime_ms for the time trigger and
// distanceTriggerDelay_ms for the distance trigger.
const std::string kImageTime =
    "ZVornXmlBuilder::DefineImageMode() Error \n\t The trigger time or delay is negative. \n\t "
    "(ZVORNXMLBUILDER_DEFINEIMAGEMODE_NEGATIVETRIGGERTIME)";
const std::string kInactiveCamera =
    "ZVornXmlBuilder::DefineInactiveAerotip() Error \n\t The camera ${cameraSerial} is not defined. \n\t "
    "(ZVORNXMLBUILDER_DEFINEINACTIVEAEROTIP_CAMERANOTDEFINED)";
// The refusal DefineAerotip gives.
const std::string kButtonDelay =
    "ZVornXmlBuilder::DefineAerotip() Error \n\t The scanning button delay ${scanningButtonDelay} is negative. \n\t "
    "(ZVORNXMLBUILDER_DEFINEAEROTIP_NEGATIVEBUTTONDELAY)";
// The Aerotip image mode reports this one too, under the name of DefineAerotip, as it does the
// button delay above.
const std::string kFewLeds =
    "ZVornXmlBuilder::DefineAerotip() Error \n\t The camera ${cameraSerial} has ${numberOfLeds} leds, an Aerotip "
    "needs 9. \n\t (ZVORNXMLBUILDER_DEFINEAEROTIP_NOTENOUGHLEDSPERCAMERA)";
const std::string kAerotipImageCamera =
    "ZVornXmlBuilder::AerotipImageMode() Error. \n\t The camera ${cameraSerial} is not defined. \n\t "
    "(ZVORNXMLBUILDER_AEROTIPIMAGEMODE_CAMERANOTDEFINED)";
// One text for two limits: the length of the trigger buffer, which is 1.5 times the count, and the
// acquisition time, which is 10 ms times that length at the cycle of 10000 us.
const std::string kAerotipImageAveraging =
    "ZVornXmlBuilder::AerotipImageMode() Error \n\t The averaging count ${averaging} gives a trigger buffer or an "
    "acquisition time that is too long. \n\t (ZVORNXMLBUILDER_AEROTIPIMAGEMODE_AVERAGINGTOOLARGE)";

// The cases with two bad arguments fix the order of the checks. The camera comes before the button
// delay, the averaging count and the LED list; the number of LEDs comes before the button delay,
// since the camera with 5 + 3 = 8 LEDs is refused for them although the delay is -1. Moving a
// check changes which code the caller sees. The smallest delay is written -2147483647 - 1 because
// 2147483648 does not fit an int. Each name becomes part of a GoogleTest name, so it must be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Operations, ImageModeRefusalTest,
    testing::Values(
        ImageModeRefusal{"InactiveAerotipCameraOfOtherCase", true, [](auto& b) { return InactiveAerotip(b, "c1"); }, 1230042,
                kInactiveCamera + "(&cameraSerial=\"c1\")"},
        ImageModeRefusal{"InactiveAerotipWithoutCameras", false, [](auto& b) { return InactiveAerotip(b, "C1"); }, 1230042,
                kInactiveCamera + "(&cameraSerial=\"C1\")"},
        ImageModeRefusal{"InactiveAerotipEmptyCamera", true, [](auto& b) { return InactiveAerotip(b, ""); }, 1230042,
                kInactiveCamera + "(&cameraSerial=\"\")"},
        ImageModeRefusal{"InactiveAerotipNegativeButtonDelay", true, [](auto& b) { return InactiveAerotip(b, "C1", -1); },
                1230051, kButtonDelay + "($scanningButtonDelay=\"-1\")"},
        ImageModeRefusal{"InactiveAerotipCameraBeforeButtonDelay", true,
                [](auto& b) { return InactiveAerotip(b, "C9", -1); }, 1230042,
                kInactiveCamera + "(&cameraSerial=\"C9\")"},
        ImageModeRefusal{"AerotipImageModeNegativeButtonDelay", true,
                [](auto& b) { return AerotipImageMode(b, "C1", 10, -2147483647 - 1); }, 1230051,
                kButtonDelay + "($scanningButtonDelay=\"-2147483648\")"},
        ImageModeRefusal{"AerotipImageModeUnknownCamera", true, [](auto& b) { return AerotipImageMode(b, "C9", 10); },
                1230039, kAerotipImageCamera + "(&cameraSerial=\"C9\")"},
        ImageModeRefusal{"AerotipImageModeWithoutCameras", false, [](auto& b) { return AerotipImageMode(b, "C1", 10); },
                1230039, kAerotipImageCamera + "(&cameraSerial=\"C1\")"},
        // The camera check comes first, even for a count that is refused too.
        ImageModeRefusal{"AerotipImageModeCameraBeforeCount", true,
                [](auto& b) { return AerotipImageMode(b, "C9", 4294967295u); }, 1230039,
                kAerotipImageCamera + "(&cameraSerial=\"C9\")"},
        // LED 3 of triplet 3 would read the next camera's first LED channel.
        ImageModeRefusal{"AerotipImageModeCameraOfEightLeds", true,
                [](auto& b) { return AerotipImageMode(b, "C1", 10, -1); }, 1230050,
                kFewLeds + "(&cameraSerial=\"C1\",$numberOfLeds=\"8\")", {}, {5, 3, 0, 0, 0}},
        // 1.5 x 4294967295 does not fit the buffer length.
        ImageModeRefusal{"AerotipImageModeBufferTooLong", true,
                [](auto& b) { return AerotipImageMode(b, "C1", 4294967295u); }, 1230068,
                kAerotipImageAveraging + "(&averaging=\"4294967295\")"},
        // k = 225000000 fits, but 10 ms x k = 2250000000 ms does not.
        ImageModeRefusal{"AerotipImageModeAcquisitionTooLong", true,
                [](auto& b) { return AerotipImageMode(b, "C1", 150000000u); }, 1230068,
                kAerotipImageAveraging + "(&averaging=\"150000000\")"},
        ImageModeRefusal{"ImageModeUnknownCamera", true, [](auto& b) { return ImageMode(b, "C3", {1}, 0, 1000, 1000); },
                1230023, kImageCamera + "(&cameraSerial=\"C3\")"},
        // The camera check comes before the check of the list.
        ImageModeRefusal{"ImageModeUnknownCameraAndNoLeds", true, [](auto& b) { return ImageMode(b, "C3", {}, 0, 1000, 1000); },
                1230023, kImageCamera + "(&cameraSerial=\"C3\")"},
        ImageModeRefusal{"ImageModeWithoutCameras", false, [](auto& b) { return ImageMode(b, "C1", {1}, 0, 1000, 1000); },
                1230023, kImageCamera + "(&cameraSerial=\"C1\")"},
        ImageModeRefusal{"ImageModeNoLeds", true, [](auto& b) { return ImageMode(b, "C1", {}, 0, 1000, 1000); }, 1230024,
                kImageNoLeds},
        ImageModeRefusal{"ImageModeNegativeAveraging", true,
                [](auto& b) { return ImageMode(b, "C1", {1}, 0, 1000, 1000, -1); }, 1230066,
                kImageAveraging + "(&averaging=\"-1\")"},
        ImageModeRefusal{"ImageModeNegativeTriggerTime", true, [](auto& b) { return ImageMode(b, "C1", {1}, 2, -5, 1000); },
                1230067, kImageTime + "(&triggerTime_ms=\"-5\")"},
        ImageModeRefusal{"ImageModeNegativeTriggerDelay", true, [](auto& b) { return ImageMode(b, "C1", {1}, 1, 1000, -1); },
                1230067, kImageTime + "(&distanceTriggerDelay_ms=\"-1\")"},
        ImageModeRefusal{"ImageModeTimeTriggerWithoutCyclePeriod", true,
                [](auto& b) { return ImageMode(b, "C1", {1}, 2, 1000, 1000); }, 1230065, kImageCyclePeriod,
                StartAnew},
        ImageModeRefusal{"ImageModeDistanceTriggerWithoutCyclePeriod", true,
                [](auto& b) { return ImageMode(b, "C1", {1}, 1, 1000, 1000); }, 1230065, kImageCyclePeriod,
                StartAnew},
        // The time is checked before the period it is divided by.
        ImageModeRefusal{"ImageModeNegativeTimeWithoutCyclePeriod", true,
                [](auto& b) { return ImageMode(b, "C1", {1}, 2, -1, 1000); }, 1230067,
                kImageTime + "(&triggerTime_ms=\"-1\")", StartAnew}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The largest count whose acquisition time still fits: k = 214748364 and
// 10 ms x k = 2147483640 ms.
TEST(AerotipImageModeLimits, TakesTheLargestCountThatFits)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1"}, kAerotipPulses);
    ASSERT_EQ(cameras.Define(builder), 0);
    // 1.5 x 143165576 = 214748364, and ten times that is 7 below the int32 limit of 2147483647.
    // One count more gives at least 214748365 and so 2147483650 ms, which no longer fits.
    ASSERT_EQ(AerotipImageMode(builder, "C1", 143165576u), 0);
    const std::string document = ZVornXmlBuilderTestAccess(builder).Document();
    EXPECT_NE(document.find("<Length>214748364</Length>"), std::string::npos);
    // The acquisition time also goes into the beep command, twice, so it has to arrive there
    // without wrapping to a negative number.
    EXPECT_NE(document.find("<Message>BEEP,2147483640,1500,2147483640</Message>"), std::string::npos);
}

}  // namespace
