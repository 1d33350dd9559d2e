#pragma once
// The requests a remote-control client sends on its command connection
// (class ids 1562 to 1570), and what the program does with each.
//
//   id    class (ZMessageVornClient2VornServer_ + ...)  payload
//   1562  disconnect                                  none
//   1563  acknowledgement                             none
//   1564  queueStart     1565 queueTrigger            u16 request number
//   1566  queueStop      1567 queueResume             u16 request number
//   1568  getSettings                                 u16 (read, not used)
//   1569  setSettings                                 u16 (read, not used), u16 n, n bytes compressed settings
//   1570  subscribeToOutputChannelGroup               u32 group (0, 1 or 2), u16 field mask
//
// ReactToEvent with the per-client connection server as destination calls the
// server's handler and answers on the command connection, with the request's
// sequence number as the reply's reference number: acknowledgement (or
// sendSettings for getSettings) when the handler returns 0, error carrying the
// calling thread's encoded error tree when it fails. It returns 0 once a reply
// went out, also after a failed handler (the client has the failure); when
// the reply cannot be sent, the class's ReactToEvent code above the send's.
// disconnect and acknowledgement send no reply.
//
//   std::unique_ptr<ZMessage> request;                    // from the command connection
//   if (connection->Receive(request) == 0 && request) status = request->ReactToEvent(server);
//
// Both directions encode and decode, so that tests and simulated clients can
// build the requests; the program itself only decodes them. Each message writes
// its construction and destruction to the trace logger under its class id.

#include <cstdint>
#include <string>

#include "command/remote/internal/MessageTrace.h"
#include "command/remote/internal/SettingsBlock.h"
#include "net/WireFields.h"
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageUnsignedShort.h"

class VornTCPConnectionServer;

// Codes of the requests' reactions and decoders.
enum : int {
    ZMESSAGEVORNCLIENT2VORNSERVER_DISCONNECT_REACTTOEVENT = 156202,
    ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTART_REACTTOEVENT = 156402,
    ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUETRIGGER_REACTTOEVENT = 156502,
    ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTOP_REACTTOEVENT = 156602,
    ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUERESUME_REACTTOEVENT = 156702,
    ZMESSAGEVORNCLIENT2VORNSERVER_GETSETTINGS_REACTTOEVENT = 156802,
    ZMESSAGEVORNCLIENT2VORNSERVER_SETSETTINGS_REACTTOEVENT = 156902,
    // Added in this version: a settings text stated longer than the program reads.
    ZMESSAGEVORNCLIENT2VORNSERVER_SETSETTINGS_DECODE_TOOLONG = remote_internal::kErrSetSettingsTooLong,
    ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOCHANNELGROUP_REACTTOEVENT = 157002,
    ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_DECODE = 157004,
};

// In a request's class body: its reaction for the connection server.
#define VORN_REMOTE_REQUEST                                                     \
public:                                                                         \
    using ZMessage::ReactToEvent;                                               \
    [[nodiscard]] int ReactToEvent(VornTCPConnectionServer* destination) override; \
                                                                                \
private:                                                                        \
    remote_internal::MessageTrace m_trace{ClassInfo().m_classId, this};         \
                                                                                \
public:

// 1562: the client leaves. No reply; 156202 above the handler's error.
class ZMessageVornClient2VornServer_disconnect : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessageVornClient2VornServer_disconnect)
    VORN_REMOTE_REQUEST
public:
    explicit ZMessageVornClient2VornServer_disconnect(uint16_t referenceNumber = 0);
};

// 1563: the client confirms something; nothing is done.
class ZMessageVornClient2VornServer_acknowledgement : public ZMessageAcknowledgement {
    VORN_DECLARE_CLASS(ZMessageVornClient2VornServer_acknowledgement)
    VORN_REMOTE_REQUEST
public:
    explicit ZMessageVornClient2VornServer_acknowledgement(uint16_t referenceNumber = 0);
};

// The four measurement requests: the u16 request number, which the result of
// the command carries back later.
#define VORN_REMOTE_QUEUE_REQUEST(ClassName)                                   \
    class ClassName : public ZMessageUnsignedShort {                           \
        VORN_DECLARE_CLASS(ClassName)                                          \
        VORN_REMOTE_REQUEST                                                    \
    public:                                                                    \
        explicit ClassName(uint16_t requestNumber = 0);                        \
        uint16_t GetRequestNumber() const { return GetValue(); }               \
    };
VORN_REMOTE_QUEUE_REQUEST(ZMessageVornClient2VornServer_queueStart)    // 1564
VORN_REMOTE_QUEUE_REQUEST(ZMessageVornClient2VornServer_queueTrigger)  // 1565
VORN_REMOTE_QUEUE_REQUEST(ZMessageVornClient2VornServer_queueStop)     // 1566
VORN_REMOTE_QUEUE_REQUEST(ZMessageVornClient2VornServer_queueResume)   // 1567
#undef VORN_REMOTE_QUEUE_REQUEST

// 1568: asks for the settings; answered with sendSettings. The u16 is read
// and not used.
class ZMessageVornClient2VornServer_getSettings : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessageVornClient2VornServer_getSettings)
    VORN_REMOTE_REQUEST
public:
    explicit ZMessageVornClient2VornServer_getSettings(uint16_t value = 0);
};

namespace remote_internal {
// The field list of the two messages that carry the settings: the u16 of the
// base, then the settings block.
class SettingsFields : public ZMessageUnsignedShort {
public:
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_settings)

    const std::string& GetSettingsText() const { return m_settings.text; }
    // The block as it travels (u32 plain length and zlib stream).
    const std::string& GetCompressedSettings() const { return m_settings.block; }

protected:
    explicit SettingsFields(uint16_t value, uint16_t referenceNumber) : ZMessageUnsignedShort(value, referenceNumber) {}
    // Refuses to write a block whose compression failed.
    [[nodiscard]] int EncodeChecked(WireWriter& cursor);
    // Fails when the block could not be read (the codec's code, or 156904).
    [[nodiscard]] int DecodeChecked(WireReader& cursor);

    SettingsBlock m_settings;
};
}  // namespace remote_internal

// 1569: new settings from the client. A block that cannot be inflated, or
// that states a text above kMaxSettingsTextBytes, fails the decode with the
// codec's code (or 156904), so the connection refuses the frame and the
// settings never reach the server; AnswerUndecodedRequest then tells the
// client. A count of 0 reads as an empty text.
class ZMessageVornClient2VornServer_setSettings : public remote_internal::SettingsFields {
    VORN_DECLARE_CLASS(ZMessageVornClient2VornServer_setSettings)
    VORN_REMOTE_REQUEST
public:
    ZMessageVornClient2VornServer_setSettings();
    // Compresses at once; a failure is in GetCompressionStatus and the
    // calling thread's error tree, and the message then cannot be sent.
    ZMessageVornClient2VornServer_setSettings(const std::string& settingsText, uint16_t value = 0);

    [[nodiscard]] int Encode(WireWriter& cursor) override { return EncodeChecked(cursor); }
    [[nodiscard]] int Decode(WireReader& cursor) override { return DecodeChecked(cursor); }
    int GetCompressionStatus() const { return m_settings.status; }
};

// 1570: u32 output channel group, u16 field mask; 6 bytes. A group other
// than 0, 1 and 2 fails the decode with 157004 before the mask is read.
class ZMessageVornClient2VornServer_subscribeToOutputChannelGroup : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessageVornClient2VornServer_subscribeToOutputChannelGroup)
    VORN_REMOTE_REQUEST
public:
    static constexpr uint32_t kGroupCount = 3;

    explicit ZMessageVornClient2VornServer_subscribeToOutputChannelGroup(uint32_t group = 0, uint16_t fieldMask = 0);

    uint32_t GetEncodedSize() const override { return 6; }
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;

    uint32_t GetOutputChannelGroup() const { return m_group; }
    uint16_t GetFieldMask() const { return m_fieldMask; }

private:
    uint32_t m_group;
    uint16_t m_fieldMask;
};

#undef VORN_REMOTE_REQUEST

// A setSettings request whose settings block the connection could not read
// (Receive failed, and the slot holds the request with its sequence number):
// answers the client with an error reply carrying the calling thread's error
// tree, so that a client waiting for its answer learns why its settings were
// not taken. 0 when the reply went out, else the send's error. Any other
// message, and a frame refused for its layout, gets no reply (0): that is a
// broken client, which waits for no answer.
[[nodiscard]] int AnswerUndecodedRequest(const ZMessage& request, VornTCPConnectionServer* server);
