/*
 * Builds, codes and dispatches what the controller service sends to the connection client. A
 * received message is decoded first; ReactToEvent then passes its contents to the client's handler
 * and turns a nonzero result into a code made from the class id. Errors gather in the thread's
 * error handler, where order matters: a service's error tree is loaded before a code is cascaded
 * on top. Messages whose fields can fail on their own run the inherited Decode and then look at
 * the field's status.
 */
#include "link/ZMessagePyloServer2PyloClient.h"

#include "archive/ZValue.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "link/ZCoreEvent.h"
#include "link/ZPyloConnectionClient.h"
#include "link/internal/LinkReport.h"

// The number is the class id. Reaction codes are computed from it, and literals further down
// (1372, 136802, 137002, 137203, 137304) repeat it, so a changed id has to be followed there too.
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_disconnect, ZMessageEmpty, 1364)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_acknowledgment, ZMessageAcknowledgement, 1365)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_error, ZMessageString, 1366)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_resultSuccess, ZMessageUnsignedShort, 1367)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_resultFailure, ZMessageUnsignedShort, 1368)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_resultStringSuccess, ZMessageUnsignedShort, 1369)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_resultStringFailure, ZMessageUnsignedShort, 1370)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_stateChange, ZMessageUnsignedShort, 1371)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_eventNotification, ZMessageEmpty, 1372)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_cycle, ZMessageUnsignedShort, 1373)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_feedbackMessage, ZMessageUnsignedShort, 1374)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_grantMeasurementHandle, ZMessageUnsignedShort, 1375)
VORN_DEFINE_CLASS(ZMessagePyloServer2PyloClient_revokeMeasurementHandle, ZMessageUnsignedShort, 1376)

namespace {

// The message's own reaction code above a handler's failure: +02, but +04 for
// the event notification, whose +02 and +03 belong to its decoding.
int HandlerFailed(const ZMessage& message)
{
    // Id x 100 plus the offset: 1367 gives 136702 and 1373 gives 137302, while 1372 gives 137204.
    const int offset = message.GetClassID() == 1372 ? 4 : 2;
    return AddCascadedError(message.GetClassID() * 100 + offset, &message);
}

// Keeps a 0 and replaces any other handler result by the message's code. The handler's own error
// is then found beneath it in the thread's error list, as in 1:136702.
int Checked(const ZMessage& message, int handlerResult)
{
    return handlerResult == 0 ? 0 : HandlerFailed(message);
}

}  // namespace

ZMessagePyloServer2PyloClient_disconnect::ZMessagePyloServer2PyloClient_disconnect()
{
    linkreport::LogConstruction(1364, this);
}

int ZMessagePyloServer2PyloClient_disconnect::ReactToEvent(ZPyloConnectionClient* destination)
{
    return Checked(*this, destination->OnDisconnectMessage());
}

ZMessagePyloServer2PyloClient_acknowledgment::ZMessagePyloServer2PyloClient_acknowledgment(uint16_t referenceNumber)
    : ZMessageAcknowledgement(referenceNumber)
{
    linkreport::LogConstruction(1365, this);
}

// The client's pending-reply list has already matched it by its reference number.
int ZMessagePyloServer2PyloClient_acknowledgment::ReactToEvent(ZPyloConnectionClient*)
{
    return 0;
}

ZMessagePyloServer2PyloClient_error::ZMessagePyloServer2PyloClient_error(const std::string& errorTree)
    : ZMessageString(errorTree, 0)
{
}

int ZMessagePyloServer2PyloClient_error::ReactToEvent(ZPyloConnectionClient*)
{
    // Decoding replaces the thread's error list with the service's tree, so it has to come before
    // the cascade: 4031:4202 becomes 4031:4202:136602, and a second reaction gives the same list
    // again.
    GetThreadErrorHandler()->DecodeFromString(GetValue());
    // No handler is called, so this reaction fails even when the message itself arrived intact.
    return HandlerFailed(*this);
}

ZMessagePyloServer2PyloClient_resultSuccess::ZMessagePyloServer2PyloClient_resultSuccess(uint16_t requestId)
    : ZMessageUnsignedShort(requestId)
{
}

int ZMessagePyloServer2PyloClient_resultSuccess::ReactToEvent(ZPyloConnectionClient* destination)
{
    return Checked(*this, destination->OnResultMessage(GetRequestId(), 0));
}

ZMessagePyloServer2PyloClient_resultFailure::ZMessagePyloServer2PyloClient_resultFailure(uint16_t requestId,
                                                                                         const std::string& errorTree)
    : ZMessageUnsignedShort(requestId), m_errorTree(errorTree)
{
}

int ZMessagePyloServer2PyloClient_resultFailure::ReactToEvent(ZPyloConnectionClient* destination)
{
    // The tree and then 136802 are in place before the handler runs, so a receiver that reads the
    // error list during the call sees 4031:4202:136802.
    GetThreadErrorHandler()->DecodeFromString(m_errorTree);
    const int code = AddCascadedError(136802, this);
    // The failed request travels in the code argument and does not make the reaction fail: if the
    // handler returns 0, so does this.
    return Checked(*this, destination->OnResultMessage(GetRequestId(), code));
}

ZMessagePyloServer2PyloClient_resultStringSuccess::ZMessagePyloServer2PyloClient_resultStringSuccess()
    : ResultStringSuccessFields(0)
{
}

ZMessagePyloServer2PyloClient_resultStringSuccess::ZMessagePyloServer2PyloClient_resultStringSuccess(
    uint16_t requestId, const std::string& document)
    : ResultStringSuccessFields(requestId)
{
    BestEffort(m_document.Compress(document));   // kept in the field; Encode reports it
}

int ZMessagePyloServer2PyloClient_resultStringSuccess::Encode(WireWriter& cursor)
{
    // Ends the call before anything is written to the cursor, so a document that could not be
    // compressed is not sent.
    if (m_document.status != 0) return m_document.status;
    return ResultStringSuccessFields::Encode(cursor);
}

int ZMessagePyloServer2PyloClient_resultStringSuccess::Decode(WireReader& cursor)
{
    // A zero from the field list does not yet mean that the block could be inflated; the status
    // tells that. A stated size above the codec's limit, for example, ends here with 1100204.
    if (const int result = ResultStringSuccessFields::Decode(cursor); result != 0) return result;
    return m_document.status;
}

int ZMessagePyloServer2PyloClient_resultStringSuccess::ReactToEvent(ZPyloConnectionClient* destination)
{
    return Checked(*this, destination->OnResultStringMessage(GetRequestId(), 0, m_document.text));
}

ZMessagePyloServer2PyloClient_resultStringFailure::ZMessagePyloServer2PyloClient_resultStringFailure()
    : ResultStringFailureFields(0)
{
}

ZMessagePyloServer2PyloClient_resultStringFailure::ZMessagePyloServer2PyloClient_resultStringFailure(
    uint16_t requestId, const std::string& document, const std::string& errorTree)
    : ResultStringFailureFields(requestId)
{
    // These members belong to the base class, so the initialiser list cannot set them.
    m_errorTree = errorTree;
    BestEffort(m_document.Compress(document));   // kept in the field; Encode reports it
}

int ZMessagePyloServer2PyloClient_resultStringFailure::Encode(WireWriter& cursor)
{
    if (m_document.status != 0) return m_document.status;
    return ResultStringFailureFields::Encode(cursor);
}

int ZMessagePyloServer2PyloClient_resultStringFailure::Decode(WireReader& cursor)
{
    if (const int result = ResultStringFailureFields::Decode(cursor); result != 0) return result;
    return m_document.status;
}

// Both failure kinds reach the result handlers with the plain result's 136802.
int ZMessagePyloServer2PyloClient_resultStringFailure::ReactToEvent(ZPyloConnectionClient* destination)
{
    GetThreadErrorHandler()->DecodeFromString(m_errorTree);
    // This message's own code goes on the error list, giving 4031:4202:137002, while the handler
    // is passed 136802. The cascade's return value is therefore not used.
    AddCascadedError(137002, this);
    return Checked(*this, destination->OnResultStringMessage(GetRequestId(), 136802, m_document.text));
}

ZMessagePyloServer2PyloClient_stateChange::ZMessagePyloServer2PyloClient_stateChange(uint16_t state)
    : ZMessageUnsignedShort(state)
{
}

int ZMessagePyloServer2PyloClient_stateChange::ReactToEvent(ZPyloConnectionClient* destination)
{
    return Checked(*this, destination->OnCoreStateChangeMessage(GetState()));
}

ZMessagePyloServer2PyloClient_eventNotification::ZMessagePyloServer2PyloClient_eventNotification() = default;

ZMessagePyloServer2PyloClient_eventNotification::ZMessagePyloServer2PyloClient_eventNotification(
    std::unique_ptr<ZCoreEvent> event)
{
    // Ownership passes from the caller into the field. A null pointer is accepted here and makes
    // ReactToEvent answer 137203.
    m_event.event = std::move(event);
}

// Deleting through a unique_ptr needs the complete ZCoreEvent, which the header only declares
// forward; this file includes its definition.
ZMessagePyloServer2PyloClient_eventNotification::~ZMessagePyloServer2PyloClient_eventNotification() = default;

int ZMessagePyloServer2PyloClient_eventNotification::Decode(WireReader& cursor)
{
    // The event's own status comes second, for instance 137202 when the class id in the payload
    // names no event.
    if (const int result = EventNotificationFields::Decode(cursor); result != 0) return result;
    return m_event.status;
}

int ZMessagePyloServer2PyloClient_eventNotification::ReactToEvent(ZPyloConnectionClient* destination)
{
    // A notification that was never decoded carries nothing to hand over.
    if (!m_event.event) return SetRootErrorFromMap(137203, this);
    return Checked(*this, destination->OnEventNotificationMessage(*m_event.event));
}

// Until a cycle is decoded the handle reads 65535, the value for no measurement handle.
ZMessagePyloServer2PyloClient_cycle::ZMessagePyloServer2PyloClient_cycle() : CycleFields(0xFFFF) {}

ZMessagePyloServer2PyloClient_cycle::ZMessagePyloServer2PyloClient_cycle(uint16_t handle, uint32_t group,
                                                                         PyloCycleTable table)
    : CycleFields(handle)
{
    m_outputChannelGroup = group;
    m_table = std::move(table);
}

ZMessagePyloServer2PyloClient_cycle::~ZMessagePyloServer2PyloClient_cycle() = default;

int ZMessagePyloServer2PyloClient_cycle::Decode(WireReader& cursor)
{
    if (const int result = CycleFields::Decode(cursor); result != 0) return result;
    // The value's error is already in the thread's list here, and 137304 goes above it, so the
    // root cause stays readable.
    if (m_table.status != 0) return AddCascadedError(137304, this);
    return 0;
}

// The delivered samples leave the table, their values kept for the next
// cycle decoded into this message; a failing handler stops the delivery and
// the later samples stay with the message.
int ZMessagePyloServer2PyloClient_cycle::ReactToEvent(ZPyloConnectionClient* destination)
{
    std::vector<PyloCycleTable::Sample>& samples = m_table.samples;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (destination->OnCycleMessage(GetValue(), m_outputChannelGroup, samples[i]) != 0) {
            // Drops the samples before the refused one. With three samples and a failure at i = 1,
            // sample 0 goes and samples 1 and 2 stay, so a repeated reaction starts at the refused
            // sample. A failure at i = 0 erases nothing.
            samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(i));
            return HandlerFailed(*this);
        }
    }
    // Reached once every sample was accepted, or when there was none. It empties the sample list,
    // so reacting again without a new decode calls no handler.
    m_table.KeepForReuse();
    return 0;
}

ZMessagePyloServer2PyloClient_feedbackMessage::ZMessagePyloServer2PyloClient_feedbackMessage()
    : ZMessageUnsignedShort(0xFFFF)
{
}

ZMessagePyloServer2PyloClient_feedbackMessage::ZMessagePyloServer2PyloClient_feedbackMessage(uint16_t handle,
                                                                                             uint32_t channel,
                                                                                             const std::string& text)
    : ZMessageUnsignedShort(handle), m_channel(channel), m_text(text)
{
}

int ZMessagePyloServer2PyloClient_feedbackMessage::ReactToEvent(ZPyloConnectionClient* destination)
{
    // The base's value is the measurement handle here; a refusal gives 137402.
    return Checked(*this, destination->OnFeedbackMessage(GetValue(), m_channel, m_text));
}

ZMessagePyloServer2PyloClient_grantMeasurementHandle::ZMessagePyloServer2PyloClient_grantMeasurementHandle(
    uint16_t handle)
    : ZMessageUnsignedShort(handle)
{
}

int ZMessagePyloServer2PyloClient_grantMeasurementHandle::ReactToEvent(ZPyloConnectionClient* destination)
{
    return Checked(*this, destination->OnGrantMeasurementHandleMessage(GetValue()));
}

ZMessagePyloServer2PyloClient_revokeMeasurementHandle::ZMessagePyloServer2PyloClient_revokeMeasurementHandle(
    uint16_t handle)
    : ZMessageUnsignedShort(handle)
{
}

int ZMessagePyloServer2PyloClient_revokeMeasurementHandle::ReactToEvent(ZPyloConnectionClient* destination)
{
    return Checked(*this, destination->OnRevokeMeasurementHandleMessage(GetValue()));
}
