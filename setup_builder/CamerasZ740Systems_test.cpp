// The camera system: the camera-network device with its cameras, the input
// channels of every LED, the records later operations rely on, and the
// refusals that leave everything as it was.

#include "setup_builder/ZVornXmlBuilder.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "core/testsupport/TempFolder.h"
#include "settings/ZControllerInterfaceSettings.h"
#include "settings/ZTimingBoardSettings.h"
#include "setup_builder/testsupport/BuilderRecords.h"
#include "setup_builder/testsupport/BuilderTestAccess.h"
#include "setup_builder/testsupport/CameraSystem.h"
#include "setup_builder/testsupport/CamerasModelCamera.h"
#include "setup_model/ZXmlInitialisation.h"
#include "setup_model/ZXmlZ740InputDevice.h"

namespace {

// InputGroup spells the same name out in its literal text, so the two have to change together.
constexpr char kNetwork[] = "Z-Network driver";

// The input channel group as the service reads it: "time-in", then the LEDs
// numbered from 1 over all cameras.
std::string InputGroup(int leds)
{
    // The time channel takes number 0, which makes an LED's channel number equal to its LED
    // number. InputGroup(2) lists time-in as 0, then Led 1 in as 1 and Led 2 in as 2;
    // InputGroup(0) holds time-in alone.
    std::string text = "<InputChannelGroup>\n<InputChannel device=\"Z-Network driver\" nr=\"0\" id=\"time-in\"/>\n";
    for (int n = 1; n <= leds; ++n) {
        text += "<InputChannel device=\"Z-Network driver\" nr=\"" + std::to_string(n) + "\" id=\"Led " +
                std::to_string(n) + " in\"/>\n";
    }
    return text + "</InputChannelGroup>\n";
}

std::string EngineInputGroups(ZVornXmlBuilder& builder)
{
    ZVornXmlBuilderTestAccess access(builder);
    ZXmlEngine* engine = access.Root().GetEngine(0);
    std::string text;
    // The texts of all groups are joined, so a second group left in the engine would also fail a
    // comparison with InputGroup.
    for (uint32_t i = 0; i < engine->GetNumberOfInputChannelGroups(); ++i) {
        ZXmlInputChannelGroup* group = nullptr;
        EXPECT_EQ(engine->GetInputChannelGroup(i, group), 0);
        text += group->WriteXml();
    }
    return text;
}

std::string NetworkDevice(ZVornXmlBuilder& builder)
{
    ZVornXmlBuilderTestAccess access(builder);
    const ZXmlDevice* device = access.Root().GetInputDeviceGroup()->GetDevice(kNetwork);
    // A missing device gives an empty text, so a comparison fails instead of dereferencing null.
    return device == nullptr ? std::string() : device->WriteXml();
}

ZTimingBoardSettings& Board(ZZ740CycleSettings& cycle)
{
    // Only for settings that hold a ZTimingBoardSettings. With another class or no controller
    // interface the cast gives null, which must not be dereferenced, so MakeMaster has to run
    // before a test swaps the board.
    return *dynamic_cast<ZTimingBoardSettings*>(cycle.GetControllerInterfaceSettings());
}

// A master's cycle settings: the given measure mode and every timing-board
// value the opposite of a follower's.
void MakeMaster(ZZ740CycleSettings& cycle, uint8_t measureMode)
{
    cycle.SetMeasureMode(measureMode);
    ZTimingBoardSettings& board = Board(cycle);
    board.SetMasterMode(1);
    board.SetTriggerMode(1);
    board.SetUseSyncCycleClockIn(1);
    board.SetInvertCycleClockIn(1);
    // The one value set to 0, because it is the one a follower has at 1. Every board value thus
    // differs between master and follower, and one that was not switched over shows up.
    board.SetUseExternalSampleIn(0);
    board.SetUseSyncExternalSampleIn(1);
    board.SetUseSyncExternalSampleEnableIn(1);
    board.SetInvertExternalSampleIn(1);
    board.SetUseExternalSampleEnableIn(1);
    board.SetInvertExternalSampleEnableIn(1);
    board.SetInvertTriggerOut(1);
    board.SetInvertSampleEnableOut(1);
}

// What a camera that follows the master runs with, written out value by value.
ZZ740CycleSettings Follower(const ZZ740CycleSettings& master, uint8_t measureMode)
{
    // Starts from a copy, so whatever is not replaced below, such as the cycle period, stays the
    // master's.
    ZZ740CycleSettings follower(master);
    follower.SetMeasureMode(measureMode);
    auto board = std::make_unique<ZTimingBoardSettings>();
    board->SetUseExternalSampleIn(1);   // the other eleven values 0
    // The settings take ownership of the new board, which replaces the copied one.
    follower.SetControllerInterfaceSettings(std::move(board));
    return follower;
}

// Equal settings; a board of no known class never compares equal, so then
// the rest is compared and the board's class.
bool SameCycleSettings(const ZZ740CycleSettings& a, const ZZ740CycleSettings& b)
{
    if (a.IsEqual(b)) return true;
    // Reached when IsEqual says no, as it does for a plain ZControllerInterfaceSettings even
    // against its own copy.
    const ZControllerInterfaceSettings* boardA = a.GetControllerInterfaceSettings();
    const ZControllerInterfaceSettings* boardB = b.GetControllerInterfaceSettings();
    // Null is ruled out first, because typeid on a dereferenced null pointer throws. Two settings
    // that both lack a board therefore have to be matched by IsEqual above.
    if (boardA == nullptr || boardB == nullptr || typeid(*boardA) != typeid(*boardB)) return false;
    // Works on copies, since taking the board out of the arguments would change the settings under
    // test.
    ZZ740CycleSettings withoutA(a);
    ZZ740CycleSettings withoutB(b);
    withoutA.SetControllerInterfaceSettings(nullptr);
    withoutB.SetControllerInterfaceSettings(nullptr);
    return withoutA.IsEqual(withoutB);
}

// The device the system should carry, made with the model alone.
std::string ExpectedDevice(const TestCameraSystem& system, const std::vector<const ZZ740CycleSettings*>& cycles)
{
    // The constructor takes the buffer size before the alarm refresh period, while
    // DefineZ740Systems takes them the other way round: 400, 500 there is 500, 400 here.
    ZXmlZ740InputDevice device(kNetwork, "2.7", 500, 400, false, false, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    device.SetCritical(true);
    device.SetMaster(true);
    // The cycles list needs one pointer for each camera, in camera order; it may be empty only
    // when there are no cameras.
    for (size_t i = 0; i < system.cameras.size(); ++i) {
        // Fixed here, unlike the other camera values, which come from the system itself.
        const std::array<double, 3> lens = {20.0, 20.0, 20.0};
        EXPECT_EQ(device.AddCamera(system.cameras[i].first, system.cameras[i].second, *cycles[i],
                                   system.cameraSettings, system.temperatureTests[i], lens,
                                   system.compensationParameters[i]),
                  0);
    }
    // Both sides of such a comparison are written by the model's WriteXml, so it shows wrong
    // values handed to the model but not a changed XML format. The stored document of the
    // one-camera test covers the format.
    return device.WriteXml();
}

TEST(ZVornXmlBuilderCameras, WritesOneCameraAsTheServiceExpects)
{
    const std::string expected = ReadWholeFile(VORN_TESTDATA_DIR "/cameras-camera-system-one-camera.xml");
    ASSERT_FALSE(expected.empty());
    ZVornXmlBuilder builder(0);
    ASSERT_EQ(DefineModelCamera(builder), 0);
    EXPECT_EQ(ZVornXmlBuilderTestAccess(builder).Document(), expected);
}

TEST(ZVornXmlBuilderCameras, NumbersTheLedChannelsOfTwoCamerasOneToSixteen)
{
    ZVornXmlBuilder builder(0);
    // Each camera has 5 + 3 = 8 LEDs, so two cameras need 16 channels and those of C2 start at 9.
    // The recorded LED count stays the 8 of a single camera.
    TestCameraSystem cameras({"C1", "C2"}, {5, 3, 0, 0, 0});
    ASSERT_EQ(cameras.Define(builder), 0);
    ZVornXmlBuilderTestAccess access(builder);
    EXPECT_EQ(EngineInputGroups(builder), InputGroup(16));
    EXPECT_EQ(access.DefinedCameras(), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(access.NumberOfLeds(), 8u);
    EXPECT_EQ(access.CyclePeriod(), 10000u);
    EXPECT_EQ(builder.GetCameraIndex("C2"), 1u);
}

TEST(ZVornXmlBuilderCameras, CountsThePulsesOfAllFivePorts)
{
    struct Case {
        const char* name;
        std::array<uint16_t, 5> pulses;
        uint32_t leds;
    };
    // Each case stresses a different mistake: a port left out of the sum, or a sum kept in the
    // ports' own type. 65535 + 1 would wrap to 0 in 16 bits.
    const std::vector<Case> cases = {
        {"AllZero", {0, 0, 0, 0, 0}, 0},
        {"LastPortOnly", {0, 0, 0, 0, 2}, 2},
        {"EveryPort", {1, 2, 3, 4, 5}, 15},
        {"LargeCounts", {65535, 0, 0, 0, 1}, 65536},   // summed wider than 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVornXmlBuilder builder(0);
        TestCameraSystem cameras({"C1"}, c.pulses);
        ASSERT_EQ(cameras.Define(builder), 0);
        EXPECT_EQ(ZVornXmlBuilderTestAccess(builder).NumberOfLeds(), c.leds);
        // The channel list is compared only for small counts; the last case would need a text of
        // 65536 channels.
        if (c.leds < 100) {
            EXPECT_EQ(EngineInputGroups(builder), InputGroup(static_cast<int>(c.leds)));
        }
    }
}

TEST(ZVornXmlBuilderCameras, AddsTheEmptyNetworkWithoutCameras)
{
    ZVornXmlBuilder builder(0);
    // An empty system is not an error: the device is added without cameras, the engine gets only
    // the time channel, and the cycle period is still taken from the settings.
    TestCameraSystem cameras({});
    ASSERT_EQ(cameras.Define(builder), 0);
    ZVornXmlBuilderTestAccess access(builder);
    EXPECT_TRUE(access.DefinedCameras().empty());
    EXPECT_EQ(EngineInputGroups(builder), InputGroup(0));
    EXPECT_EQ(NetworkDevice(builder), ExpectedDevice(cameras, {}));
    EXPECT_EQ(access.CyclePeriod(), 10000u);
}

TEST(ZVornXmlBuilderCameras, GivesTheFirstCameraTheCallersCycleSettingsAndTheOthersTheFollowerState)
{
    struct Case {
        const char* name;
        std::vector<std::string> serials;
        uint8_t measureMode;          // given by the caller
        uint8_t followerMeasureMode;  // what the cameras after the first run with
    };
    // Followers lose the bit of value 4 from the measure mode and keep the rest: 5 becomes 1, 68
    // becomes 64, and 3 stays 3 because the bit was not set. A single camera has no follower, so
    // its 5 is left alone.
    const std::vector<Case> cases = {
        {"OneCamera", {"C1"}, 5, 5},
        {"TwoCameras", {"C1", "C2"}, 5, 1},
        {"ThreeCameras", {"C1", "C2", "C3"}, 4 + 64, 64},
        {"MeasureModeWithoutBitFour", {"C1", "C2"}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVornXmlBuilder builder(0);
        TestCameraSystem cameras(c.serials);
        MakeMaster(cameras.cycleSettings, c.measureMode);
        // Copied before the call, because Define switches the caller's own object over to the
        // follower state.
        const ZZ740CycleSettings given(cameras.cycleSettings);
        const ZZ740CycleSettings follower = Follower(given, c.followerMeasureMode);

        ASSERT_EQ(cameras.Define(builder), 0);

        // The first camera runs with the caller's settings and all later ones share one follower
        // state. The pointers refer to the two locals above, which outlive the comparison.
        std::vector<const ZZ740CycleSettings*> expected = {&given};
        for (size_t i = 1; i < c.serials.size(); ++i) expected.push_back(&follower);
        EXPECT_EQ(NetworkDevice(builder), ExpectedDevice(cameras, expected));
        // The caller's object keeps the state of the last camera.
        EXPECT_TRUE(cameras.cycleSettings.IsEqual(c.serials.size() == 1 ? given : follower));
    }
}

TEST(ZVornXmlBuilderCameras, HandsTheDeviceSettingsToTheNetwork)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem cameras({"C1"});
    // The numbers all differ, so two swapped arguments would change the device text; the flags are
    // true here because the other tests pass false.
    ASSERT_EQ(builder.DefineZ740Systems(cameras.cameras, cameras.compensationParameters, cameras.temperatureTests,
                                        cameras.temperatureArrays, &cameras.cycleSettings, &cameras.cameraSettings,
                                        true, true, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, "3.0", 401, 502),
              0);
    ZXmlZ740InputDevice expected(kNetwork, "3.0", 502, 401, true, true, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5);
    expected.SetCritical(true);
    expected.SetMaster(true);
    // The caller's cycle settings can be used again for the expected device only because one
    // camera leaves them unchanged; after two they would hold the follower state.
    ASSERT_EQ(expected.AddCamera("C1", "Camera C1", cameras.cycleSettings, cameras.cameraSettings,
                                 cameras.temperatureTests[0], {20.0, 20.0, 20.0}, ""),
              0);
    EXPECT_EQ(NetworkDevice(builder), expected.WriteXml());
}

// Every refusal leaves the document, the records and the caller's cycle
// settings as they were: a repeated serial or a follower without a timing
// board leaves no half-built device and reports no success.
TEST(ZVornXmlBuilderCameras, RefusesBadSettingsAndChangesNothing)
{
    using Call = std::function<int(ZVornXmlBuilder&, TestCameraSystem&)>;
    const Call define = [](ZVornXmlBuilder& b, TestCameraSystem& s) { return s.Define(b); };
    const auto withDevice = [](int32_t alarmRefreshPeriod, int32_t bufferSize) {
        // Captures by value, since the returned call runs long after withDevice and its parameters
        // are gone.
        return Call([=](ZVornXmlBuilder& b, TestCameraSystem& s) {
            return b.DefineZ740Systems(s.cameras, s.compensationParameters, s.temperatureTests, s.temperatureArrays,
                                       &s.cycleSettings, &s.cameraSettings, false, false, 0, 0, 0, 0, 0, 0, "2.7",
                                       alarmRefreshPeriod, bufferSize);
        });
    };
    struct Case {
        const char* name;
        std::vector<std::string> serials;
        std::function<void(TestCameraSystem&)> spoil;
        Call call;
        int code;
        std::string parameters;
        // Stays 0 in the rows where the builder refuses by itself and its code is the only error.
        int innerCode = 0;   // the model's root error under ours
    };
    const auto none = [](TestCameraSystem&) {};
    // The rows that spoil the controller interface need two cameras, because only cameras after
    // the first are given a follower's board. The lowest int32_t is written as -2147483647 - 1,
    // since 2147483648 does not fit an int and cannot simply be negated as one.
    const std::vector<Case> cases = {
        {"FewerCompensationTexts", {"C1", "C2"}, [](TestCameraSystem& s) { s.compensationParameters.pop_back(); },
         define, ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"FewerTemperatureTests", {"C1", "C2"}, [](TestCameraSystem& s) { s.temperatureTests.pop_back(); }, define,
         ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"MoreTemperatureArrays", {"C1"}, [](TestCameraSystem& s) { s.temperatureArrays.emplace_back(3); }, define,
         ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"NoCycleSettings", {"C1"}, none,
         [](ZVornXmlBuilder& b, TestCameraSystem& s) {
             return b.DefineZ740Systems(s.cameras, s.compensationParameters, s.temperatureTests, s.temperatureArrays,
                                        nullptr, &s.cameraSettings, false, false, 0, 0, 0, 0, 0, 0, "2.7", 400, 500);
         },
         ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"NoCameraSettings", {"C1"}, none,
         [](ZVornXmlBuilder& b, TestCameraSystem& s) {
             return b.DefineZ740Systems(s.cameras, s.compensationParameters, s.temperatureTests, s.temperatureArrays,
                                        &s.cycleSettings, nullptr, false, false, 0, 0, 0, 0, 0, 0, "2.7", 400, 500);
         },
         ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"RepeatedSerial", {"C1", "C2", "C1"}, none, define, ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"FollowerWithoutControllerInterface", {"C1", "C2"},
         [](TestCameraSystem& s) { s.cycleSettings.SetControllerInterfaceSettings(nullptr); }, define,
         ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"FollowerWithoutTimingBoard", {"C1", "C2"},
         [](TestCameraSystem& s) {
             // An interface of the base class is present but is no timing board, so a check for
             // null alone would let it through.
             s.cycleSettings.SetControllerInterfaceSettings(std::make_unique<ZControllerInterfaceSettings>());
         },
         define, ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"ShortTemperatureArray", {"C1", "C2"}, [](TestCameraSystem& s) { s.temperatureArrays[1] = FltArray(2); },
         define, ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, ""},
        {"CyclePeriodTooShortForACamera", {"C1"}, [](TestCameraSystem& s) { s.cycleSettings.SetCyclePeriod(999); },
         define, ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_INVALIDSETTINGS, "", ZXMLZ740INPUTDEVICE_ADDCAMERA_CYCLEPERIODTOOSHORT},
        {"NegativeAlarmRefreshPeriod", {"C1", "C2"}, none, withDevice(-1, 500),
         ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_NEGATIVEDEVICESETTING, "&alarmRefreshPeriod=\"-1\",&bufferSize=\"500\""},
        {"NegativeBufferSize", {"C1"}, none, withDevice(400, -2147483647 - 1),
         ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_NEGATIVEDEVICESETTING,
         "&alarmRefreshPeriod=\"400\",&bufferSize=\"-2147483648\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZVornXmlBuilder builder(0);
        // The order matters. MakeMaster needs the timing board that some rows remove, so it runs
        // before spoil; the copy is taken after spoil, so that the call is measured against the
        // settings it really received.
        TestCameraSystem cameras(c.serials);
        MakeMaster(cameras.cycleSettings, 5);
        c.spoil(cameras);
        const ZZ740CycleSettings given(cameras.cycleSettings);
        ZVornXmlBuilderTestAccess records(builder);
        // Taken from a fresh builder, so a refused call has to leave the standard document and
        // untouched records behind.
        const std::string before = DocumentAndRecords(records);

        EXPECT_EQ(c.call(builder, cameras), c.code);

        // The row with the short cycle period matters most here: the model refuses it in
        // AddCamera, when a device already exists to add to, and that device must not stay in the
        // document.
        EXPECT_EQ(DocumentAndRecords(records), before);
        // IsEqual alone would fail the row with the plain controller interface, even if nothing
        // had changed.
        EXPECT_TRUE(SameCycleSettings(cameras.cycleSettings, given));
        const ZErrorHandler& errors = *GetThreadErrorHandler();
        const std::string text = c.parameters.empty()
                                     ? ZErrorMap::GetInstance().GetErrorText(c.code)
                                     : ZErrorMap::GetInstance().GetErrorTextWithParameters(c.code, c.parameters);
        // A refusal by the builder is a single root error. When the model refuses, its code stays
        // the root at position 0 and the builder's code is added at 1.
        if (c.innerCode == 0) {
            ASSERT_EQ(errors.GetErrorCount(), 1);
            EXPECT_EQ(errors.GetErrorCode(), c.code);
            EXPECT_EQ(errors.GetRootErrorText(), text);
        } else {
            ASSERT_EQ(errors.GetErrorCount(), 2);
            EXPECT_EQ(errors.GetErrorCodeAt(0), c.innerCode);
            EXPECT_EQ(errors.GetErrorCodeAt(1), c.code);
            EXPECT_EQ(errors.GetErrorTextAt(1), text);
        }
    }
}

// One camera system per document: a second call is refused, appends no
// serial and leaves the LED count, the cycle period and the caller's cycle
// settings alone.
TEST(ZVornXmlBuilderCameras, RefusesASecondCameraSystemAndChangesNothing)
{
    ZVornXmlBuilder builder(0);
    TestCameraSystem first({"C1"});
    ASSERT_EQ(first.Define(builder), 0);
    ZVornXmlBuilderTestAccess records(builder);
    // Taken after the first system is in place, so the comparison also proves that the first
    // system survives the refused call.
    const std::string before = DocumentAndRecords(records);

    // Differs from the first system in serials, LED count (1 + 1 + 1 = 3) and cycle period, so any
    // record overwritten by the refused call becomes visible.
    TestCameraSystem second({"C2", "C3"}, {1, 1, 1, 0, 0}, 20000);
    // With two cameras and master values, a call that got as far as the follower would alter these
    // settings. The refusal has to come before that.
    MakeMaster(second.cycleSettings, 5);
    const ZZ740CycleSettings given(second.cycleSettings);
    EXPECT_EQ(second.Define(builder), ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_ALREADYDEFINED);

    EXPECT_EQ(DocumentAndRecords(records), before);
    EXPECT_EQ(ZVornXmlBuilderTestAccess(builder).DefinedCameras(), std::vector<std::string>{"C1"});
    EXPECT_TRUE(second.cycleSettings.IsEqual(given));
    const ZErrorHandler& errors = *GetThreadErrorHandler();
    EXPECT_EQ(errors.GetErrorCount(), 1);
    EXPECT_EQ(errors.GetRootErrorText(),
              "ZVornXmlBuilder::DefineZ740Systems() Error \n\t The Z740 camerasystems are already defined. You can "
              "only define one group of systems. \n\t (ZVORNXMLBUILDER_DEFINEZ740SYSTEMS_ALREADYDEFINED)");
}

}  // namespace
