/*
 * Translates between the controller link's message classes and the plain values the service works
 * with. On the way in, ReadRequest picks the expected class by class id, casts to it and copies
 * its values into a ControllerServiceRequestFields; ReadConfigText does the same for the two echo
 * messages, which ReadRequest refuses. On the way out, the Make functions build a message and hand
 * it to the caller as an owned base pointer. Nothing is stored here between calls, but MessageName
 * relies on the class registry that RegisterControllerServiceMessages fills.
 */
#include "sim/ControllerServiceMessages.h"

#include "archive/ZValue.h"
#include "link/LinkRegistration.h"
#include "link/ZCoreEvent.h"
#include "link/ZMessagePyloClient2PyloServer.h"
#include "link/ZMessagePyloServer2PyloClient.h"
#include "link/ZPyloConfigMessages.h"
#include "net/NetRegistration.h"
#include "net/ZMessage.h"

namespace vornsim {
namespace {

// Serves the requests from which just the request id is used. hasRequestId is set after the cast,
// so a message of another class leaves it false.
template <class Request>
bool ReadIdOnly(ZMessage& message, ControllerServiceRequestFields& fields)
{
    // The class id is just a number the message reports, so the cast checks the real type as well;
    // on a mismatch the pointer form gives null instead of throwing.
    auto* request = dynamic_cast<Request*>(&message);
    if (!request) return false;
    fields.hasRequestId = true;
    fields.requestId = request->GetRequestId();
    return true;
}

// Shared by the five input actions, which name a measurement handle besides the request id.
template <class Request>
bool ReadInputAction(ZMessage& message, ControllerServiceRequestFields& fields)
{
    auto* request = dynamic_cast<Request*>(&message);
    if (!request) return false;
    fields.hasRequestId = true;
    fields.requestId = request->GetRequestId();
    fields.handle = request->GetMeasurementHandle();
    return true;
}

// As ReadInputAction, plus a text, which is passed on unparsed.
template <class Request>
bool ReadOutputAction(ZMessage& message, ControllerServiceRequestFields& fields)
{
    auto* request = dynamic_cast<Request*>(&message);
    if (!request) return false;
    fields.hasRequestId = true;
    fields.requestId = request->GetRequestId();
    fields.handle = request->GetMeasurementHandle();
    fields.text = request->GetText();
    return true;
}

// For requests with no field to copy: the type check is the whole reading, and fields keeps just
// its classId.
template <class Message>
bool IsA(ZMessage& message)
{
    return dynamic_cast<Message*>(&message) != nullptr;
}

}  // namespace

// False comes with an error text in two cases: an id without a case below, and a set-up block that
// fails to decompress. When a cast fails, error stays as the caller passed it.
bool ReadRequest(ZMessage& message, ControllerServiceRequestFields& fields, std::string& error)
{
    // Starts from a blank struct, so a caller that reuses one does not see values left from the
    // request before.
    fields = ControllerServiceRequestFields();
    // Set before any check, so the caller can still log the id when the reading fails.
    fields.classId = static_cast<uint16_t>(message.GetClassID());
    switch (fields.classId) {
    case kPing: return IsA<ZMessagePyloClient2PyloServer_ping>(message);
    case kClientDisconnect: return IsA<ZMessagePyloClient2PyloServer_disconnect>(message);
    case kClientAcknowledgment: return IsA<ZMessagePyloClient2PyloServer_acknowledgment>(message);
    // Carries no request id: hasRequestId stays false, which tells the 0 in requestId from a real
    // id of 0.
    case kSubscribeToNotifications: {
        auto* request = dynamic_cast<ZMessagePyloClient2PyloServer_subscribeToNotifications*>(&message);
        if (!request) return false;
        fields.flag = request->GetSubscribe();
        return true;
    }
    case kJoinMeasurementRun: return ReadIdOnly<ZMessagePyloClient2PyloServer_joinMeasurementRun>(message, fields);
    case kControlMessage: {
        auto* request = dynamic_cast<ZMessagePyloClient2PyloServer_controlMessage*>(&message);
        if (!request) return false;
        fields.handle = request->GetMeasurementHandle();
        fields.text = request->GetText();
        return true;
    }
    case kQueueGlobalActionEnumerate:
        return ReadIdOnly<ZMessagePyloClient2PyloServer_queueGlobalActionEnumerate>(message, fields);
    case kQueueGlobalActionDescribe:
        return ReadIdOnly<ZMessagePyloClient2PyloServer_queueGlobalActionDescribe>(message, fields);
    case kQueueGlobalActionInitialise: {
        auto* request = dynamic_cast<ZMessagePyloClient2PyloServer_queueGlobalActionInitialise*>(&message);
        if (!request) return false;
        fields.hasRequestId = true;
        // The id is stored before the compression check, so a caller can still address a failure
        // reply when the block is bad.
        fields.requestId = request->GetRequestId();
        // Any status but 0 counts as failure and goes into the error text: status 5 ends it with
        // "(5)". text and setupBlock then stay empty.
        if (request->GetCompressionStatus() != 0) {
            error = "the set-up block does not decompress (" + std::to_string(request->GetCompressionStatus()) + ")";
            return false;
        }
        fields.text = request->TakeSetup();
        fields.setupBlock = request->GetBlock();
        return true;
    }
    case kQueueGlobalActionResume:
        return ReadIdOnly<ZMessagePyloClient2PyloServer_queueGlobalActionResume>(message, fields);
    case kQueueGlobalActionDisable:
        return ReadIdOnly<ZMessagePyloClient2PyloServer_queueGlobalActionDisable>(message, fields);
    case kQueueGlobalActionShutdown:
        return ReadIdOnly<ZMessagePyloClient2PyloServer_queueGlobalActionShutdown>(message, fields);
    case kQueueGlobalActionKill:
        return ReadIdOnly<ZMessagePyloClient2PyloServer_queueGlobalActionKill>(message, fields);
    case kQueueInputActionArm:
        return ReadInputAction<ZMessagePyloClient2PyloServer_queueInputActionArm>(message, fields);
    case kQueueInputActionStart:
        return ReadInputAction<ZMessagePyloClient2PyloServer_queueInputActionStart>(message, fields);
    case kQueueInputActionSample:
        return ReadInputAction<ZMessagePyloClient2PyloServer_queueInputActionSample>(message, fields);
    case kQueueInputActionStop:
        return ReadInputAction<ZMessagePyloClient2PyloServer_queueInputActionStop>(message, fields);
    case kQueueInputActionDisarm:
        return ReadInputAction<ZMessagePyloClient2PyloServer_queueInputActionDisarm>(message, fields);
    case kQueueOutputActionStart:
        return ReadOutputAction<ZMessagePyloClient2PyloServer_queueOutputActionStart>(message, fields);
    case kQueueOutputActionSample:
        return ReadOutputAction<ZMessagePyloClient2PyloServer_queueOutputActionSample>(message, fields);
    case kQueueOutputActionStop:
        return ReadOutputAction<ZMessagePyloClient2PyloServer_queueOutputActionStop>(message, fields);
    case kSubscribeToOutputChannelGroup: {
        auto* request = dynamic_cast<ZMessagePyloClient2PyloServer_subscribeToOutputChannelGroup*>(&message);
        if (!request) return false;
        fields.handle = request->GetMeasurementHandle();
        // index holds the group here and the channel in the next case, so a reader of fields needs
        // classId to tell which it is.
        fields.index = request->GetOutputChannelGroup();
        fields.flag = request->GetSubscribe();
        return true;
    }
    case kSubscribeToFeedbackChannel: {
        auto* request = dynamic_cast<ZMessagePyloClient2PyloServer_subscribeToFeedbackChannel*>(&message);
        if (!request) return false;
        fields.handle = request->GetMeasurementHandle();
        fields.index = request->GetFeedbackChannel();
        fields.flag = request->GetSubscribe();
        return true;
    }
    case kDumpLog: {
        auto* request = dynamic_cast<ZMessagePyloClient2PyloServer_dumpLog*>(&message);
        if (!request) return false;
        fields.text = request->GetValue();
        return true;
    }
    case kQueueGlobalActionRemoteUpdate: {
        auto* request = dynamic_cast<ZMessagePyloClient2PyloServer_queueGlobalActionRemoteUpdate*>(&message);
        if (!request) return false;
        fields.hasRequestId = true;
        fields.requestId = request->GetRequestId();
        fields.text = request->GetValue();
        return true;
    }
    // The echo ids end here too, as they have no case above: 1360 gives "class 1360 is no
    // request".
    default: error = "class " + std::to_string(fields.classId) + " is no request"; return false;
    }
}

// The number is appended even when no class is found, so ids stay distinct in the log: an
// unregistered 1380 prints as "class (1380)".
std::string MessageName(uint16_t classId)
{
    const ZClassInfo* info = ZAnyObject::FindClassInfo(classId);
    const std::string name = info && info->m_className ? info->m_className : "class";
    return name + " (" + std::to_string(classId) + ")";
}

// Takes a reference number, not a request id. Both are uint16_t, so the compiler accepts one in
// place of the other.
std::unique_ptr<ZMessage> MakeAcknowledgment(uint16_t referenceNumber)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_acknowledgment>(referenceNumber);
}

std::unique_ptr<ZMessage> MakeResultSuccess(uint16_t requestId)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_resultSuccess>(requestId);
}

std::unique_ptr<ZMessage> MakeResultFailure(uint16_t requestId, const std::string& errorTree)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_resultFailure>(requestId, errorTree);
}

std::unique_ptr<ZMessage> MakeResultStringSuccess(uint16_t requestId, const std::string& document)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_resultStringSuccess>(requestId, document);
}

// Document first, error tree second: both are strings, so swapped arguments compile.
std::unique_ptr<ZMessage> MakeResultStringFailure(uint16_t requestId, const std::string& document,
                                                  const std::string& errorTree)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_resultStringFailure>(requestId, document, errorTree);
}

std::unique_ptr<ZMessage> MakeStateChange(uint16_t state)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_stateChange>(state);
}

std::unique_ptr<ZMessage> MakeGrant(uint16_t handle)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_grantMeasurementHandle>(handle);
}

std::unique_ptr<ZMessage> MakeRevoke(uint16_t handle)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_revokeMeasurementHandle>(handle);
}

// Has no request id, so unlike MakeResultFailure it does not say which request it concerns.
std::unique_ptr<ZMessage> MakeErrorMessage(const std::string& errorTree)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_error>(errorTree);
}

std::unique_ptr<ZMessage> MakeDisconnect() { return std::make_unique<ZMessagePyloServer2PyloClient_disconnect>(); }

// Builds the event first and then wraps it in a notification. Parameters are added in the order of
// the vector, and repeated names are passed on as they come.
std::unique_ptr<ZMessage> MakeHardwareAlarm(uint32_t code, const std::string& device,
                                            const std::vector<std::pair<std::string, std::string>>& parameters)
{
    auto alarm = std::make_unique<ZCoreDeviceHardwareAlarmEvent>(code);
    alarm->SetDeviceName(device);
    for (const auto& [name, value] : parameters) alarm->AddStringParameter(name, value);
    // The notification takes over the event, so alarm is null after this and must be filled before
    // it.
    return std::make_unique<ZMessagePyloServer2PyloClient_eventNotification>(std::move(alarm));
}

std::unique_ptr<ZMessage> MakeHardwareConfigurationChange(const std::string& device, const std::string& configuration)
{
    auto change = std::make_unique<ZCoreDeviceHardwareConfigurationChangeEvent>();
    change->SetDeviceName(device);
    change->SetConfiguration(configuration);
    return std::make_unique<ZMessagePyloServer2PyloClient_eventNotification>(std::move(change));
}

std::unique_ptr<ZMessage> MakeFeedback(uint16_t handle, uint32_t channel, const std::string& text)
{
    return std::make_unique<ZMessagePyloServer2PyloClient_feedbackMessage>(handle, channel, text);
}

std::unique_ptr<ZMessage> MakeCycle(uint16_t handle, uint32_t group, uint16_t fieldMask,
                                    std::vector<std::unique_ptr<ZValue>> values)
{
    PyloCycleTable table;
    table.sampleCount = 1;
    // Counted before the move below, which leaves values empty. The field has 16 bits, so a sample
    // must hold at most 65535 values.
    table.valueCount = static_cast<uint16_t>(values.size());
    table.fieldMask = fieldMask;
    // The values are unique_ptrs and cannot be copied, so the sample has to be moved in.
    table.samples.push_back(std::move(values));
    return std::make_unique<ZMessagePyloServer2PyloClient_cycle>(handle, group, std::move(table));
}

std::unique_ptr<ZMessage> MakeEchoReply(const std::string& text, uint16_t referenceNumber)
{
    return std::make_unique<ZMessagePyloConfig2Remote_echoReply>(text, referenceNumber);
}

// Goes by type alone, trying the two echo classes in turn. For another message it returns false
// and leaves text untouched.
bool ReadConfigText(ZMessage& message, std::string& text)
{
    if (auto* request = dynamic_cast<ZMessageRemote2PyloConfig_echoRequest*>(&message)) {
        text = request->GetValue();
        return true;
    }
    if (auto* route = dynamic_cast<ZMessageRemote2PyloConfig_echoRoute*>(&message)) {
        text = route->GetValue();
        return true;
    }
    return false;
}

// Call this before MessageName is to print class names; the lookup finds just what is registered.
void RegisterControllerServiceMessages()
{
    RegisterNetLibrary();
    RegisterLinkLibrary();
}

}  // namespace vornsim
