/*
 * Puts a run's number in front of the connection's calls, so that the holder of the handle need
 * not pass it. Every forwarding method asks GetHandle() for the number at the time of the call,
 * because a handle made by a join may still be waiting for it. The connection does the work and
 * reports the errors; its return value is passed back unchanged.
 */
#include "link/ZPyloMeasurementHandle.h"

#include "link/ZPyloConnection.h"

// For a number already granted: the waiting flag stays false, so GetHandle() never asks the
// connection for another one.
ZPyloMeasurementHandle::ZPyloMeasurementHandle(ZPyloConnection* connection, uint16_t handle)
    : m_connection(connection), m_handle(handle)
{
}

ZPyloMeasurementHandle ZPyloMeasurementHandle::AwaitingGrant(ZPyloConnection* connection)
{
    // 0xFFFF is a placeholder that goes out as the number until a grant replaces it.
    ZPyloMeasurementHandle handle(connection, 0xFFFF);
    handle.m_awaitingGrant = true;
    return handle;
}

// Not const, since the first call after a grant changes the handle. GetMeasurementHandle() is
// negative without a grant, so it is tested before the cast: a grant of 42 is stored as 42, while
// a cast of -1 would give 65535. From then on the number is fixed, even when the run is revoked
// and another is granted.
uint16_t ZPyloMeasurementHandle::GetHandle()
{
    // A grant that comes after the join's acknowledgement replaces 65535, so
    // the run's calls go to the run.
    if (m_awaitingGrant && m_connection->GetMeasurementHandle() >= 0) {
        m_handle = static_cast<uint16_t>(m_connection->GetMeasurementHandle());
        m_awaitingGrant = false;
    }
    return m_handle;
}

bool ZPyloMeasurementHandle::IsValid()
{
    // Has to come first, as it may end the waiting that the next line tests. After a grant of 42
    // and its revocation the number is still 42, but the connection no longer has that run and the
    // result is false.
    const uint16_t handle = GetHandle();
    return !m_awaitingGrant && m_connection->IsValidMeasurementHandle(handle);
}

int ZPyloMeasurementHandle::RegisterCycleHandler(uint32_t outputChannelGroup, ZCycleHandler* handler)
{
    // The number is part of the key, so a handler registered before the grant is filed under 65535
    // and one registered later under the run's own number.
    return m_connection->RegisterCycleHandler(GetHandle(), outputChannelGroup, handler);
}

int ZPyloMeasurementHandle::UnregisterCycleHandler(uint32_t outputChannelGroup, ZCycleHandler* handler)
{
    return m_connection->UnregisterCycleHandler(GetHandle(), outputChannelGroup, handler);
}

int ZPyloMeasurementHandle::RegisterFeedbackMessageHandler(uint32_t feedbackChannel, ZFeedbackMessageHandler* handler)
{
    return m_connection->RegisterFeedbackMessageHandler(GetHandle(), feedbackChannel, handler);
}

int ZPyloMeasurementHandle::UnregisterFeedbackMessageHandler(uint32_t feedbackChannel,
                                                             ZFeedbackMessageHandler* handler)
{
    return m_connection->UnregisterFeedbackMessageHandler(GetHandle(), feedbackChannel, handler);
}

int ZPyloMeasurementHandle::SubscribeToOutputChannelGroup(uint32_t outputChannelGroup)
{
    return m_connection->SubscribeToOutputChannelGroup(GetHandle(), outputChannelGroup);
}

int ZPyloMeasurementHandle::UnsubscribeFromOutputChannelGroup(uint32_t outputChannelGroup)
{
    return m_connection->UnsubscribeFromOutputChannelGroup(GetHandle(), outputChannelGroup);
}

int ZPyloMeasurementHandle::SubscribeToFeedbackChannel(uint32_t feedbackChannel)
{
    return m_connection->SubscribeToFeedbackChannel(GetHandle(), feedbackChannel);
}

int ZPyloMeasurementHandle::UnsubscribeFromFeedbackChannel(uint32_t feedbackChannel)
{
    return m_connection->UnsubscribeFromFeedbackChannel(GetHandle(), feedbackChannel);
}

int ZPyloMeasurementHandle::EmitMessage(const std::string& message)
{
    return m_connection->EmitMessage(GetHandle(), message);
}

int ZPyloMeasurementHandle::QueueInputArm(ZResultCallbackHandler* handler)
{
    // Returns once the request is queued; the outcome comes later through the handler. The
    // request's number is not handed out here, unlike in the blocking connection's calls.
    return m_connection->QueueInputArm(GetHandle(), handler);
}

int ZPyloMeasurementHandle::QueueInputStart(ZResultCallbackHandler* handler)
{
    return m_connection->QueueInputStart(GetHandle(), handler);
}

int ZPyloMeasurementHandle::QueueInputSample(ZResultCallbackHandler* handler)
{
    return m_connection->QueueInputSample(GetHandle(), handler);
}

int ZPyloMeasurementHandle::QueueInputStop(ZResultCallbackHandler* handler)
{
    return m_connection->QueueInputStop(GetHandle(), handler);
}

int ZPyloMeasurementHandle::QueueInputDisarm(ZResultCallbackHandler* handler)
{
    return m_connection->QueueInputDisarm(GetHandle(), handler);
}

int ZPyloMeasurementHandle::QueueOutputStart(uint16_t argument, const std::string& text, ZResultCallbackHandler* handler)
{
    return m_connection->QueueOutputStart(GetHandle(), argument, text, handler);
}

int ZPyloMeasurementHandle::QueueOutputSample(uint16_t argument, const std::string& text,
                                              ZResultCallbackHandler* handler)
{
    return m_connection->QueueOutputSample(GetHandle(), argument, text, handler);
}

int ZPyloMeasurementHandle::QueueOutputStop(uint16_t argument, const std::string& text, ZResultCallbackHandler* handler)
{
    return m_connection->QueueOutputStop(GetHandle(), argument, text, handler);
}
