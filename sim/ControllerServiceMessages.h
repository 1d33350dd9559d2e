#pragma once
// The link messages as the simulated controller service reads and writes
// them. Every message is made and read by the controller link's own classes;
// this file only maps them to the plain values the service works with, so that
// the service's logic does not depend on their accessors.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ZMessage;
class ZValue;

namespace vornsim {

// Class ids of the requests (client to service).
enum : uint16_t {
    kPing = 1380,
    kClientDisconnect = 1381,
    kClientAcknowledgment = 1382,
    kSubscribeToNotifications = 1383,
    kJoinMeasurementRun = 1384,
    kControlMessage = 1385,
    kQueueGlobalActionEnumerate = 1386,
    kQueueGlobalActionDescribe = 1387,
    kQueueGlobalActionInitialise = 1388,
    kQueueGlobalActionResume = 1389,
    kQueueGlobalActionDisable = 1390,
    kQueueGlobalActionShutdown = 1391,
    kQueueInputActionArm = 1392,
    kQueueInputActionStart = 1393,
    kQueueInputActionSample = 1394,
    kQueueInputActionStop = 1395,
    kQueueInputActionDisarm = 1396,
    kQueueOutputActionStart = 1397,
    kQueueOutputActionSample = 1398,
    kQueueOutputActionStop = 1399,
    kSubscribeToOutputChannelGroup = 1400,
    kSubscribeToFeedbackChannel = 1401,
    kDumpLog = 1402,
    kQueueGlobalActionKill = 1403,
    kQueueGlobalActionRemoteUpdate = 1404,
    kEchoRequest = 1360,
    kEchoRoute = 1377,
};

// The fields of a request that the service uses; what a kind lacks stays 0 or empty.
struct ControllerServiceRequestFields {
    uint16_t classId = 0;
    bool hasRequestId = false;
    uint16_t requestId = 0;
    uint16_t handle = 0;
    uint32_t index = 0;  // output channel group or feedback channel
    uint32_t flag = 0;   // subscribe (1) or unsubscribe (0)
    std::string text;    // the set-up of Initialise (decompressed), or a control text
    std::string setupBlock;   // the set-up of Initialise as it came (compressed)
};

// False for a message that is no request of the link, or an Initialise whose
// set-up block does not decompress (error says why).
bool ReadRequest(ZMessage& message, ControllerServiceRequestFields& fields, std::string& error);
// The request class's name, for the log.
std::string MessageName(uint16_t classId);

std::unique_ptr<ZMessage> MakeAcknowledgment(uint16_t referenceNumber);
std::unique_ptr<ZMessage> MakeResultSuccess(uint16_t requestId);
std::unique_ptr<ZMessage> MakeResultFailure(uint16_t requestId, const std::string& errorTree);
std::unique_ptr<ZMessage> MakeResultStringSuccess(uint16_t requestId, const std::string& document);
std::unique_ptr<ZMessage> MakeResultStringFailure(uint16_t requestId, const std::string& document,
                                                  const std::string& errorTree);
std::unique_ptr<ZMessage> MakeStateChange(uint16_t state);
std::unique_ptr<ZMessage> MakeGrant(uint16_t handle);
std::unique_ptr<ZMessage> MakeRevoke(uint16_t handle);
std::unique_ptr<ZMessage> MakeErrorMessage(const std::string& errorTree);
std::unique_ptr<ZMessage> MakeDisconnect();
// parameters: (name, value) pairs, sent as $name="value" one after the other.
std::unique_ptr<ZMessage> MakeHardwareAlarm(uint32_t code, const std::string& device,
                                            const std::vector<std::pair<std::string, std::string>>& parameters);
// The device's hardware configuration changed to the given one.
std::unique_ptr<ZMessage> MakeHardwareConfigurationChange(const std::string& device, const std::string& configuration);
std::unique_ptr<ZMessage> MakeFeedback(uint16_t handle, uint32_t channel, const std::string& text);
// One sample of the values, which the message takes over.
std::unique_ptr<ZMessage> MakeCycle(uint16_t handle, uint32_t group, uint16_t fieldMask,
                                    std::vector<std::unique_ptr<ZValue>> values);
std::unique_ptr<ZMessage> MakeEchoReply(const std::string& text, uint16_t referenceNumber);
// The text of an echo request or route message.
bool ReadConfigText(ZMessage& message, std::string& text);

// Makes sure the link's message and event classes are in the class registry.
void RegisterControllerServiceMessages();

}  // namespace vornsim
