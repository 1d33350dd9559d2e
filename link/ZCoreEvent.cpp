/*
 * Gives the controller events their class ids, the root's share of the wire payload and the texts
 * shown for them. A payload begins with the time stamp handled here, because each derived Decode
 * and Encode runs its base class first and then its own fields. GetDescription builds on
 * GetTimeText, and the fault events add the user message of their error tree. That message comes
 * from the calling thread's error handler, so describing a fault changes state that outlives the
 * call. Hardware alarms also keep their named parameters in one text, which is searched on demand.
 */
#include "link/ZCoreEvent.h"

#include <ctime>

#include "core/ZErrorHandler.h"
#include "link/internal/LinkErrorTexts.h"

// The number is the class id that precedes the payload on the wire, so changing one breaks the
// exchange with peers that still use the old id. The second argument repeats the base class from
// the header.
VORN_DEFINE_CLASS(ZCoreEvent, ZAnyObject, 1146)
VORN_DEFINE_CLASS(ZCoreFaultEvent, ZCoreEvent, 1291)
VORN_DEFINE_CLASS(ZCoreIgnoredFaultEvent, ZCoreFaultEvent, 1292)
VORN_DEFINE_CLASS(ZCoreDeviceFaultEvent, ZCoreFaultEvent, 1293)
VORN_DEFINE_CLASS(ZCoreInterfaceFaultEvent, ZCoreFaultEvent, 1294)
VORN_DEFINE_CLASS(ZCoreCoreFaultEvent, ZCoreFaultEvent, 1295)
VORN_DEFINE_CLASS(ZCoreComponentFaultEvent, ZCoreFaultEvent, 1296)
VORN_DEFINE_CLASS(ZCoreFatalFaultEvent, ZCoreFaultEvent, 1297)
VORN_DEFINE_CLASS(ZCoreErrorStateEvent, ZCoreEvent, 1298)
VORN_DEFINE_CLASS(ZCoreDeviceErrorStateEvent, ZCoreErrorStateEvent, 1299)
VORN_DEFINE_CLASS(ZCoreIgnoredDeviceErrorStateEvent, ZCoreDeviceErrorStateEvent, 1300)
VORN_DEFINE_CLASS(ZCoreCascadingDeviceErrorStateEvent, ZCoreDeviceErrorStateEvent, 1301)
VORN_DEFINE_CLASS(ZCoreCascadingInterfaceErrorStateEvent, ZCoreErrorStateEvent, 1302)
VORN_DEFINE_CLASS(ZCorePerformanceEvent, ZCoreEvent, 1303)
VORN_DEFINE_CLASS(ZCoreActionOverloadEvent, ZCorePerformanceEvent, 1304)
VORN_DEFINE_CLASS(ZCoreDeviceHardwareEvent, ZCoreEvent, 1305)
VORN_DEFINE_CLASS(ZCoreDeviceHardwareConfigurationChangeEvent, ZCoreDeviceHardwareEvent, 1306)
VORN_DEFINE_CLASS(ZCoreDeviceHardwareStatusChangeEvent, ZCoreDeviceHardwareEvent, 1307)
VORN_DEFINE_CLASS(ZCoreDeviceHardwareAlarmEvent, ZCoreDeviceHardwareEvent, 1308)

void RegisterCoreEventClasses()
{
    // Lists the classes that have an id of their own. The alarm kinds made by VORN_ALARM_KIND are
    // left out because they travel as a plain 1308, so a decoded alarm is a
    // ZCoreDeviceHardwareAlarmEvent told apart only by its error code.
    RegisterClass<ZCoreEvent>();
    RegisterClass<ZCoreFaultEvent>();
    RegisterClass<ZCoreIgnoredFaultEvent>();
    RegisterClass<ZCoreDeviceFaultEvent>();
    RegisterClass<ZCoreInterfaceFaultEvent>();
    RegisterClass<ZCoreCoreFaultEvent>();
    RegisterClass<ZCoreComponentFaultEvent>();
    RegisterClass<ZCoreFatalFaultEvent>();
    RegisterClass<ZCoreErrorStateEvent>();
    RegisterClass<ZCoreDeviceErrorStateEvent>();
    RegisterClass<ZCoreIgnoredDeviceErrorStateEvent>();
    RegisterClass<ZCoreCascadingDeviceErrorStateEvent>();
    RegisterClass<ZCoreCascadingInterfaceErrorStateEvent>();
    RegisterClass<ZCorePerformanceEvent>();
    RegisterClass<ZCoreActionOverloadEvent>();
    RegisterClass<ZCoreDeviceHardwareEvent>();
    RegisterClass<ZCoreDeviceHardwareConfigurationChangeEvent>();
    RegisterClass<ZCoreDeviceHardwareStatusChangeEvent>();
    RegisterClass<ZCoreDeviceHardwareAlarmEvent>();
}

ZCoreEvent::ZCoreEvent() : m_timeStamp(static_cast<uint32_t>(std::time(nullptr))) {}

// Classes that don't override this, such as ZCoreFaultEvent or ZCorePerformanceEvent, describe
// themselves by the time line alone.
std::string ZCoreEvent::GetDescription()
{
    return GetTimeText() + "\n";
}

int ZCoreEvent::Decode(WireReader& cursor)
{
    // An overrun is not reported through the result: 0 comes back even then, and the caller has to
    // look at the cursor's flag.
    cursor.GetU32(m_timeStamp);
    return 0;
}

uint32_t ZCoreEvent::GetEncodedSize() const
{
    // The u32 time stamp. Derived sizes add to this, so it must change together with Encode and
    // Decode.
    return 4;
}

void ZCoreEvent::Encode(WireWriter& cursor) const
{
    cursor.PutU32(m_timeStamp);
}

std::string ZCoreEvent::GetTimeText() const
{
    const std::time_t seconds = static_cast<std::time_t>(m_timeStamp);
    std::tm local{};
    // localtime_r fills a buffer of the caller's, so threads formatting times at once don't share
    // a result.
    if (localtime_r(&seconds, &local) == nullptr) return "(unknown)";
    char text[16];
    // strftime returns the characters written without the terminator, which is 8 for a text such
    // as "09:05:07".
    if (std::strftime(text, sizeof text, "%H:%M:%S", &local) != 8) return "(unknown)";
    return text;
}

// Takes a snapshot of the tree at construction, so a fault must be recorded in the thread's tree
// before its event is made. Later changes to that tree don't reach the event.
ZCoreFaultEvent::ZCoreFaultEvent() : m_errorTree(GetThreadErrorHandler()->EncodeToString()) {}

namespace {

// Makes the calling thread's tree the event's. An empty text leaves a decoded
// tree as it was, so an empty event tree empties the thread's tree instead.
ZErrorHandler* LoadTree(const std::string& tree)
{
    ZErrorHandler* handler = GetThreadErrorHandler();
    if (tree.empty()) {
        *handler = ZErrorHandler();
    } else {
        handler->DecodeFromString(tree);
    }
    // This is the thread's own handler, so the loaded tree stays in place after the caller has
    // taken its text.
    return handler;
}

}  // namespace

std::string ZCoreFaultEvent::GetErrorCodes()
{
    return LoadTree(m_errorTree)->GetWrappedErrorCodeList(-1);
}

std::string ZCoreFaultEvent::GetUserMessage()
{
    return LoadTree(m_errorTree)->GetUserMessage(-1);
}

namespace {

// Joins the time, the user message and the closing line, each ended by a line break.
// GetUserMessage loads the event's tree into the calling thread, which is how every fault
// description leaves that tree behind.
std::string FaultDescription(ZCoreFaultEvent& event, const std::string& lastLine)
{
    return event.GetTimeText() + "\n" + event.GetUserMessage() + "\n" + lastLine + "\n";
}

}  // namespace

std::string ZCoreIgnoredFaultEvent::GetDescription()
{
    return FaultDescription(*this, "Ignored.");
}

std::string ZCoreDeviceFaultEvent::GetDescription()
{
    return FaultDescription(*this, "Device " + m_deviceName + " going to Error state.");
}

std::string ZCoreInterfaceFaultEvent::GetDescription()
{
    return FaultDescription(*this, m_interfaceName + " going to Error state.");
}

std::string ZCoreCoreFaultEvent::GetDescription()
{
    return FaultDescription(*this, "Core going to Error state.");
}

std::string ZCoreComponentFaultEvent::GetDescription()
{
    return FaultDescription(*this, "Component " + m_componentName + " going to Error state.");
}

std::string ZCoreFatalFaultEvent::GetDescription()
{
    return FaultDescription(*this, "Unrecoverable error.");
}

std::string ZCoreIgnoredDeviceErrorStateEvent::GetDescription()
{
    // An error-state event carries a name but no error tree, so an empty line stands between the
    // two statements and the thread's tree is untouched.
    return GetTimeText() + "\nDevice " + GetName() + " has gone to Error state.\n\nIgnored.\n";
}

std::string ZCoreCascadingDeviceErrorStateEvent::GetDescription()
{
    // Stays in use for a kind outside the four cases, including the initial 0, since Decode
    // accepts any u32.
    const char* follower = "unspecified interface.";
    switch (m_interfaceKind) {
    case kInterfaceKindInput: follower = "input interface."; break;
    case kInterfaceKindOutput: follower = "output interface."; break;
    case kInterfaceKindControl: follower = "control interface."; break;
    case kInterfaceKindFeedback: follower = "feedback interface."; break;
    default: break;
    }
    return GetTimeText() + "\nDevice " + GetName() + " has gone to Error state.\n\nFollowed by " + follower + "\n";
}

std::string ZCoreCascadingInterfaceErrorStateEvent::GetDescription()
{
    return GetTimeText() + "\n" + GetName() + " has gone to Error state.\n\nFollowed by core.\n";
}

std::string ZCoreActionOverloadEvent::GetDescription()
{
    return GetTimeText() + "\nEngine overload alarm.\n";
}

std::string ZCoreDeviceHardwareConfigurationChangeEvent::GetDescription()
{
    return GetTimeText() + "\nHardware configuration of device " + GetDeviceName() + " has changed.\nNew configuration:\n" +
           m_configuration + "\n";
}

std::string ZCoreDeviceHardwareStatusChangeEvent::GetDescription()
{
    return GetTimeText() + "\nHardware status of device " + GetDeviceName() + " has changed.\nNew status:\n" + m_status +
           "\n";
}

std::string ZCoreDeviceHardwareAlarmEvent::GetDescription()
{
    // The code is printed as signed, so 0xFFFFFFFF appears as -1. The parameters are shown as the
    // raw pairs, not filled into the alarm's registered text.
    return GetTimeText() + "\nAlarm for device " + GetDeviceName() + ".\nError code:" +
           std::to_string(static_cast<int32_t>(m_errorCode)) + "\nString parameters:" + m_stringParameters + "\n";
}

void ZCoreDeviceHardwareAlarmEvent::AddStringParameter(const std::string& name, const std::string& value)
{
    // Adding "Sensor" with "3" appends $Sensor="3". An earlier pair of the same name is not
    // replaced, and GetStringParameter goes on returning the earlier one.
    m_stringParameters += "$" + name + "=\"" + value + "\"";
}

// Tries each "$" as the start of a pair. In $Sensor="3" the dollar is at 0, the equals sign at 7
// and the closing quote at 10, so the value is the 10 - 7 - 2 = 1 character from position 9.
std::string ZCoreDeviceHardwareAlarmEvent::GetStringParameter(const std::string& name) const
{
    const std::string& text = m_stringParameters;
    size_t dollar = text.find('$');
    while (dollar != std::string::npos) {
        // A "$" that ends the text has no name after it, and no later one can follow.
        if (dollar + 1 >= text.size()) return {};
        // For a "${" placeholder the position is set to npos, which makes the test below fail and
        // moves the search on.
        const size_t equals = text[dollar + 1] == '{' ? std::string::npos : text.find('=', dollar + 1);
        // The name must be non-empty and match in full, so "Sens" doesn't find "Sensor". The value
        // must open with a quote and have at least one character after it, if only the closing
        // quote.
        if (equals != std::string::npos && equals > dollar + 1 &&
            text.compare(dollar + 1, equals - dollar - 1, name) == 0 && equals - dollar - 1 == name.size() &&
            equals + 2 < text.size() && text[equals + 1] == '"') {
            const size_t close = text.find('"', equals + 2);
            if (close != std::string::npos) return text.substr(equals + 2, close - equals - 2);
        }
        // Reached for another name or a malformed pair. Starting one past the current "$"
        // guarantees that the loop advances and ends.
        dollar = text.find('$', dollar + 1);
    }
    // A missing name and a pair with an empty value both give an empty text, so callers can't tell
    // them apart.
    return {};
}

std::span<const ErrorText> CoreEventErrorTexts()
{
    // Static storage keeps the returned span valid after the call. The codes are those of the
    // alarm enum in the header, so a new kind needs an entry in both places, and the ${...} names
    // must match the parameter names sent with the alarm.
    static constexpr ErrorText kTexts[] = {
        {130800, true, "Probe hardware alarm: temperature of sensor ${Sensor} too low. (ZCOREDEVICEHARDWAREALARMEVENT_PROBE_TEMPLOW)"},
        {130801, true, "Probe hardware alarm: temperature of sensor ${Sensor} too high. (ZCOREDEVICEHARDWAREALARMEVENT_PROBE_TEMPHIGH)"},
        {130802, true, "Probe hardware alarm: temperature of sensor ${Sensor} drift up. (ZCOREDEVICEHARDWAREALARMEVENT_PROBE_DRIFTUP)"},
        {130803, true, "Probe hardware alarm: temperature of sensor ${Sensor} drift down. (ZCOREDEVICEHARDWAREALARMEVENT_PROBE_DRIFTDOWN)"},
        {130805, true, "Hardware alarm: Probe ${SerialNumber} has broken led(s): ${BrokenLeds}. (ZCOREDEVICEHARDWAREALARMEVENT_PROBELEDCURRENTLOW)"},
        {130806, true, "Hardware alarm: Probe ${SerialNumber} has a low V-in (ZCOREDEVICEHARDWAREALARMEVENT_PROBEVINLOW)"},
        {130807, true, "Hardware alarm: Probe ${SerialNumber} has a wireless not responding (ZCOREDEVICEHARDWAREALARMEVENT_PROBEWIRELESSNOTRESPONDING)"},
        {130808, true, "Hardware alarm: Probe ${SerialNumber} has an I2C error (ledPlates removed) (ZCOREDEVICEHARDWAREALARMEVENT_PROBEI2C)"},
        {130809, true, "Hardware alarm: Probe ${SerialNumber} has a low current (ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTTOOLOW)"},
        {130810, true, "Hardware alarm: Probe ${SerialNumber} has a high current (ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTTOOHIGH)"},
        {130811, true, "Hardware alarm: Probe ${SerialNumber} has a current diff (ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTDIFF)"},
        {130812, true, "Hardware alarm: Probe ${SerialNumber} is in wrong mode (ZCOREDEVICEHARDWAREALARMEVENT_PROBEWRONGMODE)"},
        {130813, true, "Hardware alarm: Probe ${SerialNumber} has a receive buffer overflow (ZCOREDEVICEHARDWAREALARMEVENT_PROBERXBUFFEROVERFLOW)"},
        {130814, true, "Hardware alarm: Probe ${SerialNumber} has a transmit buffer overflow (ZCOREDEVICEHARDWAREALARMEVENT_PROBETXBUFFEROVERFLOW)"},
        {130815, true, "Hardware alarm: Probe ${SerialNumber} has an error: not implemented (ZCOREDEVICEHARDWAREALARMEVENT_PROBENOTIMPLEMENTED)"},
        {130816, true, "Hardware alarm: Probe ${SerialNumber} has an unknown alarm (ZCOREDEVICEHARDWAREALARMEVENT_PROBEUNKNOWN)"},
        {130821, true, "Hardware alarm: Disk almost full: ${DiskFreeMb} MB free of ${DiskTotalMb} MB total. (ZCOREDEVICEHARDWAREALARMEVENT_DISKFULLWARNING)"},
        {130822, true, "Hardware alarm: Disk full. (ZCOREDEVICEHARDWAREALARMEVENT_DISKFULLERROR)"},
    };
    return kTexts;
}
