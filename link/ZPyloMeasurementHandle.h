#pragma once
// A measurement run's handle number bound to the asynchronous connection that
// holds the grant, so that the run's operations need no number. Copied by
// value; it borrows the connection, which outlives it.
//
//   std::unique_ptr<ZPyloMeasurementHandle> handle;
//   if (connection.CreateMeasurementHandle(handle) == 0) handle->QueueInputArm(&resultHandler);
//
// A handle made by joining a run before the service's grant had arrived has
// no number yet; it takes the first number the connection is granted after
// that (until then it reads 65535 and is not valid). One thread, the
// connection's.

#include <cstdint>
#include <string>

class ZCycleHandler;
class ZFeedbackMessageHandler;
class ZPyloConnection;
class ZResultCallbackHandler;

class ZPyloMeasurementHandle {
public:
    ZPyloMeasurementHandle(ZPyloConnection* connection, uint16_t handle);
    // Made by a join whose grant has not arrived yet.
    static ZPyloMeasurementHandle AwaitingGrant(ZPyloConnection* connection);

    // The run's number; 65535 while a join still waits for its grant.
    uint16_t GetHandle();
    // Whether the number is the connection's current run (false once revoked).
    bool IsValid();

    int RegisterCycleHandler(uint32_t outputChannelGroup, ZCycleHandler* handler);
    int UnregisterCycleHandler(uint32_t outputChannelGroup, ZCycleHandler* handler);
    int RegisterFeedbackMessageHandler(uint32_t feedbackChannel, ZFeedbackMessageHandler* handler);
    int UnregisterFeedbackMessageHandler(uint32_t feedbackChannel, ZFeedbackMessageHandler* handler);
    int SubscribeToOutputChannelGroup(uint32_t outputChannelGroup);
    int UnsubscribeFromOutputChannelGroup(uint32_t outputChannelGroup);
    int SubscribeToFeedbackChannel(uint32_t feedbackChannel);
    int UnsubscribeFromFeedbackChannel(uint32_t feedbackChannel);
    int EmitMessage(const std::string& message);
    int QueueInputArm(ZResultCallbackHandler* handler);
    int QueueInputStart(ZResultCallbackHandler* handler);
    int QueueInputSample(ZResultCallbackHandler* handler);
    int QueueInputStop(ZResultCallbackHandler* handler);
    int QueueInputDisarm(ZResultCallbackHandler* handler);
    int QueueOutputStart(uint16_t argument, const std::string& text, ZResultCallbackHandler* handler);
    int QueueOutputSample(uint16_t argument, const std::string& text, ZResultCallbackHandler* handler);
    int QueueOutputStop(uint16_t argument, const std::string& text, ZResultCallbackHandler* handler);

private:
    ZPyloConnection* m_connection;   // outlives the handle
    uint16_t m_handle;
    bool m_awaitingGrant = false;
};
