#pragma once
// The requests that the program sends to the controller service (class ids
// 1380 to 1404), all on the command connection of the connection client.
//
// Each names its fields once (VORN_MESSAGE_FIELDS): the payload is the base
// class's payload, then the fields in the order listed. The base's own value
// is the leading u16 (a request id or a measurement handle, as its accessor
// says). Two layouts surprise: the output actions write the output argument
// before the measurement handle although their constructors take the handle
// first, and the remote update writes its text before the request id.
//
//   ZMessagePyloClient2PyloServer_queueInputActionArm arm(7, 3);   // handle 7, request id 3
//   arm.GenerateEvent(client);   // payload 03 00 07 00 on the command connection
//
// GenerateEvent with the connection client as issuer sends the request on the
// client's command connection: its code +01 (root) when there is none, +00
// cascaded above the connection's error when sending fails. Every other
// issuer or destination is refused by the message base.

#include <cstdint>
#include <string>
#include <utility>

#include "link/PyloWireFields.h"
#include "net/WireFields.h"
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageString.h"
#include "net/ZMessageUnsignedShort.h"

class ZPyloConnectionClient;

namespace link_internal {
// Sends the message on the issuer's command connection (see above).
[[nodiscard]] int SendFromClient(ZMessage& message, ZPyloConnectionClient* issuer);
}  // namespace link_internal

// In a request's class body: its GenerateEvent for the connection client.
#define VORN_PYLO_REQUEST                                                          \
public:                                                                            \
    using ZMessage::GenerateEvent;                                                 \
    [[nodiscard]] int GenerateEvent(ZPyloConnectionClient* issuer) override   \
    {                                                                              \
        return link_internal::SendFromClient(*this, issuer);                       \
    }

// 1380: is the service there?
class ZMessagePyloClient2PyloServer_ping : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_ping)
    VORN_PYLO_REQUEST
public:
    ZMessagePyloClient2PyloServer_ping();
};

// 1381: the program leaves.
class ZMessagePyloClient2PyloServer_disconnect : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_disconnect)
    VORN_PYLO_REQUEST
public:
    ZMessagePyloClient2PyloServer_disconnect();
};

// 1382: an acknowledgment the program could send; it never does.
class ZMessagePyloClient2PyloServer_acknowledgment : public ZMessageAcknowledgement {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_acknowledgment)
    VORN_PYLO_REQUEST
public:
    explicit ZMessagePyloClient2PyloServer_acknowledgment(uint16_t referenceNumber = 0);
};

// 1383: u16 notification parameter, u32 subscribe flag (1 subscribe, 0 unsubscribe).
class ZMessagePyloClient2PyloServer_subscribeToNotifications : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_subscribeToNotifications)
    VORN_PYLO_REQUEST
public:
    ZMessagePyloClient2PyloServer_subscribeToNotifications(uint32_t subscribe = 0, uint16_t parameter = 0);
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_subscribe)
    uint16_t GetNotificationParameter() const { return GetValue(); }
    uint32_t GetSubscribe() const { return m_subscribe; }

private:
    uint32_t m_subscribe;
};

// The requests that carry only a request id (the base's u16).
#define VORN_PYLO_ID_REQUEST(ClassName)                                    \
    class ClassName : public ZMessageUnsignedShort {                       \
        VORN_DECLARE_CLASS(ClassName)                                      \
        VORN_PYLO_REQUEST                                                  \
    public:                                                                \
        explicit ClassName(uint16_t requestId = 0);                        \
        uint16_t GetRequestId() const { return GetValue(); }               \
    };
VORN_PYLO_ID_REQUEST(ZMessagePyloClient2PyloServer_joinMeasurementRun)        // 1384
VORN_PYLO_ID_REQUEST(ZMessagePyloClient2PyloServer_queueGlobalActionEnumerate) // 1386
VORN_PYLO_ID_REQUEST(ZMessagePyloClient2PyloServer_queueGlobalActionDescribe)  // 1387
VORN_PYLO_ID_REQUEST(ZMessagePyloClient2PyloServer_queueGlobalActionResume)    // 1389
VORN_PYLO_ID_REQUEST(ZMessagePyloClient2PyloServer_queueGlobalActionDisable)   // 1390
VORN_PYLO_ID_REQUEST(ZMessagePyloClient2PyloServer_queueGlobalActionShutdown)  // 1391
VORN_PYLO_ID_REQUEST(ZMessagePyloClient2PyloServer_queueGlobalActionKill)      // 1403
#undef VORN_PYLO_ID_REQUEST

// 1385: u16 measurement handle (65535: none), the control text.
class ZMessagePyloClient2PyloServer_controlMessage : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_controlMessage)
    VORN_PYLO_REQUEST
public:
    ZMessagePyloClient2PyloServer_controlMessage();
    ZMessagePyloClient2PyloServer_controlMessage(uint16_t handle, const std::string& text);
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_text)
    uint16_t GetMeasurementHandle() const { return GetValue(); }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

namespace link_internal {
// The field list of the set-up request; the request itself refuses to encode
// a set-up whose compression failed.
class InitialiseFields : public ZMessageUnsignedShort {
public:
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_setup)

protected:
    explicit InitialiseFields(uint16_t requestId) : ZMessageUnsignedShort(requestId) {}
    PyloCompressedText m_setup;
};
}  // namespace link_internal

// 1388: u16 request id, the measurement set-up XML as a compressed block.
class ZMessagePyloClient2PyloServer_queueGlobalActionInitialise : public link_internal::InitialiseFields {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionInitialise)
    VORN_PYLO_REQUEST
public:
    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise();
    // Compresses the set-up at once; a failure is in the calling thread's
    // error tree and GetCompressionStatus, and the request then cannot be sent.
    // It keeps only the block: GetSetup is the set-up of a received request.
    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise(uint16_t requestId, const std::string& setup);
    // The same with the set-up compressed already (its block and status).
    ZMessagePyloClient2PyloServer_queueGlobalActionInitialise(uint16_t requestId, const PyloCompressedText& setup);
    // The codec's code when the block could not be made or read, else 0.
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;

    uint16_t GetRequestId() const { return GetValue(); }
    const std::string& GetSetup() const { return m_setup.text; }
    // Moves the set-up out, for a receiver that keeps it: the message holds
    // none afterwards.
    std::string TakeSetup() { return std::move(m_setup.text); }
    const std::string& GetBlock() const { return m_setup.block; }
    int GetCompressionStatus() const { return m_setup.status; }
};

// The input actions: u16 request id, u16 measurement handle.
#define VORN_PYLO_INPUT_ACTION(ClassName)                                       \
    class ClassName : public ZMessageUnsignedShort {                            \
        VORN_DECLARE_CLASS(ClassName)                                           \
        VORN_PYLO_REQUEST                                                       \
    public:                                                                     \
        explicit ClassName(uint16_t handle = 0, uint16_t requestId = 0);        \
        VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_handle)                    \
        uint16_t GetRequestId() const { return GetValue(); }                    \
        uint16_t GetMeasurementHandle() const { return m_handle; }              \
                                                                                \
    private:                                                                    \
        uint16_t m_handle;                                                      \
    };
VORN_PYLO_INPUT_ACTION(ZMessagePyloClient2PyloServer_queueInputActionArm)     // 1392
VORN_PYLO_INPUT_ACTION(ZMessagePyloClient2PyloServer_queueInputActionStart)   // 1393
VORN_PYLO_INPUT_ACTION(ZMessagePyloClient2PyloServer_queueInputActionSample)  // 1394
VORN_PYLO_INPUT_ACTION(ZMessagePyloClient2PyloServer_queueInputActionStop)    // 1395
VORN_PYLO_INPUT_ACTION(ZMessagePyloClient2PyloServer_queueInputActionDisarm)  // 1396
#undef VORN_PYLO_INPUT_ACTION

// The output actions: u16 request id, u16 output argument, u16 measurement
// handle, the caller's text.
#define VORN_PYLO_OUTPUT_ACTION(ClassName)                                                                     \
    class ClassName : public ZMessageUnsignedShort {                                                           \
        VORN_DECLARE_CLASS(ClassName)                                                                          \
        VORN_PYLO_REQUEST                                                                                      \
    public:                                                                                                    \
        ClassName();                                                                                           \
        ClassName(uint16_t handle, uint16_t argument, const std::string& text, uint16_t requestId);            \
        VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_argument, m_handle, m_text)                               \
        uint16_t GetRequestId() const { return GetValue(); }                                                   \
        uint16_t GetArgument() const { return m_argument; }                                                    \
        uint16_t GetMeasurementHandle() const { return m_handle; }                                             \
        const std::string& GetText() const { return m_text; }                                                  \
                                                                                                               \
    private:                                                                                                   \
        uint16_t m_argument = 0;                                                                               \
        uint16_t m_handle = 0;                                                                                 \
        std::string m_text;                                                                                    \
    };
VORN_PYLO_OUTPUT_ACTION(ZMessagePyloClient2PyloServer_queueOutputActionStart)   // 1397
VORN_PYLO_OUTPUT_ACTION(ZMessagePyloClient2PyloServer_queueOutputActionSample)  // 1398
VORN_PYLO_OUTPUT_ACTION(ZMessagePyloClient2PyloServer_queueOutputActionStop)    // 1399
#undef VORN_PYLO_OUTPUT_ACTION

// The two channel subscriptions: u16 measurement handle, u32 channel group
// or feedback channel index, u16 1 = subscribe, 0 = unsubscribe.
class ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup)
    VORN_PYLO_REQUEST
public:
    ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup(uint16_t handle = 0, uint32_t group = 0,
                                                                uint16_t subscribe = 0);
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_group, m_subscribe)
    uint16_t GetMeasurementHandle() const { return GetValue(); }
    uint32_t GetOutputChannelGroup() const { return m_group; }
    uint16_t GetSubscribe() const { return m_subscribe; }

private:
    uint32_t m_group;
    uint16_t m_subscribe;
};

class ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel)
    VORN_PYLO_REQUEST
public:
    ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel(uint16_t handle = 0, uint32_t channel = 0,
                                                             bool subscribe = false);
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_channel, m_subscribe)
    uint16_t GetMeasurementHandle() const { return GetValue(); }
    uint32_t GetFeedbackChannel() const { return m_channel; }
    uint16_t GetSubscribe() const { return m_subscribe; }

private:
    uint32_t m_channel;
    uint16_t m_subscribe;
};

// 1402: asks the service to dump its log; the text is the caller's.
class ZMessagePyloClient2PyloServer_dumpLog : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_dumpLog)
    VORN_PYLO_REQUEST
public:
    explicit ZMessagePyloClient2PyloServer_dumpLog(const std::string& text = std::string());
};

// 1404: the remote-update document (the base's text), then u16 request id.
class ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate)
    VORN_PYLO_REQUEST
public:
    ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate();
    // The document: RemoteUpdateConfiguration holding DeviceId, SerialNumber
    // and Parameters with the three texts.
    ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate(uint16_t requestId, const std::string& deviceId,
                                                                const std::string& serialNumber,
                                                                const std::string& parameters);
    VORN_MESSAGE_FIELDS(ZMessageString, m_requestId)
    uint16_t GetRequestId() const { return m_requestId; }

private:
    uint16_t m_requestId = 0;
};
