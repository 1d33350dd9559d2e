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

    [[nodiscard]] int RegisterCycleHandler(uint32_t outputChannelGroup, ZCycleHandler* handler);
    [[nodiscard]] int UnregisterCycleHandler(uint32_t outputChannelGroup, ZCycleHandler* handler);
    [[nodiscard]] int RegisterFeedbackMessageHandler(uint32_t feedbackChannel, ZFeedbackMessageHandler* handler);
    [[nodiscard]] int UnregisterFeedbackMessageHandler(uint32_t feedbackChannel, ZFeedbackMessageHandler* handler);
    [[nodiscard]] int SubscribeToOutputChannelGroup(uint32_t outputChannelGroup);
    [[nodiscard]] int UnsubscribeFromOutputChannelGroup(uint32_t outputChannelGroup);
    [[nodiscard]] int SubscribeToFeedbackChannel(uint32_t feedbackChannel);
    [[nodiscard]] int UnsubscribeFromFeedbackChannel(uint32_t feedbackChannel);
    [[nodiscard]] int EmitMessage(const std::string& message);
    [[nodiscard]] int QueueInputArm(ZResultCallbackHandler* handler);
    [[nodiscard]] int QueueInputStart(ZResultCallbackHandler* handler);
    [[nodiscard]] int QueueInputSample(ZResultCallbackHandler* handler);
    [[nodiscard]] int QueueInputStop(ZResultCallbackHandler* handler);
    [[nodiscard]] int QueueInputDisarm(ZResultCallbackHandler* handler);
    [[nodiscard]] int QueueOutputStart(uint16_t argument, const std::string& text, ZResultCallbackHandler* handler);
    [[nodiscard]] int QueueOutputSample(uint16_t argument, const std::string& text, ZResultCallbackHandler* handler);
    [[nodiscard]] int QueueOutputStop(uint16_t argument, const std::string& text, ZResultCallbackHandler* handler);

private:
    ZPyloConnection* m_connection;   // outlives the handle
    uint16_t m_handle;
    bool m_awaitingGrant = false;
};
