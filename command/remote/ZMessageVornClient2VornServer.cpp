/*
 * Runs the server's side of the remote protocol: a received request calls one handler on the
 * connection server, and the handler's result decides which reply goes back over that same server.
 * CallHandler guards the destination, and Answer picks between the success reply and an error
 * reply. Replies carry the request's sequence number as their reference number, which ties them to
 * the request. Disconnect and acknowledgement messages are the exceptions and send no reply.
 * Settings that fail to decode never reach a handler and are answered by AnswerUndecodedRequest
 * instead.
 */
#include "command/remote/ZMessageVornClient2VornServer.h"

#include "command/remote/VornTCPConnectionServer.h"
#include "command/remote/ZMessageVornServer2VornClient.h"
#include "core/Status.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"

VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_disconnect, ZMessageEmpty, 1562)
VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_acknowledgement, ZMessageAcknowledgement, 1563)
VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_queueStart, ZMessageUnsignedShort, 1564)
VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_queueTrigger, ZMessageUnsignedShort, 1565)
VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_queueStop, ZMessageUnsignedShort, 1566)
VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_queueResume, ZMessageUnsignedShort, 1567)
VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_getSettings, ZMessageUnsignedShort, 1568)
VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_setSettings, ZMessageUnsignedShort, 1569)
VORN_DEFINE_CLASS(ZMessageVornClient2VornServer_subscribeToOutputChannelGroup, ZMessageEmpty, 1570)

namespace {

// Steps 2 to 4 of every answered request: the success reply (never null
// then) for a handler that returned 0, else an error reply with the thread's tree (which stays as it
// is); 0 once the reply went out, else reactionCode above the send's error.
int Answer(int handlerResult, ZMessage* success, const ZMessage& request, VornTCPConnectionServer* server,
           int reactionCode)
{
    int sent = 0;
    if (handlerResult == 0) {
        // An acknowledgement arrives here without a reference number, so it has to be set before
        // the send. For a settings reply this repeats the value its constructor was given.
        success->SetReferenceNumber(request.GetSequenceNumber());
        sent = success->GenerateEvent(server);
    } else {
        // The text is taken from the calling thread's error tree, so this has to run on the thread
        // where the handler failed, before anything clears that tree.
        ZMessageVornServer2VornClient_error error(GetThreadErrorHandler()->EncodeToString(),
                                                  request.GetSequenceNumber());
        sent = error.GenerateEvent(server);
    }
    // Only a failed send counts as a failure here. If a handler returns 7 and the error reply goes
    // out, the result is 0, because the client has been told; the handler's own code is not passed
    // up.
    if (sent != 0) return AddCascadedError(reactionCode, &request);
    return 0;
}

// A handler of the server, or a refusal when the destination is missing (a
// caller's fault: the connection server always passes itself).
template <class Call>
int CallHandler(VornTCPConnectionServer* server, Call call)
{
    // The test comes before the dereference, so the lambdas receive a reference and need no null
    // check of their own. The refusal is returned in place of a handler result.
    if (server == nullptr) return SetRootErrorFromMap(ZMESSAGE_VORNTCPCONNECTIONSERVER_IS_INVALID_DESTINATION);
    return call(*server);
}

int AnswerWithAcknowledgement(int handlerResult, const ZMessage& request, VornTCPConnectionServer* server,
                              int reactionCode)
{
    // Lives on the stack until Answer returns, and is left unsent when the handler failed.
    ZMessageVornServer2VornClient_acknowledgement acknowledgement;
    return Answer(handlerResult, &acknowledgement, request, server, reactionCode);
}

}  // namespace

ZMessageVornClient2VornServer_disconnect::ZMessageVornClient2VornServer_disconnect(uint16_t referenceNumber)
    : ZMessageEmpty(referenceNumber)
{
}

int ZMessageVornClient2VornServer_disconnect::ReactToEvent(VornTCPConnectionServer* destination)
{
    // No reply is sent for a disconnect, so a handler failure is returned to the caller with this
    // message's code added, rather than being reported to the client.
    if (CallHandler(destination, [](VornTCPConnectionServer& server) { return server.OnDisconnectMessage(); }) != 0) {
        return AddCascadedError(ZMESSAGEVORNCLIENT2VORNSERVER_DISCONNECT_REACTTOEVENT, this);
    }
    return 0;
}

ZMessageVornClient2VornServer_acknowledgement::ZMessageVornClient2VornServer_acknowledgement(uint16_t referenceNumber)
    : ZMessageAcknowledgement(referenceNumber)
{
}

// An acknowledgement ends an exchange, so it gets no answer of its own. The destination is not
// touched, and a null one is accepted here.
int ZMessageVornClient2VornServer_acknowledgement::ReactToEvent(VornTCPConnectionServer*)
{
    return 0;
}

// Generates the constructor and the reaction for a message whose only payload is a request number.
// Handler is substituted as a member name, so it must be callable on the server with a uint16_t
// and return an int result. For example, queueStart carrying 12 calls server.OnStartMessage(12)
// and then acknowledges.
#define VORN_REMOTE_QUEUE_REACTION(ClassName, Handler, ReactionCode)                                       \
    ClassName::ClassName(uint16_t requestNumber) : ZMessageUnsignedShort(requestNumber) {}                 \
    int ClassName::ReactToEvent(VornTCPConnectionServer* destination)                                      \
    {                                                                                                      \
        const uint16_t requestNumber = GetRequestNumber();                                                 \
        const int result = CallHandler(                                                                    \
            destination, [requestNumber](VornTCPConnectionServer& server) { return server.Handler(requestNumber); }); \
        return AnswerWithAcknowledgement(result, *this, destination, ReactionCode);                        \
    }
VORN_REMOTE_QUEUE_REACTION(ZMessageVornClient2VornServer_queueStart, OnStartMessage,
                           ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTART_REACTTOEVENT)
VORN_REMOTE_QUEUE_REACTION(ZMessageVornClient2VornServer_queueTrigger, OnTriggerMessage,
                           ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUETRIGGER_REACTTOEVENT)
VORN_REMOTE_QUEUE_REACTION(ZMessageVornClient2VornServer_queueStop, OnStopMessage,
                           ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUESTOP_REACTTOEVENT)
VORN_REMOTE_QUEUE_REACTION(ZMessageVornClient2VornServer_queueResume, OnResumeMessage,
                           ZMESSAGEVORNCLIENT2VORNSERVER_ACKNOWLEDGEMENT_QUEUERESUME_REACTTOEVENT)
#undef VORN_REMOTE_QUEUE_REACTION

ZMessageVornClient2VornServer_getSettings::ZMessageVornClient2VornServer_getSettings(uint16_t value)
    : ZMessageUnsignedShort(value)
{
}

int ZMessageVornClient2VornServer_getSettings::ReactToEvent(VornTCPConnectionServer* destination)
{
    std::string settingsText;
    const int result = CallHandler(
        destination, [&settingsText](VornTCPConnectionServer& server) { return server.OnGetSettingsMessage(settingsText); });
    // The failure path must leave before the reply is built: the text is only meaningful after a
    // result of 0, and a null success reply is allowed only with a nonzero result.
    if (result != 0) {
        return Answer(result, nullptr, *this, destination, ZMESSAGEVORNCLIENT2VORNSERVER_GETSETTINGS_REACTTOEVENT);
    }
    ZMessageVornServer2VornClient_sendSettings reply(settingsText, GetSequenceNumber());
    return Answer(0, &reply, *this, destination, ZMESSAGEVORNCLIENT2VORNSERVER_GETSETTINGS_REACTTOEVENT);
}

namespace remote_internal {

int SettingsFields::EncodeChecked(WireWriter& cursor)
{
    // Tested before anything is written, so settings with a failed status leave the cursor
    // untouched.
    if (m_settings.status != 0) return m_settings.status;
    // The qualified name bypasses virtual dispatch, so an override in a derived class is not
    // entered from here.
    return SettingsFields::Encode(cursor);
}

int SettingsFields::DecodeChecked(WireReader& cursor)
{
    // A malformed frame is reported first. A frame that parses can still be refused through the
    // status of the settings it held.
    if (const int result = SettingsFields::Decode(cursor); result != 0) return result;
    return m_settings.status;
}

}  // namespace remote_internal

ZMessageVornClient2VornServer_setSettings::ZMessageVornClient2VornServer_setSettings() : SettingsFields(0, 0) {}

ZMessageVornClient2VornServer_setSettings::ZMessageVornClient2VornServer_setSettings(const std::string& settingsText,
                                                                                     uint16_t value)
    : SettingsFields(value, 0)
{
    // A constructor has no result to return, so a failure surfaces later, when EncodeChecked
    // returns the stored status.
    BestEffort(m_settings.Compress(settingsText));   // the status stays in the message
}

int ZMessageVornClient2VornServer_setSettings::ReactToEvent(VornTCPConnectionServer* destination)
{
    // The lambda borrows this text by reference, which is sound because CallHandler runs it before
    // returning.
    const std::string& text = GetSettingsText();
    const int result = CallHandler(
        destination, [&text](VornTCPConnectionServer& server) { return server.OnSetSettingsMessage(text); });
    return AnswerWithAcknowledgement(result, *this, destination, ZMESSAGEVORNCLIENT2VORNSERVER_SETSETTINGS_REACTTOEVENT);
}

ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::ZMessageVornClient2VornServer_subscribeToOutputChannelGroup(
    uint32_t group, uint16_t fieldMask)
    : m_group(group), m_fieldMask(fieldMask)
{
}

int ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::Encode(WireWriter& cursor)
{
    // Decode reads the same order and widths, 32 bits of group and then 16 of mask, so both
    // methods must change together.
    cursor.PutU32(m_group);
    cursor.PutU16(m_fieldMask);
    return 0;
}

int ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::Decode(WireReader& cursor)
{
    uint32_t group = 0;
    if (!cursor.GetU32(group)) return 0;   // the cursor's overrun refuses the frame
    // Valid groups run from 0 to kGroupCount - 1, so kGroupCount itself is refused. The check
    // works on a local, which keeps a refused value out of m_group.
    if (group >= kGroupCount) {
        return SetRootErrorFromMap(ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_DECODE, this);
    }
    m_group = group;
    // A frame that ends before the mask is likewise left to the cursor's overrun, not to this
    // return value.
    cursor.GetU16(m_fieldMask);
    return 0;
}

int ZMessageVornClient2VornServer_subscribeToOutputChannelGroup::ReactToEvent(VornTCPConnectionServer* destination)
{
    const uint32_t group = m_group;
    const uint16_t mask = m_fieldMask;
    const int result = CallHandler(destination, [group, mask](VornTCPConnectionServer& server) {
        return server.OnSubscribeToOutputChannelGroupMessage(group, mask);
    });
    return AnswerWithAcknowledgement(result, *this, destination,
                                     ZMESSAGEVORNCLIENT2VORNSERVER_SUBSCRIBETOCHANNELGROUP_REACTTOEVENT);
}

// Meant for a request whose decoding failed, on the same thread and while the error tree still
// describes that failure. The sequence number must already have been read, since the reply refers
// to it.
int AnswerUndecodedRequest(const ZMessage& request, VornTCPConnectionServer* server)
{
    // Only settings the program could not read are answered: every other
    // refused frame is a broken client, which waits for no answer.
    const auto* settings = dynamic_cast<const ZMessageVornClient2VornServer_setSettings*>(&request);
    // The pointer form of the cast gives null for other message types. A status of 0 means the
    // settings themselves were not the problem, so such a frame gets no reply either.
    if (settings == nullptr || settings->GetCompressionStatus() == 0) return 0;
    ZMessageVornServer2VornClient_error error(GetThreadErrorHandler()->EncodeToString(), request.GetSequenceNumber());
    return error.GenerateEvent(server);
}
