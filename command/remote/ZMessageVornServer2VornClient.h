#pragma once
// What the program sends a remote-control client (class ids 1542 to 1554):
// replies and notifications on the command connection, cycles and button
// events on the data connection.
//
//   id    class (ZMessageVornServer2VornClient_ + ...)  connection  payload
//   1542  disconnect                                   command     none
//   1543  acknowledgement                              command     none
//   1544  error                                        command     u16 n, n bytes error text
//   1545  resultSuccess                                command     u16 request number
//   1546  resultFailure                                command     u16 request number, u16 n, n bytes text
//   1549  cycle                                        data        u32 group, u16 field mask, u32 count, values
//   1550  stateChange                                  command     u16 state code
//   1551  spontaneousError                             command     u16 n, n bytes error text
//   1552  sendSettings                                 command     u16 0, u16 n, n bytes compressed settings
//   1553  buttonEvent                                  data        u32 button code
//   1554  HardwareConfigChanged                        command     u16 n, n bytes hardware text
//
// (1547 and 1548 name no class.) A reply's reference number is the sequence
// number of the request it answers; what the program sends of its own accord
// carries 0.
//
// GenerateEvent with the connection server as issuer sends the message on
// its connection: without one, the class's "No connection." code as a root
// error; when the send fails, the class's GenerateEvent code above the send's.
//
//   ZMessageVornServer2VornClient_stateChange change(1, 0);
//   if (change.GenerateEvent(server) != 0) { ... }
//
// Both directions encode and decode, so that tests and simulated clients can
// read them; the program itself only encodes them. Each message writes
// its construction and destruction to the trace logger under its class id.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command/remote/ZMessageVornClient2VornServer.h"
#include "command/remote/internal/MessageTrace.h"
#include "net/WireFields.h"
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageString.h"
#include "net/ZMessageUnsignedShort.h"

class ZValue;

// Codes of the sends.
enum : int {
    ZMESSAGEVORNSERVER2VORNCLIENT_DISCONNECT_GENERATEEVENT = 154200,
    ZMESSAGEVORNSERVER2VORNCLIENT_DISCONNECT_GENERATEEVENT_NOCONNECTION = 154201,
    ZMESSAGEVORNSERVER2VORNCLIENT_ACKNOWLEDGEMENT_GENERATEEVENT = 154300,
    ZMESSAGEVORNSERVER2VORNCLIENT_ACKNOWLEDGEMENT_GENERATEEVENT_NOCONNECTION = 154301,
    ZMESSAGEVORNSERVER2VORNCLIENT_ERROR_GENERATEEVENT = 154400,
    ZMESSAGEVORNSERVER2VORNCLIENT_ERROR_GENERATEEVENT_NOCONNECTION = 154401,
    ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSUCCESS_GENERATEEVENT = 154500,
    ZMESSAGEVORNSERVER2VORNCLIENT_RESULTSUCCESS_GENERATEEVENT_NOCONNECTION = 154501,
    ZMESSAGEVORNSERVER2VORNCLIENT_RESULTFAILURE_GENERATEEVENT = 154600,
    ZMESSAGEVORNSERVER2VORNCLIENT_RESULTFAILURE_GENERATEEVENT_NOCONNECTION = 154601,
    ZMESSAGEVORNSERVER2VORNCLIENT_CYCLE_GENERATEEVENT = 154900,
    ZMESSAGEVORNSERVER2VORNCLIENT_CYCLE_GENERATEEVENT_NOCONNECTION = 154901,
    ZMESSAGEVORNSERVER2VORNCLIENT_STATECHANGE_GENERATEEVENT = 155000,
    ZMESSAGEVORNSERVER2VORNCLIENT_STATECHANGE_GENERATEEVENT_NOCONNECTION = 155001,
    ZMESSAGEVORNSERVER2VORNCLIENT_SPONTANEOUSERROR_GENERATEEVENT = 155100,
    ZMESSAGEVORNSERVER2VORNCLIENT_SPONTANEOUSERROR_GENERATEEVENT_NOCONNECTION = 155101,
    ZMESSAGEVORNSERVER2VORNCLIENT_SENDSETTINGS_GENERATEEVENT = 155200,
    ZMESSAGEVORNSERVER2VORNCLIENT_SENDSETTINGS_GENERATEEVENT_NOCONNECTION = 155201,
    ZMESSAGEVORNSERVER2VORNCLIENT_BUTTONEVENT_GENERATEEVENT = 155300,
    ZMESSAGEVORNSERVER2VORNCLIENT_BUTTONEVENT_GENERATEEVENT_NOCONNECTION = 155302,
    ZMESSAGEVORNSERVER2VORNCLIENT_HARDWARECONFIGCHANGED_GENERATEEVENT = 155400,
};

// In a class body: its send for the connection server.
#define VORN_REMOTE_NOTICE                                                      \
public:                                                                         \
    using ZMessage::GenerateEvent;                                              \
    [[nodiscard]] int GenerateEvent(VornTCPConnectionServer* issuer) override;  \
                                                                                \
private:                                                                        \
    remote_internal::MessageTrace m_trace{ClassInfo().m_classId, this};         \
                                                                                \
public:

// 1542: the program drops the client.
class ZMessageVornServer2VornClient_disconnect : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessageVornServer2VornClient_disconnect)
    VORN_REMOTE_NOTICE
public:
    explicit ZMessageVornServer2VornClient_disconnect(uint16_t referenceNumber = 0);
};

// 1543: the request of the reference number was taken.
class ZMessageVornServer2VornClient_acknowledgement : public ZMessageAcknowledgement {
    VORN_DECLARE_CLASS(ZMessageVornServer2VornClient_acknowledgement)
    VORN_REMOTE_NOTICE
public:
    explicit ZMessageVornServer2VornClient_acknowledgement(uint16_t referenceNumber = 0);
};

// The messages that carry one text: an encoded error tree, or the hardware
// description as XML archive text.
#define VORN_REMOTE_TEXT_NOTICE(ClassName)                                     \
    class ClassName : public ZMessageString {                                  \
        VORN_DECLARE_CLASS(ClassName)                                          \
        VORN_REMOTE_NOTICE                                                     \
    public:                                                                    \
        explicit ClassName(uint16_t referenceNumber = 0);                      \
        ClassName(const std::string& text, uint16_t referenceNumber);          \
    };
VORN_REMOTE_TEXT_NOTICE(ZMessageVornServer2VornClient_error)                  // 1544
VORN_REMOTE_TEXT_NOTICE(ZMessageVornServer2VornClient_spontaneousError)       // 1551
VORN_REMOTE_TEXT_NOTICE(ZMessageVornServer2VornClient_HardwareConfigChanged)  // 1554
#undef VORN_REMOTE_TEXT_NOTICE

// 1545: the command of the request number succeeded.
class ZMessageVornServer2VornClient_resultSuccess : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessageVornServer2VornClient_resultSuccess)
    VORN_REMOTE_NOTICE
public:
    explicit ZMessageVornServer2VornClient_resultSuccess(uint16_t requestNumber = 0, uint16_t referenceNumber = 0);
    uint16_t GetRequestNumber() const { return GetValue(); }
};

// 1546: the command of the request number failed; the text is its encoded
// error tree.
class ZMessageVornServer2VornClient_resultFailure : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessageVornServer2VornClient_resultFailure)
    VORN_REMOTE_NOTICE
public:
    ZMessageVornServer2VornClient_resultFailure();
    ZMessageVornServer2VornClient_resultFailure(uint16_t requestNumber, const std::string& failureText,
                                                uint16_t referenceNumber);
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_failureText)
    uint16_t GetRequestNumber() const { return GetValue(); }
    const std::string& GetFailureText() const { return m_failureText; }

private:
    std::string m_failureText;
};

// 1549: one block of measured values of an output channel group, each value
// written with the message's field mask (1 value, 4 status, 8 time stamp;
// bit 2 adds nothing). The message borrows the values it is given (the caller
// keeps them alive until it is sent); the values it decodes are its own. The
// list of pointers it is given becomes its own, and TakeValues hands it back
// with its storage: a sender that keeps that list between cycles makes no
// copy of it.
class ZMessageVornServer2VornClient_cycle : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessageVornServer2VornClient_cycle)
    VORN_REMOTE_NOTICE
public:
    ZMessageVornServer2VornClient_cycle();
    // Null entries are left out.
    ZMessageVornServer2VornClient_cycle(uint32_t group, uint16_t fieldMask, std::vector<ZValue*> values,
                                        uint16_t referenceNumber);
    ~ZMessageVornServer2VornClient_cycle() override;

    // 10, plus each value's size under the mask.
    uint32_t GetEncodedSize() const override;
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    // Refuses a count that the bytes left cannot hold before it allocates
    // anything, and a value that cannot be read (its code).
    [[nodiscard]] int Decode(WireReader& cursor) override;

    uint32_t GetOutputChannelGroup() const { return m_group; }
    uint16_t GetFieldMask() const { return m_fieldMask; }
    uint32_t GetCount() const { return static_cast<uint32_t>(m_values.size()); }
    const std::vector<ZValue*>& GetValues() const { return m_values; }
    // The list of the values sent, without null entries; the message holds none after.
    std::vector<ZValue*> TakeValues() { return std::move(m_values); }

private:
    uint32_t m_group = 0;
    uint16_t m_fieldMask = 0;
    std::vector<ZValue*> m_values;                   // borrowed, or pointing into m_decoded
    std::vector<std::unique_ptr<ZValue>> m_decoded;  // what Decode read
};

// 1550: the program's state in the numbering clients know (1 to 7, 0 unknown).
class ZMessageVornServer2VornClient_stateChange : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessageVornServer2VornClient_stateChange)
    VORN_REMOTE_NOTICE
public:
    explicit ZMessageVornServer2VornClient_stateChange(uint16_t stateCode = 0, uint16_t referenceNumber = 0);
    uint16_t GetStateCode() const { return GetValue(); }
};

// 1552: the settings tree as XML archive text, compressed at once; the u16
// is always 0.
class ZMessageVornServer2VornClient_sendSettings : public remote_internal::SettingsFields {
    VORN_DECLARE_CLASS(ZMessageVornServer2VornClient_sendSettings)
    VORN_REMOTE_NOTICE
public:
    ZMessageVornServer2VornClient_sendSettings();
    // A failed compression is in GetCompressionStatus and the calling
    // thread's error tree; the message then refuses to encode.
    ZMessageVornServer2VornClient_sendSettings(const std::string& settingsText, uint16_t referenceNumber);

    [[nodiscard]] int Encode(WireWriter& cursor) override { return EncodeChecked(cursor); }
    [[nodiscard]] int Decode(WireReader& cursor) override { return DecodeChecked(cursor); }
    int GetCompressionStatus() const { return m_settings.status; }
};

// 1553: a probe button; the code has every bit set until one is given.
class ZMessageVornServer2VornClient_buttonEvent : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessageVornServer2VornClient_buttonEvent)
    VORN_REMOTE_NOTICE
public:
    ZMessageVornServer2VornClient_buttonEvent();
    ZMessageVornServer2VornClient_buttonEvent(uint32_t buttonCode, uint16_t referenceNumber);
    VORN_MESSAGE_FIELDS(ZMessageEmpty, m_buttonCode)
    uint32_t GetButtonCode() const { return m_buttonCode; }

private:
    uint32_t m_buttonCode = UINT32_MAX;
};

#undef VORN_REMOTE_NOTICE
