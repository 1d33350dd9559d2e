#pragma once
// What the controller service reports about itself: faults, units that went to
// their Error state, engine overload, hardware configuration and status
// changes, and hardware alarms of probes and of the controller's disk. An event
// travels inside the event-notification message (class 1372) as its class id
// followed by its payload; the receiver creates the event from the class id and
// decodes it.
//
//   std::unique_ptr<ZAnyObject> made = ZAnyObject::CreateObject(classId);
//   auto* event = dynamic_cast<ZCoreEvent*>(made.get());
//   if (event) event->Decode(cursor);              // bounded: see WireCursor.h
//   std::string text = event->GetDescription();    // time, then what happened
//
// Payloads are the parent's payload followed by the class's own fields, each
// field listed once (VORN_EVENT_FIELDS below), so that size, encoding and
// decoding walk one list. Numbers are little-endian u32, texts a u16 count and
// the bytes. The program only decodes events; Encode is for the simulated
// service and the tests.
//
// Events are plain values, used by one thread at a time. Describing a fault
// event replaces the calling thread's error tree with the event's tree (the
// worker reads the codes of the tree that this leaves behind).

#include <cstdint>
#include <string>

#include "core/ZAnyObject.h"
#include "net/WireCursor.h"
#include "net/WireFields.h"

// Declares GetEncodedSize, Encode and Decode of an event whose payload is its
// base class's payload followed by the listed fields.
#define VORN_EVENT_FIELDS(BaseClass, ...)                                                                      \
    uint32_t GetEncodedSize() const override { return BaseClass::GetEncodedSize() + ::wirefields::SizeOf(__VA_ARGS__); } \
    void Encode(WireWriter& cursor) const override                                                             \
    {                                                                                                          \
        BaseClass::Encode(cursor);                                                                             \
        ::wirefields::PutAll(cursor, __VA_ARGS__);                                                             \
    }                                                                                                          \
    [[nodiscard]] int Decode(WireReader& cursor) override                                                      \
    {                                                                                                          \
        if (const int baseResult = BaseClass::Decode(cursor); baseResult != 0) return baseResult;             \
        ::wirefields::GetAll(cursor, __VA_ARGS__);                                                             \
        return 0;                                                                                              \
    }

// The interface kinds that a cascading device error-state event names.
inline constexpr uint32_t kInterfaceKindInput = 1010;
inline constexpr uint32_t kInterfaceKindOutput = 1012;
inline constexpr uint32_t kInterfaceKindControl = 1013;
inline constexpr uint32_t kInterfaceKindFeedback = 1014;

// 1146: the root of every controller event; carries the time of the event.
class ZCoreEvent : public ZAnyObject {
    VORN_DECLARE_CLASS(ZCoreEvent)
public:
    // The time stamp is now.
    ZCoreEvent();
    ~ZCoreEvent() override = default;

    // Lines ended by "\n", the first one the time text.
    virtual std::string GetDescription();
    // Reads the payload from the cursor and advances it; 0. A payload that
    // runs past the cursor's span leaves the cursor's overrun flag set.
    [[nodiscard]] virtual int Decode(WireReader& cursor);
    // The payload bytes that Decode reads and Encode writes for the contents.
    virtual uint32_t GetEncodedSize() const;
    // Writes the payload in wire order (for peers and tests).
    virtual void Encode(WireWriter& cursor) const;

    // Hours, minutes and seconds of the local time, "hh:mm:ss"; "(unknown)"
    // when the time stamp has no local time.
    std::string GetTimeText() const;
    uint32_t GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(uint32_t seconds) { m_timeStamp = seconds; }

private:
    uint32_t m_timeStamp;   // seconds since 1970-01-01 00:00 UTC
};

// 1291: a fault, with the error tree of the unit that failed.
class ZCoreFaultEvent : public ZCoreEvent {
    VORN_DECLARE_CLASS(ZCoreFaultEvent)
public:
    // The error tree is the constructing thread's current tree, encoded.
    ZCoreFaultEvent();
    VORN_EVENT_FIELDS(ZCoreEvent, m_errorTree)

    // Both load the event's tree into the calling thread's error handler first.
    // The codes from the deepest entry back to the root, ":"-separated.
    std::string GetErrorCodes();
    // The user message of the tree, unwrapped.
    std::string GetUserMessage();
    const std::string& GetErrorTree() const { return m_errorTree; }
    void SetErrorTree(const std::string& tree) { m_errorTree = tree; }

private:
    std::string m_errorTree;
};

// 1292: a fault that the service ignores.
class ZCoreIgnoredFaultEvent : public ZCoreFaultEvent {
    VORN_DECLARE_CLASS(ZCoreIgnoredFaultEvent)
public:
    std::string GetDescription() override;
};

// 1293: a device fault; the device goes to its Error state.
class ZCoreDeviceFaultEvent : public ZCoreFaultEvent {
    VORN_DECLARE_CLASS(ZCoreDeviceFaultEvent)
public:
    VORN_EVENT_FIELDS(ZCoreFaultEvent, m_deviceName)
    std::string GetDescription() override;
    const std::string& GetDeviceName() const { return m_deviceName; }
    void SetDeviceName(const std::string& name) { m_deviceName = name; }

private:
    std::string m_deviceName;
};

// 1294: an interface fault; the interface goes to its Error state.
class ZCoreInterfaceFaultEvent : public ZCoreFaultEvent {
    VORN_DECLARE_CLASS(ZCoreInterfaceFaultEvent)
public:
    VORN_EVENT_FIELDS(ZCoreFaultEvent, m_interfaceName)
    std::string GetDescription() override;
    const std::string& GetInterfaceName() const { return m_interfaceName; }
    void SetInterfaceName(const std::string& name) { m_interfaceName = name; }

private:
    std::string m_interfaceName;
};

// 1295: a fault of the core; the core goes to its Error state.
class ZCoreCoreFaultEvent : public ZCoreFaultEvent {
    VORN_DECLARE_CLASS(ZCoreCoreFaultEvent)
public:
    std::string GetDescription() override;
};

// 1296: a fault of a component.
class ZCoreComponentFaultEvent : public ZCoreFaultEvent {
    VORN_DECLARE_CLASS(ZCoreComponentFaultEvent)
public:
    VORN_EVENT_FIELDS(ZCoreFaultEvent, m_componentName)
    std::string GetDescription() override;
    const std::string& GetComponentName() const { return m_componentName; }
    void SetComponentName(const std::string& name) { m_componentName = name; }

private:
    std::string m_componentName;
};

// 1297: a fault the service cannot recover from.
class ZCoreFatalFaultEvent : public ZCoreFaultEvent {
    VORN_DECLARE_CLASS(ZCoreFatalFaultEvent)
public:
    std::string GetDescription() override;
};

// 1298: a unit has gone to its Error state.
class ZCoreErrorStateEvent : public ZCoreEvent {
    VORN_DECLARE_CLASS(ZCoreErrorStateEvent)
public:
    VORN_EVENT_FIELDS(ZCoreEvent, m_name)
    const std::string& GetName() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};

// 1299: the unit is a device.
class ZCoreDeviceErrorStateEvent : public ZCoreErrorStateEvent {
    VORN_DECLARE_CLASS(ZCoreDeviceErrorStateEvent)
};

// 1300: a device error state that the service ignores.
class ZCoreIgnoredDeviceErrorStateEvent : public ZCoreDeviceErrorStateEvent {
    VORN_DECLARE_CLASS(ZCoreIgnoredDeviceErrorStateEvent)
public:
    std::string GetDescription() override;
};

// 1301: a device error state that an interface of the device follows.
class ZCoreCascadingDeviceErrorStateEvent : public ZCoreDeviceErrorStateEvent {
    VORN_DECLARE_CLASS(ZCoreCascadingDeviceErrorStateEvent)
public:
    VORN_EVENT_FIELDS(ZCoreDeviceErrorStateEvent, m_interfaceKind)
    std::string GetDescription() override;
    uint32_t GetInterfaceKind() const { return m_interfaceKind; }
    void SetInterfaceKind(uint32_t kind) { m_interfaceKind = kind; }

private:
    uint32_t m_interfaceKind = 0;
};

// 1302: an interface error state that the core follows; the name is the interface's.
class ZCoreCascadingInterfaceErrorStateEvent : public ZCoreErrorStateEvent {
    VORN_DECLARE_CLASS(ZCoreCascadingInterfaceErrorStateEvent)
public:
    std::string GetDescription() override;
};

// 1303: the service's performance.
class ZCorePerformanceEvent : public ZCoreEvent {
    VORN_DECLARE_CLASS(ZCorePerformanceEvent)
};

// 1304: the engine cannot keep up.
class ZCoreActionOverloadEvent : public ZCorePerformanceEvent {
    VORN_DECLARE_CLASS(ZCoreActionOverloadEvent)
public:
    std::string GetDescription() override;
};

// 1305: something about a device's hardware.
class ZCoreDeviceHardwareEvent : public ZCoreEvent {
    VORN_DECLARE_CLASS(ZCoreDeviceHardwareEvent)
public:
    VORN_EVENT_FIELDS(ZCoreEvent, m_deviceName, m_deviceText)
    const std::string& GetDeviceName() const { return m_deviceName; }
    void SetDeviceName(const std::string& name) { m_deviceName = name; }
    // A second text about the device that the service sends; kept, never read.
    const std::string& GetDeviceText() const { return m_deviceText; }
    void SetDeviceText(const std::string& text) { m_deviceText = text; }

private:
    std::string m_deviceName;
    std::string m_deviceText;
};

// 1306: a device's hardware configuration changed; the new one is XML.
class ZCoreDeviceHardwareConfigurationChangeEvent : public ZCoreDeviceHardwareEvent {
    VORN_DECLARE_CLASS(ZCoreDeviceHardwareConfigurationChangeEvent)
public:
    VORN_EVENT_FIELDS(ZCoreDeviceHardwareEvent, m_configuration)
    std::string GetDescription() override;
    const std::string& GetConfiguration() const { return m_configuration; }
    void SetConfiguration(const std::string& configuration) { m_configuration = configuration; }

private:
    std::string m_configuration;
};

// 1307: a device's hardware status changed.
class ZCoreDeviceHardwareStatusChangeEvent : public ZCoreDeviceHardwareEvent {
    VORN_DECLARE_CLASS(ZCoreDeviceHardwareStatusChangeEvent)
public:
    VORN_EVENT_FIELDS(ZCoreDeviceHardwareEvent, m_status)
    std::string GetDescription() override;
    const std::string& GetStatus() const { return m_status; }
    void SetStatus(const std::string& status) { m_status = status; }

private:
    std::string m_status;
};

// Alarm kinds: registered error codes whose texts hold ${Name} placeholders
// filled from the alarm's string parameters.
enum : uint32_t {
    ZCOREDEVICEHARDWAREALARMEVENT_PROBE_TEMPLOW = 130800,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBE_TEMPHIGH = 130801,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBE_DRIFTUP = 130802,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBE_DRIFTDOWN = 130803,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBELEDCURRENTLOW = 130805,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBEVINLOW = 130806,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBEWIRELESSNOTRESPONDING = 130807,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBEI2C = 130808,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTTOOLOW = 130809,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTTOOHIGH = 130810,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTDIFF = 130811,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBEWRONGMODE = 130812,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBERXBUFFEROVERFLOW = 130813,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBETXBUFFEROVERFLOW = 130814,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBENOTIMPLEMENTED = 130815,
    ZCOREDEVICEHARDWAREALARMEVENT_PROBEUNKNOWN = 130816,
    ZCOREDEVICEHARDWAREALARMEVENT_DISKFULLWARNING = 130821,
    ZCOREDEVICEHARDWAREALARMEVENT_DISKFULLERROR = 130822,
};

// 1308: a hardware alarm; the error code names its kind.
class ZCoreDeviceHardwareAlarmEvent : public ZCoreDeviceHardwareEvent {
    VORN_DECLARE_CLASS(ZCoreDeviceHardwareAlarmEvent)
public:
    ZCoreDeviceHardwareAlarmEvent() = default;
    explicit ZCoreDeviceHardwareAlarmEvent(uint32_t errorCode) : m_errorCode(errorCode) {}
    VORN_EVENT_FIELDS(ZCoreDeviceHardwareEvent, m_errorCode, m_stringParameters)
    std::string GetDescription() override;

    uint32_t GetErrorCode() const { return m_errorCode; }
    void SetErrorCode(uint32_t code) { m_errorCode = code; }
    // $Name="value" pairs, one after the other.
    const std::string& GetStringParameters() const { return m_stringParameters; }
    // Appends $name="value".
    void AddStringParameter(const std::string& name, const std::string& value);
    // The value of the first pair whose name is exactly name; empty when none.
    // A "$" followed by "{" (a placeholder left in the text) is passed over.
    std::string GetStringParameter(const std::string& name) const;

private:
    uint32_t m_errorCode = 0;
    std::string m_stringParameters;
};

// The alarm kinds as classes of their own. They add nothing and have no class
// id of their own: on the wire each is a plain 1308 with its code.
#define VORN_ALARM_KIND(ClassName, code)                                          \
    class ClassName : public ZCoreDeviceHardwareAlarmEvent {                      \
    public:                                                                       \
        ClassName() : ZCoreDeviceHardwareAlarmEvent(code) {}                      \
    };
// The four temperature alarms share one class; the code says which.
class ZCoreDeviceHardwareAlarmEventTemperature : public ZCoreDeviceHardwareAlarmEvent {
public:
    explicit ZCoreDeviceHardwareAlarmEventTemperature(uint32_t code = ZCOREDEVICEHARDWAREALARMEVENT_PROBE_TEMPLOW)
        : ZCoreDeviceHardwareAlarmEvent(code)
    {
    }
};
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeLedCurrentLow, ZCOREDEVICEHARDWAREALARMEVENT_PROBELEDCURRENTLOW)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeVInLow, ZCOREDEVICEHARDWAREALARMEVENT_PROBEVINLOW)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeWirelessNotResponding,
                ZCOREDEVICEHARDWAREALARMEVENT_PROBEWIRELESSNOTRESPONDING)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeI2C, ZCOREDEVICEHARDWAREALARMEVENT_PROBEI2C)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeCurrentTooLow, ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTTOOLOW)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeCurrentTooHigh, ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTTOOHIGH)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeCurrentDiff, ZCOREDEVICEHARDWAREALARMEVENT_PROBECURRENTDIFF)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeWrongMode, ZCOREDEVICEHARDWAREALARMEVENT_PROBEWRONGMODE)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeRXBufferOverflow,
                ZCOREDEVICEHARDWAREALARMEVENT_PROBERXBUFFEROVERFLOW)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeTXBufferOverflow,
                ZCOREDEVICEHARDWAREALARMEVENT_PROBETXBUFFEROVERFLOW)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeNotImplemented, ZCOREDEVICEHARDWAREALARMEVENT_PROBENOTIMPLEMENTED)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventProbeUnknown, ZCOREDEVICEHARDWAREALARMEVENT_PROBEUNKNOWN)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventDiskFullWarning, ZCOREDEVICEHARDWAREALARMEVENT_DISKFULLWARNING)
VORN_ALARM_KIND(ZCoreDeviceHardwareAlarmEventDiskFullError, ZCOREDEVICEHARDWAREALARMEVENT_DISKFULLERROR)
#undef VORN_ALARM_KIND
