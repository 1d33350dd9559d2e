#pragma once
// The messages that the controller service sends to the program (class ids
// 1364 to 1376), on either connection of the connection client.
//
// Each names its fields once (VORN_MESSAGE_FIELDS); the leading u16 is the
// base's value (a request id, a state or a measurement handle, as the
// accessor says). ReactToEvent with the connection client as destination
// hands the decoded contents to the client's handler of that kind; what it
// hands over is lent for the call and stays the message's. A failing handler
// gets the message's code +02 cascaded on top. The constructors with fields
// serve the simulated service and the tests: the program only decodes these.
//
//   std::unique_ptr<ZMessage> received = ...;            // from the connection
//   if (received->ReactToEvent(client) != 0) { ... }     // e.g. the cycle's 137302

#include <cstdint>
#include <memory>
#include <string>

#include "link/PyloWireFields.h"
#include "net/WireFields.h"
#include "net/ZMessageAcknowledgement.h"
#include "net/ZMessageEmpty.h"
#include "net/ZMessageString.h"
#include "net/ZMessageUnsignedShort.h"

class ZCoreEvent;
class ZPyloConnectionClient;

// The service's states as its state-change message reports them; the client
// holds kPyloStateUnknown while it has no connection.
enum ZPyloState : uint16_t {
    kPyloStateIdle = 0,
    kPyloStateInitialised = 1,
    kPyloStateReady = 2,
    kPyloStateArmed = 3,
    kPyloStateMeasuring = 4,
    kPyloStateError = 5,
    kPyloStateUnknown = 6,
};

#define VORN_PYLO_REACTION                                                  \
public:                                                                     \
    using ZMessage::ReactToEvent;                                           \
    [[nodiscard]] int ReactToEvent(ZPyloConnectionClient* destination) override;

// 1364: the service ends the connection.
class ZMessagePyloServer2PyloClient_disconnect : public ZMessageEmpty {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_disconnect)
    VORN_PYLO_REACTION
public:
    ZMessagePyloServer2PyloClient_disconnect();
};

// 1365: the service has taken the request whose sequence number is the
// reference number.
class ZMessagePyloServer2PyloClient_acknowledgment : public ZMessageAcknowledgement {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_acknowledgment)
    VORN_PYLO_REACTION
public:
    explicit ZMessagePyloServer2PyloClient_acknowledgment(uint16_t referenceNumber = 0);
};

// 1366: an error of the service; the text is its error tree.
class ZMessagePyloServer2PyloClient_error : public ZMessageString {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_error)
    VORN_PYLO_REACTION
public:
    explicit ZMessagePyloServer2PyloClient_error(const std::string& errorTree = std::string());
};

// 1367: the request with this id succeeded.
class ZMessagePyloServer2PyloClient_resultSuccess : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_resultSuccess)
    VORN_PYLO_REACTION
public:
    explicit ZMessagePyloServer2PyloClient_resultSuccess(uint16_t requestId = 0);
    uint16_t GetRequestId() const { return GetValue(); }
};

// 1368: the request with this id failed; the text is the service's error tree.
class ZMessagePyloServer2PyloClient_resultFailure : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_resultFailure)
    VORN_PYLO_REACTION
public:
    explicit ZMessagePyloServer2PyloClient_resultFailure(uint16_t requestId = 0,
                                                         const std::string& errorTree = std::string());
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_errorTree)
    uint16_t GetRequestId() const { return GetValue(); }
    const std::string& GetErrorTree() const { return m_errorTree; }

private:
    std::string m_errorTree;
};

namespace link_internal {
// The field lists of the messages whose fields can fail to be read or made;
// the messages below return the field's status from Decode and Encode.
class ResultStringSuccessFields : public ZMessageUnsignedShort {
public:
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_document)

protected:
    explicit ResultStringSuccessFields(uint16_t requestId) : ZMessageUnsignedShort(requestId) {}
    PyloCompressedText m_document;
};

class ResultStringFailureFields : public ZMessageUnsignedShort {
public:
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_document, m_errorTree)

protected:
    explicit ResultStringFailureFields(uint16_t requestId) : ZMessageUnsignedShort(requestId) {}
    PyloCompressedText m_document;
    std::string m_errorTree;
};

class EventNotificationFields : public ZMessageEmpty {
public:
    VORN_MESSAGE_FIELDS(ZMessageEmpty, m_event)

protected:
    PyloEventMember m_event;
};

class CycleFields : public ZMessageUnsignedShort {
public:
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_outputChannelGroup, m_table)

protected:
    explicit CycleFields(uint16_t handle) : ZMessageUnsignedShort(handle) {}
    uint32_t m_outputChannelGroup = 0;
    PyloCycleTable m_table;
};
}  // namespace link_internal

// 1369: the request with this id succeeded; its result document travels compressed.
class ZMessagePyloServer2PyloClient_resultStringSuccess : public link_internal::ResultStringSuccessFields {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_resultStringSuccess)
    VORN_PYLO_REACTION
public:
    ZMessagePyloServer2PyloClient_resultStringSuccess();
    // Compresses the document at once (see GetCompressionStatus).
    ZMessagePyloServer2PyloClient_resultStringSuccess(uint16_t requestId, const std::string& document);
    // The codec's code when the block could not be made or read.
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;

    uint16_t GetRequestId() const { return GetValue(); }
    const std::string& GetDocument() const { return m_document.text; }
    const std::string& GetBlock() const { return m_document.block; }
    int GetCompressionStatus() const { return m_document.status; }
};

// 1370: the request with this id failed; a compressed result document and the
// service's error tree.
class ZMessagePyloServer2PyloClient_resultStringFailure : public link_internal::ResultStringFailureFields {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_resultStringFailure)
    VORN_PYLO_REACTION
public:
    ZMessagePyloServer2PyloClient_resultStringFailure();
    ZMessagePyloServer2PyloClient_resultStringFailure(uint16_t requestId, const std::string& document,
                                                      const std::string& errorTree);
    [[nodiscard]] int Encode(WireWriter& cursor) override;
    [[nodiscard]] int Decode(WireReader& cursor) override;

    uint16_t GetRequestId() const { return GetValue(); }
    const std::string& GetDocument() const { return m_document.text; }
    const std::string& GetErrorTree() const { return m_errorTree; }
    int GetCompressionStatus() const { return m_document.status; }
};

// 1371: the service's new state (ZPyloState, 0 to 5).
class ZMessagePyloServer2PyloClient_stateChange : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_stateChange)
    VORN_PYLO_REACTION
public:
    explicit ZMessagePyloServer2PyloClient_stateChange(uint16_t state = 0);
    uint16_t GetState() const { return GetValue(); }
};

// 1372: a controller event; the message owns it.
class ZMessagePyloServer2PyloClient_eventNotification : public link_internal::EventNotificationFields {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_eventNotification)
    VORN_PYLO_REACTION
public:
    ZMessagePyloServer2PyloClient_eventNotification();
    explicit ZMessagePyloServer2PyloClient_eventNotification(std::unique_ptr<ZCoreEvent> event);
    ~ZMessagePyloServer2PyloClient_eventNotification() override;
    // 137202 or 137203 (root) for a class id that gives no event.
    [[nodiscard]] int Decode(WireReader& cursor) override;

    // Null before decoding.
    ZCoreEvent* GetEvent() const { return m_event.event.get(); }
};

// 1373: measured values of one output channel group: u16 measurement handle
// (65535: none), u32 group index, then the cycle table.
class ZMessagePyloServer2PyloClient_cycle : public link_internal::CycleFields {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_cycle)
    VORN_PYLO_REACTION
public:
    ZMessagePyloServer2PyloClient_cycle();
    ZMessagePyloServer2PyloClient_cycle(uint16_t handle, uint32_t group, PyloCycleTable table);
    ~ZMessagePyloServer2PyloClient_cycle() override;
    // 137304 cascaded above the value's error when a value cannot be read.
    [[nodiscard]] int Decode(WireReader& cursor) override;

    uint16_t GetMeasurementHandle() const { return GetValue(); }
    uint32_t GetOutputChannelGroup() const { return m_outputChannelGroup; }
    const PyloCycleTable& GetTable() const { return m_table; }
    // A receiver that decodes cycle after cycle into one message marks it
    // before each receive, and sees afterwards whether a cycle came into it.
    void MarkUnread() { m_table.status = kUnread; }
    bool IsUnread() const { return m_table.status == kUnread; }

private:
    static constexpr int kUnread = -1;   // no decoding leaves this status
};

// 1374: a feedback text of one feedback channel: u16 measurement handle
// (65535: none), u32 channel index, the text.
class ZMessagePyloServer2PyloClient_feedbackMessage : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_feedbackMessage)
    VORN_PYLO_REACTION
public:
    ZMessagePyloServer2PyloClient_feedbackMessage();
    ZMessagePyloServer2PyloClient_feedbackMessage(uint16_t handle, uint32_t channel, const std::string& text);
    VORN_MESSAGE_FIELDS(ZMessageUnsignedShort, m_channel, m_text)
    uint16_t GetMeasurementHandle() const { return GetValue(); }
    uint32_t GetFeedbackChannel() const { return m_channel; }
    const std::string& GetText() const { return m_text; }

private:
    uint32_t m_channel = 0;
    std::string m_text;
};

// 1375 and 1376: a measurement handle granted or revoked.
class ZMessagePyloServer2PyloClient_grantMeasurementHandle : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_grantMeasurementHandle)
    VORN_PYLO_REACTION
public:
    explicit ZMessagePyloServer2PyloClient_grantMeasurementHandle(uint16_t handle = 0);
    uint16_t GetMeasurementHandle() const { return GetValue(); }
};

class ZMessagePyloServer2PyloClient_revokeMeasurementHandle : public ZMessageUnsignedShort {
    VORN_DECLARE_CLASS(ZMessagePyloServer2PyloClient_revokeMeasurementHandle)
    VORN_PYLO_REACTION
public:
    explicit ZMessagePyloServer2PyloClient_revokeMeasurementHandle(uint16_t handle = 0);
    uint16_t GetMeasurementHandle() const { return GetValue(); }
};
