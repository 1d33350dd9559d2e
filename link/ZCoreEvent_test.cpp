/*
 * Checks the texts, the parameter lookup, the encoded sizes and the error trees of the ZCoreEvent
 * family. The description cases build an event through a factory, cut off the first line, which
 * holds the time, and compare the rest exactly. The fault event tests work on the calling thread's
 * error handler, which the event both reads and writes, so the order of setting errors, building
 * the event and asking for its text matters. Alarm parameters arrive either through
 * AddStringParameter or through a hand-built payload given to Decode, which also allows texts that
 * are not well formed pairs.
 */
#include "link/ZCoreEvent.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/ZErrorHandler.h"
#include "core/ZErrorMap.h"
#include "link/testsupport/WireBytes.h"

namespace {

using linktest::AppendText;
using linktest::AppendU32;

// Everything after the time text's line.
std::string AfterTime(ZCoreEvent& event)
{
    const std::string text = event.GetDescription();
    const size_t end = text.find('\n');
    // Without a line break the whole text comes back, so a malformed description shows up in the
    // failed comparison. "12:34:56\nIgnored.\n" gives "Ignored.\n", and a bare time line gives "".
    return end == std::string::npos ? text : text.substr(end + 1);
}

TEST(ZCoreEvent, TimeTextIsTwoDigitHoursMinutesSeconds)
{
    ZCoreEvent event;
    // The smallest and the largest 32-bit stamp and one between them. The digits are not compared
    // with an expected time, so the test holds in any time zone.
    for (uint32_t stamp : {0u, 1700000000u, 4294967295u}) {
        event.SetTimeStamp(stamp);
        const std::string text = event.GetTimeText();
        // An assertion, not an expectation: the lines below index up to 7 and would read past the
        // end of a shorter text.
        ASSERT_EQ(text.size(), 8u) << text;
        for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        EXPECT_EQ(text[2], ':');
        EXPECT_EQ(text[5], ':');
        EXPECT_EQ(event.GetDescription(), text + "\n");
    }
}

struct DescriptionCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* name;
    // A factory instead of a finished event, because GoogleTest copies the parameters and a struct
    // holding a unique_ptr cannot be copied.
    std::function<std::unique_ptr<ZCoreEvent>()> make;
    std::string afterTime;   // the lines after the time text
};

class EventDescriptions : public testing::TestWithParam<DescriptionCase> {};

TEST_P(EventDescriptions, FollowTheTimeLine)
{
    std::unique_ptr<ZCoreEvent> event = GetParam().make();
    EXPECT_EQ(AfterTime(*event), GetParam().afterTime);
}

// T is named by the caller and not deduced from the setter, so a setter inherited from a base of T
// is accepted too. The setter runs while the object is still known as T; the return then converts
// the pointer to the base type.
template <class T>
std::unique_ptr<ZCoreEvent> WithName(const std::string& name, void (T::*set)(const std::string&))
{
    auto event = std::make_unique<T>();
    (event.get()->*set)(name);
    return event;
}

std::unique_ptr<ZCoreEvent> Cascading(uint32_t kind)
{
    // The name is fixed, so the cases that use this differ in the interface kind alone.
    auto event = std::make_unique<ZCoreCascadingDeviceErrorStateEvent>();
    event->SetName("Camera 2");
    event->SetInterfaceKind(kind);
    return event;
}

// The kinds 1010, 1012, 1013 and 1014 have words of their own; 1011, though it lies between them,
// and 0 fall back to "unspecified". ErrorState expects nothing after the time even though a name
// is set, so its description does not show the name. The last case passes the unsigned code
// 0xFFFFFFFF and expects -1: the description prints the code as a signed 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Events, EventDescriptions,
    testing::Values(
        DescriptionCase{"PlainEvent", [] { return std::make_unique<ZCoreEvent>(); }, ""},
        DescriptionCase{"ErrorState", [] { return WithName<ZCoreErrorStateEvent>("Unit", &ZCoreErrorStateEvent::SetName); },
                        ""},
        DescriptionCase{"IgnoredDeviceErrorState",
                        [] {
                            return WithName<ZCoreIgnoredDeviceErrorStateEvent>(
                                "Camera 1", &ZCoreIgnoredDeviceErrorStateEvent::SetName);
                        },
                        "Device Camera 1 has gone to Error state.\n\nIgnored.\n"},
        DescriptionCase{"CascadingInput", [] { return Cascading(1010); },
                        "Device Camera 2 has gone to Error state.\n\nFollowed by input interface.\n"},
        DescriptionCase{"CascadingOutput", [] { return Cascading(1012); },
                        "Device Camera 2 has gone to Error state.\n\nFollowed by output interface.\n"},
        DescriptionCase{"CascadingControl", [] { return Cascading(1013); },
                        "Device Camera 2 has gone to Error state.\n\nFollowed by control interface.\n"},
        DescriptionCase{"CascadingFeedback", [] { return Cascading(1014); },
                        "Device Camera 2 has gone to Error state.\n\nFollowed by feedback interface.\n"},
        DescriptionCase{"Cascading1011", [] { return Cascading(1011); },
                        "Device Camera 2 has gone to Error state.\n\nFollowed by unspecified interface.\n"},
        DescriptionCase{"CascadingZero", [] { return Cascading(0); },
                        "Device Camera 2 has gone to Error state.\n\nFollowed by unspecified interface.\n"},
        DescriptionCase{"CascadingInterface",
                        [] {
                            return WithName<ZCoreCascadingInterfaceErrorStateEvent>(
                                "Probe port", &ZCoreCascadingInterfaceErrorStateEvent::SetName);
                        },
                        "Probe port has gone to Error state.\n\nFollowed by core.\n"},
        DescriptionCase{"Overload", [] { return std::make_unique<ZCoreActionOverloadEvent>(); },
                        "Engine overload alarm.\n"},
        DescriptionCase{"ConfigurationChange",
                        [] {
                            auto event = std::make_unique<ZCoreDeviceHardwareConfigurationChangeEvent>();
                            event->SetDeviceName("Controller");
                            event->SetConfiguration("<Hardware/>");
                            // The lambda returns a pointer to the derived class; std::function
                            // converts it to the base pointer that the factory's type asks for.
                            return event;
                        },
                        "Hardware configuration of device Controller has changed.\nNew configuration:\n<Hardware/>\n"},
        DescriptionCase{"StatusChange",
                        [] {
                            auto event = std::make_unique<ZCoreDeviceHardwareStatusChangeEvent>();
                            event->SetDeviceName("Controller");
                            event->SetStatus("warm");
                            return event;
                        },
                        "Hardware status of device Controller has changed.\nNew status:\nwarm\n"},
        DescriptionCase{"Alarm",
                        [] {
                            // No code is passed: this class brings 130805 with it, as the expected
                            // text shows. The parameters appear in the order they were added, with
                            // nothing between the pairs.
                            auto event = std::make_unique<ZCoreDeviceHardwareAlarmEventProbeLedCurrentLow>();
                            event->SetDeviceName("Probe");
                            event->AddStringParameter("SerialNumber", "1234");
                            event->AddStringParameter("BrokenLeds", "3,7");
                            return event;
                        },
                        "Alarm for device Probe.\nError code:130805\n"
                        "String parameters:$SerialNumber=\"1234\"$BrokenLeds=\"3,7\"\n"},
        DescriptionCase{"AlarmCodeAsSignedNumber",
                        [] { return std::make_unique<ZCoreDeviceHardwareAlarmEvent>(0xFFFFFFFFu); },
                        "Alarm for device .\nError code:-1\nString parameters:\n"}),
    [](const testing::TestParamInfo<DescriptionCase>& info) { return std::string(info.param.name); });

// The fault events' descriptions carry the user message of their tree; the
// tree is the thread's afterwards.
TEST(ZCoreFaultEvent, DescriptionLeavesTheEventTreeInTheThread)
{
    // SetRootError starts a new tree and SetError puts a second error above it, so the tree has
    // 4031 at its root and 142100 on top.
    GetThreadErrorHandler()->SetRootError(4031, "refused");
    GetThreadErrorHandler()->SetError(142100, "go");
    ZCoreDeviceFaultEvent event;   // takes the thread's tree
    event.SetDeviceName("Camera 1");
    // Overwrites the thread's tree after the event took its own. If 4031 and 142100 are found in
    // the thread later, they can only have come back from the event.
    GetThreadErrorHandler()->SetRootError(5, "something else");
    const std::string text = AfterTime(event);
    // The handler lists its codes from the root upwards, while the event's own list and its
    // description start at the top: 142100:4031.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCodeList(), "4031:142100");
    EXPECT_NE(text.find("Error Codes: 142100:4031\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("\nDevice Camera 1 going to Error state.\n")) << text;
    EXPECT_EQ(event.GetErrorCodes(), "142100:4031");
}

TEST(ZCoreFaultEvent, EachKindEndsWithItsOwnLine)
{
    // Just the end of each text is compared, since what stands before it depends on the error tree
    // the thread holds when the event is built.
    const std::pair<std::function<std::unique_ptr<ZCoreFaultEvent>()>, std::string> cases[] = {
        {[] { return std::make_unique<ZCoreIgnoredFaultEvent>(); }, "Ignored.\n"},
        {[] { return std::make_unique<ZCoreCoreFaultEvent>(); }, "Core going to Error state.\n"},
        {[] { return std::make_unique<ZCoreFatalFaultEvent>(); }, "Unrecoverable error.\n"},
        {[] {
             auto event = std::make_unique<ZCoreComponentFaultEvent>();
             event->SetComponentName("Engine");
             return event;
         },
         "Component Engine going to Error state.\n"},
        {[] {
             auto event = std::make_unique<ZCoreInterfaceFaultEvent>();
             event->SetInterfaceName("Input");
             return event;
         },
         "Input going to Error state.\n"},
    };
    for (const auto& [make, last] : cases) {
        std::unique_ptr<ZCoreFaultEvent> event = make();
        const std::string text = event->GetDescription();
        SCOPED_TRACE(text);
        // Must stop the test: with a shorter text the subtraction below would wrap around and
        // substr would throw.
        ASSERT_GE(text.size(), last.size());
        EXPECT_EQ(text.substr(text.size() - last.size()), last);
    }
}

TEST(ZCoreFaultEvent, AnEmptyTreeTextLeavesAnEmptyTree)
{
    std::string payload;
    AppendU32(payload, 0);
    AppendText(payload, "");
    // Set before the event is built, so the event starts with a tree that Decode has to replace
    // with the empty one.
    GetThreadErrorHandler()->SetRootError(7, "before");
    ZCoreFaultEvent event;
    WireReader reader(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    EXPECT_EQ(event.Decode(reader), 0);
    EXPECT_EQ(event.GetErrorTree(), "");
    (void)event.GetUserMessage();
    // Asking for the user message puts the event's tree into the thread. An empty tree has to
    // clear the earlier error 7 there, not leave it standing.
    EXPECT_EQ(GetThreadErrorHandler()->GetErrorCount(), 0);
}

TEST(ZCoreDeviceHardwareAlarmEvent, FindsParametersByTheirExactName)
{
    ZCoreDeviceHardwareAlarmEvent event(130805);
    event.AddStringParameter("SerialNumber", "1234");
    event.AddStringParameter("BrokenLeds", "3,7");
    EXPECT_EQ(event.GetStringParameters(), "$SerialNumber=\"1234\"$BrokenLeds=\"3,7\"");
    EXPECT_EQ(event.GetStringParameter("BrokenLeds"), "3,7");
    EXPECT_EQ(event.GetStringParameter("SerialNumber"), "1234");
    // "Broken" is the beginning of a name that exists and still finds nothing. A missing parameter
    // gives "", the same as one with an empty value, so the result alone cannot tell the two
    // apart.
    EXPECT_EQ(event.GetStringParameter("Broken"), "");
    EXPECT_EQ(event.GetStringParameter("brokenleds"), "");
}

TEST(ZCoreDeviceHardwareAlarmEvent, PassesOverPlaceholdersAndBrokenPairs)
{
    struct Case {
        std::string parameters;
        std::string name;
        std::string value;
    };
    // The first two cases show that the search goes on behind a placeholder or a broken pair and
    // finds the next good one. The case with "$=" shows that a pair without a name is not found
    // under the empty name either.
    const Case cases[] = {
        {"${Sensor}$Sensor=\"2\"", "Sensor", "2"},
        {"$Sensor=2$Sensor=\"3\"", "Sensor", "3"},        // no quotation mark after "="
        {"$Sensor=\"4", "Sensor", ""},                    // no closing quotation mark
        {"$Sensor=\"\"", "Sensor", ""},
        {"$", "Sensor", ""},
        {"$=\"5\"", "", ""},
        {"", "Sensor", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        ZCoreDeviceHardwareAlarmEvent event;
        // The fields must be appended in the order Decode reads them: a number, two texts, the
        // alarm code and the parameter text last.
        std::string payload;
        AppendU32(payload, 0);
        AppendText(payload, "");
        AppendText(payload, "");
        AppendU32(payload, 130800);
        AppendText(payload, c.parameters);
        WireReader reader(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
        ASSERT_EQ(event.Decode(reader), 0);
        EXPECT_EQ(event.GetStringParameter(c.name), c.value);
    }
}

TEST(ZCoreDeviceHardwareAlarmEvent, KindsAreRegisteredTextsUnderTheirCodes)
{
    // The temperature alarm is given its code, while the other three classes set theirs
    // themselves.
    const std::pair<std::unique_ptr<ZCoreDeviceHardwareAlarmEvent>, std::string> kinds[] = {
        {std::make_unique<ZCoreDeviceHardwareAlarmEventTemperature>(130802),
         "Probe hardware alarm: temperature of sensor ${Sensor} drift up. (ZCOREDEVICEHARDWAREALARMEVENT_PROBE_DRIFTUP)"},
        {std::make_unique<ZCoreDeviceHardwareAlarmEventProbeVInLow>(),
         "Hardware alarm: Probe ${SerialNumber} has a low V-in (ZCOREDEVICEHARDWAREALARMEVENT_PROBEVINLOW)"},
        {std::make_unique<ZCoreDeviceHardwareAlarmEventDiskFullWarning>(),
         "Hardware alarm: Disk almost full: ${DiskFreeMb} MB free of ${DiskTotalMb} MB total. "
         "(ZCOREDEVICEHARDWAREALARMEVENT_DISKFULLWARNING)"},
        {std::make_unique<ZCoreDeviceHardwareAlarmEventDiskFullError>(),
         "Hardware alarm: Disk full. (ZCOREDEVICEHARDWAREALARMEVENT_DISKFULLERROR)"},
    };
    for (const auto& [event, text] : kinds) {
        EXPECT_EQ(event->GetClassID(), 1308);   // no id of their own
        // The registered text keeps its ${...} placeholders as they are; no parameter values have
        // been filled in at this point.
        EXPECT_EQ(ZErrorMap::GetInstance().GetErrorText(static_cast<int>(event->GetErrorCode())), text);
    }
    for (int code : {130804, 130817, 130820}) EXPECT_FALSE(ZErrorMap::GetInstance().IsRegistered(code)) << code;
}

TEST(ZCoreEvent, EncodedSizesFollowTheFields)
{
    ZCoreDeviceHardwareAlarmEvent alarm;
    // Two numbers of 4 bytes and three empty texts, as in the payload built above: 14 - 8 leaves 2
    // bytes that each text costs even when empty.
    EXPECT_EQ(alarm.GetEncodedSize(), 14u);
    alarm.SetDeviceName("ab");
    alarm.SetDeviceText("c");
    alarm.AddStringParameter("x", "y");   // $x="y": 6 bytes
    EXPECT_EQ(alarm.GetEncodedSize(), 14u + 2 + 1 + 6);
    ZCoreCascadingDeviceErrorStateEvent cascading;
    cascading.SetName("abc");
    EXPECT_EQ(cascading.GetEncodedSize(), 10u + 3);
    ZCoreActionOverloadEvent overload;
    EXPECT_EQ(overload.GetEncodedSize(), 4u);
    ZCoreDeviceHardwareStatusChangeEvent status;
    EXPECT_EQ(status.GetEncodedSize(), 10u);
}

}  // namespace
