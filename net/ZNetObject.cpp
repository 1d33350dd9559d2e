#include "net/ZNetObject.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "core/ZAnyObject.h"
#include "core/ZErrorHandler.h"
#include "core/ZErrorReport.h"
#include "net/ZMessage.h"
#include "net/ZSocket.h"
#include "net/internal/NetErrorTexts.h"
#include "net/internal/NetTrace.h"

using namespace nettrace;

namespace {

constexpr int kNetObjectClass = 20;
constexpr int kEthernetClass = 21;
constexpr int kSocketErrorBaseClass = 40;
constexpr int kMessageClassId = 150;
constexpr auto kSendPollStep = std::chrono::milliseconds(10);

using SteadyClock = std::chrono::steady_clock;

bool HasRunPast(SteadyClock::time_point start, uint32_t timeoutMs)
{
    return SteadyClock::now() - start > std::chrono::milliseconds(timeoutMs);
}

// What is left of a time-out, rounded up so that a wait ends past it.
int MsLeft(SteadyClock::time_point start, uint32_t timeoutMs)
{
    const auto left = std::chrono::milliseconds(timeoutMs) - (SteadyClock::now() - start);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1;
    return static_cast<int>(std::clamp<int64_t>(ms, 0, INT32_MAX));
}

}  // namespace

ZNetObject::ZNetObject(uint32_t sendBufferSize, uint32_t maximumMessageSize, uint32_t waitSeconds,
                       uint32_t waitMicroseconds)
    : m_sendBuffer(sendBufferSize),
      // A frame is at least its header; a smaller maximum could never
      // receive anything and would leave a read no room.
      m_maximumMessageSize(std::max(maximumMessageSize, kHeaderSize)),
      m_waitSeconds(waitSeconds),
      m_waitMicroseconds(waitMicroseconds)
{
    m_receiveBuffer.resize(size_t{m_maximumMessageSize} * 5);
    RegisterClassName(kNetObjectClass, "ZNetObject");
    RegisterClassName(kSocketErrorBaseClass, "Z740_SOCKETERRORBASE");
    LogConstruction(kNetObjectClass, this);
}

ZNetObject::~ZNetObject()
{
    LogDestruction(kNetObjectClass, this);
}

void ZNetObject::WriteMessageHeader(WireWriter& cursor, uint16_t totalLength, uint16_t classId,
                                    uint16_t referenceNumber)
{
    cursor.PutU16(totalLength);
    cursor.PutU16(classId);
    cursor.PutU16(m_sequenceCounter);
    cursor.PutU16(referenceNumber);
}

void ZNetObject::ReadMessageHeader(uint16_t& totalLength, uint16_t& classId, uint16_t& sequenceNumber,
                                   uint16_t& referenceNumber, WireReader& cursor)
{
    cursor.GetU16(totalLength);
    cursor.GetU16(classId);
    cursor.GetU16(sequenceNumber);
    cursor.GetU16(referenceNumber);
}

uint16_t ZNetObject::NextSequenceNumber()
{
    if (++m_sequenceCounter == 0) m_sequenceCounter = 1;
    return m_sequenceCounter;
}

ZNetObjectEthernet::ZNetObjectEthernet(uint32_t sendBufferSize, uint32_t maximumMessageSize, const char* address,
                                       uint32_t port, bool nonBlocking, bool minimumLatency, uint32_t waitSeconds,
                                       uint32_t waitMicroseconds, uint32_t receiveTimeoutMs, uint32_t sendTimeoutMs)
    : ZNetObject(sendBufferSize, maximumMessageSize, waitSeconds, waitMicroseconds),
      m_address(address ? address : "Undefined"),
      m_port(port),
      m_nonBlocking(nonBlocking),
      m_minimumLatency(minimumLatency),
      m_receiveTimeoutMs(receiveTimeoutMs),
      m_sendTimeoutMs(sendTimeoutMs)
{
    RegisterClassName(kEthernetClass, "ZNetObjectEthernet");
    RegisterTimingPointName(kEthernetClass, 1, "Send()");
    RegisterTimingPointName(kEthernetClass, 2, "Receive()");
    RegisterTimingPointName(kEthernetClass, 3, "WaitForIncomingData()");
    LogConstruction(kEthernetClass, this);
}

ZNetObjectEthernet::~ZNetObjectEthernet()
{
    LogDestruction(kEthernetClass, this);
}

int ZNetObjectEthernet::Send(ZMessage& message)
{
    const uint16_t classId = static_cast<uint16_t>(message.GetClassID());
    LogTimingPoint(kEthernetClass, 1, classId, this);

    const uint64_t payloadSize = message.GetEncodedSize();
    const uint64_t totalLength = payloadSize + kHeaderSize;
    if (totalLength > kMaxFrameSize) return SetRootErrorFromMap(ZNETOBJECTETHERNET_ERROR_MESSAGELENGTH_EXCEEDS_USHRT_MAX, this);
    if (totalLength > m_sendBuffer.size()) return SetRootErrorFromMap(ZNETOBJECTETHERNET_ERROR_MAXIMUM_MESSAGE_LENGTH_EXCEEDED, this);

    message.SetSequenceNumber(NextSequenceNumber());
    WireWriter header(m_sendBuffer.data(), kHeaderSize);
    WriteMessageHeader(header, static_cast<uint16_t>(totalLength), classId, message.GetReferenceNumber());
    WireWriter payload(m_sendBuffer.data() + kHeaderSize, static_cast<size_t>(payloadSize));
    if (message.Encode(payload) != 0) return AddCascadedError(ZNETOBJECTETHERNET_ERROR_SEND, this);
    if (payload.Overrun() || payload.Written() != payloadSize) {
        // The class's Encode and GetEncodedSize disagree: the frame would lie
        // about its length, and the peer would lose its place in the stream.
        return SetRootErrorFromMap(ZNETOBJECTETHERNET_ERROR_SEND, this);
    }

    // The send time-out runs from the first time the socket has no room: a
    // frame that goes out at once, as nearly every one does, reads no clock.
    std::optional<SteadyClock::time_point> blockedSince;
    const uint32_t total = static_cast<uint32_t>(totalLength);
    uint32_t sent = 0;
    while (sent < total) {
        uint32_t count = 0;
        const int result = Send_interfaceFunction(m_sendBuffer.data() + sent, total - sent, count);
        if (result == 0) {
            if (count == 0) return SetRootErrorFromMap(ZNETOBJECTETHERNET_ZERO_BYTES_SENT, this);
            sent += std::min(count, total - sent);
            continue;
        }
        if (result == Z740_EWOULDBLOCK && m_nonBlocking) {
            if (!blockedSince) blockedSince = SteadyClock::now();
            const SteadyClock::time_point start = *blockedSince;
            if (HasRunPast(start, m_sendTimeoutMs)) {
                Close();
                return SetRootErrorFromMap(ZNETOBJECTETHERNET_SEND_TIMEOUT, this);
            }
            // Wait on the socket rather than in fixed steps: the send goes on
            // the moment there is room, and gives up at the same time.
            if (!WaitWritable(MsLeft(start, m_sendTimeoutMs)) && !HasRunPast(start, m_sendTimeoutMs)) {
                std::this_thread::sleep_for(kSendPollStep);
            }
            continue;
        }
        // Half a frame on the stream would make the peer misread everything
        // after it: the connection cannot be used any more.
        if (sent > 0) Close();
        return AddCascadedError(ZNETOBJECTETHERNET_ERROR_SEND, this);
    }
    return 0;
}

ZNetObjectEthernet::FrameHeader ZNetObjectEthernet::PeekHeader()
{
    FrameHeader header;
    WireReader cursor(m_receiveBuffer.data() + m_readPosition, m_writePosition - m_readPosition);
    ReadMessageHeader(header.totalLength, header.classId, header.sequenceNumber, header.referenceNumber, cursor);
    return header;
}

bool ZNetObjectEthernet::LengthFits(uint16_t totalLength) const
{
    return totalLength >= kHeaderSize && totalLength <= m_maximumMessageSize;
}

int ZNetObjectEthernet::WaitInBlockingMode(bool& dataAvailable)
{
    dataAvailable = true;
    if (m_nonBlocking) return 0;
    dataAvailable = false;
    if (WaitForIncomingData(dataAvailable) != 0) return AddCascadedError(ZNETOBJECTETHERNET_ERROR_RECEIVE, this);
    // A quiet wait is an ordinary outcome for the caller's loop: no log record.
    if (!dataAvailable) return SetRootErrorQuietly(ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT);
    return 0;
}

int ZNetObjectEthernet::BufferFrame(bool& haveFrame, FrameHeader& header)
{
    haveFrame = false;
    return IsDatagramTransport() ? BufferDatagramFrame(haveFrame, header) : BufferStreamFrame(haveFrame, header);
}

int ZNetObjectEthernet::BufferStreamFrame(bool& haveFrame, FrameHeader& header)
{
    for (;;) {
        const size_t buffered = m_writePosition - m_readPosition;
        if (buffered >= kHeaderSize) {
            header = PeekHeader();
            if (!LengthFits(header.totalLength)) {
                // Nothing after a bad length field can be found again on a
                // stream: drop what is buffered and end the connection rather
                // than wait for a frame that cannot be completed.
                m_readPosition = m_writePosition = 0;
                m_partialFrameBegun.reset();
                Close();
                return SetRootErrorFromMap(ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT, this);
            }
            if (buffered >= header.totalLength) {
                m_partialFrameBegun.reset();
                haveFrame = true;
                return 0;
            }
        }
        if (buffered > 0 && !m_partialFrameBegun) m_partialFrameBegun = SteadyClock::now();
        bool dataAvailable = false;
        if (const int result = WaitInBlockingMode(dataAvailable)) return result;

        uint32_t received = 0;
        const uint32_t room = m_maximumMessageSize - static_cast<uint32_t>(buffered);
        const int result = Receive_interfaceFunction(m_receiveBuffer.data() + m_writePosition, room, received);
        if (result == 0) {
            if (received == 0) {
                Close();
                return SetRootErrorFromMap(ZNETOBJECTETHERNET_NOTHING_RECEIVED, this);
            }
            m_writePosition += std::min(received, room);
            m_receivedPlace += std::min(received, room);
            continue;
        }
        if (result == Z740_EWOULDBLOCK && m_nonBlocking) {
            if (buffered == 0) return 0;
            // The begun frame waits in this buffer and the call returns at
            // once: the thread that serves this connection serves others too,
            // and a peer that sends half a frame and goes quiet must not hold
            // them back. The time-out counts from the frame's first bytes
            // over as many calls as it takes.
            if (HasRunPast(*m_partialFrameBegun, m_receiveTimeoutMs)) {
                Close();
                return SetRootErrorFromMap(ZNETOBJECTETHERNET_RECEIVE_TIMEOUT, this);
            }
            return 0;
        }
        Close();
        return AddCascadedError(ZNETOBJECTETHERNET_ERROR_RECEIVE, this);
    }
}

int ZNetObjectEthernet::BufferDatagramFrame(bool& haveFrame, FrameHeader& header)
{
    // A frame that a list receive could not place is still buffered whole.
    if (m_writePosition > m_readPosition) {
        header = PeekHeader();
        haveFrame = true;
        return 0;
    }
    // One datagram is one frame: nothing is carried over from one to the next.
    // Datagrams that are no frame for us are dropped, but only so many per
    // call: under a flood of them a receive would otherwise never return, and
    // its caller's own time-out would never be looked at.
    for (uint32_t dropped = 0; dropped < kMaxDroppedDatagrams; ++dropped) {
        m_readPosition = m_writePosition = 0;
        bool dataAvailable = false;
        if (const int result = WaitInBlockingMode(dataAvailable)) return result;

        uint32_t received = 0;
        const int result = Receive_interfaceFunction(m_receiveBuffer.data(), m_maximumMessageSize, received);
        if (result == Z740_EWOULDBLOCK && m_nonBlocking) return 0;
        if (result != 0) {
            if (GetThreadErrorHandler()->GetErrorCode() == Z740_EMSGSIZE) {
                // Longer than any frame we accept; the platform has already
                // discarded it. Service sockets stay open for the next one.
                LogDismissedError(ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT, this);
                continue;
            }
            // The socket itself failed, not one datagram: close it as a
            // stream is closed, so that its owner sees it closed and opens
            // a new one instead of failing on this one forever.
            Close();
            return AddCascadedError(ZNETOBJECTETHERNET_ERROR_RECEIVE, this);
        }
        if (received == 0) {
            // An empty datagram is no closed connection: there is none. The
            // transport also reports a datagram it dropped itself this way.
            LogDismissedError(ZNETOBJECTETHERNET_NOTHING_RECEIVED, this);
            continue;
        }
        m_writePosition = std::min(received, m_maximumMessageSize);
        if (m_writePosition < kHeaderSize) {
            m_readPosition = m_writePosition = 0;
            return SetRootErrorFromMap(ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT, this);
        }
        header = PeekHeader();
        if (!LengthFits(header.totalLength) || header.totalLength != m_writePosition) {
            m_readPosition = m_writePosition = 0;
            return SetRootErrorFromMap(ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT, this);
        }
        haveFrame = true;
        return 0;
    }
    // Nothing usable this time; the rest waits for the next call.
    m_readPosition = m_writePosition = 0;
    return 0;
}

void ZNetObjectEthernet::ConsumeFrame(size_t totalLength)
{
    m_readPosition += totalLength;
    m_consumedPlace += totalLength;
    if (m_readPosition >= m_writePosition) {
        m_readPosition = m_writePosition = 0;
        return;
    }
    // Keep room for one whole read behind the write position.
    if (m_writePosition + m_maximumMessageSize > m_receiveBuffer.size()) {
        const size_t unread = m_writePosition - m_readPosition;
        std::memmove(m_receiveBuffer.data(), m_receiveBuffer.data() + m_readPosition, unread);
        m_readPosition = 0;
        m_writePosition = unread;
    }
}

int ZNetObjectEthernet::DecodeFrame(ZMessage& message, const FrameHeader& header)
{
    message.SetSequenceNumber(header.sequenceNumber);
    message.SetReferenceNumber(header.referenceNumber);
    WireReader payload(m_receiveBuffer.data() + m_readPosition + kHeaderSize, header.totalLength - kHeaderSize);
    const int decoded = message.Decode(payload);
    ConsumeFrame(header.totalLength);
    if (decoded != 0) return AddCascadedError(ZNETOBJECTETHERNET_ERROR_RECEIVE, this);
    if (payload.Overrun() || uint64_t{message.GetEncodedSize()} + kHeaderSize != header.totalLength) {
        return SetRootErrorFromMap(ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT, this);
    }
    return 0;
}

int ZNetObjectEthernet::Receive(std::unique_ptr<ZMessage>& message)
{
    bool haveFrame = false;
    FrameHeader header;
    if (const int result = BufferFrame(haveFrame, header)) return result;
    if (!haveFrame) return 0;
    return ReceiveInto(message, header);
}

int ZNetObjectEthernet::Receive(std::span<std::unique_ptr<ZMessage>> kept, int& index)
{
    index = -1;
    if (kept.empty()) return 0;
    bool haveFrame = false;
    FrameHeader header;
    if (const int result = BufferFrame(haveFrame, header)) return result;
    if (!haveFrame) return 0;
    // The kept message of the frame's class, else the first empty place, else the last.
    auto place = std::find_if(kept.begin(), kept.end(), [&](const std::unique_ptr<ZMessage>& message) {
        return message && static_cast<uint16_t>(message->GetClassID()) == header.classId;
    });
    if (place == kept.end()) place = std::find(kept.begin(), kept.end(), nullptr);
    if (place == kept.end()) place = kept.end() - 1;
    index = static_cast<int>(place - kept.begin());
    return ReceiveInto(*place, header);
}

int ZNetObjectEthernet::ReceiveInto(std::unique_ptr<ZMessage>& message, const FrameHeader& header)
{
    LogTimingPoint(kEthernetClass, 2, header.classId, this);
    // One look-up for the kind and the object: each takes the registry's lock.
    const ZClassInfo* info = ZAnyObject::FindClassInfo(header.classId);
    if (info == nullptr || !info->IsKindOf(kMessageClassId)) {
        ConsumeFrame(header.totalLength);
        return SetRootErrorFromMap(ZNETOBJECTETHERNET_ATTEMPT_TO_RECEIVE_NONMESSAGE_OBJECT, this);
    }
    if (!message || static_cast<uint16_t>(message->GetClassID()) != header.classId) {
        std::unique_ptr<ZAnyObject> created = info->CreateObject();
        auto* fresh = dynamic_cast<ZMessage*>(created.get());
        if (!fresh) {
            ConsumeFrame(header.totalLength);
            return SetRootErrorFromMap(ZNETOBJECTETHERNET_RECEIVE_DYNAMIC_CAST_FAILED, this);
        }
        static_cast<void>(created.release());
        message.reset(fresh);
    }
    return DecodeFrame(*message, header);
}

int ZNetObjectEthernet::Receive(const std::vector<ZMessage*>& messages, int& index)
{
    bool haveFrame = false;
    FrameHeader header;
    if (const int result = BufferFrame(haveFrame, header)) return result;
    if (!haveFrame) {
        index = -1;
        return 0;
    }
    LogTimingPoint(kEthernetClass, 2, header.classId, this);
    if (!ZAnyObject::IsKindOf(header.classId, kMessageClassId)) {
        ConsumeFrame(header.totalLength);
        return SetRootErrorFromMap(ZNETOBJECTETHERNET_ATTEMPT_TO_RECEIVE_NONMESSAGE_OBJECT, this);
    }
    int found = -1;
    for (size_t i = 0; i < messages.size(); ++i) {
        if (messages[i] && static_cast<uint16_t>(messages[i]->GetClassID()) == header.classId) found = static_cast<int>(i);
    }
    if (found < 0) return SetRootErrorFromMap(ZNETOBJECTETHERNET_RECEIVE_RECEIVED_OBJECT_NOT_PROVIDED, this);
    index = found;
    return DecodeFrame(*messages[static_cast<size_t>(found)], header);
}

std::span<const ErrorText> NetObjectErrorTexts()
{
    static constexpr ErrorText kTexts[] = {
        {2000, true, "ZNetObject::WaitForIncomingData(): Error \n\t Timeout waiting for incoming message. (ZNETOBJECT_WAITFORINCOMINGDATA_TIMEOUT)"},
        {2100, true, "ZNetObjectEthernet::Receive(): Error \n\t Attempting to receive a nonmessage object. (ZNETOBJECTETHERNET_ATTEMPT_TO_RECEIVE_NONMESSAGE_OBJECT)"},
        {2101, false, "ZNetObjectEthernet::Send(): Error:  \n\t Attempting to send a non-message object. (ZNETOBJECTETHERNET_ATTEMPT_TO_SEND_NONMESSAGE_OBJECT)"},
        {2102, true, "ZNetObjectEthernet::Send(): Error \n\t The encoded message exceeds the send buffer size. (ZNETOBJECTETHERNET_ERROR_MAXIMUM_MESSAGE_LENGTH_EXCEEDED)"},
        {2103, false, "ZNetObjectEthernet::Send(): Error \n\t (ZNETOBJECTETHERNET_ERROR_SEND)"},
        {2104, true, "ZNetObjectEthernet::Send(): Error \n\t Nothing has been sent (ZNETOBJECTETHERNET_ZERO_BYTES_SENT)"},
        {2105, false, "ZNetObjectEthernet::Receive(): Error \n\t (ZNETOBJECTETHERNET_ERROR_RECEIVE)"},
        {2106, true, "ZNetObjectEthernet::Receive(): Error \n\t Dynamic cast of instantiated object to object of specific classId failed. (ZNETOBJECTETHERNET_RECEIVE_DYNAMIC_CAST_FAILED)"},
        {2107, true, "ZNetObjectEthernet::Receive(): Error \n\t The bodylength of the received message object is not equal to the length specified in the message header. (ZNETOBJECTETHERNET_ERROR_BADLY_ENCODED_OBJECT)"},
        {2108, true, "ZNetObjectEthernet::Update(): Error \n\t Dynamic cast of ZAnyObject to ZMessage object failed. (ZNETOBJECTETHERNET_UPDATE_DYNAMIC_CAST_FAILED)"},
        {2109, false, "ZNetObjectEthernet::Update(): Error \n\t (ZNETOBJECTETHERNET_ERROR_UPDATE)"},
        {2110, true, "ZNetObjectEthernet::Update(): Error \n\t I was notified by an instance of a class that is not a descendent of the ZMessage class\n \t(ZNETOBJECTETHERNET_NOTIFIED_BY_NONMESSAGEOBJECT)"},
        {2111, true, "ZNetObjectEthernet::Receive(): Error \n\t Connection closed by peer. (ZNETOBJECTETHERNET_NOTHING_RECEIVED)"},
        {2113, false, "ZNetObjectEthernet::WaitForIncomingData(): Error \n\t (ZNETOBJECTETHERNET_WAITFORINCOMINGDATA)"},
        {2114, true, "ZNetObjectEthernet::Send(): Error \n\t The encoded message is too long. (ZNETOBJECTETHERNET_ERROR_MESSAGELENGTH_EXCEEDS_USHRT_MAX)"},
        {2115, true, "ZNetObjectEthernet::Receive(): Error \n\t Timeout waiting for remainder of message. (ZNETOBJECTETHERNET_RECEIVE_TIMEOUT)"},
        {2118, true, "ZNetObjectEthernet::Send(): Error \n\t Timeout waiting for flow control to clear sending of message. (ZNETOBJECTETHERNET_SEND_TIMEOUT)"},
        {2119, true, "ZNetObjectEthernet::Receive(vector<ZMessage*>): Error \n\t The received object was not pre-allocated\n \t(ZNETOBJECTETHERNET_RECEIVE_RECEIVED_OBJECT_NOT_PROVIDED)"},
    };
    return kTexts;
}
